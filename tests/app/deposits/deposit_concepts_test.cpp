// The deposit concept editor's save on the demo company's tables: its three refusals, a new
// concept with its lines, a changed code renamed in every deposit, the fields each posting kind
// keeps and clears, and lines rewritten, added and deleted.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_concepts.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/xbase/text.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace {

using deposit_test::dec;
using deposits::ConceptEditor;
using deposits::ConceptForm;
using testsupport::add_row;
using testsupport::Row;
using testsupport::table_rows;

class DepositConceptsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(
        std::vector<std::string>{"CON_HLIB", "D_C_HLIB", "ENC_HLIB", "CUENTAS", "LOG_ROLL"});
    deposit_test::open_box_session(*folder_);
    messages_ = std::make_unique<data::MessageRecorder>();
  }
  void TearDown() override {
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  // The CON_HLIB record of a concept.
  static std::uint32_t record_of(const std::string& code) {
    const std::vector<Row> rows = table_rows("CON_HLIB", {"CONCEPTO"});
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i][0] == code) return std::uint32_t(i + 1);
    }
    return 0;
  }
  std::string last_message() const {
    return messages_->messages().empty() ? "" : messages_->messages().back().text;
  }
  // Loads the concept, lets the test change the form, saves it.
  bool edit(const std::string& code, const std::function<void(ConceptForm&)>& change) {
    ConceptEditor editor(record_of(code), 1);
    ConceptForm form = editor.load();
    change(form);
    return editor.SAVE(form);
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
};

