/*
 * Opens the column chooser dialog on a fake grid, sends it commands as a user would, and reads
 * back the list boxes, the INI keys and the grid's state. FakeGrid hands out the columns and
 * counts the reset messages that arrive at its list window, while the fixture points the framework
 * at an INI file in a temporary folder. The dialog's results land in that file, so the checks read
 * it with the Windows API and not through the dialog.
 */
#include "core/framework/column_chooser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/inifiles.h"
#include "core/framework/resources.h"
#include "platform/resmodule/module.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

using Column = fw::ChooserGrid::Column;

// The grid as the chooser sees it, with a list window that counts the messages it gets.
class FakeGrid : public fw::ChooserGrid {
 public:
  FakeGrid() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &FakeGrid::proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QZTESTGRIDLIST";
    RegisterClassA(&wc);
    list_ = CreateWindowExA(0, "QZTESTGRIDLIST", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    resets = 0;
  }
  ~FakeGrid() override { DestroyWindow(list_); }
  std::vector<Column> initial_columns() const override { return initial; }
  std::vector<Column> shown_columns() const override { return shown; }
  std::string browser_name() const override { return "CHEQUES1"; }
  HWND list_window() const override { return list_; }
  bool edit_mode() const override { return false; }
  void show_column(int) override {}
  void chooser_closed() override { closed = true; }

  std::vector<Column> initial = {{100, "Fecha", 1}, {80, "Fecha Pago", 2}, {0, "Oculta", 3}, {60, "Importe", 4}};
  // Fecha is shown at 120 though its initial width is 100, so a test can tell which of the two
  // widths was written.
  std::vector<Column> shown = {{120, "Fecha", 1}, {60, "Importe", 4}};
  bool closed = false;
  // Static because the window procedure has no grid object to reach. All grids share it, so it is
  // set back to 0 in the constructor and before each case.
  static int resets;

 private:
  static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == fw::kMsgColumnsReset) ++resets;
    return DefWindowProcA(h, m, w, l);
  }
  HWND list_ = nullptr;
};
int FakeGrid::resets = 0;

std::vector<std::string> items(HWND list) {
  std::vector<std::string> out;
  const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[128] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
    out.push_back(text);
  }
  return out;
}

std::vector<std::string> ticked(HWND list) {
  std::vector<std::string> out;
  const auto all = items(list);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0) out.push_back(all[i]);
  }
  return out;
}

class ColumnChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fw::DLGGETINIFILENAME();
    ini_ = (dir_.path() / "USUARIO.INI").string();
    fw::DLGSETINIFILENAME(ini_);
    ASSERT_TRUE(module_);
  }
  void TearDown() override { fw::DLGSETINIFILENAME(saved_); }

  bool open(fw::SpaltenDlg& dlg) {
    return dlg.Init(nullptr, "SpaltenDlg", HINSTANCE(module_.handle()), "CHEQUES1", nullptr, &grid_, 7);
  }
  std::string key(const char* section, const std::string& name) {
    char value[128] = {};
    GetPrivateProfileStringA(section, name.c_str(), "<none>", value, sizeof value, ini_.c_str());
    return value;
  }
  // Ticks as a click would: LB_SETSEL sends no notification, so the selection change is reported
  // to the dialog by hand, with the caret on the changed entry. The entry must match a list text
  // including its trailing blank; a text not found gives -1, which LB_SETSEL takes as the whole
  // list.
  void tick(fw::SpaltenDlg& dlg, const std::string& entry, bool on) {
    HWND all = GetDlgItem(dlg.hwnd, 102);
    const int at = int(SendMessageA(all, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(entry.c_str())));
    SendMessageA(all, LB_SETSEL, on, at);
    SendMessageA(all, LB_SETCARETINDEX, WPARAM(at), FALSE);
    SendMessageA(dlg.hwnd, WM_COMMAND, MAKEWPARAM(102, LBN_SELCHANGE), LPARAM(all));
  }

  testsupport::TempDir dir_;
  std::string saved_, ini_;
  fw::ResourceModule module_{resmodule::kFileName};
  FakeGrid grid_;
};

