/*
 * Voids an issued cheque in two calls: REQUEST runs the checks and settles the date, then ANULAR
 * does the writing with that date. ANULAR marks the cheque, returns its amount to the account and
 * hands over to TRANSACCION, which copies the cheque's stored rows into the bank book with debit
 * and credit exchanged. Accounts whose DETALLE is "S" also get a journal entry, built alongside
 * those rows. The methods share the open tables and, through them, the current record of each: a
 * seek in one place decides what a later field read returns, so the order of seeks matters.
 */
#include "app/cheques/cheque_void.h"

#include <exception>
#include <vector>

#include "app/bankbook/movement_writer.h"
#include "app/bankbook/running_balance.h"
#include "app/masters/conta_transaction.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/periods.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cheques {

namespace {

using data::MessageIcon;

std::string pad15(std::string_view s) { return xb::padr(s, 15); }

// A field that holds no text reads as "" and, in number below, one that holds no number reads as
// 0, so the checks and sums need no separate case for blank fields.
std::string text(const TableRef& t, std::string_view field) { return t->FieldGet(field).text_or(""); }
double number(const TableRef& t, std::string_view field) { return t->FieldGet(field).number_or(0); }

// The title also picks the icon: "Error" shows the stop sign, another title the warning.
void say(const std::string& message, const std::string& title = "Error") {
  data::show_message({message, title, title == "Error" ? MessageIcon::Stop : MessageIcon::Warning});
}

// One stored line of the cheque, as the void reverses it.
struct StoredLine {
  // debito and credito hold the sides as the cheque stored them; they are exchanged only where a
  // row is written or totalled. index_n is the line's number within the cheque and finds its
  // splits in DET_CHE2.
  std::string cuenta_con, descrip, comentario, partida, eje, flujo, c_costo;
  double debito = 0, credito = 0;
  int index_n = 0;
};

}  // namespace

// With month 2 of 2024 active, 15 March 2024 gives 29 February 2024, while 10 February 2024 is
// returned as it is. A month outside 1 to 12 or a year below 1 cannot form a date, so today is
// returned and REQUEST then asks nothing.
xb::Date proposed_void_date(xb::Date today, int active_month, int active_year) {
  if (xb::month(today) == active_month && xb::year(today) == active_year) return today;
  if (active_month < 1 || active_month > 12 || active_year < 1) return today;
  return xb::make_date(active_year, active_month, xb::days_in_month(active_year, active_month));
}

