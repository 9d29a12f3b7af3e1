#pragma once
// "Reporte : Conciliación Bancaria.": each reconciliation with its reconciled movements by
// concept (signed: deposits plus, withdrawals minus) and their totals, the summary from the last
// reconciled balance to the statement balance, the movements it left outstanding
// ("Documentos sin Conciliar."), and the signature lines; one page group per reconciliation, in
// the order given.

#include <cstdint>
#include <vector>

#include "platform/win32/windows.h"

namespace bankbook {

inline constexpr char kReconciliationDocument[] = "Reporte : Conciliación Bancaria.";

// Prints the reconciliations at these ENC_CONC records in one run, after the printer dialog; a
// cancelled dialog prints nothing. Whether the run was printed.
bool REPCONCI(HWND owner, const std::vector<std::uint32_t>& headers);

}  // namespace bankbook
