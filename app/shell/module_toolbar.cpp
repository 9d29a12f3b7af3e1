#include "app/shell/module_toolbar.h"

#include "app/shell/captions.h"
#include "app/shell/company_switch.h"
#include "app/shell/menu_bar.h"
#include "app/shell/principal.h"
#include "app/shell/rate_review.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/framework/errlog.h"
#include "core/ui/menus.h"
#include "core/winbridge/system.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

// The combo entry's cargo: {CODIGO, LOGO, LOGO2}.
enum CompanyCargo : std::size_t { kCode = 1, kLogo = 2, kLogo2 = 3 };

// The cash-box button's pictures, closed and open.
ui::FlatSpec cash_box_pictures(int state) {
  ui::FlatSpec spec;
  const std::string set = state == 1 ? "C_OPEN" : "C_CLOSE";
  spec.cNormal = set + "1";
  spec.cSelected = set + "2";
  spec.cDisabled = set + "3";
  spec.cHelp = "Apertura/Cierre de Cajas";
  return spec;
}

}  // namespace

bool MToolBar::Init(Principal& frame, const std::string& cTemplate, std::vector<ToolbarButton> buttons,
                    CashBoxKind boxKind) {
  frame_ = &frame;
  vActions = std::move(buttons);
  box_kind = boxKind;
  if (box_kind == CashBoxKind::SalesPoint) bind_default_box();
  ui::WDIALOG::InitOptions o;
  o.hParent = frame.hwnd;
  if (!ui::WDIALOG::Init(cTemplate, o)) return false;
  for (std::size_t i = 0; i < std::size_t(kButtonCount); ++i) {
    const int id = kFirstButton + int(i);
    if (i >= vActions.size()) {
      // The template's places for buttons the table does not fill stay empty.
      if (HWND place = GetDlgItem(hwnd, id)) ShowWindow(place, SW_HIDE);
      continue;
    }
    flat_buttons.push_back(std::make_unique<ui::FLATBTN>(this, id, vActions[i].picture));
    Add(flat_buttons.back().get(), [this, id](ui::WDIALOG&, ui::WControlWindow&, int) {
      DO_RUN(id);
      return 1;
    });
  }
  if (box_kind != CashBoxKind::None) {
    caja_state_ = XH_CAJAS.open == 1 ? 1 : 0;
    xCajas = std::make_unique<ui::FLATBTN>(this, kCashBoxButton, cash_box_pictures(caja_state_));
    Add(xCajas.get(), [this](ui::WDIALOG&, ui::WControlWindow&, int) {
      switch (box_kind) {
        case CashBoxKind::FrontDesk: open_cash_box_window(kFrontDeskBoxes); break;
        case CashBoxKind::SalesPoint: CAJA_VENTAS(); break;
        case CashBoxKind::Reservations: open_cash_box_window(kReservationBoxes); break;
        case CashBoxKind::Casino: open_cash_box_window(kCasinoBoxes); break;
        case CashBoxKind::None: break;
      }
      return 1;
    });
  } else if (HWND place = GetDlgItem(hwnd, kCashBoxButton)) {
    ShowWindow(place, SW_HIDE);
  }
  // Suggestions, the exchange, the web server and the chat are not part of this program.
  for (int id : {231, 233, 234, 235})
    if (HWND place = GetDlgItem(hwnd, id)) ShowWindow(place, SW_HIDE);
  oNegocios = std::make_unique<ui::CCOMBOBOX>(this, kCompanyCombo);
  Add(oNegocios.get(), [this](ui::WDIALOG&, ui::WControlWindow&, int code) {
    if (code == CBN_SELCHANGE) PROC_NEGOCIOS();
    return 1;
  });
  // Along the top of the frame's client area, as wide as its template.
  RECT r{};
  GetWindowRect(hwnd, &r);
  Move(0, 0, r.right - r.left);
  // The captions stay those of the session's company (the frame loaded them); the first
  // company of the list is not the session's unless SETNEGOCIO says so.
  LOAD_NEGOCIOS();
  return true;
}

void MToolBar::DO_RUN(int control_id) {
  const std::size_t entry = std::size_t(control_id - kFirstButton);
  if (entry >= vActions.size()) return;
  const ToolbarButton& b = vActions[entry];
  if (b.id == 0) {
    if (b.message) b.message();
    return;
  }
  // A greyed item's button does nothing; the frame checks the right again when the command
  // arrives.
  if (!frame_ || frame_->GET_RIGHTS(b.id) || !ui::menu_command_allowed(b.id)) return;
  PostMessageA(frame_->hwnd, WM_COMMAND, WPARAM(b.id), 0);
}

void MToolBar::LOAD_NEGOCIOS() {
  oNegocios->CLEAR();
  {
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    const bool has_logo2 = companies->table().field_pos("LOGO2") > 0;
    for (companies->GoTop(); !companies->Eof(); companies->Skip()) {
      const xb::Value cargo = xb::Value::new_array(
          {xb::Value(data::company_key(data::field_text(companies, "CODIGO"))),
           xb::Value(data::optional_field_text(companies->table(), "LOGO")),
           xb::Value(has_logo2 ? data::field_text(companies, "LOGO2") : std::string())});
      oNegocios->Add(xb::rtrim(data::field_text(companies, "DESCRIP")), oNegocios->LastRec() + 1, cargo);
    }
  }
  if (oNegocios->LastRec() > 0) oNegocios->_Position(1);
}

