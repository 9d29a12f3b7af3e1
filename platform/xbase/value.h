#pragma once
// xb::Value: the dynamic value of the runtime (table fields, mixed arrays, callback arguments,
// grid cells, evaluated expressions).

#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace xb {

// Kind of a value; valtype() gives its one-letter code.
enum class Type : std::uint8_t { Nil, Logical, Number, Text, Date, Array, Block, Object };

// A calendar date as a Julian day number; day 0 is the empty date.
struct Date {
  std::int32_t day = 0;

  constexpr Date() = default;
  constexpr explicit Date(std::int32_t julian_day) : day(julian_day) {}
  // True for the empty date.
  constexpr bool empty() const { return day == 0; }
  constexpr auto operator<=>(const Date&) const = default;
};

class Value;
// Elements of an array value.
using Array = std::vector<Value>;
// Arrays are shared by reference: copying a Value copies the reference.
using ArrayRef = std::shared_ptr<Array>;
// Arguments of a callback.
using Args = std::vector<Value>;
// A callback (code block): called with values, returns a value.
using Block = std::function<Value(const Args&)>;

// Base of the objects a value can refer to.
class Object {
 public:
  virtual ~Object() = default;
  // Name of the object's class, as the program knows it.
  virtual std::string class_name() const = 0;
};
using ObjectRef = std::shared_ptr<Object>;

// A number with its display hints: width 0 means the default width, decimals -1 means the
// session's decimals.
struct Number {
  double value = 0;
  std::int16_t width = 0;
  std::int16_t decimals = 0;
};

class Value {
 public:
  // NIL.
  Value() = default;
  Value(std::nullptr_t) {}
  // Only a real bool makes a logical (no pointer or lambda slips in through bool).
  template <std::same_as<bool> B>
  Value(B b) : v_(bool(b)) {}
  // Whole numbers show without decimals.
  Value(int n) : v_(Number{double(n), 0, 0}) {}
  Value(long n) : v_(Number{double(n), 0, 0}) {}
  Value(long long n) : v_(Number{double(n), 0, 0}) {}
  Value(unsigned n) : v_(Number{double(n), 0, 0}) {}
  Value(unsigned long n) : v_(Number{double(n), 0, 0}) {}
  Value(unsigned long long n) : v_(Number{double(n), 0, 0}) {}
  // A computed number shows with the session's decimals.
  Value(double n) : v_(Number{n, 0, -1}) {}
  Value(Number n) : v_(n) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(Date d) : v_(d) {}
  Value(ArrayRef a);  // a null reference gives an empty array
  Value(Block b) : v_(std::move(b)) {}
  Value(ObjectRef o) : v_(std::move(o)) {}

  // A number with explicit display width and decimals (a field N(width,decimals)).
  static Value make_number(double n, int width, int decimals);
  // A new array of n NIL elements.
  static Value new_array(std::size_t n = 0);
  // A new array holding the given elements.
  static Value new_array(std::initializer_list<Value> elements);

  // Kind of the value.
  Type type() const { return Type(v_.index()); }
  // VALTYPE(): "U", "L", "N", "C", "D", "A", "B" or "O".
  char valtype() const;
  bool is_nil() const { return type() == Type::Nil; }
  bool is_logical() const { return type() == Type::Logical; }
  bool is_number() const { return type() == Type::Number; }
  bool is_text() const { return type() == Type::Text; }
  bool is_date() const { return type() == Type::Date; }
  bool is_array() const { return type() == Type::Array; }
  bool is_block() const { return type() == Type::Block; }
  bool is_object() const { return type() == Type::Object; }

  // Accessors; each throws xb::Error (EG_ARG) when the value is of another kind.
  bool logical() const;
  double number() const;
  const Number& number_info() const;
  const std::string& text() const;
  std::string& text();
  Date date() const;
  const ArrayRef& array() const;
  const Block& block() const;
  const ObjectRef& object() const;

  // Accessors that give a fallback instead of throwing.
  bool logical_or(bool fallback) const;
  double number_or(double fallback) const;
  std::string text_or(std::string_view fallback) const;
  Date date_or(Date fallback) const;

  // Array element access, 1-based as in the runtime; throws EG_BOUND out of range.
  Value& operator[](std::size_t one_based) const;

  // Calls a callback value; throws EG_ARG when the value is not a callback.
  Value call(const Args& args = {}) const;

 private:
  std::variant<std::monostate, bool, Number, std::string, Date, ArrayRef, Block, ObjectRef> v_;
};

// Deep copy (arrays are copied element by element, recursively; other kinds as they are).
Value clone(const Value& v);

// EMPTY(): NIL, .F., 0, blank text, the empty date, an empty array.
bool is_empty(const Value& v);

// LEN(): length of a text or number of elements of an array; throws EG_ARG otherwise.
std::size_t len(const Value& v);

// `=`: texts compare up to the right operand's length unless exact comparison is on; NIL equals
// only NIL; mixed kinds throw EG_ARG.
bool equal(const Value& a, const Value& b);

// `==`: exact equality (texts byte for byte, arrays by identity).
bool exact_equal(const Value& a, const Value& b);

// Ordering for `<`, `<=`, `>`, `>=` (texts under the same rule as `=`); negative, 0, positive.
// Mixed kinds, NIL, arrays, callbacks and objects throw EG_ARG with the operator's sub-code.
int compare(const Value& a, const Value& b, int sub_code = 1073, const char* op = "<");

// Text comparison under the `=` rule; exact selects the strict form (trailing blanks ignored).
int compare_text(std::string_view a, std::string_view b, bool exact);

// Readable form for messages and logs ("NIL", ".T.", numbers as STR, dates in session format).
std::string to_display(const Value& v);

}  // namespace xb
