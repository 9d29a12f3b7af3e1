// The reclassification windows on the demo company, driven by messages: RECL_BAN showing an
// issued cheque and a posted movement, refusing new lines that do not add up, applying them with
// "Aceptar", closing with "Salir"; RECL_BA2 listing the change and showing its lines.
#include "app/cheques/reclassification.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/bankbook/movement_posting.h"
#include "app/cheques/cheque_posting.h"
#include "core/data/date_time.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/cheques/cheque_documents.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"
#include "tests/support/win_test.h"

namespace {

using cheques::RECL_BA2;
using cheques::RECL_BAN;
using cheques::ReclassSource;
using testsupport::Row;

// Extends the shared cheque table list by value, so other users of cheque_tables() don't see the
// extra names. The tests read E_CA_LIB and D_CA_LIB back as the headers and the lines of the
// recorded changes.
std::vector<std::string> window_tables() {
  std::vector<std::string> t = cheque_test::cheque_tables();
  for (const char* more : {"E_CA_LIB", "D_CA_LIB", "TMP_AS1", "DET_LIB2", "DET_AS2", "PENC_LI",
                           "PDET_LI", "PDET_LI2"}) {
    t.push_back(more);
  }
  return t;
}

// Fixture owning the demo company, the windows a test opens and the last cheque issued. Helpers
// such as item(), press() and put_lines() work on whatever open() stored, so open() has to come
// first, and issue() before it when a cheque is needed.
class ReclassificationWindowTest : public uitest::FrameTest {
 public:
  // The company must be in use before the CONCEPT5 rows are changed. "SUP" set here is also the
  // user name that the history test expects on the change it posts.
  void SetUp() override {
    uitest::FrameTest::SetUp();
    folder_ = std::make_unique<testsupport::DemoCompany>(window_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    for (const char* code : {"CH", "DP"}) {
      // A failed ASSERT in SetUp keeps the test body from running, so no test starts with these
      // rows unchanged.
      ASSERT_TRUE(testsupport::set_rows_field("CONCEPT5", "CONCEPTO", code, "R_INICIO", xb::Value(9999)));
      ASSERT_TRUE(testsupport::set_rows_field("CONCEPT5", "CONCEPTO", code, "R_FINAL", xb::Value(9999)));
    }
  }
  // Releases in dependency order: windows first, then the open tables, then the folder holding
  // their files. The base class goes last because it was set up first.
  void TearDown() override {
    for (HWND w : {window_, history_window_}) {
      // Either handle may be null or belong to a window the test already closed; IsWindow is false
      // for both.
      if (IsWindow(w)) DestroyWindow(w);
    }
    drain();
    ui::forget_closed_windows();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }
  // The condition is never true, so the 30 ms limit ends the pumping. This gives queued messages
  // time to be handled when there is no particular state to wait for.
  static void drain() { testsupport::pump_until([] { return false; }, std::chrono::milliseconds(30)); }

  // The demo cheque of 100 on one line of 50101; its number and record.
  void issue() {
    cheques::ChequeDocument doc = cheque_test::hundred_cheque();
    std::optional<std::string> number;
    {
      // The inner scope ends the posting object before ENC_CHEQ is searched for the new record.
      cheques::ChequePosting posting;
      number = posting.PROCESS_ASIENTO(doc);
    }
    // A failure here leaves only this helper; the calling test carries on with an empty cheque_
    // and record_ 0.
    ASSERT_TRUE(number);
    cheque_ = xb::alltrim(*number);
    record_ = testsupport::record_where("ENC_CHEQ", "CHEQUE", cheque_);
  }

  RECL_BAN* open(ReclassSource source, std::uint32_t record) {
    form_ = cheques::open_reclassification(frame_.hwnd, source, record);
    // The handle is copied so that a test can still ask IsWindow(window_) after the form has
    // closed, without going through form_.
    window_ = form_ ? form_->hwnd : nullptr;
    drain();
    return form_;
  }
  HWND item(int id) const { return GetDlgItem(window_, id); }
  std::string text(int id) const { return masters::item_text(window_, id); }
  void press(int id) {
    // Sent straight to the dialog, so the handler has run when SendMessageA returns; drain() then
    // takes care of anything it posted.
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)));
    drain();
  }
  // New lines put into the lower grid's rows from the first one.
  void put_lines(const std::vector<std::pair<const char*, double>>& lines, const char* flow) {
    dbf::Table& w = form_->work();
    // Always starts at record 1, so a second call overwrites the first. With {60, 30} and then
    // {60, 40}, record 2 goes from 30 to 40 and the sum from 90 to 100. Rows beyond the given
    // lines keep what they had.
    std::uint32_t rec = 1;
    for (const auto& [account, debit] : lines) {
      w.go_to(rec++);
      // Each record is locked before its fields are put, and committed before the lock is
      // released.
      w.rlock(w.recno());
      w.put("CUENTA_CON", xb::Value(account));
      w.put("DEBITO", xb::Value(debit));
      w.put("FLUJO", xb::Value(flow));
      w.put("MONEDA", xb::Value("01"));
      w.commit();
      w.unlock(w.recno());
    }
    // The fields were written directly to the work table, not typed into the grid, so the form's
    // lines are recounted once all rows are in.
    form_->lines().recount();
  }
  // The records a grid shows, in their rows.
  static std::vector<std::uint32_t> shown_records(ui::KX_BROWSE& grid) {
    std::vector<std::uint32_t> out;
    for (int r = 0; r < grid.rows(); ++r) {
      // Record number 0 means that the row shows no record, and it is skipped.
      if (const auto rec = grid.navigator().row_recno(r)) out.push_back(rec);
    }
    return out;
  }
  // A field of the records a grid shows.
  static std::vector<std::string> shown_field(ui::KX_BROWSE& grid, dbf::Table& table,
                                              const char* field) {
    std::vector<std::string> out;
    for (const std::uint32_t rec : shown_records(grid)) {
      // Moves the record pointer of the table passed in and leaves it on the last record shown.
      // The table may be a separate opening of the grid's file, since record numbers are the same
      // in both.
      table.go_to(rec);
      const std::string value = testsupport::field_text(table, field);
      // Blank values are dropped, so the result can be shorter than the number of rows and empty
      // entry lines don't count.
      if (!value.empty()) out.push_back(value);
    }
    return out;
  }
  static std::vector<Row> cheque_lines(const std::string& cheque) {
    std::vector<Row> out;
    for (const Row& r : testsupport::table_rows("DET_CHEQ", {"CHEQUE", "CUENTA_CON", "DEBITO"})) {
      if (r[0] == cheque) out.push_back({r[1], r[2]});
    }
    return out;
  }
  void take_picture(HWND window, const char* name) {
    SetWindowPos(frame_.hwnd, HWND_TOP, 0, 0, 1100, 800, 0);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    // RDW_UPDATENOW paints the window and its children before the call returns, so the picture
    // doesn't catch a half-drawn window.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    drain();
    const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / name;
    // Must stop on failure, because file_size throws when the file doesn't exist. The size check
    // only rules out a nearly empty file; the content is left to the eye.
    ASSERT_TRUE(testsupport::write_window_picture(window, file));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    std::cout << "picture: " << file.string() << "\n";
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  RECL_BAN* form_ = nullptr;
  HWND window_ = nullptr;
  HWND history_window_ = nullptr;
  std::string cheque_;
  std::uint32_t record_ = 0;
};

