#pragma once
// The hotel's night closing as other modules see it.

#include <string_view>

#include "platform/xbase/value.h"

// True, after its message, while the hotel's night closing runs for the company.
bool CHECK_IN_CIERRE(xb::ObjectRef owner, std::string_view company);
