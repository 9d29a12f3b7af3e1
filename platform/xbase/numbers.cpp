#include "platform/xbase/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"

namespace xb {

namespace {

constexpr int max_width = 1024;  // no report or field is wider; bounds hostile arguments

double power_of_ten(int n) {
  static const double table[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  return n >= 0 && n < 16 ? table[n] : std::pow(10.0, n);
}

[[noreturn]] void zero_divisor(int sub_code, const char* op, double a, double b) {
  Error e(EG_ZERODIV, "BASE", sub_code, op, gen_code_text(EG_ZERODIV));
  e.args = {Value(a), Value(b)};
  e.can_substitute = true;
  throw e;
}

// Whether the shortest decimal text that reads back as `a` has a 5 and nothing more after the
// given decimals (negative: tens, hundreds, ...).
bool written_half(double a, int decimals) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, a, std::chars_format::scientific);
  const std::string_view s(text, std::size_t(written.ptr - text));
  const std::size_t e = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  const int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
  // Digit i weighs 10^(exponent - i); the first dropped place weighs 10^-(decimals + 1).
  const long first_dropped = long(exponent) + decimals + 1;
  if (first_dropped < 0 || first_dropped >= long(digits.size())) return false;
  if (digits[std::size_t(first_dropped)] != '5') return false;
  return digits.find_first_not_of('0', std::size_t(first_dropped) + 1) == std::string::npos;
}

}  // namespace

double round(double n, int decimals) {
  if (!std::isfinite(n)) return n;
  decimals = std::clamp(decimals, -15, 15);
  const double scale = power_of_ten(std::abs(decimals));
  const double scaled = decimals >= 0 ? std::fabs(n) * scale : std::fabs(n) / scale;
  if (scaled >= 4503599627370496.0) return n;  // 2^52: no fraction left to round
  double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  // A half that binary floating point holds a hair below .5 (2.675) still counts as a half, but
  // only when the number as written is one: a fraction written below .5 stays below it.
  if (fraction >= 0.5) {
    whole += 1;
  } else {
    const double ulp = std::nextafter(scaled, INFINITY) - scaled;
    if (fraction >= 0.5 - 8 * ulp && written_half(std::fabs(n), decimals)) whole += 1;
  }
  const double r = decimals >= 0 ? whole / scale : whole * scale;
  return n < 0 && r != 0 ? -r : r;
}

double int_part(double n) { return std::trunc(n); }

double modulus(double a, double b) {
  if (b == 0) zero_divisor(1341, "%", a, b);
  return std::fmod(a, b);
}

double mod(double a, double b) {
  if (b == 0) zero_divisor(1341, "MOD", a, b);
  double r = std::fmod(a, b);
  if (r != 0 && ((r < 0) != (b < 0))) r += b;
  return r;
}

int default_decimals(const Number& n) {
  return n.decimals >= 0 ? n.decimals : settings().decimals;
}

int default_width(const Number& n) {
  if (n.width > 0) return n.width;
  const int d = default_decimals(n);
  int width = 10 + (d > 0 ? d + 1 : 0);
  // Whole parts beyond ten digits widen the default rather than overflow.
  const double whole = std::fabs(round(n.value, d));
  if (std::isfinite(whole) && whole >= 1e10 - 0.5) {
    int digits = int(std::floor(std::log10(whole))) + 1 + (n.value < 0 ? 1 : 0);
    width = std::max(width, std::min(digits, 300) + (d > 0 ? d + 1 : 0));
  }
  return width;
}

namespace {

// The digits of fixed_digits() into buf (room for 24 digits and a point), or -1 when the number
// needs printf's path.
int write_fixed_digits(char* buf, double n, int decimals) {
  const double scaled = std::fabs(n) * power_of_ten(decimals);
  if (!(scaled < 9.0e15)) return -1;
  // Integer digits without printf: two 32-bit halves keep it quick on 32-bit targets.
  const unsigned long long units = static_cast<unsigned long long>(std::llround(scaled));
  char digits[24];  // least significant first
  int k = 0;
  const unsigned long high = static_cast<unsigned long>(units / 1000000000ULL);
  unsigned long low = static_cast<unsigned long>(units % 1000000000ULL);
  if (high) {
    for (int i = 0; i < 9; ++i, low /= 10) digits[k++] = char('0' + low % 10);
    for (unsigned long h = high; h; h /= 10) digits[k++] = char('0' + h % 10);
  } else {
    do {
      digits[k++] = char('0' + low % 10);
      low /= 10;
    } while (low);
  }
  while (k <= decimals) digits[k++] = '0';  // at least one digit before the point
  int len = 0;
  for (int i = k; i-- > 0;) {
    buf[len++] = digits[i];
    if (i == decimals && decimals > 0) buf[len++] = '.';
  }
  return len;
}

std::string printf_fixed_digits(double n, int decimals) {
  const double a = std::fabs(n);
  char buf[400];
  const int len = a < 1e300 ? std::snprintf(buf, sizeof buf, "%.*f", decimals, a) : -1;
  return len < 0 ? std::string("inf") : std::string(buf, std::size_t(len));
}

}  // namespace

