// A framework dialog with the browse's window over 40 records (CODE "C00001".., NUM 10 x the
// number, orders CODE and NUM), for the tests of the browse's window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/data/tables.h"
#include "core/framework/errlog.h"
#include "core/ui/browse/browse_window.h"
#include "tests/core/framework/test_frame.h"
#include "tests/core/ui/grid/grid_fixture.h"
#include "tests/core/ui/grid/grid_window.h"
#include "tests/support/win_test.h"

namespace browsetest {

// The dialog's control that the browse takes over; RecordingDialog uses the same id to pick out
// its commands.
constexpr int kListId = 700;

// The grid tests' table, opened in the program's workspace (the one the browse's data side
// works on) and closed with the fixture.
class WorkspaceTable {
 public:
  // Builds the table in a folder of its own and leaves it in CODE order on the first record, where
  // the browse starts. MONTO and ACTIVO are never filled.
  explicit WorkspaceTable(const std::vector<gridtest::Row>& rows) {
    path_ = (dir_ / "BROWT.DBF").string();
    dbf::Workspace::create(path_, {{"CODE", 'C', 6, 0}, {"NUM", 'N', 6, 0}, {"FECHA", 'D', 8, 0}, {"MONTO", 'N', 12, 2}, {"ACTIVO", 'L', 1, 0}});
    dbf::OpenOptions exclusive;
    exclusive.shared = false;
    area_ = data::workspace().use(path_, exclusive);
    table().create_tag("CODE", "CODE");
    table().create_tag("NUM", "NUM");
    for (const auto& r : rows) {
      table().append_blank();
      table().put("CODE", xb::Value(r.code));
      table().put("NUM", xb::Value(r.num));
      // A day number made from NUM, so each different NUM gives a different date: 10 gives day
      // 2460010.
      table().put("FECHA", xb::Value(xb::Date(2460000 + std::int32_t(r.num))));
    }
    table().commit();
    table().set_order("CODE");
    table().go_top();
  }
  // The body runs before the members are destroyed, so the table is closed before its folder goes.
  ~WorkspaceTable() { data::workspace().close(area_); }
  // A copy would close the same work area a second time.
  WorkspaceTable(const WorkspaceTable&) = delete;
  WorkspaceTable& operator=(const WorkspaceTable&) = delete;
  dbf::Table& table() { return *data::workspace().table(area_); }

 private:
  testsupport::TempDir dir_;
  std::string path_;
  int area_ = 0;
};

// A dialog that keeps the browse's messages to it.
class RecordingDialog : public fw::QZ_WDIALOG {
 public:
  struct Received {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  // Only records: returning nullopt leaves each message unanswered by this override. WM_COMMAND
  // lies below WM_USER, so it never enters received; the list's notification codes go to commands
  // instead.
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg >= WM_USER) received.push_back({msg, w, l});
    if (msg == WM_COMMAND && LOWORD(w) == kListId) commands.push_back(HIWORD(w));
    return std::nullopt;
  }
  // Returns copies in order of arrival, so a test can check both how often a message came and in
  // what order.
  std::vector<Received> of(UINT msg) const {
    std::vector<Received> out;
    for (const auto& r : received) {
      if (r.msg == msg) out.push_back(r);
    }
    return out;
  }
  std::vector<Received> received;
  std::vector<WORD> commands;
};

class BrowseWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frame is built before SetUp runs, so boxes raised while it was starting are reported
    // here as failures, with their text.
    for (const auto& m : frame_.boxes.messages()) ADD_FAILURE() << m.title << ": " << m.text;
    ASSERT_TRUE(frame_.ok);
    // The tests share one thread and its message queue, so a quit left over from one could end a
    // loop in the next.
    fwtest::drop_pending_quit();
  }
  void TearDown() override {
    // The window is destroyed while browse_ and table_ still exist, as the members go only after
    // TearDown.
    if (dlg_.hwnd) DestroyWindow(dlg_.hwnd);
  }
  void open_dialog(const char* templ = "BROWSEPRUEBA") {
    ASSERT_TRUE(dlg_.Init(nullptr, templ));
    SetWindowPos(dlg_.hwnd, HWND_TOP, 20, 20, 520, 380, SWP_SHOWWINDOW);
    // The list starts 40 pixels down in the dialog, which leaves room above it for the column
    // titles that title_point aims at.
    SetWindowPos(GetDlgItem(dlg_.hwnd, kListId), nullptr, 40, 40, 380, 230, SWP_NOZORDER);
  }
  // CODE, NUM and FECHA.
  static std::vector<ui::grid::ColumnDesc> table_columns() {
    return {gridtest::field_column("CODE", 'C', 70, "Código"), gridtest::field_column("NUM", 'N', 60, "Monto"),
            gridtest::field_column("FECHA", 'D', 80, "Fecha")};
  }
  // The dialog must be open first, because InitTable attaches to its control. Painting is pumped
  // before the return, so tests start from a drawn browse.
  void open_table(std::vector<ui::grid::ColumnDesc> cols, const ui::QZ_BROWSE::Options& o = {},
                  const char* templ = "BROWSEPRUEBA") {
    open_dialog(templ);
    ASSERT_TRUE(browse_.InitTable(dlg_, kListId, table_.table().area(), std::move(cols), o));
    pump_paint();
  }
  void pump_paint() { gridtest::pump_paint(dlg_.hwnd, browse_.hWnd()); }
  std::string row_text(int row) {
    const LRESULT n = SendMessageA(browse_.hWnd(), LB_GETTEXTLEN, WPARAM(row), 0);
    // A row that does not exist gives a negative length, which max turns into an empty text. The
    // extra byte takes the terminator that LB_GETTEXT writes: a text of 6 characters needs 7 bytes
    // and is then cut back to 6.
    std::string s(std::size_t(std::max<LRESULT>(n, 0)) + 1, '\0');
    SendMessageA(browse_.hWnd(), LB_GETTEXT, WPARAM(row), LPARAM(s.data()));
    s.resize(std::size_t(std::max<LRESULT>(n, 0)));
    return s;
  }
  std::vector<std::uint32_t> page() {
    std::vector<std::uint32_t> out;
    for (int r = 0; r < browse_.rows(); ++r) {
      // Rows without a record are left out, so the result can be shorter than rows().
      if (const auto rec = browse_.navigator().row_recno(r)) out.push_back(rec);
    }
    return out;
  }
  // The dialog point on the title of the column at screen position `position`.
  LPARAM title_point(int position) {
    const RECT l = browse_.list_rect();
    // Positions count from 1 and column_starts from 0. The 6 pixels lead inside the title, away
    // from the column's edge.
    const int x = l.left + GetSystemMetrics(SM_CYBORDER) + browse_.column_starts()[std::size_t(position - 1)] + 6;
    return MAKELPARAM(x, l.top - 4);
  }
  void click_title(int position) {
    // The titles lie above the list, in the dialog's own area, so the clicks go to the dialog.
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, 0, title_point(position));
    SendMessageA(dlg_.hwnd, WM_LBUTTONUP, 0, title_point(position));
  }
  void key(WPARAM vk, bool ctrl = false) { gridtest::press_key(browse_.hWnd(), vk, ctrl); }
  bool has_colour(HWND h, const RECT& r, COLORREF colour) { return gridtest::has_colour(h, r, colour); }
  static std::string error_log() {
    // Binary mode keeps the bytes and line ends as written; a log that does not exist gives an
    // empty text.
    std::ifstream in(fw::errlog_path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The order of these members matters: the frame is built first, then the table, the dialog and
  // the browse, and they are destroyed in reverse, so the browse goes before the dialog and table
  // it works on.
  fwtest::TestFrame frame_{"BROWSETESTFRAME", "Browse"};
  WorkspaceTable table_{gridtest::numbered_rows(40)};
  RecordingDialog dlg_;
  ui::QZ_BROWSE browse_;
};

}  // namespace browsetest
