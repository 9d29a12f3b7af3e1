// Calling functions of libraries loaded at run time through a call descriptor.
//
// Descriptor bytes: the function's address in the target's width (bytes 0-3 on 32-bit Windows,
// 0-7 on 64-bit), then the convention (1 = the callee removes its arguments, else the caller
// does; 64-bit Windows has one convention and ignores it), the return type code, the parameter
// count n, n parameter codes, and two unused bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace wb {

// Byte offsets of a call descriptor.
enum class DescriptorByte : std::size_t {
  Address = 0,
  Convention = sizeof(void*),
  ReturnType = sizeof(void*) + 1,
  ParamCount = sizeof(void*) + 2,
  ParamTypes = sizeof(void*) + 3
};
// The convention byte of a function that removes its own arguments.
constexpr char kCalleeCleans = 1;
constexpr std::size_t kDescriptorTail = 2;

// Return and parameter type codes, named by the type names that map to them. 10 and 11 pass
// 16 bits; 20 and 40 32 bits; 42 a handle at the target's width; 41 a logical; 43 and 44 a
// text; 45 to 47 a long that a by-reference argument gets back (45 signed, 46 and 47 unsigned;
// 47, a pointer, is as wide as the target's addresses); 80 a double. 1 and 49 cannot be passed;
// any other code passes one undefined argument slot and returns NIL.
enum class TypeCode : std::uint8_t {
  PtrPtr = 1, Byte = 10, Short = 11, Word = 20, Int = 40, Bool = 41, Handle = 42, Str = 43, LpStr = 44,
  Long = 45, DWord = 46, Ptr = 47, Void = 48, Float = 49, Double = 80
};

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
