// The automatic bank-book movement windows on the demo company, driven by messages: the
// launcher's buttons for the company's templates (at most 80), the form filled from its
// template with the fields the template fixes disabled, and a posting through the form with its
// voucher printed at once, the form closed and the launcher enabled again; the voucher of an
// account without accounting detail on "PDF".

#include "app/bankbook/automatic_movement_windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/framework/dialog.h"
#include "core/ui/kept_windows.h"
#include "core/winbridge/binding.h"
#include "platform/xbase/text.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"
#include "tests/support/win_test.h"

namespace {

using bankbook::DET_LIB;
using bankbook::LIB_AUTO;
using testsupport::Row;

xb::Value t(const std::string& s) { return xb::Value(s); }

// Each test runs on a fresh demo company. Templates must be added before open_launcher, because
// the launcher gives out its buttons from the rows it finds; click(n) then presses a button and
// answers the form it brought up. Printing is replaced by a record in printed_, unless a test
// opens the launcher itself.
class AutomaticMovementWindowsTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    // A skip in the base class is no fatal failure, so the line above lets it through; going on
    // would set up a company for a test that does not run.
    if (IsSkipped()) return;
    // Kept here and put back below, so that the frame stays the application's window whatever
    // use_demo_company does with this global.
    HWND frame = XAPPHANDLE;
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{
        "NEGOCIOS", "F_CHEQUE", "ENTIDA", "CUEN_LIB", "CONCEPT5", "LIGAS",    "DET_LIGA", "CUENTAS",  "ENC_LIB",
        "DET_LIB",  "DET_LIB3", "DET_LIB4", "MES_LIB4", "ENC_AS", "DET_AS",   "DET_AS2",  "CLAS_CON", "T_CAMBIO",
        "MONEDAS",  "SERIALES", "BAD_SRLS", "LOG_ROLL", "SALDOS", "DET_PRES", "FAC_PRES", "DET_PRE3", "ENC_PRES",
        "F_INV",    "DET_AS4",  "E_LIB_AU", "D_LIB_AU", "T_LIB_B", "HECHOPOR"});
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame;
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    for (const char* code : {"DP", "ND"}) {
      testsupport::set_rows_field("CONCEPT5", "CONCEPTO", code, "R_INICIO", xb::Value(9999));
      testsupport::set_rows_field("CONCEPT5", "CONCEPTO", code, "R_FINAL", xb::Value(9999));
    }
  }
  void TearDown() override {
    // Windows go first, with a pump for the messages they posted, since the launcher works on a
    // table; then the tables are closed, and after that the folder object is released.
    ui::close_kept_windows();
    testsupport::pump_until([] { return false; }, std::chrono::milliseconds(30));
    data::workspace().close_all();
    folder_.reset();
    printtest::FrameTest::TearDown();
  }
  // One header row and two lines of 60 and 40. `flags` become extra fields of the header. The
  // first line alone carries a comment and a document number, which the form tests expect to see
  // in the description and document fields.
  static void add_template(const std::string& code, std::vector<std::pair<std::string, int>> flags = {},
                           const std::string& first_document = "ND-5001") {
    std::vector<std::pair<std::string, xb::Value>> fields = {
        {"NEGOCIO", t("DEMO")}, {"CODIGO", t(code)},        {"DESCRIP", t("Plantilla " + code)},
        {"CONCEPTO", t("ND")},  {"BANCO", t("BNCR")},       {"CUENTA", t("CC-200-001")},
        {"MONEDA", t("01")}};
    for (const auto& [name, value] : flags) fields.push_back({name, xb::Value(value)});
    testsupport::add_row("E_LIB_AU", fields);
    testsupport::add_row("D_LIB_AU", {{"NEGOCIO", t("DEMO")}, {"CODIGO", t(code)}, {"CUENTA", t("50101")},
                                      {"DEBITO", xb::Value(60.0)}, {"COMENTARIO", t("Cargo " + code)},
                                      {"DOCUMENTO", t(first_document)}, {"MONEDA", t("01")}});
    testsupport::add_row("D_LIB_AU", {{"NEGOCIO", t("DEMO")}, {"CODIGO", t(code)}, {"CUENTA", t("50103")},
                                      {"DEBITO", xb::Value(40.0)}, {"MONEDA", t("01")}});
  }
  // The condition is never true, so messages are pumped for the full 30 ms.
  static void drain() { testsupport::pump_until([] { return false; }, std::chrono::milliseconds(30)); }
  DET_LIB* open_launcher() {
    launcher_ = bankbook::open_DET_LIB(frame_.hwnd, "DEMO");
    // The recorder takes the place of printing and keeps company and record numbers for the test
    // to compare. A launcher that failed to open is answered as null, for the caller's assertion.
    if (launcher_) {
      launcher_->set_voucher([this](HWND, const std::string& company, const std::vector<std::uint32_t>& records) {
        printed_.push_back({company, records});
      });
    }
    drain();
    return launcher_;
  }
  // The button of template n (from 1), clicked.
  LIB_AUTO* click(int n) {
    // Buttons count from 1 and their ids run on from kFirstButton, so button 1 has kFirstButton
    // itself. The command goes straight to the launcher, without mouse input.
    const HWND b = GetDlgItem(launcher_->hwnd, DET_LIB::kFirstButton + n - 1);
    SendMessageA(launcher_->hwnd, WM_COMMAND, MAKEWPARAM(DET_LIB::kFirstButton + n - 1, BN_CLICKED),
                 reinterpret_cast<LPARAM>(b));
    drain();
    const HWND shown = testsupport::find_shown_window("Movimientos Libro Banco Automáticos");
    return shown ? dynamic_cast<LIB_AUTO*>(wb::bound<fw::QZ_WDIALOG>(shown)) : nullptr;
  }
  // Enter in a field of the form: the default button's command with the focus there.
  static void enter(LIB_AUTO& form, int id) {
    SetFocus(GetDlgItem(form.hwnd, id));
    drain();
    // A failed assertion leaves this helper but not the test, which goes on with its next check.
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), id) << "the field takes the focus";
    SendMessageA(form.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    drain();
  }
  static std::string text(HWND dialog, int id) { return masters::item_text(dialog, id); }
  static bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  std::string last_message() const { return messages_.messages().empty() ? "" : messages_.messages().back().text; }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  data::MessageRecorder messages_;
  DET_LIB* launcher_ = nullptr;
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> printed_;
};

