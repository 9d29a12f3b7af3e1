// Native structures as byte strings, raw memory copies and bit helpers.
#pragma once

#include <cstdint>
#include <string>

#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace wb {

// Packs the elements of aValues by the layout text (e.g. "int[4],byte[2],long") into bytes.
// "handle" and "hwnd" fields, and the text addresses of "str", are as wide as the target's
// addresses; on 64-bit Windows every field is aligned as in a structure of the same members.
std::string A2BIN(const xb::Value& aValues, const std::string& cLayout);
// Unpacks bytes by the layout text into a new array, one element per field; a field that
// lies beyond the end of the bytes gives NIL.
xb::Value BIN2A(const std::string& cBinary, const std::string& cLayout);

// nLen bytes copied from a raw address; nLen 0 copies up to the first zero byte; "" for 0.
std::string GUX_PEEK(Handle nAddress, std::uint32_t nLen = 0);
// Copies nLen bytes of cBytes (all of them when negative) to a raw address; nothing for 0.
void GUX_POKE(Handle nAddress, const std::string& cBytes, std::int32_t nLen = -1);
// The first 4 bytes read as an IEEE single; 0 when fewer are given.
double GUX_BIN2F(const std::string& cBytes);

// Bitwise AND / OR of all arguments.
template <class... More>
std::int32_t GUX_AND(std::int32_t first, std::int32_t second, More... more) {
  return ((first & second) & ... & std::int32_t(more));
}
template <class... More>
std::int32_t GUX_OR(std::int32_t first, std::int32_t second, More... more) {
  return ((first | second) | ... | std::int32_t(more));
}
// Bitwise complement.
inline std::int32_t GUX_NOT(std::int32_t n) { return ~n; }
// Complement of the low 24 bits: the inverse colour.
inline std::int32_t MYNOT(std::int32_t nColor) { return ~nColor & 0xFFFFFF; }
// Low and high 16 bits, sign-extended.
inline std::int32_t GUX_LOWORD(std::int32_t n) { return std::int16_t(std::uint16_t(n)); }
inline std::int32_t GUX_HIWORD(std::int32_t n) { return std::int16_t(std::uint16_t(std::uint32_t(n) >> 16)); }
// High word shifted up OR the low word. (MAKELPARAM is the Win32 macro of the same meaning.)
inline std::int32_t MAKE_LPARAM(std::int32_t nLow, std::int32_t nHigh) {
  return std::int32_t((std::uint32_t(nHigh) << 16) | (std::uint32_t(nLow) & 0xFFFF));
}
// A 16-bit value from two bytes.
inline std::int32_t ZUF_MAKEWPARAM(std::int32_t nLowByte, std::int32_t nHighByte) {
  return ((nHighByte & 0xFF) << 8) | (nLowByte & 0xFF);
}
inline std::int32_t ZUF_LOBYTE(std::int32_t n) { return n & 0xFF; }
inline std::int32_t ZUF_HIBYTE(std::int32_t n) { return (n >> 8) & 0xFF; }
// Red, green and blue of a colour 0x00BBGGRR.
inline std::int32_t GETRVALUE(std::int32_t n) { return n & 0xFF; }
inline std::int32_t GETGVALUE(std::int32_t n) { return (n >> 8) & 0xFF; }
inline std::int32_t GETBVALUE(std::int32_t n) { return (n >> 16) & 0xFF; }
// The nCount bits ending at bit nTopBit (0-based), the value read as signed; 0 for bit
// positions outside the 32 bits.
std::int32_t GETBIT(std::int32_t n, std::int32_t nTopBit, std::int32_t nCount);
// The same for the value read as unsigned.
std::int32_t GETBITS(std::int32_t n, std::int32_t nTopBit, std::int32_t nCount);

}  // namespace wb
