// The print formats window and its editor driven by messages: the list of the company's formats,
// a new format starting "Vertical" and "Pequeña", every check box and position stored and shown
// again, a code taken twice refused, and "Borrar Formato" after its question.
#include "app/cashflow/format_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/cashflow/statement_print.h"
#include "core/data/messages.h"
#include "core/ui/kept_windows.h"
#include "core/winbridge/handles.h"
#include "tests/app/cashflow/flow_frame.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/app/cashflow/window_steps.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"

namespace {

using namespace flowtest;
using cashflow::E_F_FLUJO;
using cashflow::F_FLUJO;
using testsupport::Row;

// Fixture for the tests below: SetUp stores one format for the test company and one for another,
// open() puts the list window in w_, and the other helpers read or drive that window. They
// dereference w_ unchecked, so a test must first assert that open() returned a window.
class FormatWindowTest : public FlowFrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FlowFrameTest::SetUp());
    // A skip raised in the base SetUp only returns from that function and is not a fatal failure,
    // so the assertion above lets it through. Without this return the rows would still be added in
    // a skipped test.
    if (IsSkipped()) return;
    testsupport::add_row("F_FLUJO", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("F1")}, {"DESCRIP", t("Formato uno")},
                                     {"ACUMULADO", n(1)}, {"SIZE_ACUM", n(40)}});
    // A row of another company: it must not appear in the list, and it must survive a delete made
    // for the test company.
    testsupport::add_row("F_FLUJO", {{"NEGOCIO", t("BETA")}, {"CODIGO", t("F9")}, {"DESCRIP", t("Otra empresa")}});
  }
  void TearDown() override {
    // The editor is cancelled before the base teardown, because a test that stopped at a failed
    // assertion can leave it open with the list disabled. The order of the conditions matters: w_
    // is dereferenced only while window_ is still a live window.
    if (w_ && IsWindow(window_) && w_->editor_window()) press(w_->editor_window(), E_F_FLUJO::kCancel);
    FlowFrameTest::TearDown();
    ui::forget_closed_windows();
  }
  F_FLUJO* open() {
    w_ = cashflow::open_F_FLUJO(frame_.hwnd, kCompany);
    if (w_) window_ = w_->hwnd;
    return w_;
  }
  std::vector<Row> shown() { return grid_rows(w_->grid().hWnd()); }
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    // A row without cells gives "" instead of being dropped, so the result has one entry per grid
    // row and a stray empty row fails the comparison.
    for (const Row& r : shown()) out.push_back(r.empty() ? "" : r[0]);
    return out;
  }
  // Returns a null handle after a non-fatal failure, since gtest's fatal assertions cannot be used
  // in a function that returns a value. Callers that go on to use the handle assert it themselves.
  HWND editor() {
    HWND h = w_->editor_window();
    EXPECT_NE(h, nullptr) << "no editor open";
    return h;
  }
  static bool checked(HWND h, int id) { return IsDlgButtonChecked(h, id) == BST_CHECKED; }
  // BM_CLICK acts like a user's click, so the parent gets its BN_CLICKED notification as well,
  // which setting the check state directly would not send.
  static void check(HWND h, int id) { SendMessageA(GetDlgItem(h, id), BM_CLICK, 0, 0); }
  // Moves the window's own table to the row, which is the one MOD_FORMATO and DEL_FORMATO then act
  // on. Codes are trimmed before comparing; if none matches, the table stays at end of file and
  // the test is marked failed but continues.
  void go_to_code(const std::string& code) {
    dbf::Table& t = w_->rows();
    for (t.go_top(); !t.eof(); t.skip(1))
      if (xb::alltrim(t.get("CODIGO").text_or("")) == code) return;
    ADD_FAILURE() << "no row " << code;
  }
  // Messages pile up for the whole test and are not cleared between steps, so later checks count
  // the earlier refusals too.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& m : messages_.messages()) out.push_back(m.text);
    return out;
  }

  F_FLUJO* w_ = nullptr;
  data::MessageRecorder messages_;
};

