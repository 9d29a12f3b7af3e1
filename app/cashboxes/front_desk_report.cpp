/*
 * Prints the closing report of a front desk cash box and runs the window that asks for its
 * options. Opening the window fixes the box, period and cashier from the session; printing copies
 * these, adds the choices on screen and hands them to the cash report or, for a box whose control
 * is 1, to the prepayment report. The cash report first gathers the box's folio lines of the
 * period, then prints them transaction by transaction with totals per currency. Invoices of the
 * folios met while gathering are kept aside for an optional summary at the end, so gathering must
 * come before any printing.
 */
#include "app/cashboxes/front_desk_report.h"

#include <functional>
#include <map>
#include <set>
#include <utility>

#include "app/cashboxes/closing_layout.h"
#include "app/cashboxes/prepayment_report.h"
#include "app/hotel/folio_library.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/rates.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

// Columns of the page layout (smallest font) and of the ticket.
constexpr double kDateCol = 0, kTimeCol = 12, kFolioCol = 22, kRoomCol = 38, kReferenceCol = 50, kInvoiceCol = 72,
                 kCurrencyCol = 88, kAmountCol = 94, kTotalCol = 91, kRuleWidth = 110;
// Totals start three columns left of the amounts, here 29 against 32 and on the page 91 against
// 94. A label cut to 28 characters ends before the total at column 29.
constexpr double kTicketCurrencyCol = 26, kTicketAmountCol = 32, kTicketTotalCol = 29, kTicketLabelWidth = 28;
// The invoice summary's pages.
constexpr double kCodeCol = 0, kDescriptionCol = 8, kIssuedInvoiceCol = 22, kCompanyCol = 38, kSummaryCurrencyCol = 88;
// From column 38 a name of 43 characters ends at column 80, clear of the currency at 88.
constexpr int kCompanyWidth = 43;
constexpr const char* kChargesTitle = "Resumen de Transacciones";
constexpr const char* kInvoicesTitle = "Listado de Facturas Emitidas";

xb::Value v(const std::string& s) { return xb::Value(s); }

// One printed line: a folio line of a cash transaction, or the folded lines of a charge group,
// its amount in the report's currency.
struct CashLine {
  // Trimmed code; print compares it with the trimmed CODIGO of the transaction table, so both
  // sides must stay trimmed.
  std::string transaction;
  xb::Date date;
  // The currency is a code, not a symbol: the folio's own, or the report's chosen one once the
  // amount has been converted.
  std::string time, folio, room, reference, invoice, currency;
  double amount = 0;  // credit - debit
};

// An invoice of a folio the box worked on, in the folio's currency.
struct IssuedInvoice {
  std::string number;
  xb::Date date;
  std::string time, company, currency;
  // Never converted, even when the report has a chosen currency; the charges of the summary are.
  double amount = 0;
};

// What the invoice summary adds up: per transaction (and currency) debit - credit of the invoice
// lines, and the invoices by number.
struct InvoiceSummary {
  // The pair keeps amounts of different currencies apart and makes the summary print in order of
  // transaction, then currency.
  std::map<std::pair<std::string, std::string>, double> charges;  // (transaction, currency)
  // Keyed by the trimmed number, so an invoice reached through two folios is listed and added up
  // once.
  std::map<std::string, IssuedInvoice> invoices;
};

// One printing of the cash report. It keeps references to the report's options and heading, which
// must outlive it, and holds its tables open for as long as it exists. The helpers move the record
// position of the tables they seek in, so a loop over one table must not call a helper that seeks
// in the same one.
class FrontDeskClosing {
 public:
  FrontDeskClosing(const FrontDeskReport& r, const ClosingHeading& heading) : r_(r), heading_(heading) {}

