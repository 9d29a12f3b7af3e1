// Calling functions of libraries loaded at run time through a call descriptor.
//
// Descriptor bytes: 0-3 function address, 4 convention (1 = the callee removes its arguments,
// else the caller does), 5 return type code, 6 parameter count n, 7.. n parameter codes, then
// two unused bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace wb {

// Descriptor for hModule's function cName, or NIL when the module has none of that name.
// The parameter codes come from aTypes when it is an array, else from the values that follow.
xb::Value _GETPROCADDRESS(Handle hModule, const std::string& cName, bool lStdCall,
                          std::int32_t nReturnType, const std::vector<xb::Value>& aTypes);

// Calls through a descriptor, converting each argument by its parameter code; an argument
// passed with wb::ref() to a by-reference long (codes 45-47) gets the callee's value back.
// NIL when the descriptor has no function or holds a type that cannot be passed.
// CALLDLL(d, x1, ..., xn) is the same with the arguments listed.
xb::Value call_descriptor(const xb::Value& cDescriptor, const std::vector<Param>& args);

template <class... A>
xb::Value CALLDLL(const xb::Value& cDescriptor, A&&... args) {
  return call_descriptor(cDescriptor, std::vector<Param>{Param(std::forward<A>(args))...});
}

// Loads a library: by full path, or by bare name from the system folder (never from the
// current folder); its dependencies come from its own folder and the system folder only.
// 0 when it cannot be loaded.
Handle LOADLIBRARY(const std::string& cFile);
bool FREELIBRARY(Handle hModule);
// Handle of a module already loaded, 0 when none.
Handle GETMODULEHANDLE(const xb::Value& cName);

}  // namespace wb
