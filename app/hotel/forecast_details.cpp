#include "app/hotel/forecast_details.h"

#include <map>
#include <optional>
#include <vector>

#include "app/hotel/hotel_figures.h"
#include "app/hotel/occupancy_forecast.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/ui/calendar/calendar.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace hotel {

namespace {

using data::field_number;
using data::field_text;

constexpr auto* date_of = &date_field;
void put(dbf::Table& t, std::string_view field, const xb::Value& v) { t.put(field, v); }

// The slot of a room type, 0 when it has none or is missing.
int slot_of(const std::string& company, const std::string& type) {
  data::ScopedTable types(USE(nullptr, "TIPO_ROM", "TIPO_ROM"));
  if (!types->table().seek(xb::Value(data::company_key(company) + code4(type)))) return 0;
  return int(field_number(types->table(), "ALLOTMENT"));
}

}  // namespace

void fill_agency_allotment(const DetailDay& day, dbf::Table& out) {
  const data::KeepArea keep;
  out.zap();
  const std::string key = data::company_key(day.company);
  const bool by_type = !xb::alltrim(day.room_type).empty();
  const int slot = by_type ? slot_of(day.company, day.room_type) : 0;
  if (by_type && slot == 0) return;
  data::ScopedTable agencies(USE(nullptr, "AGENCIAS", "AGENCIAS"));
  data::ScopedTable allotments(USE(nullptr, "T_ALLOT", "T_ALLOT2"));
  dbf::Table& ag = agencies->table();
  dbf::Table& al = allotments->table();
  data::walk_key_prefix(ag, key, [&] {
    const std::string agency = field_text(ag, "CODIGO");
    if (!al.seek(xb::Value(key + code4(day.room_class) + code15(agency) + xb::dtos(day.date)))) return true;
    const std::string slot_field = "TIPO_ROM" + std::to_string(slot);
    if (by_type && al.field_pos(slot_field) == 0) return true;
    const double allotment = by_type ? field_number(al, slot_field) : field_number(al, "NOCHES");
    const xb::Date cut = xb::add_days(day.date, -int(field_number(al, "CUT_OFF")));
    const double used = allotment_nights_used(day.company, day.date, agency, day.room_class, day.room_type, day.cut_off);
    const double left = allotment - used;
    out.append_blank();
    put(out, "CODIGO", xb::Value(agency));
    put(out, "DESCRIP", ag.get("DESCRIP"));
    put(out, "ALLOTMENT", xb::Value(allotment));
    put(out, "USADO", xb::Value(used));
    put(out, "DISP", xb::Value(left < 0 ? 0.0 : cut.day >= day.current_day.day ? left : 0.0));
    put(out, "INCON", xb::Value(left < 0 ? left : 0.0));
    return true;
  });
}

void fill_agency_reservations(const DetailDay& day, const std::string& agency, dbf::Table& out) {
  const data::KeepArea keep;
  out.zap();
  allotment_nights_used(day.company, day.date, agency, day.room_class, day.room_type, day.cut_off,
                        [&](const CountedNight& n) {
                          const dbf::Table& item = *n.item;
                          out.append_blank();
                          put(out, "CODIGO", xb::Value(agency));
                          put(out, "RESERVA", xb::Value(n.reservation));
                          put(out, "NOMBRE_C", item.get("NOMBRE_C"));
                          for (const char* f : {"N_ADULT", "N_NINHO", "N_GRATIS", "F_INICIO", "F_FINAL"})
                            put(out, f, item.get(f));
                          put(out, "TARIFA", xb::Value(item_rate(item)));
                        });
}

