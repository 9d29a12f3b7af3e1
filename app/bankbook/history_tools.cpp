/*
 * Recalculates and rewrites posted bank-book data: running balances, reconciled marks, rates, the
 * cash-flow detail and the monthly totals. The functions share no state; each opens its tables in
 * scoped holders, works under the session company's key and locks one record at a time. Rows are
 * found by walking an order while its key starts with a fixed-width prefix, so the padding of the
 * codes decides what is found. The two rebuilds form a chain: rebuild_cash_flow_detail turns
 * movements, cheques and payables documents into DET_LIB4 rows, and rebuild_month_totals adds
 * those rows up in the accounting currency.
 */
#include "app/bankbook/history_tools.h"

#include <optional>
#include <utility>

#include "app/bankbook/running_balance.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/rates.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace bankbook {

namespace {

constexpr int kCodeWidth = 15;
constexpr int kFirstYear = 1900;
// The payables document in a cheque line's comment: after "CxP:" or "Ab.CxP:", up to a blank.
constexpr int kDocumentWidth = 15;

std::string pad15(std::string_view s) { return xb::padr(s, kCodeWidth); }
// Keeps the field's blanks, as keys need them; `trimmed` is for comparing with a value and for
// messages.
std::string text_of(const dbf::Table& t, const char* field) { return t.get(field).text_or(""); }
std::string trimmed(const dbf::Table& t, const char* field) { return xb::alltrim(text_of(t, field)); }
double number_of(const dbf::Table& t, const char* field) { return t.get(field).number_or(0); }

void error(const std::string& text) { data::show_message({text, "Error", data::MessageIcon::Stop}); }

// The account key of the movement on which `t` stands.
std::string account_key(const dbf::Table& t) {
  // Company, bank and account are the leading part of the movement keys and also the whole key by
  // which CUEN_LIB is sought, so one string serves both.
  return data::company_key() + pad15(text_of(t, "BANCO")) + pad15(text_of(t, "CUENTA"));
}

// The payables document a cheque line's comment names, "" when it names none.
std::string payables_document(const std::string& comment) {
  // `rfind(prefix, 0) == 0` tests for a leading prefix. The start lies one place beyond the
  // prefix: "CxP: F-1023 abono" is read from index 5 up to the next blank, giving "F-1023" padded
  // to 15.
  std::size_t start = 0;
  if (comment.rfind("CxP:", 0) == 0) {
    start = 5;  // from the 6th character
  } else if (comment.rfind("Ab.CxP:", 0) == 0) {
    start = 8;  // from the 9th character
  } else {
    return "";
  }
  // A comment that ends with its prefix gives 15 blanks, not "", so the caller still treats the
  // line as one that names a document.
  if (start >= comment.size()) return pad15("");
  const std::string rest = comment.substr(start);
  return xb::padr(rest.substr(0, rest.find(' ')), kDocumentWidth);
}

// A share of a document line by the cheque line's part of the document's amount; none of a
// document without an amount (a share of nothing is no share).
double share(double line_amount, double cheque_amount, double document_amount) {
  // A cheque line of 300 against a document of 1,200 takes a quarter of each document line: 1,000
  // gives 250. The zero test also avoids the division by zero.
  if (document_amount == 0) return 0;
  return line_amount * (cheque_amount / document_amount);
}

}  // namespace

double balance_before(std::uint32_t record) {
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
  dbf::Table& m = movements->table();
  m.go_to(record);
  // A record number past the end of the table gives 0 instead of reading an empty record.
  if (m.eof()) return 0;
  return number_of(m, "SALDO") - balance_effect(concept_type(concepts, text_of(m, "CONCEPTO")), number_of(m, "MONTO"));
}

