/*
 * Keeps daily room statistics and agency allotment figures in step with reservations, and answers
 * queries on allotment use. Reservation items become per-day counters that are added to or taken
 * from two kinds of statistics rows: one per room type, and one per class with a blank type. Once
 * the counters of a row have changed, complement_locked recomputes its occupancy and availability
 * figures and expects the row to be locked. CHANGE_DR9 recounts allotment use from the nights and
 * carries the free rooms into the statistics; the GET_ functions read the stored allotment
 * figures, some of them adjusting for a reservation being edited.
 */
#include "app/hotel/room_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/hotel/hotel_figures.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace {

using hotel::percent_of;

// Four blanks fill the type part of a key, so a class-total row is found with a key of the same
// width as a type row.
const std::string kClassTotal(4, ' ');  // the room type of a class-total row

// Keys are built by joining fixed-width parts, so the company is padded to 15 before anything
// follows it; a shorter one would shift the later parts and the seek would miss.
std::string company_key(const std::string& company) { return xb::padr(company, 15); }
using hotel::code4;
xb::Date next_day(xb::Date d, int n = 1) { return xb::Date(d.day + n); }

// Reads, adds and writes back in separate steps, so the caller has to hold the row's lock or a
// change made in between would be lost. A negative n subtracts.
void add_to(dbf::Table& t, std::string_view field, double n) {
  t.put(field, xb::Value(data::field_number(t, field) + n));
}

// The derived figures of the current row, which the caller has locked.
void complement_locked(dbf::Table& t) {
  // With TOTAL 100, RESERVADO 60, LLEGAN 10, SALEN 5, BLOQUEADO 4 and ALLOT_LIB 6, HOUSE1 is 60,
  // HOUSE0 is 60 - 10 + 5 = 55, LIBRE is 40, DISPON is 36 and DISPON_A is 30. The inputs are read
  // up front, so the order of the writes does not matter.
  const double total = data::field_number(t, "TOTAL");
  const double reserved = data::field_number(t, "RESERVADO");
  const double arrivals = data::field_number(t, "LLEGAN");
  const double departures = data::field_number(t, "SALEN");
  const double blocked = data::field_number(t, "BLOQUEADO");
  const double allot_free = data::field_number(t, "ALLOT_LIB");
  const double cutoff_free = data::field_number(t, "CUTOFF_LIB");
  const double house1 = reserved;
  t.put("HOUSE1", xb::Value(house1));
  // The house before the day's movements: arrivals are taken off and departures put back on.
  t.put("HOUSE0", xb::Value(house1 - arrivals + departures));
  const double free_rooms = total - house1;
  const double available = total - house1 - blocked;
  t.put("P_OCUP", xb::Value(percent_of(house1, total)));
  t.put("P_OCUP_A", xb::Value(percent_of(house1 + allot_free, total)));
  t.put("P_OCUP_AC", xb::Value(percent_of(house1 + cutoff_free, total)));
  t.put("P_LIBRE", xb::Value(percent_of(free_rooms, total)));
  t.put("P_LIBRE_A", xb::Value(percent_of(free_rooms - allot_free, total)));
  t.put("P_LIBRE_AC", xb::Value(percent_of(free_rooms - cutoff_free, total)));
  t.put("P_DISP", xb::Value(percent_of(available, total)));
  t.put("P_DISP_A", xb::Value(percent_of(available - allot_free, total)));
  t.put("P_DISP_AC", xb::Value(percent_of(available - cutoff_free, total)));
  t.put("DISPON", xb::Value(available));
  t.put("DISPON_A", xb::Value(available - allot_free));
  t.put("DISPON_AC", xb::Value(available - cutoff_free));
  // LIBRE is set from TOTAL and RESERVADO on each run, so after this function its value follows
  // from those two fields alone.
  t.put("LIBRE", xb::Value(total - reserved));
}

// What one reservation item brings to one day of one class and type.
struct DayEntry {
  // These are changes, not absolute counts: reserved and free_rooms move in opposite directions,
  // and the sign that adds or removes them is applied later, in apply_entry.
  int arrivals = 0, departures = 0, reserved = 0, free_rooms = 0;
  int children = 0, adults = 0, free_guests = 0;
};
using DayKey = std::tuple<std::int32_t, std::string, std::string>;  // day, class, type
using DayEntries = std::map<DayKey, DayEntry>;

// The settings one run needs, read once so that its items are all judged by the same closing day
// and the same source of the room class.
struct ReservationContext {
  std::string company;  // padded
  xb::Date current_day;
  int class_source = 0;  // F_HOTEL3.TIPO_STAT
};

// A null table, or a company without a settings row, leaves the defaults: an empty current day and
// class source 0. The seeks use whatever order the tables are in, so the caller must leave them in
// one keyed by company.
ReservationContext settings_of(const std::string& company, const TableRef& settings, const TableRef& settings3) {
  ReservationContext c;
  c.company = company_key(company);
  if (settings) {
    dbf::Table& s = settings->table();
    if (s.seek(xb::Value(c.company)) && !s.get("CIERRE_DIA").is_nil()) c.current_day = s.get("CIERRE_DIA").date_or({});
  }
  if (settings3) {
    dbf::Table& s3 = settings3->table();
    if (s3.seek(xb::Value(c.company))) c.class_source = int(data::field_number(s3, "TIPO_STAT"));
  }
  return c;
}

