#pragma once
// RS_CIERR, the closing report of a reservation box's session, in one of two forms:
// - the prepayment report of the box's deposit book (ENC_RLIB, see prepayment_report.h) and, on
//   a page of its own, "Anexo de Reservas Creadas.": the reservations the box created in the
//   period (ENC_RDC) with their totals;
// - the detailed report (wide paper): per concept the movements not voided, each with the
//   reservations its deposit was applied to (DET_RDC8); "Cuenta por Cobrar.": the invoiced
//   reservations created in the period whose total the applications do not cover; the voided
//   movements; and, on a page of its own when there are any, "Anexo de Facturas Creadas.": the
//   box's reservation invoices (DOCUMENT of module "3") of the period.
// A reservation's total is the sum of its lines' quantity x price x (100 - discount) / 100,
// each rounded to cents. Debits print positive and credits negative.
//
// While the window is open its parent is disabled; it is enabled again when the window goes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/cashboxes/closing_reports.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace prn {
class PrinterFunction;
}

namespace cashboxes {

inline constexpr const char* kCreatedReservationsAnnex = "Anexo de Reservas Creadas.";
inline constexpr const char* kReceivablesHeading = "Cuenta por Cobrar.";
inline constexpr const char* kCreatedInvoicesAnnex = "Anexo de Facturas Creadas.";

// What the reservation box's report covers and how it prints.
struct ReservationReport {
  std::string company;
  std::string box;
  ReportPeriod period;
  std::string cashier;     // the session's cashier (DIGITA)
  bool detailed = false;   // the detailed report; else the prepayment report with its annex
  bool detail = false;     // prepayment report: one line per movement; else one per concept
  bool ticket = false;     // prepayment report: the ticket layout
};

// The reservation's total from its lines (DET_RDC), each line rounded to cents.
double reservation_total(const std::string& company, const std::string& reservation);

// Prints the report on the printer object's printer. Whether it printed.
bool print_reservation_closing(prn::PrinterFunction& printer, const ReservationReport& report);

class RS_CIERR : public ui::WDIAG {
 public:
  enum Control : int {
    kBox = 500, kBoxName = 501, kStartDate = 502, kStartTime = 503, kEndDate = 504, kEndTime = 505,
    kDetail = 1001, kTicket = 1002, kCurrency = 601, kPrepayment = 201, kDetailed = 202, kPrint = 1, kExit = 2
  };
  RS_CIERR(HWND parent, ReservationReport report);
  ~RS_CIERR() override;

  void BindControls() override;
  void CONFIGBROW() override;
  // Button 1: the printer dialog, then the report; the window closes after a print and stays
  // open when the dialog is cancelled.
  void IMPRIMIR();
  // The radio buttons: the detailed report clears and disables the detail and the ticket
  // layout, the prepayment report clears and enables them.
  void OPCION(int id);
  ReservationReport report() const;

 protected:
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;
  // The parent is enabled again.
  void ONNCDESTROY() override;

 private:
  HWND parent_;
  ReservationReport report_;
  std::optional<ui::WPushButton> print_, exit_;
};

// Opens the report over the reservation box's session at this DET_RCAJ record.
RS_CIERR* open_RS_CIERR(HWND parent, const std::string& company, const std::string& box, std::uint32_t session);

}  // namespace cashboxes
