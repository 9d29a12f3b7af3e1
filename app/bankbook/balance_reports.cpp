/*
 * Computes the figures of two bank-book reports and lays them out on a printer. Both take an
 * account's opening balance from the stored running balance and then walk its movements of the
 * period in date order. The differential values each movement at its own rate and measures the
 * distance to the end rate; the balance report converts a whole account at one rate and spreads
 * its movements over concept-group columns. The figures are complete before START_DOC is called.
 * Where a report prints in blocks, a page_top flag carries from one block to the next whether a
 * page head is due.
 */
#include "app/bankbook/balance_reports.h"

#include <algorithm>
#include <functional>

#include "app/bankbook/running_balance.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace bankbook {

namespace {

using prn::Align;
using prn::PrinterFunction;

constexpr const char* kAmount = "999,999,999.99";
constexpr const char* kWideAmount = "999,999,999,999.99";
constexpr const char* kSummaryAmount = "9,999,999,999.99";

xb::Value v(const std::string& s) { return xb::Value(s); }
xb::Value v(double d) { return xb::Value(d); }

// The movements of one account from `start` to `end` in ENC_LIB2 order.
void walk_movements(dbf::Table& movements, std::string_view company, std::string_view bank,
                    std::string_view account, xb::Date start, xb::Date end, const std::function<void()>& visit) {
  // The key is company, bank and account, the last two padded to 15 characters, then the date as
  // YYYYMMDD. Without the padding the prefix would not line up with the index, and a short account
  // code could match a longer one.
  const std::string prefix = data::company_key(company) + xb::padr(bank, 15) + xb::padr(account, 15);
  movements.set_order("ENC_LIB2");
  // The soft seek lands on the first movement on or after `start`, so that day itself needs no
  // movement. An empty start gives a blank date, which sorts before the real ones and begins at
  // the account's first movement.
  movements.seek(xb::Value(prefix + xb::dtos(start)), true);
  // The loop relies on the table's position and order, so `visit` may read the current record but
  // must not move `movements` or change its order.
  for (; data::key_starts_with(movements, prefix); movements.skip()) {
    const xb::Date date = movements.get("FECHA").date_or({});
    // Stopping at the first later date is right only because the order is by date within the
    // account.
    if (!end.empty() && date > end) break;
    visit();
  }
}

// Starts a block announced with SET_HEADSIZE: the standard page head at the top of a page or when
// the block does not fit on this one, else one empty line. The block's first row.
double block_start(PrinterFunction& p, bool& page_top) {
  // On a fresh page the fit is not tested, as the head is due anyway. Clearing page_top lets the
  // next block follow on the same page; the page-break callbacks set it again.
  const bool head = page_top || !p.CABE_BLOQUE();
  page_top = false;
  if (head) p.HEADER();
  return p.PRow + (head ? 1 : 2);
}

std::string period_title(xb::Date start, xb::Date end) { return "Del: " + xb::dtoc(start) + " al " + xb::dtoc(end); }

}  // namespace

// Works back from the first movement on or after `start`: its stored balance already includes the
// movement itself, so taking its effect off leaves the balance just before it. With SALDO 1,200
// and an effect of 200 the opening balance is 1,000. It moves `movements` and sets its order, so a
// caller in the middle of a walk over the same table would lose its place.
double opening_balance(const TableRef& movements, const TableRef& concepts, std::string_view company,
                       std::string_view bank, std::string_view account, xb::Date start) {
  dbf::Table& t = movements->table();
  t.set_order("ENC_LIB2");
  const std::string prefix = data::company_key(company) + xb::padr(bank, 15) + xb::padr(account, 15);
  t.seek(xb::Value(prefix + xb::dtos(start)), true);
  if (data::key_starts_with(t, prefix)) {
    const double effect = balance_effect(concept_type(concepts, data::trimmed_field_text(t, "CONCEPTO")), data::field_number(t, "MONTO"));
    // Rounding to the cent removes the binary remainder that the subtraction can leave.
    return xb::round(data::field_number(t, "SALDO") - effect, 2);
  }
  // None from the start on: the balance after the account's last movement.
  if (t.eof()) t.go_bottom(); else t.skip(-1);
  // The soft seek stopped either past the end of the table or on a later key, so the record before
  // it is the candidate. If the table is empty or that record belongs to another account, this
  // account has no movements and opens at zero.
  if (t.bof() || t.eof() || !data::key_starts_with(t, prefix)) return 0;
  return data::field_number(t, "SALDO");
}

