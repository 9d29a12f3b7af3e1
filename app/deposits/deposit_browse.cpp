/*
 * Reads and corrects the descriptive data of a deposit's ENC_HLIB record. The info lines come from
 * the caller's table at its current record, while the guest functions open the table themselves
 * and go to a record number, leaving the caller's area as it was.
 */
#include "app/deposits/deposit_browse.h"

#include "app/deposits/deposit_tables.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace deposits {

std::pair<std::string, std::string> browse_info_lines(const TableRef& enc_hlib) {
  std::string second;
  if (data::field_number(enc_hlib, "INCLUIDO") == 1) {
    second = "Incluido en Reservación  :" + xb::alltrim(data::field_text(enc_hlib, "COD_RES")) + "     ";
  }
  // This flag is compared as text, unlike the numeric INCLUIDO. A deposit both applied and void
  // gets the two parts in one line; one that is neither gets an empty line.
  if (xb::alltrim(data::field_text(enc_hlib, "ANULADO")) == "1") {
    second += "Movimiento Nulo (" + xb::dtoc(enc_hlib->FieldGet("F_ANULADO").date_or(xb::Date())) + ")";
  }
  return {"Nombre :" + xb::alltrim(data::field_text(enc_hlib, "NOMBRE")), second};
}

bool can_view_deposit(std::uint32_t record) {
  if (record != 0) return true;
  data::show_message({kNoDepositToView, "Error", data::MessageIcon::Stop});
  return false;
}

DepositGuest deposit_guest(std::uint32_t record) {
  // Declared before the table, so it is destroyed after it: the table closes first, then the
  // caller's area comes back.
  const data::KeepArea keep;
  data::ScopedTable enc(USE(nullptr, "ENC_HLIB", "ENC_HLIB"));
  enc->GoTo(record);
  return {xb::alltrim(data::field_text(enc, "TXT_APELL1")), xb::alltrim(data::field_text(enc, "TXT_NOMBRE")),
          enc->FieldGet("ENTRADA").date_or(xb::Date()), enc->FieldGet("SALIDA").date_or(xb::Date()),
          xb::alltrim(data::field_text(enc, "COMENTARIO"))};
}

void modify_guest(std::uint32_t record, const DepositGuest& guest) {
  const data::KeepArea keep;
  data::ScopedTable enc(USE(nullptr, "ENC_HLIB", "ENC_HLIB"));
  enc->GoTo(record);
  // Declared last and so released first, while the table is still open.
  const data::RecordLock lock(enc);
  enc->FieldPut("TXT_APELL1", xb::Value(guest.apellido));
  enc->FieldPut("TXT_NOMBRE", xb::Value(guest.nombre));
  // Rebuilt with its parts, as browse_info_lines shows NOMBRE and not the two fields.
  enc->FieldPut("NOMBRE", xb::Value(guest_name(guest.apellido, guest.nombre)));
  enc->FieldPut("ENTRADA", xb::Value(guest.entrada));
  enc->FieldPut("SALIDA", xb::Value(guest.salida));
  enc->FieldPut("COMENTARIO", xb::Value(guest.comentario));
}

}  // namespace deposits
