#pragma once
// The daily room statistics (STAT_TIP) and the allotment counters (T_ALLOT): the effect of a
// reservation added or removed, single counters, the derived figures of a row, and how many
// allotment rooms a slot holds. The functions receive the tables open and work on the records
// they seek; a row that does not exist is skipped (never created), and nothing is shown. Each
// change locks the one row it changes and releases it before the next, so a type row and its
// class-total row (type four blanks, class in XCLASE) are updated one after the other.

#include <string>

#include "core/data/tables.h"
#include "platform/xbase/value.h"

// Adds (sign 1) or removes (sign -1) a whole reservation: every item with ESTADO 0 to 2, one
// entry per day from its arrival to its departure (a day use: one day with an arrival and a
// departure only), on the type row and then on the class-total row of each day. Persons count
// only on days from the hotel's current day (F_HOTEL.CIERRE_DIA) on. The orders and records of
// the headers, items and room lines are restored at the end.
void STAT_RESERVA(const xb::ObjectRef& owner, const TableRef& headers, const TableRef& items,
                  const TableRef& statistics, const TableRef& room_lines, const TableRef& settings3,
                  const TableRef& rate_racks, const TableRef& room_types, int sign,
                  const std::string& reservation, const std::string& company, const TableRef& settings);
// The same for the item the items table stands on, the headers standing on its reservation.
void STAT_RES2(const xb::ObjectRef& owner, const TableRef& headers, const TableRef& items,
               const TableRef& statistics, const TableRef& room_lines, const TableRef& settings3,
               const TableRef& rate_racks, const TableRef& room_types, int sign,
               const std::string& reservation, const std::string& company, const TableRef& settings);

namespace hotel {

// One room added or removed over a span of days (CAMBIAR_STAT's arguments).
struct RoomSpan {
  std::string company;
  std::string room_class;        // class of the type rows
  std::string room_type;
  std::string reservation_type;  // E_T_RES code: its C_STAT_TIP picks the CLAS_n counter
  int sign = 1;                  // 1 adds the room; any other value removes it
  xb::Date from, to;             // the days changed, both included
  int children = 0, adults = 0, free_guests = 0;
  std::string other_class;       // the class keyed instead when use_other_class
  bool use_other_class = false;
  xb::Date arrival;              // LLEGAN changes on this day (empty: `from`)
  xb::Date departure;            // SALEN changes on this day (empty: `to` + 1)
};

// The deltas of one day of a span and the row they go to.
struct SpanDay {
  int rooms = 0;       // reserved, class counter, arrival and departure
  int free_rooms = 0;  // LIBRE
  int persons_sign = 0;
  int class_counter = -1;  // CLAS_n, -1 for none
  xb::Date date;
  int kind = 0;        // 0 the type row, 1 the class-total row
};

}  // namespace hotel

// Adds or removes one room for every day of the span on the type and class-total rows; nothing
// when the reservation type is missing.
void CAMBIAR_STAT(const xb::ObjectRef& owner, const hotel::RoomSpan& span, const TableRef& statistics,
                  const TableRef& reservation_types);
// One day of CAMBIAR_STAT on one row kind.
void PROC_DETALLE(const xb::ObjectRef& owner, const hotel::RoomSpan& span, const TableRef& statistics,
                  const hotel::SpanDay& day);

// Single counters of the statistics row the table stands on; nothing at the end of the table.
// These lock the row themselves:
void CAM_LLEGA(const TableRef& row, int n);
void CAM_SALE(const TableRef& row, int n);
void CAM_TOTAL_Y_LIBRE(const TableRef& row, int n);
void CAM_ALTERA(const TableRef& row);
// By the room status (T_EST_HA, company + status): available adds to LIBRE, occupied to
// RESERVADO, blocked to BLOQUEADO (out of order also takes it from TOTAL into OUTORDER);
// nothing when the status is missing.
void CAM_ESTADO(const xb::ObjectRef& owner, const TableRef& row, const TableRef& statuses,
                const std::string& company, const std::string& status, int n);
// These rely on the caller's lock of the row:
void CAM_BLOQUEADO(const xb::ObjectRef& owner, const TableRef& row, int n, int out_of_order = 0);
void CAM_LIBRE(const xb::ObjectRef& owner, const TableRef& row, int n);
void CAM_DISPO_DISPO2(const xb::ObjectRef& owner, const TableRef& row, double a, double b);

