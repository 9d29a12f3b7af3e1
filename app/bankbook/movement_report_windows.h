#pragma once
// The windows of the bank-book movement reports: "Reporte Movimientos Bancarios Históricos"
// (REP_LIB1) and "Reporte de Movimientos Pendientes" (REP_LIB2). The accounts are marked in a
// tree of the company's banks, the concepts chosen in a list; "Aceptar" runs the report through
// the printer dialog and the window stays open with its choices.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bankbook/movement_reports.h"
#include "core/ui/controls.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace bankbook {

class MovementReportWindow : public ui::WDIAG {
 public:
  enum Control : int {
    kStart = 501, kEnd = 502, kDays = 503, kTree = 901, kConcepts = 902, kAllConcepts = 210, kNoConcepts = 211,
    kByDate = 201, kByMovement = 202, kByConcept = 203, kSubtotal = 1001, kAccounting = 1002, kSummary = 1003,
    kAccept = 1, kExit = 2,
  };
  MovementReportWindow(std::string company, bool pending);
  ~MovementReportWindow() override;

  void BindControls() override;
  void CONFIGBROW() override;
  // The run's options as the window holds them.
  MovementReportOptions options() const;
  // "Aceptar": the printer dialog, then the report.
  void ACEPTAR();

  ui::TREEVIEW& tree() { return *tree_; }
  std::vector<std::string> concept_codes;  // the list's concepts, in its order

 protected:
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  // The option rules of "Orden de Detalle".
  void order_chosen(int id);
  std::string company_;
  bool pending_;
  std::unique_ptr<ui::TREEVIEW> tree_;
  std::optional<ui::WPushButton> all_, none_, accept_, exit_;
};

class REP_LIB1 : public MovementReportWindow {
 public:
  explicit REP_LIB1(std::string company) : MovementReportWindow(std::move(company), false) {}
};

class REP_LIB2 : public MovementReportWindow {
 public:
  explicit REP_LIB2(std::string company) : MovementReportWindow(std::move(company), true) {}
};

// The windows as the menu opens them (children of the frame); null when not built.
REP_LIB1* open_REP_LIB1(HWND parent, const std::string& company);
REP_LIB2* open_REP_LIB2(HWND parent, const std::string& company);

}  // namespace bankbook
