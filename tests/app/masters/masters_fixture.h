// A fresh program folder with every table a master's code reaches, the session of the demo
// company, rows written for two companies and read back by record number.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/data/messages.h"
#include "tests/support/demo_company.h"

namespace masters_test {

inline constexpr char kCompany[] = "ALFA";  // no demo rows: the tests own every row
inline constexpr char kOtherCompany[] = "OTRA";

// Text fields of one row.
using Fields = std::vector<std::pair<std::string, std::string>>;

// Every table the recodes and deletions of the master data reach.
std::vector<std::string> master_tables();

// Appends a row of `table` with the text fields; its record number.
std::uint32_t add(const std::string& table, const Fields& fields);
// The text of a field of row `recno`, trailing blanks cut.
std::string field(const std::string& table, std::uint32_t recno, const std::string& name);
bool deleted(const std::string& table, std::uint32_t recno);
// A numeric field of row `recno`.
double number(const std::string& table, std::uint32_t recno, const std::string& name);

class MastersTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The full path of a table's DBF file.
  std::string dbf(const std::string& table) const;

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
};

}  // namespace masters_test