void fill_in_house(const DetailDay& day, dbf::Table& out) {
  const data::KeepArea keep;
  out.zap();
  const std::string key = data::company_key(day.company);
  const bool by_type = !xb::alltrim(day.room_type).empty();
  data::ScopedTable nights(USE(nullptr, "DET_RES9", by_type ? "DET_RS95" : "DET_RES9"));
  data::ScopedTable items(USE(nullptr, "DET_RES2", "DET_RES2"));
  data::ScopedTable headers(USE(nullptr, "ENC_RES", "ENC_RES"));
  data::ScopedTable agencies(USE(nullptr, "AGENCIAS", "AGENCIAS"));
  data::ScopedTable kinds(USE(nullptr, "E_T_RES", "E_T_RES"));
  data::ScopedTable payments(USE(nullptr, "DET_RES8", "DET_RES8"));
  data::ScopedTable types(USE(nullptr, "TIPO_ROM", "TIPO_ROM"));
  dbf::Table& n = nights->table();
  dbf::Table& it = items->table();
  dbf::Table& h = headers->table();
  const auto description = [&](dbf::Table& t, const std::string& code_key) {
    return t.seek(xb::Value(code_key)) ? field_text(t, "DESCRIP") : std::string();
  };
  const std::string prefix = key + xb::dtos(day.date) + (by_type ? code4(day.room_type) : "");
  data::walk_key_prefix(n, prefix, [&] {
    const std::string reservation = field_text(n, "COD_RES");
    const std::string line = code4(field_text(n, "COD_HAB")), item = code4(field_text(n, "CODIGO"));
    if (!it.seek(xb::Value(key + reservation + line + item))) return true;
    if (date_of(it, "F_FINAL").day == day.date.day || field_number(it, "ESTADO") > 2) return true;
    const bool header = h.seek(xb::Value(key + reservation));
    const std::string agency = header ? field_text(h, "AGENCIA") : "";
    double prepaid = 0;
    data::walk_key_prefix(payments->table(), key + reservation + line + item, [&] {
      prepaid += field_number(payments->table(), "MONTO_PAGO");
      return true;
    });
    out.append_blank();
    put(out, "F_INICIO", it.get("F_INICIO"));
    put(out, "F_FINAL", it.get("F_FINAL"));
    put(out, "COD_RES", xb::Value(reservation));
    put(out, "AGENCIA", xb::Value(agency));
    put(out, "NOM_AGE", xb::Value(description(agencies->table(), key + code15(agency))));
    put(out, "NOMBRE_C", it.get("NOMBRE_C"));
    put(out, "TIPO_PAGO", xb::Value(header ? description(kinds->table(), key + code4(field_text(h, "TIPO"))) : ""));
    put(out, "PREPAGOS", xb::Value(prepaid));
    put(out, "TIPO_ROM", xb::Value(description(types->table(), key + code4(field_text(n, "TIPO_ROM")))));
    put(out, "ADULTOS", it.get("N_ADULT"));
    put(out, "NINOS", it.get("N_NINHO"));
    put(out, "GRATIS", it.get("N_GRATIS"));
    put(out, "MONTO", xb::Value(day.date.day >= day.current_day.day ? item_rate(it) : night_rate(n)));
    return true;
  });
}

