/*
 * Checks how keys and saved dates become search text, then runs a standard sortable list through
 * its daily use: sorting, scopes, marks, typed searches, timed refresh and the right-click menu.
 * The first two tests call plain functions and need no window. The others share a fixture that
 * rewrites NUM, attaches the mixin with BROWMARKS and records mark notices and message boxes. Real
 * popup menus are operated by a hook that reads their items and posts the keys a user would press.
 * Settings and saved searches are global, so they are put back or emptied afterwards.
 */
#include "core/ui/grid/add2browse.h"

#include <gtest/gtest.h>

#include "core/data/session.h"
#include "core/framework/app.h"
#include "core/ui/msgbox.h"
#include "core/ui/grid/row_text.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "tests/core/ui/grid/grid_window.h"

namespace {

// Many keys without a character have codes that equal printable ones: VK_F1 is 0x70, the code of
// 'p', and VK_SNAPSHOT is 0x2C, that of a comma. Converting the code directly would type those, so
// they have to be ruled out one by one.
TEST(ADD2BROWSETest, SearchCharOnlyForKeysThatTypeOne) {
  // Bit 24 of lParam marks an extended key. With Num Lock off, the keypad's 0 arrives as VK_INSERT
  // just like the Insert key, and this bit is what tells them apart: clear gives '0', set gives
  // nothing.
  constexpr LPARAM kExtended = LPARAM(1) << 24;
  struct Case {
    const char* name;
    WPARAM key;
    LPARAM lParam;
    bool num_lock;
    std::optional<char> typed;
  } cases[] = {
      {"a letter", 'B', 0, true, 'B'},
      {"a digit", '7', 0, true, '7'},
      {"keypad digit", VK_NUMPAD5, 0, true, '5'},
      {"keypad decimal", VK_DECIMAL, 0, true, '.'},
      {"keypad divide", VK_DIVIDE, kExtended, true, '/'},
      {"keypad plus", VK_ADD, 0, false, '+'},
      {"keypad Insert with Num Lock off", VK_INSERT, 0, false, '0'},
      {"keypad Delete with Num Lock off", VK_DELETE, 0, false, '.'},
      {"the Insert key", VK_INSERT, kExtended, false, std::nullopt},
      {"F1", VK_F1, 0, true, std::nullopt},
      {"F11", VK_F11, 0, true, std::nullopt},
      {"Print Screen", VK_SNAPSHOT, 0, true, std::nullopt},
      {"Print", VK_PRINT, 0, true, std::nullopt},
      {"Help", VK_HELP, 0, true, std::nullopt},
      {"an arrow", VK_LEFT, kExtended, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::search_char(c.key, c.lParam, c.num_lock), c.typed);
  }
}

// A two-digit year falls in the hundred years that begin with the epoch. With 1980, 85 is 1985 and
// 24 is 2024; with 1920, 24 is 1924. The result is year, month and day without separators, and
// text that is not a date comes back unchanged, even with slashes in the right places.
TEST(ADD2BROWSETest, SavedDateTextReadWithTheSessionEpoch) {
  // The settings are shared by the whole process, so they are copied here and put back at the end;
  // later tests would otherwise read dates with the last epoch used.
  const xb::Settings saved = xb::settings();
  struct Case {
    const char* name;
    int epoch;
    std::string text, key;
  } cases[] = {
      {"a year after the epoch's", 1980, "15/03/85", "19850315"},
      {"a year before it", 1980, "15/03/24", "20240315"},
      {"the epoch's own year", 1980, "01/01/80", "19800101"},
      {"another epoch", 1920, "15/03/24", "19240315"},
      {"not a date", 1980, "BANCO", "BANCO"},
      {"letters in a date's place", 1980, "ab/cd/ef", "ab/cd/ef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xb::settings().epoch = c.epoch;
    EXPECT_EQ(ui::saved_search_key(c.text), c.key);
  }
  xb::settings() = saved;
}

std::vector<std::pair<WPARAM, LPARAM>> g_marks;

// Gets the notices the list sends about marks. It writes to a global, as a window procedure has no
// access to the fixture, so SetUp has to empty that first.
LRESULT CALLBACK record_marks(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == ui::kMsgMarkChanged) g_marks.emplace_back(w, l);
  return DefWindowProcA(h, msg, w, l);
}

// The grid of the window tests as a standard list: sorted by CODE or by NUM (NUM falls as CODE
// rises), marks told to a window of the test.
class ADD2BROWSEWindowTest : public gridtest::GridWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GridWindowTest::SetUp());
    dbf::Table& t = table_.table();
    for (std::uint32_t r = 1; r <= 40; ++r) {
      t.go_to(r);
      // Record 1 gets 990 and record 40 gets 600, so the order of NUM is the exact reverse of the
      // order of codes, and the two cannot be confused in a check.
      t.put("NUM", xb::Value(1000.0 - 10 * r));
    }
    t.commit();
    g_marks.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = record_marks;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "GRIDMARKS";
    // Fails harmlessly from the second test on, as the class stays registered. A name of its own
    // matters: with one already taken, the windows would use the procedure registered first.
    RegisterClassA(&wc);
    notified_ = CreateWindowExA(0, "GRIDMARKS", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ui::ADD2BROWSE::BrowMarksArgs a;
    a.orders = {{1, "CODE"}, {2, "NUM"}};
    a.notify = notified_;
    mixin_.BROWMARKS(grid_, t, a);
  }
  // Refresh setting and saved searches are globals that outlive the fixture. Left filled, they
  // would add menu items or refreshes to later tests.
  void TearDown() override {
    DestroyWindow(notified_);
    XREFRESH_BROWSE.reset();
    XSEARCHOB.clear();
    GridWindowTest::TearDown();
  }
  // The column counts from 1, while column_starts() is indexed from 0. The click lands 4 pixels
  // above the list, so the dialog receives it.
  void click_title(int col) {
    const RECT l = grid_.list_rect();
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(l.left + grid_.column_starts()[std::size_t(col - 1)] + 10, l.top - 4));
  }
  void click_nub(int row) {
    const RECT l = grid_.list_rect();
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(l.left - grid_.nub_width() / 2, l.top + 2 + row * grid_.row_height() + 3));
  }
  // The NUM cell of a row, without its blanks.
  std::string row_num(int row) {
    // Reads the text the list box holds, not the table, so it shows what the grid last loaded.
    // Cell index 1 is the second column.
    std::string s = ui::grid::parse_row_text(list_item(row)).cells.at(1).text;
    s.erase(0, s.find_first_not_of(' '));
    return s;
  }
  std::string list_item(int row) {
    char buf[512] = {};
    SendMessageA(grid_.hWnd(), LB_GETTEXT, WPARAM(row), LPARAM(buf));
    return buf;
  }
  HWND notified_ = nullptr;
  std::vector<std::string> boxes_;
  // Stands in for message boxes, which would otherwise wait for a user, and answers OK. The icon
  // is a field of several bits, so it is masked and compared; testing the bit of MB_ICONSTOP alone
  // would also match MB_ICONWARNING. The hook is declared after boxes_ and so is destroyed before
  // it.
  ui::ScopedMessageBoxHook box_hook_{[this](HWND, const std::string& text, const std::string& title, UINT type) {
    boxes_.push_back(title + ": " + text + ((type & MB_ICONMASK) == MB_ICONSTOP ? " (stop)" : ""));
    return IDOK;
  }};
  ui::ADD2BROWSE mixin_;
};

