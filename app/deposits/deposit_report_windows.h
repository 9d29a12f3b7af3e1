#pragma once
// The windows of the deposit reports (deposit_reports.h):
//
//   REP_DEP   "Listado de Pre-Pagos": concepts (901, 201 all, 202 none), currency (601, with
//             "Ninguna"), dates (501, 502), by concept (1001), only applied deposits (1002, with
//             the stay condition 203/204 and the discrepancies 1003 to 1005), booking (1006).
//   REP_DEP3  the daily lists: day (501, the hotel's day close), accounting or reservation
//             currency (201, 202), the lists wanted (1001 to 1003), booking (1006); one printer
//             dialog and one document per list.
//   REP_PREP  "Prepagos en Reservas Pendientes": dates (501, 502), grouping (201 to 204),
//             booking (1006).

#include <optional>
#include <string>
#include <vector>

#include "app/deposits/deposit_reports.h"
#include "app/masters/edit_dialog.h"
#include "core/ui/button_binding.h"
#include "core/ui/wdiag.h"

namespace deposits {

inline const char* const kNoValidCurrency = "Debe seleccionar una Moneda válida";

class REP_DEP : public ui::WDIAG {
 public:
  enum Control : int {
    kConcepts = 901, kAll = 201, kNone = 202, kDepartsAfter = 203, kArrivesAfter = 204, kCurrency = 601,
    kStart = 501, kEnd = 502, kByConcept = 1001, kApplied = 1002, kName = 1003, kArrival = 1004,
    kAmount = 1005, kBooking = 1006, kAccept = IDOK, kExit = IDCANCEL,
  };
  explicit REP_DEP(std::string company);
  // What the window asks for now; no currency chosen leaves moneda empty.
  DepositListOptions options() const;
  // OK: the checks, the printer dialog (with the workbook) and the report.
  void ACEPTAR();

 protected:
  void BindControls() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  void applied_changed();
  std::string NEGOCIO;
  std::vector<masters::ComboEntry> concepts_, currencies_;
  std::optional<ui::WPushButton> all_, none_, accept_;
};

class REP_DEP3 : public ui::WDIAG {
 public:
  enum Control : int {
    kDate = 501, kAccounting = 201, kReservation = 202, kDay = 1001, kCheckedIn = 1002, kPending = 1003,
    kBooking = 1006, kAccept = IDOK,
  };
  explicit REP_DEP3(std::string company);
  // The lists checked, in order, with the day, currency and booking column chosen.
  std::vector<DayListOptions> lists() const;
  // OK: each list checked on a portrait page after its printer dialog.
  void ACEPTAR();

 protected:
  void BindControls() override;

 private:
  std::string NEGOCIO;
  std::optional<ui::WPushButton> accept_;
};

class REP_PREP : public ui::WDIAG {
 public:
  enum Control : int {
    kStart = 501, kEnd = 502, kByArrival = 201, kByAgency = 202, kBySegment = 203, kBySource = 204,
    kBooking = 1006, kAccept = IDOK, kCancel = IDCANCEL,
  };
  explicit REP_PREP(std::string company);
  PrepaidOptions options() const;
  // OK: both dates needed, then the printer dialog (with the workbook) and the landscape report.
  void ACEPTAR();

 protected:
  void BindControls() override;

 private:
  std::string NEGOCIO;
  std::optional<ui::WPushButton> accept_;
};

REP_DEP* open_REP_DEP(HWND owner, const std::string& company);
REP_DEP3* open_REP_DEP3(HWND owner, const std::string& company);
REP_PREP* open_REP_PREP(HWND owner, const std::string& company);

}  // namespace deposits