// --- exchange differential

double DifferentialAccount::total(double t1) const {
  // Converted amounts and adjustments together come to the end rate t2. Take opening 100, t1 4 and
  // t2 5, a deposit of 50 at 4.5 and a withdrawal of 20 at 4.8: 400 + 225 + 100 + 25 - 96 - 4 =
  // 650, which is (100 + 50 - 20) * 5. It holds only when t1 is the rate the account was gathered
  // with.
  return opening * t1 + converted_debits + opening_adjustment + debit_adjustments - converted_credits -
         credit_adjustments;
}

std::vector<DifferentialAccount> differential_accounts(std::string_view company, const DifferentialOptions& o) {
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB2"));
  data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
  data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
  std::vector<DifferentialAccount> list;
  dbf::Table& a = accounts->table();
  data::walk_key_prefix(a, data::company_key(company), [&] {
    // Returning true passes over the account and goes on with the walk; false would end it.
    if (xb::alltrim(data::trimmed_field_text(a, "MONEDA")) != xb::alltrim(o.currency)) return true;
    DifferentialAccount acc;
    acc.bank = data::trimmed_field_text(a, "BANCO");
    acc.account = data::trimmed_field_text(a, "CUENTA");
    acc.description = data::trimmed_field_text(a, "DESCRIP");
    if (banks->table().seek(xb::Value(data::company_key(company) + xb::padr(acc.bank, 15))))
      acc.bank_name = data::trimmed_field_text(banks->table(), "NOMBRE");
    // The opening balance has to be taken before the walk below, since both move the same table.
    acc.opening = opening_balance(movements, concepts, company, acc.bank, acc.account, o.start);
    // The opening balance is revalued from the start rate to the end rate: 100 at 4 and then at 5
    // gives 100.
    acc.opening_adjustment = acc.opening * (o.t2 - o.t1);
    dbf::Table& m = movements->table();
    walk_movements(m, company, acc.bank, acc.account, o.start, o.end, [&] {
      DifferentialMovement mv;
      mv.number = data::trimmed_field_text(m, "MOVIMIENTO");
      mv.date = m.get("FECHA").date_or({});
      mv.amount = data::field_number(m, "MONTO");
      mv.deposit = concept_type(concepts, data::trimmed_field_text(m, "CONCEPTO")) == kDeposit;
      // A negative stored rate stands for its reciprocal.
      mv.rate = data::effective_rate(data::field_number(m, "CAMBIO"));
      // What the amount gains in value by the end rate: 100 moved at 4.5 with t2 at 5 gives 50. It
      // is negative when the rate has fallen.
      mv.adjustment = mv.amount * (o.t2 - mv.rate);
      const double converted = mv.amount * mv.rate;
      // Whatever is not a deposit counts as a withdrawal, including a concept of another type. The
      // two sides are kept apart and unsigned because total() adds one and subtracts the other.
      if (mv.deposit) {
        acc.debit_adjustments += mv.adjustment;
        acc.converted_debits += converted;
        acc.deposits += mv.amount;
      } else {
        acc.credit_adjustments += mv.adjustment;
        acc.converted_credits += converted;
        acc.withdrawals += mv.amount;
      }
      acc.total_adjustment += mv.adjustment;
      acc.movements.push_back(mv);
    });
    list.push_back(std::move(acc));
    return true;
  });
  return list;
}

