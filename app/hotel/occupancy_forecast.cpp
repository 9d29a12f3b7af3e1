/*
 * Computes the occupancy forecast of one room class into work tables, and supplies the columns,
 * colours and saved switches its window uses. A run goes through three passes that depend on each
 * other: each date first gets its row with allotment and blocked rooms, then every counted night
 * adds arrivals, departures, guests and revenue, and last the totals and percentages are derived
 * from those sums. Work rows are found by company, date and room type, a blank type being the
 * day's total. The passes share table positions, so a helper that seeks often leaves a record in
 * place for its caller. The agency count and the settings readers also work on their own.
 */
#include "app/hotel/occupancy_forecast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include "app/hotel/hotel_figures.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/winbridge/system.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace hotel {

namespace {

using data::field_number;
using data::field_text;

constexpr int kSlots = 20;
constexpr double kNoMinimum = 999999999;  // MONTO_MIN before the first paying night
const std::string kDayType(4, ' ');       // the room type of a day row

constexpr auto* date_of = &date_field;
// Adds to the current record, so the table must already stand on the row meant.
void add_to(dbf::Table& t, std::string_view field, double n) { t.put(field, xb::Value(field_number(t, field) + n)); }
void put(dbf::Table& t, std::string_view field, double n) { t.put(field, xb::Value(n)); }

// A room type of the company.
struct RoomType {
  std::string room_class, description, abbreviation;
  // Which of the numbered TIPO_ROM columns of an allotment row holds this type's rooms; outside 1
  // to 20 the type has no allotment of its own.
  int slot = 0;
};

// Everything one computation reads, opened for its length.
class ForecastRun {
 public:
  ForecastRun(const ForecastRequest& r, const ForecastSettings& s, ForecastTables t)
      : r_(r), s_(s), t_(t), company_(data::company_key(r.company)), class_(code4(r.room_class)) {
    // The tables are open by now, as their member initialisers run before this body. Types and
    // racks are copied into maps so that the class test made for each night needs no seek.
    data::walk_key_prefix(types_->table(), company_, [&] {
      dbf::Table& ty = types_->table();
      types_by_code_[code4(field_text(ty, "CODIGO"))] = {code4(field_text(ty, "CLASE")), field_text(ty, "DESCRIP"),
                                                       field_text(ty, "ABREVIA"), int(field_number(ty, "ALLOTMENT"))};
      return true;
    });
    data::walk_key_prefix(racks_->table(), company_, [&] {
      racks_by_code_[code4(field_text(racks_->table(), "CODIGO"))] = code4(field_text(racks_->table(), "CLASE"));
      return true;
    });
    for (const RoomClass& c : room_classes(r.company)) {
      // klass_ stays empty when the class is not in the list; finish_rows then adds no second
      // class.
      if (code4(c.code) == class_) klass_ = c;
    }
  }

  // The order matters. The agency averages depend on the start date and so are emptied with the
  // rest; add_day creates the rows and the agency records that walk_nights adds to; finish_rows
  // needs the finished sums. Every date gets a day row, even one without nights.
  void run() {
    t_.rows.zap();
    t_.agencies.zap();
    t_.averages.zap();
    for (xb::Date d = r_.from; d.day <= r_.to.day; d = xb::add_days(d, 1)) add_day(d);
    walk_nights();
    finish_rows();
  }

 private:
  bool in_class(const std::string& type) const {
    const auto it = types_by_code_.find(code4(type));
    // A type code not in the table belongs to no class.
    return it != types_by_code_.end() && it->second.room_class == class_;
  }
  const RoomType* type_of(const std::string& type) const {
    const auto it = types_by_code_.find(code4(type));
    return it == types_by_code_.end() ? nullptr : &it->second;
  }
  bool mode_is(AllotmentMode m) const { return r_.mode == m; }

  // The row of the date and type, appended with `dia` when missing.
  dbf::Table& row(xb::Date d, const std::string& type, const std::string& dia, bool* appended = nullptr) {
    // The result is the shared table itself standing on the row, so the next call moves it away
    // from an earlier result.
    dbf::Table& w = t_.rows;
    if (appended) *appended = false;
    if (w.seek(xb::Value(company_ + xb::dtos(d) + code4(type)))) return w;
    w.append_blank();
    w.put("NEGOCIO", xb::Value(company_));
    w.put("FECHA", xb::Value(d));
    w.put("TIPO_ROM", xb::Value(code4(type)));
    w.put("DIA", xb::Value(xb::left(dia, 10)));
    // Starts far above real rates so that the first paying night becomes the minimum; finish_rows
    // turns an untouched value into 0.
    put(w, "MONTO_MIN", kNoMinimum);
    if (appended) *appended = true;
    return w;
  }
  std::string type_row_name(const RoomType& type, bool abbreviated) const {
    // A blank abbreviation falls back to the description. Rows created from the statistics ask for
    // the abbreviation, rows created from a night for the description.
    const std::string abbreviation = xb::alltrim(type.abbreviation);
    return xb::left(abbreviated && !abbreviation.empty() ? type.abbreviation : type.description, 10);
  }

