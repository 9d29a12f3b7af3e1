#include "tools/mkbases/schema.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace mkbases {

namespace {

// Field and key limits of the DBF/CDX files the table engine writes.
constexpr int kMaxFields = 255;
constexpr int kMaxRecord = 65500;
constexpr int kMaxNameLength = 10;
constexpr int kMaxCharWidth = 254;
constexpr int kMaxNumWidth = 20;
constexpr int kMaxDecimals = 15;
constexpr int kMaxKeyLength = 240;

bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> split_words(std::string_view s) {
  std::vector<std::string> words;
  std::istringstream in{std::string(s)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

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
  parts.push_back(trim(cur));
  return parts;
}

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
      if (!parse_int(size.substr(0, comma), f.width) ||
          (comma != std::string::npos && !parse_int(size.substr(comma + 1), f.decimals)))
        throw FormatError(source, line, "bad width '" + size + "' of field " + f.name);
      if (f.type == 'C' && comma != std::string::npos)
        throw FormatError(source, line, "text field " + f.name + " takes no decimals");
      return f;
    }
    default: throw FormatError(source, line, "unknown type '" + words[1] + "' of field " + f.name);
  }
  if (!size.empty())
    throw FormatError(source, line,
                      "field " + f.name + " of type " + f.type + " has a fixed width");
  return f;
}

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
    std::string lc = upper(c);
    if (lc == "DESCENDING") {
      t.descending = true;
    } else if (lc == "UNIQUE") {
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

struct Token {
  enum Kind { Name, Number, Text, Punct, End } kind = End;
  std::string text;
};

std::vector<Token> tokenize(std::string_view s, std::string& problem) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (is_name_start(c)) {
      size_t b = i;
      while (i < s.size() && is_name_char(s[i])) ++i;
      out.push_back({Token::Name, upper(s.substr(b, i - b))});
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t b = i;
      while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
      out.push_back({Token::Number, std::string(s.substr(b, i - b))});
    } else if (c == '"' || c == '\'') {
      size_t e = s.find(c, i + 1);
      if (e == std::string_view::npos) {
        problem = "unterminated text literal";
        return {};
      }
      out.push_back({Token::Text, std::string(s.substr(i + 1, e - i - 1))});
      i = e + 1;
    } else if (c == '.' && i + 1 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 1]))) {
      // .T., .F., .AND., .OR., .NOT.
      size_t e = s.find('.', i + 1);
      if (e == std::string_view::npos) {
        problem = "unterminated logical operator";
        return {};
      }
      out.push_back({Token::Punct, upper(s.substr(i, e - i + 1))});
      i = e + 1;
    } else {
      static const std::string_view two[] = {"<=", ">=", "<>", "!=", "==", "->"};
      std::string p(1, c);
      for (auto t : two)
        if (s.substr(i, 2) == t) p = std::string(t);
      out.push_back({Token::Punct, p});
      i += p.size();
    }
  }
  out.push_back({Token::End, ""});
  return out;
}

// Shape of a key expression: recursive descent over + and - of fields, literals and the
// functions whose result length is fixed, as a structural index needs.
class ShapeParser {
 public:
  ShapeParser(const TableDef& table, std::vector<Token> tokens)
      : table_(table), tokens_(std::move(tokens)) {}

  KeyShape run() {
    KeyShape s = additive();
    if (problem_.empty() && peek().kind != Token::End) fail("unexpected '" + peek().text + "'");
    if (!problem_.empty()) return {0, 0, problem_};
    return s;
  }

 private:
  const Token& peek() const { return tokens_[pos_]; }
  Token next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  bool accept(const char* punct) {
    if (peek().kind == Token::Punct && peek().text == punct) {
      ++pos_;
      return true;
    }
    return false;
  }
  KeyShape fail(const std::string& why) {
    if (problem_.empty()) problem_ = why;
    return {};
  }

  KeyShape additive() {
    KeyShape left = primary();
    while (problem_.empty()) {
      bool plus = accept("+");
      if (!plus && !accept("-")) break;
      KeyShape right = primary();
      if (!problem_.empty()) break;
      char a = left.type, b = right.type;
      if (a == 'C' && b == 'C') {
        left.length += right.length;
      } else if (a == 'N' && b == 'N') {
      } else if (a == 'D' && b == 'N') {
      } else if (plus && a == 'N' && b == 'D') {
        left = right;
      } else if (!plus && a == 'D' && b == 'D') {
        left = {'N', 8, ""};
      } else {
        return fail(std::string("cannot ") + (plus ? "add" : "subtract") + " kinds " + a + " and " +
                    b);
      }
    }
    return left;
  }

  // Integer literal argument (a width or position).
  bool int_arg(int& out) {
    Token t = next();
    if (t.kind != Token::Number || !parse_int(t.text, out)) {
      fail("expected a whole number, found '" + t.text + "'");
      return false;
    }
    return true;
  }

