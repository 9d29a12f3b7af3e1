/*
 * Builds, edits and computes the formulas of report lines. While a formula is typed, the token
 * functions judge a new piece only by the last non-blank character already there; the whole text
 * is judged later, when a Formula is constructed. Construction runs the tokenizer and then the
 * parser, which leaves a tree and the list of referenced IDs, or no tree and a reason. Evaluation
 * walks that tree and asks the caller's lookup for the value of each reference. Renaming works on
 * the raw text and needs no tree, so it also serves formulas that do not parse.
 */
#include "app/cashflow/formula.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/xbase/error.h"
#include "platform/xbase/text.h"

namespace cashflow {

namespace {

constexpr char kSyntax[] = "Sintáxis errónea";
constexpr char kBetweenOperators[] = "Sintáxis errónea\rDebe haber un grupo o un número entre operadores";
constexpr char kBetweenNumbers[] = "Sintáxis errónea\rDebe haber un operador entre números";
constexpr char kOperatorFirst[] = "Sintáxis errónea\rNo puede comenzar una fórmula con un operador";
constexpr char kOperatorBeforeGroup[] = "Sintáxis errónea\rDebe haber operador antes de un grupo";

bool is_operator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }
bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '.'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

// What the last character already present makes of the formula's end.
enum class Last { Empty, Number, Operator, Open, Close, Reference, Other };

// Blanks at the end are passed over, so "<A> + " counts as ending in an operator. One character is
// enough to tell the kinds apart because a reference ends in ">" and a number in a digit or a
// point.
Last last_of(std::string_view formula) {
  std::size_t end = formula.size();
  while (end > 0 && is_blank(formula[end - 1])) --end;
  if (end == 0) return Last::Empty;
  const char c = formula[end - 1];
  if (is_number_char(c)) return Last::Number;
  if (is_operator(c)) return Last::Operator;
  if (c == '(') return Last::Open;
  if (c == ')') return Last::Close;
  if (c == '>') return Last::Reference;
  return Last::Other;
}

// The message refusing a token of `kind` after `last`; "" when it is accepted.
const char* refusal(Last last, FormulaToken kind) {
  switch (kind) {
    case FormulaToken::Operator:
      // A sign cannot open a formula or a group, which matches the parser: it has no unary
      // operators, so "-5" has to be written as "0-5".
      if (last == Last::Empty) return kOperatorFirst;
      if (last == Last::Operator) return kBetweenOperators;
      if (last == Last::Open) return kSyntax;
      return "";
    case FormulaToken::Number:
      // Tokens are appended with no space between them, so 12 followed by 5 would silently become
      // 125 if this were let through.
      if (last == Last::Number) return kBetweenNumbers;
      if (last == Last::Reference || last == Last::Close) return kSyntax;
      return "";
    case FormulaToken::Open:
      return last == Last::Close ? kSyntax : "";
    case FormulaToken::Close:
      return last == Last::Open ? kSyntax : "";
    case FormulaToken::Reference:
      // A reference is a whole operand, so it may stand only where an operand can begin: at the
      // start, after an operator or after "(".
      if (last == Last::Empty || last == Last::Operator || last == Last::Open) return "";
      return kOperatorBeforeGroup;
  }
  return kSyntax;
}

// The token text is what its kind says it is; anything else is not appended at all.
bool well_formed(FormulaToken kind, std::string_view text) {
  switch (kind) {
    case FormulaToken::Number: {
      if (text.empty()) return false;
      int points = 0, digits = 0;
      for (char c : text) {
        if (c == '.') ++points;
        else if (c >= '0' && c <= '9') ++digits;
        else return false;
      }
      // "5." and ".5" pass, while "." alone and "1.2.3" do not. The tokenizer applies the same
      // test, so both sides agree on what a number is.
      return points <= 1 && digits > 0;
    }
    case FormulaToken::Operator:
      return text.size() == 1 && is_operator(text[0]);
    case FormulaToken::Open:
      return text == "(";
    case FormulaToken::Close:
      return text == ")";
    case FormulaToken::Reference:
      // The size test comes first because front() and back() may not be called on an empty view,
      // and size() - 2 would wrap around on a shorter text.
      return text.size() >= 2 && text.front() == '<' && text.back() == '>' &&
             valid_formula_id(text.substr(1, text.size() - 2));
  }
  return false;
}

}  // namespace

