#pragma once
// The writer of a posted bank-book movement (TRANSACCION): the header row in ENC_LIB with its
// number from the account's historic series, the account balance and the running balances, and
// per counterpart line the rows of DET_LIB, DET_LIB3, DET_LIB4, the month's totals in MES_LIB4 and
// the line's analysis splits in DET_LIB2.
// The posting windows differ in a few points, which the options name; everything runs inside the
// caller's transaction, and any failure throws into it (the caller rolls back).

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/data/tables.h"
#include "platform/xbase/value.h"

namespace bankbook {

// The tables the writer writes, opened by the posting window and kept by it. `accounts` stands
// on the movement's account (CUEN_LIB) when the writer is called.
struct MovementTables {
  TableRef concepts;   // CONCEPT5
  TableRef accounts;   // CUEN_LIB
  TableRef movements;  // ENC_LIB
  TableRef lines;      // DET_LIB
  TableRef flows;      // DET_LIB3
  TableRef details;    // DET_LIB4
  TableRef months;     // MES_LIB4
  TableRef splits{};   // DET_LIB2: needed only when a line carries analysis splits
};

// The header of the movement, as the posting builds it.
struct Movement {
  std::string banco, cuenta;
  std::string movimiento;  // empty: taken from the account's SERLIB_IMP series
  xb::Date fecha;          // movement date (lines only: the date the lines are applied on)
  std::string hora;        // posting time "hh:mm:ss"
  std::string concepto;
  std::string descrip;     // memo
  std::string documento;
  std::string cheque;      // cheque number when a cheque writes it
  std::string hecho_por;
  double monto = 0;        // positive, in the account's currency
  double cambio = 0;       // rates as stored in the header
  double cambio2 = 0;
  double month_rate = 1;   // the rate the lines enter MES_LIB4 with (a negative one: 1 / |r|)
  std::string mov_hotel;   // the reservation deposit that posted it (ENC_HLIB.MOVIMIENTO)
};

// One analysis split of a counterpart line, its amounts on the sides the source holds them.
struct MovementSplit {
  std::string c_analiza, codigo;
  double debito = 0, credito = 0;
  std::string c_costo{};
};

// One counterpart line.
struct MovementLine {
  std::string cuenta_con;
  double debito = 0, credito = 0;
  std::string comentario;  // DET_LIB.COMENTARIO
  std::string descrip;     // DET_LIB.DESCRIP
  std::string cheque;      // DET_LIB.CHEQUE
  std::string partida, eje, flujo, c_costo;
  int index_n = 0;
  std::vector<MovementSplit> splits{};  // DET_LIB2 rows, tied to the line by its index
};

struct WriterOptions {
  // False: only the lines of an existing movement (`Movement::movimiento`) are written, with
  // no header, number, balance or running balance (the reclassification rewrites them so).
  bool header = true;
  // How the account's SALDO moves. Caller: the posting has lowered or raised it already (the
  // cheque issue) and the header takes it as it stands; ByConcept: the writer moves it by the
  // concept's type under the record's lock (the movement form, the automatic movements).
  enum class Balance { Caller, ByConcept };
  Balance balance = Balance::Caller;
  // Whether the later movements' running balances are rewritten from the movement's date
  // (RECALC_L_B); the posting from the reconciliation shifts them itself.
  bool recalculate = true;
  // Whether the lines carry their cost centre (the reconciliation's posting writes none).
  bool cost_centre = true;
};

// What was written: the movement number and the balance stored in its header.
struct WrittenMovement {
  std::string movimiento;
  double saldo = 0;
};

// The account has no usable series under the field (its code is blank or names no series): the
// posting must fail, write nothing and say so.
struct MissingSeries : std::runtime_error {
  explicit MissingSeries(std::string field_name)
      : std::runtime_error("missing series " + field_name), field(std::move(field_name)) {}
  std::string field;  // SERLIB_IMP, SERIAL_IMP, SERIAL, ...
};

// The number taken is used already in ENC_LIB (another program wrote it, or the series was set
// back): the posting must fail.
struct NumberInUse : std::runtime_error {
  explicit NumberInUse(std::string taken)
      : std::runtime_error("number in use " + taken), number(std::move(taken)) {}
  std::string number;
};

// Takes the next number of the series named in `field` of the account on which `accounts`
// stands; MissingSeries when there is none.
std::string take_account_number(const TableRef& accounts, const std::string& field);

// Takes the next number of the account's historic series (SERLIB_IMP) for a movement of that
// bank and account: MissingSeries without a series, NumberInUse when ENC_LIB holds it already.
std::string take_movement_number(const MovementTables& tables, const std::string& banco,
                                 const std::string& cuenta);

// Appends the DET_LIB2 row of one analysis split of line `index_n` of movement `movimiento`
// (for the postings that write the movement's lines themselves).
void write_split(const MovementTables& tables, const std::string& banco, const std::string& cuenta,
                 const std::string& movimiento, int index_n, const MovementSplit& split);

// Writes the movement. A missing SERLIB_IMP series throws MissingSeries, a number already in
// ENC_LIB NumberInUse, both before anything is written.
WrittenMovement TRANSACCION(const MovementTables& tables, const Movement& movement,
                            const std::vector<MovementLine>& lines,
                            const WriterOptions& options = {});

}  // namespace bankbook