// The entries of the item the items table stands on (nothing above ESTADO 2 or without its
// room line).
void collect_item(const ReservationContext& c, const std::string& reservation_key, const TableRef& headers,
                  const TableRef& items, const TableRef& room_lines, const TableRef& rate_racks,
                  const TableRef& room_types, DayEntries& entries) {
  dbf::Table& item = items->table();
  if (data::field_number(item, "ESTADO") > 2) return;
  dbf::Table& lines = room_lines->table();
  // The room line is sought in the order the caller has set, DET_RES1, whose key is the
  // reservation key followed by the four-character line code.
  if (!lines.seek(xb::Value(reservation_key + code4(data::field_text(item, "COD_HAB"))))) return;
  const std::string type = code4(data::field_text(lines, "TIPO_ROM"));
  std::string room_class;
  // Source 0 takes the class from the rate rack of the reservation, so its items share one class;
  // other values take it from the type of the room line. A failed lookup leaves the class blank.
  // Source 0 reads the header row as it stands, so headers must already be on the reservation.
  if (c.class_source == 0) {
    dbf::Table& racks = rate_racks->table();
    if (racks.seek(xb::Value(c.company + code4(data::field_text(headers->table(), "COD_RACK")))))
      room_class = data::field_text(racks, "CLASE");
  } else {
    dbf::Table& types = room_types->table();
    if (types.seek(xb::Value(c.company + type))) room_class = data::field_text(types, "CLASE");
  }
  room_class = code4(room_class);
  const xb::Date first = item.get("F_INICIO").date_or({});
  const xb::Date last = item.get("F_FINAL").date_or({});
  if (first.empty() || last.empty() || last < first) return;
  // A stay that ends the day it begins counts as an arrival and a departure but takes up no room
  // night and brings no guests into the counts.
  if (first == last) {
    DayEntry& e = entries[{first.day, room_class, type}];
    e.arrivals += 1;
    e.departures += 1;
    return;
  }
  const int children = int(data::field_number(item, "N_NINHO"));
  const int adults = int(data::field_number(item, "N_ADULT"));
  const int free_guests = int(data::field_number(item, "N_GRATIS"));
  // The last date is a departure and not a night. From the 10th to the 12th, the 10th gets an
  // arrival and a reserved room, the 11th a reserved room, and the 12th a departure.
  for (xb::Date d = first; d <= last; d = next_day(d)) {
    DayEntry& e = entries[{d.day, room_class, type}];
    if (d == last) {
      e.departures += 1;
      continue;
    }
    if (d == first) e.arrivals += 1;
    e.reserved += 1;
    e.free_rooms -= 1;
    e.children += children;
    e.adults += adults;
    e.free_guests += free_guests;
  }
}

void apply_entry(const xb::ObjectRef& owner, const ReservationContext& c, const TableRef& statistics,
                 const DayKey& key, const DayEntry& e, int sign) {
  const auto& [day, room_class, type] = key;
  const xb::Date date(day);
  dbf::Table& t = statistics->table();
  // The same change goes to the type row and to the class-total row, which keeps the total in step
  // with its types. Each is sought in its own order.
  const struct {
    const char* order;
    std::string type;
  } rows[] = {{"STAT_TIP4", type}, {"STAT_TIP9", kClassTotal}};
  for (const auto& row : rows) {
    const data::KeepOrder order(t, row.order);
    // A missing statistics row is passed over, not created.
    if (!t.seek(xb::Value(c.company + room_class + row.type + xb::dtos(date)))) continue;
    {
      const data::RecordLock lock(statistics);
      add_to(t, "LLEGAN", e.arrivals * sign);
      add_to(t, "SALEN", e.departures * sign);
      add_to(t, "LIBRE", e.free_rooms * sign);
      add_to(t, "RESERVADO", e.reserved * sign);
      // Guest counts change from the current day on; earlier days get room, arrival and departure
      // changes but keep their guest figures.
      if (date >= c.current_day) {
        add_to(t, "N_NINHO", e.children * sign);
        add_to(t, "N_ADULT", e.adults * sign);
        add_to(t, "N_GRATIS", e.free_guests * sign);
      }
      t.put("ALTERA_1", xb::Value(1));
    }
    // Called after the block above has released its lock, since COMPLEMENTA can take one itself.
    COMPLEMENTA(owner, statistics);
  }
}

void apply_entries(const xb::ObjectRef& owner, const ReservationContext& c, const TableRef& statistics,
                   const DayEntries& entries, int sign) {
  // The seeks in apply_entry move the statistics table, so the caller's place is put back at the
  // end.
  const data::KeepPlace place(statistics);
  for (const auto& [key, e] : entries) apply_entry(owner, c, statistics, key, e, sign);
}

// Whether the table stands on a row (not at the end of the file).
bool at_row(const TableRef& row) { return row && !row->table().eof(); }

}  // namespace

// Applies a whole reservation to the statistics, multiplied by sign. A call with -1 takes back
// what a call with 1 added as long as the reservation, its class and the closing day are
// unchanged, so a change to a reservation needs the removal before it and the addition after it.
void STAT_RESERVA(const xb::ObjectRef& owner, const TableRef& headers, const TableRef& items,
                  const TableRef& statistics, const TableRef& room_lines, const TableRef& settings3,
                  const TableRef& rate_racks, const TableRef& room_types, int sign,
                  const std::string& reservation, const std::string& company, const TableRef& settings) {
  const ReservationContext c = settings_of(company, settings, settings3);
  const data::KeepPlace header_place(headers), item_place(items), line_place(room_lines);
  headers->table().set_order("ENC_RES");
  const std::string reservation_key = c.company + xb::padr(reservation, 15);
  if (!headers->table().seek(xb::Value(reservation_key))) return;
  items->table().set_order("DET_RES2");
  room_lines->table().set_order("DET_RES1");
  // Items are gathered before anything is written: two items of the same class and type on one day
  // merge into one entry, and the statistics rows are updated once for both.
  DayEntries entries;
  for (const std::uint32_t recno : data::records_under(items->table(), reservation_key)) {
    items->table().go_to(recno);
    collect_item(c, reservation_key, headers, items, room_lines, rate_racks, room_types, entries);
  }
  apply_entries(owner, c, statistics, entries, sign);
}