// Carries one balance through the account's movements and writes it into each. From an opening of
// 1,000, a deposit of 500 stores 1,500 and a withdrawal of 200 then stores 1,300, which also
// becomes the account's SALDO. Movements before `record` are not touched, so `opening` must
// already include them.
double recalc_balances(std::uint32_t record, double opening, const Progress& progress) {
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB2"));
  data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  dbf::Table& m = movements->table();
  // A record number holds in any order, so the caller's record can be used as is; the skips from
  // it then follow ENC_LIB2.
  m.go_to(record);
  if (m.eof()) return opening;
  // Taken once from the first movement. The loop ends where the key changes, so it cannot run on
  // into the next account.
  const std::string key = account_key(m);
  double balance = opening;
  for (; data::key_starts_with(m, key); m.skip(1)) {
    const std::string code = text_of(m, "CONCEPTO");
    const std::optional<int> type = concept_type(concepts, code);
    // The sign of the amount is unknown without the concept: the row keeps its old SALDO and the
    // balance passes on unchanged to the next movement.
    if (!type) {
      error("Concepto " + xb::alltrim(code) + " no existe!");
      continue;
    }
    if (progress) progress("Recalculando: " + trimmed(m, "MOVIMIENTO"));
    balance += *type == kDeposit ? number_of(m, "MONTO") : -number_of(m, "MONTO");
    // Lives for one turn of the loop, so that a long run holds no more than one movement at a
    // time.
    const data::RecordLock lock(movements);
    m.put("SALDO", xb::Value(balance));
  }
  if (accounts->table().seek(xb::Value(key))) {
    const data::RecordLock lock(accounts);
    accounts->table().put("SALDO", xb::Value(balance));
  }
  return balance;
}

// Two passes over the records: the first only checks, the second only writes. Joining them would
// leave earlier movements changed when a later one is refused. A record listed twice passes both
// checks and is simply written twice with the same value.
bool set_reconciled(const std::vector<std::uint32_t>& records, bool reconciled, const Progress& progress) {
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  data::ScopedTable reconciliations(USE(nullptr, "DET_CONC", "DET_CONC3"));
  dbf::Table& m = movements->table();
  dbf::Table& r = reconciliations->table();
  const std::string company = data::company_key();
  for (const std::uint32_t record : records) {
    m.go_to(record);
    const std::string number = trimmed(m, "MOVIMIENTO");
    const bool is_reconciled = trimmed(m, "CONSOLIDA") == "1";
    if (reconciled && is_reconciled) {
      error("El movimiento " + number + " ya se encuentra conciliado");
      return false;
    }
    // Marking needs no more than the state check; the search for a reconciliation below concerns
    // unmarking alone.
    if (reconciled) continue;
    if (!is_reconciled) {
      error("El movimiento " + number + "ya se encuentra sin concilliar ");
      return false;
    }
    // The order holds company and number only: movements of other accounts share numbers.
    std::string code;
    // The walk goes on while the block answers true. Rows of another bank or account are passed
    // over, and the first row of the right one gives its code and ends the walk.
    data::walk_key_prefix(r, company + text_of(m, "MOVIMIENTO"), [&] {
      if (text_of(r, "BANCO") != text_of(m, "BANCO") || text_of(r, "CUENTA") != text_of(m, "CUENTA")) return true;
      code = trimmed(r, "CODIGO");
      return false;
    });
    if (!code.empty()) {
      error("El movimiento " + number + "pertenece a la conciliación : " + code + "\r\n" +
            "El movimiento no se puede cambiar de estado");
      return false;
    }
  }
  for (const std::uint32_t record : records) {
    m.go_to(record);
    if (progress) progress(trimmed(m, "MOVIMIENTO"));
    const data::RecordLock lock(movements);
    m.put("CONSOLIDA", xb::Value(std::string(reconciled ? "1" : "0")));
  }
  return true;
}

// Only 0 is refused. A negative rate is stored as typed, and the differential report reads such a
// rate as its reciprocal. A record past the end answers false without a message.
bool set_movement_rate(std::uint32_t record, double rate) {
  if (rate == 0) {
    data::show_message({kInvalidRate, "Error", data::MessageIcon::None});
    return false;
  }
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  movements->table().go_to(record);
  if (movements->table().eof()) return false;
  const data::RecordLock lock(movements);
  movements->table().put("CAMBIO", xb::Value(rate));
  return true;
}