std::string fixed_digits(double n, int decimals) {
  decimals = std::clamp(decimals, 0, 15);
  char buf[32];
  const int len = write_fixed_digits(buf, n, decimals);
  return len < 0 ? printf_fixed_digits(n, decimals) : std::string(buf, std::size_t(len));
}

std::string str(double n, int width, int decimals) {
  if (width <= 0) {
    Number hint{n, 0, std::int16_t(decimals < 0 ? -1 : std::min(decimals, 15))};
    width = default_width(hint);
    decimals = default_decimals(hint);
  } else if (decimals < 0) {
    decimals = 0;
  }
  if (width > max_width) {
    // A shorter text than asked would shift every column after it.
    Error e(EG_STROVERFLOW, "BASE", 1234, "STR", gen_code_text(EG_STROVERFLOW));
    e.args = {Value(n), Value(width), Value(decimals)};
    throw e;
  }
  decimals = std::min(decimals, 15);
  if (decimals > 0 && decimals >= width - 1) decimals = width > 2 ? width - 2 : 0;
  if (!std::isfinite(n)) return std::string(std::size_t(width), '*');
  const double r = round(n, decimals);
  if (std::fabs(r) >= 1e300) return std::string(std::size_t(width), '*');
  // The digits go straight into the result: STR runs once per record in index keys.
  const int places = std::clamp(decimals, 0, 15);
  char buf[32];
  const int written = write_fixed_digits(buf, r, places);
  const std::string slow = written < 0 ? printf_fixed_digits(r, places) : std::string();
  const std::string_view digits =
      written < 0 ? std::string_view(slow) : std::string_view(buf, std::size_t(written));
  const bool negative = r < 0;  // a rounded zero shows without sign
  const std::size_t len = digits.size() + (negative ? 1 : 0);
  if (len > std::size_t(width)) return std::string(std::size_t(width), '*');
  std::string out(std::size_t(width), ' ');
  char* at = out.data() + (std::size_t(width) - len);
  if (negative) *at++ = '-';
  std::copy(digits.begin(), digits.end(), at);
  return out;
}

std::string str(const Value& v, int width, int decimals) {
  Number n = v.number_info();
  if (width <= 0) {
    if (decimals >= 0) {
      // Explicit decimals with the default width: the width follows those decimals.
      n.width = 0;
      n.decimals = std::int16_t(std::min(decimals, 15));
    }
    width = default_width(n);
    decimals = default_decimals(n);
  }
  return str(n.value, width, decimals);
}

std::string strzero(const Value& v, int width, int decimals) {
  std::string s = str(v, width, decimals);
  if (s.find('*') != std::string::npos) return s;
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return s;
  if (s[first] == '-') {
    s.erase(first, 1);
    s.insert(std::size_t(0), 1, '-');
    for (std::size_t i = 1; i <= first; ++i) s[i] = '0';
  } else {
    for (std::size_t i = 0; i < first; ++i) s[i] = '0';
  }
  return s;
}

Value val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double whole = 0, fraction = 0, scale = 1;
  int decimals = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (point) {
        scale /= 10;
        fraction += (c - '0') * scale;
        ++decimals;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  double n = whole + fraction;
  decimals = std::min(decimals, 15);
  if (decimals > 0) n = round(n, decimals);
  // The default width is that of the digits read, at least three before the point.
  int int_digits = 1;
  for (double w = whole; w >= 10 && int_digits < 300; w /= 10) ++int_digits;
  const int width =
      std::max(3, int_digits + (negative ? 1 : 0)) + (decimals > 0 ? decimals + 1 : 0);
  return Number{negative ? -n : n, std::int16_t(std::min(width, 1024)), std::int16_t(decimals)};
}

Value field_number(double n, int width, int decimals) {
  return Value::make_number(round(n, decimals), width, decimals);
}

}  // namespace xb
