/*
 * Compiles expression text into a tree of nodes and evaluates that tree. Scanner cuts the text
 * into tokens; Parser turns them into nodes, binding names through the Resolver and functions
 * through the FunctionTable, and refuses operand kinds it already knows to be wrong. What cannot
 * be told at compile time is checked again when the nodes run. A tree gives its result either as a
 * Value through eval() or appended to a caller's buffer through append_text(), which suits index
 * keys. compile() parses twice: once for the real tree and once with empty values in place of
 * names, to measure the result.
 */
#include "platform/xbase/expr.h"

#include <algorithm>
#include <cmath>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace xb {

// The fallback for an accessor with no faster way: it fetches the whole value and then copies its
// text.
void Accessor::append_text(std::string& out) const {
  const Value v = get();
  if (!v.is_text()) throw_argument_error(1081, "+", {v});
  out += v.text();
}

// False means that nothing was written and the caller must fetch the date itself, as DateToText
// does.
bool Accessor::append_date_digits(std::string&) const { return false; }

// With this resolver an expression that uses a name fails to compile with EG_NOVAR. The object is
// static, so the reference stays valid after the call.
const Resolver& no_names() {
  struct None : Resolver {
    std::optional<Binding> resolve(std::string_view, std::string_view) const override {
      return std::nullopt;
    }
  };
  static const None none;
  return none;
}

// ---------------------------------------------------------------------------------------------
// Compiled nodes. Each knows its kind when the compiler could tell it (nullopt otherwise).

struct Node {
  std::optional<Type> type;
  int width = 0;  // text length when known statically (for buffer reservation)
  int depth = 1;  // height of the tree below (bounds the evaluator's recursion)

  virtual ~Node() = default;
  virtual Value eval() const = 0;
  // Appends a text result to out; the default goes through eval().
  virtual void append_text(std::string& out) const {
    const Value v = eval();
    // Reports the same error as a failed "+", because text is appended mostly as part of a
    // concatenation. Expression::evaluate_text on a result that is not text also ends here.
    if (!v.is_text()) throw_argument_error(1081, "+", {v});
    out += v.text();
  }
};

namespace {

using NodePtr = std::unique_ptr<Node>;

// Deeper nesting is refused rather than overflowing the stack (parser and evaluator).
constexpr int max_depth = 1000;
// Kept apart from the parser's limit because a chain such as 1+1+1 is parsed in a loop, without
// going deeper, yet each operator makes the tree one level taller.
constexpr int max_tree_depth = 1000;

int depth_of(std::initializer_list<const Node*> children) {
  int d = 0;
  for (const Node* c : children) d = std::max(d, c->depth);
  return d + 1;
}

// A constant of the expression. The dry run of compile() also puts one in place of every name.
struct Literal final : Node {
  Value value;
  explicit Literal(Value v) : value(std::move(v)) {
    type = value.type();
    if (value.is_text()) width = int(value.text().size());
  }
  Value eval() const override { return value; }
  void append_text(std::string& out) const override {
    if (!value.is_text()) throw_argument_error(1081, "+", {value});
    out += value.text();
  }
};

struct Name final : Node {
  // Shared ownership keeps the accessor alive as long as the tree, even when the resolver that
  // gave it is gone.
  std::shared_ptr<const Accessor> accessor;
  explicit Name(const Binding& b) : accessor(b.accessor) {
    // Nil in a binding means that the kind is not known before the run, so type stays empty and
    // the compile-time checks let the name pass.
    if (b.type != Type::Nil) type = b.type;
    if (b.type == Type::Text) width = b.width;
  }
  Value eval() const override { return accessor->get(); }
  void append_text(std::string& out) const override { accessor->append_text(out); }
};

// Concatenation of a chain of text operands: one buffer, no temporaries.
struct Concat final : Node {
  std::vector<NodePtr> parts;
  Concat() { type = Type::Text; }
  Value eval() const override {
    std::string out;
    // width is the sum of the widths known for the parts. It is only a reservation: a longer
    // result still fits.
    out.reserve(std::size_t(width));
    append_text(out);
    return Value(std::move(out));
  }
  void append_text(std::string& out) const override {
    // Parts are written in order, so when one throws, the text of those before it is already in
    // out.
    for (const NodePtr& p : parts) p->append_text(out);
  }
};

enum class Op {
  Add, Sub, Mul, Div, Mod, Pow, Contains, Equal, ExactEqual, NotEqual, Less, LessEqual,
  Greater, GreaterEqual, And, Or, Not, Negate, Plus
};

const char* op_text(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    case Op::Mod: return "%";
    case Op::Pow: return "**";
    case Op::Contains: return "$";
    case Op::Equal: return "=";
    case Op::ExactEqual: return "==";
    // The spellings "!=", "<>" and "#" are one operator to the parser, so errors show "<>" for
    // each of them.
    case Op::NotEqual: return "<>";
    case Op::Less: return "<";
    case Op::LessEqual: return "<=";
    case Op::Greater: return ">";
    case Op::GreaterEqual: return ">=";
    case Op::And: return ".AND.";
    case Op::Or: return ".OR.";
    case Op::Not: return ".NOT.";
    // Has the same spelling as subtraction; the sub code, 1080 against 1082, tells the two apart.
    case Op::Negate: return "-";
    case Op::Plus: return "+";
  }
  return "?";
}

