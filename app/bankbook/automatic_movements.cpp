/*
 * Posts one automatic bank-book movement, with its journal entry when the account asks for one,
 * from a typed document and its template. PROCESAR drives it: it checks the input, the budget, the
 * balance and the number, asks the user, and then has write_posting do the writing inside a
 * transaction. The methods share one set of open tables and read fields from wherever the last
 * seek left the cursor, so the order of seeks matters. A failed check shows a message and returns
 * no number; a failure thrown during the writing is rolled back before its message appears.
 */
#include "app/bankbook/automatic_movements.h"

#include <cmath>
#include <exception>

#include "app/bankbook/movement_writer.h"
#include "app/bankbook/running_balance.h"
#include "app/masters/budget_check.h"
#include "app/masters/conta_transaction.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/periods.h"
#include "core/data/rates.h"
#include "core/data/serial_format.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "core/data/text_helpers.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace bankbook {

namespace {

using data::MessageIcon;

// The server transaction's operation number of the automatic movements.
constexpr int kAutomaticOperation = 39;

std::string pad15(std::string_view s) { return xb::padr(s, 15); }

using data::first_line;

// Rounds to two decimals and then to a whole number, so 10.10 becomes 1010 and amounts can be
// added and compared exactly.
long long cents(double amount) { return std::llround(xb::round(amount, 2) * 100); }

// Gives the table object behind the scoped handle; the reference is good only while that handle
// lives.
WDBTable& object_of(const data::ScopedTable& table) { return *static_cast<const TableRef&>(table); }

// Template lines with a blank account are left out of the shares, the sums and the journal alike.
bool has_account(const masters::TemplateLine& l) { return !xb::alltrim(l.cuenta).empty(); }

// "Debe de digitar un minimo de          5 caracteres en el documento"
std::string minimum_text(int minimum, const char* where) {
  return "Debe de digitar un minimo de " + xb::str(double(minimum), 10, 0) + " caracteres en " + where;
}

}  // namespace

// Turns the template's percentages into amounts per line, working in whole cents so that each side
// adds up exactly to its total. Of 10.00 split 33.33, 33.33 and 33.34 percent, each share rounds
// to 3.33, and the last line takes the missing cent and becomes 3.34.
std::vector<AutomaticLine> automatic_lines(double monto, const std::vector<masters::TemplateLine>& lines,
                                           std::optional<int> concept_type) {
  std::vector<AutomaticLine> out;
  // One slot per template line, zero at first, so a line without a share on one side keeps 0
  // there.
  std::vector<long long> debit(lines.size()), credit(lines.size());
  // Per side: each share rounded, the last share of the side taking the rest of the side's total.
  const auto split = [&](double masters::TemplateLine::*share, std::vector<long long>& amounts,
                         std::optional<long long> total) {
    double percent = 0;
    std::optional<std::size_t> last;
    long long sum = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!has_account(lines[i]) || lines[i].*share == 0) continue;
      percent += lines[i].*share;
      amounts[i] = cents(monto * (lines[i].*share) / 100);
      sum += amounts[i];
      last = i;
    }
    // With no share on this side there is no line to carry a total, so the side is worth 0 even if
    // a total was given.
    if (!last) return 0LL;
    // A total given by the caller wins; otherwise it is the amount times the summed percentages,
    // rounded once.
    const long long side = total ? *total : cents(monto * percent / 100);
    amounts[*last] += side - sum;
    return side;
  };
  const bool withdrawal = concept_type == kWithdrawal, deposit = concept_type == kDeposit;
  if (withdrawal) {
    // The credits are split first by their own percentages, and the debits are then made to equal
    // the amount plus those credits, which leaves exactly the amount for the bank's side. For
    // 100.00 with 110 percent debit and 10 percent credit, that is 110.00 against 10.00.
    split(&masters::TemplateLine::debito, debit, cents(monto) + split(&masters::TemplateLine::credito, credit, {}));
  } else if (deposit) {
    // The mirror case: debits first, then the credits take the amount plus the debits.
    split(&masters::TemplateLine::credito, credit, cents(monto) + split(&masters::TemplateLine::debito, debit, {}));
  } else {
    // Any other type, or none, has no bank side to balance against, so each side follows its own
    // percentages.
    split(&masters::TemplateLine::debito, debit, {});
    split(&masters::TemplateLine::credito, credit, {});
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines with an account are kept even when both amounts are 0, in template order.
    if (!has_account(lines[i])) continue;
    out.push_back({lines[i].cuenta, double(debit[i]) / 100, double(credit[i]) / 100, lines[i].comentario});
  }
  return out;
}