  // The agency's row of the date in PRO_H2, appended when missing (or none).
  dbf::Table* agency_row(xb::Date d, const std::string& agency, bool append) {
    // The key needs no company, because the table is emptied for each run and holds one company's
    // agencies.
    dbf::Table& a = t_.agencies;
    if (a.seek(xb::Value(xb::dtos(d) + code15(agency)))) return &a;
    if (!append) return nullptr;
    a.append_blank();
    a.put("FECHA", xb::Value(d));
    a.put("AGENCIA", xb::Value(code15(agency)));
    return &a;
  }

  // The agency's average realisation as a fraction, kept in PROME for the computation.
  double realisation(const std::string& agency) {
    dbf::Table& p = t_.averages;
    // The first request for an agency walks its months; later ones in the same run take the stored
    // percentage.
    if (p.seek(xb::Value(code15(agency)))) return field_number(p, "VALOR") / 100;
    double sum = 0;
    const int months = s_.average_months;
    for (int back = 1; back <= months; ++back) {
      int year = xb::year(r_.from), month = xb::month(r_.from) - back;
      // Carries the month back over the year's end: from March 2024, going back 3 gives month 0,
      // which becomes December 2023.
      while (month < 1) {
        month += 12;
        --year;
      }
      double produced = 0, allotted = 0;
      const std::string period = xb::padl(std::to_string(year), 4, '0') + xb::padl(std::to_string(month), 2, '0');
      data::walk_key_prefix(production_->table(), company_ + code15(agency) + period, [&] {
        produced += field_number(production_->table(), "NOCHES");
        return true;
      });
      dbf::Table& all = agency_allotments_->table();
      // The prefix stops at the agency, so all its allotment rows are read and the month is picked
      // by the test inside.
      data::walk_key_prefix(all, company_ + code15(agency), [&] {
        const xb::Date f = date_of(all, "FECHA");
        if (xb::year(f) == year && xb::month(f) == month) allotted += field_number(all, "NOCHES");
        return true;
      });
      // A month without allotment adds 0 but still counts in the divisor: 80% and an empty month
      // average 40%, returned as 0.4.
      sum += percent_of(produced, allotted);
    }
    const double average = months > 0 ? sum / months : 0;
    p.append_blank();
    p.put("AGENCIA", xb::Value(code15(agency)));
    put(p, "VALOR", clamp_percent(average));
    return average / 100;
  }

  // The allotment of the day: the slot totals, the total and the executed nights, with the
  // agencies' rows of PRO_H2.
  struct DayAllotment {
    // Slot n is kept at index n, so element 0 is unused.
    std::array<double, kSlots + 1> slots{};
    double total = 0, executed = 0;
  };
  DayAllotment allotment_of(xb::Date d) {
    DayAllotment a;
    // Without an allotment mode the figures stay 0 and no agency rows are created.
    if (mode_is(AllotmentMode::None)) return a;
    dbf::Table& al = allotments_->table();
    const bool cut_off = mode_is(AllotmentMode::CutOff);
    std::vector<std::uint32_t> records = data::records_under(al, company_ + xb::dtos(d) + class_);
    for (std::uint32_t rec : records) {
      al.go_to(rec);
      // The last day the allotment is held: for a date of 20 March and CUT_OFF 5 it is 15 March.
      // In cut-off mode the row still counts on the 15th and is left out from the 16th.
      const xb::Date cut = xb::add_days(date_of(al, "FECHA"), -int(field_number(al, "CUT_OFF")));
      if (cut_off && cut.day < s_.current_day.day) continue;
      const std::string agency = field_text(al, "AGENCIA");
      const double nights = field_number(al, "NOCHES");
      // Weighs the allotted nights by what the agency usually fills: 10 nights at an average of
      // 80% add 8.
      a.executed += nights * realisation(agency);
      // Takes the row again after realisation, which walks T_ALLOT as well, before the slots are
      // read.
      al.go_to(rec);
      for (int n = 1; n <= kSlots; ++n) {
        // What counts is the allotment not yet used, so each slot is reduced by its used rooms;
        // cut-off mode has its own set of usage columns.
        const std::string used = cut_off ? "C_USO_RO" : "USO_ROM";
        a.slots[std::size_t(n)] += data::optional_field_number(al, "TIPO_ROM" + std::to_string(n)) -
                                   data::optional_field_number(al, used + std::to_string(n));
      }
      if (dbf::Table* ag = agency_row(d, agency, true)) {
        // Nights add up over the agency's rows of the date, whereas RESERVADO is overwritten: its
        // count already covers the whole date and would be doubled by adding.
        add_to(*ag, "ALLOTMENT", nights);
        // What the agency's allotment of the date already carries, counted as the agency
        // breakdown window counts it.
        put(*ag, "RESERVADO", allotment_nights_used(r_.company, d, agency, r_.room_class, "", cut_off));
      }
    }
    for (int n = 1; n <= kSlots; ++n) a.total += a.slots[std::size_t(n)];
    return a;
  }