namespace {

void print_differential_detail(PrinterFunction& p, const std::vector<DifferentialAccount>& accounts,
                               const DifferentialOptions& o) {
  bool page_top = true;
  for (const DifferentialAccount& a : accounts) {
    const auto heading = [&](PrinterFunction& pr) {
      // The block's size is announced before block_start, which uses it to decide whether the
      // heading still fits on the page.
      pr.SET_HEADSIZE(0, 0, 3, 0, 0);
      const double row = block_start(pr, page_top);
      pr.LETRAPB();
      pr.WALLPAPER(0, row, 0, 3, 94);
      pr.PRINTOUT(row, 0.1, v("Banco"));
      pr.PRINTOUT(row, 16, v(":"));
      pr.PRINTOUT(row, 17, v(a.bank + " " + a.bank_name));
      pr.PRINTOUT(row + 1, 0.1, v("Cuenta"));
      pr.PRINTOUT(row + 1, 16, v(":"));
      pr.PRINTOUT(row + 1, 17, v(a.account + " " + a.description));
      pr.PRINTOUT(row + 2, 0.1, v("Saldo Inicial"));
      pr.PRINTOUT(row + 2, 16, v(":"));
      pr.PRINTOUT(row + 2, 17, v(a.opening), kWideAmount, Align::Right);
      pr.PRINTOUT(row + 2, 45, v("Fecha: " + xb::dtoc(o.start)));
      pr.PRINTOUT(row + 2, 70, v("T.C. (" + xb::alltrim(xb::transform(v(o.t1), "9999.99")) + ")"), "", Align::Right);
      const double titles = row + 4;
      pr.PRINTOUT(titles, 1, v("Movimiento"));
      pr.PRINTOUT(titles, 18, v("Fecha"));
      pr.PRINTOUT(titles, 28, v("       Crédito"), "", Align::Right);
      pr.PRINTOUT(titles, 44, v("        Débito"), "", Align::Right);
      pr.PRINTOUT(titles, 60, v("     T.C."), "", Align::Right);
      pr.PRINTOUT(titles, 80, v("        Ajuste"), "", Align::Right);
      pr.SUBRAYA(titles, 0, 94);
    };
    heading(p);
    // Setting page_top first makes the repeated account heading begin with the page head, so the
    // movements carried over still stand under their account and column titles.
    const auto after_break = [&](PrinterFunction& pr) {
      page_top = true;
      heading(pr);
    };
    for (const DifferentialMovement& m : a.movements) {
      p.LETRAP();
      const double row = p.PRow + 1;
      p.PRINTOUT(row, 1, v(m.number));
      p.PRINTOUT(row, 18, v(xb::dtoc(m.date)));
      // Deposits go under "Débito" and the others under "Crédito", the ledger's view of a bank
      // account.
      p.PRINTOUT(row, m.deposit ? 44 : 28, v(m.amount), kAmount);
      p.PRINTOUT(row, 60, v(m.rate), "9,999.999");
      p.PRINTOUT(row, 80, v(m.adjustment), kAmount);
      p.NEXT_PAGE(after_break);
      // Leaving here skips the remaining accounts too; print_differential still calls RESETPRINT
      // afterwards.
      if (!p.CANPRINT()) return;
    }
    // An account that has not moved keeps the heading printed above but gets no closing figures;
    // the summary report leaves such an account out altogether.
    if (!a.moved()) continue;
    p.LETRAPB();
    p.SUBRAYA(p.PRow, 0, 94);
    double row = p.PRow + 1;
    const double f = a.final_balance();
    p.PRINTOUT(row, 1, v("Saldo Final"));
    p.PRINTOUT(row, 19, v(":"));
    p.PRINTOUT(row, 24, v(f), kWideAmount);
    p.PRINTOUT(row, 45, v("T.C(" + xb::alltrim(xb::transform(v(o.t2), "999.99")) + ")"));
    p.PRINTOUT(row, 52, v(f * o.t2), kWideAmount);
    row += 2;
    p.PRINTOUT(row, 1, v("RESUMEN"));
    p.SUBRAYA(row, 0, 42);
    p.LETRAP();
    // The credit lines carry a minus sign so that the six values add up to the "Total" printed
    // under them, term by term the sum in total().
    const std::pair<const char*, double> lines[] = {
        {"Saldo Inicial", a.opening * o.t1},   {"+Ajuste S. Inicial", a.opening_adjustment},
        {"+Débitos", a.converted_debits},      {"-Créditos", -a.converted_credits},
        {"+Ajuste Débito", a.debit_adjustments}, {"-Ajuste Crédito", -a.credit_adjustments}};
    for (const auto& [label, value] : lines) {
      ++row;
      p.PRINTOUT(row, 1, v(label));
      p.PRINTOUT(row, 19, v(":"));
      p.PRINTOUT(row, 24, v(value), kWideAmount);
    }
    p.SUBRAYA(row, 0, 42);
    p.LETRAPB();
    for (const auto& [label, value] :
         {std::pair<const char*, double>{"Total", a.total(o.t1)}, {"Total Ajuste", a.total_adjustment}}) {
      ++row;
      p.PRINTOUT(row, 1, v(label));
      p.PRINTOUT(row, 19, v(":"));
      p.PRINTOUT(row, 24, v(value), kWideAmount);
    }
    // No account heading is repeated at this break, as the account is finished. The flag alone is
    // set, and the next account's heading then opens with the page head.
    p.NEXT_PAGE([&](PrinterFunction&) { page_top = true; });
    if (!p.CANPRINT()) return;
  }
}

void print_differential_summary(PrinterFunction& p, const std::vector<DifferentialAccount>& accounts,
                                const DifferentialOptions& o) {
  const std::string t1 = xb::alltrim(xb::transform(v(o.t1), "9999.99"));
  const std::string t2 = xb::alltrim(xb::transform(v(o.t2), "9999.99"));
  // The entries are matched by position with `values` and `sums` below: a column added or moved
  // here must change in both as well, and 11 is the size of all three.
  const std::pair<double, std::string> titles[] = {
      {20, "   Saldo Inicial"},  {37, "  T.C. (" + t1 + ")"}, {54, "Ajuste S.Inicial"}, {71, "          Débito"},
      {88, "         Crédito"},  {105, "   Ajuste Débito"},   {122, "  Ajuste Crédito"}, {139, " Saldo Calculado"},
      {156, "    Total Ajuste"}, {173, "     Saldo Final"},   {190, "  T.C. (" + t2 + ")"}};
  const auto heading = [&](PrinterFunction& pr) {
    pr.HEADER();
    pr.LETRAPPB();
    const double row = pr.PRow + 1;
    pr.PRINTOUT(row, 0, v("Cuenta"));
    for (const auto& [column, title] : titles) pr.PRINTOUT(row, column, v(title), "", Align::Right);
    pr.SUBRAYA(row, 0, 207);
  };
  // The heading waits for the first account that moved, so that none is printed when there is
  // nothing to list.
  bool headed = false;
  // Native balances can be added up across accounts because differential_accounts kept only those
  // in the chosen currency.
  std::vector<double> sums(11, 0);
  for (const DifferentialAccount& a : accounts) {
    if (!a.moved()) continue;
    if (!headed) heading(p);
    headed = true;
    const double f = a.final_balance();
    const double values[] = {a.opening,
                             a.opening * o.t1,
                             a.opening_adjustment,
                             a.converted_debits,
                             -a.converted_credits,
                             a.debit_adjustments,
                             -a.credit_adjustments,
                             a.total(o.t1),
                             a.total_adjustment,
                             f,
                             f * o.t2};
    p.LETRAPP();
    const double row = p.PRow + 1;
    p.PRINTOUT(row, 0, v(p.CUT(a.account + " " + a.description, 20)));
    for (std::size_t i = 0; i < std::size(values); ++i) {
      p.PRINTOUT(row, titles[i].first, v(values[i]), kSummaryAmount);
      sums[i] += values[i];
    }
    p.NEXT_PAGE(heading);
    if (!p.CANPRINT()) return;
  }
  // When no account was listed both sums are zero, and this return keeps a totals row from
  // appearing without a heading.
  if (sums[0] <= 0 && sums[1] <= 0) return;
  p.LETRAPPB();
  p.SUBRAYA(p.PRow, 0, 207);
  const double row = p.PRow + 1;
  p.PRINTOUT(row, 0, v("Totales:"));
  for (std::size_t i = 0; i < sums.size(); ++i) p.PRINTOUT(row, titles[i].first, v(sums[i]), kSummaryAmount);
}

}  // namespace

