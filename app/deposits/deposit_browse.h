#pragma once
// The data side of the deposit browse (BROW_DEP) without its window: the two info lines of the
// current deposit, the check before its view opens, and "Modificar Datos", which corrects the
// guest data of a deposit under its record lock.

#include <cstdint>
#include <string>
#include <utility>

#include "core/data/tables.h"
#include "platform/xbase/value.h"

namespace deposits {

inline const char* const kNoDepositToView = "Falta seleccionar el depósito que desea ver";

// The guest data "Modificar Datos" edits (dialog BROW_DE2: 501 to 505).
struct DepositGuest {
  std::string apellido, nombre;
  xb::Date entrada, salida;
  std::string comentario;
};

// Info lines 501 and 502 of the deposit on which `enc_hlib` stands: "Nombre :" + guest, and
// "Incluido en Reservación  :" + reservation + five blanks when applied, followed by
// "Movimiento Nulo (" + void date + ")" when void.
std::pair<std::string, std::string> browse_info_lines(const TableRef& enc_hlib);

// "Ver depósito": whether a deposit is chosen (record 0: none), after the message when not.
bool can_view_deposit(std::uint32_t record);

// The guest data of the deposit at `record` of ENC_HLIB as stored.
DepositGuest deposit_guest(std::uint32_t record);
// Writes the guest data back under the record's lock, with NOMBRE := surname + " " + name.
void modify_guest(std::uint32_t record, const DepositGuest& guest);

}  // namespace deposits