  void add_day(xb::Date d) {
    const DayAllotment a = allotment_of(d);
    {
      // Creates the day row with the weekday as its name. Later calls for the same date find it,
      // so the empty name passed further down is not used.
      dbf::Table& day = row(d, kDayType, xb::upper(xb::cdow(d)));
      put(day, "ALLOTMENT", a.total);
      put(day, "ALLOT_CUT", 0);
      put(day, "EJECUTADO", a.executed);
    }
    dbf::Table& st = statistics_->table();
    for (std::uint32_t rec : data::records_under(st, company_ + class_ + xb::dtos(d))) {
      st.go_to(rec);
      const std::string type = code4(field_text(st, "TIPO_ROM"));
      if (!in_class(type)) continue;
      const double blocked = field_number(st, "BLOQUEADO"), out = field_number(st, "OUTORDER");
      {
        // Fetched again on each turn, because the type row below moves the same table.
        dbf::Table& day = row(d, kDayType, "");
        add_to(day, "BLOQUEA", blocked);
        add_to(day, "OUTORDER", out);
      }
      if (!r_.detailed) continue;
      // in_class has already found this type, so type_of does not return null here.
      const RoomType& ty = *type_of(type);
      bool appended = false;
      dbf::Table& tr = row(d, type, type_row_name(ty, true), &appended);
      // Figures are written only to a row created just now; a type row that already exists keeps
      // its own.
      if (!appended) continue;
      put(tr, "BLOQUEA", blocked);
      put(tr, "OUTORDER", out);
      // The slot is checked first because it comes from the type's record and is used as an index.
      if (ty.slot >= 1 && ty.slot <= kSlots) put(tr, "ALLOTMENT", a.slots[std::size_t(ty.slot)]);
    }
  }

  // Whether the night belongs to the class, and the item it stands for (positioned).
  bool night_counts(dbf::Table& n) {
    if (code4(field_text(n, "CLASE")) != class_) return false;
    const std::string reservation = field_text(n, "COD_RES");
    dbf::Table& it = items_->table();
    // This seek also leaves items_ on the night's item, which apply reads without seeking again.
    if (!it.seek(xb::Value(company_ + reservation + code4(field_text(n, "COD_HAB")) + code4(field_text(n, "CODIGO")))))
      return false;
    if (field_number(it, "ESTADO") > 2) return false;
    // The hotel's setting decides what places a night in the class: with 0 the rack named in the
    // reservation's header, otherwise the room type of the reservation line. A missing header,
    // rack or line leaves the night out.
    if (s_.class_source == 0) {
      if (!headers_->table().seek(xb::Value(company_ + reservation))) return false;
      const auto rack = racks_by_code_.find(code4(field_text(headers_->table(), "COD_RACK")));
      return rack != racks_by_code_.end() && rack->second == class_;
    }
    if (!lines_->table().seek(xb::Value(company_ + reservation + code4(field_text(n, "COD_HAB"))))) return false;
    return in_class(field_text(lines_->table(), "TIPO_ROM"));
  }

  void walk_nights() {
    dbf::Table& n = nights_->table();
    // The soft seek starts at the first night on or after the start date, even when that date has
    // none.
    n.seek(xb::Value(company_ + xb::dtos(r_.from)), true);
    for (; data::key_starts_with(n, company_); n.skip(1)) {
      const xb::Date d = date_of(n, "FECHA");
      // The nights come in date order within the company, so the first one past the end finishes
      // the walk.
      if (d.day > r_.to.day) break;
      if (!night_counts(n)) continue;
      // Each counted night goes to the day row, and with detail on to the row of its type as well.
      apply(n, row(d, kDayType, xb::upper(xb::cdow(d))));
      if (!r_.detailed) continue;
      const std::string type = code4(field_text(n, "TIPO_ROM"));
      const RoomType* ty = type_of(type);
      apply(n, row(d, type, ty ? type_row_name(*ty, false) : ""));
    }
  }

