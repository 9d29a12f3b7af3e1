#pragma once
// The definitions of the sales-point boxes (VCAJAS): the defaults and switches a register starts
// a sale with, kept for the suite's point-of-sale program, and the box's code, description,
// password and state.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"

namespace cashboxes {

inline constexpr const char* kBoxCodeTaken = "Código de Caja ya definido...";
inline constexpr const char* kBoxCodeTakenOnChange = "Código de Caja Ya definido...";

// One box as its edit dialog gives it.
struct SalesBoxDefinition {
  std::string code;         // two characters
  std::string description;
  std::string password;     // as typed; empty when modifying keeps the stored one
  // The other fields of VCAJAS by name (ROTULO2..7, ESTADO, PREDET_P, DEF_..., the switches); a
  // field left out keeps its value.
  std::vector<std::pair<std::string, xb::Value>> fields;
};

// Adds the box (`record` 0) or rewrites the one at `record`. Refused, writing nothing, with
// kBoxCodeTaken when adding a code the company has, with kBoxCodeTakenOnChange when another
// box has the new code (both titled "Error"). The password is stored scrambled, as the cash-box
// checks compare it. Answers the box's record, 0 when refused.
std::uint32_t save_sales_box(const std::string& company, std::uint32_t record, const SalesBoxDefinition& box);

// Deletes the box at `record` with every session row of it (DET_VCAJ), in one transaction:
// either all of them go or none. Whether they went.
bool delete_sales_box(const std::string& company, std::uint32_t record);

}  // namespace cashboxes
