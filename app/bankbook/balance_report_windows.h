#pragma once
// The windows of the exchange-differential and the bank-balance reports: the dates, the
// currency (with the differential's two rates) or the account groups, then "Imprimir" through
// the printer dialog (printer, preview or workbook).

#include <optional>
#include <string>
#include <vector>

#include "app/bankbook/balance_reports.h"
#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace bankbook {

class R_DI_CAM : public ui::WDIAG {
 public:
  enum Control : int {
    kStart = 501, kRate1 = 502, kEnd = 503, kRate2 = 504, kCurrency = 601, kSummary = 1001,
    kPrint = 1, kCancel = 2,
  };
  explicit R_DI_CAM(std::string company) : NEGOCIO(std::move(company)) {}

  void ABRIRBASES() override;
  void BindControls() override;
  // The rates between the accounting currency and the chosen one on both dates.
  void FILL_RATES();
  // The window's values, or nothing after the message when both dates are empty.
  std::optional<DifferentialOptions> options();
  // "Imprimir": the printer dialog, then the report.
  void IMPRIMIR();

  std::string NEGOCIO;
  std::vector<std::string> currencies;  // the combo's codes

 protected:
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  TableRef MONEDAS, T_CAMBIO, NEGOCIOS;
  std::string accounting_currency_;
  std::optional<ui::WPushButton> print_, cancel_;
};

class R_SAL_BA : public ui::WDIAG {
 public:
  enum Control : int { kStart = 501, kEnd = 502, kGroups = 901, kAll = 201, kClear = 202, kCurrency = 601,
                       kPrint = 1, kCancel = 2 };
  explicit R_SAL_BA(std::string company) : NEGOCIO(std::move(company)) {}

  void ABRIRBASES() override;
  void BindControls() override;
  std::optional<BalanceOptions> options();
  void IMPRIMIR();

  std::string NEGOCIO;
  std::vector<std::string> groups, currencies;  // the list's and the combo's codes

 private:
  TableRef MONEDAS, GR_C_LIB;
  std::optional<ui::WPushButton> all_, clear_, print_, cancel_;
};

// The windows as the menu opens them (children of the frame); null when not built.
R_DI_CAM* open_R_DI_CAM(HWND parent, const std::string& company);
R_SAL_BA* open_R_SAL_BA(HWND parent, const std::string& company);

}  // namespace bankbook
