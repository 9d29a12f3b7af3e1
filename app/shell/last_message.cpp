/*
 * Reads the bridge's last wParam and lParam afresh on each call and cuts them into 16-bit halves.
 */
#include "app/shell/last_message.h"

#include "core/winbridge/callbacks.h"

namespace shell {

namespace {
int low_word(std::uint32_t v) { return int(v & 0xFFFF); }
// 0x00020005 gives 2 here and 5 from low_word.
int high_word(std::uint32_t v) { return int(v >> 16); }
}  // namespace

std::uint32_t _LASTWPARAM() { return wb::GETLASTWPARAM(); }
int _LASTLOLPARAM() { return low_word(wb::GETLASTWPARAM()); }
int _LASTHILPARAM() { return high_word(wb::GETLASTWPARAM()); }
int _XLASTLOLPARAM() { return low_word(std::uint32_t(wb::GETLASTLPARAM())); }
int _XLASTHILPARAM() { return high_word(std::uint32_t(wb::GETLASTLPARAM())); }

}  // namespace shell