bool print_differential(PrinterFunction& p, std::string_view company, const DifferentialOptions& o) {
  const std::vector<DifferentialAccount> accounts = differential_accounts(company, o);
  // The summary is 207 columns wide against 94 for the detail, so each has its own orientation,
  // set before the document starts.
  p.ORIENTACION(o.summary ? 2 : 1);
  p._TITLE1("REPORTE DIFERENCIAL CAMBIARIO ENTIDA");
  p._TITLE2(period_title(o.start, o.end));
  // On false nothing has been printed and RESETPRINT is not called. True means that the document
  // was started, even if printing stopped part of the way.
  if (!p.START_DOC("Reporte de Diferencial Cambiario")) return false;
  if (o.summary)
    print_differential_summary(p, accounts, o);
  else
    print_differential_detail(p, accounts, o);
  p.RESETPRINT();
  return true;
}

// --- bank balances

std::vector<std::pair<std::string, std::string>> balance_columns(std::string_view company) {
  data::ScopedTable groups(USE(nullptr, "GR_CONC5", "GR_CONC5"));
  std::vector<std::pair<std::string, std::string>> columns;
  dbf::Table& g = groups->table();
  data::walk_key_prefix(g, data::company_key(company), [&] {
    columns.emplace_back(data::trimmed_field_text(g, "CODIGO"), data::trimmed_field_text(g, "ABREVIA"));
    // Returning false after the last column that fits ends the walk. Later groups get no column,
    // though their movements still count in the account's deposits or withdrawals.
    return columns.size() < kBalanceColumns;
  });
  return columns;
}