  // One night on one row (the items table stands on its item).
  void apply(dbf::Table& n, dbf::Table& w) {
    dbf::Table& it = items_->table();
    const xb::Date d = date_of(n, "FECHA"), today = s_.current_day;
    const xb::Date arrival = date_of(it, "F_INICIO"), departure = date_of(it, "F_FINAL");
    const int state = int(field_number(it, "ESTADO"));
    const double adults = field_number(it, "N_ADULT"), children = field_number(it, "N_NINHO"),
                 free_guests = field_number(it, "N_GRATIS");
    const bool is_today = d.day == today.day;
    // From the current day on, revenue is the item's agreed rate; for earlier days it is what the
    // night was charged.
    const double revenue = d.day >= today.day ? item_rate(it) : night_rate(n);
    const int source = int(field_number(n, "TIP_SOURCE"));
    // The sign lets a departure take out the guests that the in-house step adds for the same date.
    const auto persons = [&](double sign) {
      add_to(w, "N_ADULT", sign * adults);
      add_to(w, "N_NINHO", sign * children);
      add_to(w, "N_GRATIS", sign * free_guests);
    };
    const auto revenue_step = [&] {
      add_to(w, "MONTO", revenue);
      // Sources 1 and 3 add their revenue to MONTO but are counted apart, and the early return
      // keeps them out of the highest and lowest rate.
      if (source == 1 || source == 3) {
        add_to(w, source == 1 ? "USO_CASA" : "CPL", 1);
        add_to(w, "HU_CP", 1);
        add_to(w, source == 1 ? "N_USO_C" : "N_CPL", adults + children);
        return;
      }
      put(w, "MONTO_MAX", std::max(field_number(w, "MONTO_MAX"), revenue));
      put(w, "MONTO_MIN", std::min(field_number(w, "MONTO_MIN"), revenue));
    };
    // On the current day an item whose state is 1 or more is no longer an expected arrival; with
    // state 1 the in-house step counts it instead, so it is not counted twice.
    if (arrival.day == d.day && !(is_today && state >= 1)) {
      add_to(w, "LLEGAN", 1);
      persons(1);
      revenue_step();
    }
    // On the current day an item in state 2 has already left and is not expected out again; the
    // in-house step leaves it out too.
    if (departure.day == d.day && !(is_today && state >= 2)) {
      add_to(w, "SALEN", 1);
      persons(-1);
    }
    if (arrival.day <= d.day) {
      // For a stay from the 10th to the 12th, away from the current day: the 10th counts as an
      // arrival, the 11th as in house, and the 12th as both in house and departing, so the total
      // of the 12th is 0.
      bool in_house = arrival.day < d.day;
      if (is_today && arrival.day == d.day) in_house = state == 1;
      if (is_today && departure.day == d.day) in_house = in_house && state != 2;
      if (in_house) {
        add_to(w, "HOUSE", 1);
        persons(1);
        // The departure day earns nothing; the arrival step has already added the first night's
        // revenue.
        if (d.day < departure.day) revenue_step();
      }
    }
    if (mode_is(AllotmentMode::CutOff) &&
        ((state == 0 && d.day != arrival.day) || (state == 2 && d.day != departure.day))) {
      const std::string agency = field_text(n, "AGENCIA");
      dbf::Table& al = class_allotments_->table();
      if (al.seek(xb::Value(company_ + class_ + code15(agency) + xb::dtos(d)))) {
        const xb::Date cut = xb::add_days(date_of(al, "FECHA"), -int(field_number(al, "CUT_OFF")));
        if (date_of(n, "F_DIGITA").day <= cut.day) {
          // The night counts as one full room in ALLOT_CUT, but only as the agency's usual
          // fraction in EJECUTADO.
          const double share = realisation(agency);
          add_to(w, "ALLOT_CUT", 1);
          add_to(w, "EJECUTADO", share);
          if (dbf::Table* ag = agency_row(d, agency, false)) {
            add_to(*ag, "ALLOT_CUT", 1);
            add_to(*ag, "EJECUTADO", share);
          }
        }
      }
    }
  }

