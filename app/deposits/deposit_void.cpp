/*
 * Refuses or carries out the reversal of one stored deposit. REQUEST only tests; ANULAR tests
 * again, copies the deposit's accounting lines into memory and then, inside one transaction, marks
 * the record, posts the reversal and deletes the applications. The concept's TIPO_MOV chooses
 * between the bank book and a plain journal entry. The helpers take no record argument: they rely
 * on where ANULAR left enc_hlib and con_hlib, and on the lines it gathered. A failure inside the
 * transaction is thrown, so that a single place rolls back and shows the message.
 */
#include "app/deposits/deposit_void.h"

#include <exception>
#include <optional>
#include <vector>

#include "app/bankbook/movement_writer.h"
#include "app/bankbook/running_balance.h"
#include "app/deposits/deposit_posting.h"
#include "app/deposits/deposit_tables.h"
#include "app/masters/conta_transaction.h"
#include "core/data/cash_box.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/data/text_helpers.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace deposits {

namespace {

using data::field_number;
using data::field_text;
using data::MessageIcon;

// The icon follows the title: "Error" brings the stop sign, another title the warning sign.
void say(const std::string& text, const std::string& title = "Error") {
  data::show_message({text, title, title == "Error" ? MessageIcon::Stop : MessageIcon::Warning});
}

// Amounts are kept as stored, before the accounting rate; the reversals multiply and round them
// when they post.
struct StoredLine {
  std::string cuenta_con;
  double debito = 0, credito = 0;
};

// The deposit was voided by another workstation since it was read.
struct VoidedElsewhere {};

}  // namespace

// The lines belong to one ANULAR call, which clears and refills them before a reversal reads them.
struct DepositVoid::Tables : DepositTables {
  std::vector<StoredLine> lines;  // the deposit's accounting lines, as stored
};

DepositVoid::DepositVoid(std::string ini_file) : ini_file_(std::move(ini_file)) {
  const data::KeepArea keep;
  t_ = std::make_unique<Tables>();
  t_->seek_company();
}

// Defined here because Tables is incomplete in the header, and unique_ptr needs the whole type to
// delete it.
DepositVoid::~DepositVoid() = default;

// Writes nothing. The answer is not binding for ANULAR, which positions the table and tests the
// deposit again for itself.
bool DepositVoid::REQUEST(std::uint32_t record) {
  const data::KeepArea keep;
  if (record == 0 || record > t_->enc_hlib->LastRec()) {
    say(kNoDepositToVoid);
    return false;
  }
  t_->enc_hlib->GoTo(record);
  if (xb::alltrim(field_text(t_->enc_hlib, "ANULADO")) == "1") {
    say(kDepositAlreadyVoid);
    return false;
  }
  const std::string company = data::company_key();
  const std::string number = field_text(t_->enc_hlib, "MOVIMIENTO");
  std::string in_house;
  // The walk goes on while the callback returns true; the first room line in state 1 ends it.
  data::walk_key_prefix(t_->det_res8->table(), company + xb::padr(number, 15), [&] {
    const std::string key = company + field_text(t_->det_res8, "COD_RES") +
                            field_text(t_->det_res8, "COD_HAB") + field_text(t_->det_res8, "ITEM_HAB");
    if (t_->det_res2->Seek(xb::Value(key)) && field_number(t_->det_res2, "ESTADO") == 1) {
      in_house = xb::alltrim(field_text(t_->det_res2, "COD_ROOMS"));
      return false;
    }
    return true;
  });
  if (!in_house.empty()) {
    say(kGuestInHouse + in_house);
    return false;
  }
  // This comes before the station's right, which is asked for the box that is open.
  if (!CAJA_ABIERTA()) {
    say(kNoOpenBox);
    return false;
  }
  if (!station_authorised(ini_file_, XU_COMP, GET_CAJA_ABIERTA())) {
    say(kStationNotAuthorised);
    return false;
  }
  return true;
}