void fill_blocked_rooms(const std::string& company, xb::Date date, dbf::Table& out) {
  const data::KeepArea keep;
  out.zap();
  const std::string key = data::company_key(company);
  data::ScopedTable by_date(USE(nullptr, "TAB_RESE", "TAB_RESE"));
  data::ScopedTable by_room(USE(nullptr, "TAB_RESE", "TAB_RES2"));
  data::ScopedTable statuses(USE(nullptr, "T_EST_HA", "T_EST_HA"));
  data::ScopedTable rooms(USE(nullptr, "ROOMS", "ROOMS"));
  std::map<std::string, bool> blocked_status;
  const auto blocked = [&](const dbf::Table& t) {
    const std::string status = code4(field_text(t, "T_EST_HA"));
    const auto known = blocked_status.find(status);
    if (known != blocked_status.end()) return known->second;
    const bool b = statuses->table().seek(xb::Value(key + status)) && field_number(statuses->table(), "BLOQUEADO") == 1;
    blocked_status[status] = b;
    return b;
  };
  dbf::Table& d = by_date->table();
  dbf::Table& r = by_room->table();
  for (std::uint32_t rec : data::records_under(d, key + xb::dtos(date))) {
    d.go_to(rec);
    if (!blocked(d)) continue;
    const std::string room = field_text(d, "CODIGO");
    const std::string status_of_day = field_text(d, "T_EST_HA");
    const std::string room_key = key + code15(room);
    // Back to the block's first day.
    r.seek(xb::Value(room_key + xb::dtos(date)));
    while (true) {
      const std::uint32_t here = r.recno();
      r.skip(-1);
      if (r.bof() || !data::key_starts_with(r, room_key) || !blocked(r)) {
        r.go_to(here);
        break;
      }
    }
    const std::string description =
        rooms->table().seek(xb::Value(room_key)) ? field_text(rooms->table(), "DESCRIP") : std::string();
    bool first_segment = true;
    const auto segment = [&](xb::Date from, xb::Date to, const std::string& reason) {
      out.append_blank();
      put(out, "XCODIGO", xb::Value(first_segment ? room : std::string()));
      put(out, "FECHA", xb::Value(date));
      put(out, "DESCRIP", xb::Value(description));
      put(out, "CODIGO", xb::Value(room));
      put(out, "T_EST_HA", xb::Value(status_of_day));
      put(out, "F_INICIAL", xb::Value(from));
      put(out, "F_FINAL", xb::Value(to));
      put(out, "MOTIVO", xb::Value(reason));
      first_segment = false;
    };
    xb::Date start = date_of(r, "FECHA"), last = start;
    std::string reason = field_text(r, "MOTIVO_BLO");
    for (r.skip(1);; r.skip(1)) {
      if (r.eof() || !data::key_starts_with(r, room_key)) {
        // The room has no later day: the block ends on its last one.
        segment(start, last, reason);
        break;
      }
      const xb::Date day = date_of(r, "FECHA");
      if (!blocked(r)) {
        segment(start, xb::add_days(day, -1), reason);
        break;
      }
      if (field_text(r, "MOTIVO_BLO") != reason) {
        segment(start, xb::add_days(day, -1), reason);
        start = day;
        reason = field_text(r, "MOTIVO_BLO");
      }
      last = day;
    }
  }
}

COLORREF blocked_day_colour(const std::string& company, const std::string& room_class, xb::Date date) {
  data::ScopedTable statistics(USE(nullptr, "STAT_TIP", "STAT_TIP9"));
  dbf::Table& st = statistics->table();
  if (!st.seek(xb::Value(data::company_key(company) + code4(room_class) + std::string(4, ' ') + xb::dtos(date))))
    return kDayClear;
  if (field_number(st, "DISPON") < 0) return kDayOverbooked;
  return field_number(st, "BLOQUEADO") > 0 ? kDayBlocked : kDayClear;
}

FreeRange fill_free_by_day(const DetailDay& day, xb::Date from, xb::Date to, bool take_allotment, dbf::Table& out) {
  const data::KeepArea keep;
  out.zap();
  const xb::Date first = ui::first_of_month(from);
  const xb::Date last = xb::add_days(ui::add_months(ui::first_of_month(to), 1), -1);
  const std::string key = data::company_key(day.company);
  const std::string klass = code4(day.room_class);
  std::map<std::string, int> slots;  // the class's types and their slots
  {
    data::ScopedTable types(USE(nullptr, "TIPO_ROM", "TIPO_ROM"));
    data::walk_key_prefix(types->table(), key, [&] {
      if (code4(field_text(types->table(), "CLASE")) == klass)
        slots[code4(field_text(types->table(), "CODIGO"))] = int(field_number(types->table(), "ALLOTMENT"));
      return true;
    });
  }
  data::ScopedTable statistics(USE(nullptr, "STAT_TIP", "STAT_TIP2"));
  data::ScopedTable allotments(USE(nullptr, "T_ALLOT", "T_ALLOT3"));
  dbf::Table& st = statistics->table();
  dbf::Table& al = allotments->table();
  st.seek(xb::Value(key + xb::dtos(first) + klass), true);
  for (; data::key_starts_with(st, key); st.skip(1)) {
    const xb::Date d = date_of(st, "FECHA");
    if (d.day > last.day) break;
    const std::string type = code4(field_text(st, "TIPO_ROM"));
    const auto slot = slots.find(type);
    if (code4(field_text(st, "CLASE")) != klass || slot == slots.end()) continue;
    double free_allotment = 0;
    if (take_allotment && slot->second > 0) {
      const std::string n = std::to_string(slot->second);
      data::walk_key_prefix(al, key + xb::dtos(d) + klass, [&] {
        const xb::Date cut = xb::add_days(date_of(al, "FECHA"), -int(field_number(al, "CUT_OFF")));
        if (cut.day >= day.current_day.day)
          free_allotment += data::optional_field_number(al, "TIPO_ROM" + n) - data::optional_field_number(al, "C_USO_RO" + n);
        return true;
      });
    }
    out.append_blank();
    put(out, "FECHA", xb::Value(d));
    put(out, "TIPO_ROM", xb::Value(type));
    put(out, "LIBRE", xb::Value(field_number(st, "LIBRE") - free_allotment - field_number(st, "BLOQUEADO")));
  }
  return {first, last};
}

