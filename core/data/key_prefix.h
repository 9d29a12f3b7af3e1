#pragma once
// The walk over the records of one key prefix in the active order: seek the prefix, then step
// forward while the key starts with it.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/dbf/workarea.h"

namespace data {

// Whether the table stands on a record whose key in the active order starts with `prefix`
// (false at the end of the file).
bool key_starts_with(const dbf::Table& t, std::string_view prefix);

// Seeks `prefix` and calls `visit` on each record whose key starts with it, in key order, until
// the keys leave the prefix or `visit` answers false (the table then stays on that record).
void walk_key_prefix(dbf::Table& t, std::string_view prefix, const std::function<bool()>& visit);

// The records whose key starts with `prefix`, in key order, gathered first so that they can be
// rekeyed or deleted while the caller goes over them.
std::vector<std::uint32_t> records_under(dbf::Table& t, std::string_view prefix);

}  // namespace data