  // Goes through the company's transactions in table order and picks each one's lines out of the
  // gathered list, so the report is grouped by transaction while the lines inside a group keep the
  // order in which they were collected.
  void print(prn::PrinterFunction& p) {
    // Has to finish before the walk below: collect tests transactions with is_cash, which seeks in
    // the same table the walk steps through and would make it lose its place.
    const std::vector<CashLine> lines = collect();
    const auto heading = [&](prn::PrinterFunction& pr) { r_.ticket ? ticket_heading(pr) : page_heading(pr); };
    heading(p);
    CurrencyTotals all, collected;
    dbf::Table& t = transactions_->table();
    data::walk_key_prefix(t, key(""), [&] {
      const std::string code = xb::rtrim(data::field_text(t, "CODIGO"));
      const std::string description = data::trimmed_field_text(t, "DESCRIP");
      // A transaction with a nonzero NO_CIERRE is printed and enters the grand total but not the
      // collected one. With lines of 100 where it is 0 and 40 where it is 1, the grand total is
      // 140 and the collected total 100.
      const bool counts = data::field_number(t, "NO_CIERRE") == 0;
      CurrencyTotals own;
      bool any = false;
      for (const CashLine& l : lines) {
        if (l.transaction != code) continue;
        // The title waits for the first matching line, so a transaction without movements leaves
        // no trace on paper.
        if (!any && r_.detail) {
          bold(p);
          p.PRINTOUT(p.PRow + 2, kDateCol, v(code + ": " + description));
          plain(p);
        }
        any = true;
        if (r_.detail) {
          line(p, l);
          // The heading goes along so that a page begun here repeats it; both headings end in the
          // plain font, which the next line relies on.
          p.NEXT_PAGE(heading);
        }
        // Totals take the unrounded amount, while line prints it rounded to 2 decimals: three
        // amounts of 0.004 each show as 0.00 but add 0.012.
        add_to(own, l.currency, l.amount);
        add_to(all, l.currency, l.amount);
        if (counts) add_to(collected, l.currency, l.amount);
      }
      // Returning true keeps the walk going to the next transaction.
      if (!any) return true;
      bold(p);
      // With detail the code and description already stand above the lines, so the total gets its
      // own label; without detail this is the only line of the transaction and has to name it.
      if (r_.detail)
        totals_lines(p, r_.ticket ? "***Total " : "***Total " + description, own);
      else
        totals_lines(p, code + ": " + description, own);
      plain(p);
      p.NEXT_PAGE(heading);
      return true;
    });
    bold(p);
    p.PRINTOUT(p.PRow + 1, kDateCol, v(""));
    totals_lines(p, "***Gran Total: ", all);
    totals_lines(p, r_.ticket ? "***G.Tot. Recaudado:" : "***Gran Total Recaudado:", collected);
    print_reviewed_by(p);
    // Uses what collect stored in summary_, which stays empty unless the invoices option is on.
    if (r_.invoices) print_invoice_summary(p);
  }

 private:
  std::string key(const std::string& rest) const { return data::company_key(r_.company) + rest; }

  // The report's fonts: the page's smallest, the ticket's small.
  void bold(prn::PrinterFunction& p) const { r_.ticket ? p.LETRAPB() : p.LETRAPPB(); }
  void plain(prn::PrinterFunction& p) const { r_.ticket ? p.LETRAP() : p.LETRAPP(); }

  void page_heading(prn::PrinterFunction& p) {
    p.HEADER();
    print_box_band(p, heading_);
    if (r_.detail) {
      p.LETRAPPB();
      const double at = p.PRow + 2;
      const std::pair<double, const char*> titles[] = {{kDateCol, "Fecha"},          {kTimeCol, "Hora"},
                                                       {kFolioCol, "Folio"},         {kRoomCol, "Room"},
                                                       {kReferenceCol, "Referencia"}, {kInvoiceCol, "Factura"}};
      for (const auto& [col, text] : titles) p.PRINTOUT(at, col, v(text));
      // The currency column exists only without a chosen currency; otherwise all amounts are in
      // that one and a symbol would tell nothing. line and totals_lines follow the same rule and
      // must change together with this.
      if (r_.currency.empty()) p.PRINTOUT(at, kCurrencyCol, v("M"));
      p.PRINTOUT(at, kAmountCol, v("         Monto"), "", prn::Align::Right);
      p.SUBRAYA(at, 0, kRuleWidth);
    }
    p.LETRAPP();
  }

  void ticket_heading(prn::PrinterFunction& p) {
    print_ticket_header(p, heading_);
    if (r_.detail) {
      p.LETRAPB();
      const double at = p.PRow + 1;
      p.PRINTOUT(at, kDateCol, v("Fecha/Hora"));
      p.PRINTOUT(at, kTicketAmountCol, v("         Monto"), "", prn::Align::Right);
      p.SUBRAYA(at, 0, kTicketRuleWidth);
    }
    p.LETRAP();
  }

