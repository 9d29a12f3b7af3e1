#pragma once
// Index keys and tags: key bytes are text as it is (machine order), numbers and dates in the
// sortable binary form, so that every key compares byte by byte.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace dbf {

// Compares `len` bytes of two keys as unsigned bytes, as memcmp does. The C library under Wine
// compares byte by byte; sorting and searching keys spend most of their time here, so four
// bytes are compared at a time.
inline int compare_key_bytes(const char* a, const char* b, std::size_t len) {
  std::size_t i = 0;
  for (; i + 4 <= len; i += 4) {
    std::uint32_t x, y;
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    if (x != y) return __builtin_bswap32(x) < __builtin_bswap32(y) ? -1 : 1;
  }
  for (; i < len; ++i)
    if (a[i] != b[i]) return std::uint8_t(a[i]) < std::uint8_t(b[i]) ? -1 : 1;
  return 0;
}

// Two keys in machine order; a key that is a prefix of the other comes first.
inline int compare_keys(std::string_view a, std::string_view b) {
  const int c = compare_key_bytes(a.data(), b.data(), a.size() < b.size() ? a.size() : b.size());
  if (c) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// One key of a tag: exactly key_len bytes (padded), and its record.
struct KeyEntry {
  std::string key;
  std::uint32_t recno = 0;
};

// A key of a tag being built: key_len bytes kept by the caller, and its record.
struct KeyRef {
  const char* key;
  std::uint32_t recno;
};

// A tag as its header describes it.
struct TagInfo {
  std::string name;          // upper case, up to 10 characters
  std::uint32_t header = 0;  // offset of the tag's header in the file
  int key_len = 0;
  bool unique = false;
  bool descending = false;
  std::string key_expr;
  std::string for_expr;
  char pad = ' ';  // the byte trailing blanks compress to: ' ' for text keys, 0 otherwise
};

// Eight bytes whose byte order is the numeric order of v.
std::string numeric_key(double v);
// A date as the numeric key of its day number (the empty date as day 0).
std::string date_key(xb::Date d);

}  // namespace dbf
