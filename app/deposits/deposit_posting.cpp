/*
 * Validates a reservation deposit and saves it in one transaction. PROCESAR runs check, then
 * write, which adds the header and its accounting lines, posts them to the bank book or the
 * journal according to the concept's TIPO_MOV, and calls apply to spread the amount over
 * reservations. These steps share the open tables and their current rows: check leaves the
 * concept's row in place and the later steps read their settings from it. A failure inside the
 * save is thrown up to PROCESAR, which rolls back before showing a message.
 */
#include "app/deposits/deposit_posting.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/bankbook/movement_writer.h"
#include "app/bankbook/running_balance.h"
#include "app/deposits/deposit_tables.h"
#include "app/masters/conta_transaction.h"
#include "core/data/cash_box.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/periods.h"
#include "core/data/rates.h"
#include "core/data/serial_format.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "core/data/text_helpers.h"
#include "core/data/transactions.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace deposits {

namespace {

using data::field_number;
using data::field_text;
using data::MessageIcon;

long long cents(double amount) { return std::llround(amount * 100); }

// The form's wait window over the save, closed however the save ends.
class Processing {
 public:
  explicit Processing(const std::function<void(bool)>& show) : show_(show) {
    if (show_) show_(true);
  }
  ~Processing() { close(); }
  Processing(const Processing&) = delete;
  Processing& operator=(const Processing&) = delete;
  // PROCESAR closes the wait window early on failure, before the message appears; closed_ keeps
  // the destructor from reporting the end a second time.
  void close() {
    if (show_ && !closed_) show_(false);
    closed_ = true;
  }