int op_sub_code(Op op) {
  switch (op) {
    case Op::ExactEqual: return 1070;
    case Op::Equal: return 1071;
    case Op::NotEqual: return 1072;
    // The four ordering codes are written out again in relation(); change them in both places.
    case Op::Less: return 1073;
    case Op::LessEqual: return 1074;
    case Op::Greater: return 1075;
    case Op::GreaterEqual: return 1076;
    case Op::Not: return 1077;
    case Op::And: return 1078;
    case Op::Or: return 1079;
    case Op::Negate: return 1080;
    case Op::Add: case Op::Plus: return 1081;
    case Op::Sub: return 1082;
    case Op::Mul: return 1083;
    case Op::Div: return 1084;
    case Op::Mod: return 1085;
    case Op::Pow: return 1088;
    case Op::Contains: return 1109;
  }
  return 1000;
}

// Unary operators and a left operand refused by Logic pass NIL as b, so the error's args hold two
// values in every case.
[[noreturn]] void operand_error(Op op, const Value& a, const Value& b) {
  throw_argument_error(op_sub_code(op), op_text(op), {a, b});
}

// Decimals hint of a sum or difference: the larger one; "session decimals" wins.
std::int16_t sum_decimals(const Number& a, const Number& b) {
  if (a.decimals < 0 || b.decimals < 0) return -1;
  // 1.25 + 2.5 has decimals 2 and 1, so the sum shows 2.
  return std::max(a.decimals, b.decimals);
}

// Two numbers are handled first, then the text and date forms of + and -. A pair of kinds that
// matches none of them falls through to operand_error at the end.
Value arithmetic(Op op, const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) {
    const Number& x = a.number_info();
    const Number& y = b.number_info();
    switch (op) {
      case Op::Add: return Number{x.value + y.value, 0, sum_decimals(x, y)};
      case Op::Sub: return Number{x.value - y.value, 0, sum_decimals(x, y)};
      case Op::Mul: {
        // The places of a product add up: 1.25 * 0.5 gets 2 + 1 = 3. The hint stops at 15, and a
        // "session decimals" operand makes the result follow the session too.
        const std::int16_t d = x.decimals < 0 || y.decimals < 0
                                   ? std::int16_t(-1)
                                   : std::int16_t(std::min(15, x.decimals + y.decimals));
        return Number{x.value * y.value, 0, d};
      }
      case Op::Div: {
        if (y.value == 0) {
          Error e(EG_ZERODIV, "BASE", 1340, "/", gen_code_text(EG_ZERODIV));
          e.args = {a, b};
          // Tells a handler that it may supply the quotient itself.
          e.can_substitute = true;
          throw e;
        }
        // A quotient has no natural number of places, so -1 leaves them to the session; powers do
        // the same.
        return Number{x.value / y.value, 0, -1};
      }
      case Op::Mod: return Number{modulus(x.value, y.value), 0, sum_decimals(x, y)};
      case Op::Pow: return Number{std::pow(x.value, y.value), 0, -1};
      default: break;
    }
  }
  if (op == Op::Add) {
    if (a.is_text() && b.is_text()) return Value(a.text() + b.text());
    // The clamp keeps the conversion to int in range. A hundred million days either way lies
    // outside the years add_days accepts, so such a sum still gives the empty date. Fractions of a
    // day are dropped: 1.9 adds 1.
    if (a.is_date() && b.is_number())
      return Value(add_days(a.date(), int(std::clamp(b.number(), -1e8, 1e8))));
    if (a.is_number() && b.is_date())
      return Value(add_days(b.date(), int(std::clamp(a.number(), -1e8, 1e8))));
  }
  if (op == Op::Sub) {
    if (a.is_text() && b.is_text()) {
      // Trailing blanks of the left operand move to the end of the result.
      const std::string& l = a.text();
      std::size_t end = l.size();
      while (end > 0 && l[end - 1] == ' ') --end;
      // "AB  " - "C" gives "ABC  ". The length stays the sum of both operands, 4 + 1 = 5, just as
      // with "+".
      std::string out = l.substr(0, end);
      out += b.text();
      out.append(l.size() - end, ' ');
      return Value(std::move(out));
    }
    if (a.is_date() && b.is_number())
      return Value(add_days(a.date(), -int(std::clamp(b.number(), -1e8, 1e8))));
    if (a.is_date() && b.is_date()) return Value(days_between(a.date(), b.date()));
  }
  operand_error(op, a, b);
}

// Answers the comparison operators and "$". The ordering calls hand compare() their own code and
// spelling.
bool relation(Op op, const Value& a, const Value& b) {
  switch (op) {
    case Op::Equal: return equal(a, b);
    case Op::ExactEqual: return exact_equal(a, b);
    // The plain negation of "=", so both operators follow the same rule of equality.
    case Op::NotEqual: return !equal(a, b);
    case Op::Less: return compare(a, b, 1073, "<") < 0;
    case Op::LessEqual: return compare(a, b, 1074, "<=") <= 0;
    case Op::Greater: return compare(a, b, 1075, ">") > 0;
    case Op::GreaterEqual: return compare(a, b, 1076, ">=") >= 0;
    case Op::Contains:
      if (!a.is_text() || !b.is_text()) operand_error(op, a, b);
      return at(a.text(), b.text()) != 0;
    default: break;
  }
  operand_error(op, a, b);
}

// An operator that needs both operands. type is set by Parser::make_binary, not here.
struct Binary final : Node {
  Op op;
  NodePtr left, right;
  Binary(Op o, NodePtr l, NodePtr r) : op(o), left(std::move(l)), right(std::move(r)) {
    // Reads the members, since l and r were emptied by the moves above.
    depth = depth_of({left.get(), right.get()});
  }
  Value eval() const override {
    // Both sides are evaluated, left one first, whatever the operator. Logic is the node that may
    // skip its right side.
    const Value a = left->eval();
    const Value b = right->eval();
    switch (op) {
      case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::Mod: case Op::Pow:
        return arithmetic(op, a, b);
      default: return Value(relation(op, a, b));
    }
  }
};