// Expects enc_hlib to stand on the deposit. It is stricter than REQUEST: a checked-out room line
// (state 2) refuses here too, so a deposit can pass REQUEST and still be turned down.
bool DepositVoid::checks(xb::Date fecha) {
  if (const auto refusal = period_refusal(fecha, t_->f_cheque)) {
    data::show_message(*refusal);
    return false;
  }
  // Voiding on the deposit's own day passes: for a deposit of the 10th, the 10th is accepted and
  // the 9th refused.
  if (t_->enc_hlib->FieldGet("FECHA").date_or(xb::Date()) > fecha) {
    say(kVoidBeforeDeposit);
    return false;
  }
  const std::string company = data::company_key();
  const std::string number = field_text(t_->enc_hlib, "MOVIMIENTO");
  std::string refusal;
  data::walk_key_prefix(t_->det_res8->table(), company + xb::padr(number, 15), [&] {
    const std::string reservation = field_text(t_->det_res8, "COD_RES");
    const std::string key = company + reservation + field_text(t_->det_res8, "COD_HAB") +
                            field_text(t_->det_res8, "ITEM_HAB");
    // An application whose room line is not found, or is in a state other than 1 or 2, does not
    // hold up the void.
    if (!t_->det_res2->Seek(xb::Value(key))) return true;
    const int state = int(field_number(t_->det_res2, "ESTADO"));
    if (state != 1 && state != 2) return true;
    refusal = std::string("El déposito se encuentra asociado a una habitación ") +
              (state == 1 ? "Checked-In" : "Checked-Out") + "\r\n# Reserva :" +
              xb::alltrim(reservation) + "\r" + "\n" + "Habitacion :" +
              xb::alltrim(field_text(t_->det_res2, "COD_ROOMS"));
    return false;
  });
  if (!refusal.empty()) {
    say(refusal);
    return false;
  }
  return true;
}

// The tests and the reading of the lines come before the transaction, so a refusal there has
// nothing to undo. From the mark onwards, success means reaching commit; other ways out of the try
// block lead to the rollback and a false result.
bool DepositVoid::ANULAR(std::uint32_t record, xb::Date fecha, const std::string& hecho_por) {
  const data::KeepArea keep;
  t_->seek_company();
  if (record == 0 || record > t_->enc_hlib->LastRec()) {
    say(kNoDepositToVoid);
    return false;
  }
  t_->enc_hlib->GoTo(record);
  if (xb::alltrim(field_text(t_->enc_hlib, "ANULADO")) == "1") {
    say(kDepositAlreadyVoid);
    return false;
  }
  if (!checks(fecha)) return false;
  const std::string company = data::company_key();
  const std::string number = field_text(t_->enc_hlib, "MOVIMIENTO");
  // This seek also positions con_hlib for the rest of the void: TIPO_MOV, the bank account, the
  // links and the journal type are read from the row it finds.
  if (!t_->seek_concept(field_text(t_->enc_hlib, "CONCEPTO"))) {
    say(kDepositVoidFailed);
    return false;
  }
  t_->lines.clear();
  // The reversals loop over this copy, so they do not depend on the position of det_hlib.
  data::walk_key_prefix(t_->det_hlib->table(), company + xb::padr(number, 15), [&] {
    t_->lines.push_back({field_text(t_->det_hlib, "CUENTA_CON"), field_number(t_->det_hlib, "DEBITO"),
                         field_number(t_->det_hlib, "CREDITO")});
    return true;
  });

  data::Transaction transaction;
  if (!transaction.ok()) return false;
  std::string failure = kDepositVoidFailed;
  try {
    {
      // The mark read before may be stale: under the lock the record is read again, and only
      // one workstation gets past here.
      t_->enc_hlib->GoTo(record);
      const data::RecordLock lock(t_->enc_hlib);
      // A type of its own lets the handler below tell this case from the other failures and choose
      // the message that says the deposit is already void.
      if (xb::alltrim(field_text(t_->enc_hlib, "ANULADO")) == "1") throw VoidedElsewhere{};
      WDBTable& e = *static_cast<const TableRef&>(t_->enc_hlib);
      e.FieldPut("ANULADO", xb::Value("1"));
      e.FieldPut("F_ANULADO", xb::Value(fecha));
      e.FieldPut("H_ANULADO", xb::Value(XTIME()));
      e.FieldPut("A_USUARIO", xb::Value(XUSER_ABREVIA));
      e.FieldPut("ANUL_USER", xb::Value(data::info_user()));
    }
    step(DepositVoidStep::Marked);
    // TIPO_MOV 0 means the deposit went through a bank account; other values are reversed in the
    // journal alone.
    if (int(field_number(t_->con_hlib, "TIPO_MOV")) == 0) {
      reverse_bank_book(fecha, hecho_por);
    } else {
      reverse_journal(fecha);
    }
    step(DepositVoidStep::Reversed);
    // The record numbers are gathered before the first deletion, so deleting cannot disturb the
    // walk along the key.
    for (const std::uint32_t application :
         data::records_under(t_->det_res8->table(), company + xb::padr(number, 15))) {
      t_->det_res8->GoTo(application);
      const data::RecordLock lock(t_->det_res8);
      t_->det_res8->Delete();
    }
    // A commit that returns false falls through to the same rollback as an exception.
    if (transaction.commit()) return true;
  } catch (const VoidedElsewhere&) {
    failure = kDepositAlreadyVoid;
  } catch (const bankbook::MissingSeries&) {
  } catch (const bankbook::NumberInUse&) {
  } catch (const xb::Break&) {
  } catch (const std::exception&) {
  }
  // Everything as it was before the message is read.
  transaction.rollback();
  say(failure);
  return false;
}

