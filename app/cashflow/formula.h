#pragma once
// The formula language of the cash-flow report lines: numbers (digits and "."), the operators
// "+ - * /", parentheses and group references written "<ID>". A formula is tokenized and parsed
// here into a small tree of its own and evaluated over the values of the referenced groups;
// nothing of its text is ever handed to the runtime's expression compiler, so a stored formula
// cannot run code and an ID cannot break out of anything. Whatever is not of the language
// (a call, a quote, a stray ">") is a syntax error.
//
// The formula box of the item editor is built token by token; `append_formula_token` keeps the
// editor's rules against the last character already present and answers the message of a
// refused token, leaving the text as it was.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cashflow {

// Width of an item's ID (`DET_FLUJ.ID`); references compare padded to it.
inline constexpr int kIdWidth = 10;
// The ID written for a reference to a group that no longer has one.
inline constexpr char kRetiredId[] = "????";

enum class FormulaToken { Number, Operator, Open, Close, Reference };

// Appends `text` (a number's digits, one operator, "(", ")", or a whole "<ID>") as a token of
// `kind` when the rules allow it; answers "" then, else the message and leaves `formula` alone.
std::string append_formula_token(std::string& formula, FormulaToken kind, std::string_view text);
// "Borrar": removes the last token, a whole reference, a whole number or one character.
void remove_last_formula_token(std::string& formula);
// The number of the editor's number box as a token: digits and a point, at most two decimals
// with trailing zeros dropped ("1500", "0.25"); empty for a negative number, which the
// language has no way to write.
std::string formula_number_text(double value);

// Whether `id` may serve as an ID: no "<", ">" or quotes, which would break the references.
bool valid_formula_id(std::string_view id);
// Every reference to `old_id` (compared padded to the ID width) rewritten to `new_id`; an
// empty ID on either side is written "????". Works on any text, parsed or not.
std::string rename_formula_reference(std::string_view formula, std::string_view old_id, std::string_view new_id);

// How an evaluation ended.
struct FormulaResult {
  std::optional<double> value;  // none when it could not be computed
  int error = 0;                // 0, or the runtime's generic code (EG_SYNTAX, EG_ZERODIV)
  bool ok() const { return error == 0; }
};

// A parsed formula. The value of a reference comes from `Lookup` with the reference's text
// (between the brackets, as written); a missing value counts as 0.
class Formula {
 public:
  using Lookup = std::function<std::optional<double>(const std::string& id)>;

  // Parses `text`; a text outside the language gives a formula whose `syntax_ok()` is false.
  explicit Formula(std::string_view text);
  ~Formula();
  Formula(Formula&&) noexcept;
  Formula& operator=(Formula&&) noexcept;

  bool syntax_ok() const { return root_ != nullptr; }
  // Where the text left the language, for the developer (the user sees the check's list).
  const std::string& syntax_error() const { return error_; }
  // The IDs referenced, left to right.
  const std::vector<std::string>& references() const { return references_; }
  // EG_SYNTAX for a text outside the language; EG_ZERODIV when a divisor is 0.
  FormulaResult evaluate(const Lookup& lookup) const;

  struct Node;

 private:
  std::unique_ptr<Node> root_;
  std::string error_;
  std::vector<std::string> references_;
};

}  // namespace cashflow