// The same for the single item the items table stands on. The header is not sought here, so with
// class source 0 the caller must have headers on this reservation, or the class would come from
// another rate rack.
void STAT_RES2(const xb::ObjectRef& owner, const TableRef& headers, const TableRef& items,
               const TableRef& statistics, const TableRef& room_lines, const TableRef& settings3,
               const TableRef& rate_racks, const TableRef& room_types, int sign,
               const std::string& reservation, const std::string& company, const TableRef& settings) {
  if (!at_row(items)) return;
  const ReservationContext c = settings_of(company, settings, settings3);
  const data::KeepPlace line_place(room_lines);
  room_lines->table().set_order("DET_RES1");
  DayEntries entries;
  collect_item(c, c.company + xb::padr(reservation, 15), headers, items, room_lines, rate_racks, room_types,
               entries);
  apply_entries(owner, c, statistics, entries, sign);
}

// Applies one span of nights for a room, going through the class's type row and total row for each
// date. A reservation type that is not found ends the call with the statistics unchanged.
void CAMBIAR_STAT(const xb::ObjectRef& owner, const hotel::RoomSpan& span, const TableRef& statistics,
                  const TableRef& reservation_types) {
  dbf::Table& types = reservation_types->table();
  if (!types.seek(xb::Value(company_key(span.company) + code4(span.reservation_type)))) return;
  const int counter = int(data::field_number(types, "C_STAT_TIP"));
  hotel::SpanDay day;
  // Any sign other than 1 removes one room, while the guest counts are multiplied by the sign as
  // given.
  day.rooms = span.sign == 1 ? 1 : -1;
  day.free_rooms = -day.rooms;
  day.persons_sign = span.sign;
  // The CLAS_ counters are numbered 0 to 4; -1 tells PROC_DETALLE to leave them alone.
  day.class_counter = counter >= 0 && counter <= 4 ? counter : -1;
  const data::KeepPlace place(statistics);
  // The end date is included because it is the last night, not the departure day.
  for (xb::Date d = span.from; d <= span.to; d = next_day(d)) {
    day.date = d;
    for (const int kind : {0, 1}) {
      day.kind = kind;
      PROC_DETALLE(owner, span, statistics, day);
    }
  }
}

void PROC_DETALLE(const xb::ObjectRef& owner, const hotel::RoomSpan& span, const TableRef& statistics,
                  const hotel::SpanDay& day) {
  dbf::Table& t = statistics->table();
  const data::KeepOrder order(t, day.kind == 0 ? "STAT_TIP4" : "STAT_TIP9");
  // Company, class and type, with only the date left to append. The same prefix serves the night's
  // row and the departure row.
  const std::string prefix = company_key(span.company) +
                             code4(span.use_other_class ? span.other_class : span.room_class) +
                             (day.kind == 0 ? code4(span.room_type) : kClassTotal);
  // Without explicit dates the span is taken as the whole stay: from the 10th to the 12th means
  // arrival on the 10th and departure on the 13th. When a span is only part of a stay, the given
  // dates keep the inner edges from counting as arrivals or departures.
  const xb::Date arrival = span.arrival.empty() ? span.from : span.arrival;
  const xb::Date departure = span.departure.empty() ? next_day(span.to) : span.departure;
  if (t.seek(xb::Value(prefix + xb::dtos(day.date)))) {
    {
      const data::RecordLock lock(statistics);
      add_to(t, "LIBRE", day.free_rooms);
      add_to(t, "RESERVADO", day.rooms);
      add_to(t, "N_NINHO", span.children * day.persons_sign);
      add_to(t, "N_ADULT", span.adults * day.persons_sign);
      add_to(t, "N_GRATIS", span.free_guests * day.persons_sign);
      if (day.class_counter >= 0) add_to(t, "CLAS_" + std::to_string(day.class_counter), day.rooms);
      t.put("ALTERA_1", xb::Value(1));
      if (day.date == arrival) add_to(t, "LLEGAN", day.rooms);
    }
    COMPLEMENTA(owner, statistics);
  }
  // A departure belongs to the day after the last night, so it goes to that day's row. This stands
  // outside the block above so that it also happens when the night itself has no row. CAM_SALE
  // then works on the row this seek found.
  if (next_day(day.date) == departure && t.seek(xb::Value(prefix + xb::dtos(departure))))
    CAM_SALE(statistics, day.rooms);
}

namespace {

// A counter change under the row's own lock, then the derived figures.
template <class Change>
void change_locked(const TableRef& row, Change change) {
  // A null table or one at its end is ignored, so callers may pass the result of a failed search.
  if (!at_row(row)) return;
  // One lock covers the counter, the ALTERA_1 mark and the derived figures, so that they are
  // written together.
  const data::RecordLock lock(row);
  change(row->table());
  row->table().put("ALTERA_1", xb::Value(1));
  complement_locked(row->table());
}

// The same on a row the caller has locked.
template <class Change>
void change_held(const TableRef& row, Change change) {
  // Takes no lock itself: the caller must hold one from before the call until after it.
  if (!at_row(row)) return;
  change(row->table());
  row->table().put("ALTERA_1", xb::Value(1));
  complement_locked(row->table());
}

// Blocking 2 rooms adds 2 to BLOQUEADO; if they are out of order, TOTAL also falls by 2 and
// OUTORDER rises by 2. A negative n reverses each of these.
void block(dbf::Table& t, int n, bool out_of_order) {
  add_to(t, "BLOQUEADO", n);
  if (!out_of_order) return;
  add_to(t, "TOTAL", -n);
  add_to(t, "OUTORDER", n);
}

}  // namespace

void CAM_LLEGA(const TableRef& row, int n) {
  change_locked(row, [n](dbf::Table& t) { add_to(t, "LLEGAN", n); });
}

void CAM_SALE(const TableRef& row, int n) {
  change_locked(row, [n](dbf::Table& t) { add_to(t, "SALEN", n); });
}

// The derived figures follow from the new TOTAL, as change_locked recomputes them before it lets
// go of the row.
void CAM_TOTAL_Y_LIBRE(const TableRef& row, int n) {
  change_locked(row, [n](dbf::Table& t) {
    add_to(t, "TOTAL", n);
    add_to(t, "LIBRE", n);
  });
}

