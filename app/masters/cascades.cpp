/*
 * Builds the lists of table steps that carry a code change or a deletion through the data; no row
 * is touched here. Each public function returns its steps in running order, and a step names a
 * table, the order to scan it by, the key that picks the rows, an optional further test, the field
 * to write and a progress text. Single-field masters go through by_code when an order starts with
 * company + code, and through by_company when the rows must be read one by one. Banks and accounts
 * share kBankTables through document_steps, so one table list serves both their recodes and their
 * deletions.
 */
#include "app/masters/cascades.h"

namespace masters {

namespace {

std::string line_for(const std::string& table) { return "Recodificando " + table + "..."; }

// A table scanned from company + code by `order`, `field` rewritten.
RecodeStep by_code(const std::string& table, const std::string& order, const std::string& field,
                   const std::string& company, const std::string& old_code, const std::string& new_code) {
  // The old code is part of the scan key, so only matching rows are visited and the row test stays
  // empty. This holds only if `order` begins with NEGOCIO followed by `field`; by_company is the
  // one to use for a table without such an order.
  return {table, order, {{"NEGOCIO", company}, {field, old_code}}, {}, {{field, new_code}},
          RowAction::Rewrite, line_for(table)};
}

// A table walked over every row of the company, `field` rewritten where it holds the old code.
RecodeStep by_company(const std::string& table, const std::string& order, const std::string& field,
                      const std::string& company, const std::string& old_code, const std::string& new_code,
                      const std::string& progress) {
  // The key stops at the company and the old code moves into the row test. The result is the same
  // as by_code's, at the cost of reading all the company's rows.
  return {table, order, {{"NEGOCIO", company}}, {{field, old_code}}, {{field, new_code}},
          RowAction::Rewrite, progress};
}

// A table of a bank's documents: its order begins with company + bank field + CUENTA.
struct BankTable {
  // `bank_field` is kept per table because the bank's column is BANCO in some tables and C_BANCO
  // in others.
  const char* table;
  const char* order;
  const char* bank_field;
};

// Lines before their documents, family by family. The reconciliations are scanned by ENC_CONC2:
// ENC_CONC, of the same leading fields, is descending.
constexpr BankTable kBankTables[] = {
    {"DET_CHEQ", "DET_CHEQ", "BANCO"},   {"DET_CHE2", "DET_CHE2", "BANCO"},
    {"DET_CHE3", "DET_CHE3", "BANCO"},   {"DET_CHE4", "DET_CHE4", "BANCO"},
    {"ENC_CHEQ", "ENC_CHE20", "BANCO"},  {"PDET_CHE", "PDET_CHE", "BANCO"},
    {"PDET_CH2", "PDET_CH2", "BANCO"},   {"PENC_CHE", "PENC_CHE8", "BANCO"},
    {"DET_LIB", "DET_LIB", "C_BANCO"},   {"DET_LIB2", "DET_LIB2", "BANCO"},
    {"DET_LIB3", "DET_LIB3", "C_BANCO"}, {"DET_LIB4", "DET_LIB4", "C_BANCO"},
    {"ENC_LIB", "ENC_LIB", "BANCO"},     {"PDET_LI", "PDET_LI", "C_BANCO"},
    {"PDET_LI2", "PDET_LI2", "BANCO"},   {"PENC_LI", "PENC_LI", "BANCO"},
    {"DET_CONC", "DET_CONC", "BANCO"},   {"ENC_CONC", "ENC_CONC2", "BANCO"},
};

// The key of a bank's rows, and of one account's when `account` is given.
std::vector<FieldCode> bank_key(const char* bank_field, const std::string& company, const std::string& bank,
                                const std::string* account) {
  // The pairs must stay in the order of the index: company, bank, then account. A null `account`
  // leaves a two-part key that takes in all the accounts of the bank.
  std::vector<FieldCode> key{{"NEGOCIO", company}, {bank_field, bank}};
  if (account) key.push_back({"CUENTA", *account});
  return key;
}

// Makes one step per row of kBankTables, 18 in all, in the array's order. `field` and `new_code`
// count only for a rewrite; the deletions pass them empty.
std::vector<RecodeStep> document_steps(const std::string& company, const std::string& bank,
                                       const std::string* account, RowAction action,
                                       const std::string& field, const std::string& new_code) {
  std::vector<RecodeStep> steps;
  for (const BankTable& b : kBankTables) {
    RecodeStep step{b.table, b.order, bank_key(b.bank_field, company, bank, account), {}, {}, action,
                    action == RowAction::Delete ? "Borrando " + std::string(b.table) + "..." : line_for(b.table)};
    // "BANCO" stands for the table's own bank column. Recoding bank 01 to 02 writes BANCO = 02 in
    // DET_CHEQ but C_BANCO = 02 in DET_LIB, while "CUENTA" is written under that name in each
    // table. A deletion keeps `write` empty.
    if (action == RowAction::Rewrite) step.write = {{field == "BANCO" ? b.bank_field : field, new_code}};
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace

// Gives 14 steps for twelve tables: DET_MON and T_CAMBIO hold a currency in two columns and are
// scanned once for each, by a different order. A row with the old code in both columns is
// therefore met by both steps, and each rewrites its own column.
std::vector<RecodeStep> currency_recode(const std::string& company, const std::string& old_code,
                                        const std::string& new_code) {
  const auto step = [&](const char* table, const char* order, const char* field) {
    return by_code(table, order, field, company, old_code, new_code);
  };
  return {
      step("ENC_CHEQ", "ENC_CHE8", "MONEDA"),
      step("PENC_CHE", "PENC_CHE6", "MONEDA"),
      step("PENC_CXP", "PENC_CXP9", "MONEDA"),
      step("ENC_CXP", "ENC_CXP15", "MONEDA"),
      // ENC_INV has no order on its currency: every invoice of the company is read.
      by_company("ENC_INV", "ENC_INV11", "MONEDA", company, old_code, new_code, line_for("ENC_INV")),
      step("DOCUMENT", "DOCUMEN11", "MONEDA"),
      step("pDOCUMEN", "DOCUMEN4", "MONEDA"),
      step("ENC_PREC", "ENC_PREC2", "MONEDA"),
      step("DET_MON", "DET_MON", "MONEDA_1"),
      step("DET_MON", "DET_MON2", "MONEDA_2"),
      step("T_CAMBIO", "T_CAMB4", "MONEDA2"),
      step("T_CAMBIO", "T_CAMBIO", "MONEDA1"),
      step("PENC_PED", "DOCUMEN4", "MONEDA"),
      step("ENC_HLIB", "ENC_HLIB12", "MONEDA"),
  };
}

std::vector<RecodeStep> bank_recode(const std::string& company, const std::string& old_bank,
                                    const std::string& new_bank) {
  // The bank's accounts come first, then the 18 document tables, then CON_HLIB: 20 steps. ENTIDA,
  // the bank's own row, gets no step here.
  std::vector<RecodeStep> steps{{"CUEN_LIB", "CUEN_LIB", bank_key("BANCO", company, old_bank, nullptr), {},
                                 {{"BANCO", new_bank}}, RowAction::Rewrite, line_for("CUEN_LIB")}};
  for (RecodeStep& s : document_steps(company, old_bank, nullptr, RowAction::Rewrite, "BANCO", new_bank))
    steps.push_back(std::move(s));
  // CON_HLIB is not in kBankTables, so both recodes add it by hand and neither deletion has a step
  // for it.
  steps.push_back({"CON_HLIB", "CON_HLIB4", bank_key("BANCO", company, old_bank, nullptr), {},
                   {{"BANCO", new_bank}}, RowAction::Rewrite, line_for("CON_HLIB")});
  return steps;
}

std::vector<RecodeStep> account_recode(const std::string& company, const std::string& bank,
                                       const std::string& old_account, const std::string& new_account) {
  // The bank stays in the key although only CUENTA changes, so an equal account code under another
  // bank is left alone.
  std::vector<RecodeStep> steps =
      document_steps(company, bank, &old_account, RowAction::Rewrite, "CUENTA", new_account);
  steps.push_back({"CON_HLIB", "CON_HLIB4", bank_key("BANCO", company, bank, &old_account), {},
                   {{"CUENTA", new_account}}, RowAction::Rewrite, line_for("CON_HLIB")});
  return steps;
}

std::vector<RecodeStep> bank_delete(const std::string& company, const std::string& bank) {
  // Unlike a recode, this list includes the ENTIDA row, which is found by CODIGO and not by a bank
  // column.
  std::vector<RecodeStep> steps{
      {"CUEN_LIB", "CUEN_LIB", bank_key("BANCO", company, bank, nullptr), {}, {}, RowAction::Delete,
       "Borrando CUEN_LIB..."},
      {"ENTIDA", "ENTIDA", {{"NEGOCIO", company}, {"CODIGO", bank}}, {}, {}, RowAction::Delete,
       "Borrando ENTIDA..."}};
  for (RecodeStep& s : document_steps(company, bank, nullptr, RowAction::Delete, "", ""))
    steps.push_back(std::move(s));
  return steps;
}

std::vector<RecodeStep> account_delete(const std::string& company, const std::string& bank,
                                       const std::string& account) {
  // With the account in the key only its own CUEN_LIB row and documents match; the bank's row and
  // its other accounts stay.
  std::vector<RecodeStep> steps{{"CUEN_LIB", "CUEN_LIB", bank_key("BANCO", company, bank, &account), {}, {},
                                 RowAction::Delete, "Borrando CUEN_LIB..."}};
  for (RecodeStep& s : document_steps(company, bank, &account, RowAction::Delete, "", ""))
    steps.push_back(std::move(s));
  return steps;
}

std::vector<RecodeStep> concept_recode(const std::string& company, const std::string& old_code,
                                       const std::string& new_code) {
  // The two columns are independent, so each has its own scan. A row with the old code only in
  // ANULACION is found by the second step alone.
  return {by_code("CON_HLIB", "CON_HLIB2", "CONCEP_LIB", company, old_code, new_code),
          by_code("CON_HLIB", "CON_HLIB3", "ANULACION", company, old_code, new_code)};
}

std::vector<RecodeStep> typist_recode(const std::string& company, const std::string& old_code,
                                      const std::string& new_code) {
  return {by_code("ENC_CHEQ", "ENC_CHE9", "HECHO_POR", company, old_code, new_code),
          by_code("PENC_CHE", "PENC_CHE7", "HECHO_POR", company, old_code, new_code)};
}

std::vector<RecodeStep> flow_recode(const std::string& company, const std::string& old_code,
                                    const std::string& new_code) {
  // The three tables are read over the whole company, with FLUJO tested row by row. Their progress
  // texts are written out instead of coming from line_for, which would show the table name.
  return {by_company("DET_CPG", "DET_CPG", "FLUJO", company, old_code, new_code, "Recodificando Detalle CXP..."),
          by_company("DET_LIB3", "DET_LIB3", "FLUJO", company, old_code, new_code,
                     "Recodificando Detalle Libro Entida..."),
          by_company("DET_CHE3", "DET_CHE3", "FLUJO", company, old_code, new_code,
                     "Recodificando Detalle Cheques...")};
}

}  // namespace masters
