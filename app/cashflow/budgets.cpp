/*
 * Stores cash-flow budgets in two tables: ENC_PR_F holds one header per company and year, DET_PR_F
 * one row of twelve amounts per flow code of that year. Both are searched by a key that starts
 * with company and year. Adding or changing a header also creates the rows for codes the year
 * lacks, in the same transaction; add_missing_codes does that alone when a year is opened.
 * Functions open their own tables and close them on return, so callers pass years or record
 * numbers, never a table position. The typed-number checks at the end serve the dialogs before
 * they save.
 */
#include "app/cashflow/budgets.h"

#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"
#include "platform/xbase/typed_text.h"

namespace cashflow {

namespace {

constexpr int kCodeWidth = 4;  // FLUJOS.CODIGO, DET_PR_F.CODIGO

// The whole key of a header and the front part of a row's key, which goes on with the
// four-character code: company, "2024", then "A1" padded with two spaces.
std::string year_key(std::string_view company, int year) { return data::company_key(company) + xb::str(year, 4); }

// Month numbers run from 1 and take no leading zero: "XCAMBIO" and 3 give "XCAMBIO3".
std::string month_field(const char* prefix, int month) { return prefix + std::to_string(month); }

// The codes of FLUJOS the year's rows lack, in code order.
std::vector<std::string> missing_codes(std::string_view company, int year) {
  // Walks the company's flow codes and searches the year's rows for each one. It only reads, so it
  // can run both as a quick test outside a transaction and as the deciding check under the lock.
  data::ScopedTable flows(USE(nullptr, "FLUJOS", "FLUJOS"));
  data::ScopedTable rows(USE(nullptr, "DET_PR_F", "DET_PR_F1"));
  dbf::Table& f = flows->table();
  dbf::Table& r = rows->table();
  const std::string prefix = year_key(company, year);
  std::vector<std::string> missing;
  data::walk_key_prefix(f, data::company_key(company), [&] {
    const std::string code = xb::padr(data::field_text(f, "CODIGO"), kCodeWidth);
    // Deleted flow codes are passed over, so they get no new budget row; rows they already have
    // are not touched here.
    if (!f.deleted() && !(r.seek(xb::Value(prefix + code)) && !r.eof())) missing.push_back(code);
    return true;
  });
  return missing;
}

// Appends the rows of `codes` for the year (inside the caller's transaction).
void append_code_rows(std::string_view company, int year, const std::vector<std::string>& codes) {
  // Nothing to add, so the table is not even opened.
  if (codes.empty()) return;
  data::ScopedTable rows(USE(nullptr, "DET_PR_F", "DET_PR_F1"));
  dbf::Table& r = rows->table();
  for (const std::string& code : codes) {
    // Lives for one turn of the loop, so each code gets its own new record.
    const data::NewRecord row(rows);
    r.put("NEGOCIO", xb::Value(data::company_key(company)));
    r.put("ANO", xb::Value(double(year)));
    r.put("CODIGO", xb::Value(code));
    for (int m = 1; m <= kBudgetMonths; ++m) r.put(month_field("MES", m), xb::Value(0.0));
  }
}

}  // namespace

std::array<std::string, kBudgetMonths> fiscal_month_names(int fiscal) {
  std::array<std::string, kBudgetMonths> names;
  const int start = fiscal >= 1 && fiscal <= 12 ? fiscal : 1;
  // Counts on from the first fiscal month and wraps after December. With fiscal 4, n = 0 gives 3 %
  // 12 + 1 = 4, April, and n = 9 gives 12 % 12 + 1 = 1, January. A start outside 1 to 12 counts as
  // January.
  for (int n = 0; n < kBudgetMonths; ++n) names[std::size_t(n)] = MES_EN_LETRAS((start - 1 + n) % 12 + 1);
  return names;
}

std::vector<int> budget_years(std::string_view company) {
  data::ScopedTable headers(USE(nullptr, "ENC_PR_F", "ENC_PR_F"));
  dbf::Table& t = headers->table();
  std::vector<int> years;
  data::walk_key_prefix(t, data::company_key(company), [&] {
    // Returning true keeps the walk going; a deleted header is skipped, not taken as the end.
    if (!t.deleted()) years.push_back(int(data::field_number(t, "ANO")));
    return true;
  });
  return years;
}

std::optional<BudgetHeader> read_budget_header(std::string_view company, int year) {
  data::ScopedTable headers(USE(nullptr, "ENC_PR_F", "ENC_PR_F"));
  dbf::Table& t = headers->table();
  if (!t.seek(xb::Value(year_key(company, year))) || t.eof()) return std::nullopt;
  BudgetHeader h;
  h.year = int(data::field_number(t, "ANO"));
  h.description = data::trimmed_field_text(t, "DESCRIP");
  h.currency = data::trimmed_field_text(t, "MONEDA");
  for (int m = 1; m <= kBudgetMonths; ++m) {
    // Fields are numbered from 1 and the arrays from 0, so CAMBIO1 lands in rates[0].
    h.rates[std::size_t(m - 1)] = data::field_number(t, month_field("CAMBIO", m));
    h.averages[std::size_t(m - 1)] = data::field_number(t, month_field("XCAMBIO", m));
  }
  return h;
}

int add_missing_codes(std::string_view company, int year) {
  // A first look without transaction or lock: opening a year that is already complete, the usual
  // case, does not make other stations wait.
  if (missing_codes(company, year).empty()) return 0;
  data::Transaction transaction;
  if (!transaction.ok()) return 0;
  // The year's rows are looked for again under the headers' lock, which every writer of a
  // year's rows holds: two stations never add the same code twice.
  data::ScopedTable headers(USE(nullptr, "ENC_PR_F", "ENC_PR_F"));
  const data::FileLock lock(headers);
  const std::vector<std::string> codes = missing_codes(company, year);
  // Another station may have added the codes between the first look and the lock; then there is
  // nothing left to write.
  if (codes.empty()) return 0;
  append_code_rows(company, year, codes);
  // The commit runs before the lock is released, since locals are destroyed only after the return
  // value is computed. The count is given only for rows really kept.
  return transaction.commit() ? int(codes.size()) : 0;
}

std::string save_budget_header(std::string_view company, const BudgetHeader& header, bool adding) {
  if (header.year < 1) return kNoBudgetYear;
  data::Transaction transaction;
  if (!transaction.ok()) return kBudgetNotSaved;
  data::ScopedTable headers(USE(nullptr, "ENC_PR_F", "ENC_PR_F"));
  // Locked from the check for the year to the end of the transaction, when the new year's rows
  // are on disk: two stations adding one year cannot both find it missing.
  const data::FileLock lock(headers);
  dbf::Table& t = headers->table();
  const bool found = t.seek(xb::Value(year_key(company, header.year))) && !t.eof();
  if (adding && found) return kBudgetYearExists;
  if (!adding && !found) return kChooseBudgetYear;
  // Remembered so that the write returns to this exact record, whatever happens to the table's
  // position before then.
  const std::uint32_t recno = found ? t.recno() : 0;
  // Worked out for a changed header too, so saving an old year also completes its rows.
  const std::vector<std::string> codes = missing_codes(company, header.year);
  // Writes to whatever record is current, so it must be called only on the new record or on the
  // existing one once locked.
  const auto write = [&] {
    t.put("ANO", xb::Value(double(header.year)));
    t.put("DESCRIP", xb::Value(header.description));
    // With no currency chosen the field is left alone: a changed header keeps the currency it had.
    if (!header.currency.empty()) t.put("MONEDA", xb::Value(header.currency));
    for (int m = 1; m <= kBudgetMonths; ++m) {
      t.put(month_field("CAMBIO", m), xb::Value(header.rates[std::size_t(m - 1)]));
      t.put(month_field("XCAMBIO", m), xb::Value(header.averages[std::size_t(m - 1)]));
    }
  };
  if (adding) {
    const data::NewRecord row(headers);
    t.put("NEGOCIO", xb::Value(data::company_key(company)));
    write();
  } else {
    // NEGOCIO is not rewritten, and ANO receives the value it was found by, so the record keeps
    // its key.
    t.go_to(recno);
    const data::RecordLock lock(headers);
    if (!lock.ok()) return kBudgetNotSaved;
    write();
  }
  append_code_rows(company, header.year, codes);
  // An empty text means success; any other is a message to show the user.
  return transaction.commit() ? "" : kBudgetNotSaved;
}

bool delete_budget_year(std::string_view company, int year) {
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  {
    data::ScopedTable rows(USE(nullptr, "DET_PR_F", "DET_PR_F1"));
    dbf::Table& r = rows->table();
    // The year's rows are reached by record number, so the loop does not depend on the index
    // position while it deletes.
    for (std::uint32_t recno : data::records_under(r, year_key(company, year))) {
      r.go_to(recno);
      if (r.deleted()) continue;
      const data::RecordLock lock(rows);
      if (lock.ok()) r.delete_record();
    }
    data::ScopedTable headers(USE(nullptr, "ENC_PR_F", "ENC_PR_F"));
    dbf::Table& t = headers->table();
    // A missing header is no failure: rows left without one are still deleted and the result
    // depends on the commit alone.
    if (t.seek(xb::Value(year_key(company, year))) && !t.eof()) {
      const data::RecordLock lock(headers);
      if (lock.ok()) t.delete_record();
    }
  }
  return transaction.commit();
}

std::optional<MonthValues> read_budget_amounts(std::uint32_t recno) {
  data::ScopedTable rows(USE(nullptr, "DET_PR_F", "DET_PR_F1"));
  dbf::Table& r = rows->table();
  r.go_to(recno);
  // The number may come from a grid drawn a while ago, so the record is checked again before it is
  // read.
  if (r.eof() || r.deleted()) return std::nullopt;
  MonthValues amounts{};
  for (int m = 1; m <= kBudgetMonths; ++m) amounts[std::size_t(m - 1)] = data::field_number(r, month_field("MES", m));
  return amounts;
}

bool save_budget_amounts(std::uint32_t recno, const MonthValues& amounts) {
  data::ScopedTable rows(USE(nullptr, "DET_PR_F", "DET_PR_F1"));
  dbf::Table& r = rows->table();
  r.go_to(recno);
  if (r.eof() || r.deleted()) return false;
  // One existing record is changed and no key field with it, so a record lock is enough. The
  // amounts are written only after both checks have passed, so a refusal leaves the row as it was.
  const data::RecordLock lock(rows);
  if (!lock.ok()) return false;
  for (int m = 1; m <= kBudgetMonths; ++m) r.put(month_field("MES", m), xb::Value(amounts[std::size_t(m - 1)]));
  return true;
}

std::optional<double> typed_budget_number(std::string_view text, std::string_view picture) {
  // Refuses text that is no number as well as numbers too wide to display: 12345 under "9999"
  // becomes stars and is refused, although it is a valid number.
  const std::optional<double> n = xb::number_from_text(text, picture);
  if (!n) return std::nullopt;
  // Wider than the picture: the picture shows it as stars.
  if (xb::transform(xb::Value(*n), std::string(picture)).find('*') != std::string::npos) return std::nullopt;
  return n;
}

TypedMonths typed_months(const std::array<std::string, kBudgetMonths>& texts, std::string_view picture,
                         std::string_view what, const std::array<std::string, kBudgetMonths>& names) {
  // Stops at the first bad month, leaving the later values unset, so callers must look at
  // `refusal` before using `values`. The message joins what, month and typed text, for example "El
  // tipo de cambio de " with the month's name, so `what` must end in a space.
  TypedMonths out;
  for (std::size_t m = 0; m < texts.size(); ++m) {
    const std::optional<double> n = typed_budget_number(texts[m], picture);
    if (!n) {
      out.refusal = std::string(what) + names[m] + " no es un número válido: " + xb::alltrim(texts[m]);
      return out;
    }
    out.values[m] = *n;
  }
  return out;
}

}  // namespace cashflow
