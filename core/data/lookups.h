#pragma once
// Business lookups on the shared tables: exchange rates in force, the company's accounting
// period and its posting check, and the company record.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/periods.h"
#include "core/data/tables.h"

// The rate in force on a date for converting currency B into currency A, from the open rate
// table (order T_CAMB2): 1 for equal currencies, the row of B->A, else the reciprocal of the
// row of A->B; 0 when there is none (also for a stored 0). The current area is kept.
double CAMBIO_SPEC(std::string_view company, const TableRef& rates, std::string_view currency_a,
                   std::string_view currency_b, xb::Date date, int column = 1);
// The same for the workstation's date, with a daily increment per day since the row's date.
double CAMBIO_ACT(std::string_view company, const TableRef& rates, std::string_view currency_a,
                  std::string_view currency_b, double daily_increment = 0, int extra_days = 0,
                  int column = 1);
// Like the two above, but a rate of the reversed pair is answered negated (a negative rate
// stands for the reciprocal of its absolute value).
double XCAMBIO_SPEC(std::string_view company, const TableRef& rates, std::string_view currency_a,
                    std::string_view currency_b, xb::Date date, int column = 1);
double XCAMBIO_ACT(std::string_view company, const TableRef& rates, std::string_view currency_a,
                   std::string_view currency_b, int column = 1);

// The posting windows' check of a date against the owner company's (XU_COMP) accounting
// period: shows its message and answers false to stop the posting.
bool CHECK_MAYORIZAR(xb::ObjectRef owner, xb::Date date);
// False when the date lies before the company's current accounting period.
bool CHECK_CONTA(xb::ObjectRef owner, std::string_view company, xb::Date date);

namespace data {

// The company's current accounting period: its last SALDOS row; {0, 0} without one.
AccountingPeriod current_period(std::string_view company);

// Opens NEGOCIOS on the company's row; null when the company has no row.
TableRef open_company(std::string_view company);
// Whether the company's ledger posting run is working (NEGOCIOS.MAYORIZA = 1). The accounting
// program sets the field for the length of its run and clears it after; it has no other meaning.
bool company_posting_run(std::string_view company);

}  // namespace data

// The FECHA of the rate in force today (today for equal currencies, empty when none).
xb::Date CFECHA_ACT(std::string_view company, const TableRef& rates, std::string_view currency_a,
                    std::string_view currency_b);
// The SIMBOLO of the currency in the open MONEDAS table ("" when the currency is not there).
std::string SIMBOLO(const TableRef& currencies, std::string_view code, std::string_view company);
// True, after its message, while the hotel's night closing runs for the company.
bool CHECK_IN_CIERRE(xb::ObjectRef owner, std::string_view company);
// True, after its message, while the company's ledger posting run works.
bool CHECK_IN_MAYORIZAR(xb::ObjectRef owner, std::string_view company);
// Whether a cash box is open at this workstation; a box closed from elsewhere clears the
// session's open-box record (and tells the toolbar through data::set_cash_box_closed_notice).
bool CAJA_ABIERTA();

namespace data {

// What the toolbar does when the open box turns out closed; empty for none. Answers the notice it
// replaces.
using CashBoxClosedNotice = std::function<void()>;
CashBoxClosedNotice set_cash_box_closed_notice(CashBoxClosedNotice notice);
using ScopedCashBoxClosedNotice = HookScope<CashBoxClosedNotice, set_cash_box_closed_notice>;

// The company record as the modules read it; optional fields missing from older tables take
// their stated defaults.
struct CompanyRecord {
  std::string codigo, descrip, logo, logo2;
  std::string moneda_con, moneda_d;
  int doble_mon = 0, fiscal = 1, fiscal_lap = 0;
  int partida = 0, eje = 0, c_costo = 0, flujo = 0;
  std::string a_partidas, formato, formato2, formato3, formato4, default_ch;
  int view_cat = 0, lee_com = 0, tree_off = 0, noshow = 0;
  int p_conta = 0, p_cheques = 0, p_entida = 0;
  int mayoriza = 0;  // 1 while the accounting program's ledger posting run works
  int lee_c_ana = 0;
  std::array<std::string, 9> diario;  // DIARIO1 to DIARIO9
  int print_tc = 0;
  int check_mon = 0, cant_mon = 0;    // 0 when the fields are missing: no rate reminder
  int intentos = 0, dias_clave = 0, size_clave = 0;
};

// The company's row of NEGOCIOS; nothing when there is none.
std::optional<CompanyRecord> read_company(std::string_view company);

}  // namespace data

// The DESCRIP of the session company's local currency (F_INV.M_LOCAL) and of its import
// currency (F_INV.M_IMPORTA); "" when either row is missing.
std::string M_LOCAL_D(xb::ObjectRef owner);
std::string M_IMP_D(xb::ObjectRef owner);

// Opens TEST, appends a record when it is empty or else locks its current record, and says
// "Archivo TEST Bloqueado!".
void TEST_TRANS(xb::ObjectRef owner);
