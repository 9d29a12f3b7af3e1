#include "tools/mkbases/builder.h"

#include <map>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "platform/xbase/text.h"
#include "tools/mkbases/password.h"

namespace mkbases {

namespace {

std::string join(const std::string& folder, const char* sub) {
  return (std::filesystem::path(folder) / sub).string();
}

// The minimum password length of a demo user: its own and its company's SIZE_CLAVE.
int min_length_of(const DemoData& demo, const DemoRow& user) {
  int min_length = kMinPasswordLength;
  auto take = [&](const DemoValue* v) {
    if (v) min_length = std::max(min_length, std::atoi(v->text.c_str()));
  };
  take(user.find("SIZE_CLAVE"));
  const DemoValue* company = user.find("NEGOCIO");
  for (const DemoRow* n : demo.rows_of("NEGOCIOS")) {
    const DemoValue* code = n->find("CODIGO");
    if (company && code && code->text == company->text) take(n->find("SIZE_CLAVE"));
  }
  return min_length;
}

// The demo rows of USUARIOS with their passwords scrambled in, as the login expects them.
std::vector<DemoRow> users_with_passwords(const DemoData& demo, const BuildOptions& options,
                                          BuildReport& report) {
  std::vector<DemoRow> users;
  for (const DemoRow* row : demo.rows_of("USUARIOS")) {
    DemoRow user = *row;
    const DemoValue* name = user.find("NOMBRE");
    std::string login = name ? xb::upper(name->text) : "";
    int min_length = min_length_of(demo, user);
    std::string password =
        options.password_for ? xb::upper(options.password_for(login, min_length)) : "";
    if (password.empty()) {
      password = generate_password();
      report.generated_passwords.emplace_back(login, password);
    }
    std::string problem = password_problem(password, min_length);
    if (!problem.empty()) throw std::runtime_error("usuario " + login + ": " + problem);
    user.set("PASSWORD", scramble_password(password));
    user.set("ADASIPA", "1");
    users.push_back(std::move(user));
  }
  return users;
}

// The demo rows of such a table with their passwords scrambled in.
std::vector<DemoRow> rows_with_secrets(const DemoData& demo, const SecretField& secret, const BuildOptions& options,
                                       BuildReport& report) {
  std::vector<DemoRow> rows;
  for (const DemoRow* row : demo.rows_of(secret.table)) {
    DemoRow r = *row;
    const DemoValue* code = r.find("CODIGO");
    const std::string login = secret.label + (code ? code->text : std::string());
    std::string password = options.password_for ? xb::upper(options.password_for(login, kMinPasswordLength)) : "";
    if (password.empty()) {
      password = generate_password();
      report.generated_passwords.emplace_back(login, password);
    }
    std::string problem = password_problem(password, kMinPasswordLength);
    if (!problem.empty()) throw std::runtime_error(login + ": " + problem);
    r.set(secret.field, scramble_password(password));
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace

std::string bases_folder(const std::string& program_folder) {
  return join(program_folder, "BASES");
}
std::string profile_folder(const std::string& program_folder) {
  return join(program_folder, "PROFILE");
}
std::string table_path(const std::string& program_folder, const TableDef& table) {
  std::filesystem::path folder =
      table.is_template ? profile_folder(program_folder) : bases_folder(program_folder);
  return (folder / (table.file_name() + ".DBF")).string();
}

BuildReport build(const Schema& schema, const DemoData* demo, const BuildOptions& options,
                  TableStore& store) {
  std::vector<const TableDef*> wanted;
  if (options.tables.empty()) {
    for (const TableDef& t : schema.tables) wanted.push_back(&t);
  } else {
    for (const std::string& name : options.tables) {
      const TableDef* t = schema.find(name);
      if (!t) throw std::runtime_error("tabla desconocida: " + name);
      wanted.push_back(t);
    }
  }

  BuildReport report;
  // Passwords are settled before anything is written, and only when USUARIOS is made now:
  // a generated password shown for a table that was kept would be a lie.
  std::vector<DemoRow> users;
  std::map<std::string, std::vector<DemoRow>> secret_rows;
  for (const TableDef* t : wanted) {
    if (!options.demo || !demo || (!options.overwrite && store.exists(table_path(options.program_folder, *t))))
      continue;
    if (xb::upper(t->name) == "USUARIOS" && users.empty()) users = users_with_passwords(*demo, options, report);
    if (const SecretField* secret = secret_field_of(t->name); secret && !secret_rows.count(secret->table))
      secret_rows[secret->table] = rows_with_secrets(*demo, *secret, options, report);
  }

  std::filesystem::create_directories(bases_folder(options.program_folder));
  std::filesystem::create_directories(profile_folder(options.program_folder));
  // The program makes its temporary tables in TEMP\ beside it.
  std::filesystem::create_directories(join(options.program_folder, "TEMP"));
  std::set<std::string> done;
  for (const TableDef* t : wanted) {
    if (!done.insert(xb::upper(t->name)).second) continue;
    std::string path = table_path(options.program_folder, *t);
    std::string label =
        std::string(t->is_template ? "PROFILE\\" : "BASES\\") + t->file_name() + ".DBF";
    if (store.exists(path) && !options.overwrite) {
      report.kept.push_back(label);
      continue;
    }
    // Demo rows go only into tables made now, so that a second run changes nothing.
    std::vector<std::vector<Cell>> rows;
    if (options.demo && demo && !t->is_template) {
      if (xb::upper(t->name) == "USUARIOS") {
        for (const DemoRow& u : users) rows.push_back(row_cells(*t, u));
      } else if (const auto secret = secret_rows.find(xb::upper(t->name)); secret != secret_rows.end()) {
        for (const DemoRow& r : secret->second) rows.push_back(row_cells(*t, r));
      } else {
        for (const DemoRow* r : demo->rows_of(t->name)) rows.push_back(row_cells(*t, *r));
      }
    }
    // A table left half made would be kept by the next run: it goes again on a failure.
    try {
      store.create(path, *t, rows);
    } catch (...) {
      store.remove(path);
      throw;
    }
    report.created.push_back(label);
  }
  return report;
}

}  // namespace mkbases