// Writes a movement under the concept named in ANULACION and, when the account asks for it, the
// matching journal entry. The movement comes first because the entry carries its number.
void DepositVoid::reverse_bank_book(xb::Date fecha, const std::string& hecho_por) {
  const TableRef& e = t_->enc_hlib;
  const std::string banco = field_text(t_->con_hlib, "BANCO");
  const std::string cuenta = field_text(t_->con_hlib, "CUENTA");
  const std::string concepto = field_text(t_->con_hlib, "ANULACION");
  // Without the account there is nowhere to post; the Break ends in ANULAR's rollback.
  if (!t_->seek_account(banco, cuenta)) throw xb::Break();
  const std::optional<int> type = bankbook::concept_type(t_->concept5, concepto);
  const double monto = field_number(e, "MONTO");
  const double cambio = field_number(e, "CAMBIO_CON");
  const double r = data::effective_rate(cambio);
  const std::string documento = xb::alltrim(field_text(e, "NUM_DEP"));

  std::vector<bankbook::MovementLine> lines;
  // The sides are crossed here, once: a stored debit of 40 becomes a credit of 40. The journal
  // loops below must therefore use these lines as they stand.
  for (const StoredLine& l : t_->lines) {
    bankbook::MovementLine m;
    m.cuenta_con = l.cuenta_con;
    m.debito = l.credito;
    m.credito = l.debito;
    m.descrip = t_->ledger_name(l.cuenta_con);
    lines.push_back(m);
  }
  bankbook::Movement movement;
  movement.banco = banco;
  movement.cuenta = cuenta;
  movement.fecha = fecha;
  movement.hora = XTIME();
  movement.concepto = concepto;
  movement.descrip = "Anulación Dep: " + documento;
  movement.documento = field_text(e, "NUM_DEP");
  movement.hecho_por = hecho_por;
  movement.monto = monto;
  movement.cambio = cambio;
  movement.month_rate = r;
  bankbook::WriterOptions options;
  options.balance = bankbook::WriterOptions::Balance::ByConcept;
  options.recalculate = true;
  const bankbook::WrittenMovement written =
      bankbook::TRANSACCION(t_->bank_book(), movement, lines, options);

  // The writer was handed this same cuen_lib table and may have moved it, so the account is sought
  // again before its settings are read.
  t_->seek_account(banco, cuenta);
  // Accounts whose DETALLE is not "S" get the bank-book movement without a journal entry.
  if (xb::alltrim(field_text(t_->cuen_lib, "DETALLE")) != "S") return;
  const bool deposit = type == bankbook::kDeposit;
  const bool doble = field_number(t_->cuen_lib, "DOBLE_CONT") == 1;
  const std::string moneda_con = field_text(t_->negocios, "MONEDA_CON");
  const std::string legend = "Anulación Dep.: " + documento;
  // The type of the voiding concept, not that of the original deposit, picks the pair of links, so
  // these links are posted without inversion.
  const std::string link1 = field_text(t_->cuen_lib, deposit ? "ASIENTO2" : "ASIENTO1");
  const std::string link2 = field_text(t_->cuen_lib, deposit ? "ASIENTO4" : "ASIENTO3");
  EntryBalance balance(*t_);
  // With double accounting the converted amount is split: 100.00 at a rate of 1.5 puts 50.00 on
  // link1 and 100.00 on link2, 150.00 together.
  if (doble) {
    balance.link(link1, xb::round(monto * r, 2) - xb::round(monto, 2));
    balance.link(link2, xb::round(monto, 2));
  } else {
    balance.link(link1, xb::round(monto * r, 2));
  }
  // Each line is rounded alone, so the sum can miss the converted total. At 1.1, lines of 3.33,
  // 3.33 and 3.34 give 3.66, 3.66 and 3.67, or 10.99 against 11.00. The roundings here must match
  // those posted below, or the entry will not close.
  for (const bankbook::MovementLine& l : lines) {
    balance.line(xb::round(l.debito * r, 2), xb::round(l.credito * r, 2));
  }
  const double d = balance.difference_for(link1);
  CONTA_TRANSACTION journal(t_->enc_as, t_->det_as, t_->det_as2, t_->negocios, "07", fecha,
                            written.movimiento, journal_type(*t_));
  if (doble) {
    journal.PROC_LIGA(link1, xb::round(monto * r, 2) - xb::round(monto, 2) + d, moneda_con, 1, legend);
    journal.PROC_LIGA(link2, xb::round(monto, 2), moneda_con, 1, legend);
  } else {
    journal.PROC_LIGA(link1, xb::round(monto * r, 2) + d, moneda_con, 1, legend);
  }
  for (const bankbook::MovementLine& l : lines) {
    journal.PROC_DET1(l.cuenta_con, xb::round(l.debito * r, 2), xb::round(l.credito * r, 2),
                      moneda_con, 1, legend);
  }
  journal.CLOSE_TRANSACTION();
}