  void line(prn::PrinterFunction& p, const CashLine& l) {
    // Read once, because printing moves PRow: asking for the next row again at each column would
    // spread the line over several rows.
    const double row = p.PRow + 1;
    const bool symbols = r_.currency.empty();
    if (r_.ticket) {
      p.PRINTOUT(row, kDateCol, v(xb::dtoc(l.date) + " " + l.time));
      if (symbols) p.PRINTOUT(row, kTicketCurrencyCol, v(symbol(l.currency)));
      p.PRINTOUT(row, kTicketAmountCol, xb::Value(xb::round(l.amount, 2)), kLinePicture);
      return;
    }
    p.PRINTOUT(row, kDateCol, v(xb::dtoc(l.date)));
    p.PRINTOUT(row, kTimeCol, v(l.time));
    p.PRINTOUT(row, kFolioCol, v(l.folio));
    p.PRINTOUT(row, kRoomCol, v(l.room));
    // 19 characters from column 50 end at column 68, before the invoice at 72.
    p.PRINTOUT(row, kReferenceCol, v(xb::left(l.reference, 19)));
    p.PRINTOUT(row, kInvoiceCol, v(l.invoice));
    if (symbols) p.PRINTOUT(row, kCurrencyCol, v(symbol(l.currency)));
    p.PRINTOUT(row, kAmountCol, xb::Value(xb::round(l.amount, 2)), kLinePicture);
  }

  // The label with the first total, one line per further currency.
  void totals_lines(prn::PrinterFunction& p, const std::string& label, const CurrencyTotals& totals) {
    // Stays empty with a chosen currency, as line_currency then gives each amount the same code.
    std::function<std::string(const std::string&)> symbols;
    if (r_.currency.empty()) symbols = [this](const std::string& c) { return symbol(c); };
    if (r_.ticket)
      print_currency_totals(p, xb::left(label, kTicketLabelWidth), totals,
                            {kDateCol, kTicketCurrencyCol, kTicketTotalCol}, symbols);
    else
      print_currency_totals(p, label, totals, {kDateCol, kCurrencyCol, kTotalCol}, symbols);
  }

