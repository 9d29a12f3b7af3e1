#pragma once
// The payables side of a pending cheque: a payment the payables program prepared for the cheque
// (ENC_PPMV with its lines DET_PPMV and means DET_PPM2) becomes an applied payment (ENC_PMVE,
// DET_PMVE, DET_PMV2) when the cheque is issued, and the invoices it pays owe that much less.
// Everything runs inside the caller's transaction; a failure throws into it.

#include <string>

#include "core/data/tables.h"

namespace cheques {

// The payables tables, opened on the orders the conversion seeks by.
struct PayablesTables {
  data::ScopedTable f_pagar{USE(nullptr, "F_PAGAR", "F_PAGAR")};
  data::ScopedTable tipo_pmv{USE(nullptr, "TIPO_PMV", "TIPO_PMV")};
  data::ScopedTable provee{USE(nullptr, "PROVEE", "PROVEE")};
  data::ScopedTable enc_ppmv{USE(nullptr, "ENC_PPMV", "ENC_PMV4")};
  data::ScopedTable det_ppmv{USE(nullptr, "DET_PPMV", "DET_PMVE")};
  data::ScopedTable det_ppm2{USE(nullptr, "DET_PPM2", "DET_PMV2")};
  data::ScopedTable enc_pmve{USE(nullptr, "ENC_PMVE")};
  data::ScopedTable det_pmve{USE(nullptr, "DET_PMVE")};
  data::ScopedTable det_pmv2{USE(nullptr, "DET_PMV2")};
  data::ScopedTable enc_cxp{USE(nullptr, "ENC_CXP", "ENC_CXP2")};
};

// Whether a payment is prepared for the pending cheque `pending` of the session's company
// (ENC_PPMV open on ENC_PMV4).
bool has_prepared_payment(const TableRef& enc_ppmv, const std::string& pending);

// Applies the payment prepared for pending cheque `pending`, paid by cheque `cheque`: the applied
// payment with its number from F_PAGAR's SERIAL_ABD, its lines (each invoice's SALDO lowered
// under its lock) and means; the prepared rows deleted. Whether there was one to apply. A
// missing series throws bankbook::MissingSeries("SERIAL_ABD") before anything is written.
bool CREAR_ABONO(const PayablesTables& t, const std::string& pending, const std::string& cheque,
                 double monto, const std::string& moneda, const std::string& proveedor);

}  // namespace cheques