bool print_free_by_day(prn::PrinterFunction& p, const std::string& company, FreeRange range, dbf::Table& free) {
  constexpr double kTotalColumn = 29, kFirstDay = 36, kDayStep = 4, kRule = 160;
  const auto day_column = [&](int k) { return kFirstDay + kDayStep * (k - 1); };
  // month start -> type -> day -> free rooms, types in code order.
  std::map<std::int32_t, std::map<std::string, std::map<int, double>>> months;
  {
    const data::KeepArea keep;
    for (free.go_top(); !free.eof(); free.skip(1)) {
      const xb::Date d = date_of(free, "FECHA");
      months[ui::first_of_month(d).day][code4(field_text(free, "TIPO_ROM"))][xb::day(d)] += field_number(free, "LIBRE");
    }
  }
  std::map<std::string, std::string> names;
  {
    data::ScopedTable types(USE(nullptr, "TIPO_ROM", "TIPO_ROM"));
    data::walk_key_prefix(types->table(), data::company_key(company), [&] {
      names[code4(field_text(types->table(), "CODIGO"))] = xb::left(xb::alltrim(field_text(types->table(), "DESCRIP")), 28);
      return true;
    });
  }
  p._TITLE1("Reporte de Disponibilidad x Día");
  p._TITLE2("Periódo :  " + xb::dtoc(range.first) + " al " + xb::dtoc(range.last));
  if (!p.START_DOC("Reporte de Disponibilidad x Día")) return false;
  for (const auto& [month_start, types] : months) {
    const xb::Date month(month_start);
    const auto head = [&](prn::PrinterFunction& pr) {
      pr.HEADER();
      pr.LETRAPB();
      pr.PRINTOUT(pr.PRow + 1, 0, xb::Value(xb::month_name(xb::month(month)) + " del " + std::to_string(xb::year(month))));
      pr.PRINTOUT(pr.PRow + 1, 0, xb::Value(""));
      pr.LETRAPP();
      pr.BEGIN_HEADER();
      const double row = pr.PRow + 1;
      pr.PRINTOUT(row, kTotalColumn, xb::Value(" Total"));
      for (int k = 1; k <= 31; ++k) pr.PRINTOUT(row, day_column(k), xb::Value(double(k)), "9999");
      pr.END_HEADER();
      pr.SUBRAYA(pr.PRow + 1, 0, kRule);
    };
    if (month_start != months.begin()->first && !p.EXCEL()) {
      p.END_PAGE();
      p.START_PAGE();
    }
    head(p);
    std::map<int, double> day_totals;
    for (const auto& [type, days] : types) {
      const double row = p.PRow + 1;
      const auto name = names.find(type);
      p.PRINTOUT(row, 0, xb::Value(name == names.end() ? xb::alltrim(type) : name->second));
      double total = 0;
      for (const auto& [k, n] : days) {
        if (n != 0) p.PRINTOUT(row, day_column(k), xb::Value(n), "9999");
        total += n;
        day_totals[k] += n;
      }
      p.PRINTOUT(row, kTotalColumn, xb::Value(total), "99,999");
      p.NEXT_PAGE(head);
    }
    p.LETRAPPB();
    p.SUBRAYA(p.PRow + 1, 0, kRule);
    const double row = p.PRow + 1;
    for (const auto& [k, n] : day_totals) p.PRINTOUT(row, day_column(k), xb::Value(n), "9999");
    p.LETRAPP();
  }
  p.RESETPRINT();
  return true;
}

}  // namespace hotel
