/*
 * Chooses between the table server's clock and the workstation's, and turns dates and times into
 * counts, sort keys and document texts. XDATE and XTIME first ask server_clock_in_use whether the
 * session wants the server, while GET_SERVERDATE and GET_SERVERTIME skip that question; all four
 * fall back to the workstation when ask_server has no answer. The server is reached through one
 * replaceable function shared by the whole program. The text functions expect fixed positions:
 * hours at character 1, minutes at 4, seconds at 7.
 */
#include "core/data/date_time.h"

#include <cstdio>
#include <utility>

#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace data {

namespace {

// A static inside the function is built at its first use, so a source can be installed even while
// other files' globals are still being initialized.
ServerClockSource& server_clock_source() {
  static ServerClockSource source;
  return source;
}

// The server's answer, when the session has a server connection and it answers.
std::optional<ServerClock> ask_server() {
  // Calling an empty std::function throws, so the source is tested before it is called.
  if (!XADS_MYCONNECTION || !server_clock_source()) return std::nullopt;
  return server_clock_source()();
}

bool server_clock_in_use(bool local) {
  return DEF_RDD == "ADSCDX" && !local && XFEC_HORA_LOCAL != 1;
}

int time_part(std::string_view time, int start) {
  return int(xb::val(xb::substr(time, start, 2)).number());
}

std::string number_text(long n) { return xb::str(xb::Value(n)); }

}  // namespace

ServerClockSource set_server_clock(ServerClockSource source) {
  // The old source is handed back so that HookScope can reinstall it.
  return std::exchange(server_clock_source(), std::move(source));
}

std::string time_from_milliseconds(long milliseconds) {
  // Whole seconds only, the rest is dropped: 3723999 ms gives 3723 s, that is "01:02:03".
  const long seconds = milliseconds / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

}  // namespace data

xb::Date XDATE(bool local) {
  if (data::server_clock_in_use(local)) {
    if (const auto clock = data::ask_server(); clock && xb::year(clock->date) >= 1700) {
      return clock->date;
    }
  }
  return xb::today();
}

std::string XTIME(bool local) {
  if (data::server_clock_in_use(local)) {
    if (const auto clock = data::ask_server()) return data::time_from_milliseconds(clock->milliseconds);
  }
  return xb::time_of_day();
}

xb::Date GET_SERVERDATE() {
  const auto clock = data::ask_server();
  return clock ? clock->date : xb::today();
}

std::string GET_SERVERTIME() {
  const auto clock = data::ask_server();
  return clock ? data::time_from_milliseconds(clock->milliseconds) : xb::time_of_day();
}

// "01:02:03" gives 3600 + 120 + 3 = 3723, and "10:30" gives 37800.
long TIME_TO_S(std::string_view time) {
  const long seconds = time.size() > 5 ? data::time_part(time, 7) : 0;
  return data::time_part(time, 1) * 3600L + data::time_part(time, 4) * 60L + seconds;
}

// Computed in double because a present-day count is above 60,000,000,000, more than a 32-bit long
// holds.
double N_DATETIME(xb::Date date, std::string_view time) {
  const auto d = xb::split_date(date);
  const double days = double(d.year) * 365 + double(d.month) * 31 + d.day;
  return days * 86400 + TIME_TO_S(time);
}

double N_DT_DIFF(xb::Date date1, std::string_view time1, xb::Date date2, std::string_view time2) {
  // Without both dates no calendar difference exists; the stored counts are all there is.
  if (date1.empty() || date2.empty()) return N_DATETIME(date2, time2) - N_DATETIME(date1, time1);
  // From 28/02/2023 23:59:50 to 01/03/2023 00:00:10 is 86400 + 10 - 86390 = 20 s. The plain
  // N_DATETIME counts would make the day step 94 - 90 = 4 days, since they give every month 31.
  return double(xb::days_between(date2, date1)) * 86400 + TIME_TO_S(time2) - TIME_TO_S(time1);
}

std::string ALTER_TIME(std::string_view time, int minutes) {
  long total = data::time_part(time, 1) * 60L + data::time_part(time, 4) + minutes;
  long hours = total / 60, rest = total % 60;
  // Division rounds toward zero, so a negative total leaves a negative rest. "00:10" moved by -30
  // is -20 minutes: hours 0 and rest -20 become hours -1 and rest 40. Forward, "23:50" moved by 20
  // gives "24:10".
  if (rest < 0) {
    rest += 60;
    hours -= 1;
  }
  return xb::strzero(xb::Value(hours), 2) + ":" + xb::strzero(xb::Value(rest), 2);
}

// Later moments give smaller numbers, and the equal width of the parts makes text order agree with
// number order. On one day 10:30:00 gives 14, 30, 60 and 11:00:00 gives 13, 60, 60, so the later
// one sorts first.
std::string NUM_INVERSO(xb::Date date, std::string_view time) {
  const long seconds = time.size() > 5 ? data::time_part(time, 7) : 0;
  return data::number_text(xb::days_between(F_LIMITE(), date)) +
         data::number_text(24 - data::time_part(time, 1)) +
         data::number_text(60 - data::time_part(time, 4)) + data::number_text(60 - seconds);
}

std::string DTOC2(xb::Date date, int language) {
  static const char* const spanish[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                        "JUL", "AGO", "SET", "OCT", "NOV", "DIC"};
  static const char* const english[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // Must come before the month is used as an index, since an empty date has no month to name.
  if (date.empty()) return "";
  const auto d = xb::split_date(date);
  char day[8], month[8], year[8];
  std::snprintf(day, sizeof day, "%02d", d.day);
  std::snprintf(month, sizeof month, "%02d", d.month);
  std::snprintf(year, sizeof year, "%04d", d.year);
  // Any language other than 1 and 3 gets English here, whereas MES_EN_LETRAS answers dashes for a
  // language it does not know.
  const std::string name = language == 1   ? spanish[d.month - 1]
                           : language == 3 ? std::string(month)
                                           : english[d.month - 1];
  return std::string(day) + "/" + name + "/" + year;
}

std::string DIAS_EN_LETRAS(int n) {
  static const char* const names[] = {"DOMINGO", "LUNES",   "MARTES", "MIERCOLES",
                                      "JUEVES",  "VIERNES", "SABADO"};
  return n >= 1 && n <= 7 ? names[n - 1] : "-----------";
}

std::string MES_EN_LETRAS(int month, int language) {
  static const char* const spanish[] = {"ENERO", "FEBRERO", "MARZO",     "ABRIL",
                                        "MAYO",  "JUNIO",   "JULIO",     "AGOSTO",
                                        "SETIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
  static const char* const english[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                        "MAY",     "JUNE",     "JULY",      "AUGUST",
                                        "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  if (month < 1 || month > 12) return "-----------";
  if (language == 1) return spanish[month - 1];
  if (language == 2) return english[month - 1];
  return "-----------";
}

// The parts are subtracted one by one without carrying, so the result is a sort text and no clock
// time: "10:30:00" gives "14:30:60".
std::string GET_I_TIME(std::string_view time) {
  const auto part = [&](int start) { return int(xb::val(xb::substr(time, start, 2)).number()); };
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", 24 - part(1), 60 - part(4), 60 - part(7));
  return text;
}
