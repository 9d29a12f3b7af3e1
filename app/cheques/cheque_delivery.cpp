/*
 * Writes and reads the delivery state of the record a cheque table stands on; both stamps go
 * through one routine and differ only in name and flag.
 */
#include "app/cheques/cheque_delivery.h"

#include "core/data/date_time.h"
#include "core/data/locks.h"

namespace cheques {

namespace {

void stamp(const TableRef& enc_cheq, const std::string& taken_by, int delivered) {
  const data::RecordLock lock(enc_cheq);
  enc_cheq->FieldPut("FECHA_ENT", xb::Value(XDATE()));
  enc_cheq->FieldPut("HORA_ENT", xb::Value(XTIME()));
  enc_cheq->FieldPut("NOM_ENT", xb::Value(taken_by));
  enc_cheq->FieldPut("ENTREGADO", xb::Value(delivered));
}

}  // namespace

void stamp_delivery(const TableRef& enc_cheq, const std::string& taken_by) { stamp(enc_cheq, taken_by, 1); }

void stamp_delivery_reversal(const TableRef& enc_cheq) { stamp(enc_cheq, "", 0); }

bool is_delivered(const TableRef& enc_cheq) {
  // Eof is tested first, so a table on no record counts as not delivered.
  return !enc_cheq->Eof() && enc_cheq->FieldGet("ENTREGADO").number_or(0) == 1;
}

}  // namespace cheques