std::vector<BalanceGroup> bank_balances(std::string_view company, const BalanceOptions& o) {
  const auto columns = balance_columns(company);
  data::ScopedTable groups(USE(nullptr, "GR_C_LIB", "GR_C_LIB"));
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB3"));
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB2"));
  data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
  data::ScopedTable cheques(USE(nullptr, "ENC_CHEQ", "ENC_CHE19"));
  data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
  const std::string key = data::company_key(company);
  std::vector<BalanceGroup> list;
  // The groups come out in the order of the options, and one without accounts stays in the list
  // with an empty account vector.
  for (const std::string& code : o.groups) {
    BalanceGroup group;
    group.code = code;
    if (groups->table().seek(xb::Value(key + xb::padr(code, 4))))
      group.description = data::trimmed_field_text(groups->table(), "DESCRIP");
    dbf::Table& a = accounts->table();
    // CUEN_LIB3 is walked by company and group code, the code padded to 4 characters so that a
    // shorter code does not take in the accounts of a longer one.
    data::walk_key_prefix(a, key + xb::padr(code, 4), [&] {
      BalanceAccount acc;
      acc.bank = data::trimmed_field_text(a, "BANCO");
      acc.account = data::trimmed_field_text(a, "CUENTA");
      acc.description = data::trimmed_field_text(a, "DESCRIP");
      acc.columns.assign(columns.size(), 0);
      // One rate, that of the end date, serves the opening balance, the movements and the cheques.
      // With a rate per movement, opening plus movements would no longer give the closing balance
      // in the report's currency.
      acc.rate = CAMBIO_SPEC(company, rates, o.currency, data::trimmed_field_text(a, "MONEDA"), o.end);
      acc.opening = opening_balance(movements, concepts, company, acc.bank, acc.account, o.start) * acc.rate;
      dbf::Table& m = movements->table();
      walk_movements(m, company, acc.bank, acc.account, o.start, o.end, [&] {
        const std::string concept_code = data::trimmed_field_text(m, "CONCEPTO");
        const double amount = data::field_number(m, "MONTO") * acc.rate;
        const bool deposit = concept_type(concepts, concept_code) == kDeposit;
        (deposit ? acc.deposits : acc.withdrawals) += amount;
        // concept_type left CONCEPT5 on the concept: its group picks the column.
        const std::string group_code = concepts->table().found() ? data::trimmed_field_text(concepts->table(), "COD_GR_COB") : "";
        // A column counts money going out as positive: a withdrawal of 100 adds 100 and a deposit
        // of 100 in the same group takes it off. A concept without a group, or whose group has no
        // column, goes into no column.
        for (std::size_t i = 0; i < columns.size(); ++i)
          if (!group_code.empty() && columns[i].first == group_code) acc.columns[i] += deposit ? -amount : amount;
      });
      // The cheques not delivered: a void cheque is awaiting nothing.
      dbf::Table& c = cheques->table();
      // The key holds no date, so cheques count whatever the report's period is.
      data::walk_key_prefix(c, key + xb::padr(acc.bank, 15) + xb::padr(acc.account, 15) + "0 ", [&] {
        acc.undelivered += data::field_number(c, "MONTO") * acc.rate;
        return true;
      });
      group.accounts.push_back(std::move(acc));
      return true;
    });
    list.push_back(std::move(group));
  }
  return list;
}

