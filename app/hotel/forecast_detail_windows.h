#pragma once
// The forecast's detail windows: the allotment of every agency on a day (PRO_HAB2, with the
// reservations of the agency double-clicked), the reservations in house on a day (PRO_HAB3) and
// the availability-by-day report (REP_FREE). The first two disable their opener while they are
// open and give it back, on top, when they close. Nothing else in the program opens them: the
// caller names the dialog template.

#include <optional>
#include <string>
#include <vector>

#include "app/hotel/forecast_details.h"
#include "app/hotel/occupancy_forecast.h"
#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/wdiag.h"

namespace hotel {

// A window that holds its opener disabled while it is open.
class DetailWindow : public ui::WDIAG {
 public:
  explicit DetailWindow(HWND opener) : opener_(opener) {}
  void BindControls() override;
  void ONNCDESTROY() override;

 protected:
  HWND opener_;
  std::optional<ui::WPushButton> close_;
};

class PRO_HAB2 : public DetailWindow {
 public:
  static constexpr int kAgencies = 700;
  static constexpr int kReservations = 701;
  PRO_HAB2(HWND opener, DetailDay day);
  void ABRIRBASES() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;

  // The reservations of the agency on the current row, shown in grid 701.
  void SHOW_DETAIL();
  ui::KX_BROWSE& agencies() { return agencies_grid_; }
  ui::KX_BROWSE& reservations() { return reservations_grid_; }
  dbf::Table& agency_rows() { return agencies_->table(); }
  dbf::Table& reservation_rows() { return reservations_->table(); }

 private:
  DetailDay day_;
  TableRef agencies_, reservations_;
  ui::KX_BROWSE agencies_grid_, reservations_grid_;
  ui::ADD2BROWSE agencies_browse_, reservations_browse_;
  std::uint32_t shown_for_ = 0;
};

class PRO_HAB3 : public DetailWindow {
 public:
  static constexpr int kGuests = 700;
  PRO_HAB3(HWND opener, DetailDay day);
  void ABRIRBASES() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  ui::KX_BROWSE& guests() { return grid_; }
  ui::ADD2BROWSE& browse() { return browse_; }
  dbf::Table& rows() { return rows_->table(); }

 private:
  DetailDay day_;
  TableRef rows_;
  ui::KX_BROWSE grid_;
  ui::ADD2BROWSE browse_;
};

class REP_FREE : public ui::WDIAG {
 public:
  enum Control : int { kPrint = 1, kClose = 2, kFrom = 501, kTo = 502, kClass = 601, kTakeAllotment = 1001 };
  explicit REP_FREE(std::string company) : company_(std::move(company)) {}
  void ABRIRBASES() override;
  void BindControls() override;
  // Computes and prints; nothing without a class.
  void IMPRIMIR();

 private:
  std::string company_;
  std::vector<RoomClass> classes_;
  TableRef free_;
  std::optional<ui::WPushButton> print_, close_;
};

// Open the windows over the opener; null when they did not open.
PRO_HAB2* open_PRO_HAB2(HWND opener, const std::string& dialog, const DetailDay& day);
PRO_HAB3* open_PRO_HAB3(HWND opener, const std::string& dialog, const DetailDay& day);
REP_FREE* open_REP_FREE(HWND opener, const std::string& dialog, const std::string& company);

}  // namespace hotel
