#pragma once
// Currencies of MONEDAS: their symbol, and the names of the session company's local and import
// currencies.

#include <string>
#include <string_view>

#include "core/data/tables.h"

// The SIMBOLO of the currency in the open MONEDAS table ("" when the currency is not there).
std::string SIMBOLO(const TableRef& currencies, std::string_view code, std::string_view company);
// The DESCRIP of the session company's local currency (F_INV.M_LOCAL) and of its import
// currency (F_INV.M_IMPORTA); "" when either row is missing.
std::string M_LOCAL_D(xb::ObjectRef owner);
std::string M_IMP_D(xb::ObjectRef owner);
