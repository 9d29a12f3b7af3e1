#pragma once
// V_CIERRE, the closing report of a sales-point box's session ("CIERRE DE CAJA"). The first part
// counts the box: the payments by payment type (ENC_MOVE with their rows in DET_MOV2) and the
// credit sales left owing at the period's end, beside the sales by product line (DET_DOC by
// DEF_ART.LINEA) with their discounts and taxes (DET_DOC4), the table statistics of the regular
// and the executive table checks (ENC_CTA) and the units sold of the five articles the sales
// parameters name. The second part, on a page of its own, lists the payments per payment type,
// movement by movement or one line per type, with the grand total and the total collected.
//
// Amounts follow the document's concept (CONCEPT1.TIPO2 0 adds, any other subtracts, an unknown
// concept counts nothing) and a payment its type (TIPO_MOV.TIPO likewise).
//
// With the marker file beside the program (kNoIncludeMarker) the window prints the report twice:
// first without the documents whose payments are all of types marked NO_INCLUIR (a document
// without payments stays in), then whole.
//
// While the window is open its parent is disabled; it is enabled again when the window goes.

#include <cstdint>
#include <optional>
#include <string>

#include "app/cashboxes/closing_reports.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace prn {
class PrinterFunction;
}

namespace cashboxes {

// What the sales point's report covers and how it prints.
struct SalesPointReport {
  std::string company;
  std::string box;
  ReportPeriod period;
  std::uint32_t session = 0;  // the DET_VCAJ record
  std::string cashier;        // the session's cashier (DIGITA)
  int kind = 0;               // 0: one session (the only kind built)
  bool detail = true;         // the second part movement by movement
  bool ticket = false;        // the narrow ticket layout
};

// Prints the report once on the printer object's printer; `leave_out_excluded` leaves out the
// documents paid only with payment types marked NO_INCLUIR. Whether it printed.
bool print_sales_point_closing(prn::PrinterFunction& printer, const SalesPointReport& report,
                               bool leave_out_excluded = false);

class V_CIERRE : public ui::WDIAG {
 public:
  enum Control : int {
    kBox = 500, kBoxName = 501, kStartDate = 502, kStartTime = 503, kEndDate = 504, kEndTime = 505,
    kDetail = 1001, kTicket = 1002, kPrint = 1, kExit = 2
  };
  V_CIERRE(HWND parent, SalesPointReport report);
  ~V_CIERRE() override;

  void BindControls() override;
  void CONFIGBROW() override;
  // Button 1: the printer dialog, then the report (twice with the marker file); the window
  // closes after the last print and stays open when the dialog is cancelled.
  void IMPRIMIR();
  SalesPointReport report() const;

 protected:
  // The parent is enabled again.
  void ONNCDESTROY() override;

 private:
  HWND parent_;
  SalesPointReport report_;
  std::optional<ui::WPushButton> print_, exit_;
};

// Opens the report over the sales-point session at this DET_VCAJ record.
V_CIERRE* open_V_CIERRE(HWND parent, const std::string& company, const std::string& box, std::uint32_t session);

}  // namespace cashboxes
