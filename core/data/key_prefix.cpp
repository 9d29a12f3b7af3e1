/*
 * Walks the records sharing a key prefix. The caller must have set the order first, because both
 * the seek and the comparison use the active one.
 */
#include "core/data/key_prefix.h"

#include <string>

namespace data {

bool key_starts_with(const dbf::Table& t, std::string_view prefix) {
  return !t.eof() && t.key_value().text_or("").starts_with(prefix);
}

void walk_key_prefix(dbf::Table& t, std::string_view prefix, const std::function<bool()>& visit) {
  if (!t.seek(xb::Value(std::string(prefix)))) return;
  for (; key_starts_with(t, prefix); t.skip(1)) {
    if (!visit()) return;
  }
}

std::vector<std::uint32_t> records_under(dbf::Table& t, std::string_view prefix) {
  std::vector<std::uint32_t> out;
  walk_key_prefix(t, prefix, [&] {
    out.push_back(t.recno());
    // Answering true keeps the walk going to the last match.
    return true;
  });
  return out;
}

}  // namespace data
