/*
 * Collects the ledger lines of the chosen accounts within a date range and prints them as a
 * report. The first step reads the tables into one record per account, with its lines, totals,
 * currency totals and daily cuts; the second only lays those records out. Account and daily totals
 * are always sums of converted amounts, while currency totals add the amounts as recorded. A daily
 * cut refers to its line by index, so the order of an account's lines must not change between the
 * two steps.
 */
#include "app/cashflow/ledger_movements.h"

#include <cmath>

#include "app/cashflow/flow_tables.h"
#include "core/data/company.h"
#include "core/data/currencies.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/rates.h"
#include "core/data/tables.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashflow {

namespace {

using prn::Align;

constexpr char kAmountPicture[] = "9999,999,999.99";
constexpr char kRawPicture[] = "<9999,999,999.99>";

xb::Value v(double d) { return xb::Value(d); }
xb::Value v(const std::string& s) { return xb::Value(s); }

}  // namespace

std::vector<LedgerAccount> ledger_movements(const LedgerOptions& o) {
  const std::string company = data::company_key(o.company);
  data::ScopedTable lines(USE(nullptr, "DET_LIB4", "DET_LIB43"));
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  data::ScopedTable bank_accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  ChartOfAccounts chart(o.company);
  dbf::Table& l = lines->table();
  dbf::Table& m = movements->table();
  dbf::Table& b = bank_accounts->table();
  dbf::Table& c = concepts->table();
  std::vector<LedgerAccount> out;
  for (const std::string& code : o.accounts) {
    LedgerAccount a;
    a.account = code;
    a.description = chart.description(code);
    // The account is padded to its full width so that a short code does not also match longer ones
    // that begin with it. The same prefix starts the search and ends the scan.
    const std::string prefix = company + xb::padr(code, kAccountWidth);
    double day_debit = 0, day_credit = 0;
    // The soft seek stops at the next key when there is none for the first date itself; an exact
    // one would lose the account whenever that day has no movement.
    l.seek(v(prefix + xb::dtos(o.first)), true);
    for (; data::key_starts_with(l, prefix); l.skip()) {
      if (l.deleted()) continue;
      const xb::Date date = l.get("FECHA").date_or({});
      // The scan runs in date order, so the first date past the end finishes the account. An empty
      // last date leaves the range open.
      if (!o.last.empty() && date > o.last) break;
      LedgerLine line;
      line.date = date;
      const std::string bank = xb::padr(data::field_text(l, "C_BANCO"), kBankWidth);
      const std::string bank_account = xb::padr(data::field_text(l, "CUENTA"), kAccountWidth);
      const std::string number = xb::padr(data::field_text(l, "MOVIMIENTO"), kMovementWidth);
      // The padded number is needed for the lookup key below; only the displayed one is trimmed.
      line.movement = xb::rtrim(number);
      if (m.seek(v(company + bank + bank_account + number)) && !m.eof()) {
        line.rate = movement_rate(data::field_number(m, "CAMBIO"));
        line.document = data::trimmed_field_text(m, "DOCUMENTO");
        line.description = prn::FIRST_LINE(data::field_text(m, "DESCRIP"));
        const std::string concept_code = data::field_text(m, "CONCEPTO");
        if (c.seek(v(company + xb::padr(concept_code, 2))) && !c.eof())
          line.concept_text = xb::left(data::trimmed_field_text(c, "DESCRIP"), 22);
      }
      if (b.seek(v(company + bank + bank_account)) && !b.eof()) {
        line.bank_account = xb::left(data::trimmed_field_text(b, "DESCRIP"), 30);
        line.currency = data::trimmed_field_text(b, "MONEDA");
        line.symbol = xb::rtrim(SIMBOLO(currencies, line.currency, o.company));
      }
      line.raw_debit = data::field_number(l, "DEBITO");
      line.raw_credit = data::field_number(l, "CREDITO");
      // A debit of 100 at a rate of 2.5 converts to 250. With to_local the line shows 250 and is
      // marked to show 100 in brackets; without it the line shows 100. The account total grows by
      // 250 either way.
      const double converted_debit = line.raw_debit * line.rate, converted_credit = line.raw_credit * line.rate;
      line.debit = o.to_local ? converted_debit : line.raw_debit;
      line.credit = o.to_local ? converted_credit : line.raw_credit;
      // Rounding to four decimals keeps a rate that differs from 1 only by floating-point noise
      // from being treated as a conversion.
      line.bracketed = o.to_local && xb::round(line.rate, 4) != 1;
      a.debit += converted_debit;
      a.credit += converted_credit;
      day_debit += converted_debit;
      day_credit += converted_credit;
      // Finds the running total of the line's currency or starts one. The pointer is used only
      // within this pass, since a later push_back may move the elements.
      CurrencyTotal* total = nullptr;
      for (auto& t : a.currencies)
        if (t.currency == line.currency) total = &t;
      if (!total) {
        a.currencies.push_back({line.currency, line.symbol, 0, 0});
        total = &a.currencies.back();
      }
      total->debit += line.raw_debit;
      total->credit += line.raw_credit;
      // Must come before the cut below, which takes the index of the last stored line.
      a.lines.push_back(line);
      if (o.daily_cuts) {
        // The next line of the account within the range decides; its end always cuts.
        dbf::Table& t = l;
        // The look-ahead moves the very table the outer loop is scanning, because t is only
        // another name for l. The position is saved here and restored below; otherwise the next
        // line would be skipped.
        const std::uint32_t here = t.recno();
        t.skip();
        while (!t.eof() && t.deleted()) t.skip();
        // Deleted rows were passed over above, so they cannot hide the end of a day. Leaving the
        // account or reaching the end of the table also counts as a change of day.
        const bool same_day = data::key_starts_with(t, prefix) && t.get("FECHA").date_or({}) == date &&
                              (o.last.empty() || date <= o.last);
        t.go_to(here);
        if (!same_day) {
          // Copies the totals as they stand now. With 100 on the first day and 50 on the second,
          // the second cut holds 150 as the running debit and 50 for the day.
          a.cuts.push_back({a.lines.size() - 1, a.debit, a.credit, day_debit, day_credit});
          day_debit = day_credit = 0;
        }
      }
    }
    // An account without lines in the range is kept only when the options ask for it; the printer
    // then gives it a title line and no totals.
    if (!a.lines.empty() || o.include_zero) out.push_back(std::move(a));
  }
  return out;
}