// Recomputes the derived figures of the row (HOUSE1/0, the percentages of TOTAL, DISPON*, and
// LIBRE = TOTAL - RESERVADO), under the row's lock unless `lock` is false. A row whose TOTAL is
// 0 gets 0 in every percentage.
void COMPLEMENTA(const xb::ObjectRef& owner, const TableRef& row, bool lock = true);

// {rooms of the slot, the same while `reference` is before the row's cut-off date, else 0} of
// the allotment row company + class + agency + date; {0, 0} without row or slot.
xb::Value GET_AXAXT(xb::Date reference, const TableRef& allotments, const std::string& company,
                    xb::Date date, const std::string& agency, const xb::Value& ignored, int slot,
                    const std::string& room_class);
// The rooms of the slot in all allotment rows of the date.
double GET_A_TXT(const xb::Value& ignored, const TableRef& allotments, const std::string& company,
                 xb::Date date, const xb::Value& ignored2, int slot);

// Brings the reservation's nights (DET_RES9) to its agency, class, source, typing date and room
// type, then rebuilds the allotment counters of the agency's rows on the dates concerned (from
// `from` to `to`, the reservation's arrival and departure when empty, and every night's date)
// and the allotment figures of the statistics rows of those dates. `item` and `room_line`, when
// given, limit the nights rewritten to that item or room line. Statistics, allotments and the
// settings are opened here when not given. Nothing when the agency has no allotment row.
void CHANGE_DR9(const TableRef& settings3, const TableRef& rate_racks, const TableRef& headers,
                const TableRef& room_types, const TableRef& nights, const TableRef& room_lines,
                const std::string& company, const std::string& reservation, const std::string& agency,
                const xb::ObjectRef& owner, const TableRef& items, xb::Date from = {}, xb::Date to = {},
                const std::string& item = "", const std::string& room_line = "", TableRef statistics = nullptr,
                TableRef allotments = nullptr, TableRef settings = nullptr);

// Over the nights of company + date + agency + class + type whose item is still counted (ESTADO
// 0 to 2, not leaving that day): {nights reserved (+ `new_rooms`), allotment rooms used, used
// before the cut-off, reserved - used}. The nights of `leave_out` are not counted as reserved and
// their allotment nights not as used; with `add_new` the new rooms are used instead.
xb::Value GET_OXAXT(xb::Date reference, const TableRef& nights, const TableRef& headers, const xb::Value& ignored,
                    const TableRef& items, const std::string& company, xb::Date date, const std::string& agency,
                    const std::string& room_type, const std::string& leave_out, int new_rooms,
                    const xb::Value& ignored2, bool add_new, const TableRef& allotments,
                    const std::string& room_class, const TableRef& room_types);
// Over every agency's allotment rows of the date and class: {{allotment, used, free}, {allotment
// before the cut-off, used before it, free before it}} for the room type's slot; with `add_new`
// the reservation's own allotment nights of that date, class and type give way to `new_rooms`.
xb::Value GET_AXT(xb::Date reference, const TableRef& allotments, const TableRef& nights, const xb::Value& ignored1,
                  const xb::Value& ignored2, const xb::Value& ignored3, const std::string& company, xb::Date date,
                  const std::string& agency, const std::string& room_type, const std::string& reservation,
                  int new_rooms, const xb::Value& ignored4, bool add_new, const xb::Value& ignored5,
                  const std::string& room_class, const TableRef& room_types);
// {the agencies with free allotment rooms of the slot on the date, one line each (the first 37
// characters of the agency's name and the free rooms, "99,999"), the same before the cut-off}.
xb::Value GET_A_RXT(const xb::ObjectRef& owner, xb::Date reference, const TableRef& allotments, const TableRef& nights,
                    const xb::Value& ignored1, const xb::Value& ignored2, const xb::Value& ignored3,
                    const std::string& company, xb::Date date, const std::string& agency,
                    const std::string& room_type, const std::string& reservation, const TableRef& agencies,
                    int new_rooms, int slot, bool add_new, const std::string& room_class);