 private:
  // Held by reference, so the function passed in must outlive this object; PROCESAR passes a
  // member of its own form_.
  const std::function<void(bool)>& show_;
  bool closed_ = false;
};

// The save failed with its own message (the transaction is rolled back first).
struct SaveRefused : std::runtime_error {
  explicit SaveRefused(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace

// The first failing test decides the message. With MES 4 and ANHO 2024, a date in March 2023 that
// lies in an open period gets the month message, not the year one.
std::optional<data::Message> period_refusal(xb::Date date, const TableRef& f_cheque) {
  if (!data::date_in_open_period(date, data::current_period(XU_COMP))) {
    return data::Message{kOutOfPeriod, "Advertencia", MessageIcon::Warning};
  }
  if (xb::month(date) != int(field_number(f_cheque, "MES"))) {
    return data::Message{kOutOfMonth, "Error", MessageIcon::Stop};
  }
  if (xb::year(date) != int(field_number(f_cheque, "ANHO"))) {
    return data::Message{kOutOfYear, "Error", MessageIcon::Stop};
  }
  return std::nullopt;
}

bool station_authorised(const std::string& ini_file, const std::string& company,
                        const std::string& box) {
  char value[16] = {};
  const std::string key = xb::alltrim(company) + xb::alltrim(box);
  // The key is the two trimmed codes joined, so company "01" and box "2" read the entry "012". A
  // missing file, section or key yields the empty default, which is not "1", and the station is
  // refused.
  GetPrivateProfileStringA("AUT_HCAJA", key.c_str(), "", value, sizeof value, ini_file.c_str());
  return xb::alltrim(value) == "1";
}

// Nested and complete only in this source file, which is why the destructor is defined below and
// not in the header: the unique_ptr needs the full type to delete it.
struct DepositPosting::Tables : DepositTables {};

DepositPosting::DepositPosting(DepositForm form, int xTipo) : form_(std::move(form)), xTipo_(xTipo) {
  const data::KeepArea keep;
  t_ = std::make_unique<Tables>();
  t_->seek_company();
}

DepositPosting::~DepositPosting() = default;

DepositTables& DepositPosting::tables() {
  t_->seek_company();
  return *t_;
}

// The icon follows the title: exactly "Error" shows the stop icon, and another title shows the
// warning icon. Focus moves after the message, and only when the form supplied a focus function.
void DepositPosting::refuse(const std::string& text, const std::string& title,
                            std::optional<DepositField> focus) {
  data::show_message({text, title, title == "Error" ? MessageIcon::Stop : MessageIcon::Warning});
  if (focus && form_.focus) form_.focus(*focus);
}

std::optional<std::vector<DepositLine>> DepositPosting::concept_lines(const std::string& concepto,
                                                                      double monto) {
  const data::KeepArea keep;
  std::vector<DepositLine> lines;
  // Only accounts and percentages come from the concept's rows. Names are looked up after the
  // walk, and recompute_lines fills in the amounts.
  data::walk_key_prefix(t_->d_c_hlib->table(), data::company_key() + xb::padr(concepto, 2), [&] {
    DepositLine l;
    l.cuenta_con = xb::alltrim(field_text(t_->d_c_hlib, "CUENTA"));
    l.deb_porc = field_number(t_->d_c_hlib, "DEB_PORC");
    l.cred_porc = field_number(t_->d_c_hlib, "CRED_PORC");
    lines.push_back(l);
    return true;
  });
  if (lines.empty()) return std::nullopt;
  for (DepositLine& l : lines) l.descrip = t_->ledger_name(l.cuenta_con);
  recompute_lines(lines, monto);
  return lines;
}

// Each line is rounded by itself, so the lines can miss the total by a cent: 10.01 over four lines
// of 25 percent gives 2.50 each, 10.00 together. Amounts already in the lines are overwritten.
void DepositPosting::recompute_lines(std::vector<DepositLine>& lines, double monto) {
  for (DepositLine& l : lines) {
    l.debito = xb::round(monto * l.deb_porc / 100, 2);
    l.credito = xb::round(monto * l.cred_porc / 100, 2);
  }
}

// For example, 10000 at a rate of 500 sets the single row to 20.00. With a zero rate, or with no
// row or several, the split is left alone.
void DepositPosting::one_row_rule(DepositDocument& doc) {
  if (doc.split.size() == 1 && doc.cambio_res != 0) {
    doc.split.front().monto = xb::round(doc.monto / doc.cambio_res, 2);
  }
}

// Keeps one entry per currency: a known code has its rate replaced in place, a new one is
// appended. Codes are compared as given, without trimming.
void DepositPosting::remember(std::vector<std::pair<std::string, double>>& rates,
                              const std::string& moneda, double rate) {
  for (auto& [code, value] : rates) {
    if (code == moneda) {
      value = rate;
      return;
    }
  }
  rates.emplace_back(moneda, rate);
}

// Stops at the first failed test, so the order of the tests decides which message the user sees.
// It may change the document, since one_row_rule rewrites a single split row, and it leaves the
// tables on the rows the save reads afterwards.
bool DepositPosting::check(DepositDocument& doc) {
  const std::string company = data::company_key();
  if (!CAJA_ABIERTA()) {
    refuse(kNoOpenBox);
    return false;
  }
  if (!station_authorised(form_.ini_file, XU_COMP, GET_CAJA_ABIERTA())) {
    refuse(kStationNotAuthorised);
    return false;
  }
  if (xb::alltrim(doc.hecho_por).empty() ||
      !t_->hechopor->Seek(xb::Value(company + xb::padr(doc.hecho_por, 2)))) {
    refuse("Falta seleccionar el Encargado de hacer el depósito");
    return false;
  }
  // The concept row found here supplies TIPO_MOV, SERIAL, the bank account and the link accounts
  // later on, so nothing between here and the end of the save may move con_hlib.
  if (xb::alltrim(doc.concepto).empty() || !t_->seek_concept(doc.concepto)) {
    refuse("Falta seleccionar el Concepto");
    return false;
  }
  if (xb::alltrim(doc.moneda).empty() ||
      !t_->monedas->Seek(xb::Value(company + xb::padr(doc.moneda, 2)))) {
    refuse("Moneda inválida");
    return false;
  }
  if (doc.cambio_res == 0) {
    refuse("El tipo de cambio registrado para la reservación no debe ser igual a cero", "Error",
           DepositField::ReservationRate);
    return false;
  }
  if (doc.cambio_con == 0) {
    refuse("El tipo de cambio registrado para la contabilidad no debe ser igual a cero", "Error",
           DepositField::AccountingRate);
    return false;
  }
  const std::string moneda_con = xb::alltrim(field_text(t_->negocios, "MONEDA_CON"));
  const std::string moneda_res = xb::alltrim(field_text(t_->f_hotel, "MONEDA_RES"));
  const std::string moneda = xb::alltrim(doc.moneda);
  // A deposit already in the accounting currency has no minimum rate. Otherwise the limit is read
  // from the deposit currency's row, on which the Seek above left monedas.
  if (moneda != moneda_con) {
    const double minimum = field_number(t_->monedas, "CAMBIO_MIN");
    if (doc.cambio_con < minimum) {
      refuse("El Tipo de Cambio registrado para Contabilidad debe ser mayor a: " +
                 xb::transform(xb::Value(minimum), "999,999.99"),
             "Error", DepositField::AccountingRate);
      return false;
    }
  }
  // Here the limit belongs to the reservation currency's row, or is 0 when that currency is not
  // found.
  if (moneda != moneda_res) {
    const double minimum =
        t_->monedas->Seek(xb::Value(company + xb::padr(moneda_res, 2)))
            ? field_number(t_->monedas, "CAMBIO_MIN")
            : 0;
    // Puts monedas back on the deposit's currency after the detour to the reservation currency.
    t_->monedas->Seek(xb::Value(company + xb::padr(doc.moneda, 2)));
    if (doc.cambio_res < minimum) {
      refuse("El Tipo de Cambio registrado para Reservaciones debe ser mayor a: " +
                 xb::transform(xb::Value(minimum), "999,999.99"),
             "Error", DepositField::ReservationRate);
      return false;
    }
  }
  if (cents(doc.monto) <= 0) {
    refuse("Debe definir un Monto mayor a Cero");
    return false;
  }
  if (doc.fecha.empty()) {
    refuse("Fecha inválida");
    return false;
  }
  // No deposit is posted into a closed period or outside the module's active month: the same
  // checks, with the same messages, as its void.
  if (const auto refusal = period_refusal(doc.fecha, t_->f_cheque)) {
    data::show_message(*refusal);
    return false;
  }

  // Must precede the sum below, which would otherwise use the old amount of a single row.
  one_row_rule(doc);
  double applied = 0;
  for (const SplitRow& r : doc.split) applied += r.monto * doc.cambio_res;
  const long long tolerance = cents(field_number(t_->f_hotel, "DIF_PREPAG"));
  const std::string applied_text = xb::transform(xb::Value(applied), "999,999,999.99");
  // Rounding alone can push the applied sum past the deposit: 200.00 at a rate of 3 gives a row of
  // 66.67, which converts back to 200.01. The difference of -1 cent passes with a DIF_PREPAG of
  // 0.01 and is refused with 0.
  if (cents(doc.monto - applied) < -tolerance) {
    refuse("El saldo no puede quedar en negativo\r\n" + applied_text);
    return false;
  }

  if (field_number(t_->con_hlib, "NO_MAYORES") == 1) {
    const double margin = field_number(t_->f_hotel3, "MARGEN_DEP");
    std::string lines;
    // Offending rows are gathered so that one message names them together. With a TOTAL of 100 and
    // a margin of 5, a row of 105.00 passes and 105.01 is listed, unless AUT_DEPS is nonzero. Rows
    // whose reservation is not found are skipped.
    for (const SplitRow& r : doc.split) {
      if (!t_->enc_res->Seek(xb::Value(company + xb::padr(r.cod_res, 15)))) continue;
      const double total = field_number(t_->enc_res, "TOTAL");
      if (cents(total + margin) < cents(r.monto) && field_number(t_->enc_res, "AUT_DEPS") == 0) {
        lines += "Depósito de Reservación " + xb::alltrim(r.cod_res) +
                 " supera el Monto de la Reservación: " +
                 xb::alltrim(xb::transform(xb::Value(total), "999,999,999.99")) +
                 ".  Aplicado: " +
                 xb::alltrim(xb::transform(xb::Value(r.monto), "999,999,999.99")) + "\r";
      }
    }
    if (!lines.empty()) {
      refuse(lines, "Errores de Aplicación de Depósito");
      return false;
    }
  }
  std::string applied_before;
  for (const SplitRow& r : doc.split) {
    if (xb::alltrim(r.cod_res).empty()) continue;
    if (t_->det_res8_by_reservation->Seek(xb::Value(company + xb::padr(r.cod_res, 15)))) {
      applied_before += "La Reservación " + xb::alltrim(r.cod_res) + " ya tiene Depósitos aplicados." + "\r";
    }
  }
  if (!applied_before.empty()) {
    const data::Message question{"ADVERTENCIA:\r\r" + applied_before + "\r\r" +
                                     "Desea continuar y aplicar el Movimiento?",
                                 "Advertencia", MessageIcon::Warning};
    // Earlier deposits on a reservation only call for confirmation. Cancel, or a form without an
    // ask function, ends the check with no further message.
    if (!form_.ask || !form_.ask(question)) return false;
  }
  // The opposite side of the earlier limit: concepts with APLICA_RES 1 must also not leave more
  // than the tolerance unapplied. A deposit of 100.00 at a rate of 3 applies 99.99, so it needs a
  // tolerance of at least one cent.
  if (field_number(t_->con_hlib, "APLICA_RES") == 1 && cents(doc.monto - applied) > tolerance) {
    refuse("Los montos aplicados a las reservas no concuerdan con el monto del Depósito\r\n" +
           applied_text);
    return false;
  }

  const int tipo_mov = int(field_number(t_->con_hlib, "TIPO_MOV"));
  const auto lines_refused = [&](const char* text) {
    refuse(text);
    if (form_.edit_lines) form_.edit_lines();
    return false;
  };
  // The deposit amount is the other side of the entry, so the lines must net to it. For 100.00,
  // TIPO 1 needs credits exceeding debits by 100.00, and other values need debits exceeding
  // credits by as much. With TIPO_MOV 2 the lines have to balance among themselves; TIPO_MOV 0 has
  // no such test here.
  if (tipo_mov == 1) {
    double net = 0;
    for (const DepositLine& l : doc.lines) net += l.debito - l.credito;
    if (field_number(t_->con_hlib, "TIPO") == 1) {
      if (cents(doc.monto) != cents(-net)) return lines_refused("La Contrapartida Contable no suma el monto (D)");
    } else if (cents(doc.monto) != cents(net)) {
      return lines_refused("La Contrapartida Contable no suma el monto (C)");
    }
  } else if (tipo_mov == 2) {
    double net = 0;
    for (const DepositLine& l : doc.lines) net += l.debito - l.credito;
    if (cents(net) != 0) return lines_refused("La Contrapartida Contable no cierra!");
  }
  return true;
}

std::optional<std::string> DepositPosting::PROCESAR(DepositDocument& doc) {
  const data::KeepArea keep;
  t_->seek_company();
  if (!check(doc)) return std::nullopt;
  // A nonzero xTipo ends here, so the caller gets the same empty result as after a refusal, but
  // without a message.
  if (xTipo_ != 0) return std::nullopt;

  std::string number;
  std::uint32_t record = 0;
  {
    // Declared before the transaction so that it is destroyed after it: on success the wait window
    // closes once the transaction object is gone.
    Processing wait(form_.processing);
    data::Transaction transaction;
    if (!transaction.ok()) return std::nullopt;
    // The text for a commit that returns false and for the caught exceptions other than
    // SaveRefused, which brings its own.
    std::string failure = kDepositFailed;
    bool committed = false;
    try {
      number = write(doc, record);
      committed = transaction.commit();
    } catch (const SaveRefused& refused) {
      failure = refused.what();
    } catch (const bankbook::MissingSeries&) {
    } catch (const bankbook::NumberInUse&) {
    } catch (const xb::Break&) {
    } catch (const std::exception&) {
    }
    if (!committed) {
      // Everything as it was before the message is read.
      transaction.rollback();
      wait.close();
      refuse(failure);
      return std::nullopt;
    }
  }

  // Deposits posted through the bank book (TIPO_MOV 0) leave the remembered rates unchanged.
  if (int(field_number(t_->con_hlib, "TIPO_MOV")) != 0) {
    remember(a_reserva_, doc.moneda, doc.cambio_res);
    remember(a_conta_, doc.moneda, doc.cambio_con);
  }
  const bool print = field_number(t_->con_hlib, "IMP_COMP") == 1;
  // Concept, currency, cashier, date, rates and accounting lines stay in the document for the next
  // deposit.
  doc.num_dep.clear();
  doc.nombre.clear();
  doc.apellido.clear();
  doc.monto = 0;
  doc.entrada = xb::Date();
  doc.salida = xb::Date();
  doc.comentario.clear();
  doc.split.clear();
  // The receipt comes after the commit: a printer that fails or waits never holds the
  // transaction's locks, and never undoes a saved deposit.
  if (print && form_.print_receipt) form_.print_receipt(record);
  return number;
}

// Runs inside PROCESAR's transaction and reports failure by throwing, so rows already added are
// rolled back with the rest. `record` receives the new header's record number, which the receipt
// needs after the commit.
std::string DepositPosting::write(const DepositDocument& doc, std::uint32_t& record) {
  const std::string company = data::company_key();
  const std::string series = xb::alltrim(field_text(t_->con_hlib, "SERIAL"));
  // A concept with a blank SERIAL takes the same refusal as a series that yields no number.
  const std::string number = series.empty() ? data::no_serial : GET_NXSERIAL(nullptr, XU_COMP, series);
  if (number == data::no_serial) throw SaveRefused("Debe definir el Consecutivo");
  if (t_->enc_hlib->Seek(xb::Value(company + xb::padr(number, 15)))) {
    throw SaveRefused(kDepositNumberInUse);
  }
  {
    const data::NewRecord added(t_->enc_hlib);
    WDBTable& e = *static_cast<const TableRef&>(t_->enc_hlib);
    e.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    e.FieldPut("MOVIMIENTO", xb::Value(number));
    e.FieldPut("CONCEPTO", xb::Value(doc.concepto));
    e.FieldPut("FECHA", xb::Value(doc.fecha));
    e.FieldPut("MONEDA", xb::Value(doc.moneda));
    e.FieldPut("MONTO", xb::Value(doc.monto));
    e.FieldPut("CAMBIO_RES", xb::Value(doc.cambio_res));
    e.FieldPut("CAMBIO_CON", xb::Value(doc.cambio_con));
    e.FieldPut("NUM_DEP", xb::Value(doc.num_dep));
    e.FieldPut("TXT_NOMBRE", xb::Value(doc.nombre));
    e.FieldPut("TXT_APELL1", xb::Value(doc.apellido));
    e.FieldPut("NOMBRE", xb::Value(guest_name(doc.apellido, doc.nombre)));
    e.FieldPut("ENTRADA", xb::Value(doc.entrada));
    e.FieldPut("SALIDA", xb::Value(doc.salida));
    e.FieldPut("COMENTARIO", xb::Value(doc.comentario));
    // Both balances start at the full amount. apply lowers SALDO as reservations take their part,
    // while SALDO_IN keeps the starting figure.
    e.FieldPut("SALDO", xb::Value(doc.monto));
    e.FieldPut("SALDO_IN", xb::Value(doc.monto));
    e.FieldPut("VER", xb::Value(int(field_number(t_->con_hlib, "VISIBLE"))));
    e.FieldPut("CAJA", xb::Value(GET_CAJA_ABIERTA()));
    e.FieldPut("HECHO_POR", xb::Value(doc.hecho_por));
    e.FieldPut("F_CREACION", xb::Value(XDATE()));
    e.FieldPut("H_CREACION", xb::Value(XTIME()));
    e.FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
    e.FieldPut("INFO_USER", xb::Value(data::info_user()));
    record = e.RecNo();
  }
  for (const DepositLine& l : doc.lines) {
    if (xb::alltrim(l.cuenta_con).empty()) continue;
    const data::NewRecord added(t_->det_hlib);
    WDBTable& d = *static_cast<const TableRef&>(t_->det_hlib);
    d.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    d.FieldPut("MOVIMIENTO", xb::Value(number));
    d.FieldPut("CUENTA_CON", xb::Value(l.cuenta_con));
    d.FieldPut("DEBITO", xb::Value(l.debito));
    d.FieldPut("CREDITO", xb::Value(l.credito));
    d.FieldPut("DEB_PORC", xb::Value(l.deb_porc));
    d.FieldPut("CRED_PORC", xb::Value(l.cred_porc));
  }
  step(DepositStep::HeaderWritten);
  if (int(field_number(t_->con_hlib, "TIPO_MOV")) == 0) {
    post_to_bank_book(doc, number);
  } else {
    post_to_journal(doc, number);
  }
  step(DepositStep::Posted);
  // apply takes the header's record number from the table's current position, so the table must
  // stand on the new header before the call.
  t_->enc_hlib->GoTo(record);
  apply(doc, number);
  step(DepositStep::Applied);
  return number;
}

// Writes the bank-book movement first and then, only for accounts with DETALLE "S", a matching
// journal entry. An account that is not found throws, which undoes the header and lines already
// written.
void DepositPosting::post_to_bank_book(const DepositDocument& doc, const std::string& number) {
  const std::string banco = field_text(t_->con_hlib, "BANCO");
  const std::string cuenta = field_text(t_->con_hlib, "CUENTA");
  const std::string concepto = field_text(t_->con_hlib, "CONCEP_LIB");
  if (!t_->seek_account(banco, cuenta)) throw SaveRefused(kDepositFailed);
  const std::optional<int> type = bankbook::concept_type(t_->concept5, concepto);
  const double r = data::effective_rate(doc.cambio_con);

  std::vector<bankbook::MovementLine> lines;
  for (const DepositLine& l : doc.lines) {
    if (xb::alltrim(l.cuenta_con).empty()) continue;
    bankbook::MovementLine m;
    m.cuenta_con = l.cuenta_con;
    m.debito = l.debito;
    m.credito = l.credito;
    m.descrip = t_->ledger_name(l.cuenta_con);
    lines.push_back(m);
  }
  bankbook::Movement movement;
  movement.banco = banco;
  movement.cuenta = cuenta;
  movement.fecha = doc.fecha;
  movement.hora = XTIME();
  movement.concepto = concepto;
  movement.descrip = doc.comentario;
  movement.documento = doc.num_dep;
  movement.hecho_por = doc.hecho_por;
  movement.monto = doc.monto;
  movement.cambio = doc.cambio_con;
  movement.month_rate = r;
  movement.mov_hotel = number;
  bankbook::WriterOptions options;
  options.balance = bankbook::WriterOptions::Balance::ByConcept;
  options.recalculate = true;
  t_->seek_account(banco, cuenta);
  bankbook::TRANSACCION(t_->bank_book(), movement, lines, options);

  // The account's settings are read from its row below, so it is sought again once the movement
  // writer has run.
  t_->seek_account(banco, cuenta);
  if (xb::alltrim(field_text(t_->cuen_lib, "DETALLE")) != "S") return;
  const bool deposit = type == bankbook::kDeposit;
  const bool doble = field_number(t_->cuen_lib, "DOBLE_CONT") == 1;
  const std::string moneda = field_text(t_->cuen_lib, "MONEDA");
  const std::string moneda_con = field_text(t_->negocios, "MONEDA_CON");
  const std::string abrevia = t_->concept5->Seek(xb::Value(data::company_key() + xb::padr(concepto, 2)))
                                  ? xb::alltrim(field_text(t_->concept5, "ABREVIA"))
                                  : std::string();
  const std::string legend = abrevia + ": " + xb::alltrim(doc.num_dep) + " " + legend_tail(doc);
  // Deposits use links 2 and 4 and other movement types 1 and 3; a concept without a type counts
  // as not a deposit.
  const std::string link1 = field_text(t_->cuen_lib, deposit ? "ASIENTO2" : "ASIENTO1");
  const std::string link2 = field_text(t_->cuen_lib, deposit ? "ASIENTO4" : "ASIENTO3");

  // A first pass totals the amounts that are about to be posted, and the difference it finds is
  // added to the link1 amount. The figures given here must stay the same as those in the PROC_LIGA
  // and PROC_DET1 calls below, or the correction no longer fits the entry.
  EntryBalance balance(*t_);
  if (doble) {
    balance.link(link1, xb::round(doc.monto * r, 2) - xb::round(doc.monto, 2));
    balance.link(link2, xb::round(doc.monto, 2));
  } else {
    balance.link(link1, xb::round(doc.monto, 2));
  }
  for (const DepositLine& l : doc.lines) {
    if (xb::alltrim(l.cuenta_con).empty()) continue;
    balance.line(doble ? xb::round(l.debito * r, 2) : xb::round(l.debito, 2),
                 doble ? xb::round(l.credito * r, 2) : xb::round(l.credito, 2));
  }
  const double d = balance.difference_for(link1);

  CONTA_TRANSACTION journal(t_->enc_as, t_->det_as, t_->det_as2, t_->negocios, "09", doc.fecha,
                            number, journal_type(*t_));
  // With DOBLE_CONT the amount is split over two accounts, already converted and posted at rate 1:
  // 100.00 at 5.5 puts 450.00 on link1 and 100.00 on link2, 550.00 together. Otherwise amounts go
  // in unconverted, with the account's currency and the rate r.
  if (doble) {
    journal.PROC_LIGA(link1, xb::round(doc.monto * r, 2) - xb::round(doc.monto, 2) + d, moneda_con,
                      1, legend);
    journal.PROC_LIGA(link2, xb::round(doc.monto, 2), moneda_con, 1, legend);
  } else {
    journal.PROC_LIGA(link1, xb::round(doc.monto, 2) + d, moneda, r, legend);
  }
  for (const DepositLine& l : doc.lines) {
    if (xb::alltrim(l.cuenta_con).empty()) continue;
    if (doble) {
      journal.PROC_DET1(l.cuenta_con, xb::round(l.debito * r, 2), xb::round(l.credito * r, 2),
                        moneda_con, 1, legend);
    } else {
      journal.PROC_DET1(l.cuenta_con, l.debito, l.credito, moneda, r, legend);
    }
  }
  journal.CLOSE_TRANSACTION();
}

// Posts without a bank movement, always in the accounting currency at rate 1. TIPO_MOV 1 sets the
// deposit amount on the link accounts against the lines; other values reaching this method post
// the lines alone.
void DepositPosting::post_to_journal(const DepositDocument& doc, const std::string& number) {
  const int tipo_mov = int(field_number(t_->con_hlib, "TIPO_MOV"));
  const double r = data::effective_rate(doc.cambio_con);
  const bool doble = field_number(t_->con_hlib, "DOBLE_CONT") == 1;
  const std::string moneda_con = field_text(t_->negocios, "MONEDA_CON");
  const std::string legend = xb::alltrim(doc.num_dep) + " " +
                             xb::alltrim(field_text(t_->con_hlib, "DESCRIP")) + " " +
                             legend_tail(doc);
  const std::string link1 = field_text(t_->con_hlib, "LIGA_OTRO");
  const std::string link2 = field_text(t_->con_hlib, "LIGA_OTRO2");
  EntryBalance balance(*t_);
  if (tipo_mov == 1) {
    if (doble) {
      balance.link(link1, xb::round(doc.monto * r, 2) - xb::round(doc.monto, 2));
      balance.link(link2, xb::round(doc.monto, 2));
    } else {
      balance.link(link1, xb::round(doc.monto * r, 2));
    }
  }
  for (const DepositLine& l : doc.lines) {
    if (xb::alltrim(l.cuenta_con).empty()) continue;
    balance.line(xb::round(l.debito * r, 2), xb::round(l.credito * r, 2));
  }
  // Lines converted one by one can drift from the converted total. At a rate of 3.333, 10.00
  // becomes 33.33, but four lines of 2.50 become 8.33 each, 33.32 together. Only TIPO_MOV 1 has a
  // link account to take the difference, so it is 0 otherwise.
  const double d = tipo_mov == 1 ? balance.difference_for(link1) : 0;

  CONTA_TRANSACTION journal(t_->enc_as, t_->det_as, t_->det_as2, t_->negocios, "09", doc.fecha,
                            number, journal_type(*t_));
  if (tipo_mov == 1) {
    if (doble) {
      journal.PROC_LIGA(link1, xb::round(doc.monto * r, 2) - xb::round(doc.monto, 2) + d,
                        moneda_con, 1, legend);
      journal.PROC_LIGA(link2, xb::round(doc.monto, 2), moneda_con, 1, legend);
    } else {
      journal.PROC_LIGA(link1, xb::round(doc.monto * r, 2) + d, moneda_con, 1, legend);
    }
  }
  for (const DepositLine& l : doc.lines) {
    if (xb::alltrim(l.cuenta_con).empty()) continue;
    journal.PROC_DET1(l.cuenta_con, xb::round(l.debito * r, 2), xb::round(l.credito * r, 2),
                      moneda_con, 1, legend);
  }
  journal.CLOSE_TRANSACTION();
}

std::string DepositPosting::legend_tail(const DepositDocument& doc) const {
  if (xb::alltrim(field_text(t_->f_hotel3, "DEP_ROT")) == "1") {
    return guest_name(doc.apellido, doc.nombre);
  }
  return data::first_line(doc.comentario);
}

// Gives each split row with a reservation its own DET_RES8 record and takes its value off the
// header's SALDO. It expects enc_hlib to stand on the deposit's header and leaves it there.
void DepositPosting::apply(const DepositDocument& doc, const std::string& number) {
  const std::string company = data::company_key();
  std::string tip_pago;
  // Returning false stops the walk at the first matching payment type; with no match the code
  // stays empty.
  data::walk_key_prefix(t_->t_pago->table(), company + "1", [&] {
    tip_pago = field_text(t_->t_pago, "CODIGO");
    return false;
  });
  const double tolerance = field_number(t_->f_hotel, "DIF_PREPAG");
  const bool change_type = field_number(t_->con_hlib, "CAMB_RES") == 1;
  const std::string tip_res = field_text(t_->con_hlib, "TIP_RES");
  const std::uint32_t record = t_->enc_hlib->RecNo();
  for (const SplitRow& r : doc.split) {
    if (xb::alltrim(r.cod_res).empty()) continue;
    if (change_type && t_->enc_res->Seek(xb::Value(company + xb::padr(r.cod_res, 15)))) {
      const data::RecordLock lock(t_->enc_res);
      t_->enc_res->FieldPut("TIPO", xb::Value(tip_res));
    }
    {
      t_->enc_hlib->GoTo(record);
      const data::RecordLock lock(t_->enc_hlib);
      WDBTable& e = *static_cast<const TableRef&>(t_->enc_hlib);
      // SALDO is read back from the header for each row, so successive rows add up. The row's
      // amount is converted to the deposit's currency first: 200.00 less 66.67 at a rate of 3
      // leaves -0.01, which a tolerance of 0.01 turns into 0.
      double saldo = xb::round(field_number(t_->enc_hlib, "SALDO") - r.monto * doc.cambio_res, 2);
      if (cents(std::fabs(saldo)) <= cents(tolerance)) saldo = 0;
      // With several rows the header ends up holding the last row's reservation; the DET_RES8
      // records keep the full list.
      e.FieldPut("COD_RES", xb::Value(r.cod_res));
      e.FieldPut("INCLUIDO", xb::Value(1));
      e.FieldPut("SALDO", xb::Value(saldo));
      // A header with nothing left to apply gets VER 0; otherwise it keeps the concept's VISIBLE
      // value set by write.
      if (saldo == 0) e.FieldPut("VER", xb::Value(0));
    }
    const data::NewRecord added(t_->det_res8);
    WDBTable& a = *static_cast<const TableRef&>(t_->det_res8);
    a.FieldPut("NEGOCIO", xb::Value(XU_COMP));
    a.FieldPut("COD_RES", xb::Value(r.cod_res));
    a.FieldPut("COD_HAB", xb::Value(r.cod_hab));
    a.FieldPut("ITEM_HAB", xb::Value(r.codigo));
    // Stored in the reservation currency as the split holds it, unlike the header's SALDO, which
    // is in the deposit's currency.
    a.FieldPut("MONTO_PAGO", xb::Value(r.monto));
    a.FieldPut("MOVIMIENTO", xb::Value(number));
    a.FieldPut("DOC_PAGO", xb::Value(doc.num_dep));
    a.FieldPut("FECHA_CREA", xb::Value(doc.fecha));
    a.FieldPut("TIP_PAGO", xb::Value(tip_pago));
    a.FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
    a.FieldPut("INFO_USER", xb::Value(data::info_user()));
  }
  t_->enc_hlib->GoTo(record);
}

}  // namespace deposits
