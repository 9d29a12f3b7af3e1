/*
 * Turns calendar dates into day numbers and back, reads and writes them as text, and tells the
 * workstation's time. make_date checks a year, month and day before it numbers them, and today,
 * ctod and stod all end in it, so an impossible day comes out as the empty date. split_date is the
 * way back, used by dtoc and by the year, month and day parts. The functions that read the clock
 * share local_now.
 */
#include "platform/xbase/dates.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/xbase/settings.h"

namespace xb {

namespace {

// Julian day number of a Gregorian date (valid for every year from 1 on).
std::int32_t julian_day(int y, int m, int d) {
  // a is 1 for January and February and 0 otherwise, so the counted year starts in March and the
  // leap day falls at its end. For 2000-01-01, a = 1, yy = 6799 and mm = 10, and the result is
  // 2451545.
  const int a = (14 - m) / 12;
  const int yy = y + 4800 - a;
  const int mm = m + 12 * a - 3;
  // (153 * mm + 2) / 5 is the number of days before month mm counted from March: 0, 31, 61, 92 and
  // so on.
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

std::tm local_now(int* hundredths) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  if (hundredths) {
    // Taken from the same instant as t, so the fraction belongs to the second returned. 987 ms
    // gives 98: the rest is cut, not rounded.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    *hundredths = int(ms / 10);
  }
  std::tm out{};
#ifdef _WIN32
  // The Windows function takes the result first, the POSIX one takes the time first.
  localtime_s(&out, &t);
#else
  localtime_r(&t, &out);
#endif
  return out;
}

}  // namespace

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Must come before the table is read. make_date also relies on this 0 to refuse a bad month,
  // since any day from 1 on exceeds it.
  if (m < 1 || m > 12) return 0;
  return m == 2 && is_leap_year(y) ? 29 : days[m - 1];
}

Date make_date(int y, int m, int d) {
  if (y < 1 || y > 9999 || d < 1 || d > days_in_month(y, m)) return Date{};
  return Date{julian_day(y, m, d)};
}

YearMonthDay split_date(Date date) {
  if (date.empty()) return {};
  // Inverse of julian_day (Richards' algorithm for the Gregorian calendar).
  // 32-bit arithmetic is enough for every year up to 9999 and keeps 32-bit builds fast.
  if (date.day < 0 || date.day > 5373484) return {};
  const std::int32_t j = date.day;
  // For day 2451545: f = 2452959, e = 9811839, g = 306 and h = 1532, which gives day 1, month 1,
  // year 2000.
  const std::int32_t f = j + 1401 + (((4 * j + 274277) / 146097) * 3) / 4 - 38;
  const std::int32_t e = 4 * f + 3;
  const std::int32_t g = (e % 1461) / 4;
  const std::int32_t h = 5 * g + 2;
  YearMonthDay r;
  r.day = int((h % 153) / 5 + 1);
  r.month = int((h / 153 + 2) % 12 + 1);
  // January and February still belong to the year that began the March before, so the last term
  // adds 1 for them.
  r.year = int(e / 1461 - 4716 + (12 + 2 - r.month) / 12);
  return r;
}

Date today() {
  const std::tm t = local_now(nullptr);
  return make_date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

Date ctod(std::string_view text) {
  const std::string format = effective_date_format();
  // The order of day, month and year in the format decides which digit group is which.
  int order[3];
  int n = 0;
  for (std::size_t i = 0; i < format.size() && n < 3; ++i) {
    const char c = char(format[i] | 0x20);
    // Only the first letter of a run counts: "dd/mm/yyyy" gives d, m, y.
    if ((c == 'd' || c == 'm' || c == 'y') && (i == 0 || char(format[i - 1] | 0x20) != c))
      order[n++] = c;
  }
  if (n != 3) return Date{};
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  std::size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    while (pos < text.size() && !digit(text[pos])) ++pos;
    // A group takes at most four digits. "150324" without separators fills one group with 1503 and
    // leaves the other two empty.
    while (pos < text.size() && digit(text[pos]) && digits[k] < 4) {
      parts[k] = parts[k] * 10 + (text[pos] - '0');
      ++digits[k];
      ++pos;
    }
    while (pos < text.size() && digit(text[pos])) ++pos;  // overlong group: ignore the rest
  }
  int y = 0, m = 0, d = 0, year_digits = 0;
  for (int k = 0; k < 3; ++k) {
    if (order[k] == 'd') d = parts[k];
    if (order[k] == 'm') m = parts[k];
    if (order[k] == 'y') y = parts[k], year_digits = digits[k];
  }
  // Without this a missing year would count as 0 and be moved into the epoch.
  if (year_digits == 0) return Date{};
  if (year_digits <= 2) {
    // With epoch 1930, 45 becomes 1945, while 25 becomes 1925, lies before the epoch and moves on
    // to 2025.
    const int epoch = settings().epoch;
    y += epoch / 100 * 100;
    if (y < epoch) y += 100;
  }
  return make_date(y, m, d);
}

