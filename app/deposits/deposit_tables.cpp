/*
 * Builds the padded keys by which deposits find their company's rows, and weighs the two sides of
 * a journal entry. A seek leaves its table standing on the row found, and later field reads, those
 * of journal_type among them, take that row. EntryBalance must hold the links and lines of the
 * entry before difference_for is asked.
 */
#include "app/deposits/deposit_tables.h"

#include "core/data/company.h"
#include "core/data/fields.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace deposits {

void DepositTables::seek_company() {
  const xb::Value company(data::company_key());
  negocios->Seek(company);
  f_hotel->Seek(company);
  f_hotel3->Seek(company);
  f_cheque->Seek(company);
}

bool DepositTables::seek_concept(std::string_view concepto) {
  return con_hlib->Seek(xb::Value(data::company_key() + xb::padr(concepto, 2)));
}

bool DepositTables::seek_account(std::string_view banco, std::string_view cuenta) {
  return cuen_lib->Seek(xb::Value(data::company_key() + xb::padr(banco, 15) + xb::padr(cuenta, 15)));
}

std::string DepositTables::ledger_name(std::string_view cuenta) {
  if (!cuentas->Seek(xb::Value(data::company_key() + xb::padr(cuenta, 15)))) return "";
  return xb::rtrim(data::field_text(cuentas, "DESCRIP"));
}

std::string guest_name(std::string_view apellido, std::string_view nombre) {
  return xb::alltrim(apellido) + " " + xb::alltrim(nombre);
}

std::optional<std::string> journal_type(DepositTables& t) {
  const std::string modulo = xb::alltrim(data::field_text(t.con_hlib, "MODULO"));
  if (modulo.empty()) return std::nullopt;
  return modulo;
}

bool EntryBalance::debit_link(std::string_view liga) {
  return t_.ligas->Seek(xb::Value(data::company_key() + xb::padr(liga, 15))) &&
         data::field_number(t_.ligas, "TIPO") == 1;
}

void EntryBalance::link(std::string_view liga, double amount) {
  (debit_link(liga) ? debits_ : credits_) += amount;
}

void EntryBalance::line(double debito, double credito) {
  debits_ += debito;
  credits_ += credito;
}

double EntryBalance::difference_for(std::string_view liga) {
  const double d = debit_link(liga) ? credits_ - debits_ : debits_ - credits_;
  return xb::round(d, 2);
}

}  // namespace deposits