// Posts no bank-book movement. Links take part only when TIPO_MOV is 1; for other types the
// crossed lines are the whole entry and no difference is worked out.
void DepositVoid::reverse_journal(xb::Date fecha) {
  const TableRef& e = t_->enc_hlib;
  const int tipo_mov = int(field_number(t_->con_hlib, "TIPO_MOV"));
  const double monto = field_number(e, "MONTO");
  const double r = data::effective_rate(field_number(e, "CAMBIO_CON"));
  const bool doble = field_number(t_->con_hlib, "DOBLE_CONT") == 1;
  const std::string moneda_con = field_text(t_->negocios, "MONEDA_CON");
  const std::string legend = "A. PPago: " + xb::alltrim(field_text(e, "MOVIMIENTO")) + " " +
                             data::first_line(xb::rtrim(field_text(e, "COMENTARIO")));
  const std::string link1 = field_text(t_->con_hlib, "LIGA_OTRO");
  const std::string link2 = field_text(t_->con_hlib, "LIGA_OTRO2");
  // The deposit's entry with its sides exchanged: the links inverted, the lines crossed.
  EntryBalance balance(*t_);
  if (tipo_mov == 1) {
    if (doble) {
      balance.link(link1, xb::round(monto * r, 2) - xb::round(monto, 2));
      balance.link(link2, xb::round(monto, 2));
    } else {
      balance.link(link1, xb::round(monto * r, 2));
    }
  }
  // The balance is taken on the original sides, while the posting below turns both links and lines
  // around. The difference is the same either way: a debit link of 11.00 against credits of 10.99
  // gives -0.01, and the inverted link then takes 10.99 against crossed debits of 10.99.
  for (const StoredLine& l : t_->lines) {
    balance.line(xb::round(l.debito * r, 2), xb::round(l.credito * r, 2));
  }
  const double d = tipo_mov == 1 ? balance.difference_for(link1) : 0;
  CONTA_TRANSACTION journal(t_->enc_as, t_->det_as, t_->det_as2, t_->negocios, "09", fecha,
                            field_text(e, "NUM_DEP"), journal_type(*t_));
  if (tipo_mov == 1) {
    if (doble) {
      journal.PROC_LIGA(link1, xb::round(monto * r, 2) - xb::round(monto, 2) + d, moneda_con, 1,
                        legend, true);
      journal.PROC_LIGA(link2, xb::round(monto, 2), moneda_con, 1, legend, true);
    } else {
      journal.PROC_LIGA(link1, xb::round(monto * r, 2) + d, moneda_con, 1, legend, true);
    }
  }
  for (const StoredLine& l : t_->lines) {
    journal.PROC_DET1(l.cuenta_con, xb::round(l.credito * r, 2), xb::round(l.debito * r, 2),
                      moneda_con, 1, legend);
  }
  journal.CLOSE_TRANSACTION();
}

}  // namespace deposits