// Two steps down put record 3 on row index 2, and each sort has to keep both the record and its
// row. The steps build on each other, as "and back" needs the order of NUM first.
TEST_F(ADD2BROWSEWindowTest, TitleClickSortsAndKeepsTheRecordInView) {
  ASSERT_EQ(grid_.OrderColNum, 1);
  key(VK_DOWN);
  key(VK_DOWN);
  ASSERT_EQ(grid_.current_record(), 3u);
  struct Step {
    const char* name;
    int title;
    int order, tinted;
    std::string tag;
  } steps[] = {
      {"a title without an order does nothing", 3, 1, 1, "CODE"},
      {"a sortable title sorts by its order", 2, 2, 2, "NUM"},
      {"and back", 1, 1, 1, "CODE"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    click_title(s.title);
    EXPECT_EQ(mixin_.active_order(), s.order);
    EXPECT_EQ(grid_.OrderColNum, s.tinted);
    EXPECT_EQ(table_.table().order_name(), s.tag);
    EXPECT_EQ(grid_.current_record(), 3u);
    EXPECT_EQ(grid_.navigator().current_row(), 2);
  }
  click_title(2);
  // Record 3 holds 970 on row index 2, so the two rows above it hold the next smaller values: 950
  // of record 5, then 960 of record 4.
  EXPECT_EQ(grid_.navigator().row_recno(0), 5u);  // NUM falls as the records rise
  EXPECT_EQ(grid_.navigator().row_recno(1), 4u);
}

TEST_F(ADD2BROWSEWindowTest, ScopeShowsTheCompanyOnly) {
  // An empty last key leaves the first key to bound the scope alone: "C0001" covers C00010 to
  // C00019, records 10 to 19.
  mixin_.SET_SCOPE(xb::Value("C0001"), xb::Value(), true);
  std::vector<std::uint32_t> shown;
  for (int r = 0; r < grid_.rows(); ++r) shown.push_back(grid_.navigator().row_recno(r));
  std::vector<std::uint32_t> expected;
  for (std::uint32_t r = 10; r <= 19; ++r) expected.push_back(r);
  // Rows below the last record in scope report record 0, so the expected list is filled up with
  // zeros to the height of the grid.
  expected.resize(std::size_t(grid_.rows()), 0);
  EXPECT_EQ(shown, expected);
  key(VK_END, true);
  EXPECT_EQ(grid_.current_record(), 19u);
  mixin_.CLEAR_SCOPE();
  EXPECT_EQ(grid_.navigator().row_recno(0), 1u);
}

TEST_F(ADD2BROWSEWindowTest, MarksTellTheWindow) {
  using Notice = std::pair<WPARAM, LPARAM>;
  click_nub(1);
  // Each click waits for its own notice before the next one, which fixes the order compared below.
  // Row 1 shows record 2, and its second click takes the mark away again.
  ASSERT_TRUE(testsupport::pump_until([] { return !g_marks.empty(); }));
  click_nub(3);
  ASSERT_TRUE(testsupport::pump_until([] { return g_marks.size() == 2; }));
  click_nub(1);
  ASSERT_TRUE(testsupport::pump_until([] { return g_marks.size() == 3; }));
  EXPECT_EQ(g_marks, (std::vector<Notice>{{2, 1}, {4, 1}, {2, 0}}));
  EXPECT_EQ(mixin_.GET_MARKS(), (std::vector<std::uint32_t>{4}));

  mixin_.SET_SCOPE(xb::Value("C0001"), xb::Value(), true);
  g_marks.clear();
  // The notices are compared without pumping, so they have to have arrived by the time this call
  // returns. Record 4 lies outside the scope and loses its mark first; after that exactly the ten
  // records in scope are marked.
  mixin_.NUB_MARKALL();
  std::vector<Notice> expected = {{4, 0}};  // the earlier mark goes first
  for (WPARAM r = 10; r <= 19; ++r) expected.emplace_back(r, 1);
  EXPECT_EQ(g_marks, expected);
  EXPECT_EQ(mixin_.GET_MARKS().size(), 10u);

  g_marks.clear();
  mixin_.NUB_CLEAR();
  expected.clear();
  for (WPARAM r = 10; r <= 19; ++r) expected.emplace_back(r, 0);
  EXPECT_EQ(g_marks, expected);
  EXPECT_TRUE(mixin_.GET_MARKS().empty());
}

TEST_F(ADD2BROWSEWindowTest, TypedKeysOpenTheSearch) {
  // The first key opens the search window with its character; keys typed in the list while it is
  // open go on to it.
  auto searched = [this] {
    char buf[64] = {};
    if (ui::SEARCHOB* w = mixin_.search_window()) GetDlgItemTextA(w->hwnd, 500, buf, sizeof buf);
    return std::string(buf);
  };
  // The cases build on one another: "B" opens the window, F5 leaves its text alone, and '4' is
  // added to the "B" already there. A different order would change the expected texts.
  struct Case {
    const char* name;
    WPARAM key;
    std::string searched;
  } cases[] = {{"a letter", 'B', "B"}, {"F5 types nothing", VK_F5, "B"}, {"a digit", '4', "B4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    key(c.key);
    testsupport::pump_until([&] { return searched() == c.searched; }, std::chrono::milliseconds(500));
    EXPECT_EQ(searched(), c.searched);
  }
  ASSERT_NE(mixin_.search_window(), nullptr);
  char title[32] = {};
  GetWindowTextA(mixin_.search_window()->hwnd, title, sizeof title);
  EXPECT_STREQ(title, "Buscar...");
}

// A timer tick leads to a refresh only if the setting is on and the grid's own window is noted as
// the active one. The refreshing case comes last, because after it the row would no longer show
// the old value.
TEST_F(ADD2BROWSEWindowTest, TimedRefreshOnlyWhenSwitchedOnAndActive) {
  struct Case {
    const char* name;
    int setting;
    bool active;
    bool refreshes;
  } cases[] = {
      {"switched off", 0, true, false},
      {"another window is active", 1, false, false},
      {"switched on and active", 1, true, true},
  };
  dbf::Table& t = table_.table();
  t.go_to(2);
  // Changes the table behind the grid's back. Row index 1 goes on showing 980, which is 1000 - 10
  // * 2, until a refresh reads the record again.
  t.put("NUM", xb::Value(555));
  t.commit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XREFRESH_BROWSE = c.setting;
    fw::oApp->hglobal = c.active ? dlg_.hwnd : nullptr;
    SendMessageA(grid_.hWnd(), WM_TIMER, ui::kRefreshTimer, 0);
    MSG m;
    // The message is left in the queue, because the pump below has to deliver it for the row to be
    // read again.
    EXPECT_EQ(PeekMessageA(&m, grid_.hWnd(), ui::kMsgTimedRefresh, ui::kMsgTimedRefresh, PM_NOREMOVE) != 0, c.refreshes);
    if (c.refreshes) {
      EXPECT_TRUE(testsupport::pump_until([&] { return row_num(1) == "555"; }));
    } else {
      EXPECT_EQ(row_num(1), "980");
    }
  }
}

// The items of the popup menu as it opens ("id caption", "-" a separator), and the item the
// user then picks with the keys (0 closes the menu).
std::vector<std::string> g_menu;
// Has to be set before the right click that opens the menu, as the hook reads it while the menu is
// opening. An id that is not in the menu also closes it.
UINT g_pick = 0;

// Runs while the menu opens, before its own loop reads the keyboard, so the keys posted here wait
// for that loop. Without them the right click that opened the menu would not return.
LRESULT CALLBACK watch_menu(int code, WPARAM w, LPARAM l) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
  if (code == HC_ACTION && m->message == WM_INITMENUPOPUP) {
    const HMENU menu = reinterpret_cast<HMENU>(m->wParam);
    g_menu.clear();
    int downs = 0, picked = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[80] = {};
      GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
      const UINT id = GetMenuItemID(menu, i);
      // A separator has the id 0. It is listed but not counted, because the Down key skips it.
      if (id == 0) {
        g_menu.push_back("-");
        continue;
      }
      ++downs;
      if (id == g_pick) picked = downs;
      g_menu.push_back(std::to_string(id) + " " + text);
    }
    if (picked == 0) {
      PostMessageA(m->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    } else {
      // Nothing is selected when the menu opens, so the first Down selects the first item. For id
      // 7 among 2, 3, 6 and 7 that makes four Downs, then Enter.
      for (int i = 0; i < picked; ++i) PostMessageA(m->hwnd, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageA(m->hwnd, WM_KEYDOWN, VK_RETURN, 0);
    }
  }
  return CallNextHookEx(nullptr, code, w, l);
}

// Options take the ids from 6 on and move the search items behind them: with two, "Buscar Dato..."
// goes from 6 to 8 and the clearing item from 8 to 10, while 4 stays. Saved texts follow the
// clearing item, so the first one has id 9 when there are no options.
TEST_F(ADD2BROWSEWindowTest, RightClickMenu) {
  using Items = std::vector<std::string>;
  const std::string fifty(50, 'X');
  std::string picked_option;
  struct Case {
    const char* name;
    std::vector<std::string> options, saved;
    UINT pick;
    Items items;
    std::string option_run;  // the option whose callback the pick ran
    bool search_opens;
  } cases[] = {
      {"the fixed items", {}, {}, 0,
       {"2 Exportar a Excel", "-", "3 Tipo de Letra de Despliegue", "-", "6 Buscar Dato...", "7 Buscar Fecha...",
        "4 Guardar Dato p/B\xFAsqueda", "8 Limpiar B\xFAsquedas"},
       "", false},
      {"two options move the search items on", {"Uno", "Dos"}, {}, 7,
       {"2 Exportar a Excel", "-", "3 Tipo de Letra de Despliegue", "-", "6 Uno", "7 Dos", "-", "8 Buscar Dato...",
        "9 Buscar Fecha...", "4 Guardar Dato p/B\xFAsqueda", "10 Limpiar B\xFAsquedas"},
       "Dos", false},
      {"saved texts after a separator, trimmed and cut", {}, {"  BANCO  ", fifty}, 6,
       {"2 Exportar a Excel", "-", "3 Tipo de Letra de Despliegue", "-", "6 Buscar Dato...", "7 Buscar Fecha...",
        "4 Guardar Dato p/B\xFAsqueda", "8 Limpiar B\xFAsquedas", "-", "9 >BANCO", "10 >" + fifty.substr(0, 40)},
       "", true},
  };
  fwtest::ThreadHook hook(WH_CALLWNDPROC, watch_menu);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ui::MenuOption> options;
    // The option's text is copied into its callback, since the callback runs later, when the menu
    // item is picked.
    for (const auto& o : c.options) options.push_back({o, [&picked_option, o] { picked_option = o; }});
    mixin_.SET_MENUOPTIONS(options);
    XSEARCHOB.assign(c.saved.begin(), c.saved.end());
    picked_option.clear();
    g_menu.clear();
    g_pick = c.pick;
    SendMessageA(grid_.hWnd(), WM_RBUTTONDOWN, MK_RBUTTON, cell_point(1, 1));
    // A picked item acts through the message queue, so the test waits for either result. With
    // nothing to pick there is nothing to wait for.
    testsupport::pump_until([&] { return !picked_option.empty() || mixin_.search_window(); },
                            std::chrono::milliseconds(c.pick ? 2000 : 0));
    EXPECT_EQ(g_menu, c.items);
    EXPECT_EQ(picked_option, c.option_run);
    EXPECT_EQ(mixin_.search_window() != nullptr, c.search_opens);
    // Closes the window so that the next case cannot mistake it for one that its own pick opened.
    if (mixin_.search_window()) SendMessageA(mixin_.search_window()->hwnd, WM_COMMAND, IDCANCEL, 0);
  }
}