// Sets the mark without recomputing anything, for a row whose counters stay as they are.
void CAM_ALTERA(const TableRef& row) {
  if (!at_row(row)) return;
  const data::RecordLock lock(row);
  row->table().put("ALTERA_1", xb::Value(1));
}

void CAM_ESTADO(const xb::ObjectRef&, const TableRef& row, const TableRef& statuses, const std::string& company,
                const std::string& status, int n) {
  if (!at_row(row)) return;
  dbf::Table& s = statuses->table();
  // An unknown status leaves the row as it is, without even the ALTERA_1 mark.
  if (!s.seek(xb::Value(company_key(company) + code4(status)))) return;
  change_locked(row, [&](dbf::Table& t) {
    // The first flag that is set decides, in the order DISPONIBLE, OCUPADA, BLOQUEADO; the later
    // ones are then not looked at. OUTORDER matters only in the blocked case. With none of the
    // three set, the row is just marked and recomputed.
    if (data::field_number(s, "DISPONIBLE") == 1)
      add_to(t, "LIBRE", n);
    else if (data::field_number(s, "OCUPADA") == 1)
      add_to(t, "RESERVADO", n);
    else if (data::field_number(s, "BLOQUEADO") == 1)
      block(t, n, data::field_number(s, "OUTORDER") == 1);
  });
}

// Expects the row to be locked by the caller, unlike CAM_ESTADO. Exactly 1 means out of order.
void CAM_BLOQUEADO(const xb::ObjectRef&, const TableRef& row, int n, int out_of_order) {
  change_held(row, [&](dbf::Table& t) { block(t, n, out_of_order == 1); });
}

void CAM_LIBRE(const xb::ObjectRef&, const TableRef& row, int n) {
  change_held(row, [n](dbf::Table& t) { add_to(t, "LIBRE", n); });
}

// Unlike the counters, these two are stored as given and not added to what is there. The caller
// must hold the lock.
void CAM_DISPO_DISPO2(const xb::ObjectRef&, const TableRef& row, double a, double b) {
  change_held(row, [&](dbf::Table& t) {
    t.put("DISPO_P", xb::Value(a));
    t.put("DISPO_P2", xb::Value(b));
  });
}

void COMPLEMENTA(const xb::ObjectRef&, const TableRef& row, bool lock) {
  if (!at_row(row)) return;
  std::optional<data::RecordLock> held;
  // Pass false when the row is already locked by the caller; complement_locked needs a lock from
  // one side or the other.
  if (lock) held.emplace(row);
  complement_locked(row->table());
}

namespace {

std::string slot_field(std::string_view group, int slot) { return std::string(group) + std::to_string(slot); }

xb::Date cutoff_date(const dbf::Table& allotment) {
  const xb::Date date = allotment.get("FECHA").date_or({});
  // An allotment for the 20th with a CUT_OFF of 5 gives the 15th. Comparisons against it are
  // strict, so the 14th is before the cut-off and the 15th is not.
  return xb::Date(date.day - int(data::field_number(allotment, "CUT_OFF")));
}

}  // namespace

// Gives the rooms an agency has in one slot on one date, then the same number again if the
// reference date is before the cut-off, else 0. With 8 rooms and a cut-off on the 15th, a
// reference of the 14th gives 8 and 8, one of the 15th gives 8 and 0.
xb::Value GET_AXAXT(xb::Date reference, const TableRef& allotments, const std::string& company, xb::Date date,
                    const std::string& agency, const xb::Value&, int slot, const std::string& room_class) {
  dbf::Table& t = allotments->table();
  const data::KeepOrder order(t, "T_ALLOT2");
  if (slot == 0 ||
      !t.seek(xb::Value(company_key(company) + code4(room_class) + xb::padr(agency, 15) + xb::dtos(date))))
    return xb::Value::new_array({0, 0});
  const double rooms = data::optional_field_number(t, slot_field("TIPO_ROM", slot));
  // An empty reference date counts as not before the cut-off.
  const bool before_cutoff = !reference.empty() && reference < cutoff_date(t);
  return xb::Value::new_array({rooms, before_cutoff ? rooms : 0.0});
}

double GET_A_TXT(const xb::Value&, const TableRef& allotments, const std::string& company, xb::Date date,
                 const xb::Value&, int slot) {
  if (slot == 0) return 0;
  dbf::Table& t = allotments->table();
  const data::KeepOrder order(t, "T_ALLOT3");
  double rooms = 0;
  // The prefix stops at the date, so the sum runs over the agencies and classes that have rows for
  // that day.
  data::walk_key_prefix(t, company_key(company) + xb::dtos(date), [&] {
    rooms += data::optional_field_number(t, slot_field("TIPO_ROM", slot));
    return true;
  });
  return rooms;
}

namespace {

constexpr int kSlots = 20;

// The allotment slot of a room type (TIPO_ROM.ALLOTMENT), 0 when it has none.
int slot_of(const TableRef& room_types, const std::string& company_padded, const std::string& type) {
  dbf::Table& t = room_types->table();
  if (!t.seek(xb::Value(company_padded + code4(type)))) return 0;
  const int slot = int(data::field_number(t, "ALLOTMENT"));
  // A number outside 1 to 20 is treated as no slot, because it would lead to a field name outside
  // the numbered range.
  return slot >= 1 && slot <= kSlots ? slot : 0;
}

void add_slot(dbf::Table& t, std::string_view group, int slot, double n) {
  if (slot == 0) return;
  const std::string field = slot_field(group, slot);
  // A table may lack some of the numbered columns; those are skipped instead of being written to.
  if (t.field_pos(field) > 0) add_to(t, field, n);
}

void put_slot(dbf::Table& t, std::string_view group, int slot, const xb::Value& v) {
  const std::string field = slot_field(group, slot);
  if (t.field_pos(field) > 0) t.put(field, v);
}

// The open table or one opened for the call and closed with the scope.
struct GivenOrOpened {
  GivenOrOpened(const xb::ObjectRef& owner, TableRef given, const char* table, const char* order)
      : opened(given ? data::ScopedTable() : data::ScopedTable(USE(owner, table, order))),
        table(given ? std::move(given) : static_cast<const TableRef&>(opened)) {}
  // Declared before table on purpose: members are initialised in this order, so the test of the
  // given reference runs before it is moved from. Swapping the two would make a given table look
  // absent.
  data::ScopedTable opened;
  TableRef table;
};

}  // namespace

