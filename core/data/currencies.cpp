/*
 * Looks up currencies in MONEDAS, whose key is the padded company code followed by the currency
 * code. SIMBOLO searches a table the caller has opened, while the two description functions open
 * and close their own.
 */
#include "core/data/currencies.h"

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/session.h"
#include "platform/xbase/text.h"

std::string SIMBOLO(const TableRef& currencies, std::string_view code, std::string_view company) {
  if (!currencies) return "";
  const data::KeepArea keep;
  dbf::Table& t = currencies->table();
  std::string symbol;
  if (t.seek(xb::Value(data::company_key(company) + std::string(code)))) symbol = data::field_text(t, "SIMBOLO");
  return symbol;
}

namespace data {

namespace {

// Works in two steps: the company's F_INV row gives the currency code held in `field`, and that
// code gives the DESCRIP in MONEDAS.
std::string currency_description(const char* field) {
  ScopedTable inv(USE(nullptr, "F_INV", "F_INV"));
  std::string code;
  if (inv->Seek(xb::Value(data::company_key()))) code = field_text(inv, field);
  inv.close();
  // A company without an F_INV row ends here; otherwise the seek below would run on the company
  // key alone, which names no particular currency.
  if (code.empty()) return "";
  ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  std::string description;
  if (currencies->Seek(xb::Value(data::company_key() + code))) {
    description = field_text(currencies, "DESCRIP");
  }
  currencies.close();
  return description;
}

}  // namespace

}  // namespace data

std::string M_LOCAL_D(xb::ObjectRef) { return data::currency_description("M_LOCAL"); }
std::string M_IMP_D(xb::ObjectRef) { return data::currency_description("M_IMPORTA"); }