// The cheque shown, the caller disabled; lines that do not add up refused with the window kept;
// 60 + 40 applied with "Aceptar", the window closed and the caller enabled again.
TEST_F(ReclassificationWindowTest, ChequeReclassifiedFromTheWindow) {
  issue();
  ASSERT_NE(open(ReclassSource::Cheque, record_), nullptr);
  EXPECT_FALSE(IsWindowEnabled(frame_.hwnd)) << "the caller waits";
  const std::pair<int, std::string> shown[] = {
      {RECL_BAN::kDate, xb::dtoc(xb::make_date(2026, 12, 20))},
      {RECL_BAN::kNumber, cheque_},
      {RECL_BAN::kNumberLabel, "#Chk:"},
      {RECL_BAN::kAmount, "100.00"},
      {RECL_BAN::kBankName, "Banco Nacional de Costa Rica"},
      {RECL_BAN::kApplication, xb::dtoc(XDATE())},
  };
  for (const auto& [id, expected] : shown) {
    SCOPED_TRACE(id);
    EXPECT_EQ(xb::alltrim(text(id)), expected);
  }
  EXPECT_EQ(shown_field(form_->old_grid(), form_->old_work(), "CUENTA_CON"),
            std::vector<std::string>{"50101"});
  EXPECT_EQ(shown_field(form_->old_grid(), form_->old_work(), "DEBITO").front(), "100");

  SetWindowTextA(item(RECL_BAN::kApplication), xb::dtoc(xb::make_date(2027, 1, 15)).c_str());
  // 60 + 30 = 90 against the cheque's 100, so "Aceptar" has to refuse.
  put_lines({{"50102", 60}, {"50101", 30}}, "OPE3");
  press(RECL_BAN::kAccept);
  ASSERT_FALSE(messages_.messages().empty());
  EXPECT_EQ(messages_.messages().back().text, cheques::kReclassSumsDiffer);
  EXPECT_TRUE(IsWindow(window_)) << "a refusal keeps the window";
  EXPECT_EQ(cheque_lines(cheque_), (std::vector<Row>{{"50101", "100"}}));

  put_lines({{"50102", 60}, {"50101", 40}}, "OPE3");
  // The earlier refusal is still in the list, so an accepted change is recognised by the count not
  // growing.
  const std::size_t said = messages_.messages().size();
  press(RECL_BAN::kAccept);
  // Waits on the handle instead of a fixed time, as the window may close through messages still
  // queued.
  ASSERT_TRUE(pump_until([&] { return !IsWindow(window_); }));
  EXPECT_EQ(messages_.messages().size(), said);
  EXPECT_EQ(cheque_lines(cheque_), (std::vector<Row>{{"50102", "60"}, {"50101", "40"}}));
  EXPECT_TRUE(IsWindowEnabled(frame_.hwnd)) << "the caller enabled again";
}

