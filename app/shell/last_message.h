#pragma once
// The parameters of the last message that entered the bridge's window or dialog procedure, as
// the callbacks of the application read them.

#include <cstdint>

namespace shell {

std::uint32_t _LASTWPARAM();
// The low and the high word of that same wParam.
int _LASTLOLPARAM();
int _LASTHILPARAM();
// The low and the high word of the last lParam.
int _XLASTLOLPARAM();
int _XLASTHILPARAM();

}  // namespace shell
