/*
 * Exchanges the counterpart lines of an issued cheque or a bank-book movement for new ones,
 * carrying the difference into the journal and the month totals and logging both sets. Date,
 * document, line codes, sums and period are checked before the transaction begins. Inside it the
 * header is locked, the document is loaded again and the stages run in a fixed order: journal,
 * movement, cheque, log. An exception in any of them rolls the whole change back. The stages share
 * one set of open tables, and their key prefixes depend on the orders chosen there.
 */
#include "app/cheques/reclassification_posting.h"

#include <cmath>
#include <exception>

#include "app/bankbook/line_checks.h"
#include "app/bankbook/movement_writer.h"
#include "app/bankbook/running_balance.h"
#include "app/masters/conta_transaction.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/periods.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/data/text_helpers.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cheques {

namespace {

using data::MessageIcon;

// Key parts have a fixed width, so that a prefix ends exactly where a field ends: an unpadded "12"
// would also find the rows of "123".
std::string pad15(std::string_view s) { return xb::padr(s, 15); }

using data::first_line;

// Rows deleted in the editor or left without an account do not count. The sum check and the
// writing both use this test, so what is stored is exactly what was added up.
bool posted(const ReclassLine& l) { return !l.deleted && !xb::alltrim(l.cuenta_con).empty(); }

// A line's index as the journal asks for it: 0 would ask for index 0 itself.
int journal_index(int index_n) { return index_n != 0 ? index_n : -1; }

// Amounts are compared as whole cents, because sums of doubles carry small errors: 0.1 + 0.2 is
// not equal to 0.3, yet both give 30. Rounding to the nearest matters too: 1.15 * 100 falls just
// below 115 and would be cut to 114.
long long cents(double amount) { return std::llround(xb::round(amount, 2) * 100); }

void refuse(const std::string& text, const std::string& title) {
  data::show_message({text, title, title == "Error" ? MessageIcon::Stop : MessageIcon::Warning});
}

// Deletes the rows of a table under a key prefix of its current order.
void delete_under(const TableRef& table, const std::string& prefix) {
  // The loop goes by record numbers instead of skipping through the index, so moving to a row and
  // deleting it does not lose the place.
  for (const std::uint32_t recno : data::records_under(table->table(), prefix)) {
    table->GoTo(recno);
    const data::RecordLock lock(table);
    table->Delete();
  }
}

// A refusal found inside the transaction: everything is undone, then its text is said.
struct Refused {
  std::string text;
};

}  // namespace

