#pragma once
// The occupancy forecast window (PRO_HAB): a room class over a range of dates in a grid over
// the work table PRO_HAB, coloured by columns, recomputed when the class, the detail switch or
// the allotment mode changes, and printed as "PRONOSTICO DE OCUPACION". Nothing in the program
// opens it: the caller names the dialog template.

#include <memory>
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

class PRO_HAB : public ui::WDIAG {
 public:
  enum Control : int {
    kCompute = 1,
    kClose = 2,
    kPrint = 201,
    kBlockedRooms = 202,
    kAgencies = 204,
    kInHouse = 205,
    kAvailability = 206,
    kNoAllotment = 212,
    kAllotment = 213,
    kAllotmentCutOff = 214,
    kFrom = 501,
    kTo = 502,
    kClass = 601,
    kGrid = 700,
    kExecuted = 1001,
    kDetailed = 1002,
    kRange8 = 1003,
    kRange15 = 1004,
  };
  inline static const std::string kNoClass = "Falta seleccionar la Clase de la Habitaciones";
  inline static const std::string kNoClassToPrint = "Falta seleccionar la Clase de las Habitaciones";
  inline static const std::string kBadFrom = "La fecha inicial no es válida";
  inline static const std::string kBadTo = "La fecha final no es válida";
  inline static const std::string kToBeforeFrom = "La fecha final es menor que la inicial";

  // `ini_file` empty: the program folder's "KORVANEL.INI".
  explicit PRO_HAB(std::string company, std::string ini_file = "");
  ~PRO_HAB() override;

  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

  // Checks the form and computes; false after the check's message.
  bool CALCULAR();
  // Asks for the printer and prints the forecast computed.
  void IMPRIMIR();
  // Moves the grid 1, 7 or 30 days forward (n = 1, 2, 3) or back (4, 5, 6).
  void BUSCAR_OP(int n);

  // What the window shows and holds.
  ui::KX_BROWSE& grid() { return grid_; }
  dbf::Table& rows() { return rows_->table(); }
  dbf::Table& agencies() { return agencies_->table(); }
  AllotmentMode mode() const { return mode_; }
  const ForecastSettings& settings() const { return settings_; }
  std::optional<RoomClass> chosen_class() const;
  // The colour pair (from 1) the grid asks for a cell of the current row.
  int colour_of(int column) const;
  // The day (and type) of the grid's current row for the detail windows; none without a row.
  std::optional<DetailDay> current_day();
  // The detail window last opened from the buttons while it is open, else null.
  ui::WDIAG* detail_window() const;

 private:
  void opened(ui::WDIAG* window);
  void fill_classes();
  void set_mode(AllotmentMode m, bool recompute);
  void rebuild_columns();
  void set_range(int days);
  bool detailed() const;
  bool read_dates(xb::Date& from, xb::Date& to);
  std::string ini() const { return ini_file_; }

  std::string company_, ini_file_;
  ForecastSettings settings_;
  std::vector<RoomClass> classes_;
  AllotmentMode mode_ = AllotmentMode::None;
  std::weak_ptr<ui::WDIAG*> detail_;
  TableRef rows_, agencies_, averages_;
  ui::KX_BROWSE grid_;
  ui::ADD2BROWSE browse_;  // after the grid: it lets go of the grid first
  std::optional<ui::WPushButton> compute_, close_, print_, agencies_button_, in_house_button_, availability_button_,
      blocked_button_;
};

// Opens the forecast of the company on the dialog template named; null when it did not open.
PRO_HAB* open_PRO_HAB(HWND owner, const std::string& dialog, const std::string& company,
                      const std::string& ini_file = "");

}  // namespace hotel