  // The invoice summary's two parts, each from a new page.
  void print_invoice_summary(prn::PrinterFunction& p) {
    // Passed whether or not a currency is chosen, unlike in totals_lines: the invoices keep their
    // folios' currencies and may differ from one another.
    const std::function<std::string(const std::string&)> symbols = [this](const std::string& c) { return symbol(c); };
    const auto section_heading = [&](prn::PrinterFunction& pr, const char* title,
                                     const std::vector<std::pair<double, const char*>>& columns) {
      if (r_.ticket) {
        print_ticket_header(pr, heading_, true);
      } else {
        pr.HEADER();
        print_box_band(pr, heading_);
      }
      bold(pr);
      pr.PRINTOUT(pr.PRow + 2, kDateCol, v(title));
      const double at = pr.PRow + 1;
      for (const auto& [col, text] : columns) pr.PRINTOUT(at, col, v(text));
      pr.PRINTOUT(at, amount_col(), v("         Monto"), "", prn::Align::Right);
      pr.SUBRAYA(at, 0, r_.ticket ? kTicketRuleWidth : kRuleWidth);
      plain(pr);
    };
    const double currency_col = r_.ticket ? kTicketCurrencyCol : kSummaryCurrencyCol;
    // Ends the current page whatever room is left, then prints the heading by hand, so each part
    // starts at the top.
    const auto new_page = [&](const std::function<void(prn::PrinterFunction&)>& heading) {
      p.END_PAGE();
      heading(p);
    };

    const auto charges_heading = [&](prn::PrinterFunction& pr) {
      section_heading(pr, kChargesTitle, {{kCodeCol, "Código"}, {kDescriptionCol, "Descripción"}, {currency_col, "M"}});
    };
    new_page(charges_heading);
    CurrencyTotals charges;
    for (const auto& [k, amount] : summary_.charges) {
      const auto& [code, currency] = k;
      const double row = p.PRow + 1;
      p.PRINTOUT(row, kCodeCol, v(code));
      const std::string description = description_of(code);
      // On the ticket 17 characters from column 8 end at column 24, just before the currency at
      // 26.
      p.PRINTOUT(row, kDescriptionCol, v(r_.ticket ? xb::left(description, 17) : description));
      p.PRINTOUT(row, currency_col, v(symbol(currency)));
      p.PRINTOUT(row, amount_col(), xb::Value(xb::round(amount, 2)), kLinePicture);
      add_to(charges, currency, amount);
      p.NEXT_PAGE(charges_heading);
    }
    bold(p);
    summary_totals(p, charges, symbols);
    plain(p);

    const auto invoices_heading = [&](prn::PrinterFunction& pr) {
      if (r_.ticket)
        section_heading(pr, kInvoicesTitle, {{kDateCol, "Fecha/Hora"}, {currency_col, "M"}});
      else
        section_heading(pr, kInvoicesTitle,
                        {{kDateCol, "Fecha"}, {kTimeCol, "Hora"}, {kIssuedInvoiceCol, "Factura"},
                         {kCompanyCol, "Compañia"}, {currency_col, "M"}});
    };
    new_page(invoices_heading);
    CurrencyTotals invoiced;
    for (const auto& [number, inv] : summary_.invoices) {
      const double row = p.PRow + 1;
      if (r_.ticket) {
        // The date and time, and below them the invoice and its company.
        p.PRINTOUT(row, kDateCol, v(xb::dtoc(inv.date) + " " + inv.time));
        p.PRINTOUT(row, currency_col, v(symbol(inv.currency)));
        p.PRINTOUT(row, amount_col(), xb::Value(xb::round(inv.amount, 2)), kLinePicture);
        // No amount shares this second row, so the text may run to 44 characters, past the
        // currency and amount columns.
        p.PRINTOUT(row + 1, kDateCol + 2, v(xb::left(inv.number + " " + inv.company, kTicketLabelWidth + 16)));
      } else {
        p.PRINTOUT(row, kDateCol, v(xb::dtoc(inv.date)));
        p.PRINTOUT(row, kTimeCol, v(inv.time));
        p.PRINTOUT(row, kIssuedInvoiceCol, v(inv.number));
        p.PRINTOUT(row, kCompanyCol, v(xb::left(inv.company, kCompanyWidth)));
        p.PRINTOUT(row, currency_col, v(symbol(inv.currency)));
        p.PRINTOUT(row, amount_col(), xb::Value(xb::round(inv.amount, 2)), kLinePicture);
      }
      add_to(invoiced, inv.currency, inv.amount);
      p.NEXT_PAGE(invoices_heading);
    }
    bold(p);
    summary_totals(p, invoiced, symbols);
    plain(p);
  }

  double amount_col() const { return r_.ticket ? kTicketAmountCol : kAmountCol; }
  void summary_totals(prn::PrinterFunction& p, const CurrencyTotals& totals,
                      const std::function<std::string(const std::string&)>& symbols) {
    p.PRINTOUT(p.PRow + 1, kDateCol, v(""));
    if (r_.ticket)
      print_currency_totals(p, "***Gran Total: ", totals, {kDateCol, kTicketCurrencyCol, kTicketTotalCol}, symbols);
    else
      print_currency_totals(p, "***Gran Total: ", totals, {kDateCol, kSummaryCurrencyCol, kTotalCol}, symbols);
  }

