#pragma once
// Index keys and tags: key bytes are text as it is (machine order), numbers and dates in the
// sortable binary form, so that every key compares byte by byte.

#include <cstdint>
#include <string>

#include "platform/xbase/value.h"

namespace dbf {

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
