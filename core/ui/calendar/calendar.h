// OBJ_CAL, the month calendar that a window builds from static controls of its template: up to
// three month grids of 37 day cells (ids k x 10000 + 1 ... + 37 for month k, seven to a row,
// Sunday first), a legend with month and year, navigation by month and year and a marked
// current day; and SHOW_CAL, the date picker on it that hands a day, a month's first day or a
// month's end back through XSEL_DATE and a message to its target window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/buttons/flat_button.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace ui {

// "Enero" ... "Diciembre" (with "Setiembre"); "" for any other number.
std::string MES_EN_LETRAS(int nMonth);

// Where the days of a month fall in its 37 cells.
struct MonthGrid {
  int first_weekday = 1;  // of the 1st, 1 = Sunday ... 7 = Saturday
  int days = 0;
  // The day number cell i (1..37) shows, 0 for a blank cell.
  int day_of_cell(int i) const;
  int cell_of_day(int day) const { return day + first_weekday - 1; }
};
MonthGrid month_grid(xb::Date d);
xb::Date first_of_month(xb::Date d);
// The same day n months on (negative: back), or the new month's last day when it is shorter.
xb::Date add_months(xb::Date d, int n);

// Control ids of a calendar's template.
enum CalendarControl : int {
  kLegend = 501,
  kLegend2 = 65528,
  kLegend3 = 65520,
  kCellsPerMonth = 37,
};

class OBJ_CAL {
 public:
  virtual ~OBJ_CAL() = default;

  // Makes oDateI three consecutive month starts, clears the marks, writes the legend of
  // oDate and keeps whom to tell of a day click.
  void BASIC_STUFF(HWND hFather, UINT nFather, bool lNoCircle = false);
  // Fills cells nBase + 1 ... nBase + 37 with the month of dDate.
  void D_CONFIGURE(xb::Date dDate, int nBase);
  // The legends of the two months after dDate.
  void SET_LEGENDS(xb::Date dDate);
  // Marks oDate's cell in the first month and writes the legend.
  void SET_CURRENT_DATE();
  // The day under the point (client coordinates of the window; none: the pointer); nothing
  // off every day cell. With lReportOnly nothing is marked and nMsg tells the father.
  std::optional<xb::Date> PROC_CLICK(bool lReportOnly = false, UINT nMsg = 0, std::optional<POINT> at = std::nullopt);
  // The date cell nCell stands for.
  xb::Date GET_SELECTED_DATE(int nCell) const;
  void NEXT_MONTH(UINT nMsg = 0) { move(1, nMsg); }
  void PREV_MONTH(UINT nMsg = 0) { move(-1, nMsg); }
  void NEXT_YEAR(UINT nMsg = 0) { move(12, nMsg); }
  void PREV_YEAR(UINT nMsg = 0) { move(-12, nMsg); }
  void PAINT_MARK();
  void Clear_Mark();

  std::array<xb::Date, 3> oDateI{};
  xb::Date oDate;
  RECT Current_Pos{}, Last_Pos{};
  HWND hFather = nullptr;
  UINT nFather = 0;
  xb::Date fFather;
  bool noCircle = false;
  // (date of the cell, cell id, day text) for every cell that shows a day.
  std::function<void(xb::Date, int, const std::string&)> ColorBlock;

 protected:
  // The window whose cells these are.
  virtual HWND calendar_window() const = 0;

 private:
  void move(int nMonths, UINT nMsg);
  void write_legend(int id, xb::Date d);
  void draw_mark(const RECT& r, COLORREF c);
  std::optional<int> cell_at(POINT screen) const;
  void mark_cell(int nCell);
};

class SHOW_CAL : public WDIAG, public OBJ_CAL {
 public:
  // Opens the picker from template cDialog over oParent (disabled meanwhile) for dDate; the
  // choice goes to hTarget as message nMessage. Check `hwnd` for success.
  SHOW_CAL(WDIALOG* oParent, const std::string& cDialog, HWND hTarget, xb::Date dDate, UINT nMessage,
           HWND hFocus = GetFocus());
  ~SHOW_CAL() override;

  // The first day of month n of the selected date's year (none: of the selected month).
  void INICIO_M(std::optional<int> n = std::nullopt);
  // The first day of the month after month n (none: after the selected month).
  void FIN_M(std::optional<int> n = std::nullopt);
  void TERMINAR(int = 0) override;

  xb::Date f;
  HWND oPhWnd = nullptr;
  UINT xMessage = 0;
  HWND oldFocus = nullptr;
  int Tipo = 0;  // 0 a day, 1 a month's first day, 2 a month's end

  static constexpr UINT kMsgPick = 1025;  // a click at the last pointer position

 protected:
  HWND calendar_window() const override { return hwnd; }
  void BindControls() override;
  void ONNCDESTROY() override;

 private:
  LRESULT PickerProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  void pick(std::optional<POINT> at);
  void hand_back(WPARAM wParam, LPARAM lParam);

  WDIALOG* parent_ = nullptr;
  std::shared_ptr<SHOW_CAL*> alive_;
  std::vector<std::unique_ptr<WControlWindow>> controls_;
};

}  // namespace ui
