/*
 * Checks a cheque document and writes it either as an issued cheque or as a stored one, pending or
 * recurring, to be issued later. VALIDAR tests the header and CHECK_SUMAS the lines; after them
 * issue() writes cheque, journal entry, account balance and bank movement in one transaction,
 * which a failure rolls back whole. Stored cheques take the same path: issue_stored loads one into
 * a ChequeDocument and hands issue() the extra steps as callbacks. The methods share table objects
 * whose current record matters, so a seek often serves the field reads after it. PendingFamily
 * lets one set of routines serve both stored kinds.
 */
#include "app/cheques/cheque_posting.h"

#include <cmath>
#include <exception>

#include "app/bankbook/line_checks.h"
#include "app/bankbook/movement_writer.h"
#include "app/bankbook/running_balance.h"
#include "app/cheques/payables_payment.h"
#include "app/masters/budget_check.h"
#include "app/masters/conta_transaction.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/periods.h"
#include "core/data/rates.h"
#include "core/data/serial_format.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "core/data/text_helpers.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace cheques {

namespace {

using data::MessageIcon;

// Codes are padded to 15 characters because the index keys are joined from fixed-width parts; an
// unpadded code would shift the parts after it and the seek would miss.
std::string pad15(std::string_view s) { return xb::padr(s, 15); }

using data::first_line;

// The same test, together with the deleted flag, picks the lines in CHECK_SUMAS, REDONDEO and
// issue(). The three must agree, or the sums checked would not be those of the lines written.
bool has_account(const ChequeLine& l) { return !xb::alltrim(l.cuenta_con).empty(); }

// The journal line's index request: a line's own index asks for a fresh one, as does a line the
// form gave none (an index of 0 would be taken for the request of index 0).
int journal_index(const ChequeLine& l) { return l.index_n != 0 ? l.index_n : -1; }

// Cents of an amount, for comparisons that must not depend on how a total is shown.
long long cents(double amount) { return std::llround(xb::round(amount, 2) * 100); }

// The table object a scope holds.
WDBTable& object_of(const data::ScopedTable& table) { return *static_cast<const TableRef&>(table); }

// The fields a cheque header has in every family (issued, pending, recurring).
void put_header(WDBTable& h, const ChequeDocument& doc, const std::string& number,
                const std::string& hora, const std::string& payee) {
  // The caller has already appended or locked the record; these lines just fill it. The number is
  // passed apart from the document because it comes from the account's series during the
  // transaction.
  h.FieldPut("BANCO", xb::Value(doc.banco));
  h.FieldPut("CUENTA", xb::Value(doc.cuenta));
  h.FieldPut("CHEQUE", xb::Value(number));
  h.FieldPut("FECHA", xb::Value(doc.fecha));
  h.FieldPut("HORA", xb::Value(hora));
  h.FieldPut("DESCRIP", xb::Value(doc.descrip));
  h.FieldPut("MONTO", xb::Value(doc.monto));
  h.FieldPut("HECHO_POR", xb::Value(doc.hecho_por));
  h.FieldPut("PROVEEDOR", xb::Value(doc.proveedor));
  h.FieldPut("CAMBIO", xb::Value(doc.cambio));
  h.FieldPut("CAMBIO2", xb::Value(doc.cambio2));
  h.FieldPut("NOM_PROVEE", xb::Value(payee));
}

// The cheque and the amounts and codes of a line, as its lines, flow splits and ledger details
// hold them.
void put_amounts(WDBTable& d, const ChequeDocument& doc, const std::string& number,
                 const ChequeLine& l) {
  // The same values go to DET_CHEQ, DET_CHE3 and DET_CHE4 on an issue, so the three tables hold
  // equal amounts and codes for a line.
  d.FieldPut("NEGOCIO", xb::Value(XU_COMP));
  d.FieldPut("BANCO", xb::Value(doc.banco));
  d.FieldPut("CUENTA", xb::Value(doc.cuenta));
  d.FieldPut("CHEQUE", xb::Value(number));
  d.FieldPut("DEBITO", xb::Value(l.debito));
  d.FieldPut("CREDITO", xb::Value(l.credito));
  d.FieldPut("PARTIDA", xb::Value(l.partida));
  d.FieldPut("EJE", xb::Value(l.eje));
  d.FieldPut("FLUJO", xb::Value(l.flujo));
}

// The fields a cheque line has in every family; templates' lines carry no cost centre.
void put_line(WDBTable& d, const ChequeDocument& doc, const std::string& number,
              const ChequeLine& l, const std::string& comentario, bool cost_centre) {
  put_amounts(d, doc, number, l);
  d.FieldPut("MOVIMIENTO", xb::Value(l.movimiento));
  d.FieldPut("CUENTA_CON", xb::Value(l.cuenta_con));
  d.FieldPut("COMENTARIO", xb::Value(comentario));
  d.FieldPut("INDEX_N", xb::Value(l.index_n));
  if (cost_centre) d.FieldPut("C_COSTO", xb::Value(l.c_costo));
}

// A series the account names in `field` that does not exist.
std::string missing_series_text(const std::string& field) {
  return "No se encuentra definida la serie de números " + field + " de la cuenta";
}

}  // namespace

