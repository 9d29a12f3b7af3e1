/*
 * Shows three consecutive months as grids of numbered cells and turns a click into a date. A
 * cell's id is its month's base plus its place in the grid, so the id and the month starts in
 * oDateI are enough to find the date; the two must change together, as move() does. BASIC_STUFF()
 * derives the month starts and has to run before cells are filled or clicks are read. SHOW_CAL
 * makes a picker of this: it disables its parent, posts each result to the target window and
 * enables the parent again when its own window is destroyed.
 */
#include "core/ui/calendar/calendar.h"

#include <algorithm>

#include "core/data/session.h"
#include "core/ui/handles.h"
#include "core/ui/helpers.h"
#include "core/ui/subclass.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/xbase/dates.h"

namespace ui {

namespace {

constexpr COLORREF kMarkColour = RGB(0, 0, 160);
constexpr int kMonthBase[3] = {10000, 20000, 30000};

// The day before the first of the next month, which takes care of leap years: for February 2024 it
// steps back from 1 March to the 29th.
int days_in_month(int year, int month) {
  const xb::Date next = month == 12 ? xb::make_date(year + 1, 1, 1) : xb::make_date(year, month + 1, 1);
  return xb::day(xb::add_days(next, -1));
}

// Element n (1-based) of the caller's XSEL_DATE, when it has one.
void set_sel_date(std::size_t n, const xb::Value& v) {
  // Silently skipped when the array is missing or too short.
  if (XSEL_DATE.is_array() && XSEL_DATE.array()->size() >= n) XSEL_DATE[n] = v;
}

}  // namespace

std::string MES_EN_LETRAS(int nMonth) {
  static const char* const kNames[] = {"Enero", "Febrero", "Marzo",     "Abril",   "Mayo",      "Junio",
                                       "Julio", "Agosto",  "Setiembre", "Octubre", "Noviembre", "Diciembre"};
  return nMonth >= 1 && nMonth <= 12 ? kNames[nMonth - 1] : "";
}

// Gives 0 for a cell without a day. With first_weekday 4 and 30 days, cell 4 is day 1 and cell 33
// is day 30, while 3 and 34 give 0.
int MonthGrid::day_of_cell(int i) const {
  return i >= first_weekday && i <= first_weekday + days - 1 ? i - first_weekday + 1 : 0;
}

xb::Date first_of_month(xb::Date d) { return xb::make_date(xb::year(d), xb::month(d), 1); }

MonthGrid month_grid(xb::Date d) {
  return MonthGrid{xb::dow(first_of_month(d)), days_in_month(xb::year(d), xb::month(d))};
}

xb::Date add_months(xb::Date d, int n) {
  // Counts in whole months: January 2023 less one is 24275, which gives year 2022 and month 12.
  // The day is cut to the month's length, so 31 January 2023 plus one is 28 February, and going
  // back from there gives 28 January.
  const int total = xb::year(d) * 12 + (xb::month(d) - 1) + n;
  const int y = total / 12, m = total % 12 + 1;
  return xb::make_date(y, m, std::min(xb::day(d), days_in_month(y, m)));
}

// --- the calendar

void OBJ_CAL::BASIC_STUFF(HWND father, UINT nMsg, bool lNoCircle) {
  // Only the first entry is read; the other two months follow from it.
  oDateI[0] = first_of_month(oDateI[0]);
  oDateI[1] = add_months(oDateI[0], 1);
  oDateI[2] = add_months(oDateI[0], 2);
  // An empty rectangle means that no cell is marked yet.
  Current_Pos = Last_Pos = RECT{};
  noCircle = lNoCircle;
  write_legend(kLegend, oDate);
  hFather = father;
  nFather = nMsg;
}

void OBJ_CAL::write_legend(int id, xb::Date d) {
  // The legends of the second and third months have the template's ids -8 and -16.
  const HWND h = ui::control_by_low_word(calendar_window(), id);
  if (!h) return;
  const std::string text = MES_EN_LETRAS(xb::month(d)) + "  " + std::to_string(xb::year(d));
  SetWindowTextA(h, text.c_str());
}

void OBJ_CAL::D_CONFIGURE(xb::Date dDate, int nBase) {
  const MonthGrid g = month_grid(dDate);
  const xb::Date first = first_of_month(dDate);
  for (int i = 1; i <= kCellsPerMonth; ++i) {
    HWND h = GetDlgItem(calendar_window(), nBase + i);
    if (!h) continue;
    const int day = g.day_of_cell(i);
    const std::string text = day ? std::to_string(day) : "";
    SetWindowTextA(h, text.c_str());
    // Cells without a day are emptied and hidden; cell_at() skips them on either sign.
    ShowWindow(h, day ? SW_SHOW : SW_HIDE);
    if (day && ColorBlock) ColorBlock(xb::add_days(first, day - 1), nBase + i, text);
  }
}

void OBJ_CAL::SET_LEGENDS(xb::Date dDate) {
  const xb::Date first = first_of_month(dDate);
  write_legend(kLegend2, add_months(first, 1));
  write_legend(kLegend3, add_months(first, 2));
}

void OBJ_CAL::SET_CURRENT_DATE() {
  // The mark moves only when oDate lies in the first month shown; the legend follows oDate in any
  // case.
  if (first_of_month(oDate) == oDateI[0]) mark_cell(kMonthBase[0] + month_grid(oDate).cell_of_day(xb::day(oDate)));
  write_legend(kLegend, oDate);
  fFather = oDate;
}

xb::Date OBJ_CAL::GET_SELECTED_DATE(int nCell) const {
  // The ten-thousands give the month, clamped so that a stray id cannot index outside oDateI. If
  // the second month starts on weekday 4, cell 20008 is 20008 - 20000 - 4 + 1 = day 5. A cell
  // before day 1 would give a date in the month before.
  const int k = std::clamp(nCell / 10000, 1, 3);
  const xb::Date start = oDateI[std::size_t(k - 1)];
  const int day = nCell - k * 10000 - xb::dow(start) + 1;
  return xb::add_days(start, day - 1);
}

void OBJ_CAL::draw_mark(const RECT& r, COLORREF c) {
  HWND w = calendar_window();
  wb::WindowDC dc(w);
  fw::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, c));
  wb::Selected pen_in_dc(dc.get(), pen.get());
  // The empty brush leaves the day number inside the outline untouched.
  wb::Selected brush(dc.get(), GetStockObject(NULL_BRUSH));
  Rectangle(dc.get(), r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
}

