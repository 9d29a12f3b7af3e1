/*
 * Prepares and prints the parts that closing reports share. The box and cashier codes are looked
 * up in their tables and gathered with the period into a ClosingHeading, whose lines then feed the
 * page titles, the shaded band or the ticket head. Printing goes from the top down through the
 * printer object's PRow: a text printed at a row leaves PRow there, and the next offset counts
 * from it, so the calls can't be reordered. Currency totals are kept unrounded in a list and
 * rounded when printed.
 */
#include "app/cashboxes/closing_layout.h"

#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/tables.h"
#include "core/print/head_logo.h"
#include "core/print/printer.h"
#include "core/ui/pictures.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

// The band's width in columns of its font.
constexpr double kBandWidth = 60;

xb::Value v(const std::string& s) { return xb::Value(s); }

std::string period_start(const ReportPeriod& p) { return xb::dtoc(p.start_date) + " " + p.start_time; }
std::string period_end(const ReportPeriod& p) { return xb::dtoc(p.end_date) + " " + p.end_time; }

}  // namespace

// Currencies are compared exactly, so a code with trailing blanks and the same code trimmed would
// make two totals; callers have to pass one form.
void add_to(CurrencyTotals& totals, const std::string& currency, double amount) {
  for (CurrencyTotal& t : totals)
    if (t.currency == currency) {
      t.amount += amount;
      return;
    }
  totals.push_back({currency, amount});
}

void print_currency_totals(prn::PrinterFunction& p, const std::string& label, const CurrencyTotals& totals,
                           const TotalsColumns& at, const std::function<std::string(const std::string&)>& symbol) {
  p.PRINTOUT(p.PRow + 1, at.label, v(label));
  // Without totals there is no currency to name, so the 0 goes on the label's row and no symbol is
  // printed.
  if (totals.empty()) p.PRINTOUT(p.PRow, at.amount, xb::Value(0.0), kTotalPicture);
  for (std::size_t i = 0; i < totals.size(); ++i) {
    // Fixed before the symbol is printed, because that moves PRow; the amount would otherwise land
    // a line lower. With the label on row 10, three totals print on rows 10, 11 and 12.
    const double row = i == 0 ? p.PRow : p.PRow + 1;
    if (symbol) p.PRINTOUT(row, at.symbol, v(symbol(totals[i].currency)));
    p.PRINTOUT(row, at.amount, xb::Value(xb::round(totals[i].amount, 2)), kTotalPicture);
  }
}

std::string ClosingHeading::box_line() const { return "Caja: " + xb::rtrim(box) + " " + box_name; }
std::string ClosingHeading::cashier_line() const { return "Cajero: " + cashier_name; }
const char* ClosingHeading::mark() const { return period.preliminary ? kPreliminaryMark : kFinalClosingMark; }

std::string box_description(BoxKind kind, const std::string& company, const std::string& box) {
  data::ScopedTable boxes(USE(nullptr, tables_of(kind).header, tables_of(kind).header));
  return boxes->table().seek(xb::Value(data::company_key(company) + box_code(kind, box)))
             ? data::trimmed_field_text(boxes->table(), "DESCRIP")
             : std::string();
}

// The code is trimmed and padded again to the 15 characters it takes in the key, so it is found
// with or without its trailing blanks.
std::string cashier_name(const std::string& company, const std::string& cashier) {
  data::ScopedTable cashiers(USE(nullptr, "DIGITA", "DIGITA"));
  return cashiers->table().seek(xb::Value(data::company_key(company) + xb::padr(xb::rtrim(cashier), 15)))
             ? data::trimmed_field_text(cashiers->table(), "NOMBRE")
             : std::string();
}

ClosingHeading closing_heading(BoxKind kind, const std::string& company, const std::string& box,
                               const std::string& cashier, const ReportPeriod& period) {
  ClosingHeading h;
  h.box = xb::rtrim(box);
  h.box_name = box_description(kind, company, box);
  h.cashier = xb::rtrim(cashier);
  h.cashier_name = cashier_name(company, cashier);
  h.period = period;
  return h;
}

void set_closing_titles(prn::PrinterFunction& p, const std::string& title, const ClosingHeading& h) {
  p._TITLE1(title);
  p._TITLE2(h.box_line());
  p._TITLE3("Entre: " + period_start(h.period) + "  y " + period_end(h.period));
  p._TITLE4(h.mark());
}

// The row is read once, before anything is drawn, so that the two-row shade and both texts start
// from the same place.
void print_box_band(prn::PrinterFunction& p, const ClosingHeading& h) {
  p.LETRAPB();
  const double row = p.PRow + 1;
  p.WALLPAPER(0, row, 0, 2, kBandWidth);
  p.PRINTOUT(row, 0, v(h.box_line()));
  p.PRINTOUT(row + 1, 0, v(h.cashier_line()));
}

void print_ticket_header(prn::PrinterFunction& p, const ClosingHeading& h, bool stamped) {
  prn::PICTURE_AT_ROW(p, ui::program_picture_path(kTicketPicture), kTicketPictureWidth, kTicketPictureHeight);
  p.LETRAPB();
  p.PRINTOUT(p.PRow + 1, kTicketTextCol, v(kClosingTitle));
  p.LETRAP();
  std::vector<std::string> lines = {h.box_line(), "Entre: " + period_start(h.period), "Y: " + period_end(h.period),
                                    h.mark()};
  if (stamped) {
    lines.push_back("Fecha/Hora: " + xb::dtoc(XDATE()) + "  " + XTIME());
    lines.push_back(h.cashier_line());
  }
  for (const std::string& line : lines) p.PRINTOUT(p.PRow + 1, kTicketTextCol, v(line));
  // Three blank lines, and the next one underlined.
  p.PRINTOUT(p.PRow + 4, 0, v(""));
  // The empty text was printed only to move PRow, and the rule is drawn on the row it reached.
  p.SUBRAYA(p.PRow, 0, kTicketRuleWidth);
}

void print_reviewed_by(prn::PrinterFunction& p) {
  p.SUBRAYA(p.PRow + 5, 0, 40);
  p.PRINTOUT(p.PRow + 1, 0, v("Revisado por:"));
  p.PRINTOUT(p.PRow + 3, 0, v("."));
}

}  // namespace cashboxes