namespace {

// The column positions here must match those used for the lines in print_ledger_movements; moving
// one means changing both.
void column_header(prn::PrinterFunction& p, const std::string& header_text, bool head) {
  if (head) p.HEADER(header_text);
  p.LETRAPPB();
  p.BEGIN_HEADER();
  const double row = p.PRow + 1;
  const std::pair<double, const char*> left[] = {{0, "C"},          {3, "Tipo Mov."},  {27, "Ref."},
                                                 {43, "Cuenta Banco"}, {73, "Fecha"},   {83, "Movimiento"},
                                                 {98, "Descripción"},  {119, "M"}};
  for (const auto& [col, text] : left) p.PRINTOUT(row, col, v(std::string(text)));
  // The blanks in front of these three labels are part of the text.
  p.PRINTOUT(row, 120, v(std::string("    T.C.")), "", Align::Right);
  p.PRINTOUT(row, 129, v(std::string("        Débitos")), "", Align::Right);
  p.PRINTOUT(row, 145, v(std::string("       Créditos")), "", Align::Right);
  p.END_HEADER();
  if (!p.EXCEL()) p.SUBRAYA(row, 0, 160);
  p.LETRAPP();
  p.PRINTOUT(row + 1, 0, v(std::string(" ")));
}

}  // namespace