  // The rows of the box's folio lines in the period; with the invoice summary, the invoices of
  // the folios met on the way.
  std::vector<CashLine> collect() {
    std::vector<CashLine> list;
    std::set<std::string> folded, folios;
    dbf::Table& d = lines_->table();
    const std::string prefix = key(padded(r_.box, 2));
    // The soft seek stops at the first line at or after the start when none has exactly that key.
    // For a start of "20240105" + "08:00:00", a first line at 09:15 is where the loop begins.
    d.seek(xb::Value(prefix + r_.period.start_key()), true);
    for (; !d.eof() && data::key_starts_with(d, prefix); d.skip(1)) {
      const xb::Date date = d.get("FECHA").date_or(xb::Date());
      // Stopping instead of skipping relies on the index running by date and time within the box;
      // a line exactly at the end time still counts.
      if (period_key(date, data::field_text(d, "HORA")) > r_.period.end_key()) break;
      const std::string folio = data::field_text(d, "NUMERO");
      // Comes before the cash test, so a folio's invoice reaches the summary even if none of its
      // lines is a cash one. The set lets each folio through once.
      if (r_.invoices && folios.insert(folio).second) add_invoice(folio);
      const std::string group = xb::rtrim(data::field_text(d, "GRUPO"));
      CashLine l;
      if (r_.fold_groups && !group.empty()) {
        // A charge group is one line, under its group transaction when that is a cash one.
        l.transaction = xb::rtrim(data::field_text(d, "COD_TRAN"));
        // A group without a cash transaction of its own is left out whole; its lines are not tried
        // one by one under COD_TRANS.
        if (l.transaction.empty() || !is_cash(l.transaction)) continue;
        // The first line met stands for the group on that folio and day. Three lines of one group
        // on one day give one printed line with the full sum and the first line's time and
        // reference; the same group on the next day gives another.
        if (!folded.insert(folio + "|" + group + "|" + xb::dtos(date)).second) continue;
        l.amount = group_amount(folio, group, date);
      } else {
        l.transaction = xb::rtrim(data::field_text(d, "COD_TRANS"));
        if (!is_cash(l.transaction)) continue;
        l.amount = convert(data::field_number(d, "CREDITO") - data::field_number(d, "DEBITO"), folio, date);
      }
      l.date = date;
      l.time = data::trimmed_field_text(d, "HORA");
      l.folio = xb::rtrim(folio);
      l.room = data::trimmed_field_text(d, "ROOM");
      l.reference = data::trimmed_field_text(d, "DOCUMEN");
      l.invoice = invoice_of(folio);
      l.currency = line_currency(folio);
      list.push_back(std::move(l));
    }
    return list;
  }

  // Leaves the transaction table on the record sought. An unknown code counts as not cash.
  bool is_cash(const std::string& transaction) {
    dbf::Table& t = transactions_->table();
    return t.seek(xb::Value(key(padded(transaction, 4)))) && data::field_number(t, "DEPOSITA") == 1;
  }

  // Credit - debit of all the folio's lines of the group on the day, in the report's currency.
  double group_amount(const std::string& folio, const std::string& group, xb::Date date) {
    double amount = 0;
    // DET_FOL is open twice, here ordered for a search by folio, so this walk does not disturb the
    // position of collect's loop over lines_.
    dbf::Table& g = group_lines_->table();
    data::walk_key_prefix(g, key(padded(folio, 15)), [&] {
      if (g.get("FECHA").date_or(xb::Date()) == date && xb::rtrim(data::field_text(g, "GRUPO")) == group)
        amount += data::field_number(g, "CREDITO") - data::field_number(g, "DEBITO");
      return true;
    });
    // One conversion of the sum is enough, since all the added lines share the folio and the date
    // that set the rate.
    return convert(amount, folio, date);
  }

  // The folio's invoice and its lines, once per folio; a folio without one adds nothing.
  void add_invoice(const std::string& folio) {
    dbf::Table& f = invoices_->table();
    if (!f.seek(xb::Value(key(padded(folio, 15) + "0")))) return;
    IssuedInvoice inv;
    inv.number = data::trimmed_field_text(f, "NUM_FACT");
    inv.date = f.get("FECHA").date_or(xb::Date());
    inv.time = data::trimmed_field_text(f, "HORA");
    inv.company = data::trimmed_field_text(f, "COMPANIA");
    inv.amount = data::field_number(f, "MONTO");
    inv.currency = folio_currency_of(folio);
    const std::string number = data::field_text(f, "NUM_FACT");
    // A number already stored ends the method before its lines are read, which keeps their charges
    // from being added twice.
    if (!summary_.invoices.emplace(inv.number, inv).second) return;
    dbf::Table& lines = invoice_lines_->table();
    data::walk_key_prefix(lines, key(padded(number, 15)), [&] {
      // One nonzero flag of the three is enough to drop the line; the walk goes on with the next.
      for (const char* flag : {"VOID", "ANULA", "PAGO"})
        if (data::field_number(lines, flag) != 0) return true;
      // The rate for a charge is that of the line's own CIERRE_DIA, not of the invoice's date.
      const xb::Date day = lines.get("CIERRE_DIA").date_or(xb::Date());
      const double amount = data::field_number(lines, "DEBITO") - data::field_number(lines, "CREDITO");
      summary_.charges[{xb::rtrim(data::field_text(lines, "COD_TRANS")), line_currency(folio)}] +=
          convert(amount, folio, day);
      return true;
    });
  }

