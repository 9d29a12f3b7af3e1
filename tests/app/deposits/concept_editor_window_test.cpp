// The deposit concept editor as a window: a concept loaded into its controls and its lines into
// the grid, a refusal keeping the editor open, the save of what the controls say with the code
// renamed in its deposits, and the lines typed, refused and deleted in the grid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/deposits/concept_editor_window.h"
#include "app/deposits/deposit_concepts.h"
#include "platform/xbase/text.h"
#include "tests/app/deposits/deposit_window_fixture.h"
#include "tests/support/table_rows.h"

namespace {

using deposit_test::dec;
using deposits::E_C_HLIB;
using testsupport::Row;
using testsupport::table_rows;

class ConceptEditorWindowTest : public deposit_test::DepositFrameTest {
 protected:
  E_C_HLIB* open(std::uint32_t row, int xTipo) {
    E_C_HLIB* w = deposits::open_E_C_HLIB(frame_.hwnd, "DEMO", row, xTipo);
    window_ = w ? w->hwnd : nullptr;
    keep(window_);
    return w;
  }
  std::string text(int id) const { return text_of(window_, id); }
  bool checked(int id) const { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }
  std::string combo_text(int id) const { return text(id); }
  void select(int combo, const std::string& shown) {
    ASSERT_GE(SendMessageA(GetDlgItem(window_, combo), CB_SELECTSTRING, WPARAM(-1), LPARAM(shown.c_str())), 0)
        << shown;
  }
  // "Aceptar"; whether the editor closed.
  bool accept() {
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(window_, IDOK)));
    drain();
    return !IsWindow(window_);
  }

  HWND window_ = nullptr;
};

// DB, the demo's bank-book concept, is record 1.
constexpr std::uint32_t kBankConcept = 1;

TEST_F(ConceptEditorWindowTest, ShowsTheConceptAndSavesWhatTheControlsSay) {
  testsupport::add_row("ENC_HLIB", {{"NEGOCIO", xb::Value("DEMO")}, {"MOVIMIENTO", xb::Value("1")},
                                    {"CONCEPTO", xb::Value("DB")}, {"FECHA", xb::Value(dec(3))}});
  E_C_HLIB* w = open(kBankConcept, 1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wb::window_text(window_), "Concepto de Depósito");
  EXPECT_EQ(text(E_C_HLIB::kCode), "DB");
  EXPECT_EQ(text(E_C_HLIB::kDescription), "Depósito de reservación en banco");
  EXPECT_TRUE(checked(E_C_HLIB::kBankBook));
  EXPECT_TRUE(checked(E_C_HLIB::kSideCredit));
  EXPECT_FALSE(checked(E_C_HLIB::kJournalLines));
  EXPECT_TRUE(checked(E_C_HLIB::kVisible));
  EXPECT_FALSE(checked(E_C_HLIB::kPrintReceipt)) << "the fixture prints no receipts";
  EXPECT_EQ(combo_text(E_C_HLIB::kSeries), "Depósitos de reservaciones en banco");
  EXPECT_EQ(combo_text(E_C_HLIB::kJournalType), "Hotelería");
  EXPECT_FALSE(combo_text(E_C_HLIB::kBank).empty());
  EXPECT_FALSE(combo_text(E_C_HLIB::kAccount).empty()) << "the bank's accounts were loaded";
  EXPECT_EQ(work_column(*w, "CUENTA"), (std::vector<std::string>{"20102", ""})) << "one blank line after";

  // No series: refused, the editor stays and nothing is written.
  const auto before = testsupport::all_rows({"CON_HLIB", "D_C_HLIB", "ENC_HLIB"});
  SendMessageA(GetDlgItem(window_, E_C_HLIB::kSeries), CB_SETCURSEL, WPARAM(-1), 0);
  EXPECT_FALSE(accept());
  EXPECT_EQ(said(), std::vector<std::string>{deposits::kNoSeries});
  EXPECT_EQ(testsupport::all_rows({"CON_HLIB", "D_C_HLIB", "ENC_HLIB"}), before);

  // A new code, the journal from the lines alone: the bank fields go, the deposit follows.
  select(E_C_HLIB::kSeries, "Depósitos de reservaciones en banco");
  SetWindowTextA(GetDlgItem(window_, E_C_HLIB::kCode), "DX");
  CheckRadioButton(window_, E_C_HLIB::kBankBook, E_C_HLIB::kJournalLines, E_C_HLIB::kJournalLines);
  ASSERT_TRUE(accept()) << (said().empty() ? "" : "refused");
  EXPECT_TRUE(said().empty());
  EXPECT_EQ(table_rows("CON_HLIB", {"CONCEPTO", "TIPO_MOV", "BANCO", "CUENTA", "CONCEP_LIB", "SERIAL", "MODULO"})
                .front(),
            (Row{"DX", "2", "", "", "", "DEP-HB", "09"}));
  EXPECT_EQ(table_rows("ENC_HLIB", {"CONCEPTO"}), (std::vector<Row>{{"DX"}}));
}

TEST_F(ConceptEditorWindowTest, LinesAreTypedRefusedAndDeletedInTheGrid) {
  E_C_HLIB* w = open(kBankConcept, 1);
  ASSERT_NE(w, nullptr);
  // A known account takes its name, and a blank line follows it.
  type_in_line(*w, 2, "CUENTA", "10101");
  EXPECT_TRUE(said().empty());
  EXPECT_EQ(work_column(*w, "CUENTA"), (std::vector<std::string>{"20102", "10101", ""}));
  EXPECT_FALSE(work_column(*w, "DESCRIP")[1].empty());
  type_in_line(*w, 2, "CRED_PORC", "100");
  // An unknown one is said and cleared.
  type_in_line(*w, 3, "CUENTA", "99");
  ASSERT_FALSE(messages_->messages().empty());
  EXPECT_EQ(messages_->messages().back().title, "Informe");
  EXPECT_EQ(said(), std::vector<std::string>{masters::kUnknownAccount});
  EXPECT_EQ(work_column(*w, "CUENTA"), (std::vector<std::string>{"20102", "10101", ""}));
  // Del takes the first line away; Ins puts a blank one before the current.
  key_on_line(*w, 1, VK_DELETE);
  EXPECT_EQ(work_column(*w, "CUENTA"), (std::vector<std::string>{"10101", ""}));
  key_on_line(*w, 2, VK_INSERT);
  EXPECT_EQ(work_column(*w, "CUENTA"), (std::vector<std::string>{"", "10101", ""}));
  ASSERT_TRUE(accept()) << (said().empty() ? "" : "refused");
  std::vector<Row> lines;
  for (const Row& r : table_rows("D_C_HLIB", {"CONCEPTO", "CUENTA", "CRED_PORC"}))
    if (r[0] == "DB") lines.push_back(r);
  EXPECT_EQ(lines, (std::vector<Row>{{"DB", "10101", "100"}}));
}

// The editor on the bank-book concept, written as a picture to look at after a run.
TEST_F(ConceptEditorWindowTest, PictureOfTheEditor) {
  E_C_HLIB* w = open(kBankConcept, 1);
  ASSERT_NE(w, nullptr);
  write_picture(window_, "E_C_HLIB");
}

}  // namespace
