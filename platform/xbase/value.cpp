/*
 * Implements the runtime's dynamic value as checked access to a variant, plus the copying,
 * comparing and display built on it. Accessors return the held alternative or end in wrong_kind,
 * which throws; the _or forms return their fallback instead. Both equality functions settle NIL,
 * arrays and objects themselves and leave numbers, dates and logicals to compare, which also
 * orders texts through compare_text under the session's exact setting. Copies of an array value
 * share one Array until clone separates them.
 */
#include "platform/xbase/value.h"

#include <algorithm>
#include <cstring>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/settings.h"

namespace xb {

namespace {

// Being noreturn, it lets the accessors end without a return after the call. The offending value
// travels in the error's args.
[[noreturn]] void wrong_kind(const Value& v, const char* wanted) {
  Error e(EG_ARG, "BASE", 1001, wanted, gen_code_text(EG_ARG));
  e.args = {v};
  throw e;
}

}  // namespace

Value::Value(ArrayRef a) : v_(a ? std::move(a) : std::make_shared<Array>()) {}

// Both hints are clamped before they are narrowed to 16 bits: a width of 2000 becomes 1024, and
// decimals of -1 survive as the mark for the session's decimals.
Value Value::make_number(double n, int width, int decimals) {
  return Number{n, std::int16_t(std::clamp(width, 0, 1024)),
                std::int16_t(std::clamp(decimals, -1, 15))};
}

Value Value::new_array(std::size_t n) { return Value(std::make_shared<Array>(n)); }

Value Value::new_array(std::initializer_list<Value> elements) {
  return Value(std::make_shared<Array>(elements));
}

char Value::valtype() const {
  // The codes follow the order of the variant's alternatives, as the Type enum does; a new kind
  // needs the same place in all three.
  static const char codes[] = {'U', 'L', 'N', 'C', 'D', 'A', 'B', 'O'};
  return codes[v_.index()];
}

bool Value::logical() const {
  if (auto p = std::get_if<bool>(&v_)) return *p;
  wrong_kind(*this, "logical");
}

double Value::number() const { return number_info().value; }

const Number& Value::number_info() const {
  if (auto p = std::get_if<Number>(&v_)) return *p;
  wrong_kind(*this, "number");
}

const std::string& Value::text() const {
  if (auto p = std::get_if<std::string>(&v_)) return *p;
  wrong_kind(*this, "text");
}

std::string& Value::text() {
  if (auto p = std::get_if<std::string>(&v_)) return *p;
  wrong_kind(*this, "text");
}

Date Value::date() const {
  if (auto p = std::get_if<Date>(&v_)) return *p;
  wrong_kind(*this, "date");
}

const ArrayRef& Value::array() const {
  if (auto p = std::get_if<ArrayRef>(&v_)) return *p;
  wrong_kind(*this, "array");
}

const Block& Value::block() const {
  if (auto p = std::get_if<Block>(&v_)) return *p;
  wrong_kind(*this, "block");
}

const ObjectRef& Value::object() const {
  if (auto p = std::get_if<ObjectRef>(&v_)) return *p;
  wrong_kind(*this, "object");
}

bool Value::logical_or(bool fallback) const {
  auto p = std::get_if<bool>(&v_);
  return p ? *p : fallback;
}

double Value::number_or(double fallback) const {
  auto p = std::get_if<Number>(&v_);
  return p ? p->value : fallback;
}

std::string Value::text_or(std::string_view fallback) const {
  auto p = std::get_if<std::string>(&v_);
  return p ? *p : std::string(fallback);
}

Date Value::date_or(Date fallback) const {
  auto p = std::get_if<Date>(&v_);
  return p ? *p : fallback;
}

// Const, yet it hands out a writable element, because the elements belong to the shared array: a
// write shows through each Value that refers to it. The reference lasts only until the array
// reallocates.
Value& Value::operator[](std::size_t one_based) const {
  Array& a = *array();
  if (one_based < 1 || one_based > a.size()) {
    Error e(EG_BOUND, "BASE", 1132, "array access", gen_code_text(EG_BOUND));
    e.args = {*this, Value(one_based)};
    throw e;
  }
  return a[one_based - 1];
}

Value Value::call(const Args& args) const {
  const Block& b = block();
  // Calling an empty std::function would throw bad_function_call, so it is reported as a wrong
  // kind instead.
  if (!b) wrong_kind(*this, "block");
  return b(args);
}

Value clone(const Value& v) {
  if (!v.is_array()) return v;
  auto copy = std::make_shared<Array>();
  copy->reserve(v.array()->size());
  // Inner arrays are cloned too; one that is referenced twice comes out as two separate copies.
  for (const Value& e : *v.array()) copy->push_back(clone(e));
  return Value(std::move(copy));
}

bool is_empty(const Value& v) {
  switch (v.type()) {
    case Type::Nil: return true;
    case Type::Logical: return !v.logical();
    case Type::Number: return v.number() == 0;
    case Type::Text: {
      for (char c : v.text())
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
      return true;
    }
    case Type::Date: return v.date().empty();
    case Type::Array: return v.array()->empty();
    case Type::Block: return !v.block();
    case Type::Object: return !v.object();
  }
  return true;
}

std::size_t len(const Value& v) {
  if (v.is_text()) return v.text().size();
  if (v.is_array()) return v.array()->size();
  throw_argument_error(1111, "LEN", {v});
}

int compare_text(std::string_view a, std::string_view b, bool exact) {
  const std::size_t common = std::min(a.size(), b.size());
  if (common) {
    const int c = std::memcmp(a.data(), b.data(), common);
    if (c) return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // "ABC" against "AB" gives 0 but "AB" against "ABC" gives -1, so swapping the operands changes
  // the answer. An empty right operand matches any text.
  if (!exact) {
    // The right operand decides the length compared; a shorter left text sorts first.
    return a.size() > b.size() ? 0 : -1;
  }
  // Exact: the longer text's tail compares against blanks.
  const std::string_view tail = a.size() > b.size() ? a.substr(common) : b.substr(common);
  // The answer when the tail sorts above a blank: "AB" against "ABC" gives -1. A tail below the
  // blank flips it, so "AB" followed by a tab also sorts before "AB".
  const int sign = a.size() > b.size() ? 1 : -1;
  for (unsigned char c : tail)
    if (c != ' ') return c < ' ' ? -sign : sign;
  return 0;
}

int compare(const Value& a, const Value& b, int sub_code, const char* op) {
  if (a.type() == b.type()) {
    switch (a.type()) {
      case Type::Logical: return int(a.logical()) - int(b.logical());
      case Type::Number: {
        const double x = a.number(), y = b.number();
        return x < y ? -1 : x > y ? 1 : 0;
      }
      case Type::Text: return compare_text(a.text(), b.text(), settings().exact);
      case Type::Date: return a.date().day < b.date().day ? -1 : a.date().day > b.date().day;
      default: break;
    }
  }
  throw_argument_error(sub_code, op, {a, b});
}

bool equal(const Value& a, const Value& b) {
  // NIL must be settled first, as compare throws for it even when both sides are NIL.
  if (a.is_nil() || b.is_nil()) return a.is_nil() && b.is_nil();
  if (a.type() == b.type() && a.type() == Type::Array) return a.array() == b.array();
  if (a.type() == b.type() && a.type() == Type::Object) return a.object() == b.object();
  return compare(a, b, 1071, "=") == 0;
}

bool exact_equal(const Value& a, const Value& b) {
  if (a.is_nil() || b.is_nil()) return a.is_nil() && b.is_nil();
  if (a.type() != b.type()) throw_argument_error(1070, "==", {a, b});
  switch (a.type()) {
    // Trailing blanks count here, unlike in compare_text's exact form: "AB" and "AB " differ.
    case Type::Text: return a.text() == b.text();
    case Type::Array: return a.array() == b.array();
    case Type::Object: return a.object() == b.object();
    case Type::Block: throw_argument_error(1070, "==", {a, b});
    default: return compare(a, b, 1070, "==") == 0;
  }
}

std::string to_display(const Value& v) {
  switch (v.type()) {
    case Type::Nil: return "NIL";
    case Type::Logical: return v.logical() ? ".T." : ".F.";
    // Passes the Value rather than its double, so the width and decimals hints go along.
    case Type::Number: return str(v);
    case Type::Text: return v.text();
    case Type::Date: return dtoc(v.date());
    case Type::Array: return "{...}";
    case Type::Block: return "{||...}";
    case Type::Object: return v.object() ? v.object()->class_name() + " Object" : "NIL";
  }
  return "";
}

}  // namespace xb
