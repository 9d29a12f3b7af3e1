#pragma once
// The currency list "Definición de Monedas" (MONEDAS) with its dialog "Mantenimiento de Moneda";
// a changed code is rewritten in the twelve tables that hold it (currency_recode).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"

namespace masters {

// The company's currencies as list entries (description, code).
std::vector<ComboEntry> company_currencies(const std::string& company);

class MONEDA : public MasterList {
 public:
  // Controls of "Mantenimiento de Moneda".
  enum Control : int {
    kCode = 500, kDescription = 501, kSymbol = 502, kLetters = 503, kMinimum = 504,
    kNegative = 1001, kEquivalent = 601,
  };
  static constexpr int kContext = 2779;

  explicit MONEDA(std::string company);

  void ADD_MONEDA();
  void MOD_MONEDA();
  void DEL_MONEDA();

  // What "Mantenimiento de Moneda" holds.
  struct Form {
    std::string codigo, descrip, simbolo, siglas;
    std::string cambio_min;          // as shown, "999,999.99"
    bool negativo = false;
    std::optional<std::string> equival;  // the selected equivalent currency
  };
  // The dialog's "&Aceptar" on the form: `recno` 0 adds, else changes that row (and recodes a
  // changed code). False after its message, nothing written.
  bool SAVE(const Form& form, std::uint32_t recno);
  // The form of row `recno`.
  Form form_of(std::uint32_t recno);

 private:
  bool edit(std::uint32_t recno);
};

// "Revisión  de  Tipos de Cambio": how old the newest rate may be before the reminders warn
// (NEGOCIOS.CHECK_MON, CANT_MON).
class NEG_CAMB : public ui::WDIAG {
 public:
  enum Control : int { kDays = 201, kMonths = 202, kRange = 501 };
  explicit NEG_CAMB(std::string company) : company_(std::move(company)) {}
  // "Aceptar": the company's row written.
  void SAVE();

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void CONFIGBROW() override;

 private:
  std::string company_;
  TableRef companies_;
  std::optional<ui::WPushButton> accept_, cancel_;
};

// "&Archivo > Mantenimientos > Definición de Monedas".
MONEDA* open_MONEDA(HWND parent, const std::string& company);
// "&Archivo > Mantenimientos > Definición de Revisión de Tipos de Cambio".
NEG_CAMB* open_NEG_CAMB(HWND parent, const std::string& company);

}  // namespace masters