  KeyShape call(const std::string& fn) {
    auto need = [&](const KeyShape& s, char kind) {
      if (problem_.empty() && s.type != kind) fail(fn + "() needs an argument of kind " + kind);
    };
    KeyShape r;
    if (fn == "STR") {
      KeyShape n = additive();
      need(n, 'N');
      int width = 10, dec = 0;
      if (accept(",")) {
        int_arg(width);
        if (accept(",")) int_arg(dec);
      }
      r = {'C', width, ""};
    } else if (fn == "DTOS") {
      need(additive(), 'D');
      r = {'C', 8, ""};
    } else if (fn == "UPPER" || fn == "LOWER") {
      r = additive();
      need(r, 'C');
    } else if (fn == "LEFT" || fn == "RIGHT" || fn == "PADR" || fn == "PADL") {
      need(additive(), 'C');
      int n = 0;
      if (!accept(",")) return fail(fn + "() needs a length");
      int_arg(n);
      r = {'C', n, ""};
    } else if (fn == "SUBSTR") {
      KeyShape s = additive();
      need(s, 'C');
      int start = 0, n = -1;
      if (!accept(",")) return fail("SUBSTR() needs a start");
      int_arg(start);
      if (accept(",")) int_arg(n);
      if (n < 0) n = std::max(0, s.length - start + 1);
      r = {'C', n, ""};
    } else if (fn == "YEAR" || fn == "MONTH" || fn == "DAY") {
      need(additive(), 'D');
      r = {'N', 8, ""};
    } else {
      return fail("function " + fn + "() gives no fixed-length key");
    }
    if (!accept(")")) return fail("expected ')' after " + fn + "(");
    return r;
  }

  KeyShape primary() {
    Token t = next();
    switch (t.kind) {
      case Token::Name:
        if (accept("(")) return call(t.text);
        if (const FieldDef* f = table_.find_field(t.text)) {
          if (f->type == 'M') return fail("memo field " + t.text + " in a key");
          return {f->type, f->type == 'C' ? f->width : f->type == 'L' ? 1 : 8, ""};
        }
        return fail("no field " + t.text + " in table " + table_.name);
      case Token::Number: return {'N', 8, ""};
      case Token::Text: return {'C', static_cast<int>(t.text.size()), ""};
      case Token::Punct:
        if (t.text == "(") {
          KeyShape s = additive();
          if (!accept(")")) return fail("expected ')'");
          return s;
        }
        if (t.text == ".T." || t.text == ".F.") return {'L', 1, ""};
        return fail("unexpected '" + t.text + "'");
      case Token::End: break;
    }
    return fail("expression ends too early");
  }

  const TableDef& table_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  std::string problem_;
};

bool valid_name(const std::string& name, bool upper_only) {
  if (name.empty() || !is_name_start(name[0])) return false;
  for (char c : name) {
    if (!is_name_char(c)) return false;
    if (upper_only && std::islower(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::string upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

FormatError::FormatError(const std::string& source, int line_no, const std::string& what)
    : std::runtime_error(source + ":" + std::to_string(line_no) + ": " + what), line(line_no) {}

const FieldDef* TableDef::find_field(std::string_view n) const {
  std::string u = upper(n);
  for (const FieldDef& f : fields)
    if (f.name == u) return &f;
  return nullptr;
}

bool TableDef::has_memo() const {
  return std::any_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.type == 'M'; });
}

int TableDef::record_length() const {
  int n = 1;
  for (const FieldDef& f : fields) n += f.width;
  return n;
}

std::string TableDef::file_name() const {
  return name.substr(0, 8);
}

const TableDef* Schema::find(std::string_view n) const {
  std::string u = upper(n);
  for (const TableDef& t : tables)
    if (upper(t.name) == u) return &t;
  return nullptr;
}

Schema parse_schema(std::string_view text, const std::string& source) {
  Schema schema;
  TableDef* cur = nullptr;
  bool description_open = false;
  int line_no = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string line = trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    ++line_no;
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (cur && description_open && cur->description.empty())
        cur->description = trim(line.substr(1));
      continue;
    }
    description_open = false;
    auto words = split_words(line);
    if (words[0] == "table" || words[0] == "template") {
      if (words.size() != 2) throw FormatError(source, line_no, "expected " + words[0] + " NAME");
      schema.tables.push_back({});
      cur = &schema.tables.back();
      cur->name = words[1];
      cur->is_template = words[0] == "template";
      cur->line = line_no;
      description_open = true;
      continue;
    }
    if (!cur) throw FormatError(source, line_no, "field or tag outside a table block");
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
  std::string problem;
  auto tokens = tokenize(expression, problem);
  if (!problem.empty()) return {0, 0, problem};
  return ShapeParser(table, std::move(tokens)).run();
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
    KeyShape k = key_shape(t, g.key);
    if (!k.type) {
      bad("tag " + g.name + ": " + k.problem);
    } else if (k.type == 'C' && (k.length < 1 || k.length > kMaxKeyLength)) {
      bad("tag " + g.name + ": key of " + std::to_string(k.length) + " characters (1-240)");
    }
    if (!g.condition.empty()) {
      std::string problem;
      auto tokens = tokenize(g.condition, problem);
      if (!problem.empty()) bad("tag " + g.name + " FOR: " + problem);
      for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const Token& tok = tokens[i];
        bool is_call = tokens[i + 1].kind == Token::Punct && tokens[i + 1].text == "(";
        if (tok.kind == Token::Name && !is_call && !t.find_field(tok.text))
          bad("tag " + g.name + " FOR names " + tok.text + ", no field of the table");
      }
    }
  }
  return out;
}

std::vector<std::string> check_schema(const Schema& schema) {
  std::vector<std::string> out;
  std::set<std::string> names, files;
  for (const TableDef& t : schema.tables) {
    if (!names.insert(upper(t.name)).second)
      out.push_back(t.name + ": table twice");
    else if (!files.insert(upper(t.file_name())).second)
      out.push_back(t.name + ": file name " + t.file_name() + " taken by another table");
    auto more = check_table(t);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

}  // namespace mkbases
