#pragma once
// The heartbeat of the suite's mail program: a file "HBEAT\<name>.HBT" in the program folder
// that the writer rewrites while it runs. Its first line holds the moment as an N_DATETIME
// count, which other programs of the suite read; the second holds the same moment as
// "yyyymmdd hh:mm:ss", from which the age is taken as a true difference (N_DT_DIFF), also
// across month and year ends. Each line ends with CR LF.

#include <string>
#include <string_view>

#include "platform/xbase/value.h"

// Writes the heartbeat file of that name with the given moment, creating "HBEAT\" when needed.
void HEARTBEAT(std::string_view name, xb::Date date, std::string_view time);

// The heartbeat's age in seconds against the server clock: missing file, a value larger than any
// threshold; a file whose lines are not complete, -1.
double GET_HEARTBEAT(std::string_view name);

namespace data {

// The seconds a mail program may stay silent before the callers send for it.
inline constexpr double heartbeat_limit_s = 300;

// The same age against the given moment.
double heartbeat_age(std::string_view name, xb::Date now_date, std::string_view now_time);

// Whether an age says the mail program is not running: older than the limit, or negative (a
// half-written file, or a clock that went back), which must not pass for alive.
bool heartbeat_stale(double age, double limit = heartbeat_limit_s);

}  // namespace data