struct Logic final : Node {
  Op op;  // And, Or
  NodePtr left, right;
  Logic(Op o, NodePtr l, NodePtr r) : op(o), left(std::move(l)), right(std::move(r)) {
    type = Type::Logical;
    depth = depth_of({left.get(), right.get()});
  }
  Value eval() const override {
    const Value a = left->eval();
    if (!a.is_logical()) operand_error(op, a, Value());
    // The left side decides alone when .AND. meets .F. or .OR. meets .T.; the right side is then
    // not evaluated, so an error in it does not show.
    if (op == Op::And ? !a.logical() : a.logical()) return a;
    const Value b = right->eval();
    if (!b.is_logical()) operand_error(op, a, b);
    return b;
  }
};

struct Unary final : Node {
  Op op;  // Not, Negate, Plus
  NodePtr operand;
  Unary(Op o, NodePtr p) : op(o), operand(std::move(p)) { depth = operand->depth + 1; }
  Value eval() const override {
    Value v = operand->eval();
    if (op == Op::Not) {
      if (!v.is_logical()) operand_error(op, v, Value());
      return Value(!v.logical());
    }
    if (!v.is_number()) operand_error(op, v, Value());
    if (op == Op::Plus) return v;
    // Works on a copy, so the width and decimals hints of the operand survive and only the sign
    // changes.
    Number n = v.number_info();
    n.value = -n.value;
    return n;
  }
};

// Evaluates the condition and then just the chosen branch, so IIF(X = 0, 0, 1 / X) does not divide
// by zero.
struct Conditional final : Node {
  NodePtr condition, when_true, when_false;
  Value eval() const override {
    const Value c = condition->eval();
    if (!c.is_logical()) throw_argument_error(1066, "IIF", {c});
    return c.logical() ? when_true->eval() : when_false->eval();
  }
  void append_text(std::string& out) const override {
    const Value c = condition->eval();
    if (!c.is_logical()) throw_argument_error(1066, "IIF", {c});
    (c.logical() ? when_true : when_false)->append_text(out);
  }
};

struct Call final : Node {
  Function::Impl impl;
  std::vector<NodePtr> args;
  Value eval() const override {
    // Up to this many arguments are held in a local array, which saves a heap allocation on each
    // call.
    constexpr std::size_t inline_args = 6;
    if (args.size() <= inline_args) {
      Value values[inline_args];
      for (std::size_t i = 0; i < args.size(); ++i) values[i] = args[i]->eval();
      // The span covers the arguments given, not the whole array, so the function sees the true
      // count.
      return impl(std::span<const Value>(values, args.size()));
    }
    std::vector<Value> values;
    values.reserve(args.size());
    for (const NodePtr& a : args) values.push_back(a->eval());
    return impl(values);
  }
};

// DTOS() straight into a key buffer.
struct DateToText final : Node {
  NodePtr date;
  // Borrowed, not owned: the Name node held in date owns the accessor, so the pointer lives as
  // long as this node.
  const Accessor* field = nullptr;  // set when the argument is a bound date name
  explicit DateToText(NodePtr d) : date(std::move(d)) {
    type = Type::Text;
    width = 8;
    depth = date->depth + 1;
    if (auto* name = dynamic_cast<const Name*>(date.get()); name && name->type == Type::Date)
      field = name->accessor.get();
  }
  Value eval() const override {
    const Value d = date->eval();
    if (!d.is_date()) throw_argument_error(1120, "DTOS", {d});
    return Value(dtos(d.date()));
  }
  void append_text(std::string& out) const override {
    // On false the accessor must have left out untouched, or the eight digits added below would
    // follow its remains.
    if (field && field->append_date_digits(out)) return;
    const Value d = date->eval();
    // Needed at run time because the argument's kind may be unknown to the compiler.
    if (!d.is_date()) throw_argument_error(1120, "DTOS", {d});
    append_dtos(out, d.date());
  }
};

// ---------------------------------------------------------------------------------------------
// Scanner and parser.

enum class Tok { End, Number, Text, Name, Logical, Nil, Op, LParen, RParen, Comma, Arrow };

struct Token {
  Tok kind = Tok::End;
  std::size_t pos = 0;  // 0-based offset in the text
  std::string text;     // upper-cased name, literal text, operator spelling
  Value value;          // literal value
};

[[noreturn]] void syntax_error(std::string_view source, std::size_t pos, const std::string& what) {
  // Positions are 0-based inside and reported from 1, so the first character is position 1. The
  // source text travels in args.
  Error e(EG_SYNTAX, "BASE", 1449, "&",
          gen_code_text(EG_SYNTAX) + ": " + what + " at position " + std::to_string(pos + 1));
  e.args = {Value(source)};
  throw e;
}

