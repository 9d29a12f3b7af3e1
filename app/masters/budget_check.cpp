/*
 * Measures whether a document pushes ledger accounts over their budget, and logs the excess.
 * ADD_CUENTA gathers the lines per account; over_budget then sets each account's budget against
 * what is posted in the month plus the document, less the excess already logged, and marks the
 * accounts that go over; SAVE_SOBREGIRO writes a row for each marked one. The calls must come in
 * that order, as each works on what the one before left in lines_. The logged rows feed back:
 * GET_SOBREGIROS sums them at later checks of the same month.
 */
#include "app/masters/budget_check.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/data/company.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "core/data/rates.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

// Trimming and then padding to 15 gives the same fixed width whether the account came from a
// padded field or from a caller, so it serves both for building keys and for comparing.
std::string account_key(const std::string& account) { return xb::padr(xb::rtrim(account), 15); }

// Company + year (4) + month (2) + account: the key of the monthly budget tables.
std::string month_key(const std::string& company, int year, int month, const std::string& account) {
  // str fills with blanks on the left, so March 2024 gives "2024 3", not "202403"; a key built
  // with a zero would not be found.
  return data::company_key(company) + xb::str(double(year), 4, 0) + xb::str(double(month), 2, 0) +
         account_key(account);
}

// The budget exchange rate of a date, from the fiscal year's header (1 without one, or for 0).
double budget_rate(const std::string& company, xb::Date date) {
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  int fiscal = 1;
  bool lap = false;
  if (companies->table().seek(xb::Value(data::company_key(company)))) {
    // Keeps the first fiscal month within 1 to 12, so an unset 0 counts as January and the month
    // arithmetic below stays in range.
    fiscal = std::clamp(int(companies->table().get("FISCAL").number()), 1, 12);
    lap = companies->table().get("FISCAL_LAP").number() != 0;
  }
  const int month = xb::month(date);
  // With the lap flag, months from the fiscal start onwards belong to the next year's budget: with
  // a start in October, November 2023 is looked up under 2024 and September 2023 under 2023.
  const int year = xb::year(date) + (lap && month >= fiscal ? 1 : 0);
  // Position of the month within the fiscal year, which picks one of CAMBIO1 to CAMBIO12. With a
  // start in October, November gives 12 - 10 + 11 + 1 = 14, brought back to 2, and September gives
  // 12. With a start in January the month stays itself.
  int fiscal_month = 12 - fiscal + month + 1;
  if (fiscal_month > 12) fiscal_month -= 12;
  data::ScopedTable headers(USE(nullptr, "ENC_PRES", "ENC_PRES"));
  dbf::Table& h = headers->table();
  if (!h.seek(xb::Value(data::company_key(company) + xb::str(double(year), 4, 0)))) return 1;
  const double rate = h.get("CAMBIO" + std::to_string(fiscal_month)).number();
  return rate == 0 ? 1 : rate;
}

// The factor of the account's month: its own FAC_PRES row, else the nearest parent's up the
// chain (a walk that meets an account again stops); 100 without one.
double budget_factor(const std::string& company, int year, int month, const std::string& account) {
  data::ScopedTable factors(USE(nullptr, "FAC_PRES", "FAC_PRES"));
  data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS"));
  std::set<std::string> met;
  // Each round tries the account's own row and then moves to its POINTER parent. The first row
  // found wins, even with a factor of 0. The loop ends at an empty parent, an account missing from
  // CUENTAS, or a code already in met, without which a circular chain would never end.
  for (std::string code = xb::rtrim(account); !code.empty() && met.insert(code).second;) {
    if (factors->table().seek(xb::Value(month_key(company, year, month, code))))
      return factors->table().get("FACTOR").number();
    if (!accounts->table().seek(xb::Value(data::company_key(company) + account_key(code)))) break;
    code = xb::rtrim(accounts->table().get("POINTER").text_or(""));
  }
  return 100;
}