  // Σ TOTAL of the class's type rows of the date, or of one type.
  double rooms_of(const std::string& room_class, xb::Date d, const std::string& type, double* reserved = nullptr) {
    // The blank day type sums every type of the class, any other type only its own rows. Types
    // unknown or since moved to another class are skipped. `reserved` is added to, so the caller
    // starts it at 0.
    dbf::Table& st = statistics_->table();
    double total = 0;
    data::walk_key_prefix(st, company_ + code4(room_class) + xb::dtos(d), [&] {
      const std::string t = code4(field_text(st, "TIPO_ROM"));
      const RoomType* ty = type_of(t);
      if (!ty || ty->room_class != code4(room_class)) return true;
      if (type != kDayType && t != type) return true;
      total += field_number(st, "TOTAL");
      if (reserved) *reserved += field_number(st, "RESERVADO");
      return true;
    });
    return total;
  }

  void finish_rows() {
    dbf::Table& w = t_.rows;
    // The values written below are not part of the key row() seeks, so writing them does not
    // disturb the walk.
    for (w.go_top(); !w.eof(); w.skip(1)) {
      const xb::Date d = date_of(w, "FECHA");
      const std::string type = code4(field_text(w, "TIPO_ROM"));
      const double base = rooms_of(class_, d, type);
      double other = 0;
      if (klass_ && klass_->combined && !xb::alltrim(klass_->other_class).empty()) {
        double reserved = 0;
        // For a combined class, the rooms the other class still has free are added to this class's
        // own. They are taken for the whole day, also on a type row.
        other = rooms_of(klass_->other_class, d, kDayType, &reserved) - reserved;
      }
      // House 40, arrivals 10 and departures 5 give 45 occupied; with a base of 50 OCUPA is 90%.
      const double total = field_number(w, "HOUSE") + field_number(w, "LLEGAN") - field_number(w, "SALEN");
      const double allotment = field_number(w, "ALLOTMENT");
      put(w, "TOTAL", total);
      put(w, "OCUPA", clamp_percent(percent_of(total, base)));
      put(w, "BASE", base);
      // A_OCUPA depends on the mode: the unused allotment is added in allotment mode, the counted
      // cut-off nights in cut-off mode, and without a mode it is not written.
      if (mode_is(AllotmentMode::Allotment)) put(w, "A_OCUPA", clamp_percent(percent_of(total + allotment, base)));
      if (mode_is(AllotmentMode::CutOff))
        put(w, "A_OCUPA", clamp_percent(percent_of(total + field_number(w, "ALLOT_CUT"), base)));
      // Continuing with 45 occupied of 50, 10 free rooms in the other class and 3 blocked: 60
      // rooms in all, 15 free, 12 available, so P_DISP is 20%. An allotment of 2 brings DISPON2 to
      // 10.
      const double all_rooms = base + other;
      const double free_rooms = all_rooms - total;
      const double available = free_rooms - field_number(w, "BLOQUEA");
      put(w, "OTRA_CLASE", other);
      put(w, "OTRA_BASE", clamp_percent(percent_of(total, all_rooms)));
      put(w, "SUMATORIA", base - total + other);
      put(w, "LIBRES", free_rooms);
      put(w, "DISPON", available);
      put(w, "P_DISP", clamp_percent(percent_of(available, all_rooms)));
      put(w, "P_DISP2", clamp_percent(percent_of(available - allotment, all_rooms)));
      put(w, "OCUPA2", clamp_percent(percent_of(total + allotment, base)));
      put(w, "DISPON2", available - allotment);
      const double monto = field_number(w, "MONTO");
      // Rooms from sources 1 and 3 are taken out of the divisor; when no paying room is left,
      // ratio gives 0.
      put(w, "MONTO_PR", ratio(monto, total - field_number(w, "USO_CASA") - field_number(w, "CPL")));
      put(w, "MONTO_PP",
          ratio(monto, field_number(w, "N_ADULT") - field_number(w, "N_USO_C") - field_number(w, "N_CPL")));
      if (field_number(w, "MONTO_MIN") >= kNoMinimum) put(w, "MONTO_MIN", 0);
      const double sold = total - field_number(w, "HU_CP");
      put(w, "ROOMS_SOLD", sold);
      put(w, "PORC_SOLD", clamp_percent(percent_of(sold, all_rooms)));
    }
  }