// Commands go straight to the list, without a menu. The order of the cases matters: the first
// saves the text the third seeks, and the fourth empties the list so that the fifth has none. The
// refused number cell must leave the saved text as it was.
TEST_F(ADD2BROWSEWindowTest, MenuCommands) {
  using Texts = std::vector<std::string>;
  auto saved = [] {
    Texts t;
    for (const auto& v : XSEARCHOB) t.push_back(v.text());
    return t;
  };
  auto clipboard = [this] {
    std::string text;
    if (!OpenClipboard(grid_.hWnd())) return text;
    // The handle belongs to the clipboard, so it is locked for reading and unlocked but not freed.
    // The text is copied before the clipboard is closed.
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      if (const char* p = static_cast<const char*>(GlobalLock(h))) text = p;
      GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
  };
  struct Case {
    const char* name;
    int column;
    UINT id;
    Texts saved;
    std::vector<std::string> boxes;
    std::uint32_t current;  // the grid's record afterwards
  } cases[] = {
      {"a text cell is saved", 1, 4, {"C00001"}, {}, 1},
      {"a number cell is not", 2, 4, {"C00001"}, {"Error: El dato debe ser tipo Caracter (stop)"}, 1},
      {"the saved text is sought", 1, 9, {"C00001"}, {}, 1},
      {"Limpiar B\xFAsquedas empties them", 1, 8, {}, {}, 1},
      {"a search with none saved", 1, 9, {}, {"Error: Debe guardar primero un Dato por buscar... (stop)"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    grid_.Col_Pos = c.column;
    SendMessageA(grid_.hWnd(), WM_COMMAND, c.id, 0);
    EXPECT_EQ(saved(), c.saved);
    EXPECT_EQ(boxes_, c.boxes);
    EXPECT_EQ(grid_.current_record(), c.current);
  }
  // Still the text cell of the first case, as none of the later commands replaced it. It has a
  // trailing blank, which the saved search text does not.
  EXPECT_EQ(clipboard(), "C00001 ");
  // A saved text elsewhere in the table brings the grid there, on the first row.
  XSEARCHOB = {xb::Value("C00025")};
  SendMessageA(grid_.hWnd(), WM_COMMAND, 9, 0);
  EXPECT_EQ(grid_.current_record(), 25u);
  EXPECT_EQ(grid_.navigator().row_recno(0), 25u);
}

// "Buscar Fecha..." from the real menu opens the picker on today; each answer seeks in an order
// of dates: records 1 to 20 fall before this month, 21 on on every second day from its first,
// into the next month.
TEST_F(ADD2BROWSEWindowTest, DateSearchFromTheMenu) {
  dbf::Table& t = table_.table();
  const xb::Date month = ui::first_of_month(xb::today());
  for (std::uint32_t r = 1; r <= 40; ++r) {
    t.go_to(r);
    // The record number is made signed before 21 is taken off, as an unsigned result would wrap
    // for records 1 to 20. Record 20 falls two days before the month, record 21 on its first day
    // and record 23 on the fifth.
    t.put("FECHA", xb::Value(xb::Date(month.day + 2 * (std::int32_t(r) - 21))));
  }
  t.commit();
  // DTOS gives year, month and day as digits, so the text keys sort by date. The tag is created
  // after the commit, when the new dates are in the table.
  t.create_tag("FECHA", "DTOS(FECHA)");
  t.set_order("FECHA");
  const std::int32_t days = ui::add_months(month, 1).day - month.day;
  // The last odd day of the month: with 31 days it is record 21 + 15 = 36 on day 31, with 30 days
  // record 21 + 14 = 35 on day 29, and with 28 days record 34 on day 27.
  const std::uint32_t last_in_month = std::uint32_t(21 + (days - 1) / 2);
  struct Case {
    const char* name;
    std::function<void(HWND)> choose;
    std::uint32_t found;
  };
  auto button = [](int id) {
    return [id](HWND picker) { SendMessageA(picker, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(picker, id))); };
  };
  const std::vector<Case> cases = {
      // A day click answers as this does (the picker's own tests click its days).
      {"day 5", [this, month](HWND) {
         (*XSEL_DATE.array())[0] = xb::Value(xb::Date(month.day + 4));  // day 5
         // The date goes into the first element before the message is posted, since the list reads
         // it when the message arrives.
         PostMessageA(grid_.hWnd(), ui::kMsgDateChosen, 0, 0);
       }, 23},
      {"Inicio Mes: the month's first record", button(201), 21},
      {"Fin Mes: the last record before the next month", button(202), last_in_month},
  };
  fwtest::ThreadHook hook(WH_CALLWNDPROC, watch_menu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes back to record 1, which none of the answers leads to, so each case has to move the grid
    // to pass.
    grid_.scroll(ui::grid::ScrollMode::Absolute, 1);
    ASSERT_EQ(grid_.current_record(), 1u);
    // Item 7 is "Buscar Fecha..." as long as no options are set; each option would move it on by
    // one.
    g_pick = 7;
    SendMessageA(grid_.hWnd(), WM_RBUTTONDOWN, MK_RBUTTON, cell_point(2, 1));
    ASSERT_TRUE(testsupport::pump_until([&] { return mixin_.date_picker() && IsWindow(mixin_.date_picker()->hwnd); }));
    // Where the menu was asked for, kept for the picker.
    ASSERT_TRUE(XSEL_DATE.is_array());
    ASSERT_EQ(XSEL_DATE.array()->size(), 4u);
    // Elements 1 and 2 hold the x and y of the right click, taken from the low and high words of
    // its lParam.
    EXPECT_EQ((*XSEL_DATE.array())[1].number(), double(LOWORD(cell_point(2, 1))));
    EXPECT_EQ((*XSEL_DATE.array())[2].number(), double(HIWORD(cell_point(2, 1))));
    c.choose(mixin_.date_picker()->hwnd);
    // The answer may come through the queue, so the grid is watched until it arrives; the record
    // it stands on is printed if it does not.
    EXPECT_TRUE(testsupport::pump_until([&] { return grid_.current_record() == c.found; }))
        << "at record " << grid_.current_record();
    EXPECT_EQ(t.recno(), c.found);
  }
}

}  // namespace
