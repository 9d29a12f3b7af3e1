#pragma once
// The expression compiler: an expression held as text is compiled once against a name resolver
// and a function table, then evaluated as often as needed (index keys, FOR conditions, formulas).
//
//   Expression key = compile("NEGOCIO+BANCO+CUENTA+DTOS(FECHA)", work_area_fields);
//   key.result_length();        // 34: the key length on an empty record
//   key.evaluate_text(buffer);  // per record, into a reused buffer
//
// compile() measures the result by evaluating it once with every bound name empty (registered
// functions are called then, so they must tolerate it).

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace xb {

// Reads the current value of a bound name (a field of the current record, a variable).
// Called once per evaluation, so it must be cheap.
class Accessor {
 public:
  virtual ~Accessor() = default;
  // The current value.
  virtual Value get() const = 0;
  // Appends the current value, which must be text, to out; override to skip the temporary.
  virtual void append_text(std::string& out) const;
  // For a date: appends it as DTOS shows it ("YYYYMMDD", blanks when empty) and returns true;
  // false (the default) lets DTOS go through get(). A record buffer that stores dates as eight
  // digits can copy them straight into an index key.
  virtual bool append_date_digits(std::string& out) const;
};

// What a name resolves to: how to read it and what it holds.
struct Binding {
  std::shared_ptr<const Accessor> accessor;
  Type type = Type::Nil;  // Nil when the kind is known only at run time
  int width = 0;          // text length or number width (0 unknown)
  int decimals = 0;       // number decimals
};

// Resolves names at compile time. Names and aliases arrive upper-cased; alias is empty for a
// plain name, "M" for M->name and MEMVAR->name, "FIELD" for FIELD->name, and the work-area
// number as digits for 3->name.
class Resolver {
 public:
  virtual ~Resolver() = default;
  // The binding of alias->name, or nothing when the name is unknown (a compile error).
  virtual std::optional<Binding> resolve(std::string_view alias, std::string_view name) const = 0;
};

// A resolver that knows no names (for expressions of literals and functions only).
const Resolver& no_names();

// A callable function of the function table.
struct Function {
  using Impl = std::function<Value(std::span<const Value> args)>;
  std::string name;                   // upper-case name
  int min_args = 0;
  int max_args = 0;                   // -1: any number
  std::optional<Type> result;         // kind of the result when fixed (compile-time checks)
  Impl impl;
};

// The functions an expression may call; nothing outside it can be reached from a text.
class FunctionTable {
 public:
  // An empty table.
  FunctionTable() = default;
  // Adds or replaces a function.
  void add(Function f);
  // Shorthand for add().
  void add(std::string name, int min_args, int max_args, std::optional<Type> result,
           Function::Impl impl);
  // The function of that name (any case), or null.
  const Function* find(std::string_view name) const;
  // The runtime's own functions (DTOS, STR, SUBSTR, TRANSFORM, ...).
  static const FunctionTable& standard();

 private:
  std::vector<Function> functions_;  // sorted by name
};

// The process-wide table: the standard functions plus those other layers register at start-up
// (the table engine's RECNO(), DELETED(), EOF(), FOUND(), ...).
FunctionTable& global_functions();

struct Node;

// A compiled expression. Copies share the compiled form.
class Expression {
 public:
  Expression() = default;
  // Evaluates against the current state of the bound names; throws xb::Error on a run-time
  // error (type mismatch, division by zero, ...).
  Value evaluate() const;
  // Evaluates a text expression into out (reusing its buffer); throws EG_ARG for another kind.
  void evaluate_text(std::string& out) const;
  // Evaluates a logical expression; throws EG_ARG for another kind.
  bool evaluate_logical() const;

  // Kind of the result when known at compile time (Nil when it depends on run-time values).
  Type result_type() const { return type_; }
  // Length of a text result (the result evaluated with every bound name empty), else 0.
  int result_length() const { return length_; }
  // Width and decimals of a number result, as STR would show it without arguments.
  int result_width() const { return width_; }
  int result_decimals() const { return decimals_; }
  // The source text.
  const std::string& text() const { return text_; }
  // True once compiled.
  bool valid() const { return root_ != nullptr; }

 private:
  friend Expression compile(std::string_view, const Resolver&, const FunctionTable&);
  std::shared_ptr<const Node> root_;
  std::string text_;
  Type type_ = Type::Nil;
  int length_ = 0;
  int width_ = 0;
  int decimals_ = 0;
};

// Compiles text. Throws xb::Error: EG_SYNTAX for a syntax error, EG_NOVAR for an unknown name,
// EG_NOFUNC for an unknown function, EG_ARG for a kind mismatch found at compile time; the
// description names the place.
Expression compile(std::string_view text, const Resolver& names = no_names(),
                   const FunctionTable& functions = global_functions());

// Compiles "{|| expression}" (or a bare expression) into a callback that evaluates it; the
// callback ignores its arguments. Errors as compile().
Block compile_block(std::string_view text, const Resolver& names = no_names(),
                    const FunctionTable& functions = global_functions());

// Compiles and evaluates once (for expressions used a single time).
Value evaluate(std::string_view text, const Resolver& names = no_names(),
               const FunctionTable& functions = global_functions());

}  // namespace xb