// Works in stages: settle the reservation's class, rewrite its nights to match the header, then
// recount the allotment row and the statistics for each date and class touched. The nights must
// come first, since the recount reads agency, class, type and entry date from them.
void CHANGE_DR9(const TableRef& settings3, const TableRef& rate_racks, const TableRef& headers,
                const TableRef& room_types, const TableRef& nights, const TableRef& room_lines,
                const std::string& company, const std::string& reservation, const std::string& agency,
                const xb::ObjectRef& owner, const TableRef& items, xb::Date from, xb::Date to,
                const std::string& item, const std::string& room_line, TableRef statistics_given,
                TableRef allotments_given, TableRef settings_given) {
  // The tables opened below may change the selected work area; the caller's is restored at the
  // end.
  const data::KeepArea area;
  GivenOrOpened settings(owner, std::move(settings_given), "F_HOTEL", "F_HOTEL");
  GivenOrOpened allotments(owner, std::move(allotments_given), "T_ALLOT", "T_ALLOT");
  GivenOrOpened statistics(owner, std::move(statistics_given), "STAT_TIP", "STAT_TIP2");
  const ReservationContext c = settings_of(company, settings.table, settings3);
  const std::string reservation_key = c.company + xb::padr(reservation, 15);
  const std::string agency_key = xb::padr(agency, 15);

  dbf::Table& header = headers->table();
  const data::KeepOrder header_order(header, "ENC_RES");
  if (!header.seek(xb::Value(reservation_key))) return;
  // A rate rack that is not found leaves a blank class and source 0, which are then also written
  // to the nights.
  std::string rack_class;
  int rack_source = 0;
  {
    dbf::Table& racks = rate_racks->table();
    if (racks.seek(xb::Value(c.company + code4(data::field_text(header, "COD_RACK"))))) {
      rack_class = data::field_text(racks, "CLASE");
      rack_source = int(data::field_number(racks, "TIP_SOURCE"));
    }
  }
  const auto class_of_type = [&](const std::string& type) {
    dbf::Table& types = room_types->table();
    return code4(types.seek(xb::Value(c.company + code4(type))) ? data::field_text(types, "CLASE") : "");
  };
  // Uses the room line the caller has selected, so it has to run before the loop over the nights
  // moves that table. At the end of the table there is no such line, and the rack's class is used
  // instead.
  const std::string reservation_class = code4(
      c.class_source == 0 || room_lines->table().eof() ? rack_class
                                                        : class_of_type(data::field_text(room_lines->table(), "TIPO_ROM")));
  const xb::Date typed = header.get("F_DIGITA").date_or({});
  if (from.empty()) from = header.get("F_INICIO").date_or({});
  if (to.empty()) to = header.get("F_FINAL").date_or({});

  std::vector<std::pair<std::int32_t, std::string>> days;  // {date, class}
  // Keeps each date and class once, so a pair that comes both from the span and from the nights is
  // recounted a single time.
  const auto remember = [&](xb::Date d, const std::string& room_class) {
    const std::pair<std::int32_t, std::string> day{d.day, room_class};
    if (std::find(days.begin(), days.end(), day) == days.end()) days.push_back(day);
  };
  if (!from.empty()) {
    // Dates of the span are recounted even where the reservation has no nights left, so that rooms
    // it no longer uses are freed. The end date is included.
    for (xb::Date d = from; d <= to; d = next_day(d)) remember(d, reservation_class);
  }

  // The nights, rewritten where they differ from the reservation.
  dbf::Table& night = nights->table();
  const data::KeepPlace night_place(nights);
  const data::KeepPlace line_place(room_lines);
  night.set_order("DET_RS93");
  room_lines->table().set_order("DET_RES1");
  // The walk follows company and reservation, which the writes below leave alone; the agency,
  // class and type they change belong to the other order, DET_RS92.
  for (const std::uint32_t recno : data::records_under(night, reservation_key)) {
    night.go_to(recno);
    const std::string night_item = data::field_text(night, "CODIGO");
    const std::string night_line = data::field_text(night, "COD_HAB");
    // With an item given, a night is skipped only when neither its item code nor its room line
    // matches; one match is enough. With an empty item, the whole reservation is processed.
    if (!item.empty() && night_item != code4(item) && night_line != code4(room_line)) continue;
    // Each night takes the type of its own room line, so that a reservation of several lines
    // keeps the type of each.
    dbf::Table& lines = room_lines->table();
    const std::string type = code4(lines.seek(xb::Value(reservation_key + night_line))
                                       ? data::field_text(lines, "TIPO_ROM")
                                       : data::field_text(night, "TIPO_ROM"));
    const std::string night_class =
        c.class_source == 1 ? class_of_type(data::field_text(night, "TIPO_ROM")) : reservation_class;
    // The comparison comes first so that a night already in agreement is neither locked nor
    // written.
    if (data::field_text(night, "AGENCIA") != agency_key || data::field_text(night, "CLASE") != night_class ||
        int(data::field_number(night, "TIP_SOURCE")) != rack_source || night.get("F_DIGITA").date_or({}) != typed ||
        data::field_text(night, "TIPO_ROM") != type) {
      const data::RecordLock lock(nights);
      night.put("AGENCIA", xb::Value(agency_key));
      night.put("CLASE", xb::Value(night_class));
      night.put("TIP_SOURCE", xb::Value(rack_source));
      night.put("F_DIGITA", xb::Value(typed));
      night.put("TIPO_ROM", xb::Value(type));
    }
    // Done for unchanged nights too, since their class may differ from the one remembered for the
    // span.
    remember(night.get("FECHA").date_or({}), night_class);
  }

  dbf::Table& allot = allotments.table->table();
  const data::KeepPlace allot_place(allotments.table);
  allot.set_order("T_ALLOT");
  // An agency without any allotment has nothing to recount. The nights have been brought up to
  // date by this point, so only the allotment and statistics stages are left out.
  if (!allot.seek(xb::Value(c.company + agency_key))) return;

  dbf::Table& item_rows = items->table();
  const data::KeepPlace item_place(items);
  item_rows.set_order("DET_RES2");
  const data::KeepPlace statistics_place(statistics.table);
  dbf::Table& stat = statistics.table->table();
  for (const auto& [day, room_class] : days) {
    const xb::Date date(day);
    allot.set_order("T_ALLOT2");
    // Without an allotment row for this date and class, the statistics of the day are left as they
    // are too.
    if (!allot.seek(xb::Value(c.company + room_class + agency_key + xb::dtos(date)))) continue;
    // Later steps walk the same table to add up its rows, so the record number is the way back to
    // this one.
    const std::uint32_t allot_recno = allot.recno();
    const xb::Date cutoff = cutoff_date(allot);
    {
      const data::RecordLock lock(allotments.table);
      // The counts start from zero and are rebuilt night by night, which makes a repeated run give
      // the same result. CUTOFF_LIB starts at NOCHES and each C_LIB_RO column at the rooms of its
      // slot, to be counted down below.
      allot.put("USADO", xb::Value(0));
      allot.put("CUTOFF_USO", xb::Value(0));
      allot.put("CUTOFF_LIB", allot.get("NOCHES"));
      for (int n = 1; n <= kSlots; ++n) {
        put_slot(allot, "USO_ROM", n, xb::Value(0));
        put_slot(allot, "C_USO_RO", n, xb::Value(0));
        const std::string rooms = slot_field("TIPO_ROM", n);
        if (allot.field_pos(rooms) > 0) put_slot(allot, "C_LIB_RO", n, allot.get(rooms));
      }
    }
    // The agency's allotment nights of the date and class whose room is still counted.
    night.set_order("DET_RS92");
    for (const std::uint32_t recno : data::records_under(night, c.company + xb::dtos(date) + agency_key + room_class)) {
      night.go_to(recno);
      if (data::field_number(night, "ALLOTMENT") != 1) continue;
      const std::string key = c.company + data::field_text(night, "COD_RES") + data::field_text(night, "COD_HAB");
      item_rows.seek(xb::Value(key), true);  // the room line's first item
      // The soft seek stops at the next higher key when there is no match, so the key is checked
      // before the row is used.
      if (!data::key_starts_with(item_rows, key)) continue;
      // Items above ESTADO 2 and nights that fall on the item's departure date do not use up
      // allotment.
      if (data::field_number(item_rows, "ESTADO") > 2 || item_rows.get("F_FINAL").date_or({}) == date) continue;
      const int slot = slot_of(room_types, c.company, data::field_text(night, "TIPO_ROM"));
      const bool before_cutoff = night.get("F_DIGITA").date_or({}) < cutoff;
      allot.go_to(allot_recno);
      const data::RecordLock lock(allotments.table);
      // With NOCHES 10 and three nights counted, two of them typed before the cut-off, this ends
      // with USADO 3, CUTOFF_USO 2 and CUTOFF_LIB 8. A type without a slot still counts in these
      // totals but in no slot column.
      add_to(allot, "USADO", 1);
      add_slot(allot, "USO_ROM", slot, 1);
      if (before_cutoff) {
        add_to(allot, "CUTOFF_USO", 1);
        add_to(allot, "CUTOFF_LIB", -1);
        add_slot(allot, "C_USO_RO", slot, 1);
        add_slot(allot, "C_LIB_RO", slot, -1);
      }
    }
    allot.go_to(allot_recno);
    // Once the cut-off day has passed, the rooms still unused are no longer held for the agency,
    // so the free figures drop to 0 while the used ones stay. On the cut-off day itself they are
    // still kept.
    if (cutoff < c.current_day) {
      const data::RecordLock lock(allotments.table);
      allot.put("CUTOFF_LIB", xb::Value(0));
      for (int n = 1; n <= kSlots; ++n) put_slot(allot, "C_LIB_RO", n, xb::Value(0));
    }

    // The statistics of the date and class from every agency's rows.
    const auto sum_rows = [&](const std::function<double(dbf::Table&)>& part) {
      double total = 0;
      allot.set_order("T_ALLOT3");
      data::walk_key_prefix(allot, c.company + xb::dtos(date) + room_class, [&] {
        total += part(allot);
        return true;
      });
      return total;
    };
    stat.set_order("STAT_TIP2");
    for (const std::uint32_t recno : data::records_under(stat, c.company + xb::dtos(date) + room_class)) {
      stat.go_to(recno);
      const std::string type = data::field_text(stat, "TIPO_ROM");
      // The class total is not the sum of the slots and is written separately after this loop.
      if (type == kClassTotal) continue;
      {
        dbf::Table& types = room_types->table();
        if (!types.seek(xb::Value(c.company + type))) continue;
      }
      const int slot = slot_of(room_types, c.company, type);
      // Rooms less used rooms of this type's slot, added up over the agencies: 10 - 4 for one and
      // 5 - 1 for another give 10. A type without a slot gets 0.
      const double allot_free = sum_rows([&](dbf::Table& a) {
        return slot == 0 ? 0.0
                         : data::optional_field_number(a, slot_field("TIPO_ROM", slot)) -
                               data::optional_field_number(a, slot_field("USO_ROM", slot));
      });
      const double cutoff_free = sum_rows(
          [&](dbf::Table& a) { return slot == 0 ? 0.0 : data::optional_field_number(a, slot_field("C_LIB_RO", slot)); });
      stat.go_to(recno);
      const data::RecordLock lock(statistics.table);
      stat.put("ALLOT_LIB", xb::Value(allot_free));
      stat.put("CUTOFF_LIB", xb::Value(cutoff_free));
      // Called directly and not through COMPLEMENTA, because the row is already locked here.
      complement_locked(stat);
    }
    // Taken from the row totals and not from the slot columns, so nights whose type has no slot
    // are included in the class figure.
    const double allot_free =
        sum_rows([](dbf::Table& a) { return data::field_number(a, "NOCHES") - data::field_number(a, "USADO"); });
    const double cutoff_free = sum_rows([](dbf::Table& a) { return data::field_number(a, "CUTOFF_LIB"); });
    stat.set_order("STAT_TIP9");
    for (const std::uint32_t recno : data::records_under(stat, c.company + room_class + kClassTotal + xb::dtos(date))) {
      stat.go_to(recno);
      const data::RecordLock lock(statistics.table);
      stat.put("ALLOT_LIB", xb::Value(allot_free));
      stat.put("CUTOFF_LIB", xb::Value(cutoff_free));
      complement_locked(stat);
    }
  }
}

