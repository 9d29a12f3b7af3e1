#include "core/data/heartbeat.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/data/date_time.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace data {

namespace {

std::string heartbeat_path(std::string_view name) {
  return PATH + "HBEAT\\" + std::string(name) + ".HBT";
}

// The complete lines of the text (each ended by CR LF); a last line without it is left out.
std::vector<std::string> complete_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

constexpr double kDaySeconds = 86400;

// The age of a moment stored only as an N_DATETIME count. The count's days are year x 365 +
// month x 31 + day, which a plain difference turns into days of age at every month end and into a
// negative age at a year end. Its days are matched to the calendar instead: at most two years fit
// a count (31 x month + day runs from 32 to 403), and of the real dates the latest one not after
// now is the moment written. A count that is no date, or only dates after now, keeps the plain
// difference (a clock that went back, or a file from elsewhere: stale either way).
double count_age(double count, xb::Date now_date, std::string_view now_time) {
  const double plain = N_DATETIME(now_date, now_time) - count;
  if (!(count >= 0)) return plain;
  const long long days = static_cast<long long>(count / kDaySeconds);
  const double seconds = count - double(days) * kDaySeconds;
  std::optional<double> best;
  for (long long year = (days - 403) / 365; year <= (days - 32) / 365 + 1; ++year) {
    const long long rest = days - year * 365;
    if (year < 1 || rest < 32 || rest > 403) continue;
    const int month = int((rest - 1) / 31), day = int(rest - 31 * month);
    if (month < 1 || month > 12) continue;
    const xb::Date date = xb::make_date(int(year), month, day);
    if (date.empty()) continue;
    const double age = double(xb::days_between(now_date, date)) * kDaySeconds + TIME_TO_S(now_time) - seconds;
    if (age >= 0 && (!best || age < *best)) best = age;
  }
  return best ? *best : plain;
}

}  // namespace

double heartbeat_age(std::string_view name, xb::Date now_date, std::string_view now_time) {
  std::ifstream in(heartbeat_path(name), std::ios::binary);
  if (!in) return N_DATETIME(now_date, now_time) + 1;
  std::ostringstream text;
  text << in.rdbuf();
  const auto lines = complete_lines(text.str());
  if (lines.empty()) return -1;
  if (lines.size() >= 2) {
    const std::string moment = xb::alltrim(lines[1]);
    const xb::Date date = xb::stod(xb::left(moment, 8));
    const std::string time = xb::alltrim(xb::substr(moment, 10));
    if (date.empty() || time.size() != 8) return -1;
    return N_DT_DIFF(date, time, now_date, now_time);
  }
  // A writer that keeps to the first line only (the suite's mail program): its moment is read
  // back from the count.
  return count_age(xb::val(lines[0]).number(), now_date, now_time);
}

bool heartbeat_stale(double age, double limit) { return age < 0 || age > limit; }

}  // namespace data

void HEARTBEAT(std::string_view name, xb::Date date, std::string_view time) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(PATH + "HBEAT"), ec);
  const std::string path = data::heartbeat_path(name);
  // Written beside and renamed over the old one, so that a reader never meets half a file.
  const std::string part = path + ".NEW";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << xb::alltrim(xb::str(N_DATETIME(date, time), 20, 0)) << "\r\n"
        << xb::dtos(date) << " " << time << "\r\n";
  }
  fs::rename(part, path, ec);
}

double GET_HEARTBEAT(std::string_view name) {
  return data::heartbeat_age(name, GET_SERVERDATE(), GET_SERVERTIME());
}