// The posted debits and credits of the account in [first, last], each times its rate and the
// sign, the lines of `excluded` left out.
std::pair<double, double> posted(const std::string& company, const std::string& account, xb::Date first,
                                 xb::Date last, double sign, const std::string& excluded) {
  data::ScopedTable lines(USE(nullptr, "DET_AS", "DET_AS3"));
  dbf::Table& t = lines->table();
  const std::string prefix = data::company_key(company) + account_key(account);
  const std::string skip = xb::rtrim(excluded);
  double debit = 0, credit = 0;
  // The result of the seek is not tested, because the month may have no line on its first day;
  // reading starts from where the seek lands, and the loop's own test ends it at another company
  // or account or after the last date.
  t.seek(xb::Value(prefix + xb::dtos(first)), true);
  for (; !t.eof(); t.skip(1)) {
    if (t.get("NEGOCIO").text_or("") != data::company_key(company) ||
        account_key(t.get("CUENTA").text_or("")) != account_key(account) || t.get("FECHA").date() > last)
      break;
    if (xb::rtrim(t.get("MOVIMIENTO").text_or("")) == skip) continue;
    const double rate = t.get("T_CAMBIO").number();
    // Each line is converted at its own rate. A sign of -1 turns the net around: debit 100 and
    // credit 30 give -70. The sign touches only posted lines, not the document's own sums.
    debit += t.get("DEBITO").number() * rate * sign;
    credit += t.get("CREDITO").number() * rate * sign;
  }
  return {debit, credit};
}

// The per-day budget of the date's day, converted from the budget currency.
double day_budget(const std::string& company, xb::Date date, const std::string& account) {
  data::ScopedTable days(USE(nullptr, "DET_PRE3", "DET_PRE3"));
  dbf::Table& t = days->table();
  // No row means a budget of 0, so the account is still checked and a positive total goes over. A
  // missing monthly budget in over_budget skips the account instead.
  if (!t.seek(xb::Value(month_key(company, xb::year(date), xb::month(date), account)))) return 0;
  // The row holds the whole month with a pair of fields per day, numbered without a leading zero:
  // the 5th reads A_ADULT_5 plus A_NINHO_5.
  const std::string d = std::to_string(xb::day(date));
  const double amount = t.get("A_ADULT_" + d).number() + t.get("A_NINHO_" + d).number();
  std::string accounting, budget;
  {
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    if (companies->table().seek(xb::Value(data::company_key(company))))
      accounting = companies->table().get("MONEDA_CON").text_or("");
    data::ScopedTable parameters(USE(nullptr, "F_INV", "F_INV"));
    if (parameters->table().seek(xb::Value(data::company_key(company))))
      budget = parameters->table().get("MON_PRESUP").text_or("");
  }
  const TableRef rates = USE(nullptr, "T_CAMBIO", "T_CAMB2");
  const data::ScopedTable keep(rates);
  return amount * CAMBIO_ACT(company, rates, accounting, budget);
}

}  // namespace

CHK_PRES::CHK_PRES(std::string company, xb::Date date, std::string module)
    : company_(std::move(company)), date_(date), module_(std::move(module)) {}

void CHK_PRES::ADD_CUENTA(double debit, double credit, const std::string& account, double rate) {
  const std::string code = xb::rtrim(account);
  auto it = std::find_if(lines_.begin(), lines_.end(), [&](const BudgetLine& l) { return l.cuenta == code; });
  if (it == lines_.end()) {
    lines_.push_back({code});
    // push_back may move the vector's storage, so the iterator is taken again before it is used.
    it = lines_.end() - 1;
  }
  // Amounts add up after conversion: a debit of 100 and then a credit of 20, both at rate 500,
  // leave debito 50000 and credito 10000 on one line.
  it->debito += debit * rate;
  it->credito += credit * rate;
}

double CHK_PRES::GET_SOBREGIROS(const std::string& account, int month, int year) const {
  data::ScopedTable log(USE(nullptr, "DET_AS4", "DET_AS41"));
  dbf::Table& t = log->table();
  const std::string key = data::company_key(company_) + account_key(account) + xb::str(double(year), 4, 0) +
                          xb::str(double(month), 2, 0);
  double sum = 0;
  // Several overruns may be logged for one account and month, so rows are added until one of the
  // four key parts changes. Without a first match the sum is 0.
  for (bool found = t.seek(xb::Value(key)); found && !t.eof(); t.skip(1)) {
    if (t.get("NEGOCIO").text_or("") != data::company_key(company_) ||
        account_key(t.get("CUENTA").text_or("")) != account_key(account) || int(t.get("ANO").number()) != year ||
        int(t.get("MES").number()) != month)
      break;
    sum += t.get("SOBREGIRO").number();
  }
  return sum;
}

