/*
 * Builds, cuts, searches and wraps texts of one byte per character, returning new strings and
 * leaving the argument as it was. Callers give 1-based positions and signed lengths, which the
 * code turns into 0-based offsets, tolerating values outside the text. The padding and repeating
 * functions pass their length through checked_length before they build anything. memoline and
 * mlcount both rest on the wrapping done by memo_lines.
 */
#include "platform/xbase/text.h"

#include <algorithm>

#include "platform/xbase/error.h"

namespace xb {

namespace {

// Turns a caller's length into a size: zero or less gives 0, more than max_text throws. Negatives
// are dealt with first, because the cast to unsigned would make them huge.
std::size_t checked_length(long long n, const char* op) {
  if (n <= 0) return 0;
  if (static_cast<unsigned long long>(n) > max_text) {
    Error e(EG_STROVERFLOW, "BASE", 1234, op, gen_code_text(EG_STROVERFLOW));
    e.args = {Value(n)};
    throw e;
  }
  return std::size_t(n);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A plain char may be signed, so accented letters could compare as negative; the range tests need
// 0..255.
unsigned char byte(char c) { return static_cast<unsigned char>(c); }

// Code page 1252 letters: ASCII, the Latin-1 range and the four extras (Š Œ Ž Ÿ).
bool upper_letter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x8A ||
         c == 0x8C || c == 0x8E || c == 0x9F;
}

// 0xDF, 0x83, 0xAA, 0xBA and 0xB5 count as lower case although to_upper returns them unchanged.
bool lower_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7) || c == 0x9A || c == 0x9C ||
         c == 0x9E || c == 0x83 || c == 0xAA || c == 0xBA || c == 0xB5;
}

}  // namespace

char to_upper(char ch) {
  const unsigned char c = byte(ch);
  if (c >= 'a' && c <= 'z') return char(c - 32);
  // 0xF7 is the division sign in the middle of the letters; its counterpart 0xD7, the
  // multiplication sign, is left out of to_lower in the same way.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return char(c - 16);
  if (c == 0xFF) return char(0x9F);
  return ch;
}

char to_lower(char ch) {
  const unsigned char c = byte(ch);
  if (c >= 'A' && c <= 'Z') return char(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return char(c + 16);
  if (c == 0x9F) return char(0xFF);
  return ch;
}

std::string padr(std::string_view s, long long n, char fill) {
  const std::size_t w = checked_length(n, "PADR");
  std::string out(s.substr(0, std::min(w, s.size())));
  out.resize(w, fill);
  return out;
}

std::string padl(std::string_view s, long long n, char fill) {
  const std::size_t w = checked_length(n, "PADL");
  if (s.size() >= w) return std::string(s.substr(0, w));
  std::string out(w - s.size(), fill);
  out.append(s);
  return out;
}

std::string padc(std::string_view s, long long n, char fill) {
  const std::size_t w = checked_length(n, "PADC");
  if (s.size() >= w) return std::string(s.substr(0, w));
  // Integer division puts the odd blank on the right: "ab" in 5 gets one before and two after.
  const std::size_t before = (w - s.size()) / 2;
  std::string out(before, fill);
  out.append(s);
  out.resize(w, fill);
  return out;
}

std::string rtrim(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

std::string ltrim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size() && is_blank(s[start])) ++start;
  return std::string(s.substr(start));
}

// The two ends differ: tabs and line breaks go at the start, but only blanks at the end.
std::string alltrim(std::string_view s) {
  std::size_t start = 0, end = s.size();
  while (start < end && is_blank(s[start])) ++start;
  while (end > start && s[end - 1] == ' ') --end;
  return std::string(s.substr(start, end - start));
}

std::string substr(std::string_view s, long long start) {
  return substr(s, start, static_cast<long long>(s.size()));
}

std::string substr(std::string_view s, long long start, long long count) {
  const long long size = static_cast<long long>(s.size());
  // With "abcdef", start -2 becomes offset 4 and gives "ef"; a start before the text is held at
  // its beginning. Start 0 acts like 1.
  if (start < 0) start = std::max(0LL, size + start);
  else if (start > 0) --start;
  if (start >= size || count <= 0) return {};
  return std::string(s.substr(std::size_t(start), std::size_t(std::min(count, size - start))));
}

std::string left(std::string_view s, long long n) {
  if (n <= 0) return {};
  return std::string(s.substr(0, std::size_t(std::min<long long>(n, s.size()))));
}

std::string right(std::string_view s, long long n) {
  if (n <= 0) return {};
  const std::size_t k = std::size_t(std::min<long long>(n, s.size()));
  return std::string(s.substr(s.size() - k));
}