  // References to the caller's objects, so a run must not outlive the call that made it.
  const ForecastRequest& r_;
  const ForecastSettings& s_;
  ForecastTables t_;
  std::string company_, class_;
  std::optional<RoomClass> klass_;
  data::ScopedTable types_{USE(nullptr, "TIPO_ROM", "TIPO_ROM")};
  data::ScopedTable racks_{USE(nullptr, "ENC_RACK", "ENC_RACK")};
  data::ScopedTable statistics_{USE(nullptr, "STAT_TIP", "STAT_TIP3")};
  // T_ALLOT is opened three times because each reader needs another order: by date and class for
  // the day's rows, by class, agency and date for a night's own row, and by agency for the
  // averages.
  data::ScopedTable allotments_{USE(nullptr, "T_ALLOT", "T_ALLOT3")};
  data::ScopedTable class_allotments_{USE(nullptr, "T_ALLOT", "T_ALLOT2")};
  data::ScopedTable agency_allotments_{USE(nullptr, "T_ALLOT", "T_ALLOT")};
  data::ScopedTable production_{USE(nullptr, "E_AGEN2", "ORDEN3")};
  data::ScopedTable nights_{USE(nullptr, "DET_RES9", "DET_RES9")};
  data::ScopedTable items_{USE(nullptr, "DET_RES2", "DET_RES2")};
  data::ScopedTable headers_{USE(nullptr, "ENC_RES", "ENC_RES")};
  data::ScopedTable lines_{USE(nullptr, "DET_RES1", "DET_RES1")};
  std::map<std::string, RoomType> types_by_code_;
  std::map<std::string, std::string> racks_by_code_;
};

}  // namespace

ForecastSettings read_forecast_settings(const std::string& company) {
  // Both files are optional: a company without a row in one of them keeps the structure's defaults
  // for those settings.
  ForecastSettings s;
  const std::string key = data::company_key(company);
  data::ScopedTable hotel(USE(nullptr, "F_HOTEL", "F_HOTEL"));
  if (hotel->table().seek(xb::Value(key))) {
    dbf::Table& h = hotel->table();
    s.current_day = date_of(h, "CIERRE_DIA");
    s.average_months = int(field_number(h, "PROM_ALLOT"));
    s.control_availability = int(field_number(h, "CTRL_DISPO"));
    s.control_kind = int(field_number(h, "CTRL_TIPO"));
  }
  data::ScopedTable hotel3(USE(nullptr, "F_HOTEL3", "F_HOTEL3"));
  if (hotel3->table().seek(xb::Value(key))) {
    dbf::Table& h = hotel3->table();
    s.class_source = int(field_number(h, "TIPO_STAT"));
    s.layout = int(field_number(h, "TIPO_PRONO"));
    s.no_colours = field_number(h, "NO_COLOR_D") != 0;
  }
  return s;
}

std::vector<RoomClass> room_classes(const std::string& company) {
  std::vector<RoomClass> out;
  // Opened without an index, so the whole file is read in record order and other companies' rows
  // are skipped by the test below.
  data::ScopedTable classes(USE(nullptr, "CLAS_ROM"));
  dbf::Table& c = classes->table();
  const std::string key = data::company_key(company);
  for (c.go_top(); !c.eof(); c.skip(1)) {
    if (c.deleted() || field_text(c, "NEGOCIO") != key) continue;
    // The codes are returned without trailing blanks; code4 pads them again wherever they become
    // part of a key.
    out.push_back({xb::rtrim(field_text(c, "CODIGO")), xb::rtrim(field_text(c, "DESCRIP")), field_number(c, "CANTIDAD"),
                   field_number(c, "COMBINAR") == 1, xb::rtrim(field_text(c, "OTRA_CLASE"))});
  }
  return out;
}

void compute_forecast(const ForecastRequest& request, const ForecastSettings& settings, ForecastTables tables) {
  const data::KeepArea keep;
  ForecastRun(request, settings, tables).run();
}

int allotment_nights_used(const std::string& company, xb::Date date, const std::string& agency,
                          const std::string& room_class, const std::string& room_type, bool cut_off_only,
                          const std::function<void(const CountedNight&)>& visit) {
  const data::KeepArea keep;
  const std::string key = data::company_key(company);
  data::ScopedTable allotments(USE(nullptr, "T_ALLOT", "T_ALLOT2"));
  dbf::Table& al = allotments->table();
  // Without an allotment row for the class, agency and date there is nothing to count against, and
  // the answer is 0.
  if (!al.seek(xb::Value(key + code4(room_class) + code15(agency) + xb::dtos(date)))) return 0;
  const xb::Date cut = xb::add_days(date, -int(field_number(al, "CUT_OFF")));
  const bool by_type = !xb::alltrim(room_type).empty();
  // The index and the prefix are chosen together: with a type the key has it between date and
  // agency, without one the agency follows the date directly. Changing one means changing the
  // other.
  data::ScopedTable nights(USE(nullptr, "DET_RES9", by_type ? "DET_RS95" : "DET_RS92"));
  data::ScopedTable items(USE(nullptr, "DET_RES2", "DET_RES2"));
  dbf::Table& n = nights->table();
  dbf::Table& it = items->table();
  const std::string prefix = by_type ? key + xb::dtos(date) + code4(room_type) + code15(agency) + code4(room_class)
                                     : key + xb::dtos(date) + code15(agency) + code4(room_class);
  int count = 0;
  data::walk_key_prefix(n, prefix, [&] {
    // Returning true goes on to the next night, so each test here only skips the current one.
    if (field_number(n, "ALLOTMENT") != 1) return true;
    const std::string reservation = field_text(n, "COD_RES");
    if (!it.seek(xb::Value(key + reservation + code4(field_text(n, "COD_HAB")) + code4(field_text(n, "CODIGO")))))
      return true;
    const double state = field_number(it, "ESTADO");
    // An item leaving on the date does not use a room that night, and states outside 0 to 2 do not
    // count.
    if (state < 0 || state > 2 || date_of(it, "F_FINAL").day == date.day) return true;
    if (cut_off_only && !(date_of(n, "F_DIGITA").day < cut.day)) return true;
    ++count;
    // The visitor gets the two tables standing on the night and its item. These positions hold
    // only during the call, so it has to copy what it wants to keep.
    if (visit) visit({reservation, &n, &it});
    return true;
  });
  return count;
}