// The demo's template and 80 more: 80 buttons in code order, the 81st template gets none; with
// fewer templates the buttons without one are disabled and open nothing.
TEST_F(AutomaticMovementWindowsTest, EightyButtonsForTheCompanysTemplates) {
  for (int i = 1; i <= 80; ++i) {
    char code[8];
    // The two digits make the codes sort as text in number order. COMISION comes before them, so
    // button n shows T(n - 1) and the eightieth shows T79.
    std::snprintf(code, sizeof code, "T%02d", i);
    add_template(code);
  }
  ASSERT_NE(open_launcher(), nullptr);
  const HWND w = launcher_->hwnd;
  EXPECT_EQ(text(w, DET_LIB::kFirstButton), "COMISION Comisión bancaria mensual");
  EXPECT_EQ(text(w, DET_LIB::kFirstButton + 1), "T01 Plantilla T01");
  EXPECT_EQ(text(w, DET_LIB::kFirstButton + 79), "T79 Plantilla T79");
  for (int n = 1; n <= DET_LIB::kButtons; ++n) EXPECT_TRUE(enabled(w, DET_LIB::kFirstButton + n - 1)) << n;
  EXPECT_EQ(testsupport::find_shown_window("T80 Plantilla T80"), nullptr);
  EXPECT_EQ(launcher_->code_of(80), "T79");
  EXPECT_EQ(launcher_->T_LIB_B->table().record_count(), 80u);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, DET_LIB::kLeave)));
  EXPECT_FALSE(enabled(w, DET_LIB::kLeave));

  // The launcher as a picture to look at after a run.
  SetWindowPos(frame_.hwnd, HWND_TOP, 0, 0, 1100, 800, 0);
  SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  // RDW_UPDATENOW paints before the call returns, so the picture taken below shows the finished
  // window.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  drain();
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "DET_LIB.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(w, file));
  std::cout << "picture: " << file.string() << "\n";
}