bool CHK_PRES::over_budget(double sign, const std::string& excluded) {
  const int year = xb::year(date_), month = xb::month(date_);
  const xb::Date first = xb::make_date(year, month, 1);
  // The day before the first of the next month, which handles leap years: for February 2024, March
  // 1 less one day is the 29th. December is set directly because month + 1 would be 13.
  const xb::Date last = month == 12 ? xb::make_date(year, 12, 31) : xb::Date(xb::make_date(year, month + 1, 1).day - 1);
  data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS"));
  bool over = false;
  for (BudgetLine& line : lines_) {
    dbf::Table& c = accounts->table();
    // An account missing from the ledger, or marked NO_PRESUP, is passed over and cannot make the
    // document go over.
    if (!c.seek(xb::Value(data::company_key(company_) + account_key(line.cuenta)))) continue;
    if (c.get("NO_PRESUP").number() == 1) continue;
    double budget = 0;
    if (c.get("PRES_P_PAX").number() == 0) {
      data::ScopedTable budgets(USE(nullptr, "DET_PRES", "DET_PRES"));
      if (!budgets->table().seek(xb::Value(month_key(company_, year, month, line.cuenta)))) continue;
      const double amount = budgets->table().get("MONTO").number();
      // The factor is a percentage: 1000 at rate 500 with factor 110 gives 550000, and the default
      // of 100 leaves the amount unchanged.
      budget = amount * budget_rate(company_, date_) * budget_factor(company_, year, month, line.cuenta) / 100;
    } else {
      budget = day_budget(company_, date_, line.cuenta);
    }
    const double earlier = GET_SOBREGIROS(line.cuenta, month, year);
    const auto [debit, credit] = posted(company_, line.cuenta, first, last, sign, excluded);
    const double posted_net = debit - credit;
    const double document_net = line.debito - line.credito;
    // Excess logged by earlier documents is taken off so that it is not charged again: with budget
    // 1000, posted 1200, logged 200 and a document of 50, the total is 1050 and only 50 is over.
    const double total = posted_net + document_net - earlier;
    if (total > budget) {
      line.si_sobre = true;
      line.presup = budget;
      // The document is charged no more than its own net. With budget 1000, posted 900 and a
      // document of 300, it is charged 200; with 1500 already posted, none logged and a document
      // of 100, the excess is 600 but the charge is 100.
      line.sobregiro = std::min(total - budget, document_net);
      over = true;
    }
  }
  return over;
}

void CHK_PRES::SAVE_SOBREGIRO(const std::string& document, const std::string& comment,
                              const std::string& description, const std::string& journal_type,
                              const std::string& journal_entry) const {
  // Month and year come from the document's date, not from the day of saving, so that
  // GET_SOBREGIROS finds the rows under the month that was checked.
  const int year = xb::year(date_), month = xb::month(date_);
  data::ScopedTable log(USE(nullptr, "DET_AS4", "DET_AS41"));
  for (const BudgetLine& line : lines_) {
    if (!line.si_sobre) continue;
    // Lives for one pass of the loop, so each marked account gets a record of its own.
    const data::NewRecord added(log);
    log->FieldPut("NEGOCIO", xb::Value(company_));
    log->FieldPut("CUENTA", xb::Value(line.cuenta));
    log->FieldPut("FECHA", xb::Value(date_));
    log->FieldPut("TIPO", xb::Value(journal_type));
    log->FieldPut("MOVIMIENTO", xb::Value(journal_entry));
    log->FieldPut("MES", xb::Value(month));
    log->FieldPut("ANO", xb::Value(year));
    log->FieldPut("PRESUP", xb::Value(line.presup));
    log->FieldPut("SOBREGIRO", xb::Value(line.sobregiro));
    log->FieldPut("AUTORIZA", xb::Value(xAutoriza.value_or("")));
    log->FieldPut("DESCRIP", xb::Value(description));
    log->FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
    log->FieldPut("INFO_USER", xb::Value(data::info_user()));
    log->FieldPut("COMENTA", xb::Value(comment));
    log->FieldPut("DOCUMENTO", xb::Value(document));
    if (!module_.empty()) log->FieldPut("MODULO", xb::Value(overrun_module_code(module_)));
  }
}

std::string overrun_module_code(const std::string& module) {
  // Names must match exactly, capitals included; "conta" would come back unchanged.
  static const std::pair<const char*, const char*> codes[] = {
      {"CONTA", "08"}, {"INVENT", "01"}, {"CXP", "05"}, {"CHEQUES", "04"}, {"ENTIDA", "07"}};
  for (const auto& [name, code] : codes)
    if (module == name) return code;
  return module;
}

}  // namespace masters