void OBJ_CAL::PAINT_MARK() {
  if (noCircle || IsRectEmpty(&Current_Pos)) return;
  draw_mark(Current_Pos, kMarkColour);
}

void OBJ_CAL::Clear_Mark() {
  if (noCircle || IsRectEmpty(&Current_Pos)) return;
  HWND w = calendar_window();
  // draw_mark() stays one pixel inside Current_Pos, so this corner was not drawn on and still has
  // the background colour. Drawing the same outline in it removes the mark.
  const COLORREF under = GetPixel(wb::WindowDC(w).get(), Current_Pos.left, Current_Pos.top);
  draw_mark(Current_Pos, under);
  Last_Pos = Current_Pos;
}

void OBJ_CAL::mark_cell(int nCell) {
  HWND w = calendar_window();
  HWND cell = GetDlgItem(w, nCell);
  // A missing cell leaves the old mark in place.
  if (!cell) return;
  // Must come before Current_Pos is replaced, since it erases at the old position.
  Clear_Mark();
  RECT r{};
  GetWindowRect(cell, &r);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
  // For a cell from (20, 10) to (40, 26) this is (18, 8) to (42, 29), and the outline runs one
  // pixel inside it.
  Current_Pos = RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 3};
  PAINT_MARK();
}

std::optional<int> OBJ_CAL::cell_at(POINT screen) const {
  HWND w = calendar_window();
  for (int base : kMonthBase)
    for (int i = 1; i <= kCellsPerMonth; ++i) {
      HWND cell = GetDlgItem(w, base + i);
      if (!cell || !IsWindowVisible(cell) || window_text(cell).empty()) continue;
      RECT r{};
      GetWindowRect(cell, &r);
      if (PtInRect(&r, screen)) return base + i;
    }
  return std::nullopt;
}

