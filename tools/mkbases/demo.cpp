/*
 * Turns the demo text into rows of typed cells in two stages. Parsing converts the text to code
 * page 1252, collects the fields of each block and expands number ranges into repeated rows, all
 * without knowing the schema. Conversion then takes one row and its table definition and checks
 * each value against its field. The schema check runs that same conversion for its errors alone,
 * so a row that passes it converts later too. Field and table names are compared in upper case
 * throughout.
 */
#include "tools/mkbases/demo.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/xbase/text.h"
#include "tools/mkbases/password.h"

namespace mkbases {

namespace {

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Code points 0x80-0x9F of code page 1252, in order (0 where the page has no character).
constexpr unsigned kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Succeeds only if strtol reads to the end of the text: "12" gives 12, while "12a" and empty text
// are refused. On failure out may already have been changed.
bool parse_whole(const std::string& s, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return *end == 0;
}

// Empty text is a valid date and gives eight blanks; "2024-02-29" gives "20240229".
bool parse_date(const std::string& s, std::string& out) {
  if (s.empty()) {
    out = std::string(8, ' ');
    return true;
  }
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The extra %c catches leftovers: "2024-1-15x" is also ten characters long, but fills four
  // values instead of three and is refused.
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
    return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // February gains a day only in leap years, so 2024-02-29 passes and 2023-02-29 fails. The month
  // is tested first because it indexes kDays.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap)) return false;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  out = buf;
  return true;
}

// Whether a number fits N(width, decimals) as the file stores it.
bool number_fits(double v, const FieldDef& f) {
  // The length is taken after rounding and counts the sign and the point. For N(5,2), 99.996
  // prints as "100.00", six characters, and does not fit.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", f.decimals, v);
  return static_cast<int>(std::string(buf).size()) <= f.width;
}

}  // namespace

// Decodes one code point at a time and maps it to one byte. On false, out holds only what was
// converted before the bad character.
bool utf8_to_cp1252(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    unsigned cp = 0;
    int extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else {
      // Stray continuation bytes and four-byte sequences end here; code page 1252 has no character
      // above U+FFFF.
      return false;
    }
    if (extra > 0 && i + extra >= in.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
      // 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += 1 + extra;
    // ASCII and A0-FF have the same codes in both sets. The rest is searched in the table, where
    // the euro sign, U+20AC, is entry 0 and becomes byte 0x80.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    bool found = false;
    for (unsigned k = 0; k < 32; ++k) {
      if (kCp1252High[k] == cp && cp != 0) {
        out += static_cast<char>(0x80 + k);
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

// The pointer refers into values, so adding a value may invalidate it.
const DemoValue* DemoRow::find(std::string_view field) const {
  std::string u = xb::upper(field);
  for (const DemoValue& v : values)
    if (xb::upper(v.field) == u) return &v;
  return nullptr;
}

void DemoRow::set(const std::string& field, const std::string& text) {
  std::string u = xb::upper(field);
  for (DemoValue& v : values) {
    if (xb::upper(v.field) == u) {
      v.text = text;
      return;
    }
  }
  values.push_back({u, text});
}

// The pointers refer into rows and hold only while that vector is not changed.
std::vector<const DemoRow*> DemoData::rows_of(std::string_view table) const {
  std::vector<const DemoRow*> out;
  std::string u = xb::upper(table);
  for (const DemoRow& r : rows)
    if (xb::upper(r.table) == u) out.push_back(&r);
  return out;
}

DemoData parse_demo(std::string_view utf8, const std::string& source) {
  std::string text;
  if (!utf8_to_cp1252(utf8, text)) throw FormatError(source, 0, "not UTF-8 text of code page 1252");
  DemoData demo;
  std::optional<DemoRow> row;  // the block being read
  // Ends the block: a value a..b repeats the row with each number from a to b.
  auto flush = [&]() {
    if (!row) return;
    // Only the first value that is a range is expanded; the copies keep the others as written.
    // Text with ".." but no whole number on both sides is an ordinary value.
    for (size_t k = 0; k < row->values.size(); ++k) {
      const std::string& v = row->values[k].text;
      size_t dots = v.find("..");
      long from = 0, to = 0;
      if (dots == std::string::npos || !parse_whole(v.substr(0, dots), from) ||
          !parse_whole(v.substr(dots + 2), to))
        continue;
      if (to < from || to - from > 100000) throw FormatError(source, row->line, "bad range " + v);
      for (long n = from; n <= to; ++n) {
        DemoRow copy = *row;
        // The number is written without leading zeros, so 01..03 gives 1, 2 and 3.
        copy.values[k].text = std::to_string(n);
        demo.rows.push_back(std::move(copy));
      }
      row.reset();
      return;
    }
    demo.rows.push_back(std::move(*row));
    row.reset();
  };
  int line_no = 0;
  size_t pos = 0;
  // The <= lets a last line without a line break be read; text that ends in one yields an extra
  // empty line, which is skipped.
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = trim(std::string_view(text).substr(pos, eol - pos));
    pos = eol + 1;
    ++line_no;
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3)
        throw FormatError(source, line_no, "expected [TABLE]");
      // A new header is what ends the block before it; the last block is ended by the flush after
      // the loop.
      flush();
      row.emplace();
      row->table = trim(std::string_view(line).substr(1, line.size() - 2));
      row->line = line_no;
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) throw FormatError(source, line_no, "expected FIELD = value");
    if (!row) throw FormatError(source, line_no, "value outside a [TABLE] block");
    std::string field = xb::upper(trim(std::string_view(line).substr(0, eq)));
    std::string value = trim(std::string_view(line).substr(eq + 1));
    // Quotes keep leading or trailing blanks.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (row->find(field)) throw FormatError(source, line_no, "field " + field + " twice");
    row->values.push_back({field, value});
  }
  flush();
  return demo;
}

// Each cell points to its field inside table, so the definition must outlive the cells. The first
// value that does not convert throws, and fields the row does not name get no cell.
std::vector<Cell> row_cells(const TableDef& table, const DemoRow& row) {
  std::vector<Cell> cells;
  auto fail = [&](const std::string& what) {
    throw std::runtime_error("demo line " + std::to_string(row.line) + " [" + row.table +
                             "]: " + what);
  };
  for (const DemoValue& v : row.values) {
    const FieldDef* f = table.find_field(v.field);
    if (!f) fail("no field " + v.field);
    Cell c;
    c.field = f;
    switch (f->type) {
      case 'C':
        // Text is in a single-byte code page by now, so its size is its number of characters.
        if (static_cast<int>(v.text.size()) > f->width)
          fail(v.field + " holds " + std::to_string(f->width) + " characters");
        c.text = v.text;
        break;
      case 'M': {
        // "\n" in the file is a line break of the memo.
        for (size_t i = 0; i < v.text.size(); ++i) {
          if (v.text[i] == '\\' && i + 1 < v.text.size() && v.text[i + 1] == 'n') {
            c.text += "\r\n";
            ++i;
          } else {
            c.text += v.text[i];
          }
        }
        break;
      }
      case 'N': {
        char* end = nullptr;
        // Empty text counts as 0 and leaves end null, which is why the next test looks at the text
        // before reading through end.
        c.number = v.text.empty() ? 0 : std::strtod(v.text.c_str(), &end);
        if ((!v.text.empty() && *end) || !std::isfinite(c.number)) fail(v.field + ": not a number");
        if (!number_fits(c.number, *f))
          fail(v.field + " does not fit N " + std::to_string(f->width) + "," +
               std::to_string(f->decimals));
        break;
      }
      case 'D':
        if (!parse_date(v.text, c.date)) fail(v.field + ": date expected as YYYY-MM-DD");
        break;
      case 'L': {
        std::string u = xb::upper(v.text);
        if (u == "T" || u == ".T.")
          c.logical = true;
        else if (u == "F" || u == ".F." || u.empty())
          c.logical = false;
        else
          fail(v.field + ": T or F expected");
        break;
      }
    }
    cells.push_back(std::move(c));
  }
  return cells;
}

// Gathers problems instead of stopping at the first, though a row reports at most one failed
// conversion, since row_cells throws at its first bad value.
std::vector<std::string> check_demo(const DemoData& demo, const Schema& schema) {
  std::vector<std::string> out;
  for (const DemoRow& row : demo.rows) {
    std::string where = "demo line " + std::to_string(row.line) + " [" + row.table + "]: ";
    const TableDef* t = schema.find(row.table);
    if (!t) {
      out.push_back(where + "no such table");
      continue;
    }
    if (t->is_template) out.push_back(where + "templates stay empty");
    for (const char* field : {"PASSWORD", "ADASIPA", "CLAVE"}) {
      if (row.find(field) && is_secret_field(t->name, field)) {
        out.push_back(where + "passwords are chosen when the data set is made, never written here");
        break;
      }
    }
    try {
      // The cells are discarded; only the exception matters here.
      row_cells(*t, row);
    } catch (const std::exception& e) {
      out.push_back(e.what());
    }
  }
  return out;
}

}  // namespace mkbases
