#pragma once
// The prepayment closing report of a box's session ("CIERRE DE CAJA PRE-PAGOS"): the deposit-book
// movements the box created in the period, per concept of the company, and then the movements
// it voided in the period that had been created outside it ("MOVIMIENTOS ANULADOS CON FECHA
// CREACION FUERA DE CIERRE:"). A movement both created and voided in the period is in neither
// list: it never stood in the box. A movement created in the period and voided after it is listed
// as created: it stood in the box when the session ended.
//
// Two books: a front-desk box of T_CONTROL 1 reads ENC_HLIB with the concepts of CON_HLIB (a
// concept of TIPO 0 is a debit, any other a credit, the amount converted by the movement's
// CAMBIO_CON into the accounting currency, one total per concept; a debit prints negative); a
// reservation box reads ENC_RLIB with CON_RLIB (TIPO 1 a debit, any other a credit, the amount
// as it stands, totals per currency; a debit prints positive).

#include <functional>
#include <string>
#include <vector>

#include "app/cashboxes/closing_layout.h"
#include "app/cashboxes/closing_reports.h"
#include "platform/xbase/dates.h"

namespace prn {
class PrinterFunction;
}

namespace cashboxes {

inline constexpr const char* kPrepaymentTitle = "CIERRE DE CAJA PRE-PAGOS";
inline constexpr const char* kVoidedOutsideHeading = "MOVIMIENTOS ANULADOS CON FECHA CREACION FUERA DE CIERRE:";

enum class DepositBook {
  FrontDesk,     // ENC_HLIB, CON_HLIB
  Reservations,  // ENC_RLIB, CON_RLIB
};

// One movement of the box's deposit book.
struct DepositMovement {
  std::string concept_code;
  xb::Date date;  // creation
  std::string time;
  double debit = 0, credit = 0;  // in the report's currency
  std::string reservation, deposit, name, comment, currency, movement;
  double original = 0;  // MONTO as stored
  bool voided = false;  // one of the movements voided in the period
  xb::Date void_date;
  std::string void_time;
};

// The movements of the box in the period: those created in it (less those also voided in it),
// then those voided in it (less those also created in it), each part in its order's key order.
std::vector<DepositMovement> deposit_movements(DepositBook book, const std::string& company, const std::string& box,
                                               const ReportPeriod& period);
// The movement's amount as the book's reports print it.
double printed_amount(DepositBook book, const DepositMovement& m);

// What the prepayment report covers and how it prints.
struct PrepaymentReport {
  DepositBook book = DepositBook::FrontDesk;
  std::string company;
  std::string box;
  ReportPeriod period;
  std::string cashier;  // the session's cashier (DIGITA)
  bool detail = true;   // one line per movement; else one line per concept
  bool ticket = false;  // the ticket layout
};

// Calls `visit` for each concept of the book's company, in code order, with its movements of the
// list that are voided (or those that are not); the movements of concepts the company lacks
// follow, one concept at a time, under a blank description. Concepts without such movements
// are left out.
using ConceptMovements = std::function<void(const std::string& code, const std::string& description,
                                            const std::vector<const DepositMovement*>& movements)>;
void for_each_concept(DepositBook book, const std::string& company, const std::vector<DepositMovement>& movements,
                      bool voided, const ConceptMovements& visit);

// The fonts of a closing report's lines and of its headings and totals: on the ticket the size
// its columns are counted in, on the page the small one.
void closing_body_font(prn::PrinterFunction& p, bool ticket);
void closing_bold_font(prn::PrinterFunction& p, bool ticket);

// The box kind whose boxes keep the book.
BoxKind box_kind_of(DepositBook book);

// Prints the report on the printer object's printer, ending with "Revisado por:"; `annex`, when
// given, prints after it on a new page. Whether it printed.
bool print_prepayment_closing(prn::PrinterFunction& printer, const PrepaymentReport& report,
                              const std::function<void(prn::PrinterFunction&)>& annex = {});

// The movements voided in the period, as the prepayment report lists them: the heading, then per
// concept of the company its movements (in detail) and "***Total Nulo " + description, then
// "***Gran Total Nulo". Page breaks repeat `heading`.
void print_voided_movements(prn::PrinterFunction& p, const PrepaymentReport& report,
                            const std::vector<DepositMovement>& movements,
                            const std::function<void(prn::PrinterFunction&)>& heading);

}  // namespace cashboxes
