#pragma once
// The front office's folio helpers: the currency a guest folio is kept in and the currency of an
// agency's new folios, the log of room status changes, the pre-assignment of rooms in the
// room-day table, the tax-exemption set of a folio and the logging of an exempt charge, the total
// tax percentage of a transaction, the frequent-guest test and the copy of a guest into the
// guest history. Each function works on the table objects it is given, already open and standing
// on the records it names; none shows a message. Every write locks the one record it changes and
// releases it at once (appends and locks wait and retry as the data library's helpers do).

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/data/tables.h"
#include "platform/xbase/value.h"

namespace hotel {

// The folio line number CONSECUT is four digits; a folio at the last of them takes no more lines.
inline constexpr int kLastFolioLine = 9999;

// ADD_EXENTO on a folio whose CONSECUT is already the last four-digit number: the line would
// repeat a number or need a fifth digit, so nothing is written.
struct FolioLinesExhausted : std::runtime_error {
  explicit FolioLinesExhausted(std::string folio)
      : std::runtime_error("folio lines exhausted " + folio), numero(std::move(folio)) {}
  std::string numero;
};

// The ten tax slots of a folio, one flag each (1: exempt from the slot's tax).
using TaxSlots = std::array<int, 10>;

// The exempt charge ADD_EXENTO logs, besides the folio and the line table.
struct ExemptCharge {
  double monto_base = 0;      // base amount
  std::string cod_trans;      // transaction
  std::string cod_tran;       // parent transaction
  std::string grupo;          // group
  double valor_imp = 0;       // tax value
  double imponible = 0;       // taxable amount
  xb::Date fecha;             // date of the charge (FECHA_O and CIERRE_DIA)
  std::string room;
  std::string moneda;
  std::string caja;           // box
  std::string cod_rack;       // rate rack
  int paquete = 0;            // package flag
  std::string documen;        // document
  std::string comenta;        // comment
};

}  // namespace hotel

// The currency of the folio on which `folio` stands: its own MONEDA when the company (the
// NEGOCIOS record `company` stands on) keeps folios in their own currency (MON_FOL 1) and the
// folio names one, else the accounting currency MONEDA_CON.
std::string GET_MON_FOLIO(xb::ObjectRef owner, const TableRef& folio, const TableRef& company);

// The currency of a new folio of the agency on which `agency` stands: kind 0 a master folio, any
// other an extras folio. The agency type (TIPO_AGE) is opened for the lookup and closed again; a
// missing type, and an agency currency setting other than 0, 1 or 2, give the accounting
// currency.
std::string GET_AGENCIA_MONEDA(xb::ObjectRef owner, const TableRef& agency, const TableRef& company,
                               int kind);

// Appends a room status change to the log: company, room, both statuses, the date of the
// change, the session's date and time, the user and the module that made it, two notes.
void ADD_ROM3(xb::ObjectRef owner, const TableRef& log, xb::Date date, const xb::Value& previous,
              const xb::Value& current, std::string_view room, std::string_view company,
              std::string_view module, std::string_view notes1 = "", std::string_view notes2 = "");

// Marks the room days of `room` from `from` up to the day before `to` (the departure day is
// not pre-assigned) with PREASIGN := flag and PRE_RES := reservation. `room_days` is TAB_RESE;
// its order is set to TAB_RES2 for the walk and put back.
void AFECTAR_TAB_RESE(xb::ObjectRef owner, const TableRef& room_days, std::string_view company,
                      std::string_view room, xb::Date from, xb::Date to,
                      std::string_view reservation, const xb::Value& flag);

// Applies AFECTAR_TAB_RESE to the assigned room of every item of the reservation still to
// arrive (DET_RES2, ESTADO 0), from its arrival to its departure, writing `flag` and
// `written_reservation`.
void RESERVA_TAB_RESE(xb::ObjectRef owner, const TableRef& room_days, const TableRef& items,
                      std::string_view company, std::string_view reservation,
                      const xb::Value& flag, std::string_view written_reservation);

// The exemption set of the folio: bit n - 1 set for every slot n whose EXENTO_n is 1.
int CONSTRUIR_IMPUESTO(xb::ObjectRef owner, const TableRef& folio);
// The ten flags of an exemption set (bits above the tenth are ignored).
hotel::TaxSlots DESCOMPONER_IMPUESTO(long long set);
// Whether the folio is exempt from the tax: the first slot holding the code decides.
bool ES_IMP_EXENTO(std::string_view tax_code, const TableRef& folio);

namespace hotel {

// Logs an exempt charge on the folio on which `folio` (ENC_FOL) stands: a line in `lines` with
// the folio's current CONSECUT, and the folio's CONSECUT advanced by one (four digits, leading
// zeros). The number is read and advanced under one lock of the folio, held while the line is
// appended, so that two workstations never log two lines with one number. The line table is put
// back on the record it stood on. A folio whose CONSECUT is already "9999" takes no line:
// FolioLinesExhausted, nothing written.
void add_exempt_charge(const TableRef& folio, const TableRef& lines, const ExemptCharge& charge);

}  // namespace hotel

// add_exempt_charge with the charge given field by field; `package` a number, or nothing for 0.
void ADD_EXENTO(xb::ObjectRef owner, double base_amount, const TableRef& folio,
                const TableRef& lines, std::string_view transaction,
                std::string_view parent_transaction, std::string_view group, double tax_value,
                double taxable_amount, xb::Date date, std::string_view room,
                std::string_view currency, std::string_view box = "", std::string_view rate_rack = "",
                const xb::Value& package = xb::Value(""), std::string_view document = "",
                std::string_view comment = "");

// The total tax percentage of a transaction: TIPO_IMP.MONTO summed over its DET_IMP rows that
// apply (CHECK1 1); a row whose tax type is missing counts nothing. `tax_lines` is DET_IMP in
// order DET_IMP2, `tax_types` TIPO_IMP in order TIPO_IMP.
double TOT_IMP(xb::ObjectRef owner, const xb::Value& ignored, const TableRef& tax_lines,
               const TableRef& tax_types, std::string_view company, std::string_view transaction);

// Whether the guest of the statistics record is a frequent guest by the four criteria of the
// settings record (each met when switched off or reached).
bool ES_C_FRECUENTE(xb::ObjectRef owner, const TableRef& statistics, const xb::Value& ignored,
                    const TableRef& settings);

// Appends the guest on which `guest` stands to the guest history, for the company given.
void ADD_NEW_H_HUES(std::string_view company, const TableRef& history, const TableRef& guest);