// "Salir" closes without a change; a movement reads "#Mov :" and its own lines.
TEST_F(ReclassificationWindowTest, MovementShownAndLeftUnchanged) {
  bankbook::MovementDocument deposit = cheque_test::hundred_deposit();
  std::optional<std::string> number;
  {
    bankbook::MovementPosting posting;
    number = posting.PROCESS_ASIENTO(deposit);
  }
  ASSERT_TRUE(number);
  const std::string movement = xb::alltrim(*number);
  const std::uint32_t record = testsupport::record_where("ENC_LIB", "MOVIMIENTO", movement);
  ASSERT_NE(open(ReclassSource::Movement, record), nullptr);
  EXPECT_EQ(xb::alltrim(text(RECL_BAN::kNumberLabel)), "#Mov :");
  EXPECT_EQ(xb::alltrim(text(RECL_BAN::kNumber)), movement);
  EXPECT_EQ(shown_field(form_->old_grid(), form_->old_work(), "CREDITO"),
            (std::vector<std::string>{"100"}));
  // Takes the lines of the whole table, so a change to any other movement would show up as well.
  const auto before = testsupport::table_rows("DET_LIB", {"MOVIMIENTO", "CUENTA_CON", "CREDITO"});
  press(RECL_BAN::kLeave);
  ASSERT_TRUE(pump_until([&] { return !IsWindow(window_); }));
  EXPECT_EQ(testsupport::table_rows("DET_LIB", {"MOVIMIENTO", "CUENTA_CON", "CREDITO"}), before);
  // No header in E_CA_LIB means that leaving recorded no change in the history.
  EXPECT_TRUE(testsupport::table_rows("E_CA_LIB", {"MOVIMIENTO"}).empty());
  EXPECT_TRUE(IsWindowEnabled(frame_.hwnd));
}

