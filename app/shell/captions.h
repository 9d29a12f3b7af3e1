#pragma once
// The company's caption substitutions (table TRADUCT), loaded at login.

#include <string>

namespace shell {

// Fills XTRADUCT with the company's pairs {SEQUENCE1, SEQUENCE2}, both trimmed, in the table's
// order.
void LOAD_TRADUCT(const std::string& company);

}  // namespace shell
