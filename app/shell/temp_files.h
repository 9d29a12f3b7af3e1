#pragma once
// The temporary tables the module leaves in the local temporary folder, cleared at login and at
// logout.

#include <string>

namespace shell {

// In "TEMP" of the local temporary folder (only when XTEMPPATH asks for one, and never when the
// folder lies on a drive found by trying letters instead of the one set) deletes every file
// with the module's extension EXT_MODULO with its ".CDX" and ".FPT", every ".CDX" and ".FPT"
// left without a table of the same base name, and every ".HOT" with its ".CDX" and ".FPT".
void BORRAR_TEMPS();

}  // namespace shell