// Each table is opened with the order its seeks rely on, so changing an order name here changes
// which keys match. The members open in the order they stand.
struct ChequeVoid::Tables {
  data::ScopedTable negocios{USE(nullptr, "NEGOCIOS", "NEGOCIOS")};
  data::ScopedTable f_cheque{USE(nullptr, "F_CHEQUE", "F_CHEQUE")};
  data::ScopedTable cuen_lib{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  data::ScopedTable provee{USE(nullptr, "PROVEE", "PROVEE")};
  data::ScopedTable concept5{USE(nullptr, "CONCEPT5", "CONCEPT5")};
  data::ScopedTable ligas{USE(nullptr, "LIGAS", "LIGA4")};
  data::ScopedTable enc_cheq{USE(nullptr, "ENC_CHEQ", "ENC_CHEQ")};
  data::ScopedTable det_cheq{USE(nullptr, "DET_CHEQ", "DET_CHEQ1")};
  data::ScopedTable det_che2{USE(nullptr, "DET_CHE2", "DET_CHE2")};
  data::ScopedTable det_che3{USE(nullptr, "DET_CHE3", "DET_CHE3")};
  data::ScopedTable det_che4{USE(nullptr, "DET_CHE4", "DET_CHE4")};
  data::ScopedTable enc_lib{USE(nullptr, "ENC_LIB", "ENC_LIB")};
  data::ScopedTable det_lib{USE(nullptr, "DET_LIB", "DET_LIB")};
  data::ScopedTable det_lib2{USE(nullptr, "DET_LIB2", "DET_LIB2")};
  data::ScopedTable det_lib3{USE(nullptr, "DET_LIB3", "DET_LIB3")};
  data::ScopedTable det_lib4{USE(nullptr, "DET_LIB4", "DET_LIB4")};
  data::ScopedTable mes_lib4{USE(nullptr, "MES_LIB4", "MES_LIB4")};
  data::ScopedTable enc_as{USE(nullptr, "ENC_AS", "ENC_AS4")};
  data::ScopedTable det_as{USE(nullptr, "DET_AS", "DET_AS5")};
  data::ScopedTable det_as2{USE(nullptr, "DET_AS2", "DET_AS2")};

  // The values fill MovementTables by position, so their order has to follow that type's members,
  // not the order above.
  bankbook::MovementTables bank_book() const {
    return {concept5, cuen_lib, enc_lib, det_lib, det_lib3, det_lib4, mes_lib4, det_lib2};
  }
};

// NEGOCIOS and F_CHEQUE are placed on the company's record once, here. Later reads of MONEDA_CON,
// MES, ANHO and ANULAR count on that position and do not seek again.
ChequeVoid::ChequeVoid(Ask ask) : ask_(std::move(ask)) {
  const data::KeepArea keep;
  t_ = std::make_unique<Tables>();
  t_->negocios->Seek(xb::Value(data::company_key()));
  t_->f_cheque->Seek(xb::Value(data::company_key()));
}

ChequeVoid::~ChequeVoid() = default;

// Places ENC_CHEQ on the cheque and CUEN_LIB on its account; callers read both tables straight
// afterwards. Each key part is padded to 15 characters, so a short code still lines up with the
// index. When the cheque is not found, the account is not sought and CUEN_LIB stays where it was.
bool ChequeVoid::seek(const ChequeKey& key) {
  const std::string account = data::company_key() + pad15(key.banco) + pad15(key.cuenta);
  return t_->enc_cheq->Seek(xb::Value(account + pad15(key.cheque))) &&
         t_->cuen_lib->Seek(xb::Value(account));
}

std::optional<xb::Date> ChequeVoid::REQUEST(const ChequeKey& key, xb::Date today) {
  const data::KeepArea keep;
  if (!seek(key)) return std::nullopt;
  // Any non-blank NULO counts as void, not just the "N" that ANULAR writes.
  if (!xb::alltrim(text(t_->enc_cheq, "NULO")).empty()) {
    say(kAlreadyVoid);
    return std::nullopt;
  }
  // This is checked only here. ANULAR does not look at CXP, so a caller has to go through REQUEST
  // first.
  if (number(t_->enc_cheq, "CXP") == 1) {
    say(kPayablesCheque);
    return std::nullopt;
  }
  const xb::Date fecha = proposed_void_date(today, int(number(t_->f_cheque, "MES")),
                                            int(number(t_->f_cheque, "ANHO")));
  // A date that differs from today is used only after the user agrees; without a question handler
  // the request ends here.
  if (fecha != today) {
    const data::Message question{
        "La fecha Actual de su PC no corresponde al Mes Activo de Cheques.\rDesea procesar la "
        "anulación con fecha: " + xb::dtoc(fecha) + "?",
        "Advertencia", MessageIcon::Warning};
    if (!ask_ || !ask_(question)) return std::nullopt;
  }
  // The accounting period matters only for accounts that post to the journal, and it is tested
  // with the proposed date, which may lie in another month than today.
  if (xb::alltrim(text(t_->cuen_lib, "DETALLE")) == "S" && !CHECK_CONTA(nullptr, XU_COMP, fecha)) {
    say(kPeriodClosed);
    return std::nullopt;
  }
  return fecha;
}

// Everything that can refuse without writing is checked before the transaction opens. From then on
// a failure is thrown, so that one path below undoes the marks, the balance and the movement
// together.
bool ChequeVoid::ANULAR(const ChequeKey& key, xb::Date fecha) {
  const data::KeepArea keep;
  if (!seek(key)) return false;
  const bool detalle = xb::alltrim(text(t_->cuen_lib, "DETALLE")) == "S";
  if (detalle && !CHECK_MAYORIZAR(nullptr, fecha)) return false;
  if (!xb::alltrim(text(t_->enc_cheq, "NULO")).empty()) {
    say(kVoidedElsewhere);
    return false;
  }
  // The record number is kept so that the same cheque can be read again under the lock, whatever
  // happens to the table's position in between.
  const std::uint32_t cheque_record = t_->enc_cheq->RecNo();
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  // The general message stands unless the locked check below replaces it with the more exact one.
  std::string failure = kVoidFailed;
  try {
    step(VoidStep::Begun);
    {
      // The mark read before may be stale: another workstation may have voided the cheque
      // since. Under the lock the record is read again, and only one of them gets past here.
      t_->enc_cheq->GoTo(cheque_record);
      const data::RecordLock lock(t_->enc_cheq);
      if (!xb::alltrim(text(t_->enc_cheq, "NULO")).empty()) {
        failure = kVoidedElsewhere;
        throw xb::Break();
      }
      t_->enc_cheq->FieldPut("NULO", xb::Value("N"));
      // The legend goes in front of the existing description, so "Renta" becomes "[CHEQUE NULO]
      // Renta".
      t_->enc_cheq->FieldPut("DESCRIP", xb::Value(kVoidLegend + text(t_->enc_cheq, "DESCRIP")));
    }
    step(VoidStep::ChequeMarked);
    // The account has to be current in CUEN_LIB before its balance is changed, and the cheque in
    // ENC_CHEQ before MONTO is read.
    seek(key);
    // Posting the amount as a deposit gives back what the cheque took: a cheque of 250.00 raises
    // the balance by 250.00.
    bankbook::post_to_account_balance(t_->cuen_lib, bankbook::kDeposit, number(t_->enc_cheq, "MONTO"));
    TRANSACCION(key, fecha);
    step(VoidStep::MovementWritten);
    if (!transaction.commit()) {
      say(kVoidFailed);
      return false;
    }
    // Both handlers are empty on purpose of control flow: they only lead to the shared rollback
    // and message below.
    return true;
  } catch (const xb::Break&) {
  } catch (const std::exception&) {
  }
  // Everything as it was before the message is read.
  transaction.rollback();
  say(failure);
  return false;
}

// Expects ENC_CHEQ and CUEN_LIB on the cheque and its account, as seek leaves them, and an open
// transaction around it. It reports nothing itself; a failure has to reach ANULAR as an exception.
void ChequeVoid::TRANSACCION(const ChequeKey& key, xb::Date fecha) {
  const TableRef& h = t_->enc_cheq;
  const TableRef& a = t_->cuen_lib;
  const std::string number_text = text(h, "CHEQUE");
  const double monto = number(h, "MONTO");
  const double r = data::effective_rate(number(h, "CAMBIO"));
  const double r2 = data::effective_rate(number(h, "CAMBIO2"));
  const bool detalle = xb::alltrim(text(a, "DETALLE")) == "S";
  const bool doble = number(a, "DOBLE_CONT") == 1;
  const std::string moneda = text(a, "MONEDA");
  const std::string moneda_con = text(t_->negocios, "MONEDA_CON");
  const std::string payee = xb::rtrim(text(h, "NOM_PROVEE"));
  const std::string company = data::company_key();
  const std::string cheque_key = company + pad15(key.banco) + pad15(key.cuenta) + pad15(key.cheque);

  const std::string concept_code = text(t_->f_cheque, "ANULAR");
  // The returned type is not used; DESCRIP of the CONCEPT5 record goes into the movement's
  // description further down.
  bankbook::concept_type(t_->concept5, concept_code);
  t_->provee->Seek(xb::Value(company + pad15(text(h, "PROVEEDOR"))));
  // The number is taken before the journal is created, because the journal entry, the movement and
  // each copied row all carry it.
  const std::string movement_number = bankbook::take_movement_number(t_->bank_book(), key.banco, key.cuenta);

  // The lines are held in memory because they are gone through twice: first for the totals behind
  // the bank amount, then to write the rows and their journal lines.
  std::vector<StoredLine> lines;
  data::walk_key_prefix(t_->det_cheq->table(), cheque_key, [&] {
    const TableRef& d = t_->det_cheq;
    lines.push_back({text(d, "CUENTA_CON"), text(d, "DESCRIP"), text(d, "COMENTARIO"),
                     text(d, "PARTIDA"), text(d, "EJE"), text(d, "FLUJO"), text(d, "C_COSTO"),
                     number(d, "DEBITO"), number(d, "CREDITO"), int(number(d, "INDEX_N"))});
    return true;
  });

  // Stays empty for accounts without DETALLE "S"; the code below tests for that before it touches
  // the journal.
  std::optional<CONTA_TRANSACTION> journal;
  if (detalle) {
    journal.emplace(t_->enc_as, t_->det_as, t_->det_as2, t_->negocios, "04", fecha, movement_number);
    // The difference the reversed entry would leave, put on the bank side; the links take the
    // side their TIPO gives (1 debit), the lines the side opposite to the cheque's.
    double debits = 0, credits = 0;
    // A link that is not found in LIGAS counts as credit, the same as one whose TIPO is not 1.
    const auto to_link_side = [&](std::string_view link_field, double amount) {
      const bool debit = t_->ligas->Seek(xb::Value(company + pad15(text(a, link_field)))) &&
                         number(t_->ligas, "TIPO") == 1;
      (debit ? debits : credits) += amount;
    };
    // With DOBLE_CONT the amount is split over two links. For 100.00 at a rate of 1.1, ASIENTO4
    // takes the 100.00 itself and ASIENTO2 the 10.00 that conversion adds, together the 110.00 of
    // the converted cheque.
    if (doble) {
      to_link_side("ASIENTO2", xb::round(monto * r - monto, 2));
      to_link_side("ASIENTO4", xb::round(monto, 2));
    } else {
      to_link_side("ASIENTO2", xb::round(monto, 2));
    }
    // Each line is rounded by itself, just as it is posted below, so the sum can miss the rounded
    // total. Lines of 33.33, 33.33 and 33.34 at 1.1 give 36.66 + 36.66 + 36.67 = 109.99, against
    // 110.00 for the whole 100.00.
    for (const StoredLine& l : lines) {
      debits += xb::round(doble ? l.credito * r : l.credito, 2);
      credits += xb::round(doble ? l.debito * r : l.debito, 2);
    }
    const double rounding = xb::round(debits - credits, 2);
    // Under double accounting the amounts are already converted and go in as MONEDA_CON at rate 1.
    // Otherwise they stay in the account's currency and the rate is passed along; mixing the two
    // would convert twice or not at all.
    if (doble) {
      const std::string legend = "Cheque Anulado: " + number_text;
      journal->PROC_LIGA(text(a, "ASIENTO2"), xb::round(monto * r, 2) - xb::round(monto, 2) + rounding,
                         moneda_con, 1, legend, false, std::nullopt, "", "", r2);
      journal->PROC_LIGA(text(a, "ASIENTO4"), xb::round(monto, 2), moneda_con, 1, legend, false,
                         std::nullopt, "", "", r2);
    } else {
      journal->PROC_LIGA(text(a, "ASIENTO2"), xb::round(monto, 2) + rounding, moneda, r,
                         "Rev.Chk: " + xb::alltrim(number_text) + " " + payee, false, std::nullopt,
                         "", "", r2);
    }
  }

  bankbook::Movement movement;
  movement.banco = key.banco;
  movement.cuenta = key.cuenta;
  movement.movimiento = movement_number;
  movement.fecha = fecha;
  movement.hora = XTIME();
  movement.concepto = concept_code;
  movement.descrip = xb::left(text(t_->concept5, "DESCRIP"), 20) + " " + number_text +
                     xb::left(text(t_->provee, "NOMBRE"), 25);
  movement.documento = number_text;
  movement.cheque = number_text;
  movement.hecho_por = text(h, "HECHO_POR");
  movement.monto = monto;
  movement.cambio = r;
  movement.cambio2 = r2;
  movement.month_rate = r;
  // This is the bank book's function, not the method it is called from. It receives no lines,
  // since they are written one by one below.
  bankbook::TRANSACCION(t_->bank_book(), movement, {});

  // Serves both StoredLine and FlowRow, which share these four code fields, so the rows of
  // DET_LIB, DET_LIB3 and DET_LIB4 carry the same movement key.
  const auto put_codes = [&](WDBTable& d, const auto& row) {
    d.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    d.FieldPut("MOVIMIENTO", xb::Value(movement_number));
    d.FieldPut("C_BANCO", xb::Value(key.banco));
    d.FieldPut("CUENTA", xb::Value(key.cuenta));
    d.FieldPut("PARTIDA", xb::Value(row.partida));
    d.FieldPut("EJE", xb::Value(row.eje));
    d.FieldPut("FLUJO", xb::Value(row.flujo));
    d.FieldPut("C_COSTO", xb::Value(row.c_costo));
  };
  for (const StoredLine& l : lines) {
    {
      const data::NewRecord added(t_->det_lib);
      const TableRef& rows = t_->det_lib;
      WDBTable& d = *rows;
      put_codes(d, l);
      // The sides are exchanged here: a line the cheque debited with 80.00 is written as a credit
      // of 80.00.
      d.FieldPut("DEBITO", xb::Value(l.credito));
      d.FieldPut("CREDITO", xb::Value(l.debito));
      d.FieldPut("CUENTA_CON", xb::Value(l.cuenta_con));
      d.FieldPut("DESCRIP", xb::Value(l.descrip));
      d.FieldPut("CHEQUE", xb::Value(number_text));
      d.FieldPut("COMENTARIO", xb::Value("Rev: " + l.comentario));
    }
    // PROC_DET1 returns the index of the journal line just added, and PROC_DET2 needs it to attach
    // the splits to that line. Without a journal it stays empty and the splits go to the bank book
    // only.
    std::optional<int> index;
    if (detalle) {
      index = doble ? journal->PROC_DET1(l.cuenta_con, xb::round(l.credito * r, 2),
                                         xb::round(l.debito * r, 2), moneda_con, 1, l.descrip, -1,
                                         std::nullopt, l.partida, l.c_costo, payee, r2, l.eje)
                    : journal->PROC_DET1(l.cuenta_con, xb::round(l.credito, 2),
                                         xb::round(l.debito, 2), moneda, r, l.descrip, -1,
                                         std::nullopt, l.partida, l.c_costo, payee, r2, l.eje);
    }
    // PROC_DET2 takes no rate, so the splits are converted here to match the amounts given to
    // PROC_DET1 for their line.
    const double split_rate = doble ? r : 1;
    data::walk_key_prefix(t_->det_che2->table(), cheque_key + xb::str(double(l.index_n), 10, 0), [&] {
      const TableRef& s = t_->det_che2;
      // The split keeps its sides: only the line it belongs to is reversed.
      bankbook::write_split(t_->bank_book(), key.banco, key.cuenta, movement_number, l.index_n,
                            {text(s, "C_ANALIZA"), text(s, "CODIGO"), number(s, "DEBITO"),
                             number(s, "CREDITO"), text(s, "C_COSTO")});
      if (index) {
        journal->PROC_DET2(text(s, "C_ANALIZA"), text(s, "CODIGO"),
                           xb::round(number(s, "DEBITO") * split_rate, 2),
                           xb::round(number(s, "CREDITO") * split_rate, 2), *index);
      }
      return true;
    });
  }

  struct FlowRow {
    std::string cuenta_con, partida, eje, flujo, c_costo;
    double debito = 0, credito = 0;
  };
  // The rows are collected before the first one is written, so no record is added while the walk
  // is under way. ledger tells whether the source's CUENTA_CON is read; for DET_CHE3 it is left
  // blank.
  const auto rows_of = [&](const TableRef& from, bool ledger) {
    std::vector<FlowRow> rows;
    data::walk_key_prefix(from->table(), cheque_key, [&] {
      rows.push_back({ledger ? text(from, "CUENTA_CON") : std::string(), text(from, "PARTIDA"),
                      text(from, "EJE"), text(from, "FLUJO"), text(from, "C_COSTO"),
                      number(from, "DEBITO"), number(from, "CREDITO")});
      return true;
    });
    return rows;
  };
  for (const FlowRow& f : rows_of(t_->det_che3, false)) {
    const data::NewRecord added(t_->det_lib3);
    const TableRef& rows = t_->det_lib3;
      WDBTable& d = *rows;
    put_codes(d, f);
    d.FieldPut("DEBITO", xb::Value(f.credito));
    d.FieldPut("CREDITO", xb::Value(f.debito));
  }
  for (const FlowRow& f : rows_of(t_->det_che4, true)) {
    {
      const data::NewRecord added(t_->det_lib4);
      const TableRef& rows = t_->det_lib4;
      WDBTable& d = *rows;
      put_codes(d, f);
      d.FieldPut("DEBITO", xb::Value(f.credito));
      d.FieldPut("CREDITO", xb::Value(f.debito));
      d.FieldPut("CUENTA_CON", xb::Value(f.cuenta_con));
      // The row takes the void date, not the cheque's, and the month total below is given the same
      // date, so that row and total fall in the same month.
      d.FieldPut("FECHA", xb::Value(fecha));
    }
    // The month's totals take the row as written, sides exchanged: the issue and its void
    // leave the account's month at what it was.
    bankbook::add_to_month_total(t_->mes_lib4, XU_COMP, f.cuenta_con, fecha, f.credito, f.debito, r);
  }
  // Closing comes last, once all lines and splits have been added to the entry.
  if (journal) journal->CLOSE_TRANSACTION();
}

}  // namespace cheques