// The token's own shape is checked before its place in the formula, and the text is changed only
// once both have passed. A refused token therefore leaves the formula untouched.
std::string append_formula_token(std::string& formula, FormulaToken kind, std::string_view text) {
  if (!well_formed(kind, text)) return kSyntax;
  const char* refused = refusal(last_of(formula), kind);
  if (*refused) return refused;
  formula.append(text);
  return "";
}

// Undoes one token together with the blanks after it, but keeps the blanks before it: "<A> + 12 "
// becomes "<A> + ".
void remove_last_formula_token(std::string& formula) {
  std::size_t end = formula.size();
  while (end > 0 && is_blank(formula[end - 1])) --end;
  if (end == 0) {
    formula.clear();
    return;
  }
  std::size_t start = end - 1;
  const char c = formula[start];
  if (c == '>') {
    const std::size_t open = formula.rfind('<', start);
    // With no "<" to match, start stays on the ">" and only that character goes, so a damaged text
    // can still be erased step by step.
    if (open != std::string::npos) start = open;
  } else if (is_number_char(c)) {
    while (start > 0 && is_number_char(formula[start - 1])) --start;
  }
  formula.erase(start);
}

// Two decimals are written first and then trimmed: 1500 gives "1500.00", then "1500." and at last
// "1500". The zero loop stops at the point, so zeros of the whole part survive. 0.25 stays as it
// is, and 0.001 rounds to "0".
std::string formula_number_text(double value) {
  if (value < 0 || !std::isfinite(value)) return "";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// An empty ID passes, and so do blanks inside one; callers that need a non-blank ID must test for
// it themselves.
bool valid_formula_id(std::string_view id) {
  for (char c : id)
    if (c == '<' || c == '>' || is_quote(c) || c == '\r' || c == '\n') return false;
  return true;
}

std::string rename_formula_reference(std::string_view formula, std::string_view old_id, std::string_view new_id) {
  const std::string wanted = xb::padr(xb::rtrim(old_id).empty() ? kRetiredId : old_id, kIdWidth);
  const std::string written = xb::rtrim(new_id).empty() ? std::string(kRetiredId) : xb::rtrim(new_id);
  std::string out;
  std::size_t at = 0;
  while (at < formula.size()) {
    const std::size_t open = formula.find('<', at);
    // The search for ">" is skipped when there is no "<", and npos is passed on, so the single
    // test below ends the loop in both cases.
    const std::size_t close = open == std::string_view::npos ? open : formula.find('>', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view id = formula.substr(open + 1, close - open - 1);
    out.append(formula.substr(at, open - at));
    // A second "<" inside the brackets means the text is damaged there, and that stretch is copied
    // as it was. Renaming A to C turns "<A>+2*<B>" into "<C>+2*<B>".
    if (id.find('<') == std::string_view::npos && xb::padr(id, kIdWidth) == wanted) {
      out += '<';
      out += written;
      out += '>';
    } else {
      out.append(formula.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  // Copies what follows the last complete reference, including a "<" that is never closed, so no
  // text is lost.
  out.append(formula.substr(std::min(at, formula.size())));
  return out;
}

// --- the parsed tree

struct Formula::Node {
  enum class Kind { Number, Reference, Add, Subtract, Multiply, Divide } kind;
  double number = 0;
  std::string id;
  std::unique_ptr<Node> left, right;
};

namespace {

// For a reference the text is the ID without its brackets.
struct Token {
  enum class Kind { Number, Reference, Operator, Open, Close, End } kind;
  std::string text;
};

// A formula longer than this is refused: its tree is walked recursively.
constexpr std::size_t kMaxTokens = 4000;

// Splits the text into tokens; false (with the reason) at the first character outside the
// language.
bool tokenize(std::string_view text, std::vector<Token>& tokens, std::string& error) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (is_blank(c)) {
      ++i;
    } else if (is_number_char(c)) {
      // Takes the longest run of digits and points, so "1.2.3" is refused as one bad number
      // instead of being split in two.
      std::size_t j = i;
      while (j < text.size() && is_number_char(text[j])) ++j;
      const std::string_view number = text.substr(i, j - i);
      if (!well_formed(FormulaToken::Number, number)) {
        error = "mal número: " + std::string(number);
        return false;
      }
      tokens.push_back({Token::Kind::Number, std::string(number)});
      i = j;
    } else if (c == '<') {
      const std::size_t close = text.find('>', i + 1);
      if (close == std::string_view::npos) {
        error = "referencia sin cerrar";
        return false;
      }
      const std::string_view id = text.substr(i + 1, close - i - 1);
      if (!valid_formula_id(id)) {
        error = "referencia inválida: " + std::string(id);
        return false;
      }
      tokens.push_back({Token::Kind::Reference, std::string(id)});
      i = close + 1;
    } else if (is_operator(c)) {
      tokens.push_back({Token::Kind::Operator, std::string(1, c)});
      ++i;
    } else if (c == '(') {
      tokens.push_back({Token::Kind::Open, "("});
      ++i;
    } else if (c == ')') {
      tokens.push_back({Token::Kind::Close, ")"});
      ++i;
    } else {
      error = "carácter fuera del lenguaje: " + std::string(1, c);
      return false;
    }
  }
  // The bracket limit does not bound the depth of the tree: a chain such as 1+1+1 leans left and
  // adds a level for each operator, so 4000 tokens can make about 2000 levels. This limit keeps
  // evaluation and destruction of the tree within the stack.
  if (tokens.size() > kMaxTokens) {
    error = "fórmula demasiado larga";
    return false;
  }
  // The parser reads without bounds checks and relies on this closing token being there, even for
  // an empty text.
  tokens.push_back({Token::Kind::End, ""});
  return true;
}

// Recursive descent: expression = term {("+"|"-") term}; term = factor {("*"|"/") factor};
// factor = number | reference | "(" expression ")". No unary operators. Nesting is bounded so
// that a hostile text cannot exhaust the stack.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, std::vector<std::string>& references)
      : tokens_(tokens), references_(references) {}

  std::unique_ptr<Formula::Node> parse(std::string& error) {
    auto root = expression();
    // A complete expression followed by more, as in "2 3" or "2)", is an error too, so the tree
    // built so far is dropped.
    if (root && peek().kind != Token::Kind::End) root.reset(), error_ = "sobra texto tras la fórmula";
    error = error_;
    return root;
  }

 private:
  static constexpr int kMaxDepth = 200;
  using NodePtr = std::unique_ptr<Formula::Node>;

  const Token& peek() const { return tokens_[at_]; }
  // Taking the End token moves past the vector, but this happens only in factor, where it is
  // always a failure. The null result then stops each caller before it peeks again.
  const Token& take() { return tokens_[at_++]; }

  NodePtr fail(const char* why) {
    if (error_.empty()) error_ = why;
    return nullptr;
  }

  static NodePtr join(Formula::Node::Kind kind, NodePtr left, NodePtr right) {
    auto node = std::make_unique<Formula::Node>();
    node->kind = kind;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
  }

  // The loop makes operators of equal rank group to the left: "10-4-3" is (10-4)-3 = 3, not
  // 10-(4-3) = 9.
  NodePtr expression() {
    NodePtr left = term();
    while (left && peek().kind == Token::Kind::Operator && (peek().text == "+" || peek().text == "-")) {
      const bool add = take().text == "+";
      NodePtr right = term();
      if (!right) return nullptr;
      left = join(add ? Formula::Node::Kind::Add : Formula::Node::Kind::Subtract, std::move(left), std::move(right));
    }
    return left;
  }

  // Runs below expression, so "*" and "/" bind tighter: in "2+3*4" the product is joined first and
  // the result is 14. "8/4/2" groups to the left and gives 1.
  NodePtr term() {
    NodePtr left = factor();
    while (left && peek().kind == Token::Kind::Operator && (peek().text == "*" || peek().text == "/")) {
      const bool multiply = take().text == "*";
      NodePtr right = factor();
      if (!right) return nullptr;
      left = join(multiply ? Formula::Node::Kind::Multiply : Formula::Node::Kind::Divide, std::move(left),
                  std::move(right));
    }
    return left;
  }

  NodePtr factor() {
    const Token& token = take();
    switch (token.kind) {
      case Token::Kind::Number: {
        auto node = std::make_unique<Formula::Node>();
        node->kind = Formula::Node::Kind::Number;
        node->number = std::strtod(token.text.c_str(), nullptr);
        return node;
      }
      case Token::Kind::Reference: {
        auto node = std::make_unique<Formula::Node>();
        node->kind = Formula::Node::Kind::Reference;
        node->id = token.text;
        // Recorded in reading order and once for each occurrence, so "<A>+<A>" lists A twice.
        references_.push_back(token.text);
        return node;
      }
      case Token::Kind::Open: {
        // Each open group costs three nested calls, expression, term and factor. The count drops
        // again when a group ends, so it limits nesting and not the number of groups.
        if (++depth_ > kMaxDepth) return fail("demasiados paréntesis");
        NodePtr inner = expression();
        --depth_;
        if (!inner) return nullptr;
        if (take().kind != Token::Kind::Close) return fail("falta un paréntesis de cierre");
        return inner;
      }
      default:
        return fail("falta un número, un grupo o un paréntesis");
    }
  }

  const std::vector<Token>& tokens_;
  std::vector<std::string>& references_;
  std::size_t at_ = 0;
  int depth_ = 0;
  std::string error_;
};

// Computes the left side before the right and passes the first error up unchanged, so a single
// division by zero makes the whole formula fail.
FormulaResult evaluate_node(const Formula::Node& node, const Formula::Lookup& lookup) {
  using Kind = Formula::Node::Kind;
  switch (node.kind) {
    case Kind::Number:
      return {node.number, 0};
    case Kind::Reference:
      // An empty lookup function is treated like a missing value. A missing group used as a
      // divisor therefore ends in EG_ZERODIV: 5/<X> with no X is 5/0.
      return {lookup ? lookup(node.id).value_or(0.0) : 0.0, 0};
    default:
      break;
  }
  const FormulaResult left = evaluate_node(*node.left, lookup);
  if (!left.ok()) return left;
  const FormulaResult right = evaluate_node(*node.right, lookup);
  if (!right.ok()) return right;
  const double a = *left.value, b = *right.value;
  switch (node.kind) {
    case Kind::Add:
      return {a + b, 0};
    case Kind::Subtract:
      return {a - b, 0};
    case Kind::Multiply:
      return {a * b, 0};
    default:
      // Tested before dividing, because floating-point division would give infinity or NaN instead
      // of an error.
      if (b == 0) return {std::nullopt, xb::EG_ZERODIV};
      return {a / b, 0};
  }
}

}  // namespace

Formula::Formula(std::string_view text) {
  std::vector<Token> tokens;
  if (!tokenize(text, tokens, error_)) return;
  root_ = Parser(tokens, references_).parse(error_);
  // References are noted while parsing, so "<A>+" has already recorded A when it fails; a formula
  // without a tree must list none.
  if (!root_) references_.clear();
}

// These members are defined here because unique_ptr needs the complete Node to destroy it, and the
// header only declares it.
Formula::~Formula() = default;
Formula::Formula(Formula&&) noexcept = default;
Formula& Formula::operator=(Formula&&) noexcept = default;

FormulaResult Formula::evaluate(const Lookup& lookup) const {
  // Covers a formula that was moved from as well as one that failed to parse, since both have no
  // tree.
  if (!root_) return {std::nullopt, xb::EG_SYNTAX};
  return evaluate_node(*root_, lookup);
}

}  // namespace cashflow