TEST_F(DepositConceptsTest, SaveRefusesWithoutJournalTypeSeriesOrAUniqueCode) {
  struct Case {
    const char* name;
    std::uint32_t row;
    int xTipo;
    std::function<void(ConceptForm&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no journal type", 0, 0, [](ConceptForm& f) { f.serial = "DEP-HB"; }, deposits::kNoJournalType},
      {"no series", 0, 0, [](ConceptForm& f) { f.modulo = "09"; }, deposits::kNoSeries},
      {"new with a code in use", 0, 0,
       [](ConceptForm& f) {
         f.concepto = "DB";
         f.modulo = "09";
         f.serial = "DEP-HB";
       },
       deposits::kConceptExists},
      {"changed to another concept's code", 1, 1,
       [](ConceptForm& f) {
         f.concepto = "DC";
         f.modulo = "09";
       },
       deposits::kConceptExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = testsupport::all_rows({"CON_HLIB", "D_C_HLIB"});
    ConceptEditor editor(c.row, c.xTipo);
    ConceptForm form = editor.load();
    c.change(form);
    EXPECT_FALSE(editor.SAVE(form));
    EXPECT_EQ(last_message(), c.message);
    EXPECT_EQ(testsupport::all_rows({"CON_HLIB", "D_C_HLIB"}), before);
  }
}

TEST_F(DepositConceptsTest, NewConceptIsAppendedWithItsLines) {
  ConceptEditor editor(0, 0);
  ConceptForm form = editor.load();
  ASSERT_EQ(form.lines.size(), 1u) << "one blank line to type in";
  form.concepto = "TC";
  form.descrip = "Tarjeta de crédito";
  form.tipo = 1;
  form.tipo_mov = 2;
  form.mon_otro = "02";
  form.liga_otro = "CAJA-DEP";
  form.serial = "DEP-HC";
  form.modulo = "09";
  form.lines = {{"10101", "", 100, 0, 0, false}, {"20102", "", 0, 100, 0, false}, {}};
  ASSERT_TRUE(editor.SAVE(form)) << last_message();
  EXPECT_EQ(table_rows("CON_HLIB", {"CONCEPTO", "DESCRIP", "TIPO_MOV", "MON_OTRO", "LIGA_OTRO", "SERIAL"})
                .back(),
            (Row{"TC", "Tarjeta de crédito", "2", "02", "", "DEP-HC"}));
  std::vector<Row> lines;
  for (const Row& r : table_rows("D_C_HLIB", {"CONCEPTO", "CUENTA", "DEB_PORC", "CRED_PORC"})) {
    if (r[0] == "TC") lines.push_back(r);
  }
  EXPECT_EQ(lines, (std::vector<Row>{{"TC", "10101", "100", "0"}, {"TC", "20102", "0", "100"}}));
}

// A changed code is renamed in every deposit of the old one, however many share its index
// key, and in its lines; other concepts' deposits keep theirs.
TEST_F(DepositConceptsTest, ChangedCodeRenamesEveryDepositOfTheConcept) {
  const auto deposit = [](const char* number, const char* code, int day) {
    add_row("ENC_HLIB", {{"NEGOCIO", xb::Value("DEMO")}, {"MOVIMIENTO", xb::Value(number)},
                         {"CONCEPTO", xb::Value(code)}, {"FECHA", xb::Value(dec(day))}});
  };
  deposit("1", "DB", 3);
  deposit("2", "DC", 3);
  deposit("3", "DB", 1);
  deposit("4", "DB", 3);
  deposit("5", "DB", 9);
  deposit("6", "DB", 1);
  std::vector<std::string> waits;
  {
    ConceptEditor editor(record_of("DB"), 1);
    ConceptForm form = editor.load();
    form.concepto = "DX";
    ASSERT_TRUE(editor.SAVE(form, [&](bool on) { waits.push_back(on ? "on" : "off"); })) << last_message();
  }
  EXPECT_EQ(waits, (std::vector<std::string>{"on", "off"}));
  EXPECT_EQ(table_rows("ENC_HLIB", {"MOVIMIENTO", "CONCEPTO"}),
            (std::vector<Row>{{"1", "DX"}, {"2", "DC"}, {"3", "DX"}, {"4", "DX"}, {"5", "DX"}, {"6", "DX"}}));
  EXPECT_EQ(record_of("DB"), 0u);
  std::vector<Row> lines;
  for (const Row& r : table_rows("D_C_HLIB", {"CONCEPTO", "CUENTA"})) lines.push_back(r);
  EXPECT_EQ(lines, (std::vector<Row>{{"DX", "20102"}, {"DC", "20102"}}));
}

TEST_F(DepositConceptsTest, PostingKindKeepsItsFieldsAndClearsTheOthers) {
  struct Case {
    const char* name;
    const char* code;
    int tipo_mov;
    Row expected;  // BANCO, CUENTA, CONCEP_LIB, ANULACION, LIGA_OTRO, LIGA_OTRO2, MON_OTRO
  };
  const Case cases[] = {
      {"bank book to journal with links", "DB", 1, {"", "", "", "", "CAJA-DEP", "BN-DEB", "02"}},
      {"bank book to journal from lines", "DB", 2, {"", "", "", "", "", "", "02"}},
      {"journal to bank book", "DC", 0, {"BNCR", "CC-200-001", "DP", "ND", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(edit(c.code, [&](ConceptForm& f) {
      f.tipo_mov = c.tipo_mov;
      f.banco = "BNCR";
      f.cuenta = "CC-200-001";
      f.concep_lib = "DP";
      f.anulacion = "ND";
      f.liga_otro = "CAJA-DEP";
      f.liga_otro2 = "BN-DEB";
      f.mon_otro = "02";
      f.modulo = "09";
    })) << last_message();
    const std::vector<Row> rows = table_rows(
        "CON_HLIB", {"CONCEPTO", "BANCO", "CUENTA", "CONCEP_LIB", "ANULACION", "LIGA_OTRO",
                     "LIGA_OTRO2", "MON_OTRO", "TIPO_MOV", "MODULO"});
    const Row& row = rows[record_of(c.code) - 1];
    EXPECT_EQ(Row(row.begin() + 1, row.begin() + 8), c.expected);
    EXPECT_EQ(row[8], std::to_string(c.tipo_mov));
    EXPECT_EQ(row[9], "09");
  }
}

TEST_F(DepositConceptsTest, LinesAreRewrittenAddedAndDeleted) {
  ASSERT_TRUE(edit("DB", [](ConceptForm& f) {
    f.modulo = "09";
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0].descrip, "Depósitos de reservaciones");
    f.lines[0].cred_porc = 90;
    f.lines[1] = {"10101", "", 0, 10, 0, false};
    f.lines.push_back({});
  })) << last_message();
  std::vector<Row> lines;
  for (const Row& r : table_rows("D_C_HLIB", {"CONCEPTO", "CUENTA", "CRED_PORC"})) {
    if (r[0] == "DB") lines.push_back(r);
  }
  EXPECT_EQ(lines, (std::vector<Row>{{"DB", "20102", "90"}, {"DB", "10101", "10"}}));
  ASSERT_TRUE(edit("DB", [](ConceptForm& f) {
    f.lines[0].deleted = true;
    f.lines.push_back({"50101", "", 0, 5, 0, true});  // typed and deleted again: never written
  })) << last_message();
  lines.clear();
  for (const Row& r : table_rows("D_C_HLIB", {"CONCEPTO", "CUENTA"})) {
    if (r[0] == "DB") lines.push_back(r);
  }
  EXPECT_EQ(lines, (std::vector<Row>{{"DB", "10101"}}));
}

}  // namespace