std::optional<xb::Date> OBJ_CAL::PROC_CLICK(bool lReportOnly, UINT nMsg, std::optional<POINT> at) {
  POINT p{};
  if (at) {
    // A given point is in client coordinates; without one the cursor's present position counts.
    p = *at;
    ClientToScreen(calendar_window(), &p);
  } else {
    GetCursorPos(&p);
  }
  const std::optional<int> cell = cell_at(p);
  if (!cell) return std::nullopt;
  const xb::Date d = GET_SELECTED_DATE(*cell);
  // Reporting sends the caller's message and changes neither the mark nor oDate. Otherwise nMsg is
  // not used and the father gets nFather.
  if (lReportOnly) {
    if (hFather) SendMessageA(hFather, nMsg, WPARAM(*cell), 0);
    return d;
  }
  mark_cell(*cell);
  oDate = d;
  write_legend(kLegend, oDate);
  if (hFather && !d.empty()) {
    // Set before the message, because SendMessageA returns only after the father has handled it.
    fFather = d;
    SendMessageA(hFather, nFather, WPARAM(*cell), 0);
  }
  return d;
}

void OBJ_CAL::move(int nMonths, UINT nMsg) {
  // The month starts move first: the cells and the test in SET_CURRENT_DATE() are both worked out
  // from them.
  for (xb::Date& start : oDateI) start = add_months(start, nMonths);
  oDate = add_months(oDate, nMonths);
  for (std::size_t k = 0; k < 3; ++k) D_CONFIGURE(oDateI[k], kMonthBase[k]);
  SET_CURRENT_DATE();
  SET_LEGENDS(oDateI[0]);
  if (nMsg && hFather) SendMessageA(hFather, nMsg, 1, 0);
}

// --- the picker

SHOW_CAL::SHOW_CAL(WDIALOG* oParent, const std::string& cDialog, HWND hTarget, xb::Date dDate, UINT nMessage,
                   HWND hFocus)
    : alive_(std::make_shared<SHOW_CAL*>(this)) {
  parent_ = oParent;
  oPhWnd = hTarget;
  xMessage = nMessage;
  oldFocus = hFocus;
  f = dDate;
  oDateI = {dDate, dDate, dDate};
  oDate = dDate;
  // Leaves before the parent is disabled, since without a window nothing would enable it again.
  if (!Open(cDialog)) return;
  // No father window, so PROC_CLICK() sends nothing; the picker reports through hand_back()
  // instead.
  BASIC_STUFF(nullptr, 0);
  SET_LEGENDS(oDateI[0]);
  D_CONFIGURE(oDateI[0], kMonthBase[0]);
  SET_CURRENT_DATE();
  subclass(hwnd, alive_, {WM_LBUTTONDOWN, kMsgPick}, &SHOW_CAL::PickerProc);
  // Undone in ONNCDESTROY().
  if (parent_ && parent_->hwnd) EnableWindow(parent_->hwnd, FALSE);
  Tipo = 0;
}

SHOW_CAL::~SHOW_CAL() { *alive_ = nullptr; }

