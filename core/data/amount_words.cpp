#include "core/data/amount_words.h"

#include <cmath>
#include <cstdio>

#include "platform/xbase/text.h"

namespace data {

namespace {

// Hyphens mark where a line may break; 26 to 34 end in a blank, as the sentences rely on.
const char* const words_table[] = {
    "",          "UN",          "DOS",           "TRES",           "CUA-TRO",
    "CIN-CO",    "SEIS",        "SIE-TE",        "O-CHO",          "NUE-VE",
    "DIEZ",      "ON-CE",       "DO-CE",         "TRE-CE",         "CA-TOR-CE",
    "QUIN-CE",   "DIE-CI",      "VEIN-TE",       "VEIN-TI",        "TREIN-TA",
    "CUA-REN-TA", "CIN-CUEN-TA", "SE-SEN-TA",    "SE-TEN-TA",      "O-CHEN-TA",
    "NO-VEN-TA", "CIEN-TO ",    "DOS-CIEN-TOS ", "TRES-CIEN-TOS ", "CUA-TRO-CIEN-TOS ",
    "QUI-NIEN-TOS ", "SEIS-CIEN-TOS ", "SE-TE-CIEN-TOS ", "O-CHO-CIEN-TOS ", "NO-VE-CIEN-TOS ",
};

std::string entry(int n) { return words_table[n]; }

// Words of a group of three digits (1 to 999).
std::string group_words(int g) {
  if (g == 100) return "CIEN";
  const int h = g / 100, t = g % 100, d = t / 10, u = t % 10;
  std::string s;
  if (g > 100 && g < 200) {
    s = entry(26);
  } else if (g >= 200) {
    s = entry(h + 25);
  }
  if (t >= 1 && t <= 15) {
    s += entry(t);
  } else if (t >= 16 && t <= 19) {
    s += entry(16) + entry(u);
  } else if (t == 20) {
    s += entry(17);
  } else if (t >= 21 && t <= 29) {
    s += entry(18) + entry(u);
  } else if (t >= 30) {
    s += entry(d + 16);
    if (u != 0) s += " Y " + entry(u);
  }
  return s;
}

// The amount in whole cents, rounded half away from zero; a half that binary floating point holds
// a hair off .5 (10.005) still counts as a half. Only called within the range.
long long whole_cents(double amount) {
  const double cents = std::fabs(amount) * 100;
  double whole = std::floor(cents);
  if (cents - whole >= 0.5 - cents * 1e-15 - 1e-9) whole += 1;
  return amount < 0 ? -(long long)(whole) : (long long)(whole);
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool amount_in_words_range(double amount) {
  return std::isfinite(amount) && amount > -1 && amount < 1e12 && whole_cents(amount) >= 0 &&
         whole_cents(amount) < 100'000'000'000'000;
}

std::string amount_sentence(double amount) {
  if (!amount_in_words_range(amount)) return "";
  const long long all_cents = whole_cents(amount);
  const long long whole = all_cents / 100;
  const int thousand_millions = int(whole / 1'000'000'000), millions = int(whole / 1'000'000 % 1000),
            thousands = int(whole / 1000 % 1000), units = int(whole % 1000);
  char cents[8];
  std::snprintf(cents, sizeof cents, "%02d", int(all_cents % 100));

  std::string s;
  if (thousand_millions != 0) {
    // Beyond 999 999 999.99 the millions count goes on in thousands: "MIL MILLONES".
    s += group_words(thousand_millions) + " MIL";
    if (millions != 0) s += " " + group_words(millions);
    s += " MI-LLO-NES ";
  } else if (millions != 0) {
    s += group_words(millions) + (millions > 1 ? " MI-LLO-NES " : " MI-LLON ");
  }
  if (thousands != 0) s += group_words(thousands) + " MIL ";
  if (units != 0) {
    s += group_words(units);
    if (ends_with(s, "UN")) s += "O";
  }
  s += all_cents % 100 != 0 ? " CON " + std::string(cents) + "/100" : std::string(" EXACTOS");
  s += " ";
  return s;
}

}  // namespace data

std::string MONEX(double amount, int width) {
  const std::string sentence = data::amount_sentence(amount);
  std::string line, piece;
  char last_separator = ' ';
  for (char c : sentence) {
    if (c != '-' && c != ' ') {
      piece += c;
      continue;
    }
    // Room is kept for the hyphen that a break after this piece may need.
    if (line.size() + piece.size() + 1 <= std::size_t(width > 0 ? width : 0)) {
      line += piece;
      if (c == ' ') line += ' ';
      last_separator = c;
      piece.clear();
      continue;
    }
    line = xb::rtrim(line);
    if (last_separator == '-') line += '-';
    return xb::alltrim(xb::padr(line, width, '/'));
  }
  return xb::alltrim(line + piece);
}
