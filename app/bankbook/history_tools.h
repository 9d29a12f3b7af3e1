#pragma once
// What the historic list does to posted movements, without its window: the recalculation of an
// account's running balances, the manual reconciled marks, the edit of a movement's rate and the
// rebuilds of the cash-flow detail (DET_LIB4) and of the monthly totals (MES_LIB4). Each works on
// the session company's tables, opened for the call; refusals speak through data::show_message
// and change nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace bankbook {

// Tells a wait window which movement is being done.
using Progress = std::function<void(const std::string& line)>;

// The balance before the posted movement at this ENC_LIB record: its SALDO less its effect.
double balance_before(std::uint32_t record);

// Rewrites the running balances of the movement's account from the movement at `record` on, in
// ENC_LIB2 order, starting from `opening`; a movement whose concept is missing is said and
// skipped. The account's SALDO becomes the last balance, which is answered.
double recalc_balances(std::uint32_t record, double opening, const Progress& progress = {});

// Sets CONSOLIDA of the movements at these ENC_LIB records to "1" (reconciled) or "0". Every
// movement is checked first: one already in that state, or (to unreconcile) one that belongs to
// a reconciliation of its own bank and account, is said and nothing changes. Whether changed.
bool set_reconciled(const std::vector<std::uint32_t>& records, bool reconciled, const Progress& progress = {});

inline constexpr char kInvalidRate[] = "Debe definir un Tipo de Cambio válido...";
// CAMBIO of the movement at the record := rate; a rate of 0 is refused. Whether written.
bool set_movement_rate(std::uint32_t record, double rate);

inline constexpr char kInvalidRange[] = "Debe definir un rango de fechas válido...";
// A range of the rebuilds: both years from 1900 on and the start not after the end.
bool valid_range(xb::Date from, xb::Date to);

// Rebuilds DET_LIB4 of the account's movements dated from `from` up to before `to`.
void rebuild_cash_flow_detail(const std::string& bank, const std::string& account, xb::Date from, xb::Date to);

// Zeroes the company's MES_LIB4 months, then adds every DET_LIB4 row dated from `from` up to
// `to` (included) in the accounting currency: times the movement's rate, or where the movement
// has none, the rate of the rate table on the row's date.
void rebuild_month_totals(xb::Date from, xb::Date to);

}  // namespace bankbook