void SHOW_CAL::BindControls() {
  const auto bind = [this](std::unique_ptr<WControlWindow> c, std::function<void()> action) {
    // Add() gets a plain pointer while controls_ keeps the ownership.
    Add(c.get(), [action](WDIALOG&, WControlWindow&, int) { return action(), 0; });
    controls_.push_back(std::move(c));
  };
  // Templates may leave controls out; those are not bound.
  const auto has = [this](int id) { return GetDlgItem(hwnd, id) != nullptr; };
  const auto flat = [](const char* picture) {
    FlatSpec s;
    s.cNormal = picture;
    return s;
  };
  for (auto [id, action] : std::initializer_list<std::pair<int, std::function<void()>>>{
           {1, [this] { TERMINAR(); }}, {201, [this] { INICIO_M(); }}, {202, [this] { FIN_M(); }}})
    if (has(id)) bind(std::make_unique<WPushButton>(this, id), action);
  const std::pair<int, const char*> arrows[] = {{1001, "PREVY_S"}, {1004, "NEXTY_S"}, {1002, "PREVM_S"}, {1003, "NEXTM_S"}};
  const std::function<void()> moves[] = {[this] { PREV_YEAR(); }, [this] { NEXT_YEAR(); }, [this] { PREV_MONTH(); },
                                         [this] { NEXT_MONTH(); }};
  // A flat button without its picture shows its template text instead, so that every button
  // can be seen and read before the pointer finds it.
  const auto bind_flat = [&](int id, FlatSpec spec, std::function<void()> action) {
    auto button = std::make_unique<FLATBTN>(this, id, std::move(spec));
    if (!button->has_picture(1)) button->CHANGE_ROTULO(window_text(button->hWnd));
    bind(std::move(button), std::move(action));
  };
  for (std::size_t i = 0; i < 4; ++i)
    if (has(arrows[i].first)) bind_flat(arrows[i].first, flat(arrows[i].second), moves[i]);
  // Beside each month name: its first day, then its end.
  for (int n = 1; n <= 12; ++n) {
    // January has 203 and 204, December 225 and 226.
    const int start = 203 + 2 * (n - 1);
    if (has(start)) bind_flat(start, flat("INIMES_S"), [this, n] { INICIO_M(n); });
    if (has(start + 1)) bind_flat(start + 1, flat("FINMES_S"), [this, n] { FIN_M(n); });
  }
}

LRESULT SHOW_CAL::PickerProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_LBUTTONDOWN) pick(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
  if (nMsg == kMsgPick) {
    // This message carries no point, so the pick uses the cursor position.
    pick(std::nullopt);
    return 0;
  }
  return pass_on(nIndex, h, nMsg, wParam, lParam);
}

void SHOW_CAL::pick(std::optional<POINT> at) {
  const std::optional<xb::Date> d = PROC_CLICK(false, 0, at);
  // A click beside the days changes nothing and posts nothing.
  if (!d) return;
  f = *d;
  set_sel_date(1, xb::Value(f));
  Tipo = 0;
  // Reports the day but leaves the picker open, so another day can be picked.
  hand_back(0, 0);
}

void SHOW_CAL::hand_back(WPARAM wParam, LPARAM lParam) {
  // Posted, not sent, so the receiver runs after the picker's own handler is through.
  if (oPhWnd) PostMessageA(oPhWnd, xMessage, wParam, lParam);
}

void SHOW_CAL::INICIO_M(std::optional<int> n) {
  // The year is oDate's; without n its month is used as well.
  f = xb::make_date(xb::year(oDate), n.value_or(xb::month(oDate)), 1);
  set_sel_date(4, xb::Value(1));
  Tipo = 1;
  TERMINAR();
}

void SHOW_CAL::FIN_M(std::optional<int> n) {
  // The day after the month's end: the receivers step back from it themselves.
  f = add_months(xb::make_date(xb::year(oDate), n.value_or(xb::month(oDate)), 1), 1);
  // For February 2024 f is now 1 March 2024, and for December it is 1 January of the next year.
  set_sel_date(4, xb::Value(1));
  Tipo = 2;
  TERMINAR();
}

// Hands back f even if no day was picked; it is then the date the picker was opened with. Tipo
// travels in both parameters: 0 for a plain date, 1 for a month's start, 2 for its end.
void SHOW_CAL::TERMINAR(int) {
  ENDDIALOG();
  set_sel_date(1, xb::Value(f));
  hand_back(WPARAM(Tipo), LPARAM(Tipo));
}

void SHOW_CAL::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  if (parent_ && parent_->hwnd && IsWindow(parent_->hwnd)) {
    // Enabled before the focus is returned below, because a disabled window, or a control inside
    // one, cannot properly take it.
    EnableWindow(parent_->hwnd, TRUE);
    BringWindowToTop(parent_->hwnd);
  }
  if (oldFocus && IsWindow(oldFocus)) ::SetFocus(oldFocus);
}

}  // namespace ui
