// Renumbering, delivery stamps and the DBF export of issued cheques on the demo company's
// tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cheques/cheque_delivery.h"
#include "app/cheques/cheque_renumber.h"
#include "app/cheques/cheque_void.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"
#include "tests/app/cheques/cheque_rows.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace {

using cheque_test::everything;
using cheque_test::Row;
using cheque_test::rows_of;
using cheques::ChequeKey;

xb::Date dec(int day) { return xb::make_date(2026, 12, day); }

class ChequeRenumberTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(folder_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    messages_ = std::make_unique<data::MessageRecorder>();
  }
  void TearDown() override {
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  // The shared tables the tests compare; the folder also holds the export's template.
  static std::vector<std::string> tables() {
    std::vector<std::string> t = cheque_test::cheque_tables();
    t.insert(t.end(), {"DET_CHE2", "DET_LIB2", "DET_AS2"});
    return t;
  }
  static std::vector<std::string> folder_tables() {
    std::vector<std::string> t = tables();
    t.push_back("EXP_XCL");
    return t;
  }
  std::string last_message() const {
    return messages_->messages().empty() ? "" : messages_->messages().back().text;
  }
  static void add_split(const std::string& cheque, int index, const char* code, double debito, double credito) {
    testsupport::add_row("DET_CHE2", {{"NEGOCIO", xb::Value("DEMO")}, {"BANCO", xb::Value("BNCR")},
                                      {"CUENTA", xb::Value("CC-200-001")}, {"MOVIMIENTO", xb::Value(cheque)},
                                      {"INDEX_N", xb::Value(index)}, {"C_ANALIZA", xb::Value("DEP")},
                                      {"CODIGO", xb::Value(code)}, {"DEBITO", xb::Value(debito)},
                                      {"CREDITO", xb::Value(credito)}});
  }
  // The cheque numbers of every row of the account that carries one, table by table.
  static std::map<std::string, std::vector<std::string>> numbers_on_account() {
    const std::pair<const char*, const char*> carriers[] = {
        {"ENC_CHEQ", "CHEQUE"}, {"DET_CHEQ", "CHEQUE"}, {"DET_CHE3", "CHEQUE"}, {"DET_CHE4", "CHEQUE"},
        {"DET_CHE2", "MOVIMIENTO"}, {"ENC_LIB", "CHEQUE"}, {"DET_LIB", "CHEQUE"}};
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [table, field] : carriers) {
      for (const Row& r : rows_of(table, {"CUENTA", field})) {
        if (r[0] == "CC-200-001" && !r[1].empty()) out[table].push_back(r[1]);
      }
    }
    return out;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
};

// A number used on the account is refused, as is a blank one; a number used on another account
// is taken, and every row of the cheque moves to it.
TEST_F(ChequeRenumberTest, RenumberingMovesEveryRow) {
  add_split("000001", 1, "COCINA", 350000, 0);
  const ChequeKey cheque{"BNCR", "CC-200-001", "000001"};
  struct Refusal {
    const char* name;
    const char* typed;
    const char* message;
  };
  const Refusal refusals[] = {
      {"used on the same account", "000002", cheques::kNumberInUse},
      {"blank", "   ", cheques::kBlankNumber},
  };
  const auto before = everything(tables());
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(cheques::RECOD_CHEQ(cheque, r.typed));
    EXPECT_EQ(last_message(), r.message);
    EXPECT_EQ(everything(tables()), before);
  }
  // 000001 of the dollar account does not stand in the way.
  auto numbers = numbers_on_account();
  ASSERT_TRUE(cheques::RECOD_CHEQ(cheque, "000009")) << last_message();
  for (auto& [table, list] : numbers) {
    for (std::string& n : list) {
      if (n == "000001") n = "000009";
    }
  }
  EXPECT_EQ(numbers_on_account(), numbers);
  for (const char* table : {"ENC_CHEQ", "DET_CHEQ", "DET_CHE2", "ENC_LIB", "DET_LIB"}) {
    const auto& list = numbers.at(table);
    EXPECT_NE(std::find(list.begin(), list.end(), "000009"), list.end()) << table;
  }
  // The dollar account's cheque 000001 stays.
  EXPECT_EQ(rows_of("ENC_CHEQ", {"CUENTA", "CHEQUE"}).back(), (Row{"CD-300-045", "000001"}));
}