// --- the grid

std::vector<ui::grid::ColumnDesc> forecast_columns(int layout, bool combined, AllotmentMode mode) {
  using ui::grid::field_column;
  // The positions of these columns are what kColourRules refers to. In layout 0 with an allotment
  // mode, DISPON to P_DISP2 are the 15th to 18th columns, so inserting a column before them means
  // changing the rules.
  const bool allotment = mode != AllotmentMode::None;
  const bool sold = layout == 0;
  std::vector<ui::grid::ColumnDesc> c;
  const auto n = [&](const char* field, const char* title, const char* picture = "9999", int width = 44) {
    c.push_back(field_column(field, 'N', width, title, picture));
  };
  // Both column lists share this revenue block.
  const auto revenue = [&] {
    n("MONTO", "Revenue", "99,999,999.99", 90);
    n("MONTO_PR", "Rev/Room", "999,999.99", 72);
    n("MONTO_PP", "Rev/Pax", "999,999.99", 72);
    n("MONTO_MIN", "Min.Rev", "999,999.99", 72);
    n("MONTO_MAX", "Max.Rev", "999,999.99", 72);
  };
  c.push_back(field_column("FECHA", 'D', 64, "Fecha"));
  c.push_back(field_column("DIA", 'C', 76, "Día ", "XXXXXXXXX"));
  if (!combined) {
    n("HOUSE", "House");
    n("LLEGAN", "In");
    n("SALEN", "Out");
    n("TOTAL", "Tot");
    n("OCUPA", "%Oc", "9999.99", 56);
    if (sold) {
      n("HU_CP", "HU/CP ");
      n("ROOMS_SOLD", "R.Sold");
      n("PORC_SOLD", "% Sold", "9999.99", 56);
    }
    if (allotment) {
      n("ALLOTMENT", "All");
      n("OCUPA2", "%+A", "9999.99", 56);
    }
    n("LIBRES", "Lbre");
    n("BLOQUEA", "Bloq");
    n("DISPON", "Disp");
    if (allotment) n("DISPON2", "D-A");
    n("P_DISP", "%Disp", "9999.99", 56);
    if (allotment) n("P_DISP2", "%D-A", "9999.99", 56);
    n("N_ADULT", "Ad.");
    n("N_NINHO", "Nños");
    n("N_GRATIS", "Grat");
    n("USO_CASA", "Casa", "999");
    n("CPL", "CPL", "999");
    revenue();
    n("OUTORDER", "O.O.");
    n("BASE", "Base");
    return c;
  }
  // The list for a combined class shows the other class's free rooms and the sums with them, and
  // does not depend on the allotment mode.
  n("HOUSE", "House");
  n("LLEGAN", "Llega");
  n("SALEN", "Salen");
  n("TOTAL", "Total");
  n("OTRA_CLASE", "Disp TC", "999999", 52);
  n("SUMATORIA", "Hot+T.C", "999999", 52);
  n("OTRA_BASE", "% Ocup.", "9999", 52);
  if (sold) {
    n("HU_CP", "HU/CP ");
    n("ROOMS_SOLD", "R.Sold");
    n("PORC_SOLD", "% Sold");
  }
  n("LIBRES", "Libres");
  n("BLOQUEA", "Bloq");
  n("DISPON", "Disp");
  n("P_DISP", "% Disp");
  n("N_ADULT", "Adult");
  n("N_NINHO", "Niño");
  n("N_GRATIS", "Grat");
  n("USO_CASA", "U.Casa");
  n("CPL", "CPL");
  n("BLOQUEA", "Bloq", "999");
  revenue();
  return c;
}

