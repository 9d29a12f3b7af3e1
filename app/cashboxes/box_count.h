#pragma once
// The count of a front-desk box (ENC_HCAJ): per company currency the cash the cashier counted
// against the cash the box should hold since its session opened, every difference posted as a
// shortage or overage adjustment to the session's cash folio. A closing count also closes the
// box; an interim count only records itself.
//
// Each recording runs in one transaction: its count rows, its folio lines and, at the closing,
// the box's state and the completed session are kept or undone together. Adjustment lines carry
// the counted box's code, whatever box this login has open.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace cashboxes {

inline constexpr const char* kShortageComment = "Ajuste por faltante en caja";
inline constexpr const char* kOverageComment = "Ajuste por sobrante en caja";
inline constexpr const char* kAskCount = "¿Desea realizar arqueo de caja?";
inline constexpr const char* kCountDone = "Fin de Proceso";
inline constexpr const char* kStartDateTooEarly = "La fecha no puede ser inferior a la fecha de cierre actual";
inline constexpr const char* kStartTimeTooEarly = "La hora no puede ser inferior a la hora de cierre actual";
// The kind of a box's cash folio (ENC_FOL.ESTADO).
inline constexpr const char* kCashFolio = "3";

// The open session of a front-desk box that is counted.
struct CountSession {
  std::string company;
  std::string box;
  xb::Date opening_date;
  std::string opening_time;
  std::uint32_t header_record = 0;   // ENC_HCAJ
  std::uint32_t session_record = 0;  // DET_HCAJ
};
// The box's open session; nothing when the box has none.
std::optional<CountSession> count_session(const std::string& company, const std::string& box);

// One currency of the company in a count.
struct CountLine {
  std::string moneda;
  std::string simbolo;
  std::string descrip;
  double counted = 0;
  double expected = 0;
  double difference() const;  // counted minus expected, rounded to cents
};
// The company's currencies (MONEDAS, code order), every amount 0.
std::vector<CountLine> count_lines(const std::string& company);

// LLENAR_INICIAL: the expected amounts of the session. The previous session's closing count
// seeds them; then every cash line of the box's folios (transactions asking for a box, not
// exempt from it, not cards) from the opening on and before the next session adds its credit or
// takes its debit, in its original currency; adjustment lines count nothing.
void LLENAR_INICIAL(const CountSession& session, std::vector<CountLine>& lines);

// ADD_FOLIO: the number of the session's cash folio, found by the session's opening or created
// (number from F_HOTEL.SERIAL_FOL). `closing`: the folio takes the master agency's currency.
std::string ADD_FOLIO(const CountSession& session, bool closing);

// One adjustment to post.
struct Adjustment {
  std::string company;
  std::string transaction;  // TRANSACS.CODIGO
  std::string folio;        // ENC_FOL.NUMERO of a cash folio
  double amount = 0;        // in the counted currency
  std::string currency;     // the counted currency
  std::string comment;
  std::string box;          // the counted box
};
// GENERA_TRANS: writes the adjustment's lines to the folio (main line, tax lines or the
// sub-transactions' lines), numbering them from the folio's CONSECUT under its lock. The
// records of the lines written.
std::vector<std::uint32_t> GENERA_TRANS(const Adjustment& adjustment);

// Button 1 of the count and closing: a DET_HCA2 row per currency with its counted amount, the
// shortage or overage of each difference, the box closed and the session completed and stamped.
// `counted` false (no count was wanted): the expected amounts stand as counted and nothing is
// posted. The login is released when it is bound to this box. Whether it was kept.
bool record_closing_count(const CountSession& session, const std::vector<CountLine>& lines, bool counted = true);

// Why an interim count of that period is refused (nullptr: it is not): a start before the
// session's opening. Times compare as their "hh:mm:ss" texts.
const char* interim_count_refusal(const CountSession& session, xb::Date start_date, const std::string& start_time);
// Button 1 of the interim count: its DET_HCA3 header, a DET_HCA4 row per currency and the
// adjustments of the differences; the box stays open. Whether it was kept.
bool record_interim_count(const CountSession& session, const std::vector<CountLine>& lines, xb::Date start_date,
                          const std::string& start_time, xb::Date end_date, const std::string& end_time);

}  // namespace cashboxes
