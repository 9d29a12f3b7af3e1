#pragma once
// The windows of the automatic bank-book movements: the launcher DET_LIB ("Selección de
// Movimientos Automatizados Libro Banco Tipificados"), a grid of up to 80 buttons, one per
// template of the company, and the form LIB_AUTO ("Movimientos Libro Banco Automáticos") that a
// button opens for its template: the user types the amount and what the template leaves open,
// "Aceptar" posts through AutomaticPosting, prints the voucher at once and closes the form.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bankbook/automatic_movements.h"
#include "app/bankbook/movement_form.h"
#include "app/masters/edit_dialog.h"
#include "core/data/tables.h"
#include "core/framework/gdi.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace bankbook {

inline constexpr char kLauncherDialog[] = "DET_LIB";
inline constexpr char kAutomaticDialog[] = "LIB_AUTO";
// Closes the automatic form (posted after a posting and by "Cancelar").
inline constexpr UINT kMsgCloseForm = WM_APP + 61;

class LIB_AUTO;

class DET_LIB : public ui::WDIAG {
 public:
  static constexpr int kContext = 3813;
  static constexpr int kFirstButton = 201;
  static constexpr int kButtons = 80;
  static constexpr int kLeave = IDCANCEL;  // "&Salir", hidden and inactive

  explicit DET_LIB(std::string company);
  ~DET_LIB() override;

  // Button n (from 1): the form for its template; null for a button without one.
  LIB_AUTO* press(int n);
  // The template code of button n, "" when it has none.
  std::string code_of(int n);
  // The voucher printer handed to every form (PRINT_MOV unless replaced).
  void set_voucher(MovementVoucher voucher) { voucher_ = std::move(voucher); }

  std::string NEGOCIO;
  TableRef E_LIB_AU, T_LIB_B;

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  MovementVoucher voucher_;
};

class LIB_AUTO : public ui::WDIAG {
 public:
  static constexpr int kConceptCombo = 601;
  static constexpr int kKind = 508;  // "Tipo:", the template's description
  static constexpr int kBank = 501;
  static constexpr int kBankCombo = 602;
  static constexpr int kAccount = 502;
  static constexpr int kAccountCombo = 603;
  static constexpr int kDate = 503;
  static constexpr int kAmount = 504;
  static constexpr int kRate = 505;
  static constexpr int kDescription = 506;
  static constexpr int kDocument = 507;
  static constexpr int kAccept = IDOK;
  static constexpr int kCancel = IDCANCEL;

  // `launcher` is disabled while the form is open.
  LIB_AUTO(HWND launcher, std::string company, std::string code);
  ~LIB_AUTO() override;

  // Fills the form from the template: rate, description, document, and the fields the template
  // fixes disabled.
  void VALIDA_CAMBIOS();
  // "Aceptar" with the focus on it: posts, prints the voucher, closes the form; the number.
  std::optional<std::string> PROCESAR();
  // Enter in a field: the amount and the rate enabled, the focus moved on.
  void enter(int field);
  // What the form holds.
  AutomaticDocument document();
  void set_voucher(MovementVoucher voucher) { voucher_ = std::move(voucher); }
  AutomaticPosting& posting() { return *posting_; }

  std::string NEGOCIO;
  std::string _Cod;

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  HWND item(int id) const { return GetDlgItem(hwnd, id); }
  void bank_chosen();
  void account_chosen();
  void account_typed();
  void focus(MovementField f);

  HWND launcher_;
  masters::TemplateHeader header_;
  std::vector<masters::TemplateLine> lines_;
  std::unique_ptr<AutomaticPosting> posting_;
  TableRef NEGOCIOS, T_CAMBIO, CONCEPT5, CUEN_LIB;
  std::vector<masters::ComboEntry> concepts_, banks_, accounts_;
  MovementVoucher voucher_;
  fw::GdiObject<HFONT> title_font_, amount_font_;
};

// "Libro de Banco > Movimientos Automáticos de Libro Banco": the launcher.
DET_LIB* open_DET_LIB(HWND parent, const std::string& company);

}  // namespace bankbook