bool valid_range(xb::Date from, xb::Date to) {
  // Empty dates are tested before their years are read. A single day passes, since the start may
  // equal the end.
  if (from.empty() || to.empty() || xb::year(from) < kFirstYear || xb::year(to) < kFirstYear || from > to) {
    data::show_message({kInvalidRange, "Error", data::MessageIcon::None});
    return false;
  }
  return true;
}

// Replaces the detail of each movement in the range, so it can be run again without doubling rows.
// A movement with a cheque takes its rows from the cheque's lines, and from the payables document
// where a line names one; any other takes them from its own DET_LIB lines. The end date itself is
// left out, unlike in rebuild_month_totals.
void rebuild_cash_flow_detail(const std::string& bank, const std::string& account, xb::Date from, xb::Date to) {
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB15"));
  data::ScopedTable details(USE(nullptr, "DET_LIB4", "DET_LIB4"));
  data::ScopedTable lines(USE(nullptr, "DET_LIB", "DET_LIB"));
  data::ScopedTable cheque_lines(USE(nullptr, "DET_CHEQ", "DET_CHEQ"));
  data::ScopedTable documents(USE(nullptr, "ENC_CXP", "ENC_CXP2"));
  data::ScopedTable document_lines(USE(nullptr, "DET_CPG", "DET_CPG"));
  data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
  const std::string company = data::company_key();
  const std::string key = company + pad15(bank) + pad15(account);
  dbf::Table& m = movements->table();
  dbf::Table& d = details->table();
  // The soft seek lands on the first later key when no movement has the start date; an exact one
  // would find nothing on such a day. The loop then checks that the account is still the same.
  m.seek(xb::Value(key + xb::dtos(from)), true);
  for (; data::key_starts_with(m, key) && m.get("FECHA").date() < to; m.skip(1)) {
    const std::string movement_key = key + pad15(text_of(m, "MOVIMIENTO"));
    // The record numbers are gathered before the first deletion, so deleting cannot disturb a walk
    // in progress.
    for (const std::uint32_t recno : data::records_under(d, movement_key)) {
      d.go_to(recno);
      const data::RecordLock lock(details);
      d.delete_record();
    }
    // A missing concept has no type and compares unequal, so its movement counts as not a deposit.
    const bool deposit = concept_type(concepts, text_of(m, "CONCEPTO")) == kDeposit;
    // Adds one DET_LIB4 row for the current movement. Bank, account and number let
    // rebuild_month_totals find the movement again, and the date puts the row in that function's
    // range.
    const auto write = [&](const std::string& ledger, double debit, double credit) {
      const data::NewRecord row(details);
      d.put("NEGOCIO", xb::Value(company));
      d.put("MOVIMIENTO", m.get("MOVIMIENTO"));
      d.put("C_BANCO", m.get("BANCO"));
      d.put("CUENTA", m.get("CUENTA"));
      d.put("FECHA", m.get("FECHA"));
      d.put("CUENTA_CON", xb::Value(ledger));
      d.put("DEBITO", xb::Value(debit));
      d.put("CREDITO", xb::Value(credit));
    };
    const std::string cheque = text_of(m, "CHEQUE");
    if (!xb::alltrim(cheque).empty()) {
      dbf::Table& c = cheque_lines->table();
      data::walk_key_prefix(c, key + pad15(cheque), [&] {
        const std::string document = payables_document(text_of(c, "COMENTARIO"));
        // A deposit (a voided cheque) takes the cheque's sides the other way round.
        const auto cheque_side = [&](const std::string& ledger, double debit, double credit) {
          // The sides are the lambda's own copies, so the swap leaves the cheque line alone: a
          // credit of 100 on the cheque becomes a debit of 100 for the deposit that voids it.
          if (deposit) std::swap(debit, credit);
          write(ledger, debit, credit);
        };
        if (document.empty()) {
          cheque_side(text_of(c, "CUENTA_CON"), number_of(c, "DEBITO"), number_of(c, "CREDITO"));
          return true;
        }
        // A named document that is not found adds no rows for this cheque line, and the walk goes
        // on with the next line.
        if (!documents->table().seek(xb::Value(company + document))) return true;
        const double amount = number_of(documents->table(), "MONTO");
        dbf::Table& l = document_lines->table();
        data::walk_key_prefix(l, company + document, [&] {
          // Spreads the cheque line over the document's ledger lines, each side scaled by the same
          // side of the cheque line. With a debit of 300, no credit and a document of 1,200, a
          // document debit of 1,000 gives 250 and a document credit gives 0. Lines with neither
          // side are skipped.
          if (number_of(l, "DEBITO") != 0 || number_of(l, "CREDITO") != 0)
            cheque_side(text_of(l, "CUENTA"), share(number_of(l, "DEBITO"), number_of(c, "DEBITO"), amount),
                  share(number_of(l, "CREDITO"), number_of(c, "CREDITO"), amount));
          return true;
        });
        return true;
      });
    } else {
      dbf::Table& l = lines->table();
      // The movement's own lines already carry its sides, so they are copied through `write`
      // without the exchange used for cheques.
      data::walk_key_prefix(l, movement_key, [&] {
        write(text_of(l, "CUENTA_CON"), number_of(l, "DEBITO"), number_of(l, "CREDITO"));
        return true;
      });
    }
  }
}

