#pragma once
// Two print windows over the sales documents of the restaurant point of sale (DOCUMENT with its
// lines DET_DOC, line taxes DET_DOC4, table checks ENC_CTA and payments DET_MOV2):
// - CON_FAC, "Lista de Facturas": each invoice with its gross amount, discount, taxes, tips and
//   payments, the column totals and a summary per payment type;
// - REP_IMPS, "Reporte Impuestos Restaurante": one tax by waiter.
//
// Kind "0" covers a free period over every box, "1" one session of a box; CON_FAC's "2" (free
// period) and "3" (a session) list only the invoices with a discount. The session kinds show the
// session's period and keep it.
//
// An invoice's tax columns are the sum over its lines that carry the tax of (line gross - line
// discount) x the line's rate / 100, the sales tax (F_VENTAS.IMP_VENT), the service tax
// (IMP_SERV) and the other taxes each in a column of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"
#include "platform/xbase/dates.h"

namespace prn {
class PrinterFunction;
}

namespace cashboxes {

// The marker file beside the program that leaves F_VENTAS.CXC_NO_INC's concept out of the list
// and makes the sales point's closing report print first without the documents paid only with
// payment types marked NO_INCLUIR.
inline constexpr const char* kNoIncludeMarker = "NO_INC.!";
// Whether the marker file stands in the program's folder.
bool no_include_marker_present();

// What an invoice list or tax report covers.
struct InvoiceListRange {
  std::string company;
  std::string kind = "0";
  xb::Date start_date, end_date;
  std::string start_time = "00:00:01", end_time = "23:59:59";
  std::string box;  // kinds "1" and "3"
};

// Prints the invoice list on the printer object's printer (its printer choice already made).
// Whether it printed.
bool print_invoice_list(prn::PrinterFunction& printer, const InvoiceListRange& range);

class CON_FAC : public ui::WDIAG {
 public:
  enum Control : int { kStartDate = 501, kEndDate = 502, kStartTime = 503, kEndTime = 504, kPrint = 1, kExit = 2 };
  explicit CON_FAC(InvoiceListRange range);
  ~CON_FAC() override;

  void BindControls() override;
  void CONFIGBROW() override;
  // Button 1: the dates checked, the printer dialog, the list; the window closes after it.
  void IMPRIMIR();
  // The range as the window's fields give it.
  InvoiceListRange range() const;

 private:
  InvoiceListRange range_;
  std::optional<ui::WPushButton> print_, exit_;
};

// Opens the invoice list for the kind over the range (the session's period for kinds "1" and
// "3", today for "0" and "2").
CON_FAC* open_CON_FAC(HWND parent, const InvoiceListRange& range);

// What the tax report adds up and how it prints it.
struct TaxReportOptions {
  std::string tax;            // the tax type (TIPO_IMP)
  std::string area;           // with `area_only`, the sales area (DEF_AREA)
  bool area_only = false;     // only the table checks of that area
  bool by_day = false;        // grouped by day
  bool summary = false;       // one line per waiter
};
inline constexpr const char* kNoTaxChosen = "Debe seleccionar un Impuesto...";
inline constexpr const char* kNoAreaChosen = "Falta seleccionar un area";

// Prints the tax report: the documents of the range that carry the tax, their table checks'
// lines by waiter (DEF_MESE: a line of an unknown waiter is left out), each line's net and its
// tax at the document's rate of that tax, and each check's persons once. Whether it printed.
bool print_tax_report(prn::PrinterFunction& printer, const InvoiceListRange& range, const TaxReportOptions& options);

class REP_IMPS : public ui::WDIAG {
 public:
  enum Control : int {
    kStartDate = 501, kEndDate = 502, kStartTime = 503, kEndTime = 504, kTax = 601, kArea = 602,
    kByDay = 1001, kSummary = 1002, kKept = 1003, kAreaOnly = 1004, kPrint = 1, kExit = 2
  };
  explicit REP_IMPS(InvoiceListRange range);
  ~REP_IMPS() override;

  void BindControls() override;
  void CONFIGBROW() override;
  // Button 1: the choices checked, the printer dialog, the report; a session's report closes
  // after it, a free period's stays open.
  void IMPRIMIR();
  InvoiceListRange range() const;
  TaxReportOptions options() const;

 private:
  InvoiceListRange range_;
  std::vector<masters::ComboEntry> taxes_, areas_;
  std::optional<ui::WPushButton> print_, exit_;
};

REP_IMPS* open_REP_IMPS(HWND parent, const InvoiceListRange& range);

}  // namespace cashboxes
