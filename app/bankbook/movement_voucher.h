#pragma once
// The voucher of posted bank-book movements, "Comprobante de Movimiento Bancario": the
// movement's header data, its counterpart lines when the account keeps accounting detail, the
// bank-side line, the totals and the signature lines, one movement a page. The company's
// PRINT_TC chooses the amounts: as booked (0), or converted at the movement's rate, with the
// booked amount beside in brackets when the rate is not 1.

#include <cstdint>
#include <vector>
#include <string>

#include "platform/win32/windows.h"

namespace bankbook {

inline constexpr char kVoucherDocument[] = "Comprobante de Movimiento Bancario";

// Prints the voucher of each listed ENC_LIB record in one run, after the printer dialog; a
// cancelled dialog prints nothing. Whether the run was printed.
bool PRINT_MOV(HWND oParent, const std::string& company, const std::vector<std::uint32_t>& records);

}  // namespace bankbook