std::size_t at(std::string_view needle, std::string_view s) {
  if (needle.empty()) return 0;
  const std::size_t p = s.find(needle);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::size_t rat(std::string_view needle, std::string_view s) {
  if (needle.empty()) return 0;
  const std::size_t p = s.rfind(needle);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string strtran(std::string_view s, std::string_view search, std::string_view replacement,
                    long long start, long long count) {
  // An empty search would match at every position without moving pos, so the loop would never end.
  if (search.empty() || count == 0) return std::string(s);
  std::string out;
  long long seen = 0, replaced = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t hit = s.find(search, pos);
    if (hit == std::string_view::npos) break;
    ++seen;
    out.append(s.substr(pos, hit - pos));
    // Hits before start are counted and copied unchanged. "aXbXcX" with "X" to "-", start 2, count
    // 1 gives "aXb-cX".
    if (seen >= start && (count < 0 || replaced < count)) {
      out.append(replacement);
      ++replaced;
    } else {
      out.append(search);
    }
    // Checked after each hit, so a growing result stops soon after the limit instead of being
    // built whole.
    if (out.size() > max_text) checked_length(static_cast<long long>(out.size()), "STRTRAN");
    pos = hit + search.size();
  }
  out.append(s.substr(std::min(pos, s.size())));
  return out;
}

std::string stuff(std::string_view s, long long start, long long del, std::string_view insert) {
  const long long size = static_cast<long long>(s.size());
  // Both values are clamped so the two cuts below stay inside the text: "abcdef" with start 3, del
  // 2 and insert "X" gives "abXef".
  start = std::clamp(start < 1 ? 0 : start - 1, 0LL, size);
  del = std::clamp(del, 0LL, size - start);
  std::string out(s.substr(0, std::size_t(start)));
  out.append(insert);
  out.append(s.substr(std::size_t(start + del)));
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = to_upper(c);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = to_lower(c);
  return out;
}

std::string replicate(std::string_view s, long long n) {
  if (n <= 0 || s.empty()) return {};
  // Dividing first avoids overflow in n times the size; a count that is too large is passed on as
  // max_text + 1, which is enough to make checked_length throw.
  checked_length(n > static_cast<long long>(max_text) / static_cast<long long>(s.size())
                     ? static_cast<long long>(max_text) + 1
                     : n * static_cast<long long>(s.size()),
                 "REPLICATE");
  std::string out;
  out.reserve(s.size() * std::size_t(n));
  for (long long i = 0; i < n; ++i) out.append(s);
  return out;
}

std::string space(long long n) { return std::string(checked_length(n, "SPACE"), ' '); }

// The second modulo brings negative codes into 0..255: -1 gives 255.
std::string chr(long long code) { return std::string(1, char(((code % 256) + 256) % 256)); }

int asc(std::string_view s) { return s.empty() ? 0 : byte(s[0]); }

bool is_digit(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }
bool is_alpha(std::string_view s) {
  return !s.empty() && (upper_letter(byte(s[0])) || lower_letter(byte(s[0])));
}
bool is_upper(std::string_view s) { return !s.empty() && upper_letter(byte(s[0])); }
bool is_lower(std::string_view s) { return !s.empty() && lower_letter(byte(s[0])); }

// Reads the text once, filling line and pushing it at a hard break or when it reaches the width.
// Width and tab size below 1 are raised to 1, which keeps the division by tab_size valid.
std::vector<std::string> memo_lines(std::string_view s, int width, int tab_size, bool word_wrap) {
  std::vector<std::string> lines;
  if (width < 1) width = 1;
  if (tab_size < 1) tab_size = 1;
  const std::size_t w = std::size_t(width);
  std::string line;
  bool pending = false;  // a line is open (text since the last break)
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has no guaranteed content, so it is emptied before reuse.
      line.clear();
      pending = false;
      i += 2;
      continue;
    }
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      pending = false;
      ++i;
      continue;
    }
    if (c == '\t') {
      // Advances to the next tab stop, at least one column: with tab size 4, column 5 goes to 8.
      // The width caps it, so a tab never spills into the next line.
      std::size_t next = (line.size() / std::size_t(tab_size) + 1) * std::size_t(tab_size);
      line.resize(std::min(next, w), ' ');
    } else {
      line.push_back(c);
    }
    pending = true;
    ++i;
    if (line.size() >= w) {
      // The line is full: a blank right after it is swallowed by the break.
      std::string rest;
      // The next character shows whether a word is being cut. At width 10, "hello world" fills
      // with "hello worl" and meets "d", so "hello" is pushed and "worl" opens the next line.
      // Without a blank in the line the word is cut at the width.
      if (word_wrap && i < s.size() && s[i] != ' ' && s[i] != '\r' && s[i] != '\n') {
        const std::size_t blank = line.rfind(' ');
        if (blank != std::string::npos) {
          rest = line.substr(blank + 1);
          line.resize(blank);
        }
      } else if (i < s.size() && s[i] == ' ') {
        ++i;
      }
      lines.push_back(std::move(line));
      line = std::move(rest);
      pending = !line.empty();
      // A hard break right after a full line ends that same line; left in place it would add an
      // empty one. If a carried word has opened a new line, the break must stay to end it.
      if (i + 1 < s.size() && s[i] == '\r' && s[i + 1] == '\n' && !pending) i += 2;
      else if (i < s.size() && s[i] == '\n' && !pending) ++i;
    }
  }
  // A text that ends in a break gets no extra empty line, and an empty text has no lines.
  if (pending) lines.push_back(std::move(line));
  return lines;
}

// Wraps the whole text again on each call, so reading a long memo line by line is cheaper through
// memo_lines.
std::string memoline(std::string_view s, int width, int n, int tab_size, bool word_wrap) {
  if (width < 1) width = 1;
  std::vector<std::string> lines = memo_lines(s, width, tab_size, word_wrap);
  if (n < 1 || std::size_t(n) > lines.size()) return std::string(std::size_t(width), ' ');
  return padr(lines[std::size_t(n) - 1], width);
}

int mlcount(std::string_view s, int width, int tab_size, bool word_wrap) {
  return int(memo_lines(s, width, tab_size, word_wrap).size());
}

}  // namespace xb