// The tables the form keeps open for its life.
struct ChequePosting::Tables {
  data::ScopedTable negocios{USE(nullptr, "NEGOCIOS", "NEGOCIOS")};
  data::ScopedTable f_cheque{USE(nullptr, "F_CHEQUE", "F_CHEQUE")};
  data::ScopedTable entida{USE(nullptr, "ENTIDA", "ENTIDA")};
  data::ScopedTable cuen_lib{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  // A second object on the accounts table: save_pending looks up the account a cheque is leaving
  // here, while cuen_lib stays on the account it moves to.
  data::ScopedTable cuen_lib2{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  data::ScopedTable provee{USE(nullptr, "PROVEE", "PROVEE")};
  data::ScopedTable hechopor{USE(nullptr, "HECHOPOR", "HECHOPOR")};
  data::ScopedTable concept5{USE(nullptr, "CONCEPT5", "CONCEPT5")};
  data::ScopedTable ligas{USE(nullptr, "LIGAS", "LIGA4")};
  data::ScopedTable cuentas{USE(nullptr, "CUENTAS", "CUENTAS")};
  data::ScopedTable partidas{USE(nullptr, "PARTIDAS", "PARTIDA2")};
  data::ScopedTable det_par2{USE(nullptr, "DET_PAR2", "DET_PAR22")};
  data::ScopedTable flujos{USE(nullptr, "FLUJOS", "FLUJOS")};
  data::ScopedTable det_cc{USE(nullptr, "DET_CC", "DET_CC2")};
  data::ScopedTable enc_cheq{USE(nullptr, "ENC_CHEQ", "ENC_CHEQ")};
  data::ScopedTable det_cheq{USE(nullptr, "DET_CHEQ", "DET_CHEQ1")};
  data::ScopedTable det_che3{USE(nullptr, "DET_CHE3", "DET_CHE3")};
  data::ScopedTable det_che4{USE(nullptr, "DET_CHE4", "DET_CHE4")};
  data::ScopedTable penc_che{USE(nullptr, "PENC_CHE", "PENC_CHE")};
  data::ScopedTable pdet_che{USE(nullptr, "PDET_CHE", "PDET_CHE")};
  data::ScopedTable pdet_ch2{USE(nullptr, "PDET_CH2", "PDET_CH2")};
  // The template tables are opened with the same third argument as their pending counterparts, and
  // both families are searched with the same keys: company, bank, account and number, then the
  // line index for splits.
  data::ScopedTable xenc_che{USE(nullptr, "XENC_CHE", "PENC_CHE")};
  data::ScopedTable xdet_che{USE(nullptr, "XDET_CHE", "PDET_CHE")};
  data::ScopedTable xdet_ch2{USE(nullptr, "XDET_CH2", "PDET_CH2")};
  data::ScopedTable enc_lib{USE(nullptr, "ENC_LIB", "ENC_LIB")};
  data::ScopedTable det_lib{USE(nullptr, "DET_LIB", "DET_LIB")};
  data::ScopedTable det_lib3{USE(nullptr, "DET_LIB3", "DET_LIB3")};
  data::ScopedTable det_lib4{USE(nullptr, "DET_LIB4", "DET_LIB4")};
  data::ScopedTable mes_lib4{USE(nullptr, "MES_LIB4", "MES_LIB4")};
  data::ScopedTable enc_as{USE(nullptr, "ENC_AS", "ENC_AS4")};
  data::ScopedTable det_as{USE(nullptr, "DET_AS", "DET_AS5")};

  bankbook::MovementTables bank_book() const {
    // Filled by position, so the order here must follow the members of MovementTables. The splits
    // table is not given; issue() sets it for a stored cheque.
    return {concept5, cuen_lib, enc_lib, det_lib, det_lib3, det_lib4, mes_lib4};
  }
};

// The pending cheques and the recurring templates are saved alike, each in its own tables.
struct ChequePosting::PendingFamily {
  TableRef header, lines, splits;
  bool cost_centre;   // templates' lines carry none
};

// What the issue of a stored cheque needs beyond the form's tables, opened by the first one.
struct ChequePosting::Payables {
  data::ScopedTable det_che2{USE(nullptr, "DET_CHE2", "DET_CHE2")};
  data::ScopedTable det_lib2{USE(nullptr, "DET_LIB2", "DET_LIB2")};
  data::ScopedTable det_as2{USE(nullptr, "DET_AS2", "DET_AS2")};
  std::unique_ptr<PayablesTables> payables;  // the first pending issue opens them
};

// The steps a stored cheque adds to the issue's transaction.
struct ChequePosting::Stored {
  std::string payee;                  // NOM_PROVEE as stored
  std::function<bool()> still_there;  // read again under its lock
  // The line's analysis splits copied to the cheque (line, new number), as copied.
  std::function<std::vector<bankbook::MovementSplit>(const ChequeLine&, const std::string&)> copy_splits;
  std::function<void(const std::string&)> finish;                          // new number
  // A recurring template posts its amounts as stored, in the account's currency at its rate:
  // no rounding line and no double accounting.
  bool as_stored = false;
};

ChequePosting::PendingFamily ChequePosting::pending_family() const {
  // Positional as well: header, lines, splits, then whether the lines have a cost centre.
  // save_pending recognises this family by its header table.
  return {t_->penc_che, t_->pdet_che, t_->pdet_ch2, true};
}

ChequePosting::PendingFamily ChequePosting::regular_family() const {
  return {t_->xenc_che, t_->xdet_che, t_->xdet_ch2, false};
}

// NEGOCIOS and F_CHEQUE are placed on the company's record once, here. Later methods read their
// fields without seeking again, so code that moves either table must bring it back.
ChequePosting::ChequePosting(ChequeForm form) : form_(std::move(form)) {
  const data::KeepArea keep;
  t_ = std::make_unique<Tables>();
  t_->negocios->Seek(xb::Value(data::company_key()));
  t_->f_cheque->Seek(xb::Value(data::company_key()));
}

ChequePosting::~ChequePosting() = default;

// The title picks the icon: "Error" shows the stop sign, any other title the warning. The focus
// moves after the message has been shown, and only when the form supplied a focus callback.
void ChequePosting::refuse(const std::string& text, const std::string& title,
                           std::optional<Field> focus) {
  data::show_message({text, title, title == "Error" ? MessageIcon::Stop : MessageIcon::Warning});
  if (focus && form_.focus) form_.focus(*focus);
}

// A supplier whose LEE_NOM is 1 takes the name typed on the document, any other the NOMBRE of its
// record. Both callers run VALIDAR first, which has already refused an unknown supplier code.
std::string ChequePosting::payee_of(const ChequeDocument& doc) {
  WDBTable& p = object_of(t_->provee);
  const bool typed = p.Seek(xb::Value(data::company_key() + pad15(doc.proveedor))) &&
                     p.FieldGet("LEE_NOM").number_or(0) == 1;
  return typed ? doc.nom_provee : xb::rtrim(p.FieldGet("NOMBRE").text_or(""));
}

// Works by its side effect as much as by its result: cuen_lib is left on the account, and callers
// then read its fields directly. Several ignore the result because VALIDAR has already proved that
// the account exists.
bool ChequePosting::seek_account(const std::string& banco, const std::string& cuenta) {
  return t_->cuen_lib->Seek(xb::Value(data::company_key() + pad15(banco) + pad15(cuenta)));
}

// Stops at the first problem, tells the user and puts the focus on the field concerned. The
// document is not const because a zero rate is replaced by 1; the call still returns false then,
// so the user sees the new rate before trying again.
bool ChequePosting::VALIDAR(ChequeDocument& doc) {
  const data::KeepArea keep;
  WDBTable& f = object_of(t_->f_cheque);
  // With OBLIGA_MES at 1 a date outside the active period is refused outright; otherwise the user
  // may confirm it.
  const bool enforce = f.FieldGet("OBLIGA_MES").number_or(0) == 1;
  static const char* const kMonth = "El cheque a procesar se encuentra fuera del mes activo del módulo";
  static const char* const kYear = "El cheque a procesar se encuentra fuera del año activo del módulo";
  // Month and year are compared separately, so one date can raise two questions. With March 2024
  // active, a date in March 2023 fails on the year alone, while one in December 2023 fails on
  // both. An empty date passes here and is refused just below.
  const std::pair<bool, const char*> periods[] = {
      {!doc.fecha.empty() && xb::month(doc.fecha) != int(f.FieldGet("MES").number_or(0)), kMonth},
      {!doc.fecha.empty() && xb::year(doc.fecha) != int(f.FieldGet("ANHO").number_or(0)), kYear},
  };
  for (const auto& [outside, text] : periods) {
    if (!outside) continue;
    if (enforce) {
      refuse(text, "Error", Field::Date);
      return false;
    }
    const data::Message question{std::string(text) + "\r¿Desea Procesarlo?", "Advertencia",
                                 MessageIcon::Warning};
    // Without an ask callback nobody can confirm, so the date counts as declined.
    if (!form_.ask || !form_.ask(question)) return false;
  }
  if (doc.fecha.empty()) {
    refuse("Falta digitar la fecha de emisión del documento", "Error", Field::Date);
    return false;
  }
  if (bankbook::concept_type(t_->concept5, f.FieldGet("LIB_BANCO").text_or("")).has_value()) {
    WDBTable& c = object_of(t_->concept5);  // stands on the concept of cheque issue
    const long today = XDATE().day;
    // R_INICIO is the number of days allowed back and R_FINAL the number allowed ahead, both ends
    // included. With 5 and 2, on the 20th the dates from the 15th to the 22nd pass. When the
    // concept is not found, this range is not tested at all.
    if (doc.fecha.day < today - long(c.FieldGet("R_INICIO").number_or(0)) ||
        doc.fecha.day > today + long(c.FieldGet("R_FINAL").number_or(0))) {
      refuse("La fecha digitada sobre pasa el rango definido por el concepto", "Error", Field::Date);
      return false;
    }
  }
  if (xb::alltrim(doc.banco).empty() ||
      !t_->entida->Seek(xb::Value(data::company_key() + pad15(doc.banco)))) {
    refuse("Verifique el código de Banco ", "Error", Field::Bank);
    return false;
  }
  if (xb::alltrim(doc.cuenta).empty() || !seek_account(doc.banco, doc.cuenta)) {
    refuse("Verifique el código de la Cuenta", "Error", Field::Account);
    return false;
  }
  if (xb::alltrim(doc.proveedor).empty() ||
      !t_->provee->Seek(xb::Value(data::company_key() + pad15(doc.proveedor)))) {
    refuse("Verifique el código del Proveedor", "Error", Field::Supplier);
    return false;
  }
  if (xb::alltrim(doc.hecho_por).empty() ||
      !t_->hechopor->Seek(xb::Value(data::company_key() + xb::padr(doc.hecho_por, 2)))) {
    refuse("Verifique el código del Campo Hecho por", "Error", Field::Typist);
    return false;
  }
  if (doc.cambio == 0) {
    refuse("El Tipo de Cambio no puede ser 0.  Se cambiará a 1", "Error", Field::Rate);
    doc.cambio = 1;
    return false;
  }
  // The second rate matters only to a company with DOBLE_MON at 1; for others a zero is left as it
  // is.
  if (t_->negocios->FieldGet("DOBLE_MON").number_or(0) == 1 && doc.cambio2 == 0) {
    refuse("El Tipo de Cambio #2 no puede ser 0.  Se cambiará a 1", "Error", Field::Rate2);
    doc.cambio2 = 1;
    return false;
  }
  return true;
}

// True when debits minus credits of the live lines equal the cheque: debits of 120 and credits of
// 20 fit a cheque of 100. Lines are refused one by one before they are summed. When a budget is
// passed it collects the amounts on the way, so a single walk serves both checks.
bool ChequePosting::CHECK_SUMAS(const ChequeDocument& doc, masters::CHK_PRES* budget) {
  // The form's wait window stands while the lines are walked, whichever way the check ends.
  const bankbook::LinesCheckScope checking(form_.checking_lines);
  const data::KeepArea keep;
  const bankbook::LineCheckTables checks{t_->negocios, t_->cuentas, t_->partidas,
                                          t_->det_par2,  t_->flujos,  t_->det_cc};
  const double rate = data::effective_rate(doc.cambio);
  double debits = 0, credits = 0;
  int row = 0;
  for (const ChequeLine& l : doc.lines) {
    // Counted before the skip, so the row passed to the line check is the line's position in the
    // document, deleted and empty lines included.
    ++row;
    if (l.deleted || !has_account(l)) continue;
    const std::string refusal = bankbook::counterpart_line_refusal(
        checks, row, {l.cuenta_con, l.partida, l.eje, l.flujo, l.c_costo});
    if (!refusal.empty()) {
      refuse(refusal, "Error", Field::Grid);
      return false;
    }
    if (budget) budget->ADD_CUENTA(l.debito, l.credito, l.cuenta_con, rate);
    debits += l.debito;
    credits += l.credito;
  }
  // Compared in whole cents, because sums of doubles drift: 0.1 + 0.2 is not exactly 0.3, but both
  // sides give 30 here.
  return cents(doc.monto) == cents(debits - credits);
}

// Returns what must be added to the bank side of the entry so that it balances after each line is
// rounded by itself. With a link on the credit side, a cheque of 100.00 and three debit lines of
// 33.333, the lines round to 99.99, the result is -0.01 and issue() posts 99.99 to the link.
double ChequePosting::REDONDEO(const ChequeDocument& doc, double rate) {
  const data::KeepArea keep;
  seek_account(doc.banco, doc.cuenta);
  WDBTable& a = object_of(t_->cuen_lib);
  double debits = 0, credits = 0;
  // A link whose TIPO is 1 takes its amount as a debit, any other as a credit.
  const auto to_link_side = [&](std::string_view link_field, double amount) {
    const bool debit =
        t_->ligas->Seek(xb::Value(data::company_key() + pad15(a.FieldGet(link_field).text_or("")))) &&
        t_->ligas->FieldGet("TIPO").number_or(0) == 1;
    (debit ? debits : credits) += amount;
  };
  // With DOBLE_CONT the bank side is split in two: ASIENTO3 takes the face amount and ASIENTO1 the
  // rest of the converted one. The lines below are converted too, so both sides are compared in
  // the accounting currency.
  const bool doble = a.FieldGet("DOBLE_CONT").number_or(0) == 1;
  if (doble) {
    to_link_side("ASIENTO1", xb::round(doc.monto * rate - doc.monto, 2));
    to_link_side("ASIENTO3", xb::round(doc.monto, 2));
  } else {
    to_link_side("ASIENTO1", xb::round(doc.monto, 2));
  }
  for (const ChequeLine& l : doc.lines) {
    if (l.deleted || !has_account(l)) continue;
    // Rounded line by line, exactly as issue() passes the amounts to PROC_DET1. Rounding just the
    // total would hide the difference this method has to find.
    debits += xb::round(doble ? l.debito * rate : l.debito, 2);
    credits += xb::round(doble ? l.credito * rate : l.credito, 2);
  }
  const double d = xb::round(debits - credits, 2);
  // A difference of up to 1 counts as rounding and is returned; a larger one gives 0, so it is not
  // absorbed into the bank line.
  return std::fabs(d) <= 1 ? d : 0;
}

// Only a new document can be issued from the form. An empty result covers refusal and failure
// alike; where there was a message, issue() has already shown it.
std::optional<std::string> ChequePosting::PROCESS_ASIENTO(ChequeDocument& doc) {
  if (doc.mode != Mode::New) return std::nullopt;
  const StoredIssue issued = issue(doc, nullptr);
  if (issued.result != StoredResult::Issued) return std::nullopt;
  return issued.number;
}

// The checks that may need the user come before the transaction, so no records stay locked while a
// question waits. Inside it, a failure is thrown to reach the single rollback at the end. `stored`
// is null for a cheque typed in the form, and the steps that depend on it are then skipped.
StoredIssue ChequePosting::issue(ChequeDocument& doc, const Stored* stored) {
  const StoredIssue refused{StoredResult::Refused, ""};
  const data::KeepArea keep;
  if (!VALIDAR(doc)) return refused;
  seek_account(doc.banco, doc.cuenta);
  WDBTable& a = object_of(t_->cuen_lib);
  // An account whose DETALLE is not "S" has no accounting part: no sums check, no budget, no
  // journal and no cheque lines. The header, the balance and the bank movement are written all the
  // same.
  const bool detalle = xb::alltrim(a.FieldGet("DETALLE").text_or("")) == "S";

  std::optional<masters::CHK_PRES> budget;
  if (detalle) {
    if (!CHECK_MAYORIZAR(nullptr, doc.fecha)) return refused;
    if (t_->negocios->FieldGet("P_CHEQUES").number_or(0) == 1) {
      budget.emplace(XU_COMP, doc.fecha, "CHEQUES");
    }
    // The budget must be filled by this walk before over_budget() is asked further down.
    if (!CHECK_SUMAS(doc, budget ? &*budget : nullptr)) {
      refuse(kSumsDiffer, "Advertencia", std::nullopt);
      return refused;
    }
    if (!CHECK_CONTA(nullptr, XU_COMP, doc.fecha)) {
      refuse("El módulo contable ya se encuentra cerrado para este mes...", "Error", std::nullopt);
      return refused;
    }
  }
  seek_account(doc.banco, doc.cuenta);
  const double saldo = a.FieldGet("SALDO").number_or(0);
  // Refused when the balance does not cover the cheque and the balance plus SOBREGIRO does not
  // either. With a balance of 100 and SOBREGIRO 50, a cheque of 140 passes and one of 160 is
  // refused.
  if (saldo - doc.monto < 0 && saldo + a.FieldGet("SOBREGIRO").number_or(0) < doc.monto) {
    refuse("El monto a girar es mayor al monto permitido por el banco", "Error", Field::Bank);
    return refused;
  }
  const double rate = data::effective_rate(doc.cambio);
  const double rate2 = data::effective_rate(doc.cambio2);
  if (budget && budget->over_budget()) {
    // Without an approval callback, or when it returns nothing, the overrun is not approved and
    // the issue ends. An approval stays in xAutoriza, which later decides whether the overrun is
    // logged.
    budget->xAutoriza = form_.approve_overrun ? form_.approve_overrun(*budget) : std::nullopt;
    if (!budget->xAutoriza) return refused;
  }
  const std::string issue_series = xb::alltrim(a.FieldGet("SERIAL_IMP").text_or(""));
  // Looks at the number about to be used, so that a missing series or a number already taken is
  // reported before the transaction starts. The number that counts is taken inside the
  // transaction.
  const std::string next =
      issue_series.empty() ? data::no_serial : GET_CURRENTSERIAL(nullptr, XU_COMP, issue_series);
  if (next == data::no_serial) {
    refuse(missing_series_text("SERIAL_IMP"), "Error", Field::Account);
    return refused;
  }
  const std::string cheque_key = data::company_key() + pad15(doc.banco) + pad15(doc.cuenta);
  if (t_->enc_cheq->Seek(xb::Value(cheque_key + pad15(next)))) {
    refuse(kChequeExists, "Error", std::nullopt);
    return refused;
  }

  data::Transaction transaction;
  if (!transaction.ok()) return {StoredResult::Failed, ""};
  // Holds the text shown after the rollback; steps with a better explanation replace it before
  // they throw.
  std::string failure = kIssueFailed;
  bool gone = false;
  try {
    // The stored cheque read again under its lock, which holds until the transaction ends: a
    // second workstation issuing it waits here and then finds it gone.
    if (stored && !stored->still_there()) {
      gone = true;
      throw xb::Break();
    }
    seek_account(doc.banco, doc.cuenta);
    const std::string number = bankbook::take_account_number(t_->cuen_lib, "SERIAL_IMP");
    // Tested again with the number really taken, since another workstation may have used the
    // series after the earlier look.
    if (t_->enc_cheq->Seek(xb::Value(cheque_key + pad15(number)))) {
      failure = kChequeExists;
      throw xb::Break();
    }
    const bool as_stored = stored && stored->as_stored;
    // Worked out before the journal starts, because the bank line is posted first and must already
    // include the correction for the lines that follow.
    const double rounding = as_stored ? 0 : REDONDEO(doc, rate);
    const bool doble = !as_stored && a.FieldGet("DOBLE_CONT").number_or(0) == 1;
    const std::string moneda = a.FieldGet("MONEDA").text_or("");
    const std::string moneda_con = t_->negocios->FieldGet("MONEDA_CON").text_or("");
    // A stored cheque keeps the payee saved with it, even if the supplier's record has changed
    // since.
    const std::string payee = stored ? stored->payee : payee_of(doc);
    const std::string comment = first_line(doc.descrip);

    // Engaged exactly when `detalle` is true; the later uses of `journal` sit under the same
    // condition and rely on it.
    std::optional<CONTA_TRANSACTION> journal;
    if (detalle) {
      // A stored cheque's lines may carry analysis splits, which the entry splits too.
      journal.emplace(t_->enc_as, t_->det_as, stored ? TableRef(payables_->det_as2) : nullptr, t_->negocios,
                      "04", doc.fecha, number);
      // With TIPO_LEYE at 1, number 1042 gives "Chk: 1042" padded on the right; otherwise the
      // payee leads, as in "Proveedor A (Chk: 1042)".
      const std::string legend =
          t_->f_cheque->FieldGet("TIPO_LEYE").number_or(0) == 1
              ? "Chk: " + pad15(number)
              : xb::alltrim(payee) + " (Chk: " + xb::alltrim(number) + ")";
      const std::string link1 = a.FieldGet("ASIENTO1").text_or("");
      if (doble) {
        // The two bank lines add up to the converted amount plus the rounding. For 10.05 at 3.333
        // the converted amount is 33.50; counterpart lines of 5.02 and 5.03 convert to 16.73 and
        // 16.76, so the rounding is -0.01. ASIENTO1 gets 23.44 and ASIENTO3 10.05, together 33.49
        // like the lines. The amounts are already converted, hence the rate of 1.
        journal->PROC_LIGA(link1, xb::round(doc.monto * rate, 2) - xb::round(doc.monto, 2) + rounding,
                           moneda_con, 1, legend, false, std::nullopt, "", "", rate2);
        journal->PROC_LIGA(a.FieldGet("ASIENTO3").text_or(""), xb::round(doc.monto, 2), moneda_con,
                           1, legend, false, std::nullopt, "", "", rate2);
      } else {
        journal->PROC_LIGA(link1, xb::round(doc.monto + rounding, 2), moneda, rate, legend, false,
                           std::nullopt, "", "", rate2);
      }
    }
    {
      // The block ends the life of the NewRecord, so the header record is finished with before the
      // lines are written.
      const data::NewRecord added(t_->enc_cheq);
      WDBTable& e = object_of(t_->enc_cheq);
      e.FieldPut("NEGOCIO", xb::Value(XU_COMP));
      put_header(e, doc, number, XTIME(), payee);
      e.FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
      e.FieldPut("INFO_USER", xb::Value(data::info_user()));
      e.FieldPut("NULO", xb::Value(" "));
      e.FieldPut("ENTREGADO", xb::Value(0));
      e.FieldPut("F_CAMBIO", xb::Value(doc.f_cambio));
      e.FieldPut("PLANILLA", xb::Value(doc.planilla));
    }
    step(IssueStep::ChequeWritten);

    std::vector<bankbook::MovementLine> movement_lines;
    if (detalle) {
      for (const ChequeLine& l : doc.lines) {
        if (l.deleted || !has_account(l)) continue;
        // A blank line comment falls back to the first line of the cheque's description, and a
        // blank line description to that comment, so journal and bank book get a text wherever
        // either one exists.
        const std::string line_comment = xb::alltrim(l.comentario).empty() ? comment : l.comentario;
        {
          const data::NewRecord added(t_->det_cheq);
          WDBTable& d = object_of(t_->det_cheq);
          put_line(d, doc, number, l, line_comment, true);
          d.FieldPut("DESCRIP", xb::Value(xb::alltrim(l.descrip).empty() ? line_comment : l.descrip));
          d.FieldPut("CUENTA_FAC", xb::Value(l.cuenta_fac));
          d.FieldPut("C_PAGO", xb::Value(l.c_pago));
        }
        std::vector<bankbook::MovementSplit> splits;
        if (stored) splits = stored->copy_splits(l, number);
        // With double accounting the amounts go in converted, in the accounting currency at rate
        // 1; otherwise as they stand, in the account's currency with the real rate. The returned
        // index ties the analysis splits to this journal line; without one the splits are not
        // posted.
        const std::optional<int> index =
            doble ? journal->PROC_DET1(l.cuenta_con, xb::round(l.debito * rate, 2),
                                       xb::round(l.credito * rate, 2), moneda_con, 1, line_comment,
                                       journal_index(l), std::nullopt, l.partida, l.c_costo, payee,
                                       rate2, l.eje)
                  : journal->PROC_DET1(l.cuenta_con, xb::round(l.debito, 2), xb::round(l.credito, 2),
                                       moneda, rate, line_comment, journal_index(l), std::nullopt,
                                       l.partida, l.c_costo, payee, rate2, l.eje);
        // The splits enter the journal as their line does: in the accounting currency with double
        // accounting, else as they stand.
        const double split_rate = doble ? rate : 1;
        for (const bankbook::MovementSplit& sp : splits) {
          if (!index) break;
          journal->PROC_DET2(sp.c_analiza, sp.codigo, xb::round(sp.debito * split_rate, 2),
                             xb::round(sp.credito * split_rate, 2), *index);
        }
        // Both tables get the same amounts, codes and cost centre; DET_CHE4 also holds the date
        // and the ledger account.
        for (const TableRef& table : {TableRef(t_->det_che3), TableRef(t_->det_che4)}) {
          const data::NewRecord added(table);
          WDBTable& f = *table;
          put_amounts(f, doc, number, l);
          f.FieldPut("C_COSTO", xb::Value(l.c_costo));
          if (table == TableRef(t_->det_che4)) {
            f.FieldPut("FECHA", xb::Value(doc.fecha));
            f.FieldPut("CUENTA_CON", xb::Value(l.cuenta_con));
          }
        }
        // The bank book gets the unconverted amounts, unlike the journal. The splits are moved
        // away here, so this has to follow the loop that posts them to the journal.
        movement_lines.push_back({l.cuenta_con, l.debito, l.credito, "", line_comment, number,
                                  l.partida, l.eje, l.flujo, l.c_costo, l.index_n, std::move(splits)});
      }
      // The overruns the approval let through are logged with the cheque, in its transaction.
      if (budget && budget->xAutoriza) {
        // Comes after the journal lines because the log entry carries the type and number of the
        // journal entry.
        budget->SAVE_SOBREGIRO(number, comment, "Emisión Cheque " + xb::alltrim(number), journal->GET_TIPO(),
                               journal->GET_ASIENTO());
      }
      journal->CLOSE_TRANSACTION();
    }
    step(IssueStep::JournalClosed);

    // Sought again, so that the withdrawal goes to this cheque's account wherever the steps above
    // left the table.
    seek_account(doc.banco, doc.cuenta);
    bankbook::post_to_account_balance(t_->cuen_lib, bankbook::kWithdrawal, doc.monto);

    const std::string concept_code = t_->f_cheque->FieldGet("LIB_BANCO").text_or("");
    // Called for its position: it leaves CONCEPT5 on the cheque concept, whose LEE_CAMBIO and
    // DESCRIP are read next.
    bankbook::concept_type(t_->concept5, concept_code);
    WDBTable& c = object_of(t_->concept5);
    const bool typed_rates = c.FieldGet("LEE_CAMBIO").number_or(0) == 1;
    bankbook::Movement movement;
    movement.banco = doc.banco;
    movement.cuenta = doc.cuenta;
    movement.fecha = doc.fecha;
    movement.hora = XTIME();
    movement.concepto = concept_code;
    movement.descrip = xb::alltrim(xb::left(c.FieldGet("DESCRIP").text_or(""), 20)) + " #" +
                       xb::alltrim(number) + " a:" + xb::left(payee, 25);
    movement.documento = number;
    movement.cheque = number;
    movement.hecho_por = doc.hecho_por;
    movement.monto = doc.monto;
    // LEE_CAMBIO at 1 records the rates as typed on the document, otherwise the effective ones.
    // The month's rate is the effective one in both cases.
    movement.cambio = typed_rates ? doc.cambio : rate;
    movement.cambio2 = typed_rates ? doc.cambio2 : rate2;
    movement.month_rate = rate;
    bankbook::MovementTables bank_book = t_->bank_book();
    // Only a stored cheque can bring analysis splits, so the bank book's splits table is handed
    // over just for it.
    if (stored) bank_book.splits = payables_->det_lib2;
    try {
      bankbook::TRANSACCION(bank_book, movement, movement_lines);
    } catch (const bankbook::NumberInUse&) {
      // Caught here only to choose the message; the rethrow reaches the outer handlers and the
      // rollback.
      failure = kChequeExists;
      throw;
    }
    if (stored) {
      // Runs before the commit, so a pending cheque disappears in the same transaction that
      // creates the issued one: there are never both, nor neither.
      stored->finish(number);
      step(IssueStep::StoredDeleted);
    }
    if (!transaction.commit()) {
      refuse(kIssueFailed, "Error", std::nullopt);
      return {StoredResult::Failed, ""};
    }
    return {StoredResult::Issued, number};
  } catch (const bankbook::MissingSeries& missing) {
    // The handlers after this one are empty because `failure` already holds the text to show.
    failure = missing_series_text(missing.field);
  } catch (const bankbook::NumberInUse&) {
  } catch (const xb::Break&) {
  } catch (const std::exception&) {
  }
  // Everything as it was before the message is read.
  transaction.rollback();
  // No message for a cheque that is gone; the result tells the caller, who can refresh its list.
  if (gone) return {StoredResult::Gone, ""};
  refuse(failure, "Error", std::nullopt);
  return {StoredResult::Failed, ""};
}

std::optional<std::string> ChequePosting::PROCESS_PEND(ChequeDocument& doc) {
  return save_pending(doc, pending_family());
}

std::optional<std::string> ChequePosting::PROCESS_REGULAR(ChequeDocument& doc) {
  return save_pending(doc, regular_family());
}

namespace {

// The key of a stored header: company, bank, account and number.
std::string stored_key(WDBTable& h) {
  // Built from the record itself in the layout of the index keys: four parts of 15 characters. It
  // also serves as an identity, compared later to see that the record still holds the same cheque.
  return pad15(h.FieldGet("NEGOCIO").text_or("")) + pad15(h.FieldGet("BANCO").text_or("")) +
         pad15(h.FieldGet("CUENTA").text_or("")) + pad15(h.FieldGet("CHEQUE").text_or(""));
}

std::string split_key(const std::string& cheque_key, int index_n) {
  // The index follows the cheque's key as a number of width 10, right-aligned: index 3 becomes
  // nine blanks and a 3.
  return cheque_key + xb::str(double(index_n), 10, 0);
}

}  // namespace

// Fills a document from a stored header and its lines. False means that the record number is out
// of range, or that the record is deleted or belongs to another company. On success the header
// table stands on the record, which issue_stored relies on to build its key.
bool ChequePosting::load_stored(const PendingFamily& family, std::uint32_t n_rec,
                                ChequeDocument& doc, std::string& payee) {
  WDBTable& h = *family.header;
  if (n_rec == 0 || n_rec > h.LastRec()) return false;
  h.GoTo(n_rec);
  if (h.Eof() || h.table().deleted() || pad15(h.FieldGet("NEGOCIO").text_or("")) != data::company_key())
    return false;
  const auto text = [&](WDBTable& t, std::string_view f) { return t.FieldGet(f).text_or(""); };
  doc = {};
  doc.mode = Mode::New;
  // Today's date, not the stored one: the cheque is dated the day it is issued, and VALIDAR tests
  // that date against the active period.
  doc.fecha = XDATE();
  doc.banco = xb::rtrim(text(h, "BANCO"));
  doc.cuenta = xb::rtrim(text(h, "CUENTA"));
  doc.proveedor = xb::rtrim(text(h, "PROVEEDOR"));
  doc.hecho_por = xb::rtrim(text(h, "HECHO_POR"));
  doc.nom_provee = xb::rtrim(text(h, "NOM_PROVEE"));
  doc.monto = h.FieldGet("MONTO").number_or(0);
  doc.descrip = text(h, "DESCRIP");
  doc.cambio = h.FieldGet("CAMBIO").number_or(1);
  doc.cambio2 = h.FieldGet("CAMBIO2").number_or(0);
  doc.f_cambio = h.FieldGet("F_CAMBIO").date_or(xb::Date{});
  doc.planilla = xb::rtrim(text(h, "PLANILLA"));
  payee = doc.nom_provee;
  WDBTable& d = *family.lines;
  for (const std::uint32_t recno : data::records_under(d.table(), stored_key(h))) {
    d.GoTo(recno);
    ChequeLine l;
    l.cuenta_con = xb::rtrim(text(d, "CUENTA_CON"));
    l.debito = d.FieldGet("DEBITO").number_or(0);
    l.credito = d.FieldGet("CREDITO").number_or(0);
    l.partida = xb::rtrim(text(d, "PARTIDA"));
    l.eje = xb::rtrim(text(d, "EJE"));
    l.flujo = xb::rtrim(text(d, "FLUJO"));
    if (family.cost_centre) l.c_costo = xb::rtrim(text(d, "C_COSTO"));
    l.comentario = xb::rtrim(text(d, "COMENTARIO"));
    l.movimiento = xb::rtrim(text(d, "MOVIMIENTO"));
    // Kept because the line's analysis splits are found by this index under the cheque's key.
    l.index_n = int(d.FieldGet("INDEX_N").number_or(0));
    l.descrip = xb::rtrim(text(d, "DESCRIP"));
    l.cuenta_fac = xb::rtrim(text(d, "CUENTA_FAC"));
    l.c_pago = xb::rtrim(text(d, "C_PAGO"));
    doc.lines.push_back(std::move(l));
  }
  // Puts the header back on the cheque after the walk through its lines.
  h.GoTo(n_rec);
  return true;
}

// Expects to run inside the caller's transaction, with the header table standing on the cheque to
// delete. Splits and lines go first, found by the cheque's key, and the header last.
void ChequePosting::delete_stored(const PendingFamily& family, const std::string& banco,
                                  const std::string& cuenta, const std::string& number) {
  const std::string key = data::company_key() + pad15(banco) + pad15(cuenta) + pad15(number);
  // The position is remembered here and restored before the header is deleted, so the deletion
  // cannot fall on another record.
  const std::uint32_t header = family.header->RecNo();
  for (const TableRef& table : {family.splits, family.lines}) {
    for (const std::uint32_t recno : data::records_under(table->table(), key)) {
      table->GoTo(recno);
      const data::RecordLock lock(table);
      table->Delete();
    }
  }
  family.header->GoTo(header);
  const data::RecordLock lock(family.header);
  family.header->Delete();
}

// Turns a stored cheque into a document plus the callbacks issue() needs. The callbacks capture
// local variables by reference, which holds because issue() calls them before this method returns.
StoredIssue ChequePosting::issue_stored(const PendingFamily& family, std::uint32_t n_rec,
                                        bool pending) {
  const data::KeepArea keep;
  ChequeDocument doc;
  Stored stored;
  if (!load_stored(family, n_rec, doc, stored.payee)) return {StoredResult::Gone, ""};
  WDBTable& h = *family.header;
  const std::string key = stored_key(h);
  // Kept apart because the issued cheque gets a new number from another series: a cheque stored as
  // 57 may be issued as 1042, and its stored rows are still found under 57.
  const std::string old_number = h.FieldGet("CHEQUE").text_or("");
  if (!payables_) payables_ = std::make_unique<Payables>();
  if (pending && !payables_->payables) payables_->payables = std::make_unique<PayablesTables>();
  stored.still_there = [&] {
    h.GoTo(n_rec);
    const data::RecordLock lock(family.header);  // released when the transaction ends
    // The key is compared as well as the deleted mark: a record that now carries another bank,
    // account or number is no longer the cheque that was loaded.
    return !h.table().deleted() && stored_key(h) == key;
  };
  // Copies the line's splits to DET_CHE2 under the new number and returns them, so that issue()
  // can post the same splits to the journal and the bank book without reading them again.
  stored.copy_splits = [&](const ChequeLine& l, const std::string& number) {
    std::vector<bankbook::MovementSplit> copied;
    WDBTable& from = *family.splits;
    for (const std::uint32_t recno : data::records_under(from.table(), split_key(key, l.index_n))) {
      from.GoTo(recno);
      const data::NewRecord added(payables_->det_che2);
      WDBTable& to = object_of(payables_->det_che2);
      for (const char* f : {"NEGOCIO", "INDEX_N", "C_ANALIZA", "CODIGO", "DEBITO", "CREDITO",
                            "BANCO", "CUENTA"}) {
        to.FieldPut(f, from.FieldGet(f));
      }
      // Left out of the list above because it is the one field that changes: the splits hold the
      // cheque's number in MOVIMIENTO.
      to.FieldPut("MOVIMIENTO", xb::Value(number));
      copied.push_back({xb::rtrim(from.FieldGet("C_ANALIZA").text_or("")),
                        xb::rtrim(from.FieldGet("CODIGO").text_or("")), from.FieldGet("DEBITO").number_or(0),
                        from.FieldGet("CREDITO").number_or(0)});
    }
    return copied;
  };
  stored.as_stored = !pending;
  stored.finish = [&](const std::string& number) {
    // A recurring template stays as it is after an issue, so it can be issued again.
    if (!pending) return;
    seek_account(doc.banco, doc.cuenta);
    const std::string moneda = t_->cuen_lib->FieldGet("MONEDA").text_or("");
    // CXP is set to 1 on the new cheque only when CREAR_ABONO returns true and the cheque is
    // found.
    if (CREAR_ABONO(*payables_->payables, old_number, number, doc.monto, moneda, doc.proveedor) &&
        t_->enc_cheq->Seek(xb::Value(data::company_key() + pad15(doc.banco) + pad15(doc.cuenta) +
                                     pad15(number)))) {
      const data::RecordLock lock(t_->enc_cheq);
      t_->enc_cheq->FieldPut("CXP", xb::Value(1));
    }
    // delete_stored takes the header from the table's current position, so the table is placed on
    // the stored cheque first.
    h.GoTo(n_rec);
    delete_stored(family, doc.banco, doc.cuenta, old_number);
  };
  return issue(doc, &stored);
}

StoredIssue ChequePosting::ISSUE_PENDING(std::uint32_t n_rec) {
  return issue_stored(pending_family(), n_rec, true);
}

StoredIssue ChequePosting::ISSUE_REGULAR(std::uint32_t n_rec) {
  return issue_stored(regular_family(), n_rec, false);
}

// Deletes a stored cheque in a transaction of its own. False covers a bad record number, a cheque
// already deleted or changed, and a failed write; no message is shown here.
bool ChequePosting::delete_family(const PendingFamily& family, std::uint32_t n_rec) {
  const data::KeepArea keep;
  WDBTable& h = *family.header;
  if (n_rec == 0 || n_rec > h.LastRec()) return false;
  h.GoTo(n_rec);
  if (h.table().deleted()) return false;
  const std::string key = stored_key(h);
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  try {
    h.GoTo(n_rec);
    const data::RecordLock lock(family.header);
    // The key was read before the lock. Another workstation may have deleted or renumbered the
    // cheque in between, and then nothing is deleted.
    if (h.table().deleted() || stored_key(h) != key) throw xb::Break();
    delete_stored(family, h.FieldGet("BANCO").text_or(""), h.FieldGet("CUENTA").text_or(""),
                  h.FieldGet("CHEQUE").text_or(""));
    return transaction.commit();
  } catch (const xb::Break&) {
  } catch (const std::exception&) {
  }
  transaction.rollback();
  return false;
}

bool ChequePosting::DELETE_PENDING(std::uint32_t n_rec) { return delete_family(pending_family(), n_rec); }

bool ChequePosting::DELETE_REGULAR(std::uint32_t n_rec) { return delete_family(regular_family(), n_rec); }

// Saves a new stored cheque or changes an existing one, and returns its number. A document opened
// from the other family is turned away, because its record number would point into the wrong
// table. The journal, the balance and the bank book are not touched; that waits for the issue.
std::optional<std::string> ChequePosting::save_pending(ChequeDocument& doc,
                                                       const PendingFamily& family) {
  const Mode own_mode = family.header == TableRef(t_->penc_che) ? Mode::Pending : Mode::Recurring;
  if (doc.mode != Mode::New && doc.mode != own_mode) return std::nullopt;
  const data::KeepArea keep;
  if (!VALIDAR(doc)) return std::nullopt;
  seek_account(doc.banco, doc.cuenta);
  const bool detalle = xb::alltrim(t_->cuen_lib->FieldGet("DETALLE").text_or("")) == "S";
  if (detalle && !CHECK_SUMAS(doc)) {
    refuse(kSumsDiffer, "Advertencia", std::nullopt);
    return std::nullopt;
  }
  const std::string company = data::company_key();
  WDBTable& h = *family.header;
  data::Transaction transaction;
  if (!transaction.ok()) return std::nullopt;
  std::string failure;
  try {
    std::string number;
    // Optionals, because either the append or the lock must outlive its branch and last until
    // put_header has written the header.
    std::optional<data::NewRecord> added;
    std::optional<data::RecordLock> locked;
    if (doc.mode == Mode::New) {
      // Stored cheques are numbered from the account's SERIAL; SERIAL_IMP is drawn on only when a
      // cheque is issued.
      number = bankbook::take_account_number(t_->cuen_lib, "SERIAL");
      if (h.Seek(xb::Value(company + pad15(doc.banco) + pad15(doc.cuenta) + pad15(number)))) {
        failure = "El cheque ya se encuentra definido. Modifique el consecutivo.";
        throw xb::Break();
      }
      added.emplace(family.header);
      h.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    } else {
      h.GoTo(doc.n_rec);
      number = h.FieldGet("CHEQUE").text_or("");
      const std::string old_bank = h.FieldGet("BANCO").text_or("");
      const std::string old_account = h.FieldGet("CUENTA").text_or("");
      // Numbers belong to an account, so a cheque moved to another one takes a number there and
      // hands its old one to CANCEL_SERIAL. The old number is saved first, because the splits are
      // still filed under it.
      if (pad15(old_bank) != pad15(doc.banco) || pad15(old_account) != pad15(doc.cuenta)) {
        const std::string old_number = number;
        number = bankbook::take_account_number(t_->cuen_lib, "SERIAL");
        WDBTable& old = object_of(t_->cuen_lib2);
        if (old.Seek(xb::Value(company + pad15(old_bank) + pad15(old_account)))) {
          CANCEL_SERIAL(nullptr, xb::alltrim(old.FieldGet("SERIAL").text_or("")), old_number);
        }
        // The analysis splits follow their lines to the new account and number.
        for (const std::uint32_t recno :
             data::records_under(family.splits->table(),
                           company + pad15(old_bank) + pad15(old_account) + pad15(old_number))) {
          family.splits->GoTo(recno);
          const data::RecordLock lock(family.splits);
          family.splits->FieldPut("BANCO", xb::Value(doc.banco));
          family.splits->FieldPut("CUENTA", xb::Value(doc.cuenta));
          family.splits->FieldPut("MOVIMIENTO", xb::Value(number));
        }
      }
      // The lock applies to the record the table stands on, so the position is set before locking.
      h.GoTo(doc.n_rec);
      locked.emplace(family.header);
    }
    put_header(h, doc, number, XTIME(true), payee_of(doc));
    // The header's append or lock ends here, before the lines are written.
    added.reset();
    locked.reset();

    WDBTable& d = *family.lines;
    // Taken by value, so that marking a line deleted below does not change the form's document.
    for (ChequeLine l : doc.lines) {
      // An account without detail keeps no lines: stored ones are deleted, and new ones are never
      // written. This is what happens when a cheque moves from an account with DETALLE "S" to one
      // without.
      if (!detalle) l.deleted = true;
      if (l.deleted) {
        // A line that was never stored has nothing to delete.
        if (doc.mode == Mode::New || l.recno == 0) continue;
        d.GoTo(l.recno);
        // Its analysis splits go with the line.
        for (const std::uint32_t recno :
             data::records_under(family.splits->table(),
                           company + pad15(doc.banco) + pad15(doc.cuenta) + pad15(number) +
                               xb::str(double(d.FieldGet("INDEX_N").number_or(0)), 10, 0))) {
          family.splits->GoTo(recno);
          const data::RecordLock lock(family.splits);
          family.splits->Delete();
        }
        d.GoTo(l.recno);
        const data::RecordLock lock(family.lines);
        d.Delete();
        continue;
      }
      if (!has_account(l)) continue;
      // Exactly one of the two is engaged: an append for a line with no record yet, a lock for a
      // stored one. It lasts until the end of the iteration, so it covers put_line.
      std::optional<data::NewRecord> new_line;
      std::optional<data::RecordLock> stored_line;
      if (doc.mode == Mode::New || l.recno == 0) {
        new_line.emplace(family.lines);
      } else {
        d.GoTo(l.recno);
        stored_line.emplace(family.lines);
      }
      // The comment is saved as typed, even when blank; the fallback to the cheque's description
      // is applied when it is issued.
      put_line(d, doc, number, l, l.comentario, family.cost_centre);
    }
    if (!transaction.commit()) {
      refuse(kIssueFailed, "Error", std::nullopt);
      return std::nullopt;
    }
    return number;
  } catch (const bankbook::MissingSeries& missing) {
    failure = missing_series_text(missing.field);
  } catch (const xb::Break&) {
  } catch (const std::exception&) {
  }
  transaction.rollback();
  // An empty text means that the failure had no explanation of its own, so the general one is
  // shown. The rollback has already run, so no records stay locked while the message is read.
  refuse(failure.empty() ? std::string(kIssueFailed) : failure, "Error", std::nullopt);
  return std::nullopt;
}

}  // namespace cheques
