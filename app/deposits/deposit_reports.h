#pragma once
// The reservation deposit reports, their selections built first and printed after into the
// printer object the window set up; void deposits are never listed.
//
//   "Listado de Pre-Pagos" (REP_DEP): the deposits of chosen concepts between two dates, by
//   concept or by date, amounts converted into a chosen currency ("Ninguna": as received,
//   without totals), optionally only deposits applied to reservations that still stand at the
//   end date, or only those of them whose guest, arrival or amount disagrees with the
//   reservation.
//   The daily lists (REP_DEP2, printed by REP_DEP3): the deposits of the day, those of
//   reservations that checked in on the day, and those of reservations still to come.
//   "Prepagos en Reservas Pendientes" (REP_PREP): the prepayments of each reservation taken
//   between two dates, grouped by arrival, agency, segment or source of business.

#include <optional>
#include <string>
#include <vector>

#include "core/print/printer.h"
#include "platform/xbase/value.h"

namespace deposits {

// The currency "Ninguna" of the report's currency list.
inline const std::string kNoCurrency(20, '*');

// Which room lines of an applied deposit still stand at the end date (203, 204).
enum class StayCondition {
  DepartsAfter,  // arrived on or before the end date and departs after it
  ArrivesAfter,  // arrives after the end date
};

// "Solo aplicados" (1002) and what it asks of the deposit's room lines.
struct AppliedFilter {
  StayCondition condition = StayCondition::DepartsAfter;
  // The discrepancies that keep a deposit (1003 to 1005); none checked keeps every deposit
  // whose room line stands.
  bool name = false;     // the guest on the room line is not the deposit's (blanks ignored)
  bool arrival = false;  // the room line arrives on another day than the deposit says
  bool amount = false;   // the reservation's applications do not add up to its charges
};

struct DepositListOptions {
  std::vector<std::string> concepts;  // the concepts chosen (901)
  std::string moneda;                 // the currency chosen (601); kNoCurrency: none
  xb::Date desde, hasta;              // 501, 502
  bool by_concept = true;             // 1001
  bool booking = false;               // 1006: the booking instead of the comment
  std::optional<AppliedFilter> applied = std::nullopt;  // 1002
};

// A room line the deposit is applied to.
struct DepositApplication {
  std::string booking, cod_res;
  xb::Date entrada, salida;
};

struct DepositListRow {
  std::string movimiento, num_dep, concepto, simbolo, nombre, comentario;
  xb::Date fecha;
  double monto = 0;       // as received; negative for a concept whose TIPO is 0
  double convertido = 0;  // in the chosen currency
  std::vector<DepositApplication> applications;  // those with an existing room line
};

struct DepositListGroup {
  std::string concepto, descrip;  // empty when listed by date
  std::vector<DepositListRow> rows;
  double total = 0;
};

struct DepositList {
  std::vector<DepositListGroup> groups;
  double gran_total = 0;
  bool totals = true;  // false with "Ninguna"
};

// The selection of the report for the session's company (XU_COMP).
DepositList list_deposits(const DepositListOptions& options);

// Prints the list into the printer object (its document started): heads, rows, totals.
void print_deposit_list(prn::PrinterFunction& p, const DepositList& list, const DepositListOptions& options);
// The whole report into the printer object the printer dialog set up: its document
// "Listado de Pre-Pagos", titles and list. False when the document did not start.
bool print_deposit_report(prn::PrinterFunction& p, const DepositListOptions& options);

// --- the daily lists

enum class DayListKind { Day = 1, CheckedIn = 2, Pending = 3 };
// The currency of the daily lists' amounts: the accounting currency (amount x CAMBIO_CON) or
// the reservation currency (amount / CAMBIO_RES).
enum class DayCurrency { Accounting, Reservation };

struct DayListOptions {
  DayListKind kind = DayListKind::Day;
  xb::Date fecha;
  DayCurrency currency = DayCurrency::Accounting;
  bool booking = false;  // 1006: the booking instead of the concept
};

// A room line that qualifies the deposit for the list, with the part applied to it.
struct DayListLine {
  std::string booking, cod_res;
  xb::Date entrada, salida;
  double prepago = 0;
};

struct DayListRow {
  std::string movimiento, num_dep, nombre, concepto;
  // In the chosen currency, negative for a concept whose TIPO is 0.
  double monto = 0, sin_aplicar = 0, aplicado = 0;
  std::vector<DayListLine> lines;
};

struct DayList {
  std::vector<DayListRow> rows;
  double monto = 0, sin_aplicar = 0, aplicado = 0, prepago = 0;
};

// The list's title: "Prepagos del Día", "Prepagos en Reservas Checked-In" or "Prepagos en
// Reservas Pendientes".
std::string day_list_title(DayListKind kind);

// One daily list of the company: built at construction, printed into a printer object whose
// document the caller started.
class REP_DEP2 {
 public:
  REP_DEP2(std::string company, DayListOptions options);
  const DayList& list() const { return list_; }
  void print(prn::PrinterFunction& p) const;

 private:
  std::string NEGOCIO;
  DayListOptions options_;
  DayList list_;
};

// --- prepayments per reservation

// The grouping of "Prepagos en Reservas Pendientes" (201 to 204).
enum class PrepaidGrouping { Arrival, Agency, Segment, Source };

struct PrepaidOptions {
  xb::Date desde, hasta;
  PrepaidGrouping grouping = PrepaidGrouping::Arrival;
  bool booking = false;  // 1006: the booking instead of the segment
};

// One reservation (T_PREPA).
struct PrepaidRow {
  std::string booking, reserva, nombre, agencia, agencia_nombre, telefono, fax, segmento, clasifica;
  xb::Date entrada, salida, ultima;  // arrival, departure, the last prepayment
  int habitaciones = 0;              // applications counted, each a room
  double monto_res = 0, prepago = 0;
  double pendiente() const { return monto_res - prepago; }
};

struct PrepaidGroup {
  std::string heading;  // "Agencia:  " + code + "  " + name...
  std::vector<PrepaidRow> rows;
  // Of the reservations whose total is above 0.
  double monto_res = 0, prepago = 0, pendiente = 0;
};

inline const char* const kPrepaidNeedsDates = "Debe de digitar las fechas";
inline constexpr char kPrepaidDocument[] = "Prepagos en Reservas Pendientes";

// The reservations of the company with applications taken between the dates whose room line is
// pending, in house or gone, grouped; in the grouping's order.
std::vector<PrepaidGroup> prepaid_by_reservation(const std::string& company, const PrepaidOptions& options);
// The titles and the listing into the printer object the printer dialog set up (its document
// started by this); false when the document did not start.
bool print_prepaid_report(prn::PrinterFunction& p, const std::vector<PrepaidGroup>& groups,
                          const PrepaidOptions& options);

}  // namespace deposits
