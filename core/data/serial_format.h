#pragma once
// Document numbers of the number series: formatting of a series' number and the related texts.

#include <optional>
#include <string>
#include <string_view>

namespace data {

// Width of every document number.
inline constexpr std::size_t serial_width = 15;

// The answer for a series that does not exist: "NO_SERIAL!" padded to 15 characters.
inline const std::string no_serial = "NO_SERIAL!     ";

// The layout fields of a series row.
struct SerialLayout {
  int justifica = 0;     // 0 = fill with leading zeros to `indent` digits; other = no fill
  int indent = 0;        // width of the zero-filled number
  std::string prefijo;   // text before the number (trimmed when used)
  std::string posfijo;   // text after the number (trimmed when used)
};

// The number as a document number: trimmed prefix + digits (zero-filled when the layout asks) +
// trimmed suffix, padded with blanks to 15 characters. Nothing when that does not fit in 15
// characters: a cut number could equal another one.
std::optional<std::string> format_serial(double number, const SerialLayout& layout);

// The message that refuses a number of the series that does not fit.
std::string serial_too_long_message(std::string_view series_code, double number,
                                    const SerialLayout& layout);

}  // namespace data

// A file extension from a number: "." + "B" or "I" (kinds "B", "I") + the number with at least two
// digits; for any other kind "." + the digits.
std::string GET_ID(std::string_view kind, long n);
