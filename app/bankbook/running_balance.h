#pragma once
// The bank book's balances: the account's current balance (CUEN_LIB.SALDO), the running balance
// of every posted movement (ENC_LIB.SALDO, in ENC_LIB2 order) and the monthly totals per ledger
// account (MES_LIB4). Amounts are stored positive; the concept's TIPO gives the side.

#include <optional>
#include <string>
#include <string_view>

#include "core/data/tables.h"
#include "platform/xbase/value.h"

namespace bankbook {

// Concept types of CONCEPT5.TIPO.
inline constexpr int kWithdrawal = 0;
inline constexpr int kDeposit = 1;

// TIPO of the session company's concept in the open CONCEPT5 table; nothing when it is missing.
std::optional<int> concept_type(const TableRef& concepts, std::string_view concept_code);

// What a movement of that concept type does to a balance: +amount for a deposit, -amount for a
// withdrawal, 0 for any other type or a missing concept.
double balance_effect(std::optional<int> type, double amount);

// Changes the balance of the account on which the open CUEN_LIB table stands by a movement
// (down for a withdrawal, up for a deposit) under the record's lock; answers the new balance.
double post_to_account_balance(const TableRef& accounts, std::optional<int> type, double amount);

// Key of MES_LIB4: company + ledger account + year (4) + month right-aligned in 2 (" 1").
std::string month_total_key(std::string_view company, std::string_view ledger_account,
                            xb::Date date);

// Adds a line to the month's totals of its ledger account in the accounting currency (amounts
// times the movement's signed rate), appending the month's row with zero totals when missing.
void add_to_month_total(const TableRef& months, std::string_view company,
                        std::string_view ledger_account, xb::Date date, double debito,
                        double credito, double rate);

}  // namespace bankbook

// Rewrites the running balances of the session company's bank account from the date on, after a
// movement of that date was written and the account's balance set. The movements table keeps its
// order and record position.
void RECALC_L_B(const TableRef& concepts, const TableRef& movements, xb::Date date,
                std::string_view bank, std::string_view account);
