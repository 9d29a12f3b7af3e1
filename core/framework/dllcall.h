// The application side of calling functions of other libraries: type names to the bridge's
// parameter codes, call descriptors (executed by wb::CALLDLL), and loading libraries by full path.
#pragma once

#include <string>

#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace fw {

// The parameter code of a C type name ("LPSTR" 44, "long" 45, "double" 80, ...); 0 for an
// empty name, and 0 after a box for a name that is not supported.
int GETPARAMTYPE(const std::string& cType);

// A call descriptor for cFunction of xLib (a module handle, or a library name loaded by
// LOAD_LIBRARY). cConvention "C..." means the caller clears the stack, anything else Pascal.
// cParams: comma-separated type names, "type[n]" standing for n of them; at most 15.
// NIL when the function is not found or the list is too long.
xb::Value GETPROCADDRESS(const xb::Value& xLib, const std::string& cFunction,
                         const std::string& cConvention, const std::string& cResult,
                         const std::string& cParams);

// Loads a library by full path with the system's critical-error boxes off: a bare name from
// the system folder, a relative path below the program folder. 0 when it cannot be loaded.
wb::Handle LOAD_LIBRARY(const std::string& cFile);

// The 3-D control library "ctl3d.dll", from the system folder.
bool CTL3DOPEN(bool lOpen = true);
void CTL3DCLOSE();
void _CTL3DCOLORCHANGE();
// The library's entries one at a time, with the program's instance; nothing while it is not
// loaded.
void _CTL3DREGISTER();
void _CTL3DAUTOSUBCLASS();
void _CTL3DUNREGISTER();

}  // namespace fw