std::string dtoc(Date date) {
  const std::string format = effective_date_format();
  const YearMonthDay ymd = split_date(date);
  std::string out = format;
  // Fill each run of d, m or y from the right with the digits of that part.
  for (std::size_t i = format.size(); i-- > 0;) {
    const char c = char(format[i] | 0x20);
    if (c != 'd' && c != 'm' && c != 'y') continue;
    std::size_t start = i;
    while (start > 0 && char(format[start - 1] | 0x20) == c) --start;
    int v = c == 'd' ? ymd.day : c == 'm' ? ymd.month : ymd.year;
    // Filling from the right keeps the last digits when the run is short: 2024 gives "24" for yy.
    for (std::size_t k = i + 1; k-- > start;) {
      out[k] = date.empty() ? ' ' : char('0' + v % 10);
      v /= 10;
    }
    // Continues before the run, so its letters are not filled again.
    i = start;
  }
  return out;
}

std::string dtos(Date date) {
  std::string out;
  append_dtos(out, date);
  return out;
}

Date stod(std::string_view text) {
  // Text after the eighth character is ignored.
  if (text.size() < 8) return Date{};
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (!digit(text[i])) return Date{};
    v[i] = text[i] - '0';
  }
  return make_date(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5],
                   v[6] * 10 + v[7]);
}

Date stod(const std::string& text) { return stod(std::string_view(text)); }
Date stod(const char* text) { return stod(std::string_view(text)); }

int year(Date d) { return split_date(d).year; }
int month(Date d) { return split_date(d).month; }
int day(Date d) { return split_date(d).day; }

int dow(Date d) {
  if (d.empty()) return 0;
  // Julian day 0 fell on a Monday.
  return int((d.day + 1) % 7) + 1;
}

std::string month_name(int m) {
  static const char* const names[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo",
                                      "Junio", "Julio", "Agosto", "Septiembre", "Octubre",
                                      "Noviembre", "Diciembre"};
  return m >= 1 && m <= 12 ? names[m - 1] : "";
}

std::string day_name(int d) {
  static const char* const names[] = {"Domingo", "Lunes", "Martes", "Miércoles",
                                      "Jueves", "Viernes", "Sábado"};
  return d >= 1 && d <= 7 ? names[d - 1] : "";
}

// The empty date has month 0, which month_name turns into "".
std::string cmonth(Date d) { return month_name(month(d)); }
std::string cdow(Date d) { return day_name(dow(d)); }

Date add_days(Date d, int days) {
  if (d.empty()) return d;
  // Outside the years 1 to 9999 there is no date to show: the result is empty.
  const long long day = static_cast<long long>(d.day) + days;
  // These are the day numbers of 0001-01-01 and 9999-12-31. The sum above is made in 64 bits, so
  // it cannot wrap before this test.
  if (day < 1721426 || day > 5373484) return Date{};
  return Date{std::int32_t(day)};
}

int days_between(Date a, Date b) { return a.day - b.day; }

std::string time_of_day() {
  const std::tm t = local_now(nullptr);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour % 100, t.tm_min % 100,
                t.tm_sec % 100);
  return buf;
}

double seconds() {
  int hundredths = 0;
  const std::tm t = local_now(&hundredths);
  return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec + hundredths / 100.0;
}

}  // namespace xb