namespace {

// The reservation's own allotment nights of the date, class and type, and of those the ones
// typed before `cutoff` (an empty date: none).
std::pair<int, int> own_allotment_nights(dbf::Table& night, const std::string& company_padded,
                                         const std::string& reservation, xb::Date date,
                                         const std::string& room_class, const std::string& room_type,
                                         std::optional<xb::Date> cutoff) {
  const data::KeepOrder order(night, "DET_RS93");
  int own = 0, own_before = 0;
  data::walk_key_prefix(night, company_padded + xb::padr(reservation, 15) + xb::dtos(date), [&] {
    // The key goes no further than the date, so class and type are checked here. Both are compared
    // in their padded four-character form.
    if (data::field_number(night, "ALLOTMENT") == 1 && data::field_text(night, "CLASE") == code4(room_class) &&
        data::field_text(night, "TIPO_ROM") == code4(room_type)) {
      ++own;
      if (cutoff && night.get("F_DIGITA").date_or({}) < *cutoff) ++own_before;
    }
    return true;
  });
  return {own, own_before};
}

// The cut-off date of the allotment row company + class + agency + date, none without a row.
std::optional<xb::Date> row_cutoff(dbf::Table& allot, const std::string& company_padded,
                                   const std::string& room_class, const std::string& agency, xb::Date date) {
  // Restores the order but leaves the table on the row found, which GET_OXAXT relies on when it
  // reads the slot columns straight afterwards.
  const data::KeepOrder order(allot, "T_ALLOT2");
  if (!allot.seek(xb::Value(company_padded + code4(room_class) + xb::padr(agency, 15) + xb::dtos(date))))
    return std::nullopt;
  return cutoff_date(allot);
}

bool before(xb::Date reference, std::optional<xb::Date> cutoff) {
  // No allotment row or an empty reference date gives false, and so does a reference on the
  // cut-off day itself.
  return cutoff && !reference.empty() && reference < *cutoff;
}

}  // namespace

