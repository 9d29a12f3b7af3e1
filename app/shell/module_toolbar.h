#pragma once
// MToolBar: the strip under the frame's menu bar. It holds the session's company selector
// (combo box 601, every company of NEGOCIOS), the user's abbreviation (field 999) and one flat
// picture button per entry of the module's button table (controls 201 to 215) and, for the
// module codes that keep cash boxes, the cash-box button 232 (see CashBoxKind). Choosing
// another company runs the company switch: a login in that company; on success the rights and
// the menu are loaded for it, on a refusal everything stays as it was.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/buttons/flat_button.h"
#include "core/ui/list_controls.h"
#include "core/ui/toolbar.h"
#include "platform/xbase/value.h"

namespace shell {

class Principal;

// One button of the strip: a menu item id posted to the frame as a menu command, or (id 0) a
// message of the frame run directly.
struct ToolbarButton {
  int id = 0;
  std::function<void()> message;
  ui::FlatSpec picture;
};

// The cash-box window the button 232 opens; None: no button.
enum class CashBoxKind { None = 0, FrontDesk = 1, SalesPoint = 2, Reservations = 3, Casino = 4 };

// The session reaches the strip as an object through XTBARSELF (the cash-box windows and the
// frame use it).
class MToolBar : public ui::WToolbarDialog, public xb::Object {
 public:
  std::string class_name() const override { return "MTOOLBAR"; }
  static constexpr int kCompanyCombo = 601;
  static constexpr int kUserField = 999;
  static constexpr int kFirstButton = 201;
  static constexpr int kButtonCount = 15;
  static constexpr int kCashBoxButton = 232;

  // Creates the strip from template `cTemplate` in the frame with the button table (and the
  // cash-box button of `boxKind`), fills the company selector and loads the first company's
  // captions; false without a window.
  bool Init(Principal& frame, const std::string& cTemplate, std::vector<ToolbarButton> buttons,
            CashBoxKind boxKind = CashBoxKind::None);

  // A button's click (control 200 + entry): a menu item that is not greyed is posted to the
  // frame as WM_COMMAND; a greyed one does nothing; a message runs.
  void DO_RUN(int control_id);
  // Every company of NEGOCIOS in the selector, the first selected.
  void LOAD_NEGOCIOS();
  // The selected company's code; XLOGOFILE and XLOGO2 become its logos.
  std::string GET_NEGOCIO();
  // Selects the company and makes it current; none (or a code the selector lacks) selects
  // the first.
  void SETNEGOCIO(const std::optional<std::string>& code);
  const std::string& CUR_NEG() const { return Cur_Neg; }
  // The selector's change: the company switch (see the file's comment).
  void PROC_NEGOCIOS();
  // The rate-review reminder for Cur_Neg after a switch: CANT_MON 0 means today.
  void CHECK_CAMBIO();
  // The cash-box button's pictures: 0 the closed ones, 1 the open ones.
  void CHANGE_CAJA(int state);
  // The sales-point button's click: the sales-point box window (the shift register of another
  // program, when the company's sales settings ask for it, is not part of this one).
  void CAJA_VENTAS();
  // The state CHANGE_CAJA showed last (0 closed, 1 open); -1 without a cash-box button.
  int cash_box_state() const { return xCajas ? caja_state_ : -1; }
  // Shows XUSER_ABREVIA in field 999.
  void show_user();
  // The selected company's entry, 0-based; -1 none.
  int selected() const;

  std::optional<std::string> uName;  // the user the last switch accepted
  bool I_am_Out = false;             // the last switch's dialog has closed
  std::string Cur_Neg;               // the current company (15 characters)
  std::unique_ptr<ui::CCOMBOBOX> oNegocios;
  std::vector<ToolbarButton> vActions;
  std::vector<std::unique_ptr<ui::FLATBTN>> flat_buttons;
  std::unique_ptr<ui::FLATBTN> xCajas;  // the cash-box button, none for CashBoxKind::None
  CashBoxKind box_kind = CashBoxKind::None;

 private:
  // The window of the box kind (an opener registered under its name), with the company.
  void open_cash_box_window(const char* action);
  // The station's default sales-point box of KORVANEL.INI bound to the session when it is open.
  void bind_default_box();

  Principal* frame_ = nullptr;
  int caja_state_ = 0;
};

// The names under which the cash-box windows register their openers (app/shell/menu_bar.h):
// the program's entry wires them to the cash-box module.
inline constexpr const char* kFrontDeskBoxes = "HCAJAS2";
inline constexpr const char* kSalesPointBoxes = "V_CAJAS";
inline constexpr const char* kReservationBoxes = "RCAJAS2";
inline constexpr const char* kCasinoBoxes = "MCAJAS3";

}  // namespace shell
