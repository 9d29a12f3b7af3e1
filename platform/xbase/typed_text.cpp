/*
 * Turns typed text into a Value of the wanted kind, or into nullopt when the text does not fit it.
 * value_from_text picks the route by kind: numbers and logicals have their own parsers, whose
 * nullopt it passes on, while dates rely on ctod and texts on the picture's template. Numbers are
 * checked character by character and respelled first, so val sees only a sign, digits and a point.
 */
#include "platform/xbase/typed_text.h"

#include <string>

#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace xb {

namespace {

constexpr std::string_view kDateSeparators = " /.-";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Three digits from `at`, and no fourth.
bool group_follows(std::string_view t, std::size_t at) {
  // Testing the length first keeps t[k] in range. In "1,234" the comma asks at 2 and gets true;
  // "1,23" is too short and "1,2345" has a fourth digit.
  if (at + 3 > t.size()) return false;
  for (std::size_t k = at; k < at + 3; ++k) {
    if (!is_digit(t[k])) return false;
  }
  return at + 3 == t.size() || !is_digit(t[at + 3]);
}

}  // namespace

std::optional<double> number_from_text(std::string_view text, std::string_view picture) {
  const bool european = split_picture(picture).european;
  const char thousands = european ? '.' : ',';
  const char decimal = european ? ',' : '.';
  const std::string_view t = trimmed(text);
  std::string plain;  // sign, digits and "." for VAL
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) plain.push_back(t[i++]);
  bool digits = false, point = false;
  // With the European separators "-1.234,5" becomes "-1234.5": the dot is skipped because 234
  // follows it, and the comma is stored as a point.
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (is_digit(c)) {
      plain.push_back(c);
      digits = true;
    } else if (c == decimal && !point) {
      plain.push_back('.');
      point = true;
    } else if (c == thousands && !point && digits && group_follows(t, i + 1)) {
      // in the integer part, before a group of three digits
    } else {
      return std::nullopt;
    }
  }
  if (!digits) {
    if (t.empty()) return 0.0;
    return std::nullopt;  // a sign or a point alone
  }
  return val(plain).number();
}

std::optional<bool> logical_from_text(std::string_view text) {
  std::string_view t = trimmed(text);
  // Only a three-character text loses its dots, so ".T." becomes "T" while ".." stays whole and
  // fails the length test.
  if (t.size() == 3 && t.front() == '.' && t.back() == '.') t = t.substr(1, 1);
  if (t.empty()) return false;
  if (t.size() != 1) return std::nullopt;
  switch (to_upper(t[0])) {
    case 'T': case 'W': case 'J': case 'Y': return true;
    case 'F': case 'N': return false;
    default: return std::nullopt;
  }
}

std::optional<Value> value_from_text(std::string_view text, Type type, std::string_view picture) {
  switch (type) {
    case Type::Number: {
      const std::optional<double> n = number_from_text(text, picture);
      if (!n) return std::nullopt;
      return Value(*n);
    }
    case Type::Date: {
      // Blank dates are settled before ctod, because an empty result from ctod counts as a failed
      // reading below.
      if (text.find_first_not_of(kDateSeparators) == std::string_view::npos) return Value(Date{});
      const Date d = ctod(text);
      if (d.empty()) return std::nullopt;
      return Value(d);
    }
    case Type::Logical: {
      const std::optional<bool> l = logical_from_text(text);
      if (!l) return std::nullopt;
      return Value(*l);
    }
    default: {
      // A picture that inserts its template literals (@R) shows them but does not store them:
      // "1-01-01" typed under "@R 9-99-99" is the text "10101", as a GET assigns it.
      const PictureParts parts = split_picture(picture);
      if (!parts.insert_literals) return Value(std::string(text));
      std::string out;
      const std::string& t = parts.template_text;
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the position decides: whatever was typed at a literal's place is dropped, and text
        // past the template's end is kept.
        if (i < t.size() && !is_template_char(t[i])) continue;
        out.push_back(text[i]);
      }
      return Value(std::move(out));
    }
  }
}

}  // namespace xb
