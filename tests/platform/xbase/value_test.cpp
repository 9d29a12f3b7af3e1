/*
 * Checks the dynamic value type: its kinds and emptiness, shared arrays, comparisons, callable
 * blocks and the error types. Copying an array value shares its elements, and clone makes an
 * independent copy with nested arrays included. Comparing texts depends on the session's exact
 * setting, except through exact_equal, so the tests switch that setting in place. Using a value as
 * the wrong kind throws Error.
 */
#include "platform/xbase/value.h"

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"

namespace xb {
namespace {

class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_settings(); }
};

// Empty means the blank state of each kind: zero, false, white space including line ends, and no
// elements. An array that holds one nil value is not empty, since its elements aren't looked into.
TEST_F(ValueTest, KindsEmptyAndLength) {
  struct Case {
    Value v;
    char valtype;
    bool empty;
  } cases[] = {
      {Value(), 'U', true},
      {Value(false), 'L', true},
      {Value(true), 'L', false},
      {Value(0), 'N', true},
      {Value(-0.5), 'N', false},
      {Value("  \r\n\t"), 'C', true},
      {Value(" x"), 'C', false},
      {Value(Date{}), 'D', true},
      {Value(make_date(2026, 1, 1)), 'D', false},
      {Value::new_array(), 'A', true},
      {Value::new_array({Value()}), 'A', false},
      {Value(Block([](const Args&) { return Value(); })), 'B', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.valtype);
    EXPECT_EQ(c.v.valtype(), c.valtype);
    EXPECT_EQ(is_empty(c.v), c.empty);
  }
  EXPECT_EQ(len(Value("abc")), 3u);
  EXPECT_EQ(len(Value::new_array(4)), 4u);
  EXPECT_THROW(len(Value(3)), Error);
  EXPECT_THROW(Value(3).text(), Error);
}

TEST_F(ValueTest, ArraysAreSharedAndCloneCopiesDeeply) {
  Value inner = Value::new_array({Value(1)});
  Value a = Value::new_array({Value("x"), inner});
  // Array positions start at 1, so a[0] throws just like a[3] past the end.
  Value b = a;  // shares
  b[1] = Value("y");
  EXPECT_EQ(a[1].text(), "y");
  Value c = clone(a);
  // Writes into the nested array of the copy; a shallow copy would change inner as well.
  c[2][1] = Value(99);
  EXPECT_EQ(inner[1].number(), 1);
  EXPECT_TRUE(exact_equal(a, b));
  EXPECT_FALSE(exact_equal(a, c));
  EXPECT_THROW(a[3], Error);
  EXPECT_THROW(a[0], Error);
}

TEST_F(ValueTest, TextComparisonFollowsExactSetting) {
  struct Case {
    const char* left;
    const char* right;
    bool equal_off, equal_on;
  } cases[] = {
      {"ABC", "AB", true, false},   // up to the right operand's length
      {"AB", "ABC", false, false},
      {"ABC", "", true, false},
      {"AB  ", "AB", true, true},   // trailing blanks do not count with exact on
      {"AB", "AB  ", false, true},
      {"ab", "AB", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + "|" + c.right);
    settings().exact = false;
    EXPECT_EQ(equal(Value(c.left), Value(c.right)), c.equal_off);
    settings().exact = true;
    EXPECT_EQ(equal(Value(c.left), Value(c.right)), c.equal_on);
    // Must hold under both settings, as it is checked while exact is on.
    EXPECT_EQ(exact_equal(Value(c.left), Value(c.right)), std::string(c.left) == c.right);
  }
  // The loop leaves exact on, and the prefix rule below needs it off.
  settings().exact = false;
  EXPECT_LT(compare(Value("AB"), Value("ABC")), 0);
  // Not symmetric: "ABC" against "AB" is equal, yet "AB" against "ABC" is less. With exact off
  // this is no consistent order for sorting.
  EXPECT_EQ(compare(Value("ABC"), Value("AB")), 0);
  // "ñ" is byte 241 and "z" 122, so bytes must compare as unsigned; as signed chars the order
  // would flip.
  EXPECT_GT(compare(Value("ñ"), Value("z")), 0);  // byte order of code page 1252
}

TEST_F(ValueTest, OtherKindsNilAndMismatches) {
  EXPECT_LT(compare(Value(Date{}), Value(make_date(1900, 1, 1))), 0);
  EXPECT_TRUE(equal(Value(Date{}), Value(ctod(""))));
  EXPECT_LT(compare(Value(false), Value(true)), 0);
  EXPECT_TRUE(equal(Value(), Value()));
  EXPECT_FALSE(equal(Value(), Value(0)));
  EXPECT_FALSE(exact_equal(Value(""), Value()));
  // Nil may be tested for equality with any kind shown here, but a number against a text is an
  // argument error that carries both operands.
  try {
    equal(Value(1), Value("1"));
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.gen_code, EG_ARG);
    EXPECT_EQ(e.subsystem, "BASE");
    EXPECT_EQ(e.operation, "=");
    EXPECT_EQ(e.args.size(), 2u);
  }
  EXPECT_THROW(compare(Value(), Value()), Error);
  EXPECT_THROW(compare(Value::new_array(), Value::new_array()), Error);
}

TEST_F(ValueTest, CallbacksAndErrors) {
  Value block = Block([](const Args& args) { return Value(args.at(0).number() * 2); });
  EXPECT_EQ(block.call({Value(21)}).number(), 42);
  EXPECT_THROW(Value(1).call(), Error);
  try {
    throw Break(Value("salir"));
  } catch (const Break& b) {
    EXPECT_EQ(b.value.text(), "salir");
  }
  Error e(EG_OPEN, "DBFCDX", 1001, "DBUSEAREA", "Open error");
  e.filename = "CHEQUES.DBF";
  e.os_code = 32;
  // The file name was set after construction and still appears, so the message reflects the fields
  // as they stand now. The system code is not part of it.
  EXPECT_STREQ(e.what(), "DBFCDX/1001  Open error: DBUSEAREA (CHEQUES.DBF)");
}

}  // namespace
}  // namespace xb
