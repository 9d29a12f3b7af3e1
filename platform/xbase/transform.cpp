/*
 * Turns a value into display text under a picture. transform splits the picture once, then picks a
 * formatter by the value's type; dates go to dtoc and ignore the template. Numbers are rounded,
 * turned into digits and laid out from the decimal point outwards, and decorate adds marks last.
 * Texts and logicals are laid out from left to right, one template character at a time.
 */
#include "platform/xbase/transform.h"

#include <cmath>

#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"

namespace xb {

PictureParts split_picture(std::string_view picture) {
  PictureParts p;
  if (picture.empty() || picture[0] != '@') {
    p.template_text = std::string(picture);
    return p;
  }
  std::size_t end = picture.find(' ');
  // Without a blank the count is npos, so the rest of the picture is function codes and the
  // template stays empty. "@E 9,999" gives code E and template "9,999".
  std::string_view functions = picture.substr(1, end == std::string_view::npos ? end : end - 1);
  if (end != std::string_view::npos) p.template_text = std::string(picture.substr(end + 1));
  for (char c : functions) {
    switch (to_upper(c)) {
      case 'Z': p.blank_zero = true; break;
      case '!': p.upper = true; break;
      case 'E': p.european = true; break;
      case 'R': p.insert_literals = true; break;
      case 'B': p.left_justify = true; break;
      case '(': p.parentheses = true; break;
      case 'X': p.debit = true; break;
      case 'C': p.credit = true; break;
      case 'K': p.clear_on_key = true; break;
      default: break;  // other functions do not change the display
    }
  }
  return p;
}

// "*" is missing here although format_number takes it as a digit position; in a text template it
// is a literal.
bool is_template_char(char c) {
  switch (to_upper(c)) {
    case '9': case '#': case 'X': case '!': case 'A': case 'N': case 'L': case 'Y': return true;
    default: return false;
  }
}

namespace {

// One pass with else-if, so a character already exchanged is not turned back.
void swap_separators(std::string& s) {
  for (char& c : s) {
    if (c == '.') c = ',';
    else if (c == ',') c = '.';
  }
}

// Parentheses, DB/CR marks and left justification around a laid-out number.
std::string decorate(std::string body, bool negative, const PictureParts& p) {
  // The leading blanks move to the end, which keeps the width: "  12" becomes "12  ".
  if (p.left_justify) {
    const std::size_t first = body.find_first_not_of(' ');
    if (first != std::string::npos && first > 0) {
      body.erase(0, first);
      body.append(first, ' ');
    }
  }
  if (p.parentheses && negative) body = "(" + body.substr(1) + ")";
  // The marks are added outside the template, so the result is three characters wider than it.
  if (p.debit && negative) body += " DB";
  if (p.credit && !negative) body += " CR";
  return body;
}

// Takes one of two paths: a template without digit positions falls back to str, any other is
// filled in by position. A number that does not fit gives asterisks over the full template width,
// never cut digits.
std::string format_number(const Value& v, const PictureParts& p) {
  const double n = v.number();
  // The sign shows as parentheses or a DB mark instead of a minus when asked.
  const bool sign_elsewhere = p.parentheses || p.debit;
  const std::string& t = p.template_text;

  // Digit positions before and after the decimal point of the template.
  std::size_t point = std::string::npos;
  int int_positions = 0, dec_positions = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' && point == std::string::npos) point = i;
    else if (c == '9' || c == '#' || c == '*') (point == std::string::npos ? int_positions : dec_positions)++;
  }
  // "*" is a digit position whose leading blanks, and the separators among them, show as "*"
  // (amounts on cheques, which nobody may lengthen by hand).
  const bool star_fill = t.find('*') != std::string::npos;

  if (int_positions == 0 && dec_positions == 0) {
    // No template: the number as STR shows it.
    if (p.blank_zero && n == 0) return std::string(str(v).size(), ' ');
    std::string s = str(v);
    const bool negative = s.find('-') != std::string::npos;
    // Blanked rather than erased, so the text keeps its width.
    if (negative && sign_elsewhere) s[s.find('-')] = ' ';
    if (p.european) swap_separators(s);
    return decorate(s, negative, p);
  }

