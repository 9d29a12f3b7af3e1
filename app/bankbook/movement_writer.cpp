/*
 * Records a bank movement in the tables handed in: a header, then its accounting lines, each with
 * a cash-flow row, a detail row, a monthly total and any analysis splits. The number and the
 * balance are settled first because the header stores both, and the same number then goes into
 * each row of the movement. The accounts table must already stand on the movement's account, since
 * the series code and SALDO are read from its current record.
 */
#include "app/bankbook/movement_writer.h"

#include "app/bankbook/running_balance.h"
#include "core/data/company.h"
#include "core/data/locks.h"
#include "core/data/serial_format.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/text.h"

namespace bankbook {

// Reads the series code from the given field of the current account record and draws the next
// number from that series. A blank code and a series that yields no number both throw
// MissingSeries with the field's name, so the caller can tell which setting is concerned.
std::string take_account_number(const TableRef& accounts, const std::string& field) {
  const std::string code = xb::alltrim(accounts->FieldGet(field).text_or(""));
  if (code.empty()) throw MissingSeries(field);
  const std::string number = GET_NXSERIAL(nullptr, XU_COMP, code);
  if (number == data::no_serial) throw MissingSeries(field);
  return number;
}

// Draws from the SERLIB_IMP series, then looks for the number under the same bank and account. The
// search needs the ENC_LIB order, whose key is the company followed by three parts of 15
// characters; a match throws NumberInUse instead of returning a duplicate.
std::string take_movement_number(const MovementTables& tables, const std::string& banco,
                                 const std::string& cuenta) {
  const data::KeepArea keep;
  const std::string number = take_account_number(tables.accounts, "SERLIB_IMP");
  dbf::Table& e = tables.movements->table();
  const data::KeepOrder order(e, "ENC_LIB");
  if (e.seek(xb::Value(data::company_key() + xb::padr(banco, 15) + xb::padr(cuenta, 15) +
                       xb::padr(number, 15)))) {
    throw NumberInUse(number);
  }
  return number;
}

// The splits table is optional in MovementTables, so a caller that passes splits must also supply
// it; the test comes before a record is added. INDEX_N repeats the number of the line that the
// split belongs to.
void write_split(const MovementTables& tables, const std::string& banco, const std::string& cuenta,
                 const std::string& movimiento, int index_n, const MovementSplit& split) {
  if (!tables.splits) throw std::logic_error("analysis splits without DET_LIB2");
  const data::KeepArea keep;
  const data::NewRecord added(tables.splits);
  WDBTable& d = *tables.splits;
  d.FieldPut("NEGOCIO", xb::Value(XU_COMP));
  d.FieldPut("BANCO", xb::Value(banco));
  d.FieldPut("CUENTA", xb::Value(cuenta));
  d.FieldPut("MOVIMIENTO", xb::Value(movimiento));
  d.FieldPut("INDEX_N", xb::Value(index_n));
  d.FieldPut("C_ANALIZA", xb::Value(split.c_analiza));
  d.FieldPut("CODIGO", xb::Value(split.codigo));
  d.FieldPut("DEBITO", xb::Value(split.debito));
  d.FieldPut("CREDITO", xb::Value(split.credito));
  d.FieldPut("C_COSTO", xb::Value(split.c_costo));
}

namespace {

// The number and balance come from the written result, not from the movement, because both may
// have been worked out during this run.
void write_header(const MovementTables& t, const Movement& m, const WrittenMovement& w) {
  const data::NewRecord added(t.movements);
  WDBTable& e = *t.movements;
  e.FieldPut("NEGOCIO", xb::Value(XU_COMP));
  e.FieldPut("BANCO", xb::Value(m.banco));
  e.FieldPut("CUENTA", xb::Value(m.cuenta));
  e.FieldPut("MOVIMIENTO", xb::Value(w.movimiento));
  e.FieldPut("FECHA", xb::Value(m.fecha));
  e.FieldPut("HORA", xb::Value(m.hora));
  e.FieldPut("CONCEPTO", xb::Value(m.concepto));
  e.FieldPut("DESCRIP", xb::Value(m.descrip));
  e.FieldPut("DOCUMENTO", xb::Value(m.documento));
  e.FieldPut("CHEQUE", xb::Value(m.cheque));
  e.FieldPut("MONTO", xb::Value(m.monto));
  e.FieldPut("CAMBIO", xb::Value(m.cambio));
  e.FieldPut("CAMBIO2", xb::Value(m.cambio2));
  e.FieldPut("SALDO", xb::Value(w.saldo));
  e.FieldPut("CONSOLIDA", xb::Value("0"));
  e.FieldPut("HECHO_POR", xb::Value(m.hecho_por));
  e.FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
  e.FieldPut("INFO_USER", xb::Value(data::info_user()));
  // An empty value leaves the field as the new record has it.
  if (!m.mov_hotel.empty()) e.FieldPut("MOV_HOTEL", xb::Value(m.mov_hotel));
}

// Writes one accounting line and what depends on it. Rows here keep the bank in C_BANCO, while the
// header and the splits use BANCO.
void write_line(const MovementTables& t, const Movement& m, const std::string& number,
                const MovementLine& l, const WriterOptions& options) {
  // With cost centres off, the line, flow and detail rows all get an empty code, whatever the line
  // carries.
  const std::string c_costo = options.cost_centre ? l.c_costo : std::string();
  {
    // The inner block ends this new record's scope before the flow and detail rows are begun.
    const data::NewRecord added(t.lines);
    WDBTable& d = *t.lines;
    d.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    d.FieldPut("C_BANCO", xb::Value(m.banco));
    d.FieldPut("CUENTA", xb::Value(m.cuenta));
    d.FieldPut("MOVIMIENTO", xb::Value(number));
    d.FieldPut("CUENTA_CON", xb::Value(l.cuenta_con));
    d.FieldPut("DEBITO", xb::Value(l.debito));
    d.FieldPut("CREDITO", xb::Value(l.credito));
    d.FieldPut("COMENTARIO", xb::Value(l.comentario));
    d.FieldPut("DESCRIP", xb::Value(l.descrip));
    d.FieldPut("CHEQUE", xb::Value(l.cheque));
    d.FieldPut("PARTIDA", xb::Value(l.partida));
    d.FieldPut("EJE", xb::Value(l.eje));
    d.FieldPut("FLUJO", xb::Value(l.flujo));
    d.FieldPut("C_COSTO", xb::Value(c_costo));
    d.FieldPut("INDEX_N", xb::Value(l.index_n));
  }
  // The cash-flow split and the per-account detail carry the same amounts and codes.
  for (const TableRef& table : {t.flows, t.details}) {
    const data::NewRecord added(table);
    WDBTable& f = *table;
    f.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    f.FieldPut("C_BANCO", xb::Value(m.banco));
    f.FieldPut("CUENTA", xb::Value(m.cuenta));
    f.FieldPut("MOVIMIENTO", xb::Value(number));
    f.FieldPut("DEBITO", xb::Value(l.debito));
    f.FieldPut("CREDITO", xb::Value(l.credito));
    f.FieldPut("PARTIDA", xb::Value(l.partida));
    f.FieldPut("EJE", xb::Value(l.eje));
    f.FieldPut("FLUJO", xb::Value(l.flujo));
    f.FieldPut("C_COSTO", xb::Value(c_costo));
    // Only the detail row carries the date and the ledger account; the flow row is written without
    // them.
    if (table == t.details) {
      f.FieldPut("FECHA", xb::Value(m.fecha));
      f.FieldPut("CUENTA_CON", xb::Value(l.cuenta_con));
    }
  }
  // The month is chosen by the movement's date, and each line adds its own debit and credit to its
  // ledger account.
  add_to_month_total(t.months, XU_COMP, l.cuenta_con, m.fecha, l.debito, l.credito, m.month_rate);
  for (const MovementSplit& s : l.splits) write_split(t, m.banco, m.cuenta, number, l.index_n, s);
}

}  // namespace

// Returns the number and balance used. With the header option off, the lines are added under the
// number given in the movement, no balance is touched here, and the returned saldo is 0.
WrittenMovement TRANSACCION(const MovementTables& tables, const Movement& movement,
                            const std::vector<MovementLine>& lines,
                            const WriterOptions& options) {
  const data::KeepArea keep;
  WrittenMovement written{movement.movimiento, 0};
  if (options.header) {
    // A number supplied by the caller is kept as it is, without the check for duplicates; only an
    // empty one draws from the series.
    if (written.movimiento.empty()) {
      written.movimiento = take_movement_number(tables, movement.banco, movement.cuenta);
    }
    // ByConcept posts the amount to the account according to the concept's type and takes the
    // resulting balance; otherwise the account's present SALDO is copied into the header
    // unchanged.
    if (options.balance == WriterOptions::Balance::ByConcept) {
      written.saldo = post_to_account_balance(
          tables.accounts, concept_type(tables.concepts, movement.concepto), movement.monto);
    } else {
      written.saldo = tables.accounts->FieldGet("SALDO").number_or(0);
    }
    write_header(tables, movement, written);
    // Runs after the header is written, so that the new movement is already in the table passed
    // on. The returned saldo remains the figure obtained above, whatever this step changes.
    if (options.recalculate) {
      RECALC_L_B(tables.concepts, tables.movements, movement.fecha, movement.banco,
                 movement.cuenta);
    }
  }
  for (const MovementLine& line : lines) {
    write_line(tables, movement, written.movimiento, line, options);
  }
  return written;
}

}  // namespace bankbook