// Returns the agency's reserved rooms, its used allotment, the part used before the cut-off, and
// the reserved rooms outside the allotment. With 5 rooms of other reservations, 2 allotment nights
// of the one left out, 6 in USO_ROM and 3 new rooms to add, that is 8 reserved, 6 - 2 + 3 = 7
// used, and 1 outside.
xb::Value GET_OXAXT(xb::Date reference, const TableRef& nights, const TableRef&, const xb::Value&,
                    const TableRef& items, const std::string& company, xb::Date date, const std::string& agency,
                    const std::string& room_type, const std::string& leave_out, int new_rooms, const xb::Value&,
                    bool add_new, const TableRef& allotments, const std::string& room_class,
                    const TableRef& room_types) {
  const std::string company_padded = company_key(company);
  dbf::Table& night = nights->table();
  dbf::Table& item = items->table();
  dbf::Table& allot = allotments->table();
  const std::optional<xb::Date> cutoff = row_cutoff(allot, company_padded, room_class, agency, date);
  const data::KeepPlace night_place(nights), item_place(items);
  night.set_order("DET_RS92");
  item.set_order("DET_RES2");
  int reserved = 0, own = 0, own_before = 0;
  data::walk_key_prefix(
      night, company_padded + xb::dtos(date) + xb::padr(agency, 15) + code4(room_class) + code4(room_type), [&] {
        const std::string reservation = data::field_text(night, "COD_RES");
        if (!item.seek(xb::Value(company_padded + reservation + data::field_text(night, "COD_HAB") +
                                 data::field_text(night, "CODIGO"))))
          return true;
        const double state = data::field_number(item, "ESTADO");
        // The night does not count when its item is outside ESTADO 0 to 2 or leaves on this date;
        // returning true goes on to the next night.
        if (state < 0 || state > 2 || item.get("F_FINAL").date_or({}) == date) return true;
        // The reservation being edited is kept out of the reserved count, since new_rooms stands
        // for it. Its allotment nights are counted apart because the stored use already contains
        // them.
        if (reservation != xb::padr(leave_out, 15)) {
          ++reserved;
        } else if (data::field_number(night, "ALLOTMENT") == 1) {
          ++own;
          if (cutoff && night.get("F_DIGITA").date_or({}) < *cutoff) ++own_before;
        }
        return true;
      });
  reserved += new_rooms;
  const int slot = slot_of(room_types, company_padded, room_type);
  // Starting below zero takes the reservation's own nights out of the stored use read next.
  // Without an allotment row or a slot there is no stored use to add.
  double used = -own, used_before = -own_before;
  if (cutoff && slot != 0) {
    row_cutoff(allot, company_padded, room_class, agency, date);  // stands on the row again
    used += data::optional_field_number(allot, slot_field("USO_ROM", slot));
    used_before += data::optional_field_number(allot, slot_field("C_USO_RO", slot));
  }
  if (add_new) {
    used += new_rooms;
    if (before(reference, cutoff)) used_before += new_rooms;
  }
  return xb::Value::new_array({double(reserved), used, used_before, reserved - used});
}

