/*
 * Checks the owner-drawn list that fw::QZ_OD_LIST sets up for a list box in a dialog. SetUp gives
 * each test a fresh dialog with the list box 301; after Init the tests drive the list through
 * hwndListe with ordinary list box messages. Its notifications arrive at the dialog procedure,
 * which stores them in the shared commands vector. Drawing is judged by pixel colours, either in a
 * bitmap handed to OnDrawItem or on the window itself.
 */
#include "core/framework/owner_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/framework/app.h"
#include "core/framework/inifiles.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

std::vector<std::pair<int, int>> commands;

INT_PTR CALLBACK record_commands(HWND, UINT msg, WPARAM w, LPARAM) {
  // Keeps the control id and the notification code, such as 301 with LBN_SELCHANGE.
  if (msg == WM_COMMAND) commands.emplace_back(LOWORD(w), HIWORD(w));
  return msg == WM_INITDIALOG;
}

// A bare dialog window with a template list 205 pixels high.
class OwnerListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vector is global, so entries from an earlier test would otherwise carry over.
    commands.clear();
    dlg_ = CreateDialogParamA(GetModuleHandleA(nullptr), "PRUEBA", nullptr, record_commands, 0);
    ASSERT_TRUE(dlg_);
    SetWindowPos(dlg_, nullptr, 20, 20, 320, 300, SWP_NOZORDER);
    // Without LBS_NOTIFY a list box does not report selection changes. LBS_NOINTEGRALHEIGHT keeps
    // the odd height of 205, which Windows would otherwise round to whole rows.
    CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 10, 40, 200, 205, dlg_,
                    reinterpret_cast<HMENU>(301), GetModuleHandleA(nullptr), nullptr);
  }
  void TearDown() override {
    // The handle is null if creating the dialog failed in SetUp, as TearDown runs even then.
    if (dlg_) DestroyWindow(dlg_);
  }
  void fill(fw::QZ_OD_LIST& list, int n) {
    for (int i = 1; i <= n; ++i) {
      SendMessageA(list.hwndListe, LB_ADDSTRING, 0, LPARAM(("Columna " + std::to_string(i)).c_str()));
    }
  }
  HWND dlg_ = nullptr;
};

int height_of(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r.bottom - r.top;
}

TEST_F(OwnerListTest, RowsThatFit) {
  fw::QZ_OD_LIST list;
  ASSERT_TRUE(list.Init(dlg_, 301));
  // 205 / 20 gives 10 whole rows, and the list shrinks to 10 * 20 = 200, dropping the 5 pixels
  // left over.
  EXPECT_EQ(list.nGesamt, 10);
  EXPECT_EQ(height_of(list.hwndListe), 200);
  EXPECT_EQ(GetDlgItem(dlg_, 301), list.hwndListe);
  EXPECT_TRUE(GetWindowLongA(list.hwndListe, GWL_STYLE) & LBS_OWNERDRAWFIXED);
  EXPECT_EQ(SendMessageA(list.hwndListe, LB_GETITEMHEIGHT, 0, 0), 20);

  // With the framework's frame and no 3-D styling the list gets a sunken edge, 2 pixels less.
  testsupport::TempDir dir;
  // The ini file name is shared by the whole process, so it is saved here and put back at the end.
  const std::string saved = fw::DLGGETCENTINIFILENAME();
  fw::DLGSETCENTINIFILENAME((dir.path() / "BANCOS.INI").string());
  {
    // The application object lives in an inner block, so it is gone before the ini name is
    // restored and the folder removed.
    fw::QZ_APP app;
    fw::AppOptions o;
    o.class_name = "QZTESTODLIST";
    o.caption = "Listas";
    o.multi = true;
    ASSERT_TRUE(app.Init(o));
    CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 220, 40, 80, 205, dlg_,
                    reinterpret_cast<HMENU>(302), GetModuleHandleA(nullptr), nullptr);
    fw::QZ_OD_LIST edged;
    ASSERT_TRUE(edged.Init(dlg_, 302));
    EXPECT_EQ(edged.nGesamt, 10);
    EXPECT_EQ(height_of(edged.hwndListe), 198);
    EXPECT_TRUE(GetWindowLongA(edged.hwndListe, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  }
  fw::DLGSETCENTINIFILENAME(saved);
}

TEST_F(OwnerListTest, PagingKeys) {
  fw::QZ_OD_LIST list;
  ASSERT_TRUE(list.Init(dlg_, 301));
  fill(list, 15);
  struct Case {
    const char* name;
    int from;
    WPARAM key;
    int to;
    bool notified;
  };
  // Fifteen entries have the indexes 0 to 14, and ten rows fit. Page down from 1 gives 11; from 11
  // it would give 21 and stops at 14. Page up from 14 gives 4; from 4 it would go below zero and
  // stops at 0.
  const Case cases[] = {
      {"page down by the rows that fit", 1, VK_NEXT, 11, true},
      {"page down stops at the last entry", 11, VK_NEXT, 14, true},
      {"page up", 14, VK_PRIOR, 4, true},
      {"page up stops at the first", 4, VK_PRIOR, 0, true},
      {"end", 3, VK_END, 14, true},
      {"home", 9, VK_HOME, 0, true},
      {"down", 5, VK_DOWN, 6, true},
      {"up at the first entry stays", 0, VK_UP, 0, false},
      {"down at the last entry stays", 14, VK_DOWN, 14, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(list.hwndListe, LB_SETCURSEL, WPARAM(c.from), 0);
    // Cleared after the starting selection is set, so that what is left comes from the key alone.
    commands.clear();
    SendMessageA(list.hwndListe, WM_KEYDOWN, c.key, 1);
    EXPECT_EQ(SendMessageA(list.hwndListe, LB_GETCURSEL, 0, 0), c.to);
    // A key that moves the selection reports it exactly once; one that leaves it in place reports
    // nothing.
    const std::vector<std::pair<int, int>> want =
        c.notified ? std::vector<std::pair<int, int>>{{301, LBN_SELCHANGE}} : std::vector<std::pair<int, int>>{};
    EXPECT_EQ(commands, want);
  }
}

// Draws entry `item` into a bitmap as the list does and counts the pixels of a colour.
int pixels_of(fw::QZ_OD_LIST& list, int item, bool selected, COLORREF colour) {
  const int width = 200, height = 20;
  HDC screen = GetDC(list.hwndListe);
  HDC mem = CreateCompatibleDC(screen);
  // Made from the window's device context because a new memory one holds a monochrome bitmap, and
  // a bitmap made from that would lose the colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(mem, bmp);
  // Fills in by hand what WM_DRAWITEM would carry, so a row can be drawn without the window being
  // shown.
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_LISTBOX;
  d.CtlID = UINT(list.nID);
  d.itemID = UINT(item);
  d.itemAction = ODA_DRAWENTIRE;
  d.itemState = selected ? ODS_SELECTED : 0;
  d.hwndItem = list.hwndListe;
  d.hDC = mem;
  d.rcItem = RECT{0, 0, width, height};
  EXPECT_EQ(list.OnDrawItem(0, LPARAM(&d)), 1);
  int n = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) n += GetPixel(mem, x, y) == colour;
  }
  // A bitmap cannot be deleted while it is selected, so the old one goes back first.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(list.hwndListe, screen);
  return n;
}