  std::string invoice_of(const std::string& folio) {
    dbf::Table& f = invoices_->table();
    return f.seek(xb::Value(key(padded(folio, 15) + "0"))) ? data::trimmed_field_text(f, "NUM_FACT") : std::string();
  }

  // An amount of the folio on the date in the report's currency: with "Ninguna" as it stands,
  // else at the rate of the chosen currency to the folio's (none converts with 1).
  double convert(double amount, const std::string& folio, xb::Date date) {
    if (r_.currency.empty()) return amount;
    const double rate = CAMBIO_SPEC(r_.company, rates_, r_.currency, folio_currency_of(folio), date);
    return amount * (rate == 0 ? 1 : rate);
  }
  // Must go with convert: the code returned here names the currency that convert has put the
  // amount in.
  std::string line_currency(const std::string& folio) {
    return r_.currency.empty() ? folio_currency_of(folio) : r_.currency;
  }

  std::string folio_currency_of(const std::string& folio) {
    dbf::Table& f = folios_->table();
    // Both the company and the folio are sought first because GET_MON_FOLIO is handed the tables,
    // not the keys. A missing folio falls back on the company's MONEDA_CON, a missing company on
    // an empty code.
    if (!company_->table().seek(xb::Value(data::company_key(r_.company)))) return {};
    if (!f.seek(xb::Value(key(padded(folio, 15))))) return xb::rtrim(data::field_text(company_->table(), "MONEDA_CON"));
    return xb::rtrim(GET_MON_FOLIO(nullptr, folios_, company_));
  }
  std::string symbol(const std::string& currency) {
    dbf::Table& m = currencies_->table();
    return m.seek(xb::Value(key(padded(currency, 2)))) ? data::trimmed_field_text(m, "SIMBOLO") : std::string();
  }
  std::string description_of(const std::string& transaction) {
    dbf::Table& t = transactions_->table();
    return t.seek(xb::Value(key(padded(transaction, 4)))) ? data::trimmed_field_text(t, "DESCRIP") : std::string();
  }

  // References, not copies: print_front_desk_closing keeps both alive around the report.
  const FrontDeskReport& r_;
  const ClosingHeading& heading_;
  InvoiceSummary summary_;
  data::ScopedTable lines_{USE(nullptr, "DET_FOL", "DET_FOL11")};
  // The same table as lines_ under another order, kept separate for group_amount.
  data::ScopedTable group_lines_{USE(nullptr, "DET_FOL", "DET_FOL5")};
  data::ScopedTable transactions_{USE(nullptr, "TRANSACS", "TRANSACS1")};
  data::ScopedTable folios_{USE(nullptr, "ENC_FOL", "ENC_FOL")};
  data::ScopedTable invoices_{USE(nullptr, "ENC_FAC", "ENC_FAC2")};
  data::ScopedTable invoice_lines_{USE(nullptr, "DET_FAC", "DET_FAC")};
  data::ScopedTable company_{USE(nullptr, "NEGOCIOS", "NEGOCIOS")};
  data::ScopedTable currencies_{USE(nullptr, "MONEDAS", "MONEDAS")};
  data::ScopedTable rates_{USE(nullptr, "T_CAMBIO", "T_CAMB2")};
};

}  // namespace

// The box's T_CONTROL, or -1 when the box has no record. The window prints for 0 and 1 only, and 1
// selects the prepayment report.
int closing_control(const std::string& company, const std::string& box) {
  data::ScopedTable boxes(USE(nullptr, "ENC_HCAJ", "ENC_HCAJ"));
  if (!boxes->table().seek(xb::Value(data::company_key(company) + box_code(BoxKind::FrontDesk, box)))) return -1;
  return int(data::field_number(boxes->table(), "T_CONTROL"));
}

bool print_front_desk_closing(prn::PrinterFunction& p, const FrontDeskReport& r) {
  const ClosingHeading heading = closing_heading(BoxKind::FrontDesk, r.company, r.box, r.cashier, r.period);
  p.ORIENTACION(1);
  set_closing_titles(p, kClosingTitle, heading);
  // Nothing has been read yet when the document fails to start; the report's tables are opened
  // only after this.
  if (!p.START_DOC(kClosingTitle)) return false;
  {
    // The block closes the report's tables before the printer is reset.
    FrontDeskClosing report(r, heading);
    report.print(p);
  }
  p.RESETPRINT();
  return true;
}

