/*
 * Drives a grid's in-place cell editing through the messages that keys and clicks send, and checks
 * where the edit stands, what it stores and what a failed store leaves behind. The fixture sets up
 * a real dialog and grid over a table; its column callbacks log to edited_ and ended_ and a hook
 * logs message boxes to boxes_, so the cases compare these logs with the fields and the list's
 * text. Editing has to be switched on with _Set_lEdit before mode().edit() gives a window, and the
 * text put there is stored when the cell is left.
 */
#include "core/ui/grid/cell_edit_mode.h"

#include <gtest/gtest.h>

#include <map>

#include "core/ui/msgbox.h"
#include "core/ui/grid/row_text.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/transform.h"
#include "tests/core/ui/grid/grid_window.h"
#include "tests/support/child_process.h"

namespace {

using ui::grid::CellEditMode;

struct Box {
  std::string text, title;
};

// For an empty or all-blank string find_first_not_of gives npos, and substr would throw on it; the
// min turns that into the string's own size, which yields an empty result.
std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s.substr(std::min(s.size(), s.find_first_not_of(' ')));
}

// A grid over a shared table whose cells the mode edits: CODE and FECHA written into their
// fields, a note stored by the column's own callback, a drop-down state, and a column that
// cannot be edited.
class CellEditModeWindowTest : public ::testing::Test {
 public:  // the cases' actions reach into the fixture
  // Columns count from 1, as Col_Pos does, so the helpers below subtract 1 before they index
  // column_starts() or the parsed cells. Rows count from 0.
  enum Col { kCode = 1, kFecha, kNota, kEstado, kFijo };
  static constexpr int kOtherEdit = 701;  // the dialog's other control

  void SetUp() override {
    // The session's dates while the test runs (the frame switched to German ones).
    xb::settings().date_format = "dd/mm/yy";
    xb::settings().century = false;
    xb::settings().epoch = 1980;
    fwtest::drop_pending_quit();
    ASSERT_TRUE(frame_.ok);
    ASSERT_TRUE(dlg_.Init(nullptr, "GRIDPRUEBA"));
    SetWindowPos(dlg_.hwnd, HWND_TOP, 20, 20, 520, 380, SWP_SHOWWINDOW);
    SetWindowPos(GetDlgItem(dlg_.hwnd, gridtest::kListId), nullptr, 40, 40, 380, 230, SWP_NOZORDER);
    auto code = gridtest::field_column("CODE", 'C', 70, "Código");
    code.edit_mode = 1;
    auto fecha = gridtest::field_column("FECHA", 'D', 70, "Fecha");
    fecha.edit_mode = 1;
    ui::grid::ColumnDesc nota;
    nota.type = 'C';
    nota.width = 80;
    nota.title = "Nota";
    // Reading a record without a note inserts an empty one into the map, so the cell simply shows
    // blank.
    nota.value = [this](dbf::Table* t) { return xb::Value(notes_[t->recno()]); };
    // The attempt is logged before accept_ is looked at, so edited_ also holds refused stores. The
    // record is the one the table stands on at the time of the call, not one handed in: the logged
    // number therefore shows whether the mode put the table on the edited record first.
    nota.edit_block = [this](const std::string& text) {
      edited_.push_back({table_.table().recno(), text});
      if (!accept_) return false;
      notes_[table_.table().recno()] = text;
      return true;
    };
    nota.end_edit_block = [this](std::uint32_t recno, const std::string& text) { ended_.push_back({recno, text}); };
    // The copy keeps the note's edit_block, so choices land in edited_ and notes_ too. The value
    // is fixed at "Cerrado", which means that the cell's text doesn't show a stored choice;
    // edited_ does.
    ui::grid::ColumnDesc estado = nota;
    estado.type = 'Z';
    estado.title = "Estado";
    estado.choices = {"Abierto", "Cerrado", "Anulado"};
    estado.value = [](dbf::Table*) { return xb::Value("Cerrado"); };
    estado.end_edit_block = nullptr;
    // The columns add up to 70 + 70 + 80 + 80 + 150 = 450 pixels in a list 380 wide, which gives
    // the sideways scrolling case something to scroll. Without an edit_mode or a callback this
    // column stays read-only.
    auto fijo = gridtest::field_column("NUM", 'N', 150, "Fijo");  // wider than what the list shows
    ASSERT_TRUE(grid_.Init(dlg_, gridtest::kListId, &table_.table(), {code, fecha, nota, estado, fijo}, {}));
    SetFocus(grid_.hWnd());  // the user is in the grid
  }
  // Runs also when an assertion in SetUp failed, hence the check of the handle. The window goes
  // first, while the table, the notes and the logs that the grid's callbacks use are still alive.
  void TearDown() override {
    if (dlg_.hwnd) DestroyWindow(dlg_.hwnd);
    xb::settings() = saved_settings_;
  }

