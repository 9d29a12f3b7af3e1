// A program folder holding the demo company, for the tests of the layers above the table engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"

#include "tests/support/temp_dir.h"

namespace testsupport {

// A new temporary program folder: BASES\ and PROFILE\ with the named tables, the demo company's
// rows in them, built by the data-set tool through the table engine, and an empty TEMP\. Every
// demo user's password is CLAVE1. Only the tables a test opens are built, which keeps each
// build short. Removed with the object.
class DemoCompany {
 public:
  explicit DemoCompany(const std::vector<std::string>& tables);

  const std::filesystem::path& path() const { return folder_.path(); }
  // The folder as PATH holds it, with a trailing backslash.
  std::string str() const { return folder_.str(); }

 private:
  TempDir folder_;
};

// The session as the program has it on the folder's local tables: every session global at its
// default, then PATH at the folder, the local table driver and the module code CHK.
void use_demo_company(const DemoCompany& company);

// Appends a row with the fields to a shared table of the session's folder (opened and closed
// for it); answers its record number.
std::uint32_t add_row(const std::string& table, const std::vector<std::pair<std::string, xb::Value>>& fields);

// Sets `field` to `value` on every row of the table whose trimmed `key_field` is `key`, each
// under its lock; answers how many rows it changed.
int set_field_where(const std::string& table, const std::string& key_field, const std::string& key,
                    const std::string& field, const xb::Value& value);

// Sets `field` on the company's row of a settings table (NEGOCIO = company), adding the row when
// the company has none: the program reads the first row of a company, so a second one would be
// read by nobody.
void put_setting(const std::string& table, const std::string& company, const std::string& field,
                 const xb::Value& value);

}  // namespace testsupport