// Cuts the whole text into tokens before parsing starts. It holds only a view, so the text must
// outlive it.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  // The last token has kind End, even for an empty text. The parser relies on it to stop.
  std::vector<Token> scan() {
    std::vector<Token> out;
    for (;;) {
      Token t = next();
      const bool end = t.kind == Tok::End;
      out.push_back(std::move(t));
      if (end) return out;
    }
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;

  static bool letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // Reads ".X." words (.T., .AND., ...) at i_; returns the upper-cased word or "".
  std::string dotted_word() {
    std::size_t j = i_ + 1;
    while (j < s_.size() && letter(s_[j])) ++j;
    // A word that is empty or lacks its closing dot gives "", which next() reports as an
    // unexpected '.'. i_ is not moved here.
    if (j == i_ + 1 || j >= s_.size() || s_[j] != '.') return {};
    return upper(s_.substr(i_ + 1, j - i_ - 1));
  }

  Token next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
      ++i_;
    Token t;
    t.pos = i_;
    // The End token carries the length of the text as its position, which is where "unexpected
    // end" then points.
    if (i_ >= s_.size()) return t;
    const char c = s_[i_];
    // Must come before the test for '.' further down: ".5" is a number, while ".T." is a word.
    if (digit(c) || (c == '.' && i_ + 1 < s_.size() && digit(s_[i_ + 1]))) return number(t);
    if (c == '\'' || c == '"') {
      // The text ends at the next quote of the same kind, so 'a"b' may hold the other one. There
      // is no escape character.
      const std::size_t close = s_.find(c, i_ + 1);
      if (close == std::string_view::npos) syntax_error(s_, i_, "unterminated text");
      t.kind = Tok::Text;
      t.value = Value(s_.substr(i_ + 1, close - i_ - 1));
      i_ = close + 1;
      return t;
    }
    if (letter(c)) {
      std::size_t j = i_;
      while (j < s_.size() && (letter(s_[j]) || digit(s_[j]))) ++j;
      t.text = upper(s_.substr(i_, j - i_));
      i_ = j;
      t.kind = t.text == "NIL" ? Tok::Nil : Tok::Name;
      return t;
    }
    if (c == '.') {
      const std::string w = dotted_word();
      // .Y. and .N. are accepted as other spellings of .T. and .F.
      if (w == "T" || w == "Y" || w == "F" || w == "N") {
        t.kind = Tok::Logical;
        t.value = Value(w == "T" || w == "Y");
      } else if (w == "AND" || w == "OR" || w == "NOT") {
        t.kind = Tok::Op;
        t.text = "." + w + ".";
      } else {
        syntax_error(s_, i_, "unexpected '.'");
      }
      // Adds the two dots to the word: ".AND." takes 3 + 2 = 5 characters.
      i_ += w.size() + 2;
      return t;
    }
    // Tried before the single characters, or "<=" would be read as "<" followed by "=".
    static const char* const two[] = {"->", "**", "==", "!=", "<>", "<=", ">="};
    for (const char* op : two) {
      if (s_.substr(i_, 2) == op) {
        t.kind = std::string_view(op) == "->" ? Tok::Arrow : Tok::Op;
        t.text = op;
        i_ += 2;
        return t;
      }
    }
    switch (c) {
      case '(': t.kind = Tok::LParen; break;
      case ')': t.kind = Tok::RParen; break;
      case ',': t.kind = Tok::Comma; break;
      case '+': case '-': case '*': case '/': case '%': case '^': case '$': case '=':
      case '#': case '<': case '>': case '!':
        t.kind = Tok::Op;
        t.text = std::string(1, c);
        break;
      default: {
        // Without the cast, bytes above 127 would come out as negative numbers where char is
        // signed.
        const unsigned code = static_cast<unsigned char>(c);
        syntax_error(s_, i_, code >= 32 && code < 127 ? std::string("unexpected '") + c + "'"
                                                       : "unexpected character " +
                                                             std::to_string(code));
      }
    }
    ++i_;
    return t;
  }

  Token number(Token& t) {
    double whole = 0;
    int decimals = 0;
    std::size_t j = i_;
    while (j < s_.size() && digit(s_[j])) whole = whole * 10 + (s_[j++] - '0');
    double fraction = 0, scale = 1;
    // "1.AND." is 1 followed by an operator, not a decimal point.
    if (j < s_.size() && s_[j] == '.' && !(j + 1 < s_.size() && letter(s_[j + 1]))) {
      ++j;
      while (j < s_.size() && digit(s_[j])) {
        scale /= 10;
        fraction += (s_[j++] - '0') * scale;
        ++decimals;
      }
    }
    // Refuses "12AB" instead of reading it as a number followed by a name.
    if (j < s_.size() && letter(s_[j])) syntax_error(s_, j, "malformed number");
    t.kind = Tok::Number;
    // The digits were summed as binary fractions; rounding to the places written removes the error
    // this gathers. "12.50" gives 12.5 with the decimals hint 2.
    const double n = decimals ? round(whole + fraction, std::min(decimals, 15)) : whole;
    t.value = Number{n, 0, std::int16_t(std::min(decimals, 15))};
    i_ = j;
    return t;
  }
};

// Kind of an empty bound value (for the dry run that measures text results).
Value empty_of(const Binding& b) {
  switch (b.type) {
    case Type::Logical: return Value(false);
    case Type::Number: return Value::make_number(0, b.width, b.decimals);
    // As many blanks as the field is wide, so the length of the dry run's result is the length of
    // a real one. A negative width counts as 0.
    case Type::Text: return Value(std::string(std::size_t(std::max(0, b.width)), ' '));
    case Type::Date: return Value(Date{});
    default: return Value();
  }
}

// Recursive descent with one method per precedence level, from the loosest: parse_or, parse_and,
// parse_not, parse_relation, parse_sum, parse_product, parse_power, parse_unary, parse_primary.
// Each reads its operands from the next level and returns a finished subtree. A parser is made for
// one text and used for one parse() call.
class Parser {
 public:
  Parser(std::string_view source, std::vector<Token> tokens, const Resolver& names,
         const FunctionTable& functions, bool empty_names)
      : source_(source),
        tokens_(std::move(tokens)),
        names_(names),
        functions_(functions),
        empty_names_(empty_names) {}

  NodePtr parse() {
    if (peek().kind == Tok::End) syntax_error(source_, 0, "empty expression");
    NodePtr root = parse_or();
    // A token left over after a complete expression, as in "A B" or "A)", is an error.
    if (peek().kind != Tok::End) unexpected();
    return root;
  }

