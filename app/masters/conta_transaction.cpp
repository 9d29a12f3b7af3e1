/*
 * Writes an accounting entry: a header, its lines and the splits of those lines. Building the
 * object joins the day's open header or appends a new one, and fixes Movimiento, the number that
 * ties the rows together. PROC_DET1 and PROC_LIGA add lines through write_line, which also sums
 * debits and credits per currency in Tot_D2; PROC_DET2 adds splits under a line's index.
 * CLOSE_TRANSACTION has to come last: it evens out small differences found in those sums, or marks
 * the entry as unbalanced. Rows are appended as each call is made, not gathered for the end.
 */
#include "app/masters/conta_transaction.h"

#include <cmath>

#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/rates.h"
#include "core/data/messages.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace {

void select(const TableRef& t) { data::workspace().select(t->Area); }

using data::field_number;
using data::field_text;

// The sign rule of lines and splits: a negative side moves to the other one; then both are
// rounded to cents.
void apply_sign_rule(double& debito, double& credito) {
  // The net of debito minus credito is kept: -50 and 0 become 0 and 50, while -3 and -5 become 0
  // and -2 here and then 2 and 0 in the next step. Both sides end at zero or above, which lets
  // callers test the sum for an empty line.
  if (debito < 0) {
    credito -= debito;
    debito = 0;
  }
  if (credito < 0) {
    debito -= credito;
    credito = 0;
  }
  debito = xb::round(debito, 2);
  credito = xb::round(credito, 2);
}

// Who wrote the header: Windows user " / " computer, then the session's date and time.
std::string header_stamp() {
  return data::user_and_computer() + " " + xb::dtoc(XDATE()) + " " + XTIME();
}

// The text after a missing series: counts as no number at all.
bool is_no_number(const std::string& number) {
  const std::string n = xb::alltrim(number);
  return n.empty() || n == "NO_SERIAL!";
}

}  // namespace

CONTA_TRANSACTION::CONTA_TRANSACTION(TableRef enc_as, TableRef det_as, TableRef det_as2,
                                     TableRef negocios, std::string_view tipo, xb::Date fecha,
                                     std::string_view documento,
                                     std::optional<std::string> override_tipo)
    : ENC_AS(std::move(enc_as)),
      DET_AS(std::move(det_as)),
      DET_AS2(std::move(det_as2)),
      NEGOCIOS(std::move(negocios)),
      Tipo(override_tipo ? *override_tipo : std::string(tipo)),
      Fecha(fecha),
      doc(documento) {
  // INIT throws xb::Break when it gets no entry number, so no object exists without one.
  INIT();
}

// Types "01" to "09" name their series in the company row, "03" in DIARIO3; other types find it in
// CLAS_CON. A type missing there gives fifteen blanks, which INIT treats as no number and refuses.
std::string CONTA_TRANSACTION::take_entry_number() {
  const bool numbered_type = Tipo.size() == 2 && Tipo[0] == '0' && Tipo[1] >= '1' && Tipo[1] <= '9';
  if (numbered_type) {
    const std::string series = field_text(NEGOCIOS, std::string("DIARIO") + Tipo[1]);
    return GET_NXSERIAL(nullptr, Negocio, series);
  }
  data::ScopedTable clas_con(USE(nullptr, "CLAS_CON", "CLAS_CON"));
  std::string number(15, ' ');
  if (clas_con->Seek(xb::Value(data::company_key(Negocio) + Tipo))) {
    number = GET_NXSERIAL(nullptr, Negocio, field_text(clas_con, "SERIAL"));
  }
  return number;
}

// The header the day's search found, locked and so read again: another workstation may have
// rolled it back (it is then deleted and blank) or closed it since the search.
bool CONTA_TRANSACTION::still_open_header(dbf::Table& enc) const {
  // Texts are compared trimmed because table fields may carry padding blanks.
  return !enc.eof() && !enc.deleted() &&
         xb::alltrim(enc.get("NEGOCIO").text_or("")) == xb::alltrim(Negocio) &&
         xb::alltrim(enc.get("TIPO").text_or("")) == xb::alltrim(Tipo) &&
         enc.get("FECHA").date() == Fecha && enc.get("CERRADO").number_or(0) == 0;
}

