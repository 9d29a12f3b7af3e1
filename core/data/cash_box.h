#pragma once
// The cash box open at this workstation, as the session holds it.

#include <string>

// The open box's code ("????" when none).
std::string GET_CAJA_ABIERTA();
// The cashier's name of the open box.
std::string GET_DIG_ABIERTO();
// The cashier's code of the open box.
std::string GET_COD_DIG_ABIERTO();
