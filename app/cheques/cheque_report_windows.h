#pragma once
// The windows of the cheque reports: "Reporte de Cheques Emitidos" (REP_CHQ1) and "Reporte de
// Cheques Pendientes." (REP_CHQ2). The accounts are marked in a tree of the company's banks, the
// suppliers chosen in a list; "Aceptar" runs the report through the printer dialog and the
// window stays open with its choices.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cheques/cheque_reports.h"
#include "core/ui/controls.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace cheques {

class ChequeReportWindow : public ui::WDIAG {
 public:
  enum Control : int {
    kStart = 501, kEnd = 502, kDays = 503, kTree = 901, kSuppliers = 902, kAllSuppliers = 210, kNoSuppliers = 211,
    kByAccount = 206, kBySupplier = 207, kGroupByName = 208, kGroupByCode = 209,
    kByDate = 201, kByNumber = 202, kBySupplierOrder = 203, kDetailByName = 204, kDetailByCode = 205,
    kSubtotal = 1001, kAccounting = 1002, kIncludeVoid = 1004, kAccept = 1, kExit = 2,
  };
  ChequeReportWindow(std::string company, bool pending);
  ~ChequeReportWindow() override;

  void BindControls() override;
  void CONFIGBROW() override;
  ChequeReportOptions options() const;
  // "Aceptar": the printer dialog, then the report.
  void ACEPTAR();

  ui::TREEVIEW& tree() { return *tree_; }

 protected:
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  // The option rules of "Orden de Detalle" and of "Agrupar".
  void OPCION(int id);
  void AGRUPAR(int id);
  std::string company_;
  bool pending_;
  std::unique_ptr<ui::TREEVIEW> tree_;
  std::vector<std::string> supplier_codes_;  // by the list's item data
  std::optional<ui::WPushButton> all_, none_, accept_, exit_;
};

class REP_CHQ1 : public ChequeReportWindow {
 public:
  explicit REP_CHQ1(std::string company) : ChequeReportWindow(std::move(company), false) {}
};

class REP_CHQ2 : public ChequeReportWindow {
 public:
  explicit REP_CHQ2(std::string company) : ChequeReportWindow(std::move(company), true) {}
};

REP_CHQ1* open_REP_CHQ1(HWND parent, const std::string& company);
REP_CHQ2* open_REP_CHQ2(HWND parent, const std::string& company);

}  // namespace cheques
