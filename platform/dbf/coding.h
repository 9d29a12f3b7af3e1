#pragma once
// Fixed-width integers in file bytes: the DBF header and fields and the CDX pages keep them low
// byte first, the FPT file and the CDX interior pointers high byte first. Private to the engine.

#include <cstdint>

namespace dbf::coding {

inline std::uint16_t get_le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t get_le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t get_le64(const std::uint8_t* p) {
  return std::uint64_t(get_le32(p)) | (std::uint64_t(get_le32(p + 4)) << 32);
}
inline std::uint16_t get_be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }
inline std::uint32_t get_be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

inline void put_le16(std::uint8_t* p, unsigned v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
inline void put_le32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
inline void put_le64(std::uint8_t* p, std::uint64_t v) {
  put_le32(p, std::uint32_t(v));
  put_le32(p + 4, std::uint32_t(v >> 32));
}
inline void put_be16(std::uint8_t* p, unsigned v) {
  p[0] = std::uint8_t(v >> 8);
  p[1] = std::uint8_t(v);
}
inline void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (24 - 8 * i));
}
inline void put_be64(std::uint8_t* p, std::uint64_t v) {
  put_be32(p, std::uint32_t(v >> 32));
  put_be32(p + 4, std::uint32_t(v));
}

}  // namespace dbf::coding