 private:
  // The source, names and functions are borrowed for the parse. The finished tree does not refer
  // to them: it holds the accessors and its own copies of the function objects.
  std::string_view source_;
  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  int depth_ = 0;
  const Resolver& names_;
  const FunctionTable& functions_;
  // Set for the dry run: bind() then gives empty literals instead of Name nodes.
  bool empty_names_;

  const Token& peek() const { return tokens_[at_]; }
  // Stays on the final End token, so peek() is always in range. The token list does not change
  // during the parse, so a returned reference stays good after further calls.
  const Token& take() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }
  bool peek_op(std::string_view op) const {
    return peek().kind == Tok::Op && peek().text == op;
  }

  [[noreturn]] void unexpected() const {
    const Token& t = peek();
    if (t.kind == Tok::End) syntax_error(source_, t.pos, "unexpected end");
    // Literals and brackets have no text of their own; at least one character of the source is
    // shown for them.
    syntax_error(source_, t.pos,
                 "unexpected '" + std::string(source_.substr(t.pos, std::max<std::size_t>(
                                                                         1, t.text.size()))) +
                     "'");
  }

  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      // Each parse method counts, so one pair of parentheses costs nine levels. 110 nested pairs
      // around a number still pass, and 111 are refused.
      if (++p.depth_ > max_depth) {
        Error e(EG_COMPLEXITY, "BASE", 1450, "&", gen_code_text(EG_COMPLEXITY));
        e.args = {Value(p.source_)};
        throw e;
      }
    }
    ~DepthGuard() { --p.depth_; }
  };

  // Refuses trees too tall to evaluate safely (long chains of one operator, deep nesting).
  NodePtr limited(NodePtr n) const {
    // A chain of n numbers joined by + has height n, so 1000 operands pass and 1001 do not. Text
    // chains stay low because make_binary flattens them.
    if (n->depth > max_tree_depth) {
      Error e(EG_COMPLEXITY, "BASE", 1450, "&", gen_code_text(EG_COMPLEXITY));
      e.args = {Value(source_)};
      throw e;
    }
    return n;
  }

  [[noreturn]] void mismatch(Op op, std::size_t pos) const {
    Error e(EG_ARG, "BASE", op_sub_code(op), op_text(op),
            "Type mismatch: operator " + std::string(op_text(op)) + " at position " +
                std::to_string(pos + 1));
    e.args = {Value(source_)};
    throw e;
  }

  // Compile-time kind checks of operators whose operand kinds are known.
  std::optional<Type> binary_type(Op op, const Node& l, const Node& r, std::size_t pos) const {
    // Both kinds are known. An unknown one appears as Nil in a and b, which is why the tests below
    // also look at known or at l.type and r.type.
    const bool known = l.type && r.type;
    const Type a = l.type.value_or(Type::Nil), b = r.type.value_or(Type::Nil);
    switch (op) {
      case Op::Add:
        // With one side unknown the result could be a number, text or date, so the decision waits
        // for arithmetic().
        if (!known) return std::nullopt;
        if (a == Type::Number && b == Type::Number) return Type::Number;
        if (a == Type::Text && b == Type::Text) return Type::Text;
        if ((a == Type::Date && b == Type::Number) || (a == Type::Number && b == Type::Date))
          return Type::Date;
        // mismatch() does not return, so control cannot run on into the next case.
        mismatch(op, pos);
      case Op::Sub:
        if (!known) return std::nullopt;
        if (a == Type::Number && b == Type::Number) return Type::Number;
        if (a == Type::Text && b == Type::Text) return Type::Text;
        if (a == Type::Date && b == Type::Number) return Type::Date;
        if (a == Type::Date && b == Type::Date) return Type::Number;
        mismatch(op, pos);
      case Op::Mul: case Op::Div: case Op::Mod: case Op::Pow:
        // Only numbers suit these operators, so one operand known to be wrong is enough to refuse.
        if ((l.type && a != Type::Number) || (r.type && b != Type::Number)) mismatch(op, pos);
        return Type::Number;
      case Op::Contains:
        if ((l.type && a != Type::Text) || (r.type && b != Type::Text)) mismatch(op, pos);
        return Type::Logical;
      case Op::Equal: case Op::ExactEqual: case Op::NotEqual:
        // Equality lets NIL be compared with any kind.
        if (known && a != b && a != Type::Nil && b != Type::Nil) mismatch(op, pos);
        return Type::Logical;
      default:  // ordering
        // Ordering, unlike equality, has no place for NIL: it is refused even on both sides.
        if (known && (a != b || a == Type::Nil)) mismatch(op, pos);
        return Type::Logical;
    }
  }

  // Checks the operand kinds and builds the node. An addition becomes a Concat only when both
  // sides are known to be text; otherwise a Binary node decides at run time.
  NodePtr make_binary(Op op, NodePtr l, NodePtr r, std::size_t pos) {
    const std::optional<Type> t = binary_type(op, *l, *r, pos);
    if (op == Op::Add && t == Type::Text) {
      // Flatten text chains into one concatenation.
      auto c = std::make_unique<Concat>();
      for (NodePtr* side : {&l, &r}) {
        // The parts move over from the inner chain, and its empty shell goes away with l or r. (A
        // + B) + C thus becomes one Concat with three parts.
        if (auto* inner = dynamic_cast<Concat*>(side->get())) {
          for (NodePtr& p : inner->parts) c->parts.push_back(std::move(p));
        } else {
          c->parts.push_back(std::move(*side));
        }
      }
      for (const NodePtr& p : c->parts) {
        // Parts of unknown length count as 0 here.
        c->width += p->width;
        c->depth = std::max(c->depth, p->depth + 1);
      }
      return limited(std::move(c));
    }
    auto b = std::make_unique<Binary>(op, std::move(l), std::move(r));
    b->type = t;
    return limited(std::move(b));
  }

  NodePtr parse_or() {
    DepthGuard guard(*this);
    NodePtr left = parse_and();
    while (peek_op(".OR.")) {
      const std::size_t pos = take().pos;
      NodePtr right = parse_and();
      // Must run before the operands are moved into the Logic node.
      check_logical(Op::Or, *left, *right, pos);
      left = limited(std::make_unique<Logic>(Op::Or, std::move(left), std::move(right)));
    }
    return left;
  }

  NodePtr parse_and() {
    DepthGuard guard(*this);
    NodePtr left = parse_not();
    while (peek_op(".AND.")) {
      const std::size_t pos = take().pos;
      NodePtr right = parse_not();
      check_logical(Op::And, *left, *right, pos);
      left = limited(std::make_unique<Logic>(Op::And, std::move(left), std::move(right)));
    }
    return left;
  }

  // An operand of unknown kind passes; Logic checks its value at run time.
  void check_logical(Op op, const Node& l, const Node& r, std::size_t pos) const {
    if ((l.type && *l.type != Type::Logical) || (r.type && *r.type != Type::Logical))
      mismatch(op, pos);
  }

  NodePtr parse_not() {
    DepthGuard guard(*this);
    if (peek_op(".NOT.") || peek_op("!")) {
      const std::size_t pos = take().pos;
      // The operand reaches down to a whole relation, so .NOT. A = B negates the comparison.
      // Calling itself allows repeated .NOT. operators.
      NodePtr operand = parse_not();
      if (operand->type && *operand->type != Type::Logical) mismatch(Op::Not, pos);
      auto n = std::make_unique<Unary>(Op::Not, std::move(operand));
      n->type = Type::Logical;
      return limited(std::move(n));
    }
    return parse_relation();
  }

  NodePtr parse_relation() {
    DepthGuard guard(*this);
    NodePtr left = parse_sum();
    // Comparisons chain from the left: A = B = C compares the result of A = B with C.
    for (;;) {
      const Token& t = peek();
      if (t.kind != Tok::Op) return left;
      Op op;
      if (t.text == "=") op = Op::Equal;
      else if (t.text == "==") op = Op::ExactEqual;
      else if (t.text == "!=" || t.text == "<>" || t.text == "#") op = Op::NotEqual;
      else if (t.text == "<") op = Op::Less;
      else if (t.text == "<=") op = Op::LessEqual;
      else if (t.text == ">") op = Op::Greater;
      else if (t.text == ">=") op = Op::GreaterEqual;
      else if (t.text == "$") op = Op::Contains;
      else return left;
      const std::size_t pos = take().pos;
      NodePtr right = parse_sum();
      left = make_binary(op, std::move(left), std::move(right), pos);
    }
  }

  NodePtr parse_sum() {
    DepthGuard guard(*this);
    NodePtr left = parse_product();
    while (peek_op("+") || peek_op("-")) {
      // t is still used after parse_product has taken more tokens; take() explains why that holds.
      const Token& t = take();
      const Op op = t.text == "+" ? Op::Add : Op::Sub;
      NodePtr right = parse_product();
      left = make_binary(op, std::move(left), std::move(right), t.pos);
    }
    return left;
  }

  NodePtr parse_product() {
    DepthGuard guard(*this);
    NodePtr left = parse_power();
    while (peek_op("*") || peek_op("/") || peek_op("%")) {
      const Token& t = take();
      const Op op = t.text == "*" ? Op::Mul : t.text == "/" ? Op::Div : Op::Mod;
      NodePtr right = parse_power();
      left = make_binary(op, std::move(left), std::move(right), t.pos);
    }
    return left;
  }

  NodePtr parse_power() {
    DepthGuard guard(*this);
    NodePtr left = parse_unary();
    // Powers group from the left: 2 ** 3 ** 2 is 8 ** 2 = 64. The sign binds tighter than the
    // power, so -2 ** 2 is 4.
    while (peek_op("**") || peek_op("^")) {
      const std::size_t pos = take().pos;
      NodePtr right = parse_unary();
      left = make_binary(Op::Pow, std::move(left), std::move(right), pos);
    }
    return left;
  }

  NodePtr parse_unary() {
    DepthGuard guard(*this);
    if (peek_op("-") || peek_op("+")) {
      const Token& t = take();
      const Op op = t.text == "-" ? Op::Negate : Op::Plus;
      NodePtr operand = parse_unary();
      if (operand->type && *operand->type != Type::Number) mismatch(op, t.pos);
      auto n = std::make_unique<Unary>(op, std::move(operand));
      n->type = Type::Number;
      return limited(std::move(n));
    }
    // Allows .NOT. after another operator. It then takes a whole relation: A = .NOT. B = C reads
    // as A = (.NOT. (B = C)).
    if (peek_op(".NOT.") || peek_op("!")) return parse_not();
    return parse_primary();
  }

  NodePtr parse_primary() {
    DepthGuard guard(*this);
    // Tested before the token is taken, so that the error points at this token and not at the one
    // after it.
    if (peek().kind == Tok::End || peek().kind == Tok::Op || peek().kind == Tok::RParen ||
        peek().kind == Tok::Comma || peek().kind == Tok::Arrow)
      unexpected();
    const Token& t = take();
    switch (t.kind) {
      case Tok::Number:
        // A work-area number as alias: 3->IMPORTE.
        if (peek().kind == Tok::Arrow) {
          const double area = t.value.number();
          // The area must be a whole number from 0 to 65535. Otherwise the error points at the
          // arrow, since the number is already taken.
          if (area < 0 || area > 65535 || area != std::floor(area)) unexpected();
          take();
          if (peek().kind != Tok::Name) unexpected();
          return bind(std::to_string(int(area)), take());
        }
        return std::make_unique<Literal>(t.value);
      case Tok::Text: case Tok::Logical:
        return std::make_unique<Literal>(t.value);
      case Tok::Nil: return std::make_unique<Literal>(Value());
      case Tok::LParen: {
        NodePtr inner = parse_or();
        expect(Tok::RParen, "')'");
        return inner;
      }
      case Tok::Name: {
        if (peek().kind == Tok::LParen) return parse_call(t);
        if (peek().kind == Tok::Arrow) {
          take();
          if (peek().kind != Tok::Name) unexpected();
          const Token& field = take();
          // MEMVAR-> and M-> reach the resolver as the same alias.
          std::string alias = t.text == "MEMVAR" ? "M" : t.text;
          return bind(alias, field);
        }
        // With an empty alias the resolver decides where to look for the name.
        return bind("", t);
      }
      default:
        unexpected();
    }
  }

  void expect(Tok kind, const char* what) {
    if (peek().kind != kind) {
      if (peek().kind == Tok::End)
        syntax_error(source_, peek().pos, std::string("missing ") + what);
      unexpected();
    }
    take();
  }

  NodePtr bind(const std::string& alias, const Token& name) {
    std::optional<Binding> b = names_.resolve(alias, name.text);
    // A binding without an accessor counts as an unknown name.
    if (!b || !b->accessor) {
      const std::string full = alias.empty() ? name.text : alias + "->" + name.text;
      Error e(EG_NOVAR, "BASE", 1003, full,
              gen_code_text(EG_NOVAR) + ": " + full + " at position " +
                  std::to_string(name.pos + 1));
      e.args = {Value(source_)};
      throw e;
    }
    if (empty_names_) {
      auto lit = std::make_unique<Literal>(empty_of(*b));
      // The empty value of an unknown kind is NIL. Left marked as such, a comparison like X < 5
      // would be refused as a mismatch in the dry run.
      if (b->type == Type::Nil) lit->type.reset();
      return lit;
    }
    return std::make_unique<Name>(*b);
  }

  NodePtr parse_call(const Token& name) {
    take();  // (
    std::vector<NodePtr> args;
    // F() has no arguments, while F(,) has two, both NIL.
    if (peek().kind != Tok::RParen) {
      for (;;) {
        // An empty argument (f(a,,b)) passes NIL.
        if (peek().kind == Tok::Comma || peek().kind == Tok::RParen)
          args.push_back(std::make_unique<Literal>(Value()));
        else
          args.push_back(parse_or());
        if (peek().kind != Tok::Comma) break;
        take();
      }
    }
    expect(Tok::RParen, "')'");
    const std::string& fname = name.text;
    // Handled before the table is searched, because an ordinary call would evaluate both branches.
    // A table entry named IIF or IF is therefore not used.
    if (fname == "IIF" || fname == "IF") {
      if (args.size() != 3) arity_error(name, 3, 3, args.size());
      if (args[0]->type && *args[0]->type != Type::Logical) {
        Error e(EG_ARG, "BASE", 1066, fname,
                "Type mismatch: condition of " + fname + " at position " +
                    std::to_string(name.pos + 1));
        e.args = {Value(source_)};
        throw e;
      }
      auto c = std::make_unique<Conditional>();
      // With branches of different or unknown kinds the result's kind stays open.
      if (args[1]->type && args[2]->type && *args[1]->type == *args[2]->type)
        c->type = args[1]->type;
      if (c->type == Type::Text) c->width = std::max(args[1]->width, args[2]->width);
      // Read before the moves below empty args.
      c->depth = depth_of({args[0].get(), args[1].get(), args[2].get()});
      c->condition = std::move(args[0]);
      c->when_true = std::move(args[1]);
      c->when_false = std::move(args[2]);
      return limited(std::move(c));
    }
    const Function* f = functions_.find(fname);
    if (!f || !f->impl) {
      Error e(EG_NOFUNC, "BASE", 1001, fname,
              gen_code_text(EG_NOFUNC) + ": " + fname + " at position " +
                  std::to_string(name.pos + 1));
      e.args = {Value(source_)};
      throw e;
    }
    // A negative max_args means that there is no upper limit.
    if (int(args.size()) < f->min_args || (f->max_args >= 0 && int(args.size()) > f->max_args))
      arity_error(name, f->min_args, f->max_args, args.size());
    // The standard DTOS writes straight into key buffers.
    if (fname == "DTOS" && args.size() == 1 && is_standard_dtos(*f)) {
      if (args[0]->type && *args[0]->type != Type::Date) {
        Error e(EG_ARG, "BASE", 1120, fname,
                "Type mismatch: argument of DTOS at position " + std::to_string(name.pos + 1));
        e.args = {Value(source_)};
        throw e;
      }
      return limited(std::make_unique<DateToText>(std::move(args[0])));
    }
    auto call = std::make_unique<Call>();
    // The function is copied, so later changes to the table do not affect a compiled expression.
    call->impl = f->impl;
    call->type = f->result;
    call->args = std::move(args);
    for (const NodePtr& a : call->args) call->depth = std::max(call->depth, a->depth + 1);
    return limited(std::move(call));
  }

  static bool is_standard_dtos(const Function& f) {
    const Function* standard = FunctionTable::standard().find("DTOS");
    // Compares the type of the stored callable. A DTOS replaced by another lambda has a type of
    // its own and is then called like any other function.
    return standard && standard->impl.target_type() == f.impl.target_type();
  }

  [[noreturn]] void arity_error(const Token& name, int min, int max, std::size_t given) const {
    // Reads "3" when both limits are equal, "1 to 3" for a range and "1 or more" without an upper
    // limit.
    std::string expected = std::to_string(min);
    if (max < 0) expected += " or more";
    else if (max != min) expected += " to " + std::to_string(max);
    Error e(EG_ARG, "BASE", 1002, name.text,
            "Wrong number of arguments: " + name.text + " takes " + expected + ", given " +
                std::to_string(given) + " at position " + std::to_string(name.pos + 1));
    e.args = {Value(source_)};
    throw e;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

void FunctionTable::add(Function f) {
  // Names are kept in upper case and in sorted order; the binary search here and in find() needs
  // both.
  f.name = upper(f.name);
  auto it = std::lower_bound(functions_.begin(), functions_.end(), f.name,
                             [](const Function& a, const std::string& n) { return a.name < n; });
  // Adding a name that exists replaces its entry.
  if (it != functions_.end() && it->name == f.name) *it = std::move(f);
  else functions_.insert(it, std::move(f));
}

void FunctionTable::add(std::string name, int min_args, int max_args, std::optional<Type> result,
                        Function::Impl impl) {
  add(Function{std::move(name), min_args, max_args, result, std::move(impl)});
}

const Function* FunctionTable::find(std::string_view name) const {
  const std::string key = upper(name);
  auto it = std::lower_bound(functions_.begin(), functions_.end(), key,
                             [](const Function& a, const std::string& n) { return a.name < n; });
  // The pointer leads into the table, so take what is needed from it before the next add(), as
  // parse_call does.
  return it != functions_.end() && it->name == key ? &*it : nullptr;
}

FunctionTable& global_functions() {
  // A copy of the standard table made on first use. Functions added to it leave
  // FunctionTable::standard() as it was.
  static FunctionTable table = FunctionTable::standard();
  return table;
}

Value Expression::evaluate() const {
  // An Expression that did not come from compile() has no tree.
  if (!root_) throw Error(EG_SYNTAX, "BASE", 1449, "&", "Expression not compiled");
  return root_->eval();
}

void Expression::evaluate_text(std::string& out) const {
  // What the buffer held is dropped. After an error it may hold the parts written before the
  // failure.
  out.clear();
  if (!root_) throw Error(EG_SYNTAX, "BASE", 1449, "&", "Expression not compiled");
  root_->append_text(out);
}

bool Expression::evaluate_logical() const {
  const Value v = evaluate();
  // There is no conversion to a logical: NIL or a number as a condition is an error.
  if (!v.is_logical()) throw_argument_error(1066, "condition", {v});
  return v.logical();
}

Expression compile(std::string_view text, const Resolver& names, const FunctionTable& functions) {
  std::vector<Token> tokens = Scanner(text).scan();
  Expression e;
  e.text_ = std::string(text);
  // Errors of this parse reach the caller. It gets a copy of the tokens, because the dry run uses
  // them again.
  e.root_ = Parser(text, tokens, names, functions, false).parse();
  // Measure the result on empty bound values: index keys need the length of a text result.
  Value sample;
  bool measured = false;
  try {
    NodePtr dry = Parser(text, std::move(tokens), names, functions, true).parse();
    sample = dry->eval();
    measured = true;
  } catch (const std::exception&) {
    // Left unmeasured: some functions need live data.
  }
  // The kind the compiler worked out comes first, then that of the sample; Nil means that neither
  // could tell.
  e.type_ = e.root_->type ? *e.root_->type : measured ? sample.type() : Type::Nil;
  // A sample of another kind says nothing about the length. For a text field of 30 plus
  // DTOS(date), the sample has 30 + 8 = 38 blanks, so length_ is 38.
  if (measured && sample.type() == e.type_) {
    if (sample.is_text()) e.length_ = int(sample.text().size());
    if (sample.is_number()) {
      e.width_ = default_width(sample.number_info());
      e.decimals_ = default_decimals(sample.number_info());
    }
  }
  return e;
}

// Accepts either a bare expression or one wrapped as {|| expression}.
Block compile_block(std::string_view text, const Resolver& names,
                    const FunctionTable& functions) {
  std::string_view body = text;
  std::size_t first = body.find_first_not_of(" \t");
  std::size_t last = body.find_last_not_of(" \t");
  if (first != std::string_view::npos && body[first] == '{') {
    body = body.substr(first, last - first + 1);
    std::size_t bar = body.find_first_not_of(" \t", 1);
    std::size_t close = bar == std::string_view::npos ? bar : body.find('|', bar + 1);
    // Only blanks may stand between the bars, so a block with parameters is refused.
    if (bar == std::string_view::npos || body[bar] != '|' || close == std::string_view::npos ||
        body.find_first_not_of(" \t", bar + 1) != close || body.back() != '}')
      syntax_error(text, first, "malformed block (only {|| expression} is accepted)");
    // Takes what lies between the second bar and the closing brace. In "{|| A+1}" close is 2 and
    // the size 8, so the 4 characters " A+1" remain. "{||}" leaves nothing and fails as an empty
    // expression.
    body = body.substr(close + 1, body.size() - close - 2);
  }
  // For a wrapped block, the positions in these errors count from after the second bar.
  Expression e = compile(body, names, functions);
  // The block keeps its own copy of the expression and ignores the arguments it is called with.
  return [e](const Args&) { return e.evaluate(); };
}

Value evaluate(std::string_view text, const Resolver& names, const FunctionTable& functions) {
  // Compiles anew on each call, dry run included. For repeated use, keep the result of compile()
  // instead.
  return compile(text, names, functions).evaluate();
}

}  // namespace xb