// A failure after the header was rewritten leaves every row on the old number.
TEST_F(ChequeRenumberTest, AFailedRenumberingMovesNothing) {
  add_split("000001", 1, "COCINA", 350000, 0);
  const auto before = everything(tables());
  EXPECT_FALSE(cheques::RECOD_CHEQ({"BNCR", "CC-200-001", "000001"}, "000009", [] { throw xb::Break(); }));
  EXPECT_EQ(last_message(), cheques::kRenumberFailed);
  EXPECT_EQ(everything(tables()), before);
}

// Delivery and its reversal stamp the date and time of the moment they were recorded.
TEST_F(ChequeRenumberTest, DeliveryAndReversalStamps) {
  data::ScopedTable t(USE(nullptr, "ENC_CHEQ", "ENC_CHEQ"));
  const auto stamps = [&] {
    return Row{cheque_test::text_of(t->table(), "ENTREGADO"), cheque_test::text_of(t->table(), "FECHA_ENT"),
               cheque_test::text_of(t->table(), "NOM_ENT")};
  };
  ASSERT_TRUE(t->Seek(xb::Value(data::company_key() + xb::padr("BNCR", 15) + xb::padr("CC-200-001", 15) +
                                xb::padr("000002", 15))));
  EXPECT_FALSE(cheques::is_delivered(t));
  const std::string today = xb::dtos(XDATE());
  cheques::stamp_delivery(t, "Ana Solís");
  EXPECT_TRUE(cheques::is_delivered(t));
  EXPECT_EQ(stamps(), (Row{"1", today, "Ana Solís"}));
  EXPECT_EQ(t->FieldGet("HORA_ENT").text_or("").size(), 8u);
  cheques::stamp_delivery_reversal(t);
  EXPECT_FALSE(cheques::is_delivered(t));
  EXPECT_EQ(stamps(), (Row{"0", today, ""}));
}

// The export of the account's cheque splits, read back by an independent reader: the first row
// of each cheque carries its number, payee and amount; a void cheque exports zero amounts; the
// folder gets its backslash.
TEST_F(ChequeRenumberTest, ExportWritesTheSplits) {
  add_split("000001", 1, "COCINA", 300000, 0);
  add_split("000001", 1, "BAR", 0, 50000);
  add_split("000001", 1, "NADA", 0, 0);
  add_split("000002", 1, "SALON", 80000, 0);
  {
    cheques::ChequeVoid voider;
    ASSERT_TRUE(voider.ANULAR({"BNCR", "CC-200-001", "000002"}, dec(21))) << last_message();
  }
  const std::filesystem::path out = folder_->path() / "SALIDA";
  std::filesystem::create_directories(out);

  // No cheque current: said, nothing written.
  EXPECT_FALSE(cheques::EXPORTA({std::nullopt, out.string(), dec(1), dec(31)}).has_value());
  EXPECT_EQ(last_message(), cheques::kNoChequeToExport);
  EXPECT_FALSE(std::filesystem::exists(out / "CHEQUES.DBF"));

  const auto written = cheques::EXPORTA({ChequeKey{"BNCR", "CC-200-001", "000003"}, out.string(), dec(1), dec(31)});
  ASSERT_TRUE(written.has_value()) << last_message();
  EXPECT_EQ(*written, out.string() + "\\CHEQUES.DBF");
  ASSERT_TRUE(std::filesystem::exists(out / "CHEQUES.DBF"));

  const std::filesystem::path script = folder_->path() / "read.py";
  const std::filesystem::path csv = folder_->path() / "rows.txt";
  std::ofstream(script) << "import sys, dbf\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp1252')\n"
                           "t.open()\n"
                           "with open(sys.argv[2], 'w', encoding='cp1252') as f:\n"
                           "    for r in t:\n"
                           "        f.write('|'.join(str(v).rstrip() for v in r) + '\\n')\n";
  ASSERT_EQ(testsupport::run_host_program("/usr/bin/python3 " + testsupport::host_path(script) + " " +
                                          testsupport::host_path(out / "CHEQUES.DBF") + " " +
                                          testsupport::host_path(csv)),
            0);
  std::ifstream in(csv);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "2026-12-03|000001|Distribuidora La Cen|||350000.0|300000.0|0.0|20101|COCINA|10||||12/03|"
                      "Compra de abarrotes",
                      "2026-12-03|||||0.0|50000.0|0.0|20101|BAR|60||||12/03|Compra de abarrotes",
                      "2026-12-05|000002|Servicios Eléctricos|||0.0|0.0|0.0|50101|SALON|10||||12/05|"
                      "[CHEQUE NULO] Repara",
                  }));
}

}  // namespace