// The last argument of each opening is the order that later seeks and prefix walks rely on;
// another order would make them miss rows without any error. ENC_LIB's order lets a cheque number
// find the movement, whose own number may differ.
struct ReclassificationPosting::Tables {
  data::ScopedTable negocios{USE(nullptr, "NEGOCIOS", "NEGOCIOS")};
  data::ScopedTable entida{USE(nullptr, "ENTIDA", "ENTIDA")};
  data::ScopedTable cuen_lib{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  data::ScopedTable concept5{USE(nullptr, "CONCEPT5", "CONCEPT5")};
  data::ScopedTable cuentas{USE(nullptr, "CUENTAS", "CUENTAS")};
  data::ScopedTable partidas{USE(nullptr, "PARTIDAS", "PARTIDA2")};
  data::ScopedTable det_par2{USE(nullptr, "DET_PAR2", "DET_PAR22")};
  data::ScopedTable flujos{USE(nullptr, "FLUJOS", "FLUJOS")};
  data::ScopedTable det_cc{USE(nullptr, "DET_CC", "DET_CC2")};
  data::ScopedTable enc_cheq{USE(nullptr, "ENC_CHEQ", "ENC_CHEQ")};
  data::ScopedTable det_cheq{USE(nullptr, "DET_CHEQ", "DET_CHEQ1")};
  data::ScopedTable det_che3{USE(nullptr, "DET_CHE3", "DET_CHE3")};
  data::ScopedTable det_che4{USE(nullptr, "DET_CHE4", "DET_CHE4")};
  data::ScopedTable enc_lib{USE(nullptr, "ENC_LIB", "ENC_LIB24")};
  data::ScopedTable det_lib{USE(nullptr, "DET_LIB", "DET_LIB")};
  data::ScopedTable det_lib3{USE(nullptr, "DET_LIB3", "DET_LIB3")};
  data::ScopedTable det_lib4{USE(nullptr, "DET_LIB4", "DET_LIB4")};
  data::ScopedTable mes_lib4{USE(nullptr, "MES_LIB4", "MES_LIB4")};
  data::ScopedTable enc_as{USE(nullptr, "ENC_AS", "ENC_AS4")};
  data::ScopedTable det_as{USE(nullptr, "DET_AS", "DET_AS5")};
  data::ScopedTable e_ca_lib{USE(nullptr, "E_CA_LIB", "E_CA_LIB")};
  data::ScopedTable d_ca_lib{USE(nullptr, "D_CA_LIB", "D_CA_LIB")};

  bankbook::MovementTables bank_book() const {
    return {concept5, cuen_lib, enc_lib, det_lib, det_lib3, det_lib4, mes_lib4};
  }
};

ReclassificationPosting::ReclassificationPosting() {
  const data::KeepArea keep;
  t_ = std::make_unique<Tables>();
  // Leaves NEGOCIOS on the session company's record; apply reads MONEDA_CON from it later without
  // seeking again.
  t_->negocios->Seek(xb::Value(data::company_key()));
}

ReclassificationPosting::~ReclassificationPosting() = default;

// An unknown account gives an empty text, not a failure. Language 1 reads DESCRIP and every other
// language DESCRIP2.
std::string ReclassificationPosting::account_description(const std::string& cuenta_con) {
  WDBTable& c = *static_cast<const TableRef&>(t_->cuentas);
  if (!c.Seek(xb::Value(data::company_key() + pad15(cuenta_con)))) return "";
  return xb::rtrim(c.FieldGet(XIDIOMA == 1 ? "DESCRIP" : "DESCRIP2").text_or(""));
}

// Serves the windows, the first check in PROCESAR and the second reading under the lock. It writes
// nothing, and the result is a copy in memory, which apply still needs after the stored lines have
// been deleted.
std::optional<ReclassDocument> ReclassificationPosting::LOAD(ReclassSource source,
                                                             std::uint32_t record) {
  const data::KeepArea keep;
  const bool cheque = source == ReclassSource::Cheque;
  const TableRef header = cheque ? TableRef(t_->enc_cheq) : TableRef(t_->enc_lib);
  if (record == 0 || record > header->LastRec()) return std::nullopt;
  header->GoTo(record);
  dbf::Table& h = header->table();
  // A record number says nothing about the company, so a row of another one is treated as not
  // found. Both codes are trimmed, since the stored field is padded with blanks.
  if (h.eof() || h.deleted() ||
      xb::alltrim(h.get("NEGOCIO").text_or("")) != xb::alltrim(XU_COMP)) {
    return std::nullopt;
  }
  ReclassDocument doc;
  doc.source = source;
  doc.record = record;
  doc.fecha = h.get("FECHA").date_or({});
  doc.numero = xb::rtrim(h.get(cheque ? "CHEQUE" : "MOVIMIENTO").text_or(""));
  doc.banco = xb::rtrim(h.get("BANCO").text_or(""));
  doc.cuenta = xb::rtrim(h.get("CUENTA").text_or(""));
  doc.monto = h.get("MONTO").number_or(0);
  doc.descrip = h.get("DESCRIP").text_or("");
  // Any mark in NULO makes a cheque void. Only a movement can be a deposit, which is decided by
  // its concept and later turns the sign of the sum.
  if (cheque) {
    doc.void_cheque = !xb::alltrim(h.get("NULO").text_or("")).empty();
  } else {
    doc.deposit =
        bankbook::concept_type(t_->concept5, h.get("CONCEPTO").text_or("")) == bankbook::kDeposit;
  }
  const std::string account_key = data::company_key() + pad15(doc.banco) + pad15(doc.cuenta);
  // A bank or account that is not found leaves its name, and for the account also the currency,
  // empty; the document is still returned.
  if (t_->entida->Seek(xb::Value(data::company_key() + pad15(doc.banco)))) {
    doc.bank_name = xb::rtrim(t_->entida->FieldGet("NOMBRE").text_or(""));
  }
  if (t_->cuen_lib->Seek(xb::Value(account_key))) {
    doc.account_descrip = xb::rtrim(t_->cuen_lib->FieldGet("DESCRIP").text_or(""));
    doc.moneda = xb::rtrim(t_->cuen_lib->FieldGet("MONEDA").text_or(""));
  }
  const TableRef lines = cheque ? TableRef(t_->det_cheq) : TableRef(t_->det_lib);
  dbf::Table& d = lines->table();
  data::walk_key_prefix(d, account_key + pad15(doc.numero), [&] {
    ReclassLine l;
    l.cuenta_con = xb::rtrim(d.get("CUENTA_CON").text_or(""));
    l.debito = d.get("DEBITO").number_or(0);
    l.credito = d.get("CREDITO").number_or(0);
    l.partida = xb::rtrim(d.get("PARTIDA").text_or(""));
    l.flujo = xb::rtrim(d.get("FLUJO").text_or(""));
    l.c_costo = xb::rtrim(d.get("C_COSTO").text_or(""));
    l.comentario = xb::rtrim(d.get("COMENTARIO").text_or(""));
    l.movimiento = xb::rtrim(d.get("MOVIMIENTO").text_or(""));
    l.index_n = int(d.get("INDEX_N").number_or(0));
    l.recno = d.recno();
    doc.lines.push_back(l);
    return true;
  });
  for (ReclassLine& l : doc.lines) l.descrip = account_description(l.cuenta_con);
  return doc;
}

// The posted lines must add up to the document's amount, which a reclassification does not change.
// With no posted line the sum is 0 and passes only for an amount of 0.
bool ReclassificationPosting::CHECK_SUMAS(const ReclassDocument& doc,
                                          const std::vector<ReclassLine>& lines) {
  const data::KeepArea keep;
  const bankbook::LineCheckTables checks{t_->negocios, t_->cuentas, t_->partidas,
                                          t_->det_par2,  t_->flujos,  t_->det_cc};
  double debits = 0, credits = 0;
  int row = 0;
  for (const ReclassLine& l : lines) {
    // Skipped rows are counted as well, so the number given to the line check is the row's place
    // in the list passed in.
    ++row;
    if (!posted(l)) continue;
    const std::string refusal = bankbook::counterpart_line_refusal(
        checks, row, {l.cuenta_con, l.partida, "", l.flujo, l.c_costo}, {.axes = false});
    if (!refusal.empty()) {
      refuse(refusal, "Error");
      return false;
    }
    debits += l.debito;
    credits += l.credito;
  }
  // A deposit is balanced by credits, anything else by debits. A cheque of 100 passes with debits
  // of 110 and credits of 10; a deposit of 100 needs the reverse, credits of 110 and debits of 10.
  const double sum = doc.source == ReclassSource::Movement && doc.deposit ? credits - debits
                                                                          : debits - credits;
  if (cents(doc.monto) != cents(sum)) {
    refuse(kReclassSumsDiffer, "Advertencia");
    return false;
  }
  return true;
}

// True means that the change was committed. The returns before the transaction leave the tables
// unwritten, so the caller may correct the input and call again with the same record.
bool ReclassificationPosting::PROCESAR(ReclassSource source, std::uint32_t record,
                                       const std::vector<ReclassLine>& lines,
                                       xb::Date application) {
  const data::KeepArea keep;
  if (application.empty()) {
    refuse(kReclassDateWrong, "Error");
    return false;
  }
  std::optional<ReclassDocument> doc = LOAD(source, record);
  if (!doc) {
    refuse(kReclassFailed, "Error");
    return false;
  }
  if (doc->void_cheque) {
    refuse(kReclassVoid, "Error");
    return false;
  }
  if (!CHECK_SUMAS(*doc, lines)) return false;

  // The movement the bank book holds for the document, and its rate.
  const std::string account_key = data::company_key() + pad15(doc->banco) + pad15(doc->cuenta);
  WDBTable& e = *static_cast<const TableRef&>(t_->enc_lib);
  // The number that keys the bank-book lines and goes into the journal. A movement has it already;
  // for a cheque it is read from the movement found by the cheque's number, and without that
  // movement there is nothing to rewrite.
  std::string movement = doc->numero;
  if (source == ReclassSource::Cheque) {
    if (!e.Seek(xb::Value(account_key + pad15(doc->numero)))) {
      refuse(kReclassNoMovement, "Error");
      return false;
    }
    movement = xb::rtrim(e.FieldGet("MOVIMIENTO").text_or(""));
  } else {
    e.GoTo(record);
  }
  // The movement's rate comes first, and the cheque's own is asked only when that is 0. With 0 in
  // the movement and 36.5 in the cheque, 36.5 is used; with 0 in both, the rate becomes 1.
  double signed_rate = e.FieldGet("CAMBIO").number_or(0);
  if (signed_rate == 0 && source == ReclassSource::Cheque) {
    t_->enc_cheq->GoTo(record);
    signed_rate = t_->enc_cheq->FieldGet("CAMBIO").number_or(0);
  }
  // A document stored without any rate is posted at par, as the entry forms take a rate of 0.
  const double rate = signed_rate == 0 ? 1 : data::effective_rate(signed_rate);

  // Both checks take the application date, not the document's, because the journal entry and the
  // month totals fall in that month.
  if (!CHECK_MAYORIZAR(nullptr, application)) return false;
  if (!CHECK_CONTA(nullptr, XU_COMP, application)) {
    refuse(kReclassClosed, "Error");
    return false;
  }

  data::Transaction transaction;
  if (!transaction.ok()) return false;
  std::string failure = kReclassFailed;
  try {
    // The document under its lock, its lines read again: a change made meanwhile elsewhere
    // (a void, another reclassification) is what is reversed or refused.
    const TableRef header =
        source == ReclassSource::Cheque ? TableRef(t_->enc_cheq) : TableRef(t_->enc_lib);
    header->GoTo(record);
    const data::RecordLock lock(header);
    const std::optional<ReclassDocument> locked = LOAD(source, record);
    // Break carries no text of its own, so the general failure message set above is the one shown;
    // Refused replaces it with a specific one.
    if (!locked) throw xb::Break();
    if (locked->void_cheque) throw Refused{kReclassVoid};
    apply(*locked, movement, rate, lines, application);
    if (!transaction.commit()) {
      refuse(kReclassFailed, "Error");
      return false;
    }
    return true;
  } catch (const Refused& refused) {
    failure = refused.text;
  } catch (const xb::Break&) {
  } catch (const std::exception&) {
  }
  // The rollback comes before the message, so the change is not left pending while the user reads
  // it.
  transaction.rollback();
  refuse(failure, "Error");
  return false;
}

// Must run inside the caller's transaction with the header locked, on the document as loaded under
// that lock. It returns no result: a failure leaves by exception, and the caller undoes the stages
// already written.
void ReclassificationPosting::apply(const ReclassDocument& doc, const std::string& movement,
                                    double rate, const std::vector<ReclassLine>& lines,
                                    xb::Date application) {
  const bool cheque = doc.source == ReclassSource::Cheque;
  const std::string company = data::company_key();
  const std::string account_key = company + pad15(doc.banco) + pad15(doc.cuenta);
  const std::string memo_line = first_line(doc.descrip);
  // A new line without a comment takes the first line of the document's description. The old lines
  // are reversed and logged with their own comment, even an empty one.
  const auto comment_of = [&](const ReclassLine& l) {
    return xb::alltrim(l.comentario).empty() ? memo_line : l.comentario;
  };
  std::vector<ReclassLine> wanted;
  for (const ReclassLine& l : lines) {
    if (posted(l)) wanted.push_back(l);
  }

  // One entry holds the old lines reversed and the new ones: it balances as a whole.
  t_->cuen_lib->Seek(xb::Value(account_key));
  const bool doble = t_->cuen_lib->FieldGet("DOBLE_CONT").number_or(0) == 1;
  const std::string moneda = t_->cuen_lib->FieldGet("MONEDA").text_or("");
  const std::string moneda_con = t_->negocios->FieldGet("MONEDA_CON").text_or("");
  {
    CONTA_TRANSACTION journal(t_->enc_as, t_->det_as, nullptr, t_->negocios, "04", application,
                              movement);
    // With DOBLE_CONT at 1 the amounts are converted here and posted in the accounting currency at
    // rate 1; otherwise they go in the account's currency together with the rate. A debit of 100
    // at 36.5 is posted as 3650 at 1 in the first case and as 100 at 36.5 in the second.
    const auto post = [&](const ReclassLine& l, double debito, double credito,
                          const std::string& comment) {
      if (doble) {
        journal.PROC_DET1(l.cuenta_con, xb::round(debito * rate, 2), xb::round(credito * rate, 2),
                          moneda_con, 1, comment, journal_index(l.index_n), std::nullopt,
                          l.partida, l.c_costo);
      } else {
        journal.PROC_DET1(l.cuenta_con, xb::round(debito, 2), xb::round(credito, 2), moneda, rate,
                          comment, journal_index(l.index_n), std::nullopt, l.partida, l.c_costo);
      }
    };
    // Debit and credit change places to reverse an old line. If 100 stood as a debit on account A
    // and now belongs to B, the entry credits A with 100 and debits B with 100. The bank account
    // needs no line of its own, because its amount stays the same.
    for (const ReclassLine& l : doc.lines) post(l, l.credito, l.debito, l.comentario);
    for (const ReclassLine& l : wanted) post(l, l.debito, l.credito, comment_of(l));
    journal.CLOSE_TRANSACTION();
  }
  step(ReclassStep::JournalWritten);

  // The movement's lines, flows and details replaced; the old lines leave the application
  // month's totals and the new ones enter them (the writer adds them).
  const std::string movement_key = account_key + pad15(movement);
  // The old rows must go before the writer runs, or they would stand beside the new ones under the
  // same movement number.
  for (const TableRef& table : {TableRef(t_->det_lib3), TableRef(t_->det_lib4),
                                TableRef(t_->det_lib)}) {
    delete_under(table, movement_key);
  }
  // Both amounts are negated to take the old line out. The month is that of the application date,
  // so the totals of the document's original month stay as they were.
  for (const ReclassLine& l : doc.lines) {
    bankbook::add_to_month_total(t_->mes_lib4, XU_COMP, l.cuenta_con, application, -l.debito,
                                 -l.credito, rate);
  }
  bankbook::Movement m;
  m.banco = doc.banco;
  m.cuenta = doc.cuenta;
  m.movimiento = movement;
  m.fecha = application;
  m.month_rate = rate;
  std::vector<bankbook::MovementLine> movement_lines;
  for (const ReclassLine& l : wanted) {
    // The cheque's number is passed on only for a cheque; the lines of a plain movement leave that
    // place empty.
    movement_lines.push_back({l.cuenta_con, l.debito, l.credito, comment_of(l), "",
                              cheque ? doc.numero : "", l.partida, "", l.flujo, l.c_costo,
                              l.index_n});
  }
  bankbook::WriterOptions options;
  // The movement's header row already exists and CHECK_SUMAS has held the new lines to its amount,
  // so the writer is told to leave the header out.
  options.header = false;
  bankbook::TRANSACCION(t_->bank_book(), m, movement_lines, options);
  step(ReclassStep::MovementRewritten);

  if (cheque) {
    // The cheque's own tables are keyed by the cheque number, not by the movement number used for
    // the bank book above.
    const std::string cheque_key = account_key + pad15(doc.numero);
    const TableRef det_cheq = t_->det_cheq, det_che3 = t_->det_che3, det_che4 = t_->det_che4;
    for (const TableRef& table : {det_cheq, det_che3, det_che4}) delete_under(table, cheque_key);
    for (const ReclassLine& l : wanted) {
      // The line, its cash-flow split and its ledger-account detail share the amounts and codes.
      for (const TableRef& table : {det_cheq, det_che3, det_che4}) {
        const data::NewRecord added(table);
        WDBTable& d = *table;
        d.FieldPut("NEGOCIO", xb::Value(XU_COMP));
        d.FieldPut("BANCO", xb::Value(doc.banco));
        d.FieldPut("CUENTA", xb::Value(doc.cuenta));
        d.FieldPut("CHEQUE", xb::Value(doc.numero));
        d.FieldPut("DEBITO", xb::Value(l.debito));
        d.FieldPut("CREDITO", xb::Value(l.credito));
        d.FieldPut("PARTIDA", xb::Value(l.partida));
        d.FieldPut("FLUJO", xb::Value(l.flujo));
        d.FieldPut("C_COSTO", xb::Value(l.c_costo));
        // DET_CHE3 gets just the shared fields above. The account goes into the other two tables,
        // and the document's date into DET_CHE4 alone.
        if (table == det_cheq) {
          d.FieldPut("MOVIMIENTO", xb::Value(l.movimiento));
          d.FieldPut("CUENTA_CON", xb::Value(l.cuenta_con));
          d.FieldPut("COMENTARIO", xb::Value(comment_of(l)));
          // Here DESCRIP holds the comment, unlike in the log below, where it holds the account's
          // description.
          d.FieldPut("DESCRIP", xb::Value(comment_of(l)));
          d.FieldPut("INDEX_N", xb::Value(l.index_n));
        } else if (table == det_che4) {
          d.FieldPut("FECHA", xb::Value(doc.fecha));
          d.FieldPut("CUENTA_CON", xb::Value(l.cuenta_con));
        }
      }
    }
    step(ReclassStep::ChequeRewritten);
  }

  // The log: the change, the lines as they were ("1") and as they are now ("0").
  const xb::Date fecha = XDATE();
  // Date and time are taken once for the change and all its lines. The history finds the lines by
  // this stamp, so reading the clock again for each row could separate them from their change.
  const std::string hora = XTIME();
  {
    const data::NewRecord added(t_->e_ca_lib);
    WDBTable& h = *static_cast<const TableRef&>(t_->e_ca_lib);
    h.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    // MOVIMIENTO takes the document's number, which for a cheque is the cheque number and not the
    // bank-book movement. The history window builds its key from the same value.
    h.FieldPut("MOVIMIENTO", xb::Value(doc.numero));
    h.FieldPut("BANCO", xb::Value(doc.banco));
    h.FieldPut("CUENTA", xb::Value(doc.cuenta));
    h.FieldPut("FECHA", xb::Value(fecha));
    h.FieldPut("HORA", xb::Value(hora));
    h.FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
    h.FieldPut("INFO_USER", xb::Value(data::user_and_computer()));
  }
  const auto log_line = [&](const ReclassLine& l, const char* original,
                            const std::string& comment) {
    const data::NewRecord added(t_->d_ca_lib);
    WDBTable& d = *static_cast<const TableRef&>(t_->d_ca_lib);
    d.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    d.FieldPut("C_BANCO", xb::Value(doc.banco));
    d.FieldPut("CUENTA", xb::Value(doc.cuenta));
    d.FieldPut("MOVIMIENTO", xb::Value(doc.numero));
    d.FieldPut("FECHA", xb::Value(fecha));
    d.FieldPut("HORA", xb::Value(hora));
    d.FieldPut("ORIGINAL", xb::Value(original));
    d.FieldPut("CUENTA_CON", xb::Value(l.cuenta_con));
    d.FieldPut("DEBITO", xb::Value(l.debito));
    d.FieldPut("CREDITO", xb::Value(l.credito));
    // The description is stored as it reads now, so the log keeps it even if the account is
    // renamed later.
    d.FieldPut("DESCRIP", xb::Value(account_description(l.cuenta_con)));
    d.FieldPut("COMENTARIO", xb::Value(comment));
    d.FieldPut("INDEX_N", xb::Value(l.index_n));
    d.FieldPut("PARTIDA", xb::Value(l.partida));
    d.FieldPut("FLUJO", xb::Value(l.flujo));
    d.FieldPut("C_COSTO", xb::Value(l.c_costo));
  };
  // The stored old lines are already deleted at this point; the log takes them from the copy
  // loaded under the lock.
  for (const ReclassLine& l : doc.lines) log_line(l, "1", l.comentario);
  for (const ReclassLine& l : wanted) log_line(l, "0", comment_of(l));
  step(ReclassStep::Logged);
}

}  // namespace cheques
