/*
 * Checks the month arithmetic behind the date picker, then the picker itself, driven by window
 * messages as a user would drive it. The first tests call the pure functions with tables of dates.
 * The later ones share a fixture that opens the dialog holding the date field, opens a picker over
 * it and reads cells, legend and field back through their control ids. A picked date reaches the
 * field only while messages are pumped, so those checks wait instead of reading at once. A case
 * that opens a picker in a loop closes it before the next one opens.
 */
#include "core/ui/calendar/calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/handles.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

using ui::SHOW_CAL;
using xb::make_date;

std::string show(xb::Date d) { return xb::dtos(d); }

// Cell 1 is a Sunday in the first row and cell 7 a Saturday. A month of 31 days that starts in
// cell 7 ends in 7 + 31 - 1 = 37, which is why 37 cells are enough.
TEST(CalendarMonthTest, MonthGridPlacesTheDays) {
  struct Case {
    const char* name;
    xb::Date month;
    int first_cell, last_cell;
  };
  const Case cases[] = {
      {"31 days from a Saturday: into the sixth row", make_date(2015, 8, 10), 7, 37},
      {"common February from a Sunday", make_date(2015, 2, 1), 1, 28},
      {"leap February", make_date(2012, 2, 29), 4, 32},
      {"century not leap", make_date(1900, 2, 1), 5, 32},
      {"four hundred years leap", make_date(2000, 2, 1), 3, 31},
      {"December", make_date(2015, 12, 31), 3, 33},
      {"January after it", make_date(2016, 1, 1), 6, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::MonthGrid g = ui::month_grid(c.month);
    // Zero means that no used cell was met yet. From the first one on, the days must follow
    // without a gap: with the first in cell 7, cell 10 has to give 10 - 7 + 1 = 4.
    int first = 0, last = 0;
    for (int i = 1; i <= 37; ++i)
      if (g.day_of_cell(i)) {
        if (!first) first = i;
        last = i;
        EXPECT_EQ(g.day_of_cell(i), i - first + 1);
      }
    EXPECT_EQ(first, c.first_cell);
    EXPECT_EQ(last, c.last_cell);
    EXPECT_EQ(g.cell_of_day(1), c.first_cell);
  }
}

// A day that the target month lacks becomes that month's last day: 31 January 2016 plus 1 gives 29
// February, and 29 February 2016 plus 12 gives 28 February 2017. Negative counts go back and cross
// the year in the same way.
TEST(CalendarMonthTest, AddMonthsKeepsTheDayOrTakesTheLast) {
  struct Case {
    xb::Date from;
    int months;
    xb::Date to;
  };
  const Case cases[] = {
      {make_date(2015, 1, 31), 1, make_date(2015, 2, 28)},   {make_date(2016, 1, 31), 1, make_date(2016, 2, 29)},
      {make_date(2016, 2, 29), 12, make_date(2017, 2, 28)},  {make_date(2015, 3, 31), 1, make_date(2015, 4, 30)},
      {make_date(2015, 12, 15), 1, make_date(2016, 1, 15)},  {make_date(2016, 1, 15), -1, make_date(2015, 12, 15)},
      {make_date(2016, 2, 29), -12, make_date(2015, 2, 28)}, {make_date(2015, 5, 31), -1, make_date(2015, 4, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.from) + " + " + std::to_string(c.months));
    EXPECT_EQ(show(ui::add_months(c.from, c.months)), show(c.to));
  }
}

TEST(CalendarMonthTest, MonthNames) {
  struct Case {
    int n;
    const char* name;
  };
  // Numbers outside 1 to 12 give an empty name, not an error; 0 and 13 test both sides of the
  // range.
  const Case cases[] = {{1, "Enero"}, {9, "Setiembre"}, {12, "Diciembre"}, {0, ""}, {13, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(ui::MES_EN_LETRAS(c.n), c.name);
  }
}

class CalendarTest : public uitest::FrameTest {
 public:  // the case tables reach into the fixture
  void SetUp() override {
    // An ASSERT that fails in the base only leaves the base's SetUp; this wrapper stops here too,
    // so that no dialog is opened without a frame.
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    // The expected field texts depend on these three settings: two-digit years, read with 1980 as
    // the epoch, so that 20 August 2015 shows as 20/08/15.
    xb::settings().date_format = "dd/mm/yy";
    xb::settings().century = false;
    xb::settings().epoch = 1980;
    ASSERT_TRUE(window_.Open("FECHA"));
    edit_ = GetDlgItem(window_.hwnd, 101);
    window_.SPECIAL_PROC(edit_);
    drain();
  }
  void TearDown() override {
    // The picker holds a pointer to window_ and works under the frame, so it goes first, before
    // the base takes the frame's handle away.
    picker_.reset();
    XSEL_DATE = xb::Value();
    FrameTest::TearDown();
  }
  // The picker for the field, opened as the field's right click prepares it (the button's
  // release would open the edit's own menu).
  void open(xb::Date d) {
    SendMessageA(edit_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
    drain();
    // The new picker is built before the assignment destroys the previous one. Tests that open
    // several therefore close the old window first, or two pickers would be up at once.
    picker_ = std::make_unique<SHOW_CAL>(&window_, "SHOW_CAL", edit_, d, ui::kMsgDatePicked, edit_);
    ASSERT_NE(picker_->hwnd, nullptr);
  }
  std::string text(int id) const { return ui::window_text(GetDlgItem(picker_->hwnd, id)); }
  bool shown(int id) const { return IsWindowVisible(GetDlgItem(picker_->hwnd, id)) != FALSE; }
  std::string field() const { return ui::window_text(edit_); }
  // A click on the cell that shows `day`.
  void click_day(int day) {
    // Cells outside the month have an empty text and so can't match a day number.
    for (int id = 10001; id <= 10037; ++id)
      if (text(id) == std::to_string(day)) {
        RECT r{};
        GetWindowRect(GetDlgItem(picker_->hwnd, id), &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // The press and release go to the picker's own window, not to the cell's, so the centre of
        // the cell has to be in the picker's client coordinates.
        ScreenToClient(picker_->hwnd, &p);
        SendMessageA(picker_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageA(picker_->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        return;
      }
    ADD_FAILURE() << "no cell shows " << day;
  }
  void press(int id) {
    // BM_CLICK is handled before SendMessage returns, but what the handler posts is not; the drain
    // delivers that.
    SendMessageA(GetDlgItem(picker_->hwnd, id), BM_CLICK, 0, 0);
    drain();
  }
  // The object outlives its window: after a close picker_ is still set and its fields can be read,
  // so the handle itself has to be tested.
  bool picker_open() const { return picker_ && picker_->hwnd && IsWindow(picker_->hwnd); }

  ui::WDIAG window_;
  HWND edit_ = nullptr;
  std::unique_ptr<SHOW_CAL> picker_;
};

TEST_F(CalendarTest, ShowsTheMonthInItsCells) {
  struct Case {
    const char* name;
    xb::Date date;
    int first_cell, last_cell;
    const char* legend;
  };
  const Case cases[] = {
      {"August 2015 from a Saturday", make_date(2015, 8, 20), 10007, 10037, "Agosto  2015"},
      {"common February from a Sunday", make_date(2015, 2, 10), 10001, 10028, "Febrero  2015"},
      {"September", make_date(2015, 9, 1), 10003, 10032, "Setiembre  2015"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.date);
    for (int id = 10001; id <= 10037; ++id) {
      // The day in a used cell follows from its distance to the first: for August 2015, id 10007
      // shows 1 and id 10037 shows 31. The other cells must be both hidden and empty.
      const bool used = id >= c.first_cell && id <= c.last_cell;
      EXPECT_EQ(shown(id), used) << id;
      EXPECT_EQ(text(id), used ? std::to_string(id - c.first_cell + 1) : "") << id;
    }
    EXPECT_EQ(text(ui::kLegend), c.legend);
    // The selected day's cell is marked.
    RECT cell{};
    // For 20 August 2015 this is cell 10007 + 20 - 1 = 10026. The mark reaches 2 pixels to the
    // left of the cell and 3 below it.
    GetWindowRect(GetDlgItem(picker_->hwnd, c.first_cell + xb::day(c.date) - 1), &cell);
    MapWindowPoints(nullptr, picker_->hwnd, reinterpret_cast<POINT*>(&cell), 2);
    EXPECT_EQ(picker_->Current_Pos.left, cell.left - 2);
    EXPECT_EQ(picker_->Current_Pos.bottom, cell.bottom + 3);
    // Closes this picker with its Ok button before the next case opens another.
    press(1);
  }
}

TEST_F(CalendarTest, ArrowsMoveByMonthAndYear) {
  struct Case {
    const char* name;
    xb::Date from;
    int button;
    xb::Date to;
    const char* legend;
  };
  const Case cases[] = {
      {"next month from 31 January of a leap year", make_date(2016, 1, 31), 1003, make_date(2016, 2, 29), "Febrero  2016"},
      {"next month from 31 January", make_date(2015, 1, 31), 1003, make_date(2015, 2, 28), "Febrero  2015"},
      {"next year from 29 February", make_date(2016, 2, 29), 1004, make_date(2017, 2, 28), "Febrero  2017"},
      {"next month from December", make_date(2015, 12, 5), 1003, make_date(2016, 1, 5), "Enero  2016"},
      {"previous month from January", make_date(2016, 1, 5), 1002, make_date(2015, 12, 5), "Diciembre  2015"},
      {"previous year", make_date(2016, 3, 31), 1001, make_date(2015, 3, 31), "Marzo  2015"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.from);
    press(c.button);
    EXPECT_EQ(show(picker_->oDate), show(c.to));
    // Besides the selected date the picker keeps the first day of the month on show, and an arrow
    // must move both.
    EXPECT_EQ(show(picker_->oDateI[0]), show(ui::first_of_month(c.to)));
    EXPECT_EQ(text(ui::kLegend), c.legend);
    const ui::MonthGrid g = ui::month_grid(c.to);
    EXPECT_EQ(text(10000 + g.cell_of_day(g.days)), std::to_string(g.days));
    // The cell after the last day must be hidden. None of these months ends in cell 37, so that
    // cell exists; the nearest is January 2016, which ends in 36. A month ending in 37 would pass
    // here without testing a cell.
    EXPECT_FALSE(shown(10000 + g.cell_of_day(g.days) + 1));
    press(1);
  }
}

// The arrows and the buttons beside the month names show the program's pictures (those the
// build puts beside it): a drawing on each face, and another one for the other way.
TEST_F(CalendarTest, ArrowAndMonthButtonsShowTheirPictures) {
  open(make_date(2016, 3, 15));
  // The face's pixels, each true where the picture is drawn.
  auto drawn = [&](int id) {
    HWND b = GetDlgItem(picker_->hwnd, id);
    // Paints the button at once, since the pixels are read back from the screen right after.
    RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT r{};
    GetClientRect(b, &r);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    HDC dc = GetDC(b);
    std::vector<bool> px;
    // Row by row, so that two buttons of the same size can be compared as whole vectors.
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) px.push_back(GetPixel(dc, x, y) != face);
    ReleaseDC(b, dc);
    return px;
  };
  struct Case {
    const char* name;
    int id, other;  // the button, and the one that moves the other way
  };
  std::vector<Case> cases = {{"previous year", 1001, 1004}, {"previous month", 1002, 1003},
                             {"next month", 1003, 1002},    {"next year", 1004, 1001},
                             {"month or year", 1001, 1002}};
  for (int n = 1; n <= 12; ++n) {
    // Two ids for each month, starting at 203: January has 203 and 204, December 225 and 226.
    cases.push_back({"the month's first day", 203 + 2 * (n - 1), 204 + 2 * (n - 1)});
    cases.push_back({"the month's end", 204 + 2 * (n - 1), 203 + 2 * (n - 1)});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", button " + std::to_string(c.id));
    const auto px = drawn(c.id);
    // Asks for a minimum number of drawn pixels, so a face left blank fails even when its
    // counterpart differs from it.
    EXPECT_GE(std::count(px.begin(), px.end(), true), 20);
    EXPECT_NE(px, drawn(c.other));
  }
}

TEST_F(CalendarTest, DayClickFillsTheFieldAndStaysOpen) {
  open(make_date(2015, 8, 3));
  // The picker acts as a modal window: its owner stays disabled until it closes, as the end of the
  // test confirms.
  EXPECT_FALSE(IsWindowEnabled(window_.hwnd));
  click_day(20);
  EXPECT_TRUE(pump_until([&] { return field() == "20/08/15"; })) << field();
  EXPECT_TRUE(picker_open());
  // Type 0 stands for a plain day; the month buttons set 1 or 2.
  EXPECT_EQ(picker_->Tipo, 0);
  // A click between the cells picks nothing.
  SendMessageA(picker_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  drain();
  EXPECT_EQ(show(picker_->f), show(make_date(2015, 8, 20)));
  // "Ok" hands the same day back and closes.
  SetWindowTextA(edit_, "");
  // The field was emptied just before, so the text can only come back through this button.
  press(1);
  EXPECT_TRUE(pump_until([&] { return field() == "20/08/15"; })) << field();
  EXPECT_FALSE(picker_open());
  EXPECT_TRUE(IsWindowEnabled(window_.hwnd));
}

// A month-end button hands back the first day of the following month with type 2, while the field
// shows the day before it: 202 in August gives 20150901 and 31/08/15. A month-start button hands
// back the day it shows, with type 1. The months beside the grid belong to the year of the opened
// date, so December's end gives 20160101.
TEST_F(CalendarTest, MonthButtonsHandBackTheMonthStartOrEnd) {
  struct Case {
    const char* name;
    int button;
    const char* field;    // what the date field shows
    const char* handed;   // the date handed back
    int type;
  };
  const Case cases[] = {
      {"Inicio Mes", 201, "01/08/15", "20150801", 1},
      {"Fin Mes", 202, "31/08/15", "20150901", 2},
      {"Inicio Mes of March", 207, "01/03/15", "20150301", 1},
      {"Fin Mes of March", 208, "31/03/15", "20150401", 2},
      {"Fin Mes of February", 206, "28/02/15", "20150301", 2},
      {"Fin Mes of December", 226, "31/12/15", "20160101", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a text left by the case before could end the wait too early.
    SetWindowTextA(edit_, "");
    open(make_date(2015, 8, 20));
    press(c.button);
    EXPECT_TRUE(pump_until([&] { return field() == c.field; })) << field();
    EXPECT_FALSE(picker_open());
    EXPECT_EQ(picker_->Tipo, c.type);
    EXPECT_EQ(show(XSEL_DATE[1].date()), c.handed);
  }
  // From the grid the caller's fourth element says that a month button was used.
  open(make_date(2015, 8, 20));
  // Elements count from 1, so [4] is the last of these four. It starts at 0, so the 1 expected
  // below must come from the button.
  XSEL_DATE = xb::Value::new_array({xb::Value(), xb::Value(0), xb::Value(0), xb::Value(0)});
  press(202);
  EXPECT_EQ(XSEL_DATE[4].number(), 1);
  EXPECT_EQ(show(XSEL_DATE[1].date()), "20150901");
}

// Pixels of the control's client area, as the screen shows it, that differ from the button
// face (where nothing is drawn).
int drawn_pixels(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  HDC dc = GetDC(control);
  int n = 0;
  // The outermost line of pixels on each side is left out, so a one-pixel frame alone counts as
  // nothing drawn. A control of 20 by 10 has 18 by 8 = 144 pixels examined.
  for (int y = 1; y < r.bottom - 1; ++y)
    for (int x = 1; x < r.right - 1; ++x) n += GetPixel(dc, x, y) != face;
  ReleaseDC(control, dc);
  return n;
}

// The picker's layout: its title in sight, every control where nothing else lies, every
// button readable from the start, without the pointer over it.
TEST_F(CalendarTest, PickerShowsEveryControlApart) {
  open(make_date(2015, 10, 20));
  UpdateWindow(picker_->hwnd);
  drain();
  EXPECT_TRUE(uitest::caption_in_sight(picker_->hwnd));
  RECT client{};
  GetClientRect(picker_->hwnd, &client);
  std::vector<std::pair<int, RECT>> controls;
  for (HWND c = GetWindow(picker_->hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // Hidden cells may lie anywhere. October 2015 starts on a Thursday, cell 5, and ends in cell
    // 35, which leaves the cells before and after it out of the comparison.
    if (!IsWindowVisible(c)) continue;
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, picker_->hwnd, reinterpret_cast<POINT*>(&r), 2);
    controls.push_back({GetDlgCtrlID(c), r});
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(controls[i].first);
    RECT inside{};
    // The part of the control inside the client area must equal the whole control, so one cut off
    // at an edge fails as well as one fully outside.
    EXPECT_TRUE(IntersectRect(&inside, &controls[i].second, &client) && EqualRect(&inside, &controls[i].second));
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      RECT both{};
      // Controls that only touch pass, because a rectangle's right and bottom edges don't belong
      // to it.
      EXPECT_FALSE(IntersectRect(&both, &controls[i].second, &controls[j].second)) << "over " << controls[j].first;
    }
  }
  std::vector<int> months;
  for (int id = 203; id <= 226; ++id) months.push_back(id);
  struct Case {
    const char* name;
    std::vector<int> ids;
  };
  const Case cases[] = {{"Ok, Inicio Mes, Fin Mes", {1, 201, 202}},
                        {"year and month arrows", {1001, 1002, 1003, 1004}},
                        {"the months' first-day and end buttons", months}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int id : c.ids) {
      SCOPED_TRACE(id);
      HWND b = GetDlgItem(picker_->hwnd, id);
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(IsWindowVisible(b));
      EXPECT_GT(drawn_pixels(b), 0);
      // The whole text fits beside the push button's shadow.
      RECT r{};
      GetClientRect(b, &r);
      HDC dc = GetDC(b);
      // The text has to be measured in the button's own font; a fresh device context holds the
      // system's default one. The old font goes back before the context is released.
      HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(b, WM_GETFONT, 0, 0)));
      const std::string t = ui::window_text(b);
      SIZE sz{};
      GetTextExtentPoint32A(dc, t.c_str(), int(t.size()), &sz);
      SelectObject(dc, old);
      ReleaseDC(b, dc);
      EXPECT_LE(sz.cx, r.right - 5) << t;
    }
  }
}

}  // namespace