void CONTA_TRANSACTION::INIT() {
  data::KeepArea keep;
  Negocio = field_text(NEGOCIOS, "CODIGO");
  Centros = int(field_number(NEGOCIOS, "LEE_C_ANA"));
  // 1 while the accounting program's ledger posting run works: the day's open header may be
  // taken over by that run at any moment, so every document gets a header of its own.
  mayoriza = int(field_number(NEGOCIOS, "MAYORIZA"));
  doble_mon = int(field_number(NEGOCIOS, "DOBLE_MON"));
  moneda_d = field_text(NEGOCIOS, "MONEDA_D");

  dbf::Table& enc = ENC_AS->table();
  enc.set_order("ENC_AS4");
  const std::string day_key = data::company_key(Negocio) + xb::padr(Tipo, 2) + xb::dtos(Fecha);
  bool found_open = false;
  // The walk stops at the first header whose CERRADO is 0 and has to leave the table standing on
  // it, since the block below locks and reads that row.
  data::walk_key_prefix(enc, day_key, [&] {
    found_open = field_number(enc, "CERRADO") == 0;
    return !found_open;
  });

  if (found_open && mayoriza != 1) {
    select(ENC_AS);
    const data::RecordLock lock(ENC_AS);
    if (still_open_header(enc)) {
      Movimiento = enc.get("MOVIMIENTO").text_or("");
      enc.put("FECHA_MOD", xb::Value(XDATE()));
      enc.put("HORA_MOD", xb::Value(XTIME()));
    } else {
      // The header was lost between search and lock, so the next block makes a new one.
      found_open = false;
    }
  }

  if (!found_open || mayoriza == 1) {
    Movimiento = take_entry_number();
    // An entry without a real number would either be lost or share a fake number with others:
    // the document must not be saved without it.
    if (is_no_number(Movimiento)) {
      data::show_message({"Error de Transacción Contable: No Movimiento.", "Error",
                          data::MessageIcon::Stop});
      // Thrown before the append below, so no header row is left behind.
      throw xb::Break();
    }
    select(ENC_AS);
    data::NewRecord header(ENC_AS);
    enc.put("NEGOCIO", xb::Value(Negocio));
    enc.put("MOVIMIENTO", xb::Value(Movimiento));
    enc.put("FECHA", xb::Value(Fecha));
    enc.put("HORA", xb::Value(XTIME()));
    // A new entry counts as balanced until CLOSE_TRANSACTION finds otherwise and writes 0.
    enc.put("CIERRA", xb::Value(1));
    enc.put("TIPO", xb::Value(Tipo));
    enc.put("CERRADO", xb::Value(0));
    enc.put("USUARIO_C", xb::Value(XUSER_ABREVIA));
    enc.put("INFO_USERC", xb::Value(header_stamp()));
    enc.put("AUTORIZADO", xb::Value(1));
    header.release();
    enc.commit();
  }

  // The table stands on the joined or the new header here. A joined one may already carry 0 from
  // an earlier document, and closing this one does not raise it again.
  Cierra = int(enc.get("CIERRA").number_or(1));
  // Only the lines written through this object are summed. Earlier lines of a joined header are
  // not in the totals, so each document has to balance by itself.
  Tot_D2.clear();
  LIGAS = data::ScopedTable(USE(nullptr, "LIGAS", "LIGA4"));
  DET_LIGA = data::ScopedTable(USE(nullptr, "DET_LIGA", "DET_LIGA"));
  T_CAMBIO = data::ScopedTable(USE(nullptr, "T_CAMBIO", "T_CAMBIO"));
}

// Finds the lowest index no line of this entry uses yet: with 1 and 2 taken, the third seek fails
// and 3 is returned. The key needs its fixed widths, 15 for the entry and 10 for the number, or
// existing lines would be missed. A company whose LEE_C_ANA is not 1 gets 1 every time.
int CONTA_TRANSACTION::fresh_index() {
  if (Centros != 1) return 1;
  dbf::Table& det = DET_AS->table();
  const std::uint32_t at = det.recno();
  det.set_order("DET_AS5");
  const std::string entry = data::company_key(Negocio) + xb::padr(Movimiento, 15);
  int n = 1;
  while (det.seek(xb::Value(entry + xb::str(double(n), 10, 0)))) ++n;
  // The seeks moved the table, so it goes back to the row it stood on.
  det.go_to(at);
  return n;
}

// Gives 0 when the company keeps no second currency and 1 when the line is already in it.
// Otherwise the rate for the entry's date comes through T_CAMBIO, which is open only from INIT to
// CLOSE_TRANSACTION.
double CONTA_TRANSACTION::second_currency_rate(std::string_view moneda) {
  if (doble_mon != 1) return 0;
  if (xb::alltrim(moneda) == xb::alltrim(moneda_d)) return 1;
  return CAMBIO_SPEC(Negocio, T_CAMBIO, moneda_d, moneda, Fecha);
}

