#pragma once
// The closing reports of a cash box's session: what went through the box between the session's
// opening and its closing. The sales point's (V_CIERRE), the front desk's (HP_CIERRE) and the
// reservation box's (RS_CIERR) are windows that show the box and the period and print through the
// printer dialog; the casino's (IMP_CIE) prints at once.
//
// A session still open is reported up to today at "23:59:59" and marked "Preliminar"; a closed
// one is "Cierre Final". A record lies in the period when its date and time, as the key
// "yyyymmdd" + "hh:mm:ss", are neither below the start nor above the end.

#include <cstdint>
#include <string>
#include <vector>

#include "app/cashboxes/box_state.h"
#include "app/masters/edit_dialog.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"

namespace prn {
class PrinterFunction;
}

namespace cashboxes {

inline constexpr const char* kPreliminaryMark = "Preliminar";
inline constexpr const char* kFinalClosingMark = "Cierre Final";
inline constexpr const char* kOpenEndTime = "23:59:59";
inline constexpr const char* kCasinoClosingDocument = "Reporte de Cierre de Caja de Casino";

// A date and time as the period compares them: "yyyymmdd" + the time padded to 8.
std::string period_key(xb::Date date, const std::string& time);

// The period of one session.
struct ReportPeriod {
  xb::Date start_date;
  std::string start_time;
  xb::Date end_date;     // today when the session has none
  std::string end_time;  // kOpenEndTime when the session has none
  bool preliminary = false;
  // Whether the date and time lie in the period, both ends included.
  bool holds(xb::Date date, const std::string& time) const;
  // The period's ends as keys: "yyyymmdd" + time.
  std::string start_key() const;
  std::string end_key() const;
};
// The period of a session with these values; an empty end time makes it preliminary.
ReportPeriod report_period(xb::Date start_date, const std::string& start_time, xb::Date end_date,
                           const std::string& end_time);
// The period of the session at this record of the kind's session table.
ReportPeriod session_period(BoxKind kind, std::uint32_t session);

// The cashier of the session at this record of the kind's session table.
std::string session_cashier(BoxKind kind, std::uint32_t session);

// What a report window shows of its session: the box's code (500) and description (501), the
// start date and time (502, 503) and the end date and time (504, 505).
void show_report_session(HWND dialog, BoxKind kind, const std::string& company, const std::string& box,
                         const ReportPeriod& period);
// Fills a report window's currency list: "Ninguna" (no conversion, selected) and the company's
// currencies by description. The entries, in the list's order.
std::vector<masters::ComboEntry> fill_report_currencies(HWND combo, const std::string& company);

// The casino box's session at this DET_CCAJ record: the funds, the cash counted, the company's
// report sections (REP_CAJ, REP_CJ2, REP_CJ3) summing the box's movements in the period in the
// casino's two currencies, what the box must be given back and the shortage or surplus, on the
// printer object's printer. Whether it printed.
bool print_casino_closing(prn::PrinterFunction& printer, const std::string& company, std::uint32_t session);
// The same at once on the default printer ("Reporte de Cierre de Caja de Casino").
bool IMP_CIE(HWND parent, const std::string& company, std::uint32_t session);

// The closing report of the box's session at this record of its kind's session table, as the
// box windows open it at a closing and for the preliminary print: the window of the kind, or
// for a casino box the printed report. Whether a report window opened or a report printed.
bool open_closing_report(HWND parent, BoxKind kind, const std::string& company, const std::string& box,
                         std::uint32_t session);

}  // namespace cashboxes
