#pragma once
// What the closing reports of the cash boxes print alike: the heads of the page layout and of
// the ticket layout, the totals kept per currency, the amount pictures and the "Revisado por:"
// ending.
//
// Page layout: the printer object's head with the report's titles, then a shaded band with the
// box and the session's cashier. Ticket layout (narrow paper): the picture "TICKET.BMP" of the
// program's "BMP\" folder at the top left, the report's name and the box and period beside it.

#include <functional>
#include <string>
#include <vector>

#include "app/cashboxes/box_state.h"
#include "app/cashboxes/closing_reports.h"

namespace prn {
class PrinterFunction;
}

namespace cashboxes {

// Amounts of a report's lines and of its totals.
inline constexpr const char* kLinePicture = "999,999,999.99";
inline constexpr const char* kTotalPicture = "99,999,999,999.99";

inline constexpr const char* kClosingTitle = "CIERRE DE CAJA";
inline constexpr const char* kTicketPicture = "TICKET.BMP";
// The ticket's picture box, in 1/160 of the page, and the column of the texts beside it.
inline constexpr double kTicketPictureWidth = 40, kTicketPictureHeight = 17, kTicketTextCol = 30;
// The width of the ticket's underlines, in columns of its font.
inline constexpr double kTicketRuleWidth = 48;

// A total of one currency.
struct CurrencyTotal {
  std::string currency;
  double amount = 0;
};
// Totals kept per currency, in the order the currencies first came.
using CurrencyTotals = std::vector<CurrencyTotal>;
// Adds the amount to the currency's total; a currency not yet listed is appended.
void add_to(CurrencyTotals& totals, const std::string& currency, double amount);

// Where a totals line prints: its label, the currency symbol and the amount (right-aligned
// from this column with kTotalPicture).
struct TotalsColumns {
  double label = 0, symbol = 0, amount = 0;
};
// The label on the next line with the first total, one line below it for each further currency;
// without any total the label with 0. With `symbol` each total's currency symbol stands before
// its amount.
void print_currency_totals(prn::PrinterFunction& p, const std::string& label, const CurrencyTotals& totals,
                           const TotalsColumns& at, const std::function<std::string(const std::string&)>& symbol = {});

// The box and the session a closing report's heads show.
struct ClosingHeading {
  std::string box;           // code
  std::string box_name;      // its description
  std::string cashier;       // code of the session's cashier
  std::string cashier_name;  // the cashier's name
  ReportPeriod period;
  // "Caja: " + code + " " + description.
  std::string box_line() const;
  // "Cajero: " + name.
  std::string cashier_line() const;
  // "Preliminar" or "Cierre Final".
  const char* mark() const;
};
// The heading of the kind's box with this code and session cashier, over the period.
ClosingHeading closing_heading(BoxKind kind, const std::string& company, const std::string& box,
                               const std::string& cashier, const ReportPeriod& period);
// The description of the kind's box; "" when it is unknown.
std::string box_description(BoxKind kind, const std::string& company, const std::string& box);
// The name of the cashier (DIGITA); "" when unknown.
std::string cashier_name(const std::string& company, const std::string& cashier);

// The page layout's titles: the report's name, the box line, "Entre: " + start + "  y " + end,
// and the mark.
void set_closing_titles(prn::PrinterFunction& p, const std::string& title, const ClosingHeading& heading);
// The shaded band below the printer object's head: the box line and the cashier line, bold.
void print_box_band(prn::PrinterFunction& p, const ClosingHeading& heading);
// The ticket layout's head at the top of the page: the picture, kClosingTitle and, below it, the
// box line, "Entre: " + start, "Y: " + end and the mark; `stamped` (a summary's continuation
// pages) adds "Fecha/Hora: " + now and the cashier line. Then three blank lines and an
// underline.
void print_ticket_header(prn::PrinterFunction& p, const ClosingHeading& heading, bool stamped = false);
// The ending of a report: an underline five lines down, "Revisado por:" below it and a point
// three lines further.
void print_reviewed_by(prn::PrinterFunction& p);

}  // namespace cashboxes