TEST_F(AutomaticMovementWindowsTest, ButtonsWithoutTemplateAreDisabled) {
  add_template("UNO");
  ASSERT_NE(open_launcher(), nullptr);
  const HWND w = launcher_->hwnd;
  // COMISION has the first button and UNO the second; the third, kFirstButton + 2, is the first
  // without a template.
  EXPECT_TRUE(enabled(w, DET_LIB::kFirstButton + 1));
  EXPECT_FALSE(enabled(w, DET_LIB::kFirstButton + 2));
  EXPECT_EQ(text(w, DET_LIB::kFirstButton + 2), "");
  EXPECT_EQ(launcher_->press(3), nullptr);
}

// The form shows its template; each PER_ flag disables its field.
TEST_F(AutomaticMovementWindowsTest, TheTemplateFillsTheFormAndItsFlagsDisableFields) {
  // A field of 0 matches none of the four controls checked in the loop, so the row without a flag
  // expects them enabled.
  const struct Case {
    const char* flag;
    int field;  // 0: none disabled
  } cases[] = {{"", 0},
               {"PER_FECHA", LIB_AUTO::kDate},
               {"PER_T_CAM", LIB_AUTO::kRate},
               {"PER_COMENT", LIB_AUTO::kDescription},
               {"PER_DOCUM", LIB_AUTO::kDocument}};
  int n = 1;  // the demo's template takes the first button
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    // The code takes n before it grows and the click uses it after: F1 sits on button 2, F2 on
    // button 3. Templates of earlier rounds stay, and F codes sort after COMISION.
    const std::string code = std::string("F") + std::to_string(n);
    std::vector<std::pair<std::string, int>> flags;
    if (*c.flag) flags.push_back({c.flag, 1});
    add_template(code, flags);
    ++n;
    ASSERT_NE(open_launcher(), nullptr);
    LIB_AUTO* form = click(n);
    ASSERT_NE(form, nullptr);
    const HWND f = form->hwnd;
    EXPECT_FALSE(IsWindowEnabled(launcher_->hwnd)) << "the launcher waits for the form";
    EXPECT_EQ(text(f, LIB_AUTO::kKind), "Plantilla " + code);
    EXPECT_EQ(text(f, LIB_AUTO::kBank), "BNCR");
    EXPECT_EQ(text(f, LIB_AUTO::kAccount), "CC-200-001");
    EXPECT_EQ(text(f, LIB_AUTO::kRate), "1.00");
    EXPECT_EQ(text(f, LIB_AUTO::kDescription), "Cargo " + code);
    EXPECT_EQ(text(f, LIB_AUTO::kDocument), "ND-5001");
    EXPECT_FALSE(enabled(f, LIB_AUTO::kConceptCombo));
    EXPECT_FALSE(enabled(f, LIB_AUTO::kKind));
    // One condition covers both sides: the flagged field must be disabled and the other three must
    // stay enabled.
    for (int id : {LIB_AUTO::kDate, LIB_AUTO::kRate, LIB_AUTO::kDescription, LIB_AUTO::kDocument})
      EXPECT_EQ(enabled(f, id), id != c.field) << id;
    // Closing the windows lets the next round open a launcher with the template added meanwhile.
    ui::close_kept_windows();
    drain();
  }
}

