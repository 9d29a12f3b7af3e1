/*
 * Builds the keys of the report tables and reads the chart of accounts through them. Codes are
 * padded to fixed widths, since a shorter text would shift the rest of the key. The lookups share
 * one open table, and each picks the order it needs first.
 */
#include "app/cashflow/flow_tables.h"

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/rates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashflow {

std::string report_key(std::string_view company, std::string_view report) {
  return data::company_key(company) + xb::padr(report, kReportWidth);
}

std::string code_key(int code) { return xb::str(double(code), 4, 0); }

// A stored 0 is answered here as 1.0 and never reaches effective_rate, so amounts without a rate
// stay unchanged.
double movement_rate(double stored) { return stored == 0 ? 1.0 : data::effective_rate(stored); }

ChartOfAccounts::ChartOfAccounts(std::string_view company)
    : company_(data::company_key(company)), table_(USE(nullptr, "CUENTAS", "CUENTAS")) {}

const std::string& ChartOfAccounts::parent(const std::string& account) {
  auto found = parents_.find(account);
  if (found != parents_.end()) return found->second;
  dbf::Table& t = table_->table();
  const data::KeepOrder order(t, "CUENTAS");
  std::string parent;
  if (t.seek(xb::Value(company_ + xb::padr(account, kAccountWidth))) && !t.eof())
    parent = data::trimmed_field_text(t, "POINTER");
  // An unknown account is remembered as "" too, so later changes to the table are not noticed by
  // this object. The reference stays valid while the map grows.
  return parents_.emplace(account, parent).first->second;
}

std::string ChartOfAccounts::description(const std::string& account) {
  dbf::Table& t = table_->table();
  const data::KeepOrder order(t, "CUENTAS");
  if (t.seek(xb::Value(company_ + xb::padr(account, kAccountWidth))) && !t.eof())
    return data::trimmed_field_text(t, "DESCRIP");
  return "";
}

std::vector<std::string> ChartOfAccounts::children(const std::string& account) {
  dbf::Table& t = table_->table();
  const data::KeepOrder order(t, "CUENTAS2");
  std::vector<std::string> out;
  data::walk_key_prefix(t, company_ + xb::padr(account, kAccountWidth), [&] {
    if (!t.deleted()) out.push_back(data::trimmed_field_text(t, "CUENTA"));
    return true;
  });
  return out;
}

}  // namespace cashflow
