#include "core/ui/grid/cell_edit.h"

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/transform.h"
#include "tests/core/ui/grid/grid_window.h"
#include "tests/core/ui/grid/own_grid_window.h"

namespace {

// The session's date format while a test runs (a framework frame switches to German).
class SessionDates {
 public:
  SessionDates() : saved_(xb::settings()) {
    xb::settings().date_format = "dd/mm/yy";
    xb::settings().century = false;
    xb::settings().epoch = 1980;
  }
  ~SessionDates() { xb::settings() = saved_; }

 private:
  xb::Settings saved_;
};

TEST(CellEditTest, WriteCellTextOnASharedTable) {
  SessionDates dates;
  gridtest::GridTable t(gridtest::numbered_rows(10), true);
  dbf::Table& table = t.table();
  table.go_to(3);
  table.rlock(3);
  table.put("FECHA", xb::Value(xb::make_date(2024, 1, 31)));
  table.commit();
  table.unlock_all();
  struct Case {
    const char* name;
    const char* field;
    std::string text;
    ui::grid::CellWrite result;
    xb::Value stored;
    std::string picture = "";  // the column's
  } cases[] = {
      {"an amount with thousands commas", "MONTO", "1,234.50", ui::grid::CellWrite::Written, xb::Value(1234.5)},
      {"a european amount under its picture", "MONTO", "9.876,50", ui::grid::CellWrite::Written, xb::Value(9876.5),
       "@E 999,999.99"},
      {"european text under a plain picture is refused", "MONTO", "1.234,50", ui::grid::CellWrite::Refused,
       xb::Value(9876.5), "999,999.99"},
      {"an amount with text after it is refused", "MONTO", "12abc", ui::grid::CellWrite::Refused, xb::Value(9876.5),
       "999,999.99"},
      {"a negative amount", "MONTO", "-0.50", ui::grid::CellWrite::Written, xb::Value(-0.5), "999,999.99"},
      {"a text", "CODE", "NUEVO", ui::grid::CellWrite::Written, xb::Value("NUEVO ")},
      {"a date with a two-digit year", "FECHA", "15/03/85", ui::grid::CellWrite::Written,
       xb::Value(xb::make_date(1985, 3, 15))},
      {"an impossible date is refused", "FECHA", "31/02/24", ui::grid::CellWrite::Refused,
       xb::Value(xb::make_date(1985, 3, 15))},
      {"letters for a date are refused", "FECHA", "ayer", ui::grid::CellWrite::Refused,
       xb::Value(xb::make_date(1985, 3, 15))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table.go_to(7);  // the write goes to its record wherever the table stands
    EXPECT_EQ(ui::grid::write_cell_text(table, 3, c.field, c.text, c.picture), c.result);
    EXPECT_FALSE(table.is_locked(3));
    table.go_to(3);
    const xb::Value v = table.get(c.field);
    EXPECT_EQ(v.valtype(), c.stored.valtype());
    if (v.is_number()) {
      EXPECT_DOUBLE_EQ(v.number(), c.stored.number());
    } else {
      EXPECT_EQ(xb::transform(v, ""), xb::transform(c.stored, ""));
    }
    table.go_to(7);
    EXPECT_EQ(table.get("CODE").text(), "C00007");
  }
}

TEST(CellEditTest, ImpossibleDateRefusedNotBlanked) {
  SessionDates dates;
  gridtest::GridTable t(gridtest::numbered_rows(3), true);
  dbf::Table& table = t.table();
  const xb::Date kept = xb::make_date(2024, 1, 31);
  struct Case {
    const char* name;
    std::string text;
    ui::grid::CellWrite result;
    xb::Date stored;
  } cases[] = {
      {"the 31st of February", "31/02/24", ui::grid::CellWrite::Refused, kept},
      {"the 29th of February of a common year", "29/02/23", ui::grid::CellWrite::Refused, kept},
      {"a 32nd day", "32/01/24", ui::grid::CellWrite::Refused, kept},
      {"a 13th month", "15/13/24", ui::grid::CellWrite::Refused, kept},
      {"the 29th of February of a leap year", "29/02/24", ui::grid::CellWrite::Written, xb::make_date(2024, 2, 29)},
      {"an empty date clears the field", "  /  /  ", ui::grid::CellWrite::Written, xb::Date{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table.go_to(2);
    table.rlock(2);
    table.put("FECHA", xb::Value(kept));
    table.commit();
    table.unlock_all();
    EXPECT_EQ(ui::grid::write_cell_text(table, 2, "FECHA", c.text), c.result);
    table.go_to(2);
    EXPECT_EQ(table.get("FECHA").date().day, c.stored.day);
  }
}

class CellEditWindowTest : public gridtest::GridWindowTest {
 protected:
  // Opens the box over the NUM cell of the current row with `key`; `type` runs once it is open.
  bool edit(WPARAM key, const std::function<void(HWND)>& type) {
    grid_.Col_Pos = 2;
    ui::Editcell e;
    e.on_open = type;
    return e.Editar(table_.table(), grid_, WM_KEYDOWN, key, 0);
  }
  static std::string text_of(HWND h) {
    char buf[64] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
  }
  static void replace(HWND edit, const std::string& text) {
    SetWindowTextA(edit, text.c_str());
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  }
};

TEST_F(CellEditWindowTest, EditsTheCurrentCell) {
  struct Case {
    const char* name;
    WPARAM key;
    std::string shown;   // what the box holds once open and its typed key arrived
    std::string typed;   // what the user leaves in it (empty: Escape)
    bool written;
    double stored;
  } cases[] = {
      {"Enter shows the formatted amount", VK_RETURN, "10", "1,234", true, 1234},
      {"a digit starts an empty box with that digit", '7', "7", "", false, 1234},
      {"Escape leaves the field unchanged", VK_RETURN, "1,234", "", false, 1234},
      {"a keypad digit", VK_NUMPAD5, "5", "52", true, 52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown;
    const bool written = edit(c.key, [&](HWND box) {
      testsupport::pump_until([&] { return !text_of(box).empty(); }, std::chrono::milliseconds(500));
      shown = text_of(box);
      if (c.typed.empty()) {
        PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
      } else {
        replace(box, c.typed);
      }
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(written, c.written);
    table_.table().go_to(1);
    EXPECT_DOUBLE_EQ(table_.table().get("NUM").number(), c.stored);
  }
}

TEST_F(CellEditWindowTest, FirstTypedKeyReplacesAnAmount) {
  grid_.Col_Pos = 2;
  struct Case {
    const char* name;
    bool insert_on;        // the Insert toggle: the masked edit puts the caret at the start
    WPARAM first;          // a key pressed before typing (0 none)
    std::string typed;
    std::string shown;     // the box's text after the typing
  } cases[] = {
      {"an amount: the typed digits replace it", false, 0, "52", "52"},
      {"also with the caret at its start", true, 0, "52", "52"},
      {"not after the caret was moved", false, VK_END, "5", "105"},
  };
  BYTE keys[256];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetKeyboardState(keys);
    keys[VK_INSERT] = c.insert_on ? 1 : 0;
    SetKeyboardState(keys);
    ui::Editcell e;
    std::string shown;
    e.on_open = [&](HWND box) {
      if (c.first) PostMessageA(box, WM_KEYDOWN, c.first, 0);
      for (char ch : c.typed) PostMessageA(box, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 0);
      testsupport::pump_until([&] { return text_of(box) == c.shown; }, std::chrono::seconds(2));
      shown = text_of(box);
      PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
    };
    e.Editar(table_.table(), grid_, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(shown, c.shown);
  }
  GetKeyboardState(keys);
  keys[VK_INSERT] = 0;
  SetKeyboardState(keys);
}

class CellEditAmountTest : public gridtest::OwnGridTest {};

// An amount with decimals typed into its cell, the box opened by the first digit's key as a
// window's key callback passes it on: every digit lands, the point moves to the decimals.
TEST_F(CellEditAmountTest, AnAmountWithDecimalsTypedFromItsFirstKey) {
  auto amount = ui::grid::field_column("MONTO", 'N', 110, "Monto");
  amount.picture = "9999,999,999.99";
  ASSERT_NO_FATAL_FAILURE(open({ui::grid::field_column("CODE", 'C', 70, "Código"), amount}));
  struct Case {
    std::string typed;
    double stored;
  } cases[] = {{"125.50", 125.5}, {"100", 100}, {"7", 7}, {"0.5", 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    grid_.Col_Pos = 2;
    ui::Editcell e;
    e.on_open = [&](HWND box) {
      for (char ch : c.typed.substr(1)) PostMessageA(box, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
      PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    };
    ASSERT_TRUE(e.Editar(table_.table(), grid_, WM_KEYDOWN, WPARAM(c.typed[0]), 1));
    table_.table().go_to(grid_.current_record());
    EXPECT_DOUBLE_EQ(table_.table().get("MONTO").number(), c.stored);
  }
}

// The box starts with the character the starting key produces, the key given as the keyboard
// gives it: it goes down on the grid's list, is translated, and the grid's key callback opens
// the box.
TEST_F(CellEditWindowTest, StartsWithTheCharacterTheKeyProduces) {
  struct Case {
    const char* name;
    WPARAM vk;
    bool shift;
    std::string shown;
  } cases[] = {
      {"a letter", 'A', false, "a"},
      {"a capital letter", 'A', true, "A"},
      {"a digit", '7', false, "7"},
      {"the keypad's point", VK_DECIMAL, false, "."},
      {"the keypad's minus", VK_SUBTRACT, false, "-"},
      {"a keypad digit", VK_NUMPAD5, false, "5"},
  };
  BYTE keys[256];
  GetKeyboardState(keys);
  const BYTE saved_shift = keys[VK_SHIFT], saved_numlock = keys[VK_NUMLOCK];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid_.Col_Pos = 1;  // CODE: a text, which takes any character as it comes
    ui::Editcell e;
    std::string shown;
    bool done = false;
    e.on_open = [&](HWND box) {
      testsupport::pump_until([&] { return !text_of(box).empty(); }, std::chrono::seconds(2));
      shown = text_of(box);
      PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
    };
    grid_.key_Block = [&](UINT msg, WPARAM key, LPARAM l) {
      const bool edited = e.Editar(table_.table(), grid_, msg, key, l);
      done = true;
      return edited;
    };
    GetKeyboardState(keys);
    keys[VK_SHIFT] = c.shift ? 0x80 : 0;
    keys[VK_NUMLOCK] = 0x01;  // toggled on: the keypad gives digits and its point
    SetKeyboardState(keys);
    const UINT scan = MapVirtualKeyA(UINT(c.vk), MAPVK_VK_TO_VSC);
    PostMessageA(grid_.hWnd(), WM_KEYDOWN, c.vk, LPARAM(1 | (scan << 16)));
    EXPECT_TRUE(testsupport::pump_until([&] { return done; }, std::chrono::seconds(5)));
    EXPECT_EQ(shown, c.shown);
    // The character went to the box, not on to the grid afterwards.
    MSG left;
    EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE));
    grid_.key_Block = nullptr;
  }
  GetKeyboardState(keys);
  keys[VK_SHIFT] = saved_shift;
  keys[VK_NUMLOCK] = saved_numlock;
  SetKeyboardState(keys);
}

// The first row of a client rectangle that holds ink (a pixel other than the one at its top
// left), in screen coordinates; -1 for none.
int first_ink_row(HWND h, const RECT& r) {
  HDC dc = GetDC(h);
  const COLORREF background = GetPixel(dc, r.left, r.top);
  int found = -1;
  for (int y = r.top; y < r.bottom && found < 0; ++y) {
    for (int x = r.left; x < r.right && found < 0; ++x) {
      if (GetPixel(dc, x, y) != background) found = y;
    }
  }
  ReleaseDC(h, dc);
  if (found < 0) return -1;
  POINT p{0, found};
  ClientToScreen(h, &p);
  return int(p.y);
}

TEST_F(CellEditWindowTest, TheBoxsTextStandsWhereTheCellsStood) {
  grid_.Col_Pos = 2;  // the amount "10"
  InvalidateRect(grid_.hWnd(), nullptr, TRUE);
  pump_paint();
  const RECT cell = grid_.cell_rect();
  const int cell_ink = first_ink_row(grid_.hWnd(), RECT{cell.left + 3, cell.top, cell.right - 2, cell.bottom - 1});
  ASSERT_GE(cell_ink, 0) << "the cell shows no text";
  int box_ink = -1;
  ui::Editcell e;
  e.on_open = [&](HWND box) {
    testsupport::pump_until([&] { return text_of(box) == "10"; }, std::chrono::seconds(2));
    // Neither a selection nor the caret: the text alone.
    SendMessageA(box, EM_SETSEL, WPARAM(-1), 0);
    HideCaret(box);
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT r{};
    GetClientRect(box, &r);
    box_ink = first_ink_row(box, r);
    PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  e.Editar(table_.table(), grid_, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(box_ink, cell_ink);
}

TEST_F(CellEditWindowTest, AQuitWhileTheBoxIsOpenGoesOnToTheProgramsLoop) {
  bool opened = false;
  const bool written = edit(VK_RETURN, [&](HWND) {
    opened = true;
    PostQuitMessage(7);
  });
  EXPECT_TRUE(opened);
  EXPECT_FALSE(written) << "the box ends as cancelled";
  MSG quit;
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit was swallowed";
  EXPECT_EQ(quit.wParam, WPARAM(7));
  table_.table().go_to(1);
  EXPECT_DOUBLE_EQ(table_.table().get("NUM").number(), 10);
}

TEST(CellEditTest, AmountPicturesGetTheReplacingFunction) {
  struct Case {
    const char* name;
    std::string picture, edited;
  } cases[] = {
      {"an amount", "999,999.99", "@K 999,999.99"},
      {"digits only", "9999", "@K 9999"},
      {"a text picture", "XXXXXX", "XXXXXX"},
      {"a picture with functions", "@Z 999,999", "@Z 999,999"},
      {"a date picture", "99/99/99", "99/99/99"},
      {"none", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::grid::cell_edit_picture(c.picture), c.edited);
  }
}

}  // namespace

namespace {

// The box is the dialog of template "EDICION" with its edit 500; "clear" starts a text as blanks
// of its length, and Escape leaves the field as it was.
TEST_F(CellEditWindowTest, TheBoxOfTemplateEDICIONAndItsClearArgument) {
  // The box's text without trailing blanks: a cleared text shows none of its value.
  auto trimmed = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  struct Case {
    const char* name;
    bool clear;
    std::string shown;
  } cases[] = {{"the value", false, "C00001"}, {"cleared", true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid_.Col_Pos = 1;
    ui::Editcell e;
    std::string shown, box_class;
    int id = 0;
    e.on_open = [&](HWND box) {
      testsupport::pump_until([&] { return trimmed(text_of(box)) == c.shown; }, std::chrono::seconds(2));
      shown = trimmed(text_of(box));
      char name[32] = {};
      GetClassNameA(GetParent(box), name, sizeof name);
      box_class = name;
      id = GetDlgCtrlID(box);
      PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
    };
    EXPECT_FALSE(e.Editar(table_.table(), grid_, WM_KEYDOWN, VK_RETURN, 0, c.clear));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(box_class, "#32770");
    EXPECT_EQ(id, 500);
    table_.table().go_to(1);
    EXPECT_EQ(table_.table().get("CODE").text(), "C00001");
  }
}

}  // namespace