  const int decimals = dec_positions;
  // The sign and zero tests use the rounded amount: -0.004 with two decimals is 0, so it shows no
  // minus and counts as blank under @Z.
  const double r = round(std::fabs(n), decimals);
  const bool negative = n < 0 && r != 0;
  if (p.blank_zero && r == 0) return std::string(t.size(), ' ');
  const std::string overflow(t.size(), '*');
  // Infinities, NaN and huge amounts leave here, before any digits are made.
  if (!std::isfinite(r) || r >= 1e300) return overflow;
  const std::string digits = fixed_digits(r, decimals);
  std::string whole = digits.substr(0, digits.find('.'));
  std::string fraction = decimals > 0 ? digits.substr(digits.find('.') + 1) : std::string();
  if (whole == "0" && int_positions == 0) whole.clear();  // ".99" shows no leading zero
  const bool minus_here = negative && !sign_elsewhere;
  // Only digit positions count, not commas. "9,999" has four, so 1234 fits but -1234 needs five
  // and overflows.
  if (int(whole.size()) + (minus_here ? 1 : 0) > int_positions) return overflow;
  // "(" takes the first position, so that position must be free.
  if (negative && p.parentheses && int(whole.size()) >= int_positions) return overflow;

  std::string out(t.size(), ' ');
  const std::size_t int_end = point == std::string::npos ? t.size() : point;
  // Integer part: from the point leftwards, digits first, then the sign, then blanks.
  int next = int(whole.size()) - 1;
  bool sign_placed = !minus_here;
  for (std::size_t i = int_end; i-- > 0;) {
    const char c = t[i];
    if (c == '9' || c == '#' || c == '*') {
      if (next >= 0) out[i] = whole[std::size_t(next--)];
      else if (!sign_placed) out[i] = '-', sign_placed = true;
      else if (star_fill) out[i] = '*';
    } else if (c == ',') {
      // A comma is shown only while digits remain to its left; otherwise its place can take the
      // sign. Under "9,999", 1234 gives "1,234" and -123 gives " -123".
      if (next >= 0) out[i] = ',';
      else if (!sign_placed) out[i] = '-', sign_placed = true;
      else if (star_fill) out[i] = '*';
    } else {
      out[i] = c;  // literal
    }
  }
  if (point != std::string::npos) {
    out[point] = '.';
    std::size_t k = 0;
    for (std::size_t i = point + 1; i < t.size(); ++i) {
      const char c = t[i];
      if (c == '9' || c == '#' || c == '*') out[i] = k < fraction.size() ? fraction[k++] : '0';
      else if (c == ',') out[i] = ',';
      else out[i] = c;
    }
  }
  // Exchanged only after the layout, which knows "." as the decimal point, so templates are
  // written with "." and "," in their usual roles even under @E. Literal dots and commas are
  // exchanged too.
  if (p.european) swap_separators(out);
  return decorate(out, negative, p);
}

// Without @R a literal uses up a character of the value: "12345" under "99-99" gives "12-45", and
// with @R "12-34". A short value is filled with blanks and a long one is cut at the template's
// end.
std::string format_text(const std::string& s, const PictureParts& p) {
  const std::string& t = p.template_text;
  if (t.empty()) return p.upper ? upper(s) : s;
  std::string out;
  out.reserve(t.size());
  std::size_t k = 0;  // next character of the value
  for (char c : t) {
    if (is_template_char(c)) {
      char ch = k < s.size() ? s[k] : ' ';
      ++k;
      if (to_upper(c) == '!' || p.upper) ch = to_upper(ch);
      out.push_back(ch);
    } else {
      out.push_back(c);
      if (!p.insert_literals) ++k;  // the literal takes the place of a character
    }
  }
  return out;
}

std::string format_logical(bool b, const PictureParts& p) {
  const std::string& t = p.template_text;
  if (t.empty()) return b ? "T" : "F";
  std::string out;
  bool placed = false;
  for (char c : t) {
    const char u = to_upper(c);
    // Only the first template character shows the value, as Y/N for "Y" and T/F for the others;
    // later ones become blanks.
    if (!placed && (u == 'Y' || u == 'L' || is_template_char(c))) {
      out.push_back(u == 'Y' ? (b ? 'Y' : 'N') : (b ? 'T' : 'F'));
      placed = true;
    } else if (is_template_char(c)) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string transform(const Value& v, std::string_view picture) {
  const PictureParts p = split_picture(picture);
  switch (v.type()) {
    case Type::Number: return format_number(v, p);
    case Type::Text: return format_text(v.text(), p);
    case Type::Date: {
      if (!p.european) return dtoc(v.date());
      // "@E" shows day/month/year whatever the session format.
      Settings& s = settings();
      // dtoc is given only the date, so the session's format is changed around the call and then
      // put back. The century setting is not touched.
      const std::string saved = s.date_format;
      s.date_format = "dd/mm/yy";
      std::string out = dtoc(v.date());
      s.date_format = saved;
      return out;
    }
    case Type::Logical: return format_logical(v.logical(), p);
    case Type::Nil: return "NIL";
    default: return to_display(v);
  }
}

}  // namespace xb