// Opened together and held for the life of the posting object. The cursors are shared by all its
// methods, so a seek in one of them moves the record that another reads.
struct AutomaticPosting::Tables {
  data::ScopedTable negocios{USE(nullptr, "NEGOCIOS", "NEGOCIOS")};
  data::ScopedTable f_cheque{USE(nullptr, "F_CHEQUE", "F_CHEQUE")};
  data::ScopedTable entida{USE(nullptr, "ENTIDA", "ENTIDA")};
  data::ScopedTable cuen_lib{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  data::ScopedTable concept5{USE(nullptr, "CONCEPT5", "CONCEPT5")};
  data::ScopedTable cuentas{USE(nullptr, "CUENTAS", "CUENTAS")};
  data::ScopedTable enc_lib{USE(nullptr, "ENC_LIB", "ENC_LIB")};
  data::ScopedTable det_lib{USE(nullptr, "DET_LIB", "DET_LIB")};
  data::ScopedTable det_lib3{USE(nullptr, "DET_LIB3", "DET_LIB3")};
  data::ScopedTable det_lib4{USE(nullptr, "DET_LIB4", "DET_LIB4")};
  data::ScopedTable mes_lib4{USE(nullptr, "MES_LIB4", "MES_LIB4")};
  data::ScopedTable enc_as{USE(nullptr, "ENC_AS", "ENC_AS4")};
  data::ScopedTable det_as{USE(nullptr, "DET_AS", "DET_AS5")};
  data::ScopedTable det_as2{USE(nullptr, "DET_AS2", "DET_AS2")};

  // The braces fill MovementTables by position, so this order has to follow its members.
  MovementTables bank_book() const { return {concept5, cuen_lib, enc_lib, det_lib, det_lib3, det_lib4, mes_lib4}; }
};

AutomaticPosting::AutomaticPosting(MovementForm form) : form_(std::move(form)) {
  const data::KeepArea keep;
  t_ = std::make_unique<Tables>();
  // Both tables are placed on the company here and not sought again in this code; P_CONTA and
  // MONEDA_CON are later read from this record.
  t_->negocios->Seek(xb::Value(data::company_key()));
  t_->f_cheque->Seek(xb::Value(data::company_key()));
}

AutomaticPosting::~AutomaticPosting() = default;

// The title chooses the icon: "Error" shows a stop sign, any other title a warning. The focus
// moves only after the message has been shown, and only if the form supplied a way to do it.
void AutomaticPosting::refuse(const std::string& text, const std::string& title, std::optional<MovementField> focus) {
  data::show_message({text, title, title == "Error" ? MessageIcon::Stop : MessageIcon::Warning});
  if (focus && form_.focus) form_.focus(*focus);
}

// On success cuen_lib stands on the account, and callers go on to read its fields from there.
bool AutomaticPosting::seek_account(const std::string& banco, const std::string& cuenta) {
  return t_->cuen_lib->Seek(xb::Value(data::company_key() + pad15(banco) + pad15(cuenta)));
}

// Gives "" in three cases: unknown account, blank SERLIB_IMP, or no serial to be had from the
// series. PROCESAR uses the result only to check ahead; write_posting takes its own number.
std::string AutomaticPosting::GET_DEF_SERIAL(const std::string& banco, const std::string& cuenta) {
  const data::KeepArea keep;
  if (!seek_account(banco, cuenta)) return "";
  const std::string series = xb::alltrim(t_->cuen_lib->FieldGet("SERLIB_IMP").text_or(""));
  if (series.empty()) return "";
  const std::string next = GET_CURRENTSERIAL(nullptr, XU_COMP, series);
  return next == data::no_serial ? "" : next;
}

// Checks against the tables what the form can't know, stopping at the first refusal and, for most
// of them, naming the field to go back to. The concept must be found before its LEE_DOC and
// LEE_CAMBIO flags are read.
bool AutomaticPosting::VALIDAR(const AutomaticDocument& doc) {
  const data::KeepArea keep;
  if (!active_period_allows(object_of(t_->f_cheque), doc.fecha, form_)) return false;
  if (xb::alltrim(doc.banco).empty() || !t_->entida->Seek(xb::Value(data::company_key() + pad15(doc.banco)))) {
    refuse("Verifique el código de Banco ", "Error", MovementField::Bank);
    return false;
  }
  if (xb::alltrim(doc.cuenta).empty() || !seek_account(doc.banco, doc.cuenta)) {
    refuse("Verifique el código de la Cuenta", "Error", MovementField::Account);
    return false;
  }
  if (!concept_type(t_->concept5, doc.concepto)) {
    refuse("Debe definir un Concepto de Libro de Banco");
    return false;
  }
  WDBTable& c = object_of(t_->concept5);  // stands on the concept now
  const bool reads_doc = c.FieldGet("LEE_DOC").number_or(0) == 1;
  if (reads_doc && xb::alltrim(doc.documento).empty()) {
    refuse("Falta definir el # de documento", "Error", MovementField::Document);
    return false;
  }
  // Only 0 counts as a missing rate; a negative one passes, since effective_rate deals with it
  // later.
  if (c.FieldGet("LEE_CAMBIO").number_or(0) == 1 && doc.cambio == 0) {
    refuse("Falta digitar Tipo de Cambio", "Error", MovementField::Rate);
    return false;
  }
  if (doc.fecha.empty()) {
    refuse("Falta digitar la fecha de emisión del documento", "Error", MovementField::Date);
    return false;
  }
  if (!date_in_concept_range(c, doc.fecha)) {
    refuse(kDateOutOfRange, "Error", MovementField::Date);
    return false;
  }
  // An empty text means the document may be used; otherwise the text is itself the message to
  // show.
  const std::string used = document_refusal(c, t_->enc_lib, doc.banco, doc.cuenta, doc.documento);
  if (!used.empty()) {
    refuse(used, "Error", MovementField::Document);
    return false;
  }
  return true;
}

// Tests that the template's lines net out to the typed amount. A withdrawal of 200 with 110
// percent debit and 10 percent credit gives 220 - 20 = 200 and passes; any other type is taken as
// credits less debits. On the way it feeds each line to the budget, when there is one, and refuses
// blocked ledger accounts.
bool AutomaticPosting::CHECK_SUMAS(const AutomaticDocument& doc, masters::CHK_PRES* budget) {
  const data::KeepArea keep;
  const std::vector<masters::TemplateLine> lines = masters::template_lines(XU_COMP, doc.codigo);
  const double rate = data::effective_rate(doc.cambio);
  double debits = 0, credits = 0;
  for (const masters::TemplateLine& l : lines) {
    if (!has_account(l)) continue;
    // Shares stay unrounded here, unlike in automatic_lines, so rounding each line can't make the
    // sums differ.
    const double debit = doc.monto * l.debito / 100, credit = doc.monto * l.credito / 100;
    if (budget) budget->ADD_CUENTA(debit, credit, l.cuenta, rate);
    if (t_->cuentas->Seek(xb::Value(data::company_key() + pad15(l.cuenta))) &&
        t_->cuentas->FieldGet("BLOQUEADO").number_or(0) == 1) {
      refuse("La Cuenta Contable se encuentra bloqueada: " + xb::alltrim(l.cuenta));
      return false;
    }
    debits += debit;
    credits += credit;
  }
  const std::optional<int> type = concept_type(t_->concept5, doc.concepto);
  if (!type) return false;
  const double net = *type == kWithdrawal ? debits - credits : credits - debits;
  // Compared in cents: a net of 99.99 percent passes for 10.00, as 9.999 rounds to 10.00, but
  // fails for 100.00, where it gives 99.99.
  return cents(doc.monto) == cents(net);
}

// Runs the cheap checks on the input first, then those that read tables, then the question, and
// opens the transaction last, so no message waits for the user while it is open. Returns the
// movement's number, or nothing when any step refuses.
std::optional<std::string> AutomaticPosting::PROCESAR(const AutomaticDocument& doc) {
  const data::KeepArea keep;
  const std::optional<masters::TemplateHeader> header = masters::template_header(XU_COMP, doc.codigo);
  if (!header) {
    refuse(kAutomaticPostingFailed);
    return std::nullopt;
  }
  // The minimum length holds only where the template leaves the field to the user, and counts the
  // text without its outer blanks.
  if (!header->per_docum && int(xb::alltrim(doc.documento).size()) < header->min_doc) {
    refuse(minimum_text(header->min_doc, "el documento"), "Error", MovementField::Document);
    return std::nullopt;
  }
  if (!header->per_coment && int(xb::alltrim(doc.descrip).size()) < header->min_com) {
    refuse(minimum_text(header->min_com, "la descripción"));
    return std::nullopt;
  }
  const std::pair<const std::string&, const char*> required[] = {
      {doc.banco, "Debe definir un Banco"},
      {doc.concepto, "Debe definir un Concepto de Libro de Banco"},
      {doc.cuenta, "Debe definir una Cuenta"},
  };
  for (const auto& [code, text] : required) {
    if (xb::alltrim(code).empty()) {
      refuse(text);
      return std::nullopt;
    }
  }
  if (xb::alltrim(doc.descrip).empty()) {
    refuse("La descripción no puede definirse en blanco");
    return std::nullopt;
  }
  // Written as a negation so that a value that is not a number is refused too, along with zero and
  // negatives.
  if (!(doc.monto > 0)) {
    refuse("Debe de digitar un monto superior a 0");
    return std::nullopt;
  }
  if (!VALIDAR(doc)) return std::nullopt;

  // Puts cuen_lib on the account for the DETALLE read below; the reference a follows the cursor
  // wherever later seeks move it.
  seek_account(doc.banco, doc.cuenta);
  WDBTable& a = object_of(t_->cuen_lib);
  // "S" means the movement carries ledger lines. Without it the ledger checks, the budget, the
  // sums and the journal entry are all skipped.
  const bool detalle = xb::alltrim(a.FieldGet("DETALLE").text_or("")) == "S";
  // The budget is checked when the company checks it for its ledger (P_CONTA).
  std::optional<masters::CHK_PRES> budget;
  if (detalle) {
    if (!CHECK_MAYORIZAR(nullptr, doc.fecha)) return std::nullopt;
    if (t_->negocios->FieldGet("P_CONTA").number_or(0) == 1) budget.emplace(XU_COMP, doc.fecha, "ENTIDA");
    if (!CHECK_SUMAS(doc, budget ? &*budget : nullptr)) {
      refuse(kMovementSumsDiffer, "Advertencia");
      return std::nullopt;
    }
  }
  // The budget was filled by CHECK_SUMAS, so it can only be judged after that call. Over budget,
  // the posting goes on only with an approval; a form without an approval callback counts as a
  // refusal.
  if (budget && budget->over_budget()) {
    budget->xAutoriza = form_.approve_overrun ? form_.approve_overrun(*budget) : std::nullopt;
    if (!budget->xAutoriza) return std::nullopt;
  }
  if (detalle && !CHECK_CONTA(nullptr, XU_COMP, doc.fecha)) {
    refuse("El módulo contable ya se encuentra cerrado para este mes...");
    return std::nullopt;
  }
  // A form that can't ask is taken as a no, so nothing is posted without a confirmation.
  if (!form_.ask || !form_.ask({kAutomaticQuestion, "Advertencia", MessageIcon::Warning})) return std::nullopt;

  // Sought again after the question, so the balance is read from this account's record and not
  // from wherever the checks left the cursor.
  seek_account(doc.banco, doc.cuenta);
  const double saldo = a.FieldGet("SALDO").number_or(0);
  // Applies to withdrawals only, and only when the balance doesn't cover the amount. With SALDO
  // 100 and SOBREGIRO 50, a withdrawal of 150 passes and one of 151 is refused.
  if (concept_type(t_->concept5, doc.concepto) == kWithdrawal && saldo - doc.monto < 0 &&
      saldo + a.FieldGet("SOBREGIRO").number_or(0) < doc.monto) {
    refuse("El monto a girar es mayor al monto permitido por el banco", "Error", MovementField::Bank);
    return std::nullopt;
  }
  const std::string next = GET_DEF_SERIAL(doc.banco, doc.cuenta);
  if (next.empty()) {
    refuse(missing_series_text("SERLIB_IMP"), "Error", MovementField::Account);
    return std::nullopt;
  }
  // Looks ahead for a movement that already has the next number, so the usual clash is reported
  // before a transaction is opened.
  if (t_->enc_lib->Seek(xb::Value(data::company_key() + pad15(doc.banco) + pad15(doc.cuenta) + pad15(next)))) {
    refuse(kMovementExists);
    return std::nullopt;
  }

  const std::vector<masters::TemplateLine> lines = masters::template_lines(XU_COMP, doc.codigo);
  data::Transaction transaction(kAutomaticOperation);
  if (!transaction.ok()) return std::nullopt;
  // The general message, kept unless one of the handlers below knows a more exact reason.
  std::string failure = kAutomaticPostingFailed;
  try {
    step(AutomaticStep::TransactionStarted);
    // Any exception from here skips the commit and ends in the rollback below the handlers.
    const std::string number = write_posting(doc, *header, lines, detalle);
    if (!transaction.commit()) {
      refuse(kAutomaticPostingFailed);
      return std::nullopt;
    }
    return number;
  } catch (const MissingSeries& missing) {
    failure = missing_series_text(missing.field);
  } catch (const NumberInUse&) {
    failure = kMovementExists;
  } catch (const xb::Break&) {
  } catch (const std::exception&) {
  }
  // Everything as it was before the message is read.
  transaction.rollback();
  refuse(failure);
  return std::nullopt;
}

// The journal entry, the movement with its lines, the balances: inside the transaction, throwing
// into it on any failure.
std::string AutomaticPosting::write_posting(const AutomaticDocument& doc, const masters::TemplateHeader&,
                                            const std::vector<masters::TemplateLine>& template_lines,
                                            bool detalle) {
  // Runs only inside PROCESAR's transaction and neither commits nor rolls back itself; the number
  // it returns becomes final with the caller's commit.
  const MovementTables tables = t_->bank_book();
  seek_account(doc.banco, doc.cuenta);
  // Taken inside the transaction and checked against the movements once more: another
  // workstation may have written it since the check above.
  const std::string number = take_movement_number(tables, doc.banco, doc.cuenta);
  // Sought again because taking the number works on the same cuen_lib table and need not leave it
  // on this account.
  seek_account(doc.banco, doc.cuenta);
  WDBTable& a = object_of(t_->cuen_lib);
  const double rate = data::effective_rate(doc.cambio);
  // The call also leaves concept5 on the concept, which is where ABREVIA is read from for the
  // prefix.
  const std::optional<int> type = concept_type(t_->concept5, doc.concepto);
  WDBTable& c = object_of(t_->concept5);
  const bool deposit = type == kDeposit;
  const std::string moneda = a.FieldGet("MONEDA").text_or("");
  const std::string moneda_con = t_->negocios->FieldGet("MONEDA_CON").text_or("");
  const bool doble = a.FieldGet("DOBLE_CONT").number_or(0) == 1;
  const std::string comment = first_line(doc.descrip);
  const std::string prefix = xb::alltrim(c.FieldGet("ABREVIA").text_or("")) + ": " + xb::alltrim(doc.documento);

  // Stays empty, as does lines, when the account keeps no detail; the movement is then written
  // alone.
  std::optional<CONTA_TRANSACTION> journal;
  std::vector<MovementLine> lines;
  if (detalle) {
    journal.emplace(t_->enc_as, t_->det_as, t_->det_as2, t_->negocios, "07", doc.fecha, number);
    step(AutomaticStep::JournalOpened);
    const std::string legend = prefix + " " + comment;
    // Deposits use ASIENTO2 and ASIENTO4, all other types ASIENTO1 and ASIENTO3.
    const std::string link1 = a.FieldGet(deposit ? "ASIENTO2" : "ASIENTO1").text_or("");
    if (doble) {
      // Double accounting splits the bank's side in two, both in the accounting currency at rate
      // 1. For 100 at a rate of 500, this link gets 50,000 - 100 = 49,900 and the next gets 100,
      // together the converted amount.
      journal->PROC_LIGA(link1, xb::round(doc.monto * rate, 2) - xb::round(doc.monto, 2), moneda_con, 1, legend,
                         false, std::nullopt, "", "", 0.0);
      journal->PROC_LIGA(a.FieldGet(deposit ? "ASIENTO4" : "ASIENTO3").text_or(""), xb::round(doc.monto, 2),
                         moneda_con, 1, legend, false, std::nullopt, "", "", 0.0);
    } else {
      // Without double accounting one link carries the amount in the account's own currency, with
      // the rate passed alongside.
      journal->PROC_LIGA(link1, xb::round(doc.monto, 2), moneda, rate, legend, false, std::nullopt, "", "", 0.0);
    }
    int index_n = 0;
    for (const AutomaticLine& l : automatic_lines(doc.monto, template_lines, type)) {
      ++index_n;  // the line's ordinal ties it to its journal line
      // A template line without a comment takes the first line of the typed description.
      const std::string line_comment = xb::alltrim(l.comentario).empty() ? comment : l.comentario;
      if (doble) {
        // The amounts are converted before they go in, so the rate passed is 1; passing the real
        // rate as well would convert them twice.
        journal->PROC_DET1(l.cuenta, xb::round(l.debito * rate, 2), xb::round(l.credito * rate, 2), moneda_con, 1,
                           prefix + " " + line_comment, index_n);
      } else {
        journal->PROC_DET1(l.cuenta, l.debito, l.credito, moneda, rate, prefix + " " + line_comment, index_n);
      }
      MovementLine line;
      line.cuenta_con = l.cuenta;
      // The movement's lines keep the unconverted amounts in both cases; only the journal's differ
      // under double accounting.
      line.debito = l.debito;
      line.credito = l.credito;
      line.comentario = line_comment;
      line.descrip = doc.descrip;
      line.index_n = index_n;
      lines.push_back(line);
    }
  }

  Movement movement;
  movement.banco = doc.banco;
  movement.cuenta = doc.cuenta;
  movement.movimiento = number;
  movement.fecha = doc.fecha;
  movement.hora = XTIME(true);
  movement.concepto = doc.concepto;
  movement.descrip = doc.descrip;
  movement.documento = doc.documento;
  movement.monto = doc.monto;
  movement.cambio = rate;  // the rate as used, a negative one turned into its reciprocal
  movement.month_rate = rate;
  WriterOptions options;
  options.balance = WriterOptions::Balance::ByConcept;
  // The journal calls above come between the last seek and the writing, so the cursor is put back
  // on the account for the writer.
  seek_account(doc.banco, doc.cuenta);
  TRANSACCION(tables, movement, lines, options);
  step(AutomaticStep::MovementWritten);
  // Closed after the movement is written but before the commit, so a failure here still undoes
  // both.
  if (journal) journal->CLOSE_TRANSACTION();
  return number;
}

}  // namespace bankbook
