#pragma once
// What the forecast's detail windows show, filled into their work tables: the allotment of
// every agency for a day (TMP_AAL, with an agency's reservations in TMP_DALL), the reservations
// in house on a day (PRO_HAB3), the blocked rooms of a day with the segments of their blocks
// (TMP_R_AM), the calendar colour of a day, and the availability by day (TMP_FREE) with its
// report "Reporte de Disponibilidad x Día".

#include <string>

#include "core/print/printer.h"
#include "platform/dbf/workarea.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace hotel {

// The day of the forecast a detail window is asked for.
struct DetailDay {
  std::string company;
  xb::Date date;
  std::string room_type;   // blank: the day row (every type)
  std::string room_class;
  bool cut_off = false;    // only the nights typed before the allotment's cut-off count
  xb::Date current_day;    // F_HOTEL.CIERRE_DIA
};

// One TMP_AAL row per agency of the company with an allotment row for the class and date:
// allotment (NOCHES, or the type's slot), USADO the nights it covers, DISP what is left while
// the row's cut-off date has not passed (else 0), and INCON the excess (negative) when more
// nights are used than allotted, DISP then 0. The table is emptied first.
void fill_agency_allotment(const DetailDay& day, dbf::Table& agencies);
// The agency's counted nights as TMP_DALL rows (emptied first): reservation, guest, persons,
// arrival, departure and the item's rate.
void fill_agency_reservations(const DetailDay& day, const std::string& agency, dbf::Table& reservations);

// The reservations in house on the day (of the type when one is given) as PRO_HAB3 rows (emptied
// first); a guest leaving that day and items above ESTADO 2 are not listed.
void fill_in_house(const DetailDay& day, dbf::Table& guests);

// The rooms blocked on the day (TAB_RESE under a status with BLOQUEADO = 1) as TMP_R_AM rows
// (emptied first), one row for each stretch of one reason: from the first blocked day of the
// block to the day before the reason changes or the block ends; a block that reaches the
// room's last day ends on that day. The room stands on its first row only.
void fill_blocked_rooms(const std::string& company, xb::Date date, dbf::Table& rooms);

// The background of a day of the blocked-rooms calendar, from the class-total statistics row of
// the day: blocked rooms, none, or more rooms sold than there are (DISPON below 0).
inline constexpr COLORREF kDayBlocked = RGB(40, 57, 215);
inline constexpr COLORREF kDayClear = RGB(170, 200, 200);
inline constexpr COLORREF kDayOverbooked = RGB(255, 0, 50);
inline constexpr COLORREF kDayText = RGB(255, 255, 255);
COLORREF blocked_day_colour(const std::string& company, const std::string& room_class, xb::Date date);

// The availability by day of the class over whole months (the first day of the from date's
// month to the last of the to date's) as TMP_FREE rows (emptied first): each type's free rooms
// less its blocked rooms and, with `take_allotment`, less the free allotment rooms of rows
// whose cut-off date has not passed. The first and last days, widened.
struct FreeRange {
  xb::Date first, last;
};
FreeRange fill_free_by_day(const DetailDay& day, xb::Date from, xb::Date to, bool take_allotment, dbf::Table& free);
// Prints TMP_FREE into the printer object (not yet started); false when the run did not start.
bool print_free_by_day(prn::PrinterFunction& p, const std::string& company, FreeRange range, dbf::Table& free);

}  // namespace hotel