HP_CIERRE::HP_CIERRE(HWND parent, FrontDeskReport report) : parent_(parent), report_(std::move(report)) {}
HP_CIERRE::~HP_CIERRE() = default;

void HP_CIERRE::BindControls() {
  ui::bind_button(*this, print_, kPrint, &HP_CIERRE::IMPRIMIR);
  ui::bind_button(*this, exit_, kExit, [this] { TERMINAR(); });
}

void HP_CIERRE::CONFIGBROW() {
  const ReportPeriod& p = report_.period;
  const std::string name = box_description(BoxKind::FrontDesk, report_.company, report_.box);
  const std::pair<int, std::string> texts[] = {{kBox, xb::rtrim(report_.box)},   {kBoxName, name},
                                               {kStartDate, xb::dtoc(p.start_date)}, {kStartTime, p.start_time},
                                               {kEndDate, xb::dtoc(p.end_date)},     {kEndTime, p.end_time}};
  for (const auto& [id, text] : texts) SetDlgItemTextA(hwnd, id, text.c_str());
  // The empty code at index 0 is what convert and the headings read as no conversion. The list
  // must keep the order of the combo, since the choice is looked up in it.
  currencies_ = {{kNoCurrency, ""}};
  for (const masters::ComboEntry& e :
       masters::combo_entries("MONEDAS", "MONEDAS", data::company_key(report_.company), "DESCRIP", "CODIGO"))
    currencies_.push_back(e);
  masters::fill_combo(GetDlgItem(hwnd, kCurrency), currencies_);
  SendDlgItemMessageA(hwnd, kCurrency, CB_SETCURSEL, 0, 0);
  // The prepayment report converts by each movement's own rate.
  if (report_.prepayment) EnableWindow(GetDlgItem(hwnd, kCurrency), FALSE);
  CheckDlgButton(hwnd, kDetail, BST_CHECKED);
  // Keeps the parent from being used while the window is open; ONNCDESTROY enables it again.
  if (parent_) EnableWindow(parent_, FALSE);
}

void HP_CIERRE::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  if (parent_) EnableWindow(parent_, TRUE);
}

// Works on a copy, so the values set at opening stay as they were if the user prints again after a
// failed or cancelled attempt. No selection in the combo counts as no conversion.
FrontDeskReport HP_CIERRE::report() const {
  FrontDeskReport r = report_;
  r.currency = masters::chosen_code(GetDlgItem(hwnd, kCurrency), currencies_).value_or("");
  r.detail = masters::item_checked(hwnd, kDetail);
  r.ticket = masters::item_checked(hwnd, kTicket);
  r.fold_groups = masters::item_checked(hwnd, kFoldGroups);
  r.invoices = masters::item_checked(hwnd, kInvoices);
  return r;
}

void HP_CIERRE::IMPRIMIR() {
  const int control = closing_control(report_.company, report_.box);
  // A box that is gone (-1) or has another control value closes the window without printing. The
  // control read here only permits printing; which report runs was settled by the prepayment flag
  // at opening.
  if (control != 0 && control != 1) return TERMINAR();
  const FrontDeskReport r = report();
  bool printed = false;
  {
    // The block ends the printer object before TERMINAR, as it was made with this window's handle.
    prn::PrinterFunction printer(hwnd);
    if (prn::SETUPPRINTER(printer, 1))
      printed = r.prepayment ? print_prepayment_closing(printer, {DepositBook::FrontDesk, r.company, r.box, r.period,
                                                                   r.cashier, r.detail, r.ticket})
                             : print_front_desk_closing(printer, r);
  }
  // After a cancelled printer dialog or a document that did not start, the window stays open with
  // its choices.
  if (printed) TERMINAR();
}

HP_CIERRE* open_HP_CIERRE(HWND parent, const std::string& company, const std::string& box, std::uint32_t session) {
  FrontDeskReport r;
  r.company = company;
  r.box = box;
  // The session is a record number in the front desk's session table, so period and cashier are
  // read now and carried in the report rather than looked up again at printing.
  r.period = session_period(BoxKind::FrontDesk, session);
  r.cashier = session_cashier(BoxKind::FrontDesk, session);
  r.prepayment = closing_control(company, box) == 1;
  return ui::open_kept_window<HP_CIERRE>("HP_CIERRE", {}, parent, r);
}

}  // namespace cashboxes
