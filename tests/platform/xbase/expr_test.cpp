/*
 * Compiles xBase expressions against a small in-memory record and checks their values, types,
 * lengths and errors. The compiler asks the record to resolve each name and gets back a binding
 * with an accessor, the type and the width. Evaluation then reads through the accessor, so a
 * compiled expression follows later changes to the record. Names, syntax and known types are
 * checked while compiling; what depends on values shows up only in evaluation. Session settings
 * are shared, so the fixture resets them before each test.
 */
#include "platform/xbase/expr.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"

namespace xb {
namespace {

// A record of named values the expressions read through accessors.
class Record : public Resolver {
 public:
  struct Field {
    Binding binding;
    Value value;
  };

  // The accessor keeps a pointer to this record and the field's name, not the value. The record
  // must therefore outlive the expressions compiled against it and stay at the same address.
  void define(const std::string& name, Type type, int width, int decimals, Value v) {
    auto accessor = std::make_shared<FieldAccessor>(this, name);
    fields_[name] = Field{Binding{accessor, type, width, decimals}, std::move(v)};
  }
  // Changes only the value and leaves type and width as defined. at() throws for a name that was
  // never defined, so a misspelt field fails the test instead of adding one.
  void set(const std::string& name, Value v) { fields_.at(name).value = std::move(v); }

  // An empty alias or one of the three listed here finds the field. Any other alias, or an unknown
  // name, gives nullopt, which the compiler reports as EG_NOVAR. Names are compared exactly, so a
  // test must write them in capitals.
  std::optional<Binding> resolve(std::string_view alias, std::string_view name) const override {
    if (!alias.empty() && alias != "CHEQUES" && alias != "FIELD" && alias != "3")
      return std::nullopt;
    auto it = fields_.find(std::string(name));
    if (it == fields_.end()) return std::nullopt;
    return it->second.binding;
  }

