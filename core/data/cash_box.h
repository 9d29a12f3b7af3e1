#pragma once
// The cash box open at this workstation, as the session holds it, and whether it is still open.

#include <functional>
#include <string>

#include "core/data/hook_scope.h"

// The open box's code ("????" when none).
std::string GET_CAJA_ABIERTA();
// The cashier's name of the open box.
std::string GET_DIG_ABIERTO();
// The cashier's code of the open box.
std::string GET_COD_DIG_ABIERTO();
// Whether a cash box is open at this workstation; a box closed from elsewhere clears the
// session's open-box record (and tells the toolbar through data::set_cash_box_closed_notice).
bool CAJA_ABIERTA();

namespace data {

// What the toolbar does when the open box turns out closed; empty for none. Answers the notice it
// replaces.
using CashBoxClosedNotice = std::function<void()>;
CashBoxClosedNotice set_cash_box_closed_notice(CashBoxClosedNotice notice);
using ScopedCashBoxClosedNotice = HookScope<CashBoxClosedNotice, set_cash_box_closed_notice>;

}  // namespace data