std::optional<int> CONTA_TRANSACTION::PROC_DET1(std::string_view cuenta, double debito,
                                                double credito, std::string_view moneda,
                                                double rate, std::string_view descrip,
                                                int index_request,
                                                std::optional<std::string> documento,
                                                std::string_view partida,
                                                std::string_view c_costo,
                                                std::string_view descrip2,
                                                std::optional<double> rate2,
                                                std::string_view eje) {
  // The result is the line's index, to be handed to PROC_DET2, or nothing when both amounts were
  // zero and no line was written.
  return write_line({.cuenta = std::string(cuenta), .debito = debito, .credito = credito,
                     .moneda = std::string(moneda), .rate = rate, .descrip = std::string(descrip),
                     .index_request = index_request, .documento = std::move(documento),
                     .partida = std::string(partida), .c_costo = std::string(c_costo),
                     .descrip2 = std::string(descrip2), .rate2 = rate2, .eje = std::string(eje)});
}

std::optional<int> CONTA_TRANSACTION::write_line(EntryLine line) {
  apply_sign_rule(line.debito, line.credito);
  // After the sign rule neither side is negative, so the sum is 0 only when both are.
  if (line.debito + line.credito == 0) return std::nullopt;
  data::KeepArea keep;
  // Any request other than 0 asks for a fresh index; the value itself is not used. This has to run
  // before the append below, because fresh_index moves DET_AS about.
  const int index_n = line.index_request == 0 ? 0 : fresh_index();
  // A rate given by the caller wins, even a 0.
  const double t_cambio2 = line.rate2 ? *line.rate2 : second_currency_rate(line.moneda);

  select(DET_AS);
  dbf::Table& det = DET_AS->table();
  data::NewRecord row(DET_AS);
  det.put("NEGOCIO", xb::Value(Negocio));
  det.put("FECHA", xb::Value(Fecha));
  det.put("MOVIMIENTO", xb::Value(Movimiento));
  det.put("CUENTA", xb::Value(line.cuenta));
  det.put("DEBITO", xb::Value(line.debito));
  det.put("CREDITO", xb::Value(line.credito));
  det.put("MONEDA", xb::Value(line.moneda));
  det.put("T_CAMBIO", xb::Value(line.rate));
  det.put("T_CAMBIO2", xb::Value(t_cambio2));
  det.put("DESCRIP", xb::Value(line.descrip));
  det.put("DESCRIP2", xb::Value(line.descrip2));
  det.put("PROCESADO", xb::Value("N"));
  det.put("INDEX_N", xb::Value(index_n));
  det.put("PARTIDA", xb::Value(line.partida));
  det.put("EJE", xb::Value(line.eje));
  det.put("C_COSTO", xb::Value(line.c_costo));
  det.put("DOCUMENTO", xb::Value(line.documento ? *line.documento : doc));
  // Remembered so that CLOSE_TRANSACTION can correct a small difference on the last line of this
  // currency.
  const std::uint32_t recno = det.recno();
  row.release();

  CurrencyTotal* total = nullptr;
  for (auto& t : Tot_D2) {
    // Currencies match by exact text, so callers have to pass a code in one form for its amounts
    // to meet in one total.
    if (t.moneda == line.moneda) total = &t;
  }
  if (!total) total = &Tot_D2.emplace_back(CurrencyTotal{line.moneda});
  total->debito += line.debito;
  total->credito += line.credito;
  total->last_line = recno;
  return index_n;
}

void CONTA_TRANSACTION::PROC_DET2(std::string_view c_analiza, std::string_view codigo,
                                  double debito, double credito, int index_n) {
  apply_sign_rule(debito, credito);
  // Without a split table the call does nothing. Splits stay out of Tot_D2, since they detail a
  // line that is already counted there.
  if (debito + credito == 0 || !DET_AS2) return;
  data::KeepArea keep;
  select(DET_AS2);
  dbf::Table& split = DET_AS2->table();
  const data::NewRecord row(DET_AS2);
  split.put("NEGOCIO", xb::Value(Negocio));
  split.put("MOVIMIENTO", xb::Value(Movimiento));
  split.put("C_ANALIZA", xb::Value(c_analiza));
  split.put("CODIGO", xb::Value(codigo));
  split.put("DEBITO", xb::Value(debito));
  split.put("CREDITO", xb::Value(credito));
  split.put("INDEX_N", xb::Value(index_n));
}

