#pragma once
// The cash-box windows of one shape: the company's boxes of one kind in the grid (700) with
// their state, the box open in this login (501), and buttons that open (201), close (202),
// reopen (203) a box, print the preliminary closing (204) and count the open box (205, front
// desk). Opening and reopening ask for the cashier and the box's password in a small modal
// dialog; closing a box that is not the one bound to this login, and every closing of the
// front-desk, reservation and casino boxes, asks for a cashier allowed to close. Each password
// dialog takes a few wrong passwords and then closes.
//
// The toolbar's cash-box button opens them (app/shell/module_toolbar.h).

#include <optional>
#include <string>
#include <vector>

#include "app/cashboxes/box_state.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"
#include "app/shell/menu_bar.h"

namespace cashboxes {

class CashBoxWindow : public masters::MasterList {
 public:
  // Controls of the window.
  static constexpr int kOpenBox = 501;
  static constexpr int kOpen = 201, kClose = 202, kReopen = 203, kPreliminary = 204, kCount = 205;
  static constexpr int kPostInvoices = 1001;
  // Controls of the password dialogs.
  static constexpr int kCashiers = 602, kShifts = 603;
  static constexpr int kPassword1 = 502, kPassword2 = 503;
  static constexpr int kFirstAmount = 506;  // 506 to 509: funds and initial amounts
  static constexpr int kFirstAmountLabel = 301;
  // Wrong passwords a dialog takes before it closes.
  static constexpr int kMaxAttempts = 3;

  // `ini_file`: the station's settings (a bare name lies in the Windows folder).
  CashBoxWindow(BoxKind kind, std::string company, std::string ini_file);

  BoxKind kind() const { return kind_; }
  // The buttons' actions, on the grid's current box.
  void OPEN_CAJA();
  void CLOSE_CAJA();
  void REOPEN_CAJA();
  void PRELIMINAR();
  void CONTEO();
  // The box the grid stands on ("" at the end or outside the company).
  std::string current_box();

 protected:
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;

 private:
  // The opening (or reopening) dialog: the cashier whose passwords were right, with the casino's
  // amounts; nothing when it was cancelled or took too many wrong passwords.
  std::optional<Opening> ask_opening(const std::string& box, bool reopening);
  // The closing authorisation: a cashier allowed to close, with the right password.
  bool ask_authorisation();
  // The template of the opening dialog, and which edit takes which password.
  std::string opening_template(bool reopening) const;
  int cashier_password_id() const;
  int box_password_id() const;
  // Whether the dialogs preselect a single cashier (not the sales point's).
  bool preselects() const { return kind_ != BoxKind::SalesPoint; }
  // The casino's amount labels with its currencies' symbols.
  void show_amount_labels(HWND dialog) const;
  // The grid's box when this station may operate it; "" (after the refusal) otherwise.
  std::string operable_box();
  // The box's description as the header holds it.
  std::string description_of(const std::string& box);
  void refused(const std::string& text, const std::string& title = "Error") const;
  void shown_again();

  BoxKind kind_;
  std::string ini_file_;
  std::vector<std::unique_ptr<ui::WPushButton>> buttons_;
};

// The windows by the names the toolbar opens them under.
class V_CAJAS : public CashBoxWindow {
 public:
  V_CAJAS(std::string company, std::string ini_file)
      : CashBoxWindow(BoxKind::SalesPoint, std::move(company), std::move(ini_file)) {}
};
class HCAJAS2 : public CashBoxWindow {
 public:
  HCAJAS2(std::string company, std::string ini_file)
      : CashBoxWindow(BoxKind::FrontDesk, std::move(company), std::move(ini_file)) {}
};
class RCAJAS2 : public CashBoxWindow {
 public:
  RCAJAS2(std::string company, std::string ini_file)
      : CashBoxWindow(BoxKind::Reservations, std::move(company), std::move(ini_file)) {}
};
class MCAJAS3 : public CashBoxWindow {
 public:
  MCAJAS3(std::string company, std::string ini_file)
      : CashBoxWindow(BoxKind::Casino, std::move(company), std::move(ini_file)) {}
};

// The casino tables' sessions, each bound to a shift: opening, reopening and closing as the
// casino boxes', without binding the login to the table.
class MCAJAS2 : public CashBoxWindow {
 public:
  MCAJAS2(std::string company, std::string ini_file)
      : CashBoxWindow(BoxKind::CasinoTable, std::move(company), std::move(ini_file)) {}
};

V_CAJAS* open_V_CAJAS(const std::string& company, const std::string& ini_file = "KORVANEL.INI");
HCAJAS2* open_HCAJAS2(const std::string& company, const std::string& ini_file = "KORVANEL.INI");
RCAJAS2* open_RCAJAS2(const std::string& company, const std::string& ini_file = "KORVANEL.INI");
MCAJAS3* open_MCAJAS3(const std::string& company, const std::string& ini_file = "KORVANEL.INI");
MCAJAS2* open_MCAJAS2(const std::string& company);

// The toolbar's openers of the four windows, under the names the strip asks for
// (shell::kFrontDeskBoxes...), with the toolbar's company and the frame's settings file.
std::vector<std::pair<std::string, shell::Opener>> cash_box_openers();

}  // namespace cashboxes