void rebuild_month_totals(xb::Date from, xb::Date to) {
  data::ScopedTable months(USE(nullptr, "MES_LIB4", "MES_LIB4"));
  data::ScopedTable details(USE(nullptr, "DET_LIB4", "DET_LIB42"));
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
  const std::string company = data::company_key();
  // Empty when the company's record is not found.
  const std::string accounting =
      companies->table().seek(xb::Value(company)) ? text_of(companies->table(), "MONEDA_CON") : "";
  dbf::Table& mo = months->table();
  // Zeroes all the company's months, also those outside the range. After a run they hold only what
  // the range added, so a range of March alone leaves the other months at zero.
  for (const std::uint32_t recno : data::records_under(mo, company)) {
    mo.go_to(recno);
    const data::RecordLock lock(months);
    mo.put("DEBITO", xb::Value(0.0));
    mo.put("CREDITO", xb::Value(0.0));
  }
  dbf::Table& d = details->table();
  // DET_LIB42 runs by company and date, so a soft seek to the start date and a stop after the end
  // date cover the range for all accounts together.
  d.seek(xb::Value(company + xb::dtos(from)), true);
  for (; data::key_starts_with(d, company) && d.get("FECHA").date() <= to; d.skip(1)) {
    const std::string account_key = company + pad15(text_of(d, "C_BANCO")) + pad15(text_of(d, "CUENTA"));
    double rate = 0;
    // Looks up the movement by the same company, bank, account and number that the detail row was
    // written with. One not found leaves the rate at 0 and falls through to the rate table.
    if (movements->table().seek(xb::Value(account_key + pad15(text_of(d, "MOVIMIENTO")))))
      rate = number_of(movements->table(), "CAMBIO");
    if (rate == 0) {
      // No rate of its own: the account's currency on the row's date; a currency without any
      // rate there counts at par.
      const std::string currency =
          accounts->table().seek(xb::Value(account_key)) ? text_of(accounts->table(), "MONEDA") : accounting;
      rate = CAMBIO_SPEC(company, rates, accounting, currency, d.get("FECHA").date());
      if (rate == 0) rate = 1;
    }
    // The amounts go over in the account's currency together with the rate: a debit of 100 at a
    // rate of 500 counts as 50,000 in the month of the row's date.
    add_to_month_total(months, company, text_of(d, "CUENTA_CON"), d.get("FECHA").date(), number_of(d, "DEBITO"),
                       number_of(d, "CREDITO"), rate);
  }
}

}  // namespace bankbook
