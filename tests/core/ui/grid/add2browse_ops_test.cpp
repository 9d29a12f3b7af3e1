/*
 * Drives an ADD2BROWSE mixin on a real grid window and checks what reaches the grid, the table and
 * a separate window that is told about marks. The fixture creates that window and strips the
 * grid's callbacks; each test then sets its mixin up with BROWMARKS or SIMPLEBROWSE before it
 * sends clicks, keys or commands. Input goes in as window messages, so results that travel through
 * the message queue have to be pumped before they are compared. Most checks run as tables of cases
 * on one grid, and several of those cases start from the state the case before them left.
 */
#include <gtest/gtest.h>

#include "core/data/session.h"
#include "core/framework/app.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/subclass.h"
#include "tests/core/ui/grid/grid_window.h"
#include "tests/support/demo_company.h"

namespace {

// Global because a window procedure gets no pointer to the fixture. Each entry is the wParam and
// lParam of one notice: the record number, then 1 for marked or 0 for unmarked.
std::vector<std::pair<WPARAM, LPARAM>> g_marks;

// Records mark notices in order of arrival and still hands each message to the default procedure,
// which window creation depends on.
LRESULT CALLBACK record_marks(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == ui::kMsgMarkChanged) g_marks.emplace_back(w, l);
  return DefWindowProcA(h, msg, w, l);
}

// Popup menus opened meanwhile; each is closed at once.
int g_menus = 0;

// A WH_CALLWNDPROC hook sees a sent message before its window does. An open popup menu runs its
// own message loop, so the right click that opened it would not return by itself; the Escape
// posted here waits in the queue until that loop reads it and closes the menu.
LRESULT CALLBACK close_menus(int code, WPARAM w, LPARAM l) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
  if (code == HC_ACTION && m->message == WM_INITMENUPOPUP) {
    ++g_menus;
    PostMessageA(m->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  }
  return CallNextHookEx(nullptr, code, w, l);
}

