/*
 * Keeps three kinds of balance in step with the movements: the account's current one, the running
 * one on each movement and the monthly totals. concept_type and balance_effect turn a concept into
 * a signed amount, and both the posting and the recalculation rely on them. RECALC_L_B may work
 * back from the account's stored balance, so post_to_account_balance has to run before it.
 */
#include "app/bankbook/running_balance.h"

#include <cstdint>
#include <optional>

#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace bankbook {

// Sets the order and moves the record of the concepts table. A TIPO that is not a number gives -1,
// which counts as neither deposit nor withdrawal.
std::optional<int> concept_type(const TableRef& concepts, std::string_view concept_code) {
  dbf::Table& t = concepts->table();
  t.set_order("CONCEPT5");
  if (!t.seek(xb::Value(data::company_key() + xb::padr(concept_code, 2)))) return std::nullopt;
  return int(t.get("TIPO").number_or(-1));
}

// An empty optional is not equal to kWithdrawal although that is 0, so a missing concept never
// counts as a withdrawal.
double balance_effect(std::optional<int> type, double amount) {
  if (type == kDeposit) return amount;
  if (type == kWithdrawal) return -amount;
  return 0;
}

double post_to_account_balance(const TableRef& accounts, std::optional<int> type, double amount) {
  const data::KeepArea keep(accounts);
  dbf::Table& t = accounts->table();
  const data::RecordLock lock(accounts);
  // Read only once the lock is held, so a posting from another station is not overwritten. A
  // withdrawal of 30.25 from 100.00 leaves 69.75.
  const double balance = xb::round(t.get("SALDO").number_or(0) + balance_effect(type, amount), 2);
  t.put("SALDO", xb::Value(balance));
  return balance;
}

std::string month_total_key(std::string_view company, std::string_view ledger_account,
                            xb::Date date) {
  return data::company_key(company) + xb::padr(ledger_account, 15) +
         xb::str(double(xb::year(date)), 4, 0) + xb::str(double(xb::month(date)), 2, 0);
}

void add_to_month_total(const TableRef& months, std::string_view company,
                        std::string_view ledger_account, xb::Date date, double debito,
                        double credito, double rate) {
  const data::KeepArea keep(months);
  dbf::Table& t = months->table();
  t.set_order("MES_LIB4");
  const double factor = data::effective_rate(rate);
  // Declared outside the branches so that the new record or the lock lasts until both sums are
  // written.
  std::optional<data::NewRecord> added;
  std::optional<data::RecordLock> locked;
  if (!t.seek(xb::Value(month_total_key(company, ledger_account, date)))) {
    added.emplace(months);
    t.put("NEGOCIO", xb::Value(company));
    t.put("CUENTA_CON", xb::Value(ledger_account));
    t.put("ANO", xb::Value(xb::year(date)));
    t.put("MES", xb::Value(xb::month(date)));
    // Starting from zero lets the additions below serve new and existing rows alike; a debit of
    // 10.00 at a factor of 58.5 adds 585.00.
    t.put("DEBITO", xb::Value(0));
    t.put("CREDITO", xb::Value(0));
  } else {
    locked.emplace(months);
  }
  t.put("DEBITO", xb::Value(xb::round(t.get("DEBITO").number_or(0) + debito * factor, 2)));
  t.put("CREDITO", xb::Value(xb::round(t.get("CREDITO").number_or(0) + credito * factor, 2)));
}

}  // namespace bankbook

namespace {

// The account's current balance from CUEN_LIB (0 when the account has no row).
double account_balance(std::string_view bank, std::string_view account) {
  const data::KeepArea keep;
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  double balance = 0;
  if (accounts->Seek(xb::Value(data::company_key() + xb::padr(bank, 15) + xb::padr(account, 15)))) {
    balance = accounts->FieldGet("SALDO").number_or(0);
  }
  accounts.close();
  return balance;
}

}  // namespace

void RECALC_L_B(const TableRef& concepts, const TableRef& movements, xb::Date date,
                std::string_view bank, std::string_view account) {
  data::KeepArea keep;
  const data::KeepPlace place(movements);
  dbf::Table& t = movements->table();
  t.set_order("ENC_LIB2");

  const std::string account_key =
      data::company_key() + xb::padr(bank, 15) + xb::padr(account, 15);
  const std::string date_key = account_key + xb::dtos(date);

  t.seek(xb::Value(date_key), true);
  // Steps from the first movement on or after the date to the last one before it, whose balance is
  // the starting point.
  t.skip(-1);
  double balance = 0;
  if (t.bof() || !data::key_starts_with(t, account_key)) {
    // Nothing earlier: the opening balance is what the account held before all its movements,
    // so that the last running balance comes out as the account's balance.
    double effect_of_all = 0;
    data::walk_key_prefix(t, account_key, [&] {
      effect_of_all += bankbook::balance_effect(
          bankbook::concept_type(concepts, t.get("CONCEPTO").text_or("")),
          t.get("MONTO").number_or(0));
      return true;
    });
    // With an account balance of 500.00 and movements of +200.00 and -50.00 the opening balance is
    // 350.00, and the loop then writes 550.00 and 500.00.
    balance = xb::round(account_balance(bank, account) - effect_of_all, 2);
    // The walk moved the record, so the first row to rewrite is sought again.
    t.seek(xb::Value(date_key), true);
  } else {
    balance = t.get("SALDO").number_or(0);
    t.skip(1);
  }

  data::workspace().select(movements->Area);
  for (; data::key_starts_with(t, account_key); t.skip(1)) {
    const auto type = bankbook::concept_type(concepts, t.get("CONCEPTO").text_or(""));
    // Other concept types neither change the running balance nor get a new SALDO.
    if (type != bankbook::kDeposit && type != bankbook::kWithdrawal) continue;
    const data::RecordLock lock(movements);
    balance = xb::round(balance + bankbook::balance_effect(type, t.get("MONTO").number_or(0)), 2);
    t.put("SALDO", xb::Value(balance));
  }
}