// Returns false only when the document cannot be started. A print stopped halfway still ends with
// RESETPRINT and returns true.
bool print_ledger_movements(prn::PrinterFunction& p, const LedgerOptions& o) {
  const std::vector<LedgerAccount> accounts = ledger_movements(o);
  const std::string base = xb::month_name(o.base_month) + " de " + std::to_string(o.base_year);
  const std::string range = "Entre: " + xb::alltrim(xb::dtoc(o.first)) + " y " + xb::alltrim(xb::dtoc(o.last));
  const std::string header = "Negocio: " + o.company_name + "\r" + base + "\r" +
                             (o.include_zero ? "Inlcuye Cuentas en Cero" : "NO include Cuentas en Cero") + "\r" +
                             "Mes Base: " + base + "\r" + range + "\r" +
                             (o.to_local ? "Montos convertidos a Moneda Local" : "Montos según moneda establecida");
  p.ORIENTACION(2);
  p._TITLE1("Movimientos de Flujo de Caja");
  p._TITLE2("");
  p._TITLE3("Mes Base: " + base);
  p._TITLE4(range);
  if (!p.START_DOC("Movimientos de Flujo de Caja")) return false;
  // Stays empty when the company record cannot be read. It is used only to decide whether an
  // account with a single currency needs its currency total printed.
  const std::string accounting = [&] {
    const auto record = data::read_company(o.company);
    return record ? record->moneda_con : std::string();
  }();
  const auto heading = [&](prn::PrinterFunction& pr) { column_header(pr, header, true); };
  bool first = true;
  for (const LedgerAccount& a : accounts) {
    if (!p.CANPRINT()) break;
    // Without a page per account, only the first account prints the heading here; later pages get
    // theirs through NEXT_PAGE, which receives the same function.
    if (first || o.page_per_account) {
      // A page of its own for each account: on a spreadsheet a sheet named after it.
      if (o.page_per_account && p.EXCEL()) {
        p.NEW_SHEET(a.account);
      } else if (!first) {
        // The first account uses the page already open, so only later ones close a page and start
        // another.
        p.END_PAGE(false);
        p.START_PAGE();
      }
      heading(p);
    }
    first = false;
    p.LETRAPPB();
    p.PRINTOUT(p.PRow + 1, 0, v(a.account + " " + a.description));
    p.LETRAPP();
    // Cuts were stored in line order, so one index moving forward is enough to pair them with the
    // lines.
    std::size_t cut = 0;
    for (std::size_t i = 0; i < a.lines.size() && p.CANPRINT(); ++i) {
      const LedgerLine& l = a.lines[i];
      const double row = p.PRow + 1;
      // On paper the account appears once above its lines; on a spreadsheet each row carries it.
      if (p.EXCEL()) p.PRINTOUT(row, 0, v(a.account));
      p.PRINTOUT(row, 3, v(l.concept_text));
      p.PRINTOUT(row, 27, v(l.document));
      p.PRINTOUT(row, 43, v(l.bank_account));
      p.PRINTOUT(row, 73, v(xb::dtoc(l.date)));
      p.PRINTOUT(row, 83, v(l.movement));
      p.PRINTOUT(row, 98, v(xb::left(l.description, 18)));
      p.PRINTOUT(row, 119, v(l.symbol));
      // Rates below 1 get six decimals, because 0.001923 would show as 0.00 with two.
      p.PRINTOUT(row, 120, v(l.rate), l.rate >= 1 ? "99999.99" : "9.999999", Align::Right);
      // A zero amount leaves its column blank instead of printing 0.00.
      if (l.debit != 0) {
        p.PRINTOUT(row, 129, v(l.debit), kAmountPicture, Align::Right);
        if (l.bracketed && !p.EXCEL()) p.PRINTOUT(row, 143, v(l.raw_debit), kRawPicture);
      }
      if (l.credit != 0) {
        p.PRINTOUT(row, 145, v(l.credit), kAmountPicture, Align::Right);
        if (l.bracketed && !p.EXCEL()) p.PRINTOUT(row, 127, v(l.raw_credit), kRawPicture);
      }
      // The cut goes below its line: the account's running totals on the first row, the day's own
      // totals on the second and a blank on the third.
      if (cut < a.cuts.size() && a.cuts[cut].after == i) {
        const DailyCut& d = a.cuts[cut++];
        if (!p.EXCEL()) p.SUBRAYA(row, 70, 90);
        p.LETRAPPB();
        p.PRINTOUT(row + 1, 129, v(d.run_debit), kAmountPicture, Align::Right);
        p.PRINTOUT(row + 1, 145, v(d.run_credit), kAmountPicture, Align::Right);
        p.PRINTOUT(row + 2, 86, v(std::string("**Corte Diario:")));
        p.PRINTOUT(row + 2, 129, v(d.day_debit), kAmountPicture, Align::Right);
        p.PRINTOUT(row + 2, 145, v(d.day_credit), kAmountPicture, Align::Right);
        p.PRINTOUT(row + 3, 0, v(std::string(" ")));
        p.LETRAPP();
      }
      p.NEXT_PAGE(heading, false, 95.0 / 90.0);
    }
    // Rounding to cents hides the tiny remainders of adding doubles. Both sides must be zero to
    // skip the totals, so 1000 against 1000 is still printed.
    if (a.lines.empty() || (xb::round(a.debit, 2) == 0 && xb::round(a.credit, 2) == 0)) continue;
    const double row = p.PRow + 1;
    if (!p.EXCEL()) p.SUBRAYA(p.PRow, 70, 90);
    p.LETRAPPB();
    p.PRINTOUT(row, 129, v(a.debit), kAmountPicture, Align::Right);
    p.PRINTOUT(row, 145, v(a.credit), kAmountPicture, Align::Right);
    double r = row;
    // One currency equal to the accounting one needs no breakdown. Several currencies, or a single
    // different one, get a row each with the amounts as recorded, below the converted totals.
    if (a.currencies.size() > 1 || (a.currencies.size() == 1 && a.currencies[0].currency != accounting))
      for (const CurrencyTotal& t : a.currencies) {
        r += 1;
        p.PRINTOUT(r, 127, v(t.symbol), "", Align::Right);
        p.PRINTOUT(r, 129, v(t.debit), kAmountPicture, Align::Right);
        p.PRINTOUT(r, 145, v(t.credit), kAmountPicture, Align::Right);
      }
    p.PRINTOUT(r + 1, 0, v(std::string(" ")));
    p.LETRAPP();
  }
  // Reached after a stop through CANPRINT too, since that leaves the loops without returning.
  p.RESETPRINT(false, false);
  return true;
}

}  // namespace cashflow