// The grid of the window tests with a mixin the test sets up itself; marks go to a window of
// the test.
class ADD2BROWSEOpsTest : public gridtest::GridWindowTest {
 protected:
  // A fatal failure inside the base set-up returns from that function alone, so the wrapper is
  // what stops this one from going on without a grid.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GridWindowTest::SetUp());
    g_marks.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = record_marks;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "GRIDOPSMARKS";
    // From the second test on, this registration fails because the class already exists, and the
    // result is ignored: the first registration keeps serving. The name has to stay unique in the
    // process, or the windows would get another class's procedure.
    RegisterClassA(&wc);
    notified_ = CreateWindowExA(0, "GRIDOPSMARKS", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    reset_blocks();
  }
  // The callbacks a mixin of an earlier case left on the grid.
  void reset_blocks() {
    // Cases that build a local mixin call this first, so that each set-up starts from a grid
    // without callbacks and a result cannot come from the previous case's mixin.
    grid_.Nub_Block = nullptr;
    grid_.Nub_Click_Block = nullptr;
    grid_.Button_Block = nullptr;
    grid_.key_Block = nullptr;
  }
  // Sends what a real button click would send to its parent. The search window must be open, as
  // its pointer is used without a check.
  void press(int id) {
    const HWND w = mixin_.search_window()->hwnd;
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(w, id)));
  }
  // The refresh setting is global and would carry over into later tests, so it is emptied here.
  // The base class tears down last, after the window it knows nothing of is gone.
  void TearDown() override {
    DestroyWindow(notified_);
    XREFRESH_BROWSE.reset();
    GridWindowTest::TearDown();
  }
  // The set-up shared by most tests: order 1 is the tag CODE, order 2 the tag NUM, and marks are
  // told to the test's window. Callers change single fields of the returned copy.
  ui::ADD2BROWSE::BrowMarksArgs sorted() {
    ui::ADD2BROWSE::BrowMarksArgs a;
    a.orders = {{1, "CODE"}, {2, "NUM"}};
    a.notify = notified_;
    return a;
  }
  // The nub lies left of the list, so the click goes to the dialog. Rounding the half width up
  // keeps a nub of 1 pixel reachable: (1 + 1) / 2 gives 1 pixel left of the list, where 1 / 2
  // would give 0 and land inside it. Rows count from 0, so row 2 is the third record shown.
  void click_nub(int row) {
    const RECT l = grid_.list_rect();
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(l.left - (grid_.nub_width() + 1) / 2, l.top + 2 + row * grid_.row_height() + 3));
  }
  // Columns count from 1 here and from 0 in column_starts(). The point lies 4 pixels above the
  // list, in the title line, which belongs to the dialog.
  void click_title(int col) {
    const RECT l = grid_.list_rect();
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(l.left + grid_.column_starts()[std::size_t(col - 1)] + 10, l.top - 4));
  }
  // What type-to-search typed into the open search window, "" when none is open.
  std::string searched() {
    char buf[64] = {};
    if (ui::SEARCHOB* w = mixin_.search_window()) GetDlgItemTextA(w->hwnd, 500, buf, sizeof buf);
    return buf;
  }
  // Does nothing when no search window is open, so cases can call it whatever their outcome was.
  void close_search() {
    if (ui::SEARCHOB* w = mixin_.search_window()) SendMessageA(w->hwnd, WM_COMMAND, IDCANCEL, 0);
  }
  std::vector<std::uint32_t> shown() {
    std::vector<std::uint32_t> r;
    for (int i = 0; i < grid_.rows(); ++i) r.push_back(grid_.navigator().row_recno(i));
    return r;
  }

  // A list of its own, for the tests that destroy theirs.
  struct OwnList {
    // Members are destroyed in reverse order: the mixin goes first, then the grid, then the
    // dialog, so neither of the later ones is gone while an earlier-destroyed one still refers to
    // it.
    fw::QZ_WDIALOG dlg;
    ui::KX_BROWSE grid;
    ui::ADD2BROWSE mixin;
  };
  // Returns false before the mixin is set up if the dialog or the grid cannot be created, so
  // callers have to assert the result before they use the parts.
  bool open(OwnList& own) {
    if (!own.dlg.Init(nullptr, "GRIDPRUEBA")) return false;
    if (!own.grid.Init(own.dlg, gridtest::kListId, &table_.table(), {gridtest::field_column("CODE", 'C', 70, "C")}, {})) {
      return false;
    }
    own.mixin.BROWMARKS(own.grid, table_.table(), sorted());
    return true;
  }

  HWND notified_ = nullptr;
  // Constructed with the fixture but not attached to the grid; a test that uses it has to call
  // BROWMARKS or SIMPLEBROWSE first.
  ui::ADD2BROWSE mixin_;
};

using Notices = std::vector<std::pair<WPARAM, LPARAM>>;

