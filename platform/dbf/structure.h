#pragma once
// The fields of a table, as a table is made and as its work area describes it.

#include <string>
#include <vector>

namespace dbf {

// One field of a table.
struct FieldDef {
  std::string name;  // upper case, up to 10 characters
  char type = 'C';   // C N F D L M I B Y T
  int len = 0;
  int dec = 0;
  int offset = 0;  // position in the record (the deleted flag is byte 0)
};
using Structure = std::vector<FieldDef>;

}  // namespace dbf
