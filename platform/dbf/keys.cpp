/*
 * Turns doubles, and dates by way of their day number, into eight bytes that sort bytewise in
 * numeric order.
 */
#include "platform/dbf/keys.h"

#include <cstdint>
#include <cstring>

#include "platform/dbf/coding.h"

namespace dbf {

std::string numeric_key(double v) {
  if (v == 0) v = 0;  // -0 sorts as 0
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  // Negatives flip whole because larger magnitudes must sort lower; others gain the top bit: -1.0
  // starts 40 0F, 1.0 starts BF F0.
  bits = (bits >> 63) ? ~bits : (bits | 0x8000000000000000ULL);
  std::uint8_t bytes[8];
  coding::put_be64(bytes, bits);
  return std::string(reinterpret_cast<const char*>(bytes), 8);
}

std::string date_key(xb::Date d) { return numeric_key(double(d.day)); }

}  // namespace dbf
