/*
 * Builds a document's serial text from prefix, number and suffix, refusing one that is too long,
 * and forms short dotted identifiers from a kind and a number.
 */
#include "core/data/serial_format.h"

#include <cmath>

#include "platform/xbase/text.h"

namespace data {

namespace {

// Series numbers are whole; anything past 16 digits cannot be a document number anyway.
std::string digits_of(double number) {
  // The negated test also catches NaN. The row of nines is one character too wide by itself, so
  // format_serial always refuses it.
  if (!(std::fabs(number) < 1e16)) return std::string(serial_width + 1, '9');
  return std::to_string(std::llround(number));
}

std::string unpadded_serial(double number, const SerialLayout& layout) {
  std::string digits = digits_of(number);
  // Zeros are added only to reach indent: 42 with indent 5 gives 00042, while longer numbers keep
  // all their digits.
  if (layout.justifica == 0 && layout.indent > 0 && digits.size() < std::size_t(layout.indent)) {
    digits = xb::padl(digits, layout.indent, '0');
  }
  return xb::alltrim(layout.prefijo) + digits + xb::alltrim(layout.posfijo);
}

}  // namespace

std::optional<std::string> format_serial(double number, const SerialLayout& layout) {
  const std::string serial = unpadded_serial(number, layout);
  // Tested before padding, so that padr never cuts a serial short.
  if (serial.size() > serial_width) return std::nullopt;
  return xb::padr(serial, serial_width);
}

std::string serial_too_long_message(std::string_view series_code, double number,
                                    const SerialLayout& layout) {
  return "El número " + unpadded_serial(number, layout) + " de la serie " +
         xb::alltrim(series_code) + " excede de 15 caracteres." + "\r" +
         "Revise el prefijo, el sufijo y los dígitos de la serie.";
}

}  // namespace data

std::string GET_ID(std::string_view kind, long n) {
  const std::string digits = std::to_string(n);
  // Number 7 gives ".B07" or ".I07", but ".7" for other kinds.
  const std::string two_digits = n >= 0 && n < 10 ? "0" + digits : digits;
  if (kind == "B") return ".B" + two_digits;
  if (kind == "I") return ".I" + two_digits;
  return "." + digits;
}