TEST_F(FormatWindowTest, AFormatIsAddedShownAgainAndRefusedTwice) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(w_->nMenuContext, 3701);
  for (const char* method : {"ADD_FORMATO", "MOD_FORMATO", "DEL_FORMATO"}) EXPECT_TRUE(w_->METHOD(method)) << method;
  EXPECT_EQ(shown(), (std::vector<Row>{{"F1", "Formato uno"}}));

  w_->ADD_FORMATO();
  HWND h = editor();
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(IsWindowEnabled(w_->hwnd)) << "the list waits for the editor";
  EXPECT_TRUE(checked(h, E_F_FLUJO::kPortrait));
  EXPECT_TRUE(checked(h, E_F_FLUJO::kSmall));
  EXPECT_FALSE(checked(h, E_F_FLUJO::kShown1));
  // Typed in lower case on purpose: the list and the stored format are expected to have "F2".
  testsupport::type_into(GetDlgItem(h, E_F_FLUJO::kCode), "f2");
  testsupport::type_into(GetDlgItem(h, E_F_FLUJO::kDescription), "Doce meses");
  // One box of each kind, in different columns: year to date, current month, month -12.
  check(h, E_F_FLUJO::kShown1);
  // The control IDs of each kind run consecutively by column, so kPercent1 + 1 is the second
  // column's box and is read back below as columns[1].percent.
  check(h, E_F_FLUJO::kPercent1 + 1);
  check(h, E_F_FLUJO::kBudget1 + 2);
  check(h, E_F_FLUJO::kBudgetPercent1 + 3);
  check(h, E_F_FLUJO::kDist1 + 13);
  type_number(GetDlgItem(h, E_F_FLUJO::kSize1), "10");
  type_number(GetDlgItem(h, E_F_FLUJO::kSize1 + 13), "85");
  type_number(GetDlgItem(h, E_F_FLUJO::kDescSize), "30");
  type_number(GetDlgItem(h, E_F_FLUJO::kComPos), "90");
  check(h, E_F_FLUJO::kShowCom);
  check(h, E_F_FLUJO::kLandscape);
  check(h, E_F_FLUJO::kExtraSmall);
  press(h, E_F_FLUJO::kAccept);
  drain();
  // front() on an empty list is no risk here: gtest evaluates the streamed text only when the
  // expectation fails, and then there is a message.
  EXPECT_TRUE(messages().empty()) << messages().front();
  EXPECT_EQ(w_->editor_window(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(w_->hwnd));
  EXPECT_EQ(codes(), (std::vector<std::string>{"F1", "F2"}));

  // What the statement reads of it.
  const auto f = cashflow::read_special_format(kCompany, "F2");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->descrip, "Doce meses");
  EXPECT_TRUE(f->columns[0].shown);
  EXPECT_TRUE(f->columns[1].percent);
  EXPECT_TRUE(f->columns[2].budget);
  EXPECT_TRUE(f->columns[3].budget_percent);
  EXPECT_TRUE(f->columns[13].dist);
  // Column 1 had only its percent box checked, so this shows that the kinds are stored
  // independently of each other.
  EXPECT_FALSE(f->columns[1].shown);
  EXPECT_EQ(f->columns[0].size, 10);
  EXPECT_EQ(f->columns[13].size, 85);
  EXPECT_EQ(f->desc_size, 30);
  EXPECT_EQ(f->com_pos, 90);
  EXPECT_TRUE(f->show_com);
  EXPECT_EQ(f->orient, 1);
  EXPECT_EQ(f->letra, 2);

  // Shown again as stored.
  go_to_code("F2");
  w_->MOD_FORMATO();
  h = editor();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(wb::window_text(GetDlgItem(h, E_F_FLUJO::kCode)), "F2");
  EXPECT_TRUE(checked(h, E_F_FLUJO::kShown1));
  EXPECT_TRUE(checked(h, E_F_FLUJO::kPercent1 + 1));
  EXPECT_TRUE(checked(h, E_F_FLUJO::kDist1 + 13));
  // The neighbour of the checked box must stay clear, which would catch an index shifted by one
  // column.
  EXPECT_FALSE(checked(h, E_F_FLUJO::kDist1 + 12));
  EXPECT_EQ(wb::window_text(GetDlgItem(h, E_F_FLUJO::kSize1 + 13)), "85");
  EXPECT_TRUE(checked(h, E_F_FLUJO::kLandscape));
  EXPECT_FALSE(checked(h, E_F_FLUJO::kPortrait));
  EXPECT_TRUE(checked(h, E_F_FLUJO::kExtraSmall));
  // Renamed onto the other format's code: refused, the editor stays open, nothing changed.
  testsupport::type_into(GetDlgItem(h, E_F_FLUJO::kCode), "F1");
  press(h, E_F_FLUJO::kAccept);
  EXPECT_EQ(messages(), std::vector<std::string>{cashflow::kFormatCodeTaken});
  // The same handle is expected, so the editor was neither closed nor replaced by a new one.
  EXPECT_EQ(w_->editor_window(), h);
  // A blank code: refused too.
  testsupport::type_into(GetDlgItem(h, E_F_FLUJO::kCode), "");
  press(h, E_F_FLUJO::kAccept);
  // One message from the taken code plus one from the blank code.
  EXPECT_EQ(messages().size(), 2u);
  EXPECT_EQ(w_->editor_window(), h);
  press(h, E_F_FLUJO::kCancel);
  drain();
  EXPECT_EQ(codes(), (std::vector<std::string>{"F1", "F2"}));
  EXPECT_TRUE(IsWindowEnabled(w_->hwnd));
}

// Deletes the row the table stands on and then checks three things: the question was asked once,
// the list is empty, and the format can no longer be read.
TEST_F(FormatWindowTest, DeleteAsksFirst) {
  ASSERT_NE(open(), nullptr);
  go_to_code("F1");
  w_->DEL_FORMATO();
  EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kDeleteFormat});
  EXPECT_TRUE(codes().empty());
  EXPECT_FALSE(cashflow::read_special_format(kCompany, "F1").has_value());
  EXPECT_TRUE(cashflow::read_special_format("BETA", "F9").has_value()) << "another company's format stays";
}

// The editor over the list, on the stored format, as a picture to look at after a run.
TEST_F(FormatWindowTest, PictureOfTheEditor) {
  ASSERT_NE(open(), nullptr);
  go_to_code("F1");
  w_->MOD_FORMATO();
  HWND h = editor();
  ASSERT_NE(h, nullptr);
  SetWindowPos(frame_.hwnd, HWND_TOP, 0, 0, 1200, 800, 0);
  SetWindowPos(w_->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  // Placed last so that it lies on top, and 480 pixels to the right so that part of the list stays
  // visible. SWP_NOSIZE makes Windows ignore the zero width and height.
  SetWindowPos(h, HWND_TOP, 480, 0, 0, 0, SWP_NOSIZE);
  RedrawWindow(frame_.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The condition is never true, so the wait ends only by its 50 ms limit.
  testsupport::pump_until([] { return false; }, std::chrono::milliseconds(50));
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "E_FORM_FLUJO.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(frame_.hwnd, file));
  std::cout << "picture: " << file.string() << "\n";
}

}  // namespace