void CONTA_TRANSACTION::PROC_LIGA(std::string_view liga, double monto, std::string_view moneda,
                                  double rate, std::string_view descrip, bool invert,
                                  std::optional<std::string> documento,
                                  std::string_view c_costo, std::string_view descrip2,
                                  std::optional<double> rate2) {
  monto = xb::round(monto, 2);
  if (monto == 0) return;
  const std::string link_key = data::company_key(Negocio) + xb::padr(liga, 15);
  if (!LIGAS->Seek(xb::Value(link_key))) {
    write_line({.cuenta = "????", .debito = monto, .moneda = std::string(moneda), .rate = rate,
                .descrip = std::string(descrip), .documento = documento, .c_costo = std::string(c_costo),
                .descrip2 = std::string(descrip2), .rate2 = rate2});
    return;
  }
  std::string cuenta = xb::alltrim(field_text(LIGAS, "CUENTA"));
  // A link that names no account uses its own code as the account.
  if (cuenta.empty()) cuenta = std::string(liga);
  const int tipo = int(field_number(LIGAS, "TIPO"));
  // TIPO 1 posts to debit and 0 to credit, and invert swaps them; any other TIPO goes to credit
  // either way. A negative monto changes side later in the sign rule, for line and splits alike:
  // -100 on the debit side becomes a credit of 100, and its 60 percent share a credit of 60.
  const bool debit_side = (tipo == 1 && !invert) || (tipo == 0 && invert);
  const auto index_n = write_line({.cuenta = cuenta, .debito = debit_side ? monto : 0,
                                   .credito = debit_side ? 0 : monto, .moneda = std::string(moneda),
                                   .rate = rate, .descrip = std::string(descrip), .documento = documento,
                                   .c_costo = std::string(c_costo), .descrip2 = std::string(descrip2),
                                   .rate2 = rate2});
  if (!index_n) return;

  dbf::Table& shares = DET_LIGA->table();
  // Read the shares first: the splits are written in another area.
  std::vector<std::pair<std::string, std::string>> codes;
  std::vector<double> percents;
  data::walk_key_prefix(shares, link_key, [&] {
    const double percent = field_number(shares, "PORCENT");
    // Shares of 0 percent are skipped; the walk still goes on to the link's last row.
    if (percent != 0) {
      codes.emplace_back(field_text(shares, "C_ANALIZA"), field_text(shares, "CODIGO"));
      percents.push_back(percent);
    }
    return true;
  });
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // With monto 250 and 40 percent the split is 100. PROC_DET2 rounds it to cents, and index_n
    // ties it to the line just written.
    const double part = monto * percents[i] / 100;
    PROC_DET2(codes[i].first, codes[i].second, debit_side ? part : 0, debit_side ? 0 : part,
              *index_n);
  }
}

void CONTA_TRANSACTION::CLOSE_TRANSACTION() {
  data::KeepArea keep;
  bool unbalanced = false;
  dbf::Table& det = DET_AS->table();
  for (const auto& total : Tot_D2) {
    // Positive when debits exceed credits. Rounding at each step keeps floating-point residue of
    // the sums from showing up as a difference.
    const double difference = xb::round(xb::round(total.debito, 2) - xb::round(total.credito, 2), 2);
    if (difference == 0) continue;
    // From 0.2 upwards nothing is corrected in this currency and the whole entry is marked below.
    // The other currencies still get their small corrections.
    if (std::fabs(difference) >= 0.2) {
      unbalanced = true;
      continue;
    }
    select(DET_AS);
    // The lock below is for the row the table stands on, so the move comes first.
    det.go_to(total.last_line);
    const data::RecordLock lock(DET_AS);
    double debito = det.get("DEBITO").number_or(0);
    double credito = det.get("CREDITO").number_or(0);
    // With debits of 100.05 against credits of 100.00 the difference is 0.05: a last line of 30.05
    // debit becomes 30.00, and one of 40.00 credit becomes 40.05. A last debit of 0.03 would reach
    // -0.02, which the sign rule turns into a credit of 0.02.
    if (debito != 0) {
      debito -= difference;
    } else if (credito != 0) {
      credito += difference;
    }
    // A line smaller than the difference changes side rather than go negative.
    apply_sign_rule(debito, credito);
    det.put("DEBITO", xb::Value(debito));
    det.put("CREDITO", xb::Value(credito));
  }
  if (unbalanced) {
    dbf::Table& enc = ENC_AS->table();
    enc.set_order("ENC_AS1");
    // Sought again by its number, because ENC_AS may have moved since INIT.
    if (enc.seek(xb::Value(data::company_key(Negocio) + xb::padr(Movimiento, 15)))) {
      select(ENC_AS);
      const data::RecordLock lock(ENC_AS);
      enc.put("CIERRA", xb::Value(0));
    }
    Cierra = 0;
  }
  // From here on PROC_LIGA and the rate lookup have no tables to read, so the object takes no more
  // lines.
  LIGAS.close();
  DET_LIGA.close();
  T_CAMBIO.close();
  ENC_AS->Commit();
  DET_AS->Commit();
  if (DET_AS2) DET_AS2->Commit();
}
