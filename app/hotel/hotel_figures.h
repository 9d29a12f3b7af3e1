#pragma once
// The shares the hotel's figures are made of: a division whose divisor is 0 gives 0 (a class
// without rooms, a day without paying guests), and a percentage stops at what the N(7,2) fields
// of the statistics and the forecast hold, so that an overbooked or emptied class never fails
// the write of its row. Beside them the codes as the hotel's keys hold them and the rates of a
// reservation item and of one of its nights.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/data/fields.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/text.h"

namespace hotel {

// A class, type or room-line code (four characters) and an agency or room code (fifteen).
inline std::string code4(std::string_view code) { return xb::padr(code, 4); }
inline std::string code15(std::string_view code) { return xb::padr(code, 15); }
// A date field of the current record; the empty date when it holds none.
inline xb::Date date_field(const dbf::Table& t, std::string_view field) { return t.get(field).date_or({}); }

// What an item's guests pay a night (DET_RES2: adults' and children's rates and extras), and what
// a night was charged (DET_RES9's historic rates).
inline double item_rate(const dbf::Table& item) {
  return data::field_number(item, "P_ADULT_R") + data::field_number(item, "P_ADULT_E") +
         data::field_number(item, "P_NINHO_R") + data::field_number(item, "P_NINHO_E");
}
inline double night_rate(const dbf::Table& night) {
  return data::field_number(night, "H_ADULT_R") + data::field_number(night, "H_ADULT_E") +
         data::field_number(night, "H_NINHO_R") + data::field_number(night, "H_NINHO_E");
}

inline constexpr double kPercentMax = 9999.99;
inline constexpr double kPercentMin = -999.99;

// part / whole, 0 when whole is 0.
inline double ratio(double part, double whole) { return whole == 0 ? 0 : part / whole; }

// A percentage held within the fields' bounds.
inline double clamp_percent(double percent) { return std::clamp(percent, kPercentMin, kPercentMax); }

// part / whole x 100 rounded to two decimals and held within the bounds; 0 when whole is 0.
inline double percent_of(double part, double whole) {
  if (whole == 0) return 0;
  return clamp_percent(std::round(part * 100.0 / whole * 100.0) / 100.0);
}

}  // namespace hotel