 private:
  struct FieldAccessor : Accessor {
    const Record* record;
    std::string name;
    FieldAccessor(const Record* r, std::string n) : record(r), name(std::move(n)) {}
    // The lookup runs on each read, which is what makes a later set() visible to an expression
    // that is already compiled.
    Value get() const override { return record->fields_.at(name).value; }
  };
  std::map<std::string, Field> fields_;
};

class ExprTest : public ::testing::Test {
 protected:
  // CUENTA is declared 20 wide but holds only five characters. Functions work on the value, so LEN
  // gives 5, and the index key test has to pad it first.
  void SetUp() override {
    reset_settings();
    record.define("NEGOCIO", Type::Text, 3, 0, Value("001"));
    record.define("BANCO", Type::Text, 3, 0, Value("BN "));
    record.define("CUENTA", Type::Text, 20, 0, Value("12345"));
    record.define("FECHA", Type::Date, 8, 0, Value(make_date(2026, 2, 28)));
    record.define("IMPORTE", Type::Number, 14, 2, Value::make_number(1234.5, 14, 2));
    record.define("ANULADO", Type::Logical, 1, 0, Value(false));
  }
  Record record;
};

TEST_F(ExprTest, IndexKeyHasFixedLengthAndValue) {
  record.set("CUENTA", Value("12345" + std::string(15, ' ')));
  Expression key = compile("NEGOCIO+BANCO+CUENTA+DTOS(FECHA)", record);
  EXPECT_EQ(key.result_type(), Type::Text);
  // The length is known before evaluation and comes from the declared widths, not from the current
  // values.
  EXPECT_EQ(key.result_length(), 3 + 3 + 20 + 8);
  std::string out;
  key.evaluate_text(out);
  EXPECT_EQ(out, "001BN 12345               20260228");
  record.set("FECHA", Value(Date{}));
  key.evaluate_text(out);
  // The date starts at offset 26, after 3 + 3 + 20 characters. An empty date still fills its eight
  // places, which keeps the key length fixed. Exactly eight blanks from there also show that the
  // second call replaced the buffer and did not append to it.
  EXPECT_EQ(out.substr(26), "        ");
}

// Several results depend on rules that differ from other languages. Powers group to the left, so
// 2**3**2 is 8 squared, and unary minus binds tighter than ^, so -2^2 is 4. Text minus text moves
// the trailing blanks of the left side to the end. A negative SUBSTR length gives empty text. The
// sum with AT, RAT and MOD is 3 + 5 + 2, because MOD(-7, 3) takes the sign of the divisor.
TEST_F(ExprTest, ComputesHandCheckedResults) {
  struct Case {
    const char* text;
    Value expected;
  } cases[] = {
      {"1+2*3", Value(7)},
      {"(1+2)*3", Value(9)},
      {"2**3**2", Value(64)},  // left to right
      {"-2^2", Value(4)},
      {"7%3", Value(1)},
      {"IMPORTE*2", Value(2469.0)},
      {"'ab'+\"cd\"", Value("abcd")},
      {"'ab  '-'cd'", Value("abcd  ")},
      {"'BN' $ BANCO", Value(true)},
      {"BANCO = 'BN'", Value(true)},
      {"BANCO == 'BN'", Value(false)},
      {"BANCO <> 'BN'", Value(false)},
      {".NOT. ANULADO .AND. IMPORTE > 1000", Value(true)},
      {"!ANULADO .and. .f. .or. .T.", Value(true)},
      {"IIF(ANULADO, 'A', 'V')", Value("V")},
      {"FECHA + 1", Value(make_date(2026, 3, 1))},
      {"FECHA - CTOD('01/01/26')", Value(58)},
      {"STR(IMPORTE)", Value("       1234.50")},
      {"STR(IMPORTE, 10, 1)", Value("    1234.5")},
      {"SUBSTR(CUENTA, 2, 3)", Value("234")},
      {"SUBSTR(CUENTA, 2, -1) + '|' + SUBSTR(CUENTA, 4)", Value("|45")},
      {"UPPER('año')", Value("AÑO")},
      {"CHEQUES->NEGOCIO + FIELD->BANCO", Value("001BN ")},
      {"NIL = NIL", Value(true)},
      {"EMPTY(CTOD(''))", Value(true)},
      {"STRZERO(YEAR(FECHA) % 100, 2) + STR(MONTH(FECHA)) + STR(YEAR(FECHA))",
       Value("26  2 2026")},
      {"DTOC(STOD('20240229')) + ' ' + CMONTH(FECHA)", Value("29/02/24 Febrero")},
      {"PADL(ALLTRIM(STR(ROUND(2.675, 2), 10, 2)), 6, '*')", Value("**2.68")},
      {"VALTYPE(FECHA) + VALTYPE(NIL) + STR(LEN(CUENTA), 2)", Value("DU 5")},
      {"AT('3', CUENTA) + RAT('5', CUENTA) + MOD(-7, 3)", Value(10)},
      {"MAX(FECHA, CTOD('01/03/26')) - MIN(FECHA, CTOD('01/03/26'))", Value(1)},
      {"MEMOLINE('uno dos tres', 7, 2)", Value("tres   ")},
      {"STRTRAN(STUFF('abc', 2, 1, 'XX'), 'X', '-')", Value("a--c")},
      {"IIF(ISDIGIT(CUENTA) .AND. !ISALPHA(CUENTA), UPPER(LOWER('ÑA')), 'no')", Value("ÑA")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Value got = compile(c.text, record).evaluate();
    // The type is asserted first, so that a wrong kind stops the test before the values are
    // compared.
    ASSERT_EQ(got.type(), c.expected.type());
    EXPECT_TRUE(exact_equal(got, c.expected)) << to_display(got);
  }
}

TEST_F(ExprTest, MalformedInputsGiveClearErrors) {
  struct Case {
    const char* text;
    int gen_code;
    const char* mentions;
  } cases[] = {
      {"", EG_SYNTAX, "empty"},
      {"1 +", EG_SYNTAX, "end"},
      {"(1", EG_SYNTAX, "')'"},
      {"'abc", EG_SYNTAX, "unterminated"},
      {"1 2", EG_SYNTAX, "position 3"},
      {"NOSUCH + 1", EG_NOVAR, "NOSUCH"},
      {"OTRA->BANCO", EG_NOVAR, "OTRA->BANCO"},
      {"SYSTEM('rm')", EG_NOFUNC, "SYSTEM"},
      {"BANCO + 1", EG_ARG, "+"},
      {"IMPORTE .AND. ANULADO", EG_ARG, ".AND."},
      {"SUBSTR('a')", EG_ARG, "SUBSTR"},
      {"FECHA < 'x'", EG_ARG, "<"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // Only compile is called, so each of these errors must appear before anything is evaluated.
      // That includes wrong operand types, which the compiler knows from the bindings.
      compile(c.text, record);
      ADD_FAILURE() << "compiled";
    } catch (const Error& e) {
      EXPECT_EQ(e.gen_code, c.gen_code);
      EXPECT_NE(e.description.find(c.mentions), std::string::npos) << e.description;
    }
  }
}

TEST_F(ExprTest, RunTimeErrorsThrowErrorObjects) {
  // This must compile without error: the divisor is 0 only through the field's value, which is
  // read in evaluation.
  Expression division = compile("IMPORTE / (IMPORTE - IMPORTE)", record);
  try {
    division.evaluate();
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.gen_code, EG_ZERODIV);
  }
  // The kind is known only when the function runs.
  Expression mixed = compile("MAX(IMPORTE, FECHA)", record);
  EXPECT_THROW(mixed.evaluate(), Error);
}

TEST_F(ExprTest, RegisteredFunctionsOnly) {
  FunctionTable table = FunctionTable::standard();
  int recno = 7;
  // The function is added to a local copy of the standard table, so the last check still finds
  // RECNO unknown there. The lambda captures recno by reference, and changing it to 42 shows
  // without compiling again.
  table.add("RECNO", 0, 0, Type::Number, [&](std::span<const Value>) {
    return Value::make_number(recno, 7, 0);
  });
  Expression e = compile("STR(RECNO()) + NEGOCIO", record, table);
  // STR gives the 7 places of the number's own width, and NEGOCIO adds 3.
  EXPECT_EQ(e.result_length(), 10);
  recno = 42;
  EXPECT_EQ(e.evaluate().text(), "     42001");
  EXPECT_THROW(compile("RECNO()", record, FunctionTable::standard()), Error);
}

TEST_F(ExprTest, GridCellBlockWithWorkAreaAlias) {
  // A grid column: the work area's number as STR shows it, "->", the field.
  const Block cell = compile_block("{||TRANSFORM(         3->IMPORTE,'999,999.99')}", record);
  // The picture is 10 characters wide, so "1,234.50" gets two blanks in front. The block takes no
  // arguments and reads the field at each call, which is why the value set next appears without a
  // new block.
  EXPECT_EQ(cell({}).text(), "  1,234.50");
  record.set("IMPORTE", Value::make_number(-0.5, 14, 2));
  EXPECT_EQ(cell({}).text(), "     -0.50");
  EXPECT_THROW(compile_block("{|x| x + 1}", record), Error);
  EXPECT_THROW(compile("4->IMPORTE", record), Error);
}

TEST_F(ExprTest, ExactComparisonSetting) {
  Expression e = compile("CUENTA = '123'", record);
  EXPECT_TRUE(e.evaluate_logical());
  // The setting is read in evaluation: the same compiled expression changes its answer. With exact
  // off, the comparison goes only as far as the right side, so "12345" equals "123".
  settings().exact = true;
  EXPECT_FALSE(e.evaluate_logical());
  EXPECT_TRUE(compile("'123  ' = '123'", record).evaluate_logical());  // trailing blanks aside
}

}  // namespace
}  // namespace xb