// The history lists the change; a double click shows its lines as they were and as they
// became; another change hides them again.
TEST_F(ReclassificationWindowTest, HistoryListsTheChange) {
  issue();
  {
    cheques::ReclassificationPosting posting;
    // Posts without the window, splitting the 100 into 60 + 40; index_n numbers the new lines from
    // 1.
    ASSERT_TRUE(posting.PROCESAR(
        ReclassSource::Cheque, record_,
        {{.cuenta_con = "50102", .debito = 60, .flujo = "OPE3", .index_n = 1},
         {.cuenta_con = "50101", .debito = 40, .flujo = "OPE3", .index_n = 2}},
        xb::make_date(2027, 1, 15)));
  }
  // An earlier change of the same cheque, without lines.
  testsupport::add_row("E_CA_LIB", {{"NEGOCIO", xb::Value("DEMO")},
                                    {"MOVIMIENTO", xb::Value(cheque_)},
                                    {"BANCO", xb::Value("BNCR")},
                                    {"CUENTA", xb::Value("CC-200-001")},
                                    {"FECHA", xb::Value(xb::make_date(2026, 12, 21))},
                                    {"HORA", xb::Value("08:00:00")},
                                    {"USUARIO", xb::Value("OTRO")}});
  RECL_BA2* history = cheques::open_reclassification_history(frame_.hwnd, ReclassSource::Cheque, record_);
  ASSERT_NE(history, nullptr);
  history_window_ = history->hwnd;
  drain();
  // A separate opening of the file, used to read the fields of the records whose numbers the grid
  // gives. ScopedTable limits it to this test.
  data::ScopedTable changes(USE(nullptr, "E_CA_LIB", "E_CA_LIB"));
  EXPECT_EQ(shown_field(history->changes(), changes->table(), "USUARIO"),
            (std::vector<std::string>{"SUP", "OTRO"}));
  EXPECT_FALSE(history->change_shown());
  EXPECT_FALSE(IsWindowVisible(history->originals().hWnd()));

  // A double click on the first row.
  SendMessageA(history->changes().hWnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 30));
  drain();
  // The double click was sent at client point (40, 30), which has to fall on the first row, the
  // "SUP" change; the lines expected below belong to it.
  ASSERT_TRUE(history->change_shown());
  EXPECT_TRUE(IsWindowVisible(history->originals().hWnd()));
  EXPECT_TRUE(IsWindowVisible(history->news().hWnd()));
  data::ScopedTable lines(USE(nullptr, "D_CA_LIB", "D_CA_LIB"));
  EXPECT_EQ(shown_field(history->originals(), lines->table(), "CUENTA_CON"),
            (std::vector<std::string>{"50101"}));
  // The new lines come in the order they were posted, while the originals hold the single line the
  // cheque was issued with.
  EXPECT_EQ(shown_field(history->news(), lines->table(), "CUENTA_CON"),
            (std::vector<std::string>{"50102", "50101"}));
  // Taken now because both lower grids are visible only while a change is shown.
  take_picture(history_window_, "RECL_BA2.bmp");

  // Down to the other change: both hidden.
  SendMessageA(history->changes().hWnd(), WM_KEYDOWN, VK_DOWN, 0);
  drain();
  EXPECT_FALSE(history->change_shown());
  EXPECT_FALSE(IsWindowVisible(history->news().hWnd()));
}

// The window on the demo cheque with new lines, written as a picture to look at after a run.
TEST_F(ReclassificationWindowTest, PictureOfTheWindow) {
  issue();
  ASSERT_NE(open(ReclassSource::Cheque, record_), nullptr);
  put_lines({{"50102", 60}, {"50101", 40}}, "OPE3");
  // put_lines() bypasses the grid, so it is refreshed to show the new lines in the picture.
  // Nothing is accepted here, and TearDown destroys the window.
  form_->grid().REFRESHALL();
  take_picture(window_, "RECL_BAN.bmp");
}

}  // namespace