// Amount typed and Enter walked to "Aceptar": the question, the movement posted, its voucher at
// once, the form closed and the launcher enabled again.
TEST_F(AutomaticMovementWindowsTest, PostingThroughTheFormPrintsAndCloses) {
  add_template("BANCO");
  ASSERT_NE(open_launcher(), nullptr);
  LIB_AUTO* form = click(1);  // before the demo's COMISION in code order
  ASSERT_NE(form, nullptr);
  // The handle is copied because the test asks about the window after it has closed, when the form
  // object may be gone.
  const HWND f = form->hwnd;
  const std::size_t posted = testsupport::table_rows("ENC_LIB", {"MOVIMIENTO"}).size();
  // From here each Enter must move the focus one field on: date, amount, rate, description,
  // document and at last the accept button. The message in a failure helps to show what held the
  // form back.
  enter(*form, LIB_AUTO::kDate);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), LIB_AUTO::kAmount) << last_message();
  testsupport::type_into(GetDlgItem(f, LIB_AUTO::kAmount), "1000");
  drain();  // the field takes its digits from posted messages
  EXPECT_EQ(text(f, LIB_AUTO::kAmount), "1,000.00");
  enter(*form, LIB_AUTO::kAmount);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), LIB_AUTO::kRate) << last_message();
  enter(*form, LIB_AUTO::kRate);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), LIB_AUTO::kDescription) << last_message();
  enter(*form, LIB_AUTO::kDescription);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), LIB_AUTO::kDocument) << last_message();
  enter(*form, LIB_AUTO::kDocument);
  ASSERT_EQ(GetDlgCtrlID(GetFocus()), LIB_AUTO::kAccept) << last_message();
  // Drops boxes shown earlier, so that the comparison below sees what the accept button brought
  // up.
  boxes_.clear();
  SendMessageA(f, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  drain();
  EXPECT_EQ(boxes_, std::vector<std::string>{bankbook::kAutomaticQuestion});
  const auto rows = testsupport::table_rows("ENC_LIB", {"MOVIMIENTO", "MONTO", "DOCUMENTO", "DESCRIP"});
  ASSERT_EQ(rows.size(), posted + 1) << last_message();
  EXPECT_EQ(rows.back(), (Row{"LB000006", "1000", "ND-5001", "Cargo BANCO"}));
  ASSERT_EQ(printed_.size(), 1u);
  EXPECT_EQ(printed_[0].second, std::vector<std::uint32_t>{testsupport::record_where("ENC_LIB", "MOVIMIENTO",
                                                                                     "LB000006")});
  // The window may outlive the command that closed it, so the test pumps messages for up to five
  // seconds until it is gone.
  EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(f); }, std::chrono::seconds(5))) << "the form closes";
  EXPECT_TRUE(IsWindowEnabled(launcher_->hwnd)) << "the launcher is enabled again";
  EXPECT_TRUE(IsWindow(launcher_->hwnd));
}

// An account without accounting detail: the header and the balance, and the voucher on "PDF"
// without column titles or counterpart lines.
TEST_F(AutomaticMovementWindowsTest, WithoutDetailTheVoucherShowsHeaderAndBankSideOnly) {
  add_template("BANCO");
  // The template posts to this account, so the switch must be in place before the movement is
  // processed.
  ASSERT_TRUE(testsupport::set_rows_field("CUEN_LIB", "CUENTA", "CC-200-001", "DETALLE", t("N")));
  const std::size_t lines = testsupport::table_rows("DET_LIB", {"MOVIMIENTO"}).size();
  // Opened without open_launcher, which would put its recorder in place of the real voucher
  // printing.
  launcher_ = bankbook::open_DET_LIB(frame_.hwnd, "DEMO");
  ASSERT_NE(launcher_, nullptr);
  drain();
  LIB_AUTO* form = click(1);
  ASSERT_NE(form, nullptr);
  SetFocus(GetDlgItem(form->hwnd, LIB_AUTO::kAmount));
  testsupport::type_into(GetDlgItem(form->hwnd, LIB_AUTO::kAmount), "250");
  drain();
  // Set up before PROCESAR, because the printer dialog appears inside that call and has to be
  // answered while it runs.
  printtest::DialogHand hand("Impresoras", [](HWND dlg) {
    printtest::choose_printer(dlg, "PDF");
    printtest::press(dlg, IDOK);
  });
  const auto before = testsupport::printed_files();
  ASSERT_TRUE(form->PROCESAR()) << last_message();
  const std::filesystem::path pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string printed = testsupport::pdf_text(pdf);
  SCOPED_TRACE(printed);
  for (const char* shown : {"COMPROBANTE DE MOVIMIENTO BANCARIO", "Ref.: LB000006", "250.00", "Cargo BANCO",
                            "Recibido Conforme:"})
    EXPECT_NE(printed.find(shown), std::string::npos) << shown;
  // 50101 is the account of the template's first line and would show up if counterpart lines were
  // printed.
  EXPECT_EQ(printed.find("50101"), std::string::npos) << "no counterpart lines";
  // The count taken before posting must still hold: nothing is added to DET_LIB.
  EXPECT_EQ(testsupport::table_rows("DET_LIB", {"MOVIMIENTO"}).size(), lines);
}

}  // namespace
