#pragma once
// Little-endian integers appended to a byte string: how the workbook's records and the compound
// file's sectors store every number. Private to the writer.

#include <cstdint>
#include <cstring>
#include <string>

namespace xls::bytes {

inline void put8(std::string& out, unsigned v) { out.push_back(char(std::uint8_t(v))); }
inline void put16(std::string& out, unsigned v) {
  put8(out, v);
  put8(out, v >> 8);
}
inline void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) put8(out, v >> (8 * i));
}
inline void put_double(std::string& out, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  put32(out, std::uint32_t(bits));
  put32(out, std::uint32_t(bits >> 32));
}
inline unsigned get16(const std::string& in, std::size_t at) {
  return unsigned(std::uint8_t(in[at])) | (unsigned(std::uint8_t(in[at + 1])) << 8);
}

}  // namespace xls::bytes
