/*
 * Turns schema text into TableDef records and then reports what would stop those tables from
 * becoming DBF/CDX files. parse_schema stops at the first malformed line with a FormatError, while
 * check_schema and check_table collect problems as text and carry on, so a parsed schema can still
 * be unsound. Key expressions are judged by running them: key_shape compiles one against made-up
 * fields, evaluates it on a blank and then a full sample record, and compares the results. The
 * resolver, its accessors and key_shape share one SampleRecord, which must outlive the compiled
 * expression.
 */
#include "tools/mkbases/schema.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/text.h"

namespace mkbases {

namespace {

// Field and key limits of the DBF/CDX files the table engine writes.
constexpr int kMaxFields = 255;
// Compared with record_length(), which counts the deletion flag. The messages in check_table spell
// these limits out as literal numbers, so a changed constant needs its message changed too.
constexpr int kMaxRecord = 65500;
constexpr int kMaxNameLength = 10;
constexpr int kMaxCharWidth = 254;
constexpr int kMaxNumWidth = 20;
constexpr int kMaxDecimals = 15;
// Applied to text keys alone; the other kinds have small fixed lengths set in key_shape.
constexpr int kMaxKeyLength = 240;

// The cast matters here and in the other character tests: the ctype functions are undefined for
// negative values, which a plain char above 127 can have.
bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Also removes the carriage return that a CRLF file leaves at the end of each line. Text of
// nothing but white space gives an empty string.
std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> split_words(std::string_view s) {
  std::vector<std::string> words;
  // The braces keep this a variable definition; with parentheses it would parse as a function
  // declaration.
  std::istringstream in{std::string(s)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Accepts plain digits alone, so signs, blanks and empty text fail. The cap of six digits keeps
// the value at 999999 or below, which cannot overflow int. On failure out is left untouched.
bool parse_int(std::string_view s, int& out) {
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Splits a tag line's tail at semicolons that are not inside a quoted literal.
std::vector<std::string> split_clauses(std::string_view s) {
  std::vector<std::string> parts;
  std::string cur;
  // Holds the character that opened the current literal, or 0 outside one. Only the same character
  // closes it, so an apostrophe inside double quotes is plain text. For example NAME+";"; UNIQUE
  // splits into NAME+";" and UNIQUE.
  char quote = 0;
  for (char c : s) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      parts.push_back(trim(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  // The last part is added even when empty, so the result has at least one element and parse_tag
  // may read clauses[0] unchecked.
  parts.push_back(trim(cur));
  return parts;
}

// Needs at least one word, which parse_schema ensures by skipping blank lines. It checks the form
// of the line; ranges such as the widest text field are left to check_table.
FieldDef parse_field(const std::vector<std::string>& words, const std::string& source, int line) {
  FieldDef f;
  f.name = words[0];
  if (words.size() < 2 || words.size() > 3 || words[1].size() != 1)
    throw FormatError(source, line, "expected NAME TYPE [WIDTH[,DECIMALS]]");
  f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(words[1][0])));
  std::string size = words.size() == 3 ? words[2] : "";
  switch (f.type) {
    case 'D': f.width = 8; break;
    case 'L': f.width = 1; break;
    case 'M': f.width = 10; break;
    case 'C':
    case 'N': {
      if (size.empty()) throw FormatError(source, line, "field " + f.name + " needs a width");
      auto comma = size.find(',');
      // "12,3" gives width 12 and decimals 3. Without a comma, substr(0, npos) takes the whole
      // text; "12," fails because parse_int refuses the empty part.
      if (!parse_int(size.substr(0, comma), f.width) ||
          (comma != std::string::npos && !parse_int(size.substr(comma + 1), f.decimals)))
        throw FormatError(source, line, "bad width '" + size + "' of field " + f.name);
      if (f.type == 'C' && comma != std::string::npos)
        throw FormatError(source, line, "text field " + f.name + " takes no decimals");
      // Returns here because the check after the switch rejects a size, which is right just for
      // the types whose width is fixed.
      return f;
    }
    default: throw FormatError(source, line, "unknown type '" + words[1] + "' of field " + f.name);
  }
  if (!size.empty())
    throw FormatError(source, line,
                      "field " + f.name + " of type " + f.type + " has a fixed width");
  return f;
}

// Takes the text after the word "tag": a name up to the first white space, then the key, then
// optional clauses separated by semicolons, in any order.
TagDef parse_tag(std::string_view rest, const std::string& source, int line) {
  TagDef t;
  std::string body = trim(rest);
  size_t sp = 0;
  while (sp < body.size() && !std::isspace(static_cast<unsigned char>(body[sp]))) ++sp;
  t.name = body.substr(0, sp);
  auto clauses = split_clauses(std::string_view(body).substr(sp));
  t.key = clauses[0];
  if (t.name.empty() || t.key.empty()) throw FormatError(source, line, "expected tag NAME KEY");
  for (size_t i = 1; i < clauses.size(); ++i) {
    const std::string& c = clauses[i];
    // Upper-cased for matching alone. The condition is cut from the original clause, so the case
    // of its quoted literals survives.
    std::string lc = xb::upper(c);
    if (lc == "DESCENDING") {
      t.descending = true;
    } else if (lc == "UNIQUE") {
      // A second FOR clause fails the empty-condition test below and is reported as unknown. A
      // bare FOR is too, since trimming has removed the blank that the prefix test wants.
      t.unique = true;
    } else if (lc.rfind("FOR ", 0) == 0 && t.condition.empty()) {
      t.condition = trim(c.substr(4));
    } else {
      throw FormatError(source, line, "unknown clause '" + c + "' of tag " + t.name);
    }
  }
  return t;
}

// --- key expressions -------------------------------------------------------------------------

// A record of the table as the table engine reads it: blank (spaces, zero, the empty date,
// false), as the engine measures a key on, or full (every character set, the widest number, a
// date), where a key whose length changes with the record shows up.
struct SampleRecord {
  bool full = false;
  std::string memo;  // a memo field the expression named
};

// Supplies one field's value to a compiled expression. It copies the field definition but refers
// to the record, so setting full later changes what an already compiled expression reads.
class SampleField : public xb::Accessor {
 public:
  SampleField(const FieldDef& f, const SampleRecord& record) : field_(f), record_(record) {}
  xb::Value get() const override {
    const bool full = record_.full;
    switch (field_.type) {
      case 'C': return xb::Value(std::string(std::size_t(field_.width), full ? 'X' : ' '));
      case 'N': {
        // The decimal point takes one place besides the decimals. For N 8,2 that leaves 8 - 3 = 5
        // digits, and the widest value is 100000 - 0.01 = 99999.99.
        const int digits = field_.width - (field_.decimals ? field_.decimals + 1 : 0);
        const double widest = std::pow(10.0, digits) - std::pow(10.0, -field_.decimals);
        return xb::Value::make_number(full ? widest : 0, field_.width, field_.decimals);
      }
      case 'D': return xb::Value(full ? xb::make_date(2026, 12, 31) : xb::Date{});
      case 'L': return xb::Value(full);
      default: return xb::Value(std::string(full ? "X" : ""));
    }
  }

 private:
  FieldDef field_;
  const SampleRecord& record_;
};

// The table's fields by name, bound as the engine binds them.
class SampleFields : public xb::Resolver {
 public:
  SampleFields(const TableDef& table, SampleRecord& record) : table_(table), record_(record) {}
  std::optional<xb::Binding> resolve(std::string_view alias, std::string_view name) const override {
    // A qualified name must carry this table's own name; the alias is compared as passed with the
    // upper-cased table name.
    if (!alias.empty() && alias != xb::upper(table_.name)) return std::nullopt;
    const FieldDef* f = table_.find_field(name);
    if (!f) return std::nullopt;
    // Notes the first memo field met while compiling, for key_shape to reject afterwards. The
    // write is possible in a const method because record_ is a reference.
    if (f->type == 'M' && record_.memo.empty()) record_.memo = f->name;
    xb::Binding b;
    b.accessor = std::make_shared<SampleField>(*f, record_);
    b.width = f->type == 'M' ? 0 : f->width;
    b.decimals = f->decimals;
    b.type = f->type == 'N'   ? xb::Type::Number
             : f->type == 'D' ? xb::Type::Date
             : f->type == 'L' ? xb::Type::Logical
                              : xb::Type::Text;
    return b;
  }

 private:
  const TableDef& table_;
  SampleRecord& record_;
};

// Why the runtime's compiler refused an expression of the table.
std::string refusal(const xb::Error& e, const TableDef& table) {
  if (e.gen_code == xb::EG_NOVAR) return "no field " + e.operation + " in table " + table.name;
  return e.description;
}

bool valid_name(const std::string& name, bool upper_only) {
  if (name.empty() || !is_name_start(name[0])) return false;
  for (char c : name) {
    if (!is_name_char(c)) return false;
    if (upper_only && std::islower(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

FormatError::FormatError(const std::string& source, int line_no, const std::string& what)
    : std::runtime_error(source + ":" + std::to_string(line_no) + ": " + what), line(line_no) {}

// Upper-cases the name sought but not the stored ones, so it relies on the upper-case field names
// that check_table demands. The pointer refers into fields and is invalid once that vector
// reallocates.
const FieldDef* TableDef::find_field(std::string_view n) const {
  std::string u = xb::upper(n);
  for (const FieldDef& f : fields)
    if (f.name == u) return &f;
  return nullptr;
}

bool TableDef::has_memo() const {
  return std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == 'M'; });
}

int TableDef::record_length() const {
  // Starts at 1 for the deletion flag: a C 10 and a D field give 1 + 10 + 8 = 19.
  int n = 1;
  for (const FieldDef& f : fields) n += f.width;
  return n;
}

std::string TableDef::file_name() const {
  return name.substr(0, 8);
}

const TableDef* Schema::find(std::string_view n) const {
  std::string u = xb::upper(n);
  for (const TableDef& t : tables)
    if (xb::upper(t.name) == u) return &t;
  return nullptr;
}

Schema parse_schema(std::string_view text, const std::string& source) {
  Schema schema;
  TableDef* cur = nullptr;
  bool description_open = false;
  int line_no = 0;
  size_t pos = 0;
  // The test is <= so that a last line without a newline ends the loop cleanly: eol becomes
  // text.size() and pos steps past it. Text ending in a newline yields one more, empty line, which
  // is skipped.
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string line = trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    ++line_no;
    if (line.empty()) continue;
    if (line[0] == '#') {
      // The first comment with text after a table header becomes its description. Blank lines in
      // between do not matter, but a field or tag line closes the chance.
      if (cur && description_open && cur->description.empty())
        cur->description = trim(line.substr(1));
      continue;
    }
    description_open = false;
    auto words = split_words(line);
    if (words[0] == "table" || words[0] == "template") {
      if (words.size() != 2) throw FormatError(source, line_no, "expected " + words[0] + " NAME");
      schema.tables.push_back({});
      // push_back may move the tables, so cur is taken afresh after each one and never kept across
      // it.
      cur = &schema.tables.back();
      cur->name = words[1];
      cur->is_template = words[0] == "template";
      cur->line = line_no;
      description_open = true;
      continue;
    }
    if (!cur) throw FormatError(source, line_no, "field or tag outside a table block");
    // Keywords match in lower case only, so a field named TAG or TABLE is still read as a field.
    if (words[0] == "tag") {
      cur->tags.push_back(parse_tag(std::string_view(line).substr(3), source, line_no));
    } else {
      cur->fields.push_back(parse_field(words, source, line_no));
    }
  }
  return schema;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

KeyShape key_shape(const TableDef& table, std::string_view expression) {
  SampleRecord record;
  SampleFields fields(table, record);
  xb::Value blank, full;
  try {
    // Compiling resolves the names, which fills record.memo; hence the memo test comes after it
    // and before any evaluation.
    const xb::Expression key = xb::compile(expression, fields);
    if (!record.memo.empty()) return {0, 0, "memo field " + record.memo + " in a key"};
    blank = key.evaluate();
    // The same compiled key now reads full values through the shared record, without being
    // compiled again.
    record.full = true;
    full = key.evaluate();
  } catch (const xb::Error& e) {
    return {0, 0, refusal(e, table)};
  }
  // A structural index keeps numbers and dates as 8-byte keys, logicals as one byte.
  switch (blank.type()) {
    case xb::Type::Text:
      // With NAME as C 30, the key NAME measures 30 both times and passes, whereas a key that
      // trims it measures 0 blank and 30 full and is refused.
      if (!full.is_text() || full.text().size() != blank.text().size())
        return {0, 0, "key length depends on the record"};
      return {'C', int(blank.text().size()), ""};
    case xb::Type::Number: return {'N', 8, ""};
    case xb::Type::Date: return {'D', 8, ""};
    case xb::Type::Logical: return {'L', 1, ""};
    default: return {0, 0, "no key type"};
  }
}

std::vector<std::string> check_table(const TableDef& t) {
  std::vector<std::string> out;
  auto bad = [&](const std::string& what) { out.push_back(t.name + ": " + what); };
  if (!valid_name(t.name, false)) bad("invalid table name");
  if (t.fields.empty()) bad("no fields");
  if (static_cast<int>(t.fields.size()) > kMaxFields) bad("more than 255 fields");
  if (t.record_length() > kMaxRecord) bad("record longer than 65500 bytes");
  std::set<std::string> names;
  for (const FieldDef& f : t.fields) {
    if (!valid_name(f.name, true) || static_cast<int>(f.name.size()) > kMaxNameLength)
      bad("field name '" + f.name + "' is not 1-10 upper-case letters, digits or _");
    if (!names.insert(f.name).second) bad("field " + f.name + " twice");
    bool ok = true;
    switch (f.type) {
      case 'C': ok = f.width >= 1 && f.width <= kMaxCharWidth && f.decimals == 0; break;
      case 'N':
        // Decimals need room for the point and one digit before it: N 5,3 passes, N 5,4 does not.
        ok = f.width >= 1 && f.width <= kMaxNumWidth && f.decimals <= kMaxDecimals &&
             (f.decimals == 0 || f.decimals <= f.width - 2);
        break;
      case 'D': ok = f.width == 8; break;
      case 'L': ok = f.width == 1; break;
      case 'M': ok = f.width == 10; break;
      default: ok = false;
    }
    if (!ok)
      bad("field " + f.name + " has an invalid size " + f.type + " " + std::to_string(f.width) +
          "," + std::to_string(f.decimals));
  }
  std::set<std::string> tags;
  for (const TagDef& g : t.tags) {
    if (!valid_name(g.name, true) || static_cast<int>(g.name.size()) > kMaxNameLength)
      bad("tag name '" + g.name + "' is not 1-10 upper-case letters, digits or _");
    if (!tags.insert(g.name).second) bad("tag " + g.name + " twice");
    // Run even when fields were found faulty, so one pass reports field and tag problems together.
    KeyShape k = key_shape(t, g.key);
    if (!k.type) {
      bad("tag " + g.name + ": " + k.problem);
    } else if (k.type == 'C' && (k.length < 1 || k.length > kMaxKeyLength)) {
      bad("tag " + g.name + ": key of " + std::to_string(k.length) + " characters (1-240)");
    }
    if (!g.condition.empty()) {
      // The condition is compiled but not evaluated, and this record's memo entry is not
      // consulted, so naming a memo field here is no problem, unlike in a key.
      SampleRecord record;
      try {
        xb::compile(g.condition, SampleFields(t, record));
      } catch (const xb::Error& e) {
        bad("tag " + g.name +
            (e.gen_code == xb::EG_NOVAR ? " FOR names " + e.operation + ", no field of the table"
                                        : " FOR: " + e.description));
      }
    }
  }
  return out;
}

std::vector<std::string> check_schema(const Schema& schema) {
  std::vector<std::string> out;
  std::set<std::string> names, files;
  for (const TableDef& t : schema.tables) {
    // A repeated table is reported once: its file name would clash as well, so that test is
    // skipped. Different names can still collide, as CUSTOMER1 and CUSTOMER2 both shorten to
    // CUSTOMER.
    if (!names.insert(xb::upper(t.name)).second)
      out.push_back(t.name + ": table twice");
    else if (!files.insert(xb::upper(t.file_name())).second)
      out.push_back(t.name + ": file name " + t.file_name() + " taken by another table");
    auto more = check_table(t);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

}  // namespace mkbases
