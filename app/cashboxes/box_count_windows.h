#pragma once
// The two windows that count a front-desk box: the count and closing (HCAJAS4), opened when a
// box that closes through its count is closed, and the interim count (HCAJAS5) of the box open
// in this login. Three grids of the company's currencies: the counted amounts (700, edited in
// their amount cell), the amounts expected since the session opened (701) and the differences
// (702). Button 1 records the count (box_count.h); closing the window otherwise records nothing.
// The parent window stays disabled while one is open.

#include <memory>
#include <string>
#include <vector>

#include "app/cashboxes/box_count.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/cell_edit.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace cashboxes {

class BoxCountWindow : public ui::WDIAG {
 public:
  static constexpr int kCounted = 700, kExpected = 701, kDifference = 702;
  static constexpr int kStartDate = 502, kStartTime = 503, kEndDate = 504, kEndTime = 505;
  static constexpr int kRecord = IDOK;
  // The grids' amount column (a position from 1).
  static constexpr int kAmountColumn = 3;

  BoxCountWindow(HWND parent, CountSession session, bool closing);
  ~BoxCountWindow() override;

  // Button 1: the count recorded; the window closes when it was.
  bool GRABAR();
  // The currencies with their counted and expected amounts as the grids hold them.
  std::vector<CountLine> lines();

  ui::WBLISTBOX& counted() { return grids_[0]; }
  ui::WBLISTBOX& expected() { return grids_[1]; }
  ui::WBLISTBOX& difference() { return grids_[2]; }
  ui::Editcell& editcell() { return editcell_; }

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  bool counted_key(UINT msg, WPARAM key, LPARAM l);
  // The difference of the currency at `record` again, from its counted and expected amounts.
  void recompute(std::uint32_t record);
  void redraw();
  std::string template_name() const { return closing_ ? "HCAJAS4" : "HCAJAS5"; }

  HWND parent_;
  CountSession session_;
  bool closing_;
  TableRef work_[3];
  ui::WBLISTBOX grids_[3];
  ui::ADD2BROWSE browses_[3];  // after the grids: they let go of the grids first
  ui::Editcell editcell_;
  std::unique_ptr<ui::WPushButton> record_;
};

class HCAJAS4 : public BoxCountWindow {
 public:
  HCAJAS4(HWND parent, CountSession session) : BoxCountWindow(parent, std::move(session), true) {}
};
class HCAJAS5 : public BoxCountWindow {
 public:
  HCAJAS5(HWND parent, CountSession session) : BoxCountWindow(parent, std::move(session), false) {}
};

// The count and closing of the box's open session: first "¿Desea realizar arqueo de caja?";
// Cancel closes the box at once with the expected amounts as counted ("Fin de Proceso") and
// opens nothing. Null when no window opened.
HCAJAS4* open_HCAJAS4(HWND parent, const std::string& company, const std::string& box);
// The interim count of the box's open session; null when it has none.
HCAJAS5* open_HCAJAS5(HWND parent, const std::string& company, const std::string& box);

}  // namespace cashboxes