bool print_bank_balances(PrinterFunction& p, std::string_view company, const BalanceOptions& o) {
  // bank_balances reads the same columns in the same order, which is why a.columns[i] below
  // belongs under columns[i].
  const auto columns = balance_columns(company);
  const std::vector<BalanceGroup> groups = bank_balances(company, o);
  p.ORIENTACION(2);
  p._TITLE1("REPORTE DE SALDOS BANCARIOS");
  p._TITLE2(period_title(o.start, o.end));
  if (!p.START_DOC("Reporte de Saldos Bancarios")) return false;
  // Columns: the opening balance at 25, the groups from 41 on, 15 apart, then the final balance
  // and the undelivered cheques.
  const auto group_column = [](std::size_t i) { return 41.0 + 15.0 * double(i); };
  // With three groups the columns stand at 41, 56 and 71, the final balance at 86 and the
  // undelivered cheques at 101.
  const double final_column = group_column(columns.size());
  const double undelivered_column = final_column + 15;
  bool page_top = true;
  for (const BalanceGroup& g : groups) {
    const auto heading = [&](PrinterFunction& pr) {
      pr.SET_HEADSIZE(0, 0, 0, 3, 0);
      double row = block_start(pr, page_top);
      pr.LETRAPPB();
      pr.WALLPAPER(0, row, 0, 1, 50);
      pr.PRINTOUT(row, 0.1, v(g.code + " " + g.description));
      row += 2;
      pr.PRINTOUT(row, 0, v("Cuenta"));
      pr.PRINTOUT(row, 25, v(" Saldo Inicial"), "", Align::Right);
      for (std::size_t i = 0; i < columns.size(); ++i)
        pr.PRINTOUT(row, group_column(i), v(xb::padl(columns[i].second, 14)), "", Align::Right);
      pr.PRINTOUT(row, final_column, v("   Saldo Final"), "", Align::Right);
      pr.PRINTOUT(row, undelivered_column, v("Ch. S Entregar"), "", Align::Right);
      pr.SUBRAYA(row, 0, 207);
    };
    const auto after_break = [&](PrinterFunction& pr) {
      page_top = true;
      heading(pr);
    };
    std::vector<double> sums(columns.size() + 3, 0);  // opening, the groups, final, undelivered
    // A group without accounts prints no heading of its own, only its totals row. At the top of a
    // page that row still needs the page head, which heading() would otherwise have printed.
    if (!g.accounts.empty()) {
      heading(p);
    } else if (page_top) {
      p.HEADER();
      page_top = false;
    }
    for (const BalanceAccount& a : g.accounts) {
      p.LETRAPP();
      const double row = p.PRow + 1;
      p.PRINTOUT(row, 0, v(p.CUT(a.description, 25)));
      p.PRINTOUT(row, 25, v(a.opening), kAmount);
      sums[0] += a.opening;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        p.PRINTOUT(row, group_column(i), v(a.columns[i]), kAmount);
        sums[i + 1] += a.columns[i];
      }
      p.PRINTOUT(row, final_column, v(a.final_balance()), kAmount);
      p.PRINTOUT(row, undelivered_column, v(a.undelivered), kAmount);
      sums[columns.size() + 1] += a.final_balance();
      sums[columns.size() + 2] += a.undelivered;
      p.NEXT_PAGE(after_break);
      if (!p.CANPRINT()) break;
    }
    // The break above leaves only the account loop; this second test leaves the group loop as
    // well, so a stopped print gets no totals row but still reaches RESETPRINT.
    if (!p.CANPRINT()) break;
    p.LETRAPPB();
    p.SUBRAYA(p.PRow, 0, 207);
    const double row = p.PRow + 1;
    p.PRINTOUT(row, 0, v("Total x Grupo de Cuentas:"));
    p.PRINTOUT(row, 25, v(sums[0]), kAmount);
    for (std::size_t i = 0; i < columns.size(); ++i) p.PRINTOUT(row, group_column(i), v(sums[i + 1]), kAmount);
    p.PRINTOUT(row, final_column, v(sums[columns.size() + 1]), kAmount);
    p.PRINTOUT(row, undelivered_column, v(sums[columns.size() + 2]), kAmount);
    // The group is complete, so a break here repeats nothing and leaves the page head to the next
    // group.
    p.NEXT_PAGE([&](PrinterFunction&) { page_top = true; });
  }
  p.RESETPRINT();
  return true;
}

}  // namespace bankbook
