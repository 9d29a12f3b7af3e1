#pragma once
// The delivery stamps of an issued cheque: who took it and when ("Datos de Entrega"), and the
// reversal of a delivery. Each is one record written under its lock, without a transaction.

#include <string>

#include "core/data/tables.h"

namespace cheques {

inline const char* const kNotDelivered = "El cheque no ha sido entregado todavía";
inline const char* const kReverseQuestion = "Desea reversar la condición de Entregado?";

// The cheque on which `enc_cheq` stands is delivered to `taken_by` now (FECHA_ENT, HORA_ENT from
// the session's clock).
void stamp_delivery(const TableRef& enc_cheq, const std::string& taken_by);
// The cheque on which `enc_cheq` stands is no longer delivered; the reversal's date and time
// are stamped in FECHA_ENT and HORA_ENT.
void stamp_delivery_reversal(const TableRef& enc_cheq);
// Whether that cheque is delivered (ENTREGADO 1).
bool is_delivered(const TableRef& enc_cheq);

}  // namespace cheques