int MToolBar::selected() const {
  return hwnd ? int(SendDlgItemMessageA(hwnd, kCompanyCombo, CB_GETCURSEL, 0, 0)) : -1;
}

std::string MToolBar::GET_NEGOCIO() {
  const int at = selected();
  if (at < 0 || at >= oNegocios->LastRec()) return {};
  const xb::Value cargo = oNegocios->cargos_.GET(std::size_t(at) + 1);
  XLOGOFILE = cargo[kLogo].text();
  XLOGO2 = cargo[kLogo2].text();
  return cargo[kCode].text();
}

void MToolBar::SETNEGOCIO(const std::optional<std::string>& code) {
  int found = 1;
  if (code) {
    const std::string key = data::company_key(*code);
    for (int n = 1; n <= oNegocios->LastRec(); ++n) {
      if (oNegocios->cargos_.GET(std::size_t(n))[kCode].text() == key) {
        found = n;
        break;
      }
    }
  }
  if (oNegocios->LastRec() == 0) return;
  oNegocios->_Position(found);
  Cur_Neg = oNegocios->cargos_.GET(std::size_t(found))[kCode].text();
}

void MToolBar::PROC_NEGOCIOS() {
  uName.reset();
  I_am_Out = false;
  const std::string asked = GET_NEGOCIO();
  if (asked.empty() || asked == Cur_Neg || !frame_) {
    SETNEGOCIO(Cur_Neg);
    return;
  }
  // The switch's dialog is modal and runs to its end here.
  CHANGE_NEGOCIO change(frame_->hwnd, asked);
  uName = change.CHANGE_USER();
  I_am_Out = true;
  if (!uName) {
    SETNEGOCIO(Cur_Neg);
    return;
  }
  XU_COMP = asked;
  frame_->ACT_NEG = asked;
  frame_->LOAD_DERECHOS(*uName, RightsOptions{.force_frame_ids = false});
  frame_->MenuSet(0, nullptr, std::nullopt, frame_->ACT_NEG);
  Cur_Neg = frame_->ACT_NEG;
  // Printed texts follow the company now current.
  LOAD_TRADUCT(Cur_Neg);
  show_user();
  CHECK_CAMBIO();
}

void MToolBar::CHECK_CAMBIO() {
  shell::CHECK_CAMBIO(frame_ ? frame_->hwnd : nullptr, Cur_Neg,
                      RateReviewOptions{.zero_means_today = true, .icon = MB_ICONSTOP});
}

void MToolBar::CHANGE_CAJA(int state) {
  caja_state_ = state == 1 ? 1 : 0;
  if (!xCajas) return;
  const ui::FlatSpec spec = cash_box_pictures(caja_state_);
  xCajas->CHANGE_ICONS(spec.cNormal, spec.cSelected, spec.cDisabled);
}

void MToolBar::CAJA_VENTAS() {
  int shifts = 0;
  {
    data::ScopedTable settings(USE(nullptr, "F_VENTAS", "F_VENTAS"));
    if (settings->Seek(xb::Value(data::company_key(Cur_Neg))) && settings->table().field_pos("TURNO_MESE") > 0)
      shifts = int(settings->FieldGet("TURNO_MESE").number());
  }
  // The shift register belongs to the sales program: in this one it opens nothing.
  if (shifts == 1) return;
  open_cash_box_window(kSalesPointBoxes);
}

void MToolBar::open_cash_box_window(const char* action) {
  const Opener* open = find_opener(action);
  if (!open || !frame_) return;
  (*open)(OpenArgs{*frame_, Cur_Neg.empty() ? frame_->ACT_NEG : Cur_Neg, frame_->ACT_USER, 0});
}

void MToolBar::bind_default_box() {
  const std::string company = frame_->ACT_NEG;
  const std::string box = wb::GETPVPROFSTRING(xb::Value("DEF_CAJA"), xb::Value(xb::alltrim(company)), xb::Value(""),
                                              xb::Value(frame_->ini_file));
  if (box.size() != 2 || xb::alltrim(box).empty()) return;
  bool open = false;
  {
    data::ScopedTable boxes(USE(nullptr, "VCAJAS", "VCAJAS"));
    open = boxes->Seek(xb::Value(data::company_key(company) + box)) && data::field_text(boxes, "ESTADO") == "A";
  }
  if (!open) return;
  // Bound without a cashier: the box works for sales, but nobody authenticated is recorded, so
  // its closing at this station asks for the cashier again.
  XH_CAJAS = OpenCashBox{};
  XH_CAJAS.description = "Caja x Defecto";
  XH_CAJAS.cashier_name = "Cajero x Defecto";
  XH_CAJAS.open = 1;
  XH_CAJAS.box_code = box;
  fw::QZ_ERRLOG("Caja x Defecto", xb::Value("Caja " + box + " de " + xb::alltrim(company) +
                                            " tomada sin cajero de " + data::user_and_computer()));
}

void MToolBar::show_user() { SetDlgItemTextA(hwnd, kUserField, xb::rtrim(XUSER_ABREVIA).c_str()); }

}  // namespace shell
