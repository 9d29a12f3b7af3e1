#pragma once
// The session clock (table server or workstation) and the date and time texts of documents,
// logs and sort keys.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/hook_scope.h"
#include "platform/xbase/value.h"

namespace data {

// What the table server answers when asked for its clock.
struct ServerClock {
  xb::Date date;
  long milliseconds = 0;  // since midnight
};
using ServerClockSource = std::function<std::optional<ServerClock>()>;

// The table-server client installs how its clock is asked; without one (or while no connection
// is kept) the workstation clock serves. Answers the source it replaces.
ServerClockSource set_server_clock(ServerClockSource source);
using ScopedServerClock = HookScope<ServerClockSource, set_server_clock>;

// "hh:mm:ss" of milliseconds since midnight, with leading zeros.
std::string time_from_milliseconds(long milliseconds);

}  // namespace data

// Today's date: the server's when the session uses the table server, `local` is false and
// XFEC_HORA_LOCAL is not 1; otherwise, when there is no answer or the server's date lies before
// 1700, the workstation's.
xb::Date XDATE(bool local = false);
// The time of day "hh:mm:ss", from the same clock as XDATE.
std::string XTIME(bool local = false);
// The server's date and time, or the workstation's without a connection.
xb::Date GET_SERVERDATE();
std::string GET_SERVERTIME();

// A seconds count of a date and time (year x 365 + month x 31 + day, in seconds, plus the time);
// kept for the values already stored with it. Differences are taken with N_DT_DIFF.
double N_DATETIME(xb::Date date, std::string_view time);
// Seconds from the first date and time to the second: the true age, also across month and year
// ends.
double N_DT_DIFF(xb::Date date1, std::string_view time1, xb::Date date2, std::string_view time2);
// Seconds of "hh:mm:ss"; a text of 5 characters or fewer counts no seconds.
long TIME_TO_S(std::string_view time);
// "hh:mm" moved by the minutes (negative: back), carrying into the hours; no wrap at midnight.
std::string ALTER_TIME(std::string_view time, int minutes);
// The inverted time of "hh:mm:ss": 24 - hh, 60 - mm, 60 - ss, two digits each, joined by colons.
std::string GET_I_TIME(std::string_view time);
// Descending sort key of a date and time: days to 01/01/2090, 24 - hours, 60 - minutes, 60 -
// seconds, each as a 10-character number text.
std::string NUM_INVERSO(xb::Date date, std::string_view time);
// "dd/MMM/yyyy": month as three Spanish letters (language 1), English ones (2) or two digits (3).
std::string DTOC2(xb::Date date, int language = 2);
// Day of the week 1 (Sunday) to 7 in Spanish capitals, "-----------" otherwise.
std::string DIAS_EN_LETRAS(int n);
// Month name in capitals, Spanish (language 1) or English (2); "-----------" otherwise.
std::string MES_EN_LETRAS(int month, int language = 1);
