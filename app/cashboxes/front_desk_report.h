#pragma once
// HP_CIERRE, the closing report of a front-desk box's session ("CIERRE DE CAJA"): the folio
// lines the box took in the period whose transaction is a cash one (TRANSACS.DEPOSITA 1), per
// transaction of the company in code order, a debit printed negative and a credit positive, in
// detail (one line per folio line) or one line per transaction; then the grand total and the
// total collected (the transactions with NO_CIERRE 0). With "Ninguna" the amounts stay in each
// folio's currency and every total is kept per currency; with a chosen currency each amount is
// converted at its line's date (a missing rate converts with 1).
//
// Folded charge groups: a line of a group (GRUPO) counts only when its group transaction
// (COD_TRAN) is a cash one, and all the folio's lines of that group and day are one line under
// that transaction. The invoice summary adds two pages: the invoice lines (DET_FAC, not void,
// cancelled or payments) of the folios met summed per transaction, debit - credit, converted at
// their business day; and the folios' invoices (ENC_FAC) by number in the folio's currency.
//
// The window prints only for a box whose T_CONTROL is 0 or 1; another closes without a print.
//
// While the window is open its parent is disabled; it is enabled again when the window goes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/cashboxes/closing_reports.h"
#include "app/masters/edit_dialog.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace prn {
class PrinterFunction;
}

namespace cashboxes {

inline constexpr const char* kNoCurrency = "Ninguna";

// What the front-desk report covers and how it prints.
struct FrontDeskReport {
  std::string company;
  std::string box;
  ReportPeriod period;
  std::string cashier;   // the session's cashier (DIGITA)
  std::string currency;  // the report's currency; "" for "Ninguna"
  bool detail = true;
  bool ticket = false;       // the ticket layout instead of the page's
  bool fold_groups = false;  // a charge group's lines as one line
  bool invoices = false;     // the invoice summary's pages
  // The box's T_CONTROL is 1: the prepayment report of its deposit book instead.
  bool prepayment = false;
};

// The front-desk box's report kind (ENC_HCAJ.T_CONTROL): 0 the folio lines' report, 1 the
// prepayment report; -1 for an unknown box.
int closing_control(const std::string& company, const std::string& box);

// Prints the report on the printer object's printer. Whether it printed.
bool print_front_desk_closing(prn::PrinterFunction& printer, const FrontDeskReport& report);

class HP_CIERRE : public ui::WDIAG {
 public:
  enum Control : int {
    kBox = 500, kBoxName = 501, kStartDate = 502, kStartTime = 503, kEndDate = 504, kEndTime = 505,
    kDetail = 1001, kTicket = 1002, kFoldGroups = 1003, kInvoices = 1004, kCurrency = 601, kPrint = 1, kExit = 2
  };
  HP_CIERRE(HWND parent, FrontDeskReport report);
  ~HP_CIERRE() override;

  void BindControls() override;
  void CONFIGBROW() override;
  // Button 1: the printer dialog, then the report; the window closes after a print and stays
  // open when the dialog is cancelled. A box of another T_CONTROL than 0 and 1 closes it at once.
  void IMPRIMIR();
  FrontDeskReport report() const;

 protected:
  // The parent is enabled again.
  void ONNCDESTROY() override;

 private:
  HWND parent_;
  FrontDeskReport report_;
  std::vector<masters::ComboEntry> currencies_;
  std::optional<ui::WPushButton> print_, exit_;
};

// Opens the report over the front-desk session at this DET_HCAJ record.
HP_CIERRE* open_HP_CIERRE(HWND parent, const std::string& company, const std::string& box, std::uint32_t session);

}  // namespace cashboxes