TEST_F(ColumnChooserTest, OpensWithBothLists) {
  fw::SpaltenDlg dlg;
  ASSERT_TRUE(open(dlg));
  HWND shown = GetDlgItem(dlg.hwnd, 101), all = GetDlgItem(dlg.hwnd, 102);
  EXPECT_EQ(items(shown), (std::vector<std::string>{"Fecha ", "Importe "}));
  EXPECT_EQ(items(all), (std::vector<std::string>{"Fecha ", "Fecha Pago ", "Importe "}));  // width 0 in neither
  EXPECT_EQ(ticked(all), (std::vector<std::string>{"Fecha ", "Importe "}));
  EXPECT_EQ(GetDlgItemInt(dlg.hwnd, 105, nullptr, FALSE), 2u);
  EXPECT_EQ(GetDlgItemInt(dlg.hwnd, 106, nullptr, FALSE), 3u);
  char caption[128] = {};
  GetWindowTextA(dlg.hwnd, caption, sizeof caption);
  EXPECT_EQ(std::string(caption), "Columnas - CHEQUES1");
  EXPECT_TRUE(GetWindowLongA(all, GWL_STYLE) & LBS_SORT);
}

TEST_F(ColumnChooserTest, ApplyWritesTheKeys) {
  // visible holds one digit per initial column, in the grid's order: "1001" means that Fecha and
  // Importe are shown, Fecha Pago and Oculta are not.
  struct Case {
    const char* name;
    std::vector<Column> shown;
    std::vector<std::pair<std::string, bool>> ticks;
    int command;
    const char* visible;
    std::vector<std::string> keys;  // SpalteX1, 2, ... as written
  };
  // The column's initial number goes in the low word and its width in the high word: packed(1,
  // 120) is 120 * 65536 + 1 = 7864321.
  const auto packed = [](int initial, int width) { return std::to_string(std::uint32_t(MAKELONG(initial, width))); };
  const Case cases[] = {
      {"shown columns with their current widths", {{120, "Fecha", 1}, {60, "Importe", 4}}, {}, 112, "1001",
       {packed(1, 120), packed(4, 60)}},
      {"a ticked column in initial order", {{60, "Importe", 4}, {120, "Fecha", 1}}, {{"Fecha Pago ", true}}, 112,
       "1101", {packed(1, 120), packed(2, 80), packed(4, 60)}},
      {"a title that only begins like another is another column", {{80, "Fecha Pago", 2}}, {}, 112, "0100",
       {packed(2, 80)}},
      {"unticked", {{120, "Fecha", 1}, {60, "Importe", 4}}, {{"Fecha ", false}}, 1, "0001", {packed(4, 60)}},
      {"none", {{120, "Fecha", 1}}, {}, 104, "0000", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, keys left by the case before could spoil the checks, as when a case with three
    // SpalteX keys is followed by one that expects a single key.
    DeleteFileA(ini_.c_str());
    grid_.shown = c.shown;
    FakeGrid::resets = 0;
    fw::SpaltenDlg dlg;
    ASSERT_TRUE(open(dlg));
    for (const auto& [entry, on] : c.ticks) tick(dlg, entry, on);
    if (c.command == 104) {
      // 104 empties the selection, but the keys are checked after 112 has applied it.
      SendMessageA(dlg.hwnd, WM_COMMAND, 104, 0);
      EXPECT_EQ(GetDlgItemInt(dlg.hwnd, 105, nullptr, FALSE), 0u);
      SendMessageA(dlg.hwnd, WM_COMMAND, 112, 0);
    } else {
      SendMessageA(dlg.hwnd, WM_COMMAND, c.command, 0);
    }
    EXPECT_EQ(key("CHEQUES1", "Spalten"), c.visible);
    for (std::size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(key("CHEQUES1", "SpalteX" + std::to_string(i + 1)), c.keys[i]);
    // The key after the last expected one must be absent, so the numbering ends where the shown
    // columns end; with none shown even SpalteX1 is missing.
    EXPECT_EQ(key("CHEQUES1", "SpalteX" + std::to_string(c.keys.size() + 1)), "<none>");
    EXPECT_EQ(FakeGrid::resets, 1);
    EXPECT_EQ(!IsWindow(dlg.hwnd), c.command == 1);
  }
}

TEST_F(ColumnChooserTest, ReopensWhereItWasClosed) {
  {
    fw::SpaltenDlg dlg;
    ASSERT_TRUE(open(dlg));
    SetWindowPos(dlg.hwnd, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(dlg.hwnd, WM_COMMAND, 113, 0);
    EXPECT_FALSE(IsWindow(dlg.hwnd));
    EXPECT_TRUE(grid_.closed);
  }
  EXPECT_EQ(key("CHEQUES1", "x"), "150");
  EXPECT_EQ(key("CHEQUES1", "y"), "120");
  // The first dialog object is gone by now, so the position reaches this one through the INI file.
  fw::SpaltenDlg again;
  ASSERT_TRUE(open(again));
  RECT r{};
  GetWindowRect(again.hwnd, &r);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 120);
}

}  // namespace
