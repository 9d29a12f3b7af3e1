#pragma once
// Builds BASES\ and PROFILE\ of a program folder from the schema, with the demo company when
// asked, through whatever table engine implements TableStore.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkbases/demo.h"
#include "tools/mkbases/schema.h"

namespace mkbases {

// What the builder needs of the table engine. Paths are those of the DBF files; the FPT and
// CDX files share their base name.
class TableStore {
 public:
  virtual ~TableStore() = default;
  // Whether the DBF exists.
  virtual bool exists(const std::string& dbf_path) = 0;
  // Creates the table with its rows, replacing any old one: the DBF, the FPT when it has memo
  // fields and the structural CDX with every tag of the definition.
  virtual void create(const std::string& dbf_path, const TableDef& table,
                      const std::vector<std::vector<Cell>>& rows) = 0;
  // Removes the table's files (DBF, FPT, CDX) that exist.
  virtual void remove(const std::string& dbf_path) = 0;
};

struct BuildOptions {
  std::string program_folder;
  std::vector<std::string> tables;  // names to build; empty: every table of the schema
  bool demo = false;                // add the demo company to the tables created now
  bool overwrite = false;           // replace tables that exist
  // The password of a demo user (login name, minimum length), already upper-cased; empty
  // asks for a generated one. May be empty: every password is generated.
  std::function<std::string(const std::string& login, int min_length)> password_for;
};

struct BuildReport {
  std::vector<std::string> created;  // "BASES\NAME.DBF" or "PROFILE\NAME.DBF"
  std::vector<std::string> kept;     // existed and were left alone
  // Generated passwords by login name, to be shown once; typed ones are not repeated.
  std::vector<std::pair<std::string, std::string>> generated_passwords;
};

// Builds the data set. Throws std::runtime_error for an unknown table name, a password that
// cannot be stored or an engine failure.
BuildReport build(const Schema& schema, const DemoData* demo, const BuildOptions& options,
                  TableStore& store);

// Shared tables' folder and templates' folder below a program folder.
std::string bases_folder(const std::string& program_folder);
std::string profile_folder(const std::string& program_folder);
// The DBF of a table in its folder below a program folder.
std::string table_path(const std::string& program_folder, const TableDef& table);

}  // namespace mkbases
