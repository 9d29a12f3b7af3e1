/*
 * Turns a bank movement document into stored rows, either posted with a journal entry or pending
 * for later. PROCESS_ASIENTO and PROCESS_HIST go through post, which validates, fills a Plan and
 * hands it to write_posting. PROCESS_PEND saves a pending document; PASAR_HISTORICO reads such
 * rows back, posts them through the same write_posting and deletes them. The methods share the
 * handles in Tables and depend on where each record pointer stands, so the seeks before field
 * reads matter. The rows are written inside a transaction.
 */
#include "app/bankbook/movement_posting.h"

#include <cmath>
#include <exception>

#include "app/bankbook/line_checks.h"
#include "app/bankbook/movement_writer.h"
#include "app/bankbook/running_balance.h"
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

namespace bankbook {

namespace {

using data::MessageIcon;

std::string pad15(std::string_view s) { return xb::padr(s, 15); }

using data::first_line;

// The sum check, the rounding and the writing share this test, so they work on the same set of
// lines: not deleted and with a counterpart account.
bool posted_line(const MovementDocLine& l) {
  return !l.deleted && !xb::alltrim(l.cuenta_con).empty();
}

// The journal line's index request: 0 would ask for index 0 itself.
int journal_index(int index_n) { return index_n != 0 ? index_n : -1; }

// Money is compared as whole cents because sums of doubles drift: 0.1 + 0.2 is not exactly 0.3,
// yet both give 30.
long long cents(double amount) { return std::llround(xb::round(amount, 2) * 100); }

WDBTable& object_of(const data::ScopedTable& table) { return *static_cast<const TableRef&>(table); }

// An analysis split of a pending line, posted with it.
struct Split {
  // Ties the split to the document line that carries the same index_n.
  int index_n = 0;
  std::string c_analiza, codigo;
  double debito = 0, credito = 0;
};

}  // namespace

std::string missing_series_text(const std::string& field) {
  return "No se encuentra definida la serie de números " + field + " de la cuenta";
}

// Tests the month first, then the year. With OBLIGA_MES at 1 the first mismatch refuses; otherwise
// it is put as a question, and a no, or a form without an ask callback, refuses. With March 2024
// active, a date in April 2024 raises one question, and one in April 2023 raises a second if the
// first is accepted. An empty date passes here, and VALIDAR turns it away later.
bool active_period_allows(WDBTable& settings, xb::Date date, const MovementForm& form) {
  if (date.empty()) return true;
  const bool enforce = settings.FieldGet("OBLIGA_MES").number_or(0) == 1;
  static const char* const kMonth = "El movimiento a procesar se encuentra fuera del mes activo del módulo";
  static const char* const kYear = "El movimiento a procesar se encuentra fuera del año activo del módulo";
  const std::pair<bool, const char*> periods[] = {
      {xb::month(date) != int(settings.FieldGet("MES").number_or(0)), kMonth},
      {xb::year(date) != int(settings.FieldGet("ANHO").number_or(0)), kYear},
  };
  for (const auto& [outside, text] : periods) {
    if (!outside) continue;
    if (enforce) {
      data::show_message({text, "Error", MessageIcon::Stop});
      if (form.focus) form.focus(MovementField::Date);
      return false;
    }
    const data::Message question{std::string(text) + "\r¿Desea Procesarlo?", "Advertencia", MessageIcon::Warning};
    if (!form.ask || !form.ask(question)) return false;
  }
  return true;
}

// Both ends are included and counted in days from today. With R_INICIO 5 and R_FINAL 2, a date
// from five days ago up to two days ahead passes. The caller must have placed concept_row on the
// concept.
bool date_in_concept_range(WDBTable& concept_row, xb::Date date) {
  const long today = XDATE().day;
  return date.day >= today - long(concept_row.FieldGet("R_INICIO").number_or(0)) &&
         date.day <= today + long(concept_row.FieldGet("R_FINAL").number_or(0));
}

// Returns an empty string when the document number may be used, otherwise the text to show. The
// lookup runs only if the concept both reads a document number and asks for the check, and a blank
// number is not looked up.
std::string document_refusal(WDBTable& concept_row, const TableRef& movements, const std::string& banco,
                             const std::string& cuenta, const std::string& documento) {
  if (concept_row.FieldGet("CHECK_DOC").number_or(0) != 1 || concept_row.FieldGet("LEE_DOC").number_or(0) != 1 ||
      xb::alltrim(documento).empty())
    return "";
  const data::KeepArea keep;
  dbf::Table& e = movements->table();
  // The lookup by document number needs another order than the one the table was opened with, so
  // it is switched for this scope.
  const data::KeepOrder order(e, "ENC_LIB23");
  if (!e.seek(xb::Value(data::company_key() + pad15(banco) + pad15(cuenta) + pad15(documento)))) return "";
  return "El número de documento digitado ya se encuentra registado en otro movmiento:\r\nMovimiento:" +
         xb::alltrim(e.get("MOVIMIENTO").text_or(""));
}

// The handles are opened together and stay open as long as the MovementPosting. Their record
// pointers are shared state: a seek made by one method is what the next method reads from.
struct MovementPosting::Tables {
  data::ScopedTable negocios{USE(nullptr, "NEGOCIOS", "NEGOCIOS")};
  data::ScopedTable f_cheque{USE(nullptr, "F_CHEQUE", "F_CHEQUE")};
  data::ScopedTable entida{USE(nullptr, "ENTIDA", "ENTIDA")};
  data::ScopedTable cuen_lib{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  // A second handle on CUEN_LIB, so that PROCESS_PEND can look up the old account while cuen_lib
  // keeps standing on the new one.
  data::ScopedTable cuen_lib2{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  data::ScopedTable hechopor{USE(nullptr, "HECHOPOR", "HECHOPOR")};
  data::ScopedTable concept5{USE(nullptr, "CONCEPT5", "CONCEPT5")};
  data::ScopedTable ligas{USE(nullptr, "LIGAS", "LIGA4")};
  data::ScopedTable cuentas{USE(nullptr, "CUENTAS", "CUENTAS")};
  data::ScopedTable partidas{USE(nullptr, "PARTIDAS", "PARTIDA2")};
  data::ScopedTable det_par2{USE(nullptr, "DET_PAR2", "DET_PAR22")};
  data::ScopedTable flujos{USE(nullptr, "FLUJOS", "FLUJOS")};
  data::ScopedTable det_cc{USE(nullptr, "DET_CC", "DET_CC2")};
  data::ScopedTable t_cambio{USE(nullptr, "T_CAMBIO", "T_CAMB2")};
  data::ScopedTable penc_li{USE(nullptr, "PENC_LI", "PENC_LI")};
  data::ScopedTable pdet_li{USE(nullptr, "PDET_LI", "PDET_LI")};
  data::ScopedTable pdet_li2{USE(nullptr, "PDET_LI2", "PDET_LI2")};
  data::ScopedTable enc_lib{USE(nullptr, "ENC_LIB", "ENC_LIB")};
  data::ScopedTable det_lib{USE(nullptr, "DET_LIB", "DET_LIB")};
  data::ScopedTable det_lib2{USE(nullptr, "DET_LIB2", "DET_LIB2")};
  data::ScopedTable det_lib3{USE(nullptr, "DET_LIB3", "DET_LIB3")};
  data::ScopedTable det_lib4{USE(nullptr, "DET_LIB4", "DET_LIB4")};
  data::ScopedTable mes_lib4{USE(nullptr, "MES_LIB4", "MES_LIB4")};
  data::ScopedTable enc_as{USE(nullptr, "ENC_AS", "ENC_AS4")};
  data::ScopedTable det_as{USE(nullptr, "DET_AS", "DET_AS5")};
  data::ScopedTable det_as2{USE(nullptr, "DET_AS2", "DET_AS2")};

  // Passes on the same handles rather than new ones, so the writer's seeks may move pointers that
  // this class relies on.
  MovementTables bank_book() const {
    return {concept5, cuen_lib, enc_lib, det_lib, det_lib3, det_lib4, mes_lib4, det_lib2};
  }
};

// How one posting writes: what the menu form, the reconciliation and the pending run differ in.
struct MovementPosting::Plan {
  bool detalle = false;
  bool doble = false;          // double accounting (menu form and pending run only)
  bool reconciliation = false; // one link, unrounded amounts, no cost centres
  double rate = 1, rate2 = 0;  // effective rates
  double cambio = 0, cambio2 = 0;  // the rates stored in the header
  // Comes from REDONDEO and is added to the first link's amount; it stays 0 for an account without
  // detail and in a reconciliation.
  double rounding = 0;
  // The posting date: the document's own in post, today's in the pending run.
  xb::Date fecha;
  std::string descrip;
  bool pending = false;        // the pending run: the bank side's legend names the number
  std::vector<Split> splits;   // the pending lines' analysis splits
  // Borrowed from a local of post, so it must not outlive that call; null when nothing is over
  // budget.
  const masters::CHK_PRES* budget = nullptr;  // the approved overruns to log
};

// Places negocios and f_cheque on the company's record once. Later code reads their fields without
// seeking again, so nothing may move these two handles.
MovementPosting::MovementPosting(MovementForm form) : form_(std::move(form)) {
  const data::KeepArea keep;
  t_ = std::make_unique<Tables>();
  t_->negocios->Seek(xb::Value(data::company_key()));
  t_->f_cheque->Seek(xb::Value(data::company_key()));
}

MovementPosting::~MovementPosting() = default;

// The title picks the icon: "Error" gives the stop sign, anything else the warning. The focus
// moves after the message call, and only if the form supplied a focus callback.
void MovementPosting::refuse(const std::string& text, const std::string& title,
                             std::optional<MovementField> focus) {
  data::show_message({text, title, title == "Error" ? MessageIcon::Stop : MessageIcon::Warning});
  if (focus && form_.focus) form_.focus(*focus);
}

// Leaves cuen_lib on the account when it is found. Callers use it for that position as much as for
// the answer.
bool MovementPosting::seek_account(const std::string& banco, const std::string& cuenta) {
  return t_->cuen_lib->Seek(xb::Value(data::company_key() + pad15(banco) + pad15(cuenta)));
}

// Stops at the first failing test, with one message and the focus on the field at fault. On
// success cuen_lib stands on the account and concept5 on the concept. Post and PROCESS_PEND both
// start with it, so a rule added here applies to pending documents too.
bool MovementPosting::VALIDAR(const MovementDocument& doc) {
  const data::KeepArea keep;
  if (doc.conciliar) {
    // A reconciliation is held to the open accounting period, other documents to the module's
    // active month and year. An empty date gets past both tests and is refused further down.
    if (!doc.fecha.empty() &&
        !data::date_in_open_period(doc.fecha, data::current_period(XU_COMP))) {
      refuse("El movimiento no se puede procesar pues se encuentra\r\nfuera del periódo contable",
             "Advertencia", MovementField::Date);
      return false;
    }
  } else if (!active_period_allows(object_of(t_->f_cheque), doc.fecha, form_)) {
    return false;
  }
  if (xb::alltrim(doc.banco).empty() ||
      !t_->entida->Seek(xb::Value(data::company_key() + pad15(doc.banco)))) {
    refuse("Verifique el código de Banco ", "Error", MovementField::Bank);
    return false;
  }
  if (xb::alltrim(doc.cuenta).empty() || !seek_account(doc.banco, doc.cuenta)) {
    refuse("Verifique el código de la Cuenta", "Error", MovementField::Account);
    return false;
  }
  // concept_type is called as much for its side effect as for its answer: it places concept5,
  // whose flags the following tests read.
  if (xb::alltrim(doc.concepto).empty() || !concept_type(t_->concept5, doc.concepto)) {
    refuse("Verifique el código del Concepto", "Error", MovementField::Concept);
    return false;
  }
  WDBTable& c = object_of(t_->concept5);  // stands on the concept now
  if (xb::alltrim(doc.hecho_por).empty() ||
      !t_->hechopor->Seek(xb::Value(data::company_key() + xb::padr(doc.hecho_por, 2)))) {
    refuse("Verifique el código del Campo Hecho por", "Error", MovementField::Typist);
    return false;
  }
  const bool reads_doc = c.FieldGet("LEE_DOC").number_or(0) == 1;
  if (reads_doc && xb::alltrim(doc.documento).empty()) {
    refuse("Falta definir el # de documento", "Error", MovementField::Document);
    return false;
  }
  // Rates are demanded only where the concept reads them, and the second one only if the company
  // has DOBLE_MON at 1.
  if (c.FieldGet("LEE_CAMBIO").number_or(0) == 1) {
    if (doc.cambio == 0) {
      refuse("Falta digitar el Tipo de Cambio", "Error", MovementField::Rate);
      return false;
    }
    if (t_->negocios->FieldGet("DOBLE_MON").number_or(0) == 1 && doc.cambio2 == 0) {
      refuse("Falta digitar el Tipo de Cambio #2", "Error", MovementField::Rate2);
      return false;
    }
  }
  if (doc.fecha.empty()) {
    refuse("Falta digitar la fecha de emisión del documento", "Error", MovementField::Date);
    return false;
  }
  // The concept's day range does not apply to a reconciliation.
  if (!doc.conciliar) {
    if (!date_in_concept_range(c, doc.fecha)) {
      refuse(kDateOutOfRange, "Error", MovementField::Date);
      return false;
    }
  }
  const std::string used = document_refusal(c, t_->enc_lib, doc.banco, doc.cuenta, doc.documento);
  if (!used.empty()) {
    refuse(used, "Error", MovementField::Document);
    return false;
  }
  return true;
}

// Answers whether the counterpart lines add up to the document's amount. A line that fails its own
// checks ends the loop with a message, and an unknown concept gives false. When a budget is
// passed, the lines are also added to it on the way, so over_budget has figures to judge
// afterwards.
bool MovementPosting::CHECK_SUMAS(const MovementDocument& doc, masters::CHK_PRES* budget) {
  const LinesCheckScope checking(form_.checking_lines);
  const data::KeepArea keep;
  const std::optional<int> type = concept_type(t_->concept5, doc.concepto);
  if (!type) return false;
  const LineCheckTables checks{t_->negocios, t_->cuentas, t_->partidas,
                               t_->det_par2,  t_->flujos,  t_->det_cc};
  const double rate = data::effective_rate(doc.cambio);
  double debits = 0, credits = 0;
  int row = 0;
  for (const MovementDocLine& l : doc.lines) {
    // Counted before the skip, so the row number in a refusal matches the position in doc.lines
    // even after deleted or blank rows.
    ++row;
    if (!posted_line(l)) continue;
    const std::string refusal =
        counterpart_line_refusal(checks, row, {l.cuenta_con, l.partida, l.eje, l.flujo, l.c_costo});
    if (!refusal.empty()) {
      refuse(refusal, "Error", MovementField::Grid);
      return false;
    }
    if (budget) budget->ADD_CUENTA(l.debito, l.credito, l.cuenta_con, rate);
    debits += l.debito;
    credits += l.credito;
  }
  // A withdrawal is balanced by debits and a deposit by credits. For a withdrawal of 100, lines
  // with a debit of 120 and a credit of 20 net to 100 and pass.
  const double net = *type == kWithdrawal ? debits - credits : credits - debits;
  return cents(doc.monto) == cents(net);
}

double MovementPosting::REDONDEO(const MovementDocument& doc, double rate) {
  const data::KeepArea keep;
  seek_account(doc.banco, doc.cuenta);
  WDBTable& a = object_of(t_->cuen_lib);
  const bool deposit = concept_type(t_->concept5, doc.concepto) == kDeposit;
  double debits = 0, credits = 0;
  // A link whose TIPO is 1 takes its amount as a debit, any other as a credit.
  const auto to_link_side = [&](std::string_view link_field, double amount) {
    // A link that cannot be found counts as a credit, like one whose TIPO is not 1.
    const bool debit =
        t_->ligas->Seek(xb::Value(data::company_key() + pad15(a.FieldGet(link_field).text_or("")))) &&
        t_->ligas->FieldGet("TIPO").number_or(0) == 1;
    (debit ? debits : credits) += amount;
  };
  const bool doble = a.FieldGet("DOBLE_CONT").number_or(0) == 1;
  if (doble) {
    // With double accounting the converted amount is split over two links: the part above the
    // original amount here, the original amount on the next line.
    to_link_side(deposit ? "ASIENTO2" : "ASIENTO1", xb::round(doc.monto * rate - doc.monto, 2));
    to_link_side(deposit ? "ASIENTO4" : "ASIENTO3", xb::round(doc.monto, 2));
  } else {
    to_link_side(deposit ? "ASIENTO2" : "ASIENTO1", xb::round(doc.monto, 2));
  }
  for (const MovementDocLine& l : doc.lines) {
    if (!posted_line(l)) continue;
    // The lines are converted only with double accounting, and rounded singly, because
    // write_posting sends them to the journal in that same form.
    debits += xb::round(doble ? l.debito * rate : l.debito, 2);
    credits += xb::round(doble ? l.credito * rate : l.credito, 2);
  }
  return debits - credits;
}

std::optional<std::string> MovementPosting::PROCESS_ASIENTO(MovementDocument& doc) {
  return post(doc, doc.conciliar);
}

// Takes reconciliation documents only; others give an empty result without a message.
std::optional<std::string> MovementPosting::PROCESS_HIST(MovementDocument& doc) {
  if (!doc.conciliar) return std::nullopt;
  return post(doc, true);
}

// The common path for a new document: validate, check the sums, the funds and the number, settle
// rates and budget approval, then write. The result is the movement's number, or nothing when it
// was refused. An existing document is not accepted here; the pending run calls write_posting by
// itself.
std::optional<std::string> MovementPosting::post(MovementDocument& doc, bool reconciliation) {
  if (doc.mode != MovementMode::New) return std::nullopt;
  const data::KeepArea keep;
  if (!VALIDAR(doc)) return std::nullopt;
  seek_account(doc.banco, doc.cuenta);
  WDBTable& a = object_of(t_->cuen_lib);
  Plan plan;
  plan.detalle = xb::alltrim(a.FieldGet("DETALLE").text_or("")) == "S";
  plan.reconciliation = reconciliation;
  const std::optional<int> type = concept_type(t_->concept5, doc.concepto);
  WDBTable& c = object_of(t_->concept5);
  const bool typed_rates = c.FieldGet("LEE_CAMBIO").number_or(0) == 1;

  std::optional<masters::CHK_PRES> budget;
  // The budget is checked only if the company asks for it with P_ENTIDA, and not for a
  // reconciliation. It receives its lines through CHECK_SUMAS, so an account without detail adds
  // none.
  if (!reconciliation && t_->negocios->FieldGet("P_ENTIDA").number_or(0) == 1) {
    budget.emplace(XU_COMP, doc.fecha, "ENTIDA");
  }
  // Without detail the account gets no journal entry and no lines, so the ledger and sum checks
  // are skipped.
  if (plan.detalle) {
    if (!reconciliation && !CHECK_MAYORIZAR(nullptr, doc.fecha)) return std::nullopt;
    if (!CHECK_SUMAS(doc, budget ? &*budget : nullptr)) {
      refuse(kMovementSumsDiffer, "Advertencia", std::nullopt);
      return std::nullopt;
    }
    if (!reconciliation && !CHECK_CONTA(nullptr, XU_COMP, doc.fecha)) {
      refuse("El módulo contable ya se encuentra cerrado para este mes...", "Error", std::nullopt);
      return std::nullopt;
    }
  }
  // Sought again before the balance is read, so that SALDO and the other account fields below come
  // from this account.
  seek_account(doc.banco, doc.cuenta);
  const double saldo = a.FieldGet("SALDO").number_or(0);
  if (type == kWithdrawal) {
    // The reconciliation's posting allows no overdraft.
    if (reconciliation && saldo < doc.monto) {
      refuse("El monto a girar es mayor al saldo", "Error", MovementField::Bank);
      return std::nullopt;
    }
    // The first test lets a fully covered withdrawal through whatever SOBREGIRO holds. With a
    // balance of 100 and SOBREGIRO 50, a withdrawal of 150 passes and one of 150.01 is refused.
    if (!reconciliation && saldo - doc.monto < 0 &&
        saldo + a.FieldGet("SOBREGIRO").number_or(0) < doc.monto) {
      refuse("El monto a girar es mayor al monto permitido por el banco", "Error",
             MovementField::Bank);
      return std::nullopt;
    }
  }
  const std::string series = xb::alltrim(a.FieldGet("SERLIB_IMP").text_or(""));
  // This number is only tested here. The one that gets stored is taken by write_posting inside the
  // transaction, and NumberInUse covers the case where it turns out to be taken by then.
  const std::string next =
      series.empty() ? data::no_serial : GET_CURRENTSERIAL(nullptr, XU_COMP, series);
  if (next == data::no_serial) {
    refuse(missing_series_text("SERLIB_IMP"), "Error", MovementField::Account);
    return std::nullopt;
  }
  if (t_->enc_lib->Seek(
          xb::Value(data::company_key() + pad15(doc.banco) + pad15(doc.cuenta) + pad15(next)))) {
    refuse(kMovementExists, "Error", std::nullopt);
    return std::nullopt;
  }
  // A blank description falls back to the document number, which then also supplies the comment
  // for lines without one.
  plan.descrip = xb::alltrim(doc.descrip).empty() ? doc.documento : doc.descrip;
  plan.fecha = doc.fecha;
  plan.cambio = doc.cambio;
  plan.cambio2 = doc.cambio2;
  // A reconciliation whose concept does not read rates looks them up by the account's currency,
  // against MONEDA_CON for the first rate and MONEDA_D for the second. Otherwise the typed rates
  // stand.
  if (reconciliation && !typed_rates) {
    const std::string moneda = a.FieldGet("MONEDA").text_or("");
    plan.cambio = CAMBIO_ACT(XU_COMP, t_->t_cambio,
                             t_->negocios->FieldGet("MONEDA_CON").text_or(""), moneda);
    plan.cambio2 = CAMBIO_ACT(XU_COMP, t_->t_cambio,
                              t_->negocios->FieldGet("MONEDA_D").text_or(""), moneda);
  }
  plan.rate = data::effective_rate(plan.cambio);
  plan.rate2 = data::effective_rate(plan.cambio2);
  // Double accounting is off for a reconciliation even if the account asks for it.
  plan.doble = !reconciliation && a.FieldGet("DOBLE_CONT").number_or(0) == 1;
  // An overrun needs an approval; a form without the callback counts as not approved and ends the
  // posting without a further message. This has to follow CHECK_SUMAS, which fills the budget.
  if (budget && budget->over_budget()) {
    budget->xAutoriza = form_.approve_overrun ? form_.approve_overrun(*budget) : std::nullopt;
    if (!budget->xAutoriza) return std::nullopt;
    plan.budget = &*budget;
  }

  // The questions and checks above come before the transaction opens, so a refusal there has
  // nothing to undo.
  data::Transaction transaction(16);
  if (!transaction.ok()) return std::nullopt;
  std::string failure = kPostingFailed;
  try {
    // REDONDEO seeks the account and links itself, so write_posting does not assume the positions
    // it leaves and seeks again.
    if (plan.detalle && !reconciliation) plan.rounding = REDONDEO(doc, plan.rate);
    const std::string number = write_posting(doc, plan);
    if (!transaction.commit()) {
      refuse(kPostingFailed, "Error", std::nullopt);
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
  refuse(failure, "Error", std::nullopt);
  return std::nullopt;
}

// The journal entry, the movement with its lines and splits, the balances: inside the caller's
// transaction, throwing into it on any failure. `accounts` stands on the movement's account.
std::string MovementPosting::write_posting(const MovementDocument& doc, const Plan& plan) {
  WDBTable& a = object_of(t_->cuen_lib);
  const std::optional<int> type = concept_type(t_->concept5, doc.concepto);
  WDBTable& c = object_of(t_->concept5);
  const std::string abrevia = xb::alltrim(c.FieldGet("ABREVIA").text_or(""));
  const bool deposit = type == kDeposit;
  // Taken inside the transaction and before the journal opens, because the journal is given the
  // number. The account is sought again afterwards, since the number is taken through the same
  // cuen_lib handle.
  const std::string number = take_movement_number(t_->bank_book(), doc.banco, doc.cuenta);
  seek_account(doc.banco, doc.cuenta);
  const std::string moneda = a.FieldGet("MONEDA").text_or("");
  const std::string moneda_con = t_->negocios->FieldGet("MONEDA_CON").text_or("");
  const std::string comment = first_line(plan.descrip);
  const std::string prefix = abrevia + ": " + xb::alltrim(doc.documento);

  std::optional<CONTA_TRANSACTION> journal;
  // The journal exists only for an account with detail; the later uses of it depend on this same
  // condition.
  if (plan.detalle) {
    journal.emplace(t_->enc_as, t_->det_as, t_->det_as2, t_->negocios, "07", plan.fecha, number);
    step(PostingStep::JournalOpened);
    // The bank side goes to the account's own links: ASIENTO2 for a deposit, ASIENTO1 otherwise.
    const std::string link1 = a.FieldGet(deposit ? "ASIENTO2" : "ASIENTO1").text_or("");
    if (plan.reconciliation) {
      journal->PROC_LIGA(link1, doc.monto, moneda, plan.rate, prefix, false, std::nullopt, "", "",
                         plan.rate2);
    } else {
      const std::string legend =
          plan.pending ? "Mov L.B.: " + number : prefix + " " + comment;
      if (plan.doble) {
        // For 100 at rate 500 the first link gets 50,000 - 100 = 49,900 plus the rounding, and the
        // second gets 100. Together they make the converted 50,000, booked in MONEDA_CON at rate 1
        // because the conversion is already done.
        journal->PROC_LIGA(link1,
                           xb::round(doc.monto * plan.rate, 2) - xb::round(doc.monto, 2) +
                               plan.rounding,
                           moneda_con, 1, legend, false, std::nullopt, "", "", plan.rate2);
        journal->PROC_LIGA(a.FieldGet(deposit ? "ASIENTO4" : "ASIENTO3").text_or(""),
                           xb::round(doc.monto, 2), moneda_con, 1, legend, false, std::nullopt,
                           "", "", plan.rate2);
      } else {
        journal->PROC_LIGA(link1, xb::round(doc.monto, 2) + plan.rounding, moneda, plan.rate,
                           legend, false, std::nullopt, "", "", plan.rate2);
      }
    }
  }

  std::vector<MovementLine> lines;
  if (plan.detalle) {
    for (const MovementDocLine& l : doc.lines) {
      if (!posted_line(l)) continue;
      // A line without its own comment takes the first line of the movement's description.
      const std::string line_comment = xb::alltrim(l.comentario).empty() ? comment : l.comentario;
      std::optional<int> index;
      // Three forms of the same line: a reconciliation sends the amounts unrounded and with no
      // cost centre, double accounting sends them converted at rate 1, and the plain case sends
      // them rounded in the account's currency with its rate.
      if (plan.reconciliation) {
        index = journal->PROC_DET1(l.cuenta_con, l.debito, l.credito, moneda, plan.rate,
                                   line_comment, journal_index(l.index_n), std::nullopt,
                                   l.partida, "", "", plan.rate2, l.eje);
      } else if (plan.doble) {
        index = journal->PROC_DET1(l.cuenta_con, xb::round(l.debito * plan.rate, 2),
                                   xb::round(l.credito * plan.rate, 2), moneda_con, 1,
                                   prefix + " " + line_comment, journal_index(l.index_n),
                                   std::nullopt, l.partida, l.c_costo, "", plan.rate2, l.eje);
      } else {
        index = journal->PROC_DET1(l.cuenta_con, xb::round(l.debito, 2), xb::round(l.credito, 2),
                                   moneda, plan.rate, prefix + " " + line_comment,
                                   journal_index(l.index_n), std::nullopt, l.partida, l.c_costo,
                                   "", plan.rate2, l.eje);
      }
      // The movement keeps the amounts as typed even when the journal received converted ones, so
      // the bank book stays in the account's currency.
      lines.push_back({l.cuenta_con, l.debito, l.credito, line_comment, "", "", l.partida, l.eje,
                       l.flujo, l.c_costo, l.index_n});
      // The splits must be converted like their line: with double accounting at rate 500, a split
      // of 20 reaches the journal as 10,000 while the movement stores 20.
      const double split_rate = plan.doble ? plan.rate : 1;
      for (const Split& s : plan.splits) {
        if (s.index_n != l.index_n) continue;
        lines.back().splits.push_back({s.c_analiza, s.codigo, s.debito, s.credito});
        // The journal split needs the index that PROC_DET1 gave its line; without one, the split
        // is kept with the movement alone.
        if (index) {
          journal->PROC_DET2(s.c_analiza, s.codigo, xb::round(s.debito * split_rate, 2),
                             xb::round(s.credito * split_rate, 2), *index);
        }
      }
    }
  }

  Movement movement;
  movement.banco = doc.banco;
  movement.cuenta = doc.cuenta;
  movement.movimiento = number;
  movement.fecha = plan.fecha;
  movement.hora = XTIME();
  movement.concepto = doc.concepto;
  movement.descrip = plan.descrip;
  movement.documento = doc.documento;
  movement.hecho_por = doc.hecho_por;
  movement.monto = doc.monto;
  movement.cambio = plan.cambio;
  movement.cambio2 = plan.cambio2;
  movement.month_rate = plan.rate;
  WriterOptions options;
  options.balance = WriterOptions::Balance::ByConcept;
  // Leaves cost centres out of a reconciliation, matching the empty cost centre its journal lines
  // carry.
  options.cost_centre = !plan.reconciliation;
  // Every posting, the reconciliation's too, leaves the running balances by the one rule.
  options.recalculate = true;
  // The balance is changed through this account, so the handle is placed on it once more before
  // the writer runs.
  seek_account(doc.banco, doc.cuenta);
  TRANSACCION(t_->bank_book(), movement, lines, options);
  step(PostingStep::MovementWritten);

  // The overruns the approval let through are logged with the movement, in its transaction.
  if (plan.budget) {
    // Comes before the journal is closed, because the entry's type and number are read from it.
    // Without a journal both are logged as empty.
    plan.budget->SAVE_SOBREGIRO(number, comment,
                                xb::alltrim(c.FieldGet("DESCRIP").text_or("")) + " " + xb::alltrim(number),
                                journal ? journal->GET_TIPO() : "", journal ? journal->GET_ASIENTO() : "");
  }
  if (journal) journal->CLOSE_TRANSACTION();
  return number;
}

// Saves a new pending document or rewrites an existing one, header first and lines after. It does
// no journal entry and changes no balance; that waits for PASAR_HISTORICO. View mode and
// reconciliations are left alone, and the result is the pending number.
std::optional<std::string> MovementPosting::PROCESS_PEND(MovementDocument& doc) {
  if (doc.mode == MovementMode::View || doc.conciliar) return std::nullopt;
  const data::KeepArea keep;
  if (!VALIDAR(doc)) return std::nullopt;
  // take_account_number is given cuen_lib without a key, so the handle has to stand on the
  // document's account from here on.
  seek_account(doc.banco, doc.cuenta);
  const bool detalle = xb::alltrim(t_->cuen_lib->FieldGet("DETALLE").text_or("")) == "S";
  if (detalle && !CHECK_SUMAS(doc)) {
    refuse(kMovementSumsDiffer, "Advertencia", std::nullopt);
    return std::nullopt;
  }
  const std::string company = data::company_key();
  WDBTable& h = object_of(t_->penc_li);
  data::Transaction transaction;
  if (!transaction.ok()) return std::nullopt;
  // Stays empty unless a specific reason is known; an empty text becomes the general posting
  // message at the end.
  std::string failure;
  try {
    std::string number;
    std::optional<data::NewRecord> added;
    std::optional<data::RecordLock> locked;
    if (doc.mode == MovementMode::New) {
      number = take_account_number(t_->cuen_lib, "SERIAL_LIB");
      // Guards against a series that was set back: the number just taken may already belong to a
      // pending movement of this account. The throw leads to the rollback below, with the text
      // already set.
      if (h.Seek(xb::Value(company + pad15(doc.banco) + pad15(doc.cuenta) + pad15(number)))) {
        failure = "El movimiento " + xb::alltrim(number) +
                  "ya se encuentra definido. Modifique el consecutivo.";
        throw xb::Break();
      }
      added.emplace(t_->penc_li);
      h.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    } else {
      h.GoTo(doc.n_rec);
      number = h.FieldGet("MOVIMIENTO").text_or("");
      const std::string old_bank = h.FieldGet("BANCO").text_or("");
      const std::string old_account = h.FieldGet("CUENTA").text_or("");
      // Numbers belong to an account, so moving the document to another one takes a new number
      // there and cancels the old one in the old account's series. Comparing padded codes keeps
      // trailing blanks from looking like a move.
      if (pad15(old_bank) != pad15(doc.banco) || pad15(old_account) != pad15(doc.cuenta)) {
        const std::string old_number = number;
        number = take_account_number(t_->cuen_lib, "SERIAL_LIB");
        WDBTable& old = object_of(t_->cuen_lib2);
        if (old.Seek(xb::Value(company + pad15(old_bank) + pad15(old_account)))) {
          CANCEL_SERIAL(nullptr, xb::alltrim(old.FieldGet("SERIAL_LIB").text_or("")), old_number);
        }
        // The analysis splits follow their lines to the new account and number.
        for (const std::uint32_t recno :
             data::records_under(t_->pdet_li2->table(),
                           company + pad15(old_bank) + pad15(old_account) + pad15(old_number))) {
          // The record numbers were collected beforehand, because rewriting key fields moves a row
          // within the index and a walk along it could then skip rows.
          t_->pdet_li2->GoTo(recno);
          const data::RecordLock lock(t_->pdet_li2);
          t_->pdet_li2->FieldPut("BANCO", xb::Value(doc.banco));
          t_->pdet_li2->FieldPut("CUENTA", xb::Value(doc.cuenta));
          t_->pdet_li2->FieldPut("MOVIMIENTO", xb::Value(number));
        }
      }
      // The header is selected again after the work on the other tables, so that the lock and the
      // field writes land on the edited record.
      h.GoTo(doc.n_rec);
      locked.emplace(t_->penc_li);
    }
    h.FieldPut("MOVIMIENTO", xb::Value(number));
    h.FieldPut("FECHA", xb::Value(doc.fecha));
    h.FieldPut("HORA", xb::Value(XTIME()));
    h.FieldPut("DESCRIP", xb::Value(doc.descrip));
    h.FieldPut("BANCO", xb::Value(doc.banco));
    h.FieldPut("CUENTA", xb::Value(doc.cuenta));
    h.FieldPut("MONTO", xb::Value(doc.monto));
    h.FieldPut("HECHO_POR", xb::Value(doc.hecho_por));
    h.FieldPut("CONCEPTO", xb::Value(doc.concepto));
    h.FieldPut("DOCUMENTO", xb::Value(doc.documento));
    h.FieldPut("CAMBIO", xb::Value(doc.cambio));
    h.FieldPut("CAMBIO2", xb::Value(doc.cambio2));
    // Whichever of the two is held is let go here, before the lines take locks of their own.
    added.reset();
    locked.reset();

    WDBTable& d = object_of(t_->pdet_li);
    // Copied by value, because the next line may flag it as deleted without touching the caller's
    // document.
    for (MovementDocLine l : doc.lines) {
      // An account that keeps no detail holds no lines, so stored ones are deleted and new ones
      // are skipped.
      if (!detalle) l.deleted = true;
      if (l.deleted) {
        // A line that was not stored yet has nothing to delete.
        if (doc.mode == MovementMode::New || l.recno == 0) continue;
        d.GoTo(l.recno);
        // Its analysis splits go with the line.
        for (const std::uint32_t recno :
             data::records_under(t_->pdet_li2->table(),
                           company + pad15(doc.banco) + pad15(doc.cuenta) + pad15(number) +
                               xb::str(double(d.FieldGet("INDEX_N").number_or(0)), 10, 0))) {
          t_->pdet_li2->GoTo(recno);
          const data::RecordLock lock(t_->pdet_li2);
          t_->pdet_li2->Delete();
        }
        // Selected again after the splits are deleted, so that the lock and the deletion apply to
        // this line's record.
        d.GoTo(l.recno);
        const data::RecordLock lock(t_->pdet_li);
        d.Delete();
        continue;
      }
      if (xb::alltrim(l.cuenta_con).empty()) continue;
      std::optional<data::NewRecord> new_line;
      std::optional<data::RecordLock> stored_line;
      // A line without a record number is new even in an edited document, so it is added rather
      // than overwritten.
      if (doc.mode == MovementMode::New || l.recno == 0) {
        new_line.emplace(t_->pdet_li);
      } else {
        d.GoTo(l.recno);
        stored_line.emplace(t_->pdet_li);
      }
      d.FieldPut("NEGOCIO", xb::Value(XU_COMP));
      // This table holds the bank code in C_BANCO, while the header and the splits use BANCO.
      d.FieldPut("C_BANCO", xb::Value(doc.banco));
      d.FieldPut("CUENTA", xb::Value(doc.cuenta));
      d.FieldPut("MOVIMIENTO", xb::Value(number));
      d.FieldPut("CUENTA_CON", xb::Value(l.cuenta_con));
      d.FieldPut("DEBITO", xb::Value(l.debito));
      d.FieldPut("CREDITO", xb::Value(l.credito));
      d.FieldPut("COMENTARIO", xb::Value(l.comentario));
      d.FieldPut("INDEX_N", xb::Value(l.index_n));
      d.FieldPut("PARTIDA", xb::Value(l.partida));
      d.FieldPut("EJE", xb::Value(l.eje));
      d.FieldPut("FLUJO", xb::Value(l.flujo));
      d.FieldPut("C_COSTO", xb::Value(l.c_costo));
    }
    if (!transaction.commit()) {
      refuse(kPostingFailed, "Error", std::nullopt);
      return std::nullopt;
    }
    return number;
  } catch (const MissingSeries& missing) {
    failure = missing_series_text(missing.field);
  } catch (const xb::Break&) {
  } catch (const std::exception&) {
  }
  transaction.rollback();
  refuse(failure.empty() ? std::string(kPostingFailed) : failure, "Error", std::nullopt);
  return std::nullopt;
}

// Posts the records one by one in the order given, each in its own transaction. The first failure
// stops the run, but those already posted stay so and are listed in the result; complete is set
// only when the whole list went through.
PendingRun MovementPosting::PASAR_HISTORICO(const std::vector<std::uint32_t>& pending_records) {
  const data::KeepArea keep;
  PendingRun run;
  const std::string company = data::company_key();
  WDBTable& h = object_of(t_->penc_li);
  WDBTable& d = object_of(t_->pdet_li);
  for (const std::uint32_t record : pending_records) {
    h.GoTo(record);
    MovementDocument doc;
    doc.banco = h.FieldGet("BANCO").text_or("");
    doc.cuenta = h.FieldGet("CUENTA").text_or("");
    doc.concepto = h.FieldGet("CONCEPTO").text_or("");
    doc.documento = h.FieldGet("DOCUMENTO").text_or("");
    doc.hecho_por = h.FieldGet("HECHO_POR").text_or("");
    doc.monto = h.FieldGet("MONTO").number_or(0);
    doc.descrip = h.FieldGet("DESCRIP").text_or("");
    doc.cambio = h.FieldGet("CAMBIO").number_or(0);
    doc.cambio2 = h.FieldGet("CAMBIO2").number_or(0);
    const std::string pending = h.FieldGet("MOVIMIENTO").text_or("");
    const std::string key = company + pad15(doc.banco) + pad15(doc.cuenta) + pad15(pending);
    // The line and split records are listed before anything is written, and the same two lists
    // later tell which pending rows to delete.
    std::vector<std::uint32_t> line_records = data::records_under(d.table(), key);
    for (const std::uint32_t recno : line_records) {
      d.GoTo(recno);
      MovementDocLine l;
      l.cuenta_con = d.FieldGet("CUENTA_CON").text_or("");
      l.debito = d.FieldGet("DEBITO").number_or(0);
      l.credito = d.FieldGet("CREDITO").number_or(0);
      l.comentario = d.FieldGet("COMENTARIO").text_or("");
      l.partida = d.FieldGet("PARTIDA").text_or("");
      l.eje = d.FieldGet("EJE").text_or("");
      l.flujo = d.FieldGet("FLUJO").text_or("");
      l.c_costo = d.FieldGet("C_COSTO").text_or("");
      l.index_n = int(d.FieldGet("INDEX_N").number_or(0));
      l.recno = recno;
      doc.lines.push_back(l);
    }
    Plan plan;
    std::vector<std::uint32_t> split_records = data::records_under(t_->pdet_li2->table(), key);
    for (const std::uint32_t recno : split_records) {
      WDBTable& s = object_of(t_->pdet_li2);
      s.GoTo(recno);
      // The splits stay in one flat list; write_posting hands them to their lines by index_n.
      plan.splits.push_back({int(s.FieldGet("INDEX_N").number_or(0)),
                             s.FieldGet("C_ANALIZA").text_or(""), s.FieldGet("CODIGO").text_or(""),
                             s.FieldGet("DEBITO").number_or(0), s.FieldGet("CREDITO").number_or(0)});
    }
    std::string failure = kPostingFailed;
    bool posted = false;
    {
      data::Transaction transaction(16);
      if (transaction.ok()) {
        try {
          // A missing account ends up as the general failure text, since the break carries no
          // reason of its own.
          if (!seek_account(doc.banco, doc.cuenta)) throw xb::Break();
          WDBTable& a = object_of(t_->cuen_lib);
          plan.detalle = xb::alltrim(a.FieldGet("DETALLE").text_or("")) == "S";
          plan.doble = a.FieldGet("DOBLE_CONT").number_or(0) == 1;
          // The movement is posted under today's date, not the date stored with the pending
          // document.
          plan.fecha = XDATE();
          plan.descrip = doc.descrip;
          plan.cambio = doc.cambio;
          plan.cambio2 = doc.cambio2;
          plan.rate = data::effective_rate(doc.cambio);
          // REDONDEO reads the lines loaded above and moves the handles, which is why the account
          // is sought again before write_posting.
          if (plan.detalle) plan.rounding = xb::round(REDONDEO(doc, plan.rate), 2);
          plan.pending = true;
          seek_account(doc.banco, doc.cuenta);
          const std::string number = write_posting(doc, plan);
          // The pending rows go last, once the posted movement stands whole.
          for (const std::uint32_t recno : split_records) {
            // These deletions share the transaction with the posting, so a failure brings the
            // pending rows back and the movement cannot end up both pending and posted.
            t_->pdet_li2->GoTo(recno);
            const data::RecordLock lock(t_->pdet_li2);
            t_->pdet_li2->Delete();
          }
          for (const std::uint32_t recno : line_records) {
            d.GoTo(recno);
            const data::RecordLock lock(t_->pdet_li);
            d.Delete();
          }
          h.GoTo(record);
          {
            const data::RecordLock lock(t_->penc_li);
            h.Delete();
          }
          // The number joins the list only after a successful commit, so a rolled-back movement is
          // not reported as processed.
          if (transaction.commit()) {
            run.posted.push_back(number);
            posted = true;
          }
        } catch (const MissingSeries& missing) {
          failure = missing_series_text(missing.field);
        } catch (const NumberInUse&) {
          failure = kMovementExists;
        } catch (const xb::Break&) {
        } catch (const std::exception&) {
        }
        // Also reached when the commit itself failed, and it runs before the message below is
        // shown.
        if (!posted) transaction.rollback();
      }
    }
    if (!posted) {
      // The message names what did go through before the stop: after 101 and 102 were posted, it
      // ends with "Movimientos procesados: 101 102".
      std::string text = failure;
      if (!run.posted.empty()) {
        text += "\r\nMovimientos procesados:";
        for (const std::string& n : run.posted) text += " " + xb::alltrim(n);
      }
      refuse(text, "Error", std::nullopt);
      return run;
    }
  }
  run.complete = true;
  return run;
}

}  // namespace bankbook