// The requested width decides both the nub drawn and whether clicks mark: 0 becomes 5 with marks,
// 14 stays 14, and 1 stays 1 but ignores the click on record 3.
TEST_F(ADD2BROWSEOpsTest, SimpleBrowseMarksUnlessTheNubIsOnePixel) {
  struct Case {
    const char* name;
    int asked, width;
    bool marks;
  } cases[] = {
      {"no width: the narrowest nub, with marks", 0, 5, true},
      {"a wide nub", 14, 14, true},
      {"a nub of 1 pixel has no marks", 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_marks.clear();
    reset_blocks();
    ui::ADD2BROWSE mixin;
    mixin.SIMPLEBROWSE(grid_, table_.table(), notified_, false, c.asked);
    EXPECT_EQ(grid_.nub_width(), c.width);
    click_nub(2);
    // The notice arrives through the queue. Where none is expected, the 200 ms give a wrong one
    // time to show up, since an immediate check would pass without proving anything.
    testsupport::pump_until([] { return !g_marks.empty(); }, std::chrono::milliseconds(c.marks ? 2000 : 200));
    EXPECT_EQ(g_marks, (c.marks ? Notices{{3, 1}} : Notices{}));
    EXPECT_EQ(mixin.GET_MARKS(), c.marks ? std::vector<std::uint32_t>{3} : std::vector<std::uint32_t>{});
  }
}

// The hook stays installed for the whole test and counts menus; the count is reset just before the
// right click, so it covers that click alone.
TEST_F(ADD2BROWSEOpsTest, SimpleBrowseHasTheMenuButNoSearchNorTimer) {
  fwtest::ThreadHook hook(WH_CALLWNDPROC, close_menus);
  struct Case {
    const char* name;
    bool no_menu;
    int menus;
  } cases[] = {{"with the menu", false, 1}, {"without it", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_blocks();
    ui::ADD2BROWSE mixin;
    mixin.SIMPLEBROWSE(grid_, table_.table(), notified_, c.no_menu);
    g_menus = 0;
    SendMessageA(grid_.hWnd(), WM_RBUTTONDOWN, MK_RBUTTON, cell_point(1, 1));
    EXPECT_EQ(g_menus, c.menus);
    key('B');
    testsupport::pump_until([&] { return mixin.search_window() != nullptr; }, std::chrono::milliseconds(200));
    EXPECT_EQ(mixin.search_window(), nullptr);
    // No refresh timer of its own.
    EXPECT_FALSE(KillTimer(grid_.hWnd(), ui::kRefreshTimer));
  }
  // A sortable list has one.
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  // KillTimer succeeds only if the window has a timer with that id, so it doubles as a probe for
  // the timer. It also removes it.
  EXPECT_TRUE(KillTimer(grid_.hWnd(), ui::kRefreshTimer));
}

// The seek at set-up drops characters from the end until a key matches: "C0002Z" fails, "C0002"
// finds C00020, record 20. With a scope the first key goes in front, so "5" behind "C0001" seeks
// C00015. If even the last character fails, the scope's first record is taken, as with "Z" in
// "C0003", which gives record 30.
TEST_F(ADD2BROWSEOpsTest, SeekAtSetUpShortensTheTextUntilFound) {
  struct Case {
    const char* name;
    std::string text, scope;
    std::uint32_t found;
  } cases[] = {
      {"found as it is", "C00025", "", 25},
      {"the last character dropped", "C0002Z", "", 20},
      {"down to the first character", "CX9", "", 1},
      {"behind the scope's first key", "5", "C0001", 15},
      {"nothing of it: the scope's first record", "Z", "C0003", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_blocks();
    ui::ADD2BROWSE mixin;
    auto a = sorted();
    a.seek_text = c.text;
    if (!c.scope.empty()) a.first_key = xb::Value(c.scope);
    mixin.BROWMARKS(grid_, table_.table(), a);
    EXPECT_EQ(grid_.current_record(), c.found);
    // The record found must also be the first row shown, not merely the current one somewhere in
    // the view.
    EXPECT_EQ(grid_.navigator().row_recno(0), c.found);
    EXPECT_EQ(table_.table().recno(), c.found);
  }
}

// Without go-top the mixin reports order 2 as active while the table stays on CODE, no title is
// tinted and record 5 stays current. The case with go-top has to come second, because it changes
// the table's order and record.
TEST_F(ADD2BROWSEOpsTest, SetUpWithoutGoTopOnlyNotesTheOrder) {
  grid_.scroll(ui::grid::ScrollMode::Absolute, 5);
  ASSERT_EQ(grid_.current_record(), 5u);
  struct Case {
    const char* name;
    bool go_top;
    std::string tag;
    int tinted;
    std::uint32_t current;
  } cases[] = {
      {"without go-top: the table's order and record stay", false, "CODE", 0, 5},
      {"with it: the default order from the top", true, "NUM", 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_blocks();
    ui::ADD2BROWSE mixin;
    auto a = sorted();
    a.default_order = 2;
    a.go_top = c.go_top;
    mixin.BROWMARKS(grid_, table_.table(), a);
    EXPECT_EQ(mixin.active_order(), 2);
    EXPECT_EQ(table_.table().order_name(), c.tag);
    EXPECT_EQ(grid_.OrderColNum, c.tinted);
    EXPECT_EQ(grid_.current_record(), c.current);
  }
}

// Logs which callbacks each way of searching runs. Choosing an order runs the one before, seeking
// a saved text or scanning runs the one after, and a search begun by a typed key runs both.
TEST_F(ADD2BROWSEOpsTest, SearchCallbacksRunBeforeAndAfter) {
  std::vector<std::string> log;
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  mixin_.PRESEEKBLOCK([&] { log.push_back("pre"); });
  mixin_.POSTSEEKBLOCK([&] { log.push_back("post"); });
  XSEARCHOB = {xb::Value("C00012")};
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> log;
    std::uint32_t current;
  } cases[] = {
      {"an order chosen by its title", [&] { click_title(2); }, {"pre"}, 1},
      {"a saved text sought", [&] {
         click_title(1);
         // The title click that restores the order of codes logs "pre" itself, so the log is
         // emptied to leave just what the saved text causes. Command 9 picks the first saved text.
         log.clear();
         SendMessageA(grid_.hWnd(), WM_COMMAND, 9, 0);
       }, {"post"}, 12},
      {"a typed key, then Enter", [&] {
         key('C');
         // The window opens through the message queue, so its text field exists only after
         // pumping. Writing the field earlier would use a null window.
         ASSERT_TRUE(testsupport::pump_until([&] { return searched() == "C"; }));
         SetDlgItemTextA(mixin_.search_window()->hwnd, 500, "C00030");
         press(IDOK);
       }, {"pre", "post"}, 30},
      {"a scan", [&] {
         mixin_.OBSEARCH(0);
         ASSERT_NE(mixin_.search_window(), nullptr);
         SetDlgItemTextA(mixin_.search_window()->hwnd, 500, "00033");
         // The scan finds "00033" inside C00033, although no code begins with it. The window was
         // opened by OBSEARCH and not by a key, and the log shows no "pre" for that.
         mixin_.search_window()->DO_LOCATE();
         close_search();
       }, {"post"}, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    c.act();
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(grid_.current_record(), c.current);
  }
  XSEARCHOB.clear();
}

// The key sought is first key, suffix and typed text in that order: "C000", "3" and "5" give
// C00035, record 35. Without a first key the suffix is dropped as well, so "C00007" is sought as
// typed.
TEST_F(ADD2BROWSEOpsTest, ScopeSuffixGoesBehindTheFirstKeyOfASeek) {
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  struct Case {
    const char* name;
    std::string first, suffix, typed;
    std::string prefix;
    std::uint32_t found;
  } cases[] = {
      {"no suffix", "C000", "", "25", "C000", 25},
      {"a suffix", "C000", "3", "5", "C0003", 35},
      {"no scope, no suffix", "", "3", "C00007", "", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mixin_.SET_SCOPE(c.first.empty() ? xb::Value() : xb::Value(c.first), xb::Value(), true, c.suffix);
    EXPECT_EQ(mixin_.search_prefix(), c.prefix);
    mixin_.OBSEARCH(0);
    ASSERT_NE(mixin_.search_window(), nullptr);
    SetDlgItemTextA(mixin_.search_window()->hwnd, 500, c.typed.c_str());
    press(IDOK);
    EXPECT_EQ(grid_.current_record(), c.found);
  }
}

TEST_F(ADD2BROWSEOpsTest, OrderShowPlacesRecordRowAndColumn) {
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  // Record 3 moves behind every other in the order of codes.
  dbf::Table& t = table_.table();
  // Moving the record to the end of the order makes record number and position differ. A view that
  // starts at record 3 therefore proves the grid went to the record and not to the third place.
  t.go_to(3);
  t.put("CODE", xb::Value("C00300"));
  t.commit();
  struct Case {
    const char* name;
    int column, row;
    std::uint32_t record;
    std::uint32_t current;
    int current_row, col;
    std::uint32_t first_row;
  } cases[] = {
      {"the top", 0, 0, 0, 1, 0, 1, 1},
      {"a record on the first row", 0, 0, 3, 3, 0, 1, 3},
      {"a record on row 3 and column 2", 2, 3, 7, 7, 2, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from column 3 makes the result visible: a column of 0 has to bring the cell back to
    // column 1.
    grid_.Col_Pos = 3;
    // Rows are asked for from 1, while current_row() counts from 0. Record 7 on row 3 ends up at
    // index 2 with records 5 and 6 above it, so the view begins at record 5.
    mixin_.ORDERSHOW(c.column, c.row, c.record);
    EXPECT_EQ(grid_.current_record(), c.current);
    EXPECT_EQ(grid_.navigator().current_row(), c.current_row);
    EXPECT_EQ(grid_.Col_Pos, c.col);
    EXPECT_EQ(grid_.navigator().row_recno(0), c.first_row);
    EXPECT_EQ(t.order_name(), "CODE");
  }
  // The order in use stays the one shown.
  click_title(2);
  mixin_.ORDERSHOW();
  EXPECT_EQ(t.order_name(), "NUM");
  EXPECT_EQ(mixin_.GET_OB_ORDER(), "NUM");
}

// An order keeps its number while its tag and column change. Order 2 takes the tag CODE on column
// 3, and clicking that title makes order 2 active with CODE in use. A column of 0 leaves order 1
// on column 1.
TEST_F(ADD2BROWSEOpsTest, IndexColumnChangesAnOrder) {
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  struct Case {
    const char* name;
    int n;
    std::string tag;
    int column, click;
    std::string active;
    int tinted;
  } cases[] = {
      {"order 2 on the third column", 2, "CODE", 3, 3, "CODE", 3},
      {"order 1 by numbers on its own column", 1, "NUM", 0, 1, "NUM", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mixin_.SET_INDEXCOL(c.n, c.tag, c.column);
    click_title(c.click);
    EXPECT_EQ(mixin_.active_order(), c.n);
    EXPECT_EQ(mixin_.GET_OB_ORDER(), c.active);
    EXPECT_EQ(grid_.OrderColNum, c.tinted);
    EXPECT_NE(std::find(grid_.cols_with_index.begin(), grid_.cols_with_index.end(), c.click), grid_.cols_with_index.end());
  }
}

TEST_F(ADD2BROWSEOpsTest, SeekSwitchAndWindowKeyBlock) {
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  std::vector<WPARAM> own;
  mixin_.SET_KEYBLOCK([&](UINT msg, WPARAM k, LPARAM) {
    // Returning true tells the list that the key is used up, so 'X' is recorded and opens no
    // search. Other keys return false and go on to type-to-search.
    if (msg != WM_KEYDOWN || k != 'X') return false;
    own.push_back(k);
    return true;
  });
  struct Case {
    const char* name;
    bool off;
    WPARAM key;
    bool opens;
    std::size_t own_keys;
  } cases[] = {
      {"search off", true, 'B', false, 0},
      {"search on again", false, 'B', true, 0},
      {"a key the window takes", false, 'X', false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    own.clear();
    mixin_.DISABLE_SEEK(c.off);
    key(c.key);
    // Waits on the typed text and not just on the window, so that the key has been handled
    // completely before the window is closed again.
    testsupport::pump_until([&] { return !searched().empty(); }, std::chrono::milliseconds(c.opens ? 2000 : 200));
    EXPECT_EQ(mixin_.search_window() != nullptr, c.opens);
    EXPECT_EQ(own.size(), c.own_keys);
    close_search();
  }
}

// NUBSIZE raises small requests to 3, so asking for 1 gives 3; SIMPLEBROWSE, in contrast, accepts
// a nub of 1 pixel.
TEST_F(ADD2BROWSEOpsTest, NubSizeAndMarkWindow) {
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  struct Case {
    const char* name;
    int asked, width;
  } cases[] = {{"wider", 22, 22}, {"never below 3", 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mixin_.NUBSIZE(c.asked);
    EXPECT_EQ(grid_.nub_width(), c.width);
  }
  mixin_.NUBSIZE(16);
  const HWND other = CreateWindowExA(0, "GRIDOPSMARKS", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  mixin_.ASSIGN_BROWSE_ID(other);
  // With the first window gone, a notice can be recorded only through the new one. The fixture's
  // handle then takes over the new window, so that TearDown destroys it.
  DestroyWindow(notified_);
  notified_ = other;
  click_nub(1);
  EXPECT_TRUE(testsupport::pump_until([] { return !g_marks.empty(); }));
  EXPECT_EQ(g_marks, (Notices{{2, 1}}));
}

// A window's own subclass on the list that takes its commands.
struct CommandEater {
  int eaten = 0;
  // Returning 0 without calling pass_on ends the handling, so no procedure behind this one sees
  // the command. Everything else goes on along the chain.
  LRESULT proc(std::int32_t index, HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_COMMAND) {
      ++eaten;
      return 0;
    }
    return ui::pass_on(index, h, msg, w, l);
  }
};

// The subclass installed last gets a message first. The eater goes on after the mixin and takes
// the command; SET_H_MENU then puts the mixin in front again, so the second command opens the
// search and the eater's count stays at 1.
TEST_F(ADD2BROWSEOpsTest, MessageHandlingInstalledAgain) {
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  CommandEater eater;
  // The subclass reaches the eater through this shared pointer, which the test sets to null at its
  // end because the eater is a local and the list outlives it.
  auto alive = std::make_shared<CommandEater*>(&eater);
  ui::subclass(grid_.hWnd(), alive, {WM_COMMAND}, &CommandEater::proc);
  struct Case {
    const char* name;
    bool again;
    int eaten;
    bool opens;
  } cases[] = {{"taken by the window's subclass", false, 1, false}, {"the mixin's again", true, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.again) mixin_.SET_H_MENU();
    SendMessageA(grid_.hWnd(), WM_COMMAND, ui::kMenuOptions, 0);  // "Buscar Dato..."
    EXPECT_EQ(eater.eaten, c.eaten);
    EXPECT_EQ(mixin_.search_window() != nullptr, c.opens);
    close_search();
  }
  *alive = nullptr;
}

// Each request is made twice, first disabled and then enabled. The second run proves that the
// first was held back by the switch and not by a request that has no effect anyway.
TEST_F(ADD2BROWSEOpsTest, DisabledGridIgnoresRequests) {
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  XSEARCHOB = {xb::Value("C00012")};
  // The timed refresh needs the setting switched on and the dialog noted as the active window.
  // Both are met here, so a missing refresh message can be due to the disabled state alone.
  fw::oApp->hglobal = dlg_.hwnd;
  XREFRESH_BROWSE = 1;
  struct Case {
    const char* name;
    std::function<void()> act;
    std::uint32_t first_row;  // the grid's first record afterwards, enabled
    std::string tag;
  } cases[] = {
      {"a scope", [&] { mixin_.SET_SCOPE(xb::Value("C0002"), xb::Value(), true); }, 20, "CODE"},
      {"an order", [&] { mixin_.SETOBORDER(2, true); }, 1, "NUM"},
      {"a saved text", [&] { SendMessageA(grid_.hWnd(), WM_COMMAND, 9, 0); }, 12, "CODE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the scope or order the previous case left, so each case starts at record 1 in the
    // order of codes.
    mixin_.CLEAR_SCOPE();
    mixin_.SETOBORDER(1, true);
    ASSERT_EQ(grid_.navigator().row_recno(0), 1u);
    (void)mixin_.DISABLE_BROWSE();
    EXPECT_TRUE(mixin_.disabled());
    c.act();
    EXPECT_EQ(grid_.navigator().row_recno(0), 1u);
    EXPECT_EQ(table_.table().order_name(), "CODE");
    SendMessageA(grid_.hWnd(), WM_TIMER, ui::kRefreshTimer, 0);
    MSG m;
    // Looks for the posted message without taking it. The timer message was sent, so its handling
    // has finished by now.
    EXPECT_FALSE(PeekMessageA(&m, grid_.hWnd(), ui::kMsgTimedRefresh, ui::kMsgTimedRefresh, PM_NOREMOVE));
    mixin_.ENABLE_BROWSE();
    c.act();
    EXPECT_EQ(grid_.navigator().row_recno(0), c.first_row);
    EXPECT_EQ(table_.table().order_name(), c.tag);
  }
  XSEARCHOB.clear();
}

TEST_F(ADD2BROWSEOpsTest, DisablingAPlainListHandsItsKeyCallbackBack) {
  mixin_.SIMPLEBROWSE(grid_, table_.table(), notified_);
  std::vector<WPARAM> keys;
  // Set after SIMPLEBROWSE so that the set-up cannot replace it. It returns false, so the key is
  // noted but not used up.
  grid_.key_Block = [&](UINT msg, WPARAM k, LPARAM) {
    if (msg == WM_KEYDOWN) keys.push_back(k);
    return false;
  };
  struct Case {
    const char* name;
    bool disable;
    std::vector<WPARAM> keys;
  } cases[] = {{"disabled", true, {}}, {"enabled with the callbacks given back", false, {'B'}}};
  ui::ADD2BROWSE::Callbacks kept;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keys.clear();
    if (c.disable) {
      // The disabled grid no longer calls the key callback; the caller holds it until
      // ENABLE_BROWSE puts it back. The second case depends on what this one stored.
      kept = mixin_.DISABLE_BROWSE();
      EXPECT_TRUE(bool(kept.key));
    } else {
      mixin_.ENABLE_BROWSE(kept);
    }
    key('B');
    EXPECT_EQ(keys, c.keys);
  }
}

TEST_F(ADD2BROWSEOpsTest, CountAndClosingMessages) {
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  // Draws the grid first, so that the row state of 0 and the pending update region seen below come
  // from the count message and not from the initial paint.
  pump_paint();
  SendMessageA(grid_.hWnd(), ui::kMsgLogicalCount, 2, 500);
  // The count arrives in two parts: 2 times 65000 plus 500 is 130500. The factor is not 65536, so
  // the pair cannot be read as the high and low words of one number.
  EXPECT_EQ(mixin_.logical_count(), 130500u);
  EXPECT_EQ(grid_.row_state(0), 0);  // to be drawn again
  EXPECT_TRUE(GetUpdateRect(grid_.hWnd(), nullptr, FALSE));

  struct Case {
    const char* name;
    bool forget;
    int closed;
  } cases[] = {{"closed with the grid", false, 1}, {"forgotten before", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnList own;
    ASSERT_TRUE(open(own));
    auto& [dlg, grid, mixin] = own;
    int closed = 0;
    mixin.close_with_grid([&closed] { ++closed; });
    // Makes the mixin drop what it was to close, so the callback must not run although the list is
    // destroyed in the same way.
    if (c.forget) SendMessageA(grid.hWnd(), ui::kMsgForgetObject, 0, 0);
    // Taken before the dialog is destroyed, so that the check below still has the handle of the
    // list itself.
    const HWND list = grid.hWnd();
    DestroyWindow(dlg.hwnd);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(closed, c.closed);
  }
}

TEST_F(ADD2BROWSEOpsTest, ClosingTheListClosesItsTable) {
  testsupport::DemoCompany company({"ROOMS"});
  testsupport::use_demo_company(company);
  struct Case {
    const char* name;
    bool given;
    bool open_after;
  } cases[] = {{"a table given to close with the grid", true, false}, {"one kept by the window", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnList own;
    ASSERT_TRUE(open(own));
    auto& [dlg, grid, mixin] = own;
    TableRef rooms = USE(nullptr, "ROOMS");
    ASSERT_TRUE(rooms && rooms->is_open());
    // Only a table handed over here is closed when the list goes. Otherwise it stays open, and
    // whoever opened it has to close it.
    if (c.given) mixin.close_with_grid(rooms);
    DestroyWindow(dlg.hwnd);
    EXPECT_EQ(rooms->is_open(), c.open_after);
    KILLTABLA(rooms);
  }
}

// STOP_BROWSE takes the columns off the grid and returns them with the cell column, and
// START_BROWSE needs that same value to restore them. While stopped the cell column is 1;
// afterwards it is 2 again.
TEST_F(ADD2BROWSEOpsTest, StopAndStartBrowse) {
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  auto titles = [this] {
    std::vector<std::string> t;
    for (const auto& c : grid_.columns()) {
      if (c.title.find_first_not_of(' ') != std::string::npos) t.push_back(c.title);  // not the filler
    }
    return t;
  };
  const auto before = titles();
  ASSERT_EQ(before.size(), 4u);
  grid_.Col_Pos = 2;
  ui::ADD2BROWSE::StoppedColumns stopped;
  struct Step {
    const char* name;
    bool stop;
    std::vector<std::string> titles;
    int cell_column;
    int sorted_by;  // the order a click on the second title selects
  } steps[] = {
      {"stopped: no columns", true, {}, 1, 1},
      {"started: the columns back, their titles sorting", false, before, 2, 2},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // Starts both steps from order 1, so that order 2 at the end of the second step can come only
    // from the title click.
    mixin_.SETOBORDER(1);
    if (s.stop) {
      stopped = mixin_.STOP_BROWSE();
      EXPECT_EQ(stopped.cell_column, 2);
      EXPECT_EQ(stopped.columns.size(), 4u);
    } else {
      mixin_.START_BROWSE(stopped);
    }
    EXPECT_EQ(titles(), s.titles);
    EXPECT_EQ(grid_.Col_Pos, s.cell_column);
    pump_paint();
    // While stopped there is no second title to click, so that step just checks that the order
    // stayed at 1.
    if (!s.stop) click_title(2);
    EXPECT_EQ(mixin_.active_order(), s.sorted_by);
  }
}

TEST_F(ADD2BROWSEOpsTest, SearchWindowGoesToTheEnds) {
  mixin_.BROWMARKS(grid_, table_.table(), sorted());
  int posts = 0;
  mixin_.POSTSEEKBLOCK([&] { ++posts; });
  struct Case {
    const char* name;
    std::string scope;
    bool bottom;
    std::uint32_t current;
  } cases[] = {
      {"the table's last record", "", true, 40},
      {"its first", "", false, 1},
      {"the scope's last", "C0001", true, 19},
      {"the scope's first", "C0001", false, 10},
  };
  // One search window serves all four cases, so scopes change while it is open and its two jumps
  // have to follow the current scope: "C0001" covers records 10 to 19.
  mixin_.OBSEARCH(0);
  ASSERT_NE(mixin_.search_window(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mixin_.SET_SCOPE(c.scope.empty() ? xb::Value() : xb::Value(c.scope), xb::Value(), true);
    // Moves off the first record, so that the jump to the top has a distance to cover. The counter
    // is reset after this and after the scope change, so that it counts the jump alone.
    grid_.scroll(ui::grid::ScrollMode::LineDown);
    posts = 0;
    if (c.bottom) {
      mixin_.search_window()->DO_BOTTOM();
    } else {
      mixin_.search_window()->DO_TOP();
    }
    EXPECT_EQ(grid_.current_record(), c.current);
    EXPECT_EQ(table_.table().recno(), c.current);
    EXPECT_EQ(posts, 1);
    EXPECT_NE(mixin_.search_window(), nullptr);  // it stays open
  }
  close_search();
}

}  // namespace