std::vector<ColourPairRgb> forecast_colour_pairs() {
  // The list position, counted from 1, is the pair number used by the rules and constants below,
  // so new pairs belong at the end. The first pair follows the user's system colours.
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  return {{text, GetSysColor(COLOR_WINDOW)}, {text, RGB(133, 194, 194)}, {text, RGB(90, 255, 90)},
          {text, RGB(255, 130, 60)},        {text, RGB(200, 255, 255)}, {text, RGB(160, 200, 200)}};
}

namespace {

// One line of the colour rule: the columns it covers (k, or k - s where s is 3 for layout 1),
// for which layouts and modes, and the pair they take. The first line that matches decides.
struct ColourRule {
  enum class Layout { Any, SoldColumns };  // SoldColumns: TIPO_PRONO 0 only
  // Allotment here covers both the plain and the cut-off mode.
  enum class Modes { Any, Allotment, None };
  Layout layout;
  Modes modes;
  bool shifted;  // the range is of k - s
  int first, last;
  int pair;
};
// For layout 0, column 9 falls in the first line and takes pair 5; column 13 takes pair 3 only
// when no allotment mode is on.
constexpr ColourRule kColourRules[] = {
    {ColourRule::Layout::SoldColumns, ColourRule::Modes::Any, false, 8, 9, 5},
    {ColourRule::Layout::SoldColumns, ColourRule::Modes::Any, false, 10, 10, 6},
    {ColourRule::Layout::Any, ColourRule::Modes::Any, false, 7, 7, 4},
    {ColourRule::Layout::Any, ColourRule::Modes::Allotment, true, 11, 12, 4},
    {ColourRule::Layout::Any, ColourRule::Modes::Allotment, true, 15, 18, 3},
    {ColourRule::Layout::Any, ColourRule::Modes::None, true, 13, 14, 3},
};
constexpr int kSystemPair = 1;
constexpr int kDayRowPair = 2;

}  // namespace

int forecast_colour(const ColourCell& c) {
  // Tested before no_colours, so day rows stand out from their type rows even with colours
  // switched off. Without detail no row is marked this way.
  if (c.detailed && c.day_row) return kDayRowPair;
  if (c.no_colours) return kSystemPair;
  const int s = c.layout == 1 ? 3 : 0;
  const bool allotment = c.mode != AllotmentMode::None;
  for (const ColourRule& r : kColourRules) {
    if (r.layout == ColourRule::Layout::SoldColumns && c.layout != 0) continue;
    if (r.modes == ColourRule::Modes::Allotment && !allotment) continue;
    if (r.modes == ColourRule::Modes::None && allotment) continue;
    const int k = r.shifted ? c.column - s : c.column;
    if (k >= r.first && k <= r.last) return r.pair;
  }
  return kSystemPair;
}

// --- the settings file

namespace {

constexpr char kIniSection[] = "HOTEL";
std::string ini_path(const std::string& file) { return file.empty() ? PATH + "KORVANEL.INI" : file; }

}  // namespace

ForecastIni read_forecast_ini(const std::string& file) {
  ForecastIni ini;
  const xb::Value path(ini_path(file));
  // The detail switch is read by its numeric value: " 1" and "1.0" are on as "1" is.
  const std::string detailed =
      xb::alltrim(wb::GETPVPROFSTRING(xb::Value(kIniSection), xb::Value("PRONOSTICO_DETALLADO"), xb::Value(""), path));
  // A missing entry or text that is no number reads as 0, which leaves the switch off.
  ini.detailed = std::strtod(detailed.c_str(), nullptr) == 1;
  // Compared as text, unlike the switch: only 8 itself gives the short range, and a missing entry
  // gives 15.
  ini.range = xb::alltrim(wb::GETPVPROFSTRING(xb::Value(kIniSection), xb::Value("PRONOSTICO_RANGO"), xb::Value(""), path)) == "8"
                  ? 8
                  : 15;
  return ini;
}

namespace {

void write_key(const char* key, const char* value, const std::string& file) {
  wb::WRITEPVPROFSTRING(xb::Value(kIniSection), xb::Value(key), xb::Value(value), xb::Value(ini_path(file)));
}

}  // namespace

void write_forecast_detailed(bool detailed, const std::string& file) {
  write_key("PRONOSTICO_DETALLADO", detailed ? "1" : "0", file);
}

void write_forecast_range(int range, const std::string& file) {
  // Any value other than 8 is stored as 15, the same rule the reader applies.
  write_key("PRONOSTICO_RANGO", range == 8 ? "8" : "15", file);
}

}  // namespace hotel
