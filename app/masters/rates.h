#pragma once
// The currency pairs (DET_MON) and their dated rate rows (T_CAMBIO): the saves of "Referencia"
// and "Tipo de Cambio" and the deletion of a pair, callable without a window.

#include <array>
#include <cstdint>
#include <string>

#include "platform/xbase/value.h"

namespace masters {

inline constexpr char kPairRefused[] = "Problemas con los códigos de moneda ";
inline constexpr char kFirstRateZero[] = "El Tipo de Cambio #1 debe ser distinto de CERO";

// "&Aceptar" of "Referencia": `recno` 0 adds the pair first → second; else re-targets that pair
// to `second` and moves every rate row of the old pair with it, in one transaction. Refused
// (kPairRefused, nothing written) for a pair from a currency to itself, one the company has
// already, or a pair that is gone.
bool SAVE_PAIR(const std::string& company, const std::string& first, const std::string& second, double proyecta,
               std::uint32_t recno);

// "Borrar..." of a pair: the pair and every rate row of company + first + second, in one
// transaction. Whether it was done.
bool DELETE_PAIR(const std::string& company, const std::string& first, const std::string& second);

// "&Aceptar" of "Tipo de Cambio" for the pair: `recno` 0 adds a rate row, else changes it.
// Refused (kFirstRateZero) when the first rate is zero.
bool SAVE_RATE(const std::string& company, const std::string& first, const std::string& second, xb::Date fecha,
               const std::array<double, 5>& rates, std::uint32_t recno);

}  // namespace masters
