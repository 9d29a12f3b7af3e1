#include "core/data/cash_box.h"

#include "core/data/session.h"

std::string GET_CAJA_ABIERTA() { return XH_CAJAS.box_code; }
std::string GET_DIG_ABIERTO() { return XH_CAJAS.cashier_name; }
std::string GET_COD_DIG_ABIERTO() { return XH_CAJAS.cashier_code; }