  CellEditMode& mode() { return *grid_.cell_edit_mode(); }
  HWND list() { return grid_.hWnd(); }
  int current_row() { return grid_.navigator().current_row(); }
  // The edit's rectangle in the list's client coordinates.
  RECT edit_rect() {
    // A RECT is read here as two points, its top left and bottom right corners, which is why the
    // count is 2; the null window stands for screen coordinates.
    RECT r{};
    GetWindowRect(mode().edit(), &r);
    MapWindowPoints(nullptr, list(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Client point of the list in a row and column.
  LPARAM cell_point(int row, int col) {
    return MAKELPARAM(grid_.column_starts()[std::size_t(col - 1)] + 4, row * grid_.row_height() + 3);
  }
  // Reads the text the list holds for the row, not the table, so it tells what the user sees. at()
  // throws on a missing column instead of reading past the cells.
  std::string cell(int row, int col) {
    char text[512] = {};
    SendMessageA(list(), LB_GETTEXT, WPARAM(row), LPARAM(text));
    const auto parsed = ui::grid::parse_row_text(text);
    return parsed.cells.at(std::size_t(col - 1)).text;
  }
  // Leaves the table standing on recno; code that needs another record afterwards has to go there
  // itself.
  std::string field(std::uint32_t recno, const char* name) {
    table_.table().go_to(recno);
    return xb::transform(table_.table().get(name), "");
  }
  void to_column(int col) {
    grid_.Col_Pos = col;
    grid_.select_current_row();
  }
  // Types into the open edit and leaves the row with Down, pressed in the edit.
  bool type_and_go_down(const std::string& text) {
    SetWindowTextA(mode().edit(), text.c_str());
    const int row = current_row();
    SendMessageA(mode().edit(), WM_KEYDOWN, VK_DOWN, 1);
    return testsupport::pump_until([&] { return current_row() != row; }, std::chrono::seconds(2));
  }

  // Members are built in the order they are declared: the settings must be copied before frame_
  // changes the date format, or TearDown would restore the changed ones.
  xb::Settings saved_settings_ = xb::settings();
  fwtest::TestFrame frame_{"GRIDTESTFRAME", "Rejillas"};
  gridtest::GridTable table_{gridtest::numbered_rows(40), true};
  fw::QZ_WDIALOG dlg_;
  ui::KX_BROWSE grid_;
  std::map<std::uint32_t, std::string> notes_;
  std::vector<std::pair<std::uint32_t, std::string>> edited_, ended_;
  bool accept_ = true;
  std::vector<Box> boxes_;
  // Answering IDOK at once keeps a modal box from blocking the test. Declared last, the hook is
  // removed before the boxes_ it writes to is destroyed.
  ui::ScopedMessageBoxHook box_hook_{[this](HWND, const std::string& text, const std::string& title, UINT) {
    boxes_.push_back({text, title});
    return IDOK;
  }};
};

TEST_F(CellEditModeWindowTest, TheEditFollowsTheCell) {
  ASSERT_TRUE(grid_._Set_lEdit(true));
  // The cases build on one another, each starting from the cell the one before left: rows 0, 1, 1,
  // 4, 3, 4, 4, 4, 2. A case added or moved in between changes what the later ones must expect.
  struct Case {
    const char* name;
    std::function<void(CellEditModeWindowTest&)> act;
    int row, col;
    bool shown;
  } cases[] = {
      {"switched on: the first row's first cell", [](CellEditModeWindowTest&) {}, 0, kCode, true},
      {"Down on the list", [](CellEditModeWindowTest& t) { SendMessageA(t.list(), WM_KEYDOWN, VK_DOWN, 1); }, 1,
       kCode, true},
      {"Right on the list", [](CellEditModeWindowTest& t) { SendMessageA(t.list(), WM_KEYDOWN, VK_RIGHT, 1); }, 1,
       kFecha, true},
      {"a click on another row's cell",
       [](CellEditModeWindowTest& t) {
         SendMessageA(t.list(), WM_LBUTTONDOWN, MK_LBUTTON, t.cell_point(4, kNota));
         SendMessageA(t.list(), WM_LBUTTONUP, 0, t.cell_point(4, kNota));
       },
       4, kNota, true},
      {"Up in the edit", [](CellEditModeWindowTest& t) { SendMessageA(t.mode().edit(), WM_KEYDOWN, VK_UP, 1); }, 3,
       kNota, true},
      {"the scroll bar, line down",
       [](CellEditModeWindowTest& t) {
         SendMessageA(t.dlg_.hwnd, WM_VSCROLL, SB_LINEDOWN, LPARAM(t.grid_.scroll_bar()));
       },
       4, kNota, true},
      {"the list scrolled sideways",
       [](CellEditModeWindowTest& t) {
         SendMessageA(t.list(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 60), 0);
         EXPECT_GT(GetScrollPos(t.list(), SB_HORZ), 0);
       },
       4, kNota, true},
      {"a refresh while another control has the focus keeps the focus there",
       [](CellEditModeWindowTest& t) {
         SetFocus(GetDlgItem(t.dlg_.hwnd, kOtherEdit));
         t.grid_.REFRESHALL();
         EXPECT_EQ(GetFocus(), GetDlgItem(t.dlg_.hwnd, kOtherEdit));
         // The checks shared by the cases want the focus in the edit, so it is handed back after
         // the refresh has been seen to leave it alone.
         SetFocus(t.mode().edit());
       },
       4, kNota, true},
      {"a click on a cell that cannot be edited",
       [](CellEditModeWindowTest& t) {
         SendMessageA(t.list(), WM_LBUTTONDOWN, MK_LBUTTON, t.cell_point(2, kFijo));
       },
       2, kFijo, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act(*this);
    EXPECT_TRUE(testsupport::pump_until([&] { return current_row() == c.row && grid_.Col_Pos == c.col; },
                                        std::chrono::seconds(2)));
    if (!c.shown) {
      EXPECT_EQ(mode().edit(), nullptr);
      EXPECT_EQ(GetFocus(), list());
      continue;
    }
    ASSERT_NE(mode().edit(), nullptr);
    EXPECT_TRUE(IsWindowVisible(mode().edit()));
    EXPECT_EQ(GetDlgCtrlID(mode().edit()), ui::grid::kEditControlBase + gridtest::kListId);
    EXPECT_EQ(GetFocus(), mode().edit());
    EXPECT_EQ(mode().record(), grid_.current_record());
    EXPECT_EQ(mode().row(), c.row);
    EXPECT_EQ(mode().column(), c.col);
    // The edit leaves out one pixel at the left and one at the bottom of its cell: a cell from
    // (70, 16) to (140, 32) gets an edit from (71, 16) to (140, 31).
    const RECT cellr = grid_.cell_rect(), e = edit_rect();
    EXPECT_EQ(e.left, cellr.left + 1);
    EXPECT_EQ(e.top, cellr.top);
    EXPECT_EQ(e.right, cellr.right);
    EXPECT_EQ(e.bottom, cellr.bottom - 1);
    EXPECT_EQ(mode().typed(), trim(cell(c.row, c.col)));
  }
}

TEST_F(CellEditModeWindowTest, LeavingTheRowStoresTheCell) {
  ASSERT_TRUE(grid_._Set_lEdit(true));
  // Each case ends one row further down, so they run on records 1, 2, 3 and 4. That is why the
  // note is expected under record 3 and the unchanged code is "C00004". CODE is six characters
  // wide, hence the blank after "NUEVO".
  struct Case {
    const char* name;
    int col;
    std::string typed;
    std::string stored_in_field;  // "" for the callback's columns
    std::vector<std::pair<std::uint32_t, std::string>> edited;
  } cases[] = {
      {"a text written into its field", kCode, "NUEVO", "NUEVO ", {}},
      {"a date written into its field", kFecha, "15/03/85", "15/03/85", {}},
      {"a note the column's callback stores", kNota, "llamar", "", {{3, "llamar"}}},
      {"the text unchanged stores nothing", kCode, "C00004", "C00004", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edited_.clear();
    to_column(c.col);
    const int row = current_row();
    const std::uint32_t recno = grid_.current_record();
    ASSERT_TRUE(type_and_go_down(c.typed));
    EXPECT_EQ(current_row(), row + 1);
    EXPECT_EQ(edited_, c.edited);
    if (!c.stored_in_field.empty()) {
      EXPECT_EQ(field(recno, c.col == kCode ? "CODE" : "FECHA"), c.stored_in_field);
    }
    EXPECT_EQ(trim(cell(row, c.col)), c.typed);
    EXPECT_TRUE(boxes_.empty());
  }
}

// A page rebuilt by the program (a refresh, a seek) onto another record does not ask first;
// what was typed is stored on the way.
TEST_F(CellEditModeWindowTest, APageRebuiltElsewhereStoresTheCellFirst) {
  ASSERT_TRUE(grid_._Set_lEdit(true));
  struct Case {
    const char* name;
    int col;
    std::string typed;
    std::uint32_t shown_next;
  } cases[] = {
      {"a text field, the table sought elsewhere", kCode, "OTRO", 10},
      {"a note, the table sought elsewhere", kNota, "visto", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edited_.clear();
    to_column(c.col);
    const std::uint32_t recno = grid_.current_record();
    SetWindowTextA(mode().edit(), c.typed.c_str());
    // The table has already left the edited record when the store happens. In the first case the
    // text belongs to record 1 although the table stands on 10; in the second it belongs to 10
    // although the table stands on 20.
    table_.table().go_to(c.shown_next);
    grid_.show_current_first();
    EXPECT_EQ(grid_.current_record(), c.shown_next);
    EXPECT_EQ(mode().record(), c.shown_next);
    if (c.col == kCode) {
      EXPECT_EQ(field(recno, "CODE"), c.typed + "  ");
    } else {
      EXPECT_EQ(edited_, (std::vector<std::pair<std::uint32_t, std::string>>{{recno, c.typed}}));
    }
  }
}

// A refresh that keeps the cell keeps what was typed in it, also while the dialog is hidden.
TEST_F(CellEditModeWindowTest, ARefreshKeepsTheTypedText) {
  ASSERT_TRUE(grid_._Set_lEdit(true));
  struct Case {
    const char* name;
    bool hidden;
  } cases[] = {
      {"the dialog shown", false},
      {"the dialog hidden", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowTextA(mode().edit(), "a medias");
    if (c.hidden) ShowWindow(dlg_.hwnd, SW_HIDE);
    grid_.REFRESHALL();
    ShowWindow(dlg_.hwnd, SW_SHOW);
    EXPECT_EQ(mode().record(), 1u);
    EXPECT_EQ(mode().typed(), "a medias");
  }
}

TEST_F(CellEditModeWindowTest, AFailedStoreKeepsTheTypedText) {
  ASSERT_TRUE(grid_._Set_lEdit(true));
  struct Case {
    const char* name;
    int col;
    std::string typed;
    std::function<void(CellEditModeWindowTest&)> leave;
  } cases[] = {
      {"an impossible date, Down in the edit", kFecha, "31/02/24",
       [](CellEditModeWindowTest& t) { SendMessageA(t.mode().edit(), WM_KEYDOWN, VK_DOWN, 1); }},
      {"a note the callback refuses, Down on the list", kNota, "llamar",
       [](CellEditModeWindowTest& t) { SendMessageA(t.list(), WM_KEYDOWN, VK_DOWN, 1); }},
      {"a note the callback refuses, a click on another row", kNota, "llamar",
       [](CellEditModeWindowTest& t) { SendMessageA(t.list(), WM_LBUTTONDOWN, MK_LBUTTON, t.cell_point(5, kCode)); }},
      {"a note the callback refuses, Right on the list", kNota, "llamar",
       [](CellEditModeWindowTest& t) { SendMessageA(t.list(), WM_KEYDOWN, VK_RIGHT, 1); }},
      {"a note the callback refuses, a click on another row's nub", kNota, "llamar",
       [](CellEditModeWindowTest& t) {
         const RECT l = t.grid_.list_rect();
         // The nub lies left of the list, in the dialog's own area, so the click goes to the
         // dialog in its coordinates: below the list's top and border, five rows down and 3 pixels
         // into row 5.
         const int y = l.top + GetSystemMetrics(SM_CYBORDER) + 5 * t.grid_.row_height() + 3;
         SendMessageA(t.dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(l.left - t.grid_.nub_width() / 2, y));
       }},
      {"a note the callback refuses, the mode switched off", kNota, "llamar",
       [](CellEditModeWindowTest& t) {
         EXPECT_FALSE(t.grid_._Set_lEdit(false));
         EXPECT_TRUE(t.grid_.Get_lEdit());
       }},
  };
  // This refuses the notes alone. FECHA has no callback, so its case fails because the 31st of
  // February can't be written to a date field.
  accept_ = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    to_column(c.col);
    const std::string before = cell(0, c.col);
    const std::string fecha = field(1, "FECHA");
    SetWindowTextA(mode().edit(), c.typed.c_str());
    c.leave(*this);
    EXPECT_TRUE(testsupport::pump_until([&] { return !boxes_.empty(); }, std::chrono::seconds(2)));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Error");
    EXPECT_NE(boxes_[0].text.find("No se pudo guardar \"" + c.typed + "\""), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(current_row(), 0);
    EXPECT_EQ(grid_.Col_Pos, c.col);
    EXPECT_EQ(mode().typed(), c.typed);
    EXPECT_EQ(GetFocus(), mode().edit());
    EXPECT_EQ(cell(0, c.col), before);
    EXPECT_EQ(field(1, "FECHA"), fecha);
    // Unchanged text isn't stored, so the next to_column can leave this cell without another
    // refusal, whose box would be counted in that case.
    SetWindowTextA(mode().edit(), trim(before).c_str());  // the next case starts from a clean cell
  }
}

TEST_F(CellEditModeWindowTest, EndOfEditMessage) {
  ASSERT_TRUE(grid_._Set_lEdit(true));
  struct Case {
    const char* name;
    bool accept;
    std::string typed;
    std::vector<std::pair<std::uint32_t, std::string>> ended;
    std::size_t boxes;
  } cases[] = {
      {"stored, then the end-of-edit callback", true, "pagado", {{1, "pagado"}}, 0},
      {"a refused store ends nothing", false, "anulado", {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    accept_ = c.accept;
    edited_.clear();
    ended_.clear();
    boxes_.clear();
    notes_.clear();
    to_column(kNota);
    SetWindowTextA(mode().edit(), c.typed.c_str());
    SendMessageA(dlg_.hwnd, fw::kMsgToLists, 0, 0);  // the dialog posts it to its lists
    // edited_ fills even when the store is refused, so both cases can wait for it; ended_ stays
    // empty in the second.
    EXPECT_TRUE(testsupport::pump_until([&] { return !edited_.empty(); }, std::chrono::seconds(2)));
    EXPECT_EQ(edited_, (std::vector<std::pair<std::uint32_t, std::string>>{{1, c.typed}}));
    EXPECT_EQ(ended_, c.ended);
    EXPECT_EQ(boxes_.size(), c.boxes);
    EXPECT_EQ(mode().typed(), c.typed);
  }
}

TEST_F(CellEditModeWindowTest, DropDownCellsListTheChoices) {
  ASSERT_TRUE(grid_._Set_lEdit(true));
  to_column(kEstado);
  // The handle is kept to check at the end that the drop-down no longer shows once a text cell has
  // the plain edit.
  const HWND box = mode().edit();
  ASSERT_NE(box, nullptr);
  char cls[32] = {};
  GetClassNameA(box, cls, sizeof cls);
  EXPECT_STREQ(cls, "ComboBox");
  EXPECT_EQ(GetFocus(), box);
  std::vector<std::string> items;
  for (int i = 0; i < int(SendMessageA(box, CB_GETCOUNT, 0, 0)); ++i) {
    char item[64] = {};
    SendMessageA(box, CB_GETLBTEXT, WPARAM(i), LPARAM(item));
    items.push_back(item);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"Abierto", "Cerrado", "Anulado"}));
  EXPECT_EQ(mode().typed(), "Cerrado");  // the cell's own text is chosen
  // A choice made is what the column's callback stores on leaving the row.
  SendMessageA(box, CB_SETCURSEL, 2, 0);
  // Index 2 is "Anulado". CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the choice can't
  // be learned from a notification and is picked up when the row is left.
  SendMessageA(list(), WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(current_row(), 1);
  EXPECT_EQ(edited_, (std::vector<std::pair<std::uint32_t, std::string>>{{1, "Anulado"}}));
  // A text cell of the next row gets the plain edit again.
  to_column(kCode);
  GetClassNameA(mode().edit(), cls, sizeof cls);
  EXPECT_STREQ(cls, "Edit");
  EXPECT_FALSE(IsWindowVisible(box));
}

// The mode locks the whole table, so that no other workstation changes the records under the
// edit; a lock held elsewhere keeps it off.
TEST_F(CellEditModeWindowTest, TheModeLocksTheTable) {
  const std::string ready = (frame_.dir / "held.ready").string();
  struct Case {
    const char* name;
    bool held_elsewhere;
    bool on;
  } cases[] = {
      {"a record held by another workstation keeps the mode off", true, false},
      {"nobody holds the table: the mode goes on", false, true},
  };
  // The refusal comes first, so the second case also shows that a failed switch doesn't stop a
  // later one. The holder lives inside the loop body and is destroyed before that case needs the
  // table free.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    std::unique_ptr<testsupport::ChildProcess> holder;
    if (c.held_elsewhere) {
      holder = std::make_unique<testsupport::ChildProcess>(testsupport::program_beside("data_helper"),
                                                           std::vector<std::string>{"hold", table_.path(), "7", "60000", ready});
      ASSERT_TRUE(holder->started());
      // A started process need not hold its lock yet; the test goes on only when the ready file
      // exists.
      ASSERT_TRUE(testsupport::pump_until([&] { return GetFileAttributesA(ready.c_str()) != INVALID_FILE_ATTRIBUTES; },
                                          std::chrono::seconds(30)));
    }
    EXPECT_EQ(grid_._Set_lEdit(true), c.on);
    EXPECT_EQ(grid_.Get_lEdit(), c.on);
    if (c.on) {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_NE(mode().edit(), nullptr);
      testsupport::ChildProcess other(testsupport::program_beside("dbf_worker"), {"trylock", table_.path(), "3"});
      // The exit code reads the other way round from the usual: 0 means that the other process got
      // no lock, 1 that it did, as expected below once the mode is off.
      EXPECT_EQ(other.wait(), 0) << "another workstation locked a record";
      EXPECT_TRUE(grid_._Set_lEdit(false));
      EXPECT_FALSE(grid_.Get_lEdit());
      EXPECT_EQ(mode().edit(), nullptr);
      testsupport::ChildProcess after(testsupport::program_beside("dbf_worker"), {"trylock", table_.path(), "3"});
      EXPECT_EQ(after.wait(), 1) << "the table stayed locked";
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, "Atención");
      EXPECT_EQ(boxes_[0].title, "Error de archivo");
      EXPECT_EQ(grid_.cell_edit_mode()->edit(), nullptr);
    }
  }
}

}  // namespace
