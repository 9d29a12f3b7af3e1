/*
 * Builds a small demo data set in a temporary folder, points the session globals at it and edits
 * its rows. A DemoCompany must outlive the session use of its folder, and use_demo_company() comes
 * before the row helpers, which open tables through that session.
 */
#include "tests/support/demo_company.h"

#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/xbase/text.h"
#include "tests/tools/mkbases/data_files.h"
#include "tools/mkbases/dbf_store.h"

namespace testsupport {

namespace {
// A test's password, never one the tool ships.
constexpr const char* kDemoPassword = "CLAVE1";
}  // namespace

DemoCompany::DemoCompany(const std::vector<std::string>& tables) {
  mkbases::BuildOptions options;
  options.program_folder = folder_.path().string();
  options.demo = true;
  options.tables = tables;
  options.password_for = [](const std::string&, int) { return std::string(kDemoPassword); };
  mkbases::DbfStore store;
  mkbases::build(mkbases_test::project_schema(), &mkbases_test::project_demo(), options, store);
  std::filesystem::create_directories(folder_.path() / "TEMP");
}

void use_demo_company(const DemoCompany& company) {
  // The reset comes first, or it would undo the assignments below.
  data::reset_session_globals();
  PATH = company.str();
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  // The commit journals go beside this company's tables, not into a folder an earlier frame's
  // start-up named and a test has since removed.
  data::recover_interrupted_commits(PATH + "BASES");
}

std::uint32_t add_row(const std::string& table, const std::vector<std::pair<std::string, xb::Value>>& fields) {
  data::ScopedTable t(USE(nullptr, table));
  // Declared after t, so it is destroyed before the table closes; the record number is read before
  // either goes.
  data::NewRecord row(t);
  for (const auto& [name, value] : fields) t->FieldPut(name, value);
  return t->RecNo();
}

int set_field_where(const std::string& table, const std::string& key_field, const std::string& key,
                    const std::string& field, const xb::Value& value) {
  const data::KeepArea keep;
  data::ScopedTable t(USE(nullptr, table));
  dbf::Table& e = t->table();
  // Order 0 is the file's own record order, so writing a field that an index is built on can't
  // move the row within the walk.
  e.set_order(0);
  int changed = 0;
  for (e.go_top(); !e.eof(); e.skip(1)) {
    // Only the stored value is trimmed: a key passed with outer blanks matches no row.
    if (xb::alltrim(e.get(key_field).text_or("")) != key) continue;
    const data::RecordLock lock(t);
    e.put(field, value);
    ++changed;
  }
  return changed;
}

void put_setting(const std::string& table, const std::string& company, const std::string& field,
                 const xb::Value& value) {
  // Zero changed rows means the company has no row yet; one or more means the value is already set
  // and nothing is added.
  if (set_field_where(table, "NEGOCIO", company, field, value) == 0)
    add_row(table, {{"NEGOCIO", xb::Value(company)}, {field, value}});
}

}  // namespace testsupport
