// The bank-book concepts, the bank settings and the rate review, driven as a user does.

#include "app/masters/concepts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masters/currencies.h"
#include "core/data/company.h"
#include "core/data/locks.h"
#include "tests/app/masters/window_fixture.h"

namespace {

using masters::CONCEPT5;
using masters::DEF_MOV;
using masters_test::add;
using masters_test::field;
using masters_test::kCompany;

// Every test starts with the concepts "01" and "03". The gap and the codes from "05" on are free
// for new entries, and "03" is the second item, index 1, wherever the two are listed in code
// order.
class ConceptsTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    MastersWindowTest::SetUp();
    first_ = add("CONCEPT5", {{"NEGOCIO", kCompany}, {"CONCEPTO", "01"}, {"DESCRIP", "CHEQUES"}});
    add("CONCEPT5", {{"NEGOCIO", kCompany}, {"CONCEPTO", "03"}, {"DESCRIP", "TRANSFERENCIAS"}});
  }
  static constexpr char kEdit[] = "Edición Concepto Libro de Banco";
  // Record number of concept "01", set anew by SetUp. It still identifies the row after a test has
  // changed the code.
  std::uint32_t first_ = 0;
};

TEST_F(ConceptsTest, ANewConceptWithoutDebitOrCreditIsAWithdrawal) {
  CONCEPT5* w = opened(masters::open_CONCEPT5(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wb::window_text(w->hwnd), "Definición de Conceptos");
  EXPECT_EQ(w->nMenuContext, 2853);
  // `tipo` is the expected TIPO: 1 for a debit, 0 for a credit. Code "05" presses neither button
  // and must end with the same 0 as the credit "07".
  struct Case {
    const char* code;
    int radio;  // 0: none
    double tipo;
  } const cases[] = {{"05", 0, 0}, {"06", CONCEPT5::kDebit, 1}, {"07", CONCEPT5::kCredit, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The first function opens the dialog and the second fills it in through its handle. The
    // result is true when the entry is accepted and false when it is refused, as the rename test
    // below relies on.
    EXPECT_TRUE(through_dialog(kEdit, [&] { w->ADD_CONCEPT5(); }, [&](HWND h) {
      testsupport::type_into(GetDlgItem(h, CONCEPT5::kCode), c.code);
      testsupport::type_into(GetDlgItem(h, CONCEPT5::kDescription), "NUEVO");
      // With `radio` at 0 nothing is pressed, so the state in which the dialog opens decides the
      // type.
      if (c.radio) CheckDlgButton(h, c.radio, BST_CHECKED);
    }));
    // The key is the company's part followed by the concept code. The seek also moves the list to
    // the row found, and the next line reads TIPO from there.
    ASSERT_TRUE(w->rows().seek(xb::Value(data::company_key(kCompany) + c.code)));
    EXPECT_EQ(w->rows().get("TIPO").number(), c.tipo);
  }
  // The two concepts of SetUp and the three new ones, in code order: each accepted dialog added
  // exactly one row.
  EXPECT_EQ(shown_codes(*w), (std::vector<std::string>{"01", "03", "05", "06", "07"}));
}

TEST_F(ConceptsTest, ARenameRewritesOnlyTheDepositConcepts) {
  // Both fields hold "01", so the test sees whether the rename reaches the cancellation concept as
  // well as the concept itself.
  const std::uint32_t deposit = add("CON_HLIB", {{"NEGOCIO", kCompany}, {"CONCEP_LIB", "01"}, {"ANULACION", "01"}});
  // A movement already in the bank book. It must keep "01" after the concept has become "05".
  const std::uint32_t movement = add("ENC_LIB", {{"NEGOCIO", kCompany}, {"CONCEPTO", "01"}});
  CONCEPT5* w = opened(masters::open_CONCEPT5(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  // The row is chosen again on each run, since MOD_CONCEPT5 edits whichever row is current.
  const auto modify = [&] {
    w->rows().go_to(first_);
    w->MOD_CONCEPT5();
  };
  EXPECT_TRUE(through_dialog(kEdit, modify, {{CONCEPT5::kDescription, "CHEQUES EMITIDOS"}}));
  EXPECT_TRUE(messages_.messages().empty()) << "its own code is not taken";
  EXPECT_FALSE(through_dialog(kEdit, modify, {{CONCEPT5::kCode, "03"}}));
  EXPECT_EQ(texts(messages_.messages()), std::vector<std::string>{"Código de concepto ya definido..."});
  EXPECT_TRUE(through_dialog(kEdit, modify, {{CONCEPT5::kCode, "05"}}));
  EXPECT_EQ(field("CONCEPT5", first_, "CONCEPTO"), "05");
  EXPECT_EQ(field("CON_HLIB", deposit, "CONCEP_LIB"), "05");
  EXPECT_EQ(field("CON_HLIB", deposit, "ANULACION"), "05");
  EXPECT_EQ(field("ENC_LIB", movement, "CONCEPTO"), "01");
}

TEST_F(ConceptsTest, SettingsCombosFollowTheirEditsAndSavingCreatesTheRow) {
  DEF_MOV* w = opened(masters::open_DEF_MOV(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  HWND h = w->hwnd;
  // A choice in the transfer combo fills its edit.
  SendDlgItemMessageA(h, DEF_MOV::kTransfer, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL does not make a combo notify its parent, so the test sends CBN_SELCHANGE itself,
  // as a user's choice would. Index 1 is the second concept, "03".
  SendMessageA(h, WM_COMMAND, MAKEWPARAM(DEF_MOV::kTransfer, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(h, DEF_MOV::kTransfer)));
  EXPECT_EQ(masters::item_text(h, DEF_MOV::kTransferCode), "03");
  // "03" and Enter in the deposit edit selects concept "03" in its combo.
  testsupport::type_into(GetDlgItem(h, DEF_MOV::kDepositCode), "03");
  // Enter in a dialog arrives as the same IDOK command that "Aceptar" sends, and the two calls in
  // this test are identical. The focus is what tells them apart: in the edit the code is looked up
  // in the combo, on the button the settings are saved.
  SetFocus(GetDlgItem(h, DEF_MOV::kDepositCode));
  SendMessageA(h, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(SendDlgItemMessageA(h, DEF_MOV::kDeposit, CB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(IsWindow(h)) << "Enter in an edit does not save";
  // "Aceptar" with no row of the company: the row is made.
  CheckDlgButton(h, DEF_MOV::kIssuedLegend, BST_CHECKED);
  // The combo index counts from 0 and the stored value from 1: choosing index 2 must give T_CAMBIO
  // 3, as checked at the end.
  SendDlgItemMessageA(h, DEF_MOV::kRate, CB_SETCURSEL, 2, 0);
  SetFocus(GetDlgItem(h, IDOK));
  SendMessageA(h, WM_COMMAND, IDOK, 0);
  drain();
  // The row is read through a table opened here, so the checks see what was written to the data
  // and not what the window shows.
  data::ScopedTable settings(USE(nullptr, "F_CHEQUE", "F_CHEQUE"));
  ASSERT_TRUE(settings->Seek(xb::Value(data::company_key(kCompany))));
  // Both codes are "03" but came by different routes: the deposit was typed into its edit, the
  // transfer was chosen in its combo.
  EXPECT_EQ(xb::rtrim(settings->table().get("DEPOSITO").text_or("")), "03");
  EXPECT_EQ(xb::rtrim(settings->table().get("TRANSFER").text_or("")), "03");
  EXPECT_EQ(settings->table().get("TIPO_LEYE").number(), 1);
  EXPECT_EQ(settings->table().get("T_CAMBIO").number(), 3);
}

TEST_F(ConceptsTest, TheRateReviewWritesTheCompanysRange) {
  add("NEGOCIOS", {{"CODIGO", kCompany}, {"DESCRIP", "Alfa"}});
  // CHECK_MON tells the unit and CANT_MON the amount: 15 days must be stored as 1 and 15, 2 months
  // as 0 and 2.
  struct Case {
    int radio;
    const char* range;
    double check_mon, cant_mon;
  } const cases[] = {{masters::NEG_CAMB::kDays, "15", 1, 15}, {masters::NEG_CAMB::kMonths, "2", 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    // Opened again for each case, because "Aceptar" closes the window.
    masters::NEG_CAMB* w = opened(masters::open_NEG_CAMB(nullptr, kCompany));
    ASSERT_NE(w, nullptr);
    // Checks one button and clears the others from kDays to kMonths, so the choice does not depend
    // on what the window showed when it opened.
    CheckRadioButton(w->hwnd, masters::NEG_CAMB::kDays, masters::NEG_CAMB::kMonths, c.radio);
    testsupport::type_into(GetDlgItem(w->hwnd, masters::NEG_CAMB::kRange), c.range);
    SendMessageA(GetDlgItem(w->hwnd, IDOK), BM_CLICK, 0, 0);
    drain();
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    ASSERT_TRUE(companies->Seek(xb::Value(data::company_key(kCompany))));
    EXPECT_EQ(companies->table().get("CHECK_MON").number(), c.check_mon);
    EXPECT_EQ(companies->table().get("CANT_MON").number(), c.cant_mon);
  }
}

// The buttons pressed as a user does: the button's own click, and the command the button sends
// its dialog. "Aceptar" writes the range and closes; "Cancelar" closes and writes nothing.
TEST_F(ConceptsTest, TheRateReviewAnswersItsButtonsAsTheyAreClicked) {
  const std::uint32_t row =
      testsupport::add_row("NEGOCIOS", {{"CODIGO", xb::Value(kCompany)}, {"DESCRIP", xb::Value("Alfa")}});
  // Click goes through the button control, which then notifies its parent. Command skips the
  // control and hands the window the notification directly, so the two cases test the window's
  // handler by both ways in.
  enum class Press { Click, Command };
  struct Case {
    const char* name;
    int button;
    Press press;
    double check_mon, cant_mon;
  } const cases[] = {
      {"Aceptar clicked", IDOK, Press::Click, 1, 15},
      {"Aceptar's command", IDOK, Press::Command, 1, 15},
      {"Cancelar clicked", IDCANCEL, Press::Click, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The braces end the life of the lock and of the table before the window opens, so that
      // neither stands in its way when "Aceptar" writes the same row.
      data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
      companies->table().go_to(row);
      const data::RecordLock lock(companies);
      // The values 0 and 3 differ from the 1 and 15 that "Aceptar" must write, so a result left by
      // the previous case cannot pass for a new one, and "Cancelar" has something recognisable to
      // leave alone.
      companies->table().put("CHECK_MON", xb::Value(0.0));
      companies->table().put("CANT_MON", xb::Value(3.0));
    }
    masters::NEG_CAMB* w = opened(masters::open_NEG_CAMB(nullptr, kCompany));
    ASSERT_NE(w, nullptr);
    // The handle is copied because the wait below asks about the window after it may have closed,
    // when `w` should no longer be touched.
    HWND window = w->hwnd;
    CheckRadioButton(window, masters::NEG_CAMB::kDays, masters::NEG_CAMB::kMonths, masters::NEG_CAMB::kDays);
    testsupport::type_into(GetDlgItem(window, masters::NEG_CAMB::kRange), "15");
    HWND button = GetDlgItem(window, c.button);
    if (c.press == Press::Click) {
      SendMessageA(button, BM_CLICK, 0, 0);
    } else {
      // Built like a button's own notification: the control id in the low word, BN_CLICKED in the
      // high word and the button's handle in lParam.
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), LPARAM(button));
    }
    // The table is read after the window has gone, so a write made at any point up to its closing
    // is included.
    EXPECT_TRUE(pump_until([&] { return !IsWindow(window); })) << "still open";
    EXPECT_EQ(masters_test::number("NEGOCIOS", row, "CHECK_MON"), c.check_mon);
    EXPECT_EQ(masters_test::number("NEGOCIOS", row, "CANT_MON"), c.cant_mon);
  }
}

}  // namespace