TEST_F(OwnerListTest, RowColours) {
  fw::QZ_OD_LIST list;
  // The two numbers are percentages of the client width, turned into column widths in pixels: half
  // of it each.
  ASSERT_TRUE(list.Init(dlg_, 301, {50, 50}));
  RECT client{};
  GetClientRect(list.hwndListe, &client);
  EXPECT_EQ(list.aDBFelder, (std::vector<int>{client.right / 2, client.right / 2}));
  // Tabs separate the columns. The closing !C255 sets the text colour: 255 as a COLORREF has just
  // its low byte set, which is pure red.
  SendMessageA(list.hwndListe, LB_ADDSTRING, 0, LPARAM("Rojo\tSaldo\t!C255"));
  SendMessageA(list.hwndListe, LB_ADDSTRING, 0, LPARAM("Simple\tSaldo"));
  // The entries are found by their text, so the test does not depend on the positions the list
  // gave them.
  const int rojo = int(SendMessageA(list.hwndListe, LB_FINDSTRING, WPARAM(-1), LPARAM("Rojo")));
  const int simple = int(SendMessageA(list.hwndListe, LB_FINDSTRING, WPARAM(-1), LPARAM("Simple")));
  const COLORREF red = RGB(255, 0, 0);
  struct Case {
    const char* name;
    int item;
    bool selected;
    COLORREF colour;
    bool present;
  };
  const Case cases[] = {
      {"the !C colour draws the text", rojo, false, red, true},
      {"an entry without one is not in that colour", simple, false, red, false},
      {"an entry without one in the window text colour", simple, false, GetSysColor(COLOR_WINDOWTEXT), true},
      {"a selected row on the highlight colour", simple, true, GetSysColor(COLOR_HIGHLIGHT), true},
      {"grid lines", simple, false, GetSysColor(COLOR_GRAYTEXT), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pixels_of(list, c.item, c.selected, c.colour) > 0, c.present);
  }
}

TEST_F(OwnerListTest, EmptyRowsBelowTheEntries) {
  fw::QZ_OD_LIST list;
  ASSERT_TRUE(list.Init(dlg_, 301));
  fill(list, 3);
  ShowWindow(dlg_, SW_SHOW);
  UpdateWindow(dlg_);
  // The grid line at the bottom of row 8 (an empty row) appears once the list has drawn them.
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  const auto drawn = [&] {
    HDC dc = GetDC(list.hwndListe);
    // Row 8 ends at y = 159, where its grid line is expected, and y = 145 lies inside it. Testing
    // both keeps an area that is grey all over from passing.
    const COLORREF line = GetPixel(dc, 50, 8 * 20 - 1);
    const COLORREF inside = GetPixel(dc, 50, 7 * 20 + 5);
    ReleaseDC(list.hwndListe, dc);
    return line == grey && inside == GetSysColor(COLOR_WINDOW);
  };
  InvalidateRect(list.hwndListe, nullptr, TRUE);
  // Painting happens while messages are handled, so the pixels are read again and again until they
  // fit or five seconds pass.
  EXPECT_TRUE(testsupport::pump_until(drawn, std::chrono::seconds(5)));
}

}  // namespace
