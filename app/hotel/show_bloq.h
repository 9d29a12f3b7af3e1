#pragma once
// The blocked rooms around a day (SHOW_BLOQ): a calendar of three months from the day's month,
// each day coloured by the class's statistics (blocked rooms, none, more sold than there are),
// and the rooms blocked on the chosen day in a grid, one row for each stretch of one reason.
// A click on a day chooses it; the arrows move the calendar by a month or a year.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hotel/forecast_detail_windows.h"
#include "core/ui/buttons/flat_button.h"
#include "core/ui/calendar/calendar.h"

namespace hotel {

class SHOW_BLOQ : public DetailWindow, public ui::OBJ_CAL {
 public:
  static constexpr int kGrid = 700;
  static constexpr int kClass = 601;
  // A click at the last pointer position: the calendar's hit test, then the refresh.
  static constexpr UINT kMsgRefresh = 1025;

  SHOW_BLOQ(HWND opener, std::string company, xb::Date date, bool disable_opener);
  ~SHOW_BLOQ() override;

  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

  // The colours of the shown days and the blocked rooms of the selected day, again.
  void REFRESH_DAY();
  // The background a shown day's cell took (none for a cell without a day).
  std::optional<COLORREF> cell_colour(int cell) const;
  ui::KX_BROWSE& grid() { return grid_; }
  dbf::Table& rows() { return rows_->table(); }
  std::string chosen_class() const;

 protected:
  HWND calendar_window() const override { return hwnd; }

 private:
  LRESULT Proc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  void colour_days();

  std::string company_;
  std::vector<RoomClass> classes_;
  TableRef rows_;
  ui::KX_BROWSE grid_;
  ui::ADD2BROWSE browse_;
  std::vector<std::unique_ptr<ui::FLATBTN>> arrows_;
  std::map<int, COLORREF> colours_;
  std::shared_ptr<SHOW_BLOQ*> alive_;
};

SHOW_BLOQ* open_SHOW_BLOQ(HWND opener, const std::string& dialog, const std::string& company, xb::Date date,
                          bool disable_opener = false);

}  // namespace hotel