// Adds up one class and type over the agencies and returns two triples of allotment, used and
// free: the first for the whole allotment, the second for the figures before the cut-off.
xb::Value GET_AXT(xb::Date reference, const TableRef& allotments, const TableRef& nights, const xb::Value&,
                  const xb::Value&, const xb::Value&, const std::string& company, xb::Date date,
                  const std::string& agency, const std::string& room_type, const std::string& reservation,
                  int new_rooms, const xb::Value&, bool add_new, const xb::Value&, const std::string& room_class,
                  const TableRef& room_types) {
  const std::string company_padded = company_key(company);
  const int slot = slot_of(room_types, company_padded, room_type);
  dbf::Table& allot = allotments->table();
  const data::KeepPlace allot_place(allotments);
  double allotment = 0, used = 0, used_before = 0, allotment_before = 0;
  allot.set_order("T_ALLOT3");
  data::walk_key_prefix(allot, company_padded + xb::dtos(date) + code4(room_class), [&] {
    // Without a slot there is no column to read, so the walk stops at its first row and the sums
    // stay 0.
    if (slot == 0) return false;
    const double rooms = data::optional_field_number(allot, slot_field("TIPO_ROM", slot));
    allotment += rooms;
    used += data::optional_field_number(allot, slot_field("USO_ROM", slot));
    used_before += data::optional_field_number(allot, slot_field("C_USO_RO", slot));
    if (before(reference, cutoff_date(allot))) {
      allotment_before += rooms;
      // The new rooms belong to one agency, so they are added on its row alone, and only while
      // that row's cut-off has not been reached.
      if (add_new && data::field_text(allot, "AGENCIA") == xb::padr(agency, 15)) used_before += new_rooms;
    }
    return true;
  });
  if (add_new) {
    const std::optional<xb::Date> cutoff = row_cutoff(allot, company_padded, room_class, agency, date);
    const auto [own, own_before] = own_allotment_nights(nights->table(), company_padded, reservation, date,
                                                        room_class, room_type, cutoff);
    // The edited reservation's stored nights are exchanged for its new rooms: 2 own nights and 3
    // new rooms raise the use by 1.
    used += new_rooms - own;
    used_before -= own_before;
  }
  return xb::Value::new_array({xb::Value::new_array({allotment, used, allotment - used}),
                               xb::Value::new_array({allotment_before, used_before, allotment_before - used_before})});
}

// Builds two texts with one line per agency that has a difference: free rooms of the allotment,
// and free rooms before the cut-off. The slot comes from the caller, unlike in GET_AXT, which
// looks it up.
xb::Value GET_A_RXT(const xb::ObjectRef& owner, xb::Date reference, const TableRef& allotments, const TableRef& nights,
                    const xb::Value&, const xb::Value&, const xb::Value&, const std::string& company, xb::Date date,
                    const std::string& agency, const std::string& room_type, const std::string& reservation,
                    const TableRef& agencies, int new_rooms, int slot, bool add_new, const std::string& room_class) {
  const std::string company_padded = company_key(company);
  const std::string agency_padded = xb::padr(agency, 15);
  const std::optional<xb::Date> cutoff = row_cutoff(allotments->table(), company_padded, room_class, agency, date);
  int own = 0, own_before = 0;
  if (add_new)
    std::tie(own, own_before) =
        own_allotment_nights(nights->table(), company_padded, reservation, date, room_class, room_type, cutoff);
  std::string free_text, free_before_text;
  const auto line = [&](const std::string& code, double free_rooms) {
    std::string name;
    dbf::Table& a = agencies->table();
    if (a.seek(xb::Value(company_padded + code))) name = data::field_text(a, "DESCRIP");
    // The name is cut or padded to 37 characters so that the numbers line up; an unknown agency
    // gets a blank name but keeps its line.
    return xb::padr(xb::left(name, 37), 37) + xb::transform(xb::Value(free_rooms), "99,999") + "\r\n";
  };
  const data::KeepArea area;
  // The walk has its own opening of T_ALLOT because GET_AXAXT seeks in the caller's allotments on
  // each step and would otherwise move the walk off its row.
  data::ScopedTable walk(USE(owner, "T_ALLOT", "T_ALLOT3"));
  dbf::Table& row = walk->table();
  data::walk_key_prefix(row, company_padded + xb::dtos(date) + code4(room_class), [&] {
    const std::string code = data::field_text(row, "AGENCIA");
    const bool own_agency = add_new && code == agency_padded;
    const xb::Value rooms = GET_AXAXT(reference, allotments, company, date, code, {}, slot, room_class);
    double used = slot == 0 ? 0 : data::optional_field_number(row, slot_field("USO_ROM", slot));
    double used_before = slot == 0 ? 0 : data::optional_field_number(row, slot_field("C_USO_RO", slot));
    // The edited reservation touches one agency's use, so its own nights are replaced by the new
    // rooms on that row only, and the other agencies show their stored figures.
    if (own_agency) {
      used += new_rooms - own;
      used_before += (before(reference, cutoff_date(row)) ? new_rooms : 0) - own_before;
    }
    // The array counts from 1: the first element is the rooms, the second the rooms before the
    // cut-off. A difference of 0 writes no line, while a negative one, more used than allotted, is
    // shown.
    if (rooms[1].number() - used != 0) free_text += line(code, rooms[1].number() - used);
    if (rooms[2].number() - used_before != 0) free_before_text += line(code, rooms[2].number() - used_before);
    return true;
  });
  return xb::Value::new_array({free_text, free_before_text});
}
