// The formula language of the report lines: the editor's token rules against the last character
// present, "Borrar", ID renames, and the parser and evaluator, which accept numbers, the four
// operators, parentheses and references only and never run anything else.
#include "app/cashflow/formula.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/xbase/error.h"

namespace {

using cashflow::FormulaToken;

constexpr char kSyntax[] = "Sintáxis errónea";
constexpr char kBetweenOperators[] = "Sintáxis errónea\rDebe haber un grupo o un número entre operadores";
constexpr char kBetweenNumbers[] = "Sintáxis errónea\rDebe haber un operador entre números";
constexpr char kOperatorFirst[] = "Sintáxis errónea\rNo puede comenzar una fórmula con un operador";
constexpr char kBeforeGroup[] = "Sintáxis errónea\rDebe haber operador antes de un grupo";

TEST(FormulaTest, TokenRulesAgainstTheLastCharacter) {
  const struct {
    const char* formula;
    FormulaToken kind;
    const char* token;
    const char* message;  // "" = appended
  } cases[] = {
      // An operator: never first, never after another one or "(".
      {"", FormulaToken::Operator, "+", kOperatorFirst},
      {"1+", FormulaToken::Operator, "-", kBetweenOperators},
      {"(", FormulaToken::Operator, "*", kSyntax},
      {"1", FormulaToken::Operator, "/", ""},
      {"<A>", FormulaToken::Operator, "+", ""},
      {"(1)", FormulaToken::Operator, "-", ""},
      // A number: not after a number, a reference or ")".
      {"", FormulaToken::Number, "12", ""},
      {"12", FormulaToken::Number, "3", kBetweenNumbers},
      {"<A>", FormulaToken::Number, "3", kSyntax},
      {"(1)", FormulaToken::Number, "3", kSyntax},
      {"1*", FormulaToken::Number, "2.5", ""},
      {"(", FormulaToken::Number, "7", ""},
      // Parentheses: no "(" after ")", no ")" after "(".
      {"(1)", FormulaToken::Open, "(", kSyntax},
      {"(", FormulaToken::Close, ")", kSyntax},
      {"1+", FormulaToken::Open, "(", ""},
      {"(1", FormulaToken::Close, ")", ""},
      // A reference: after an operator or "(" (or first), never after a value.
      {"", FormulaToken::Reference, "<A>", ""},
      {"1+", FormulaToken::Reference, "<A>", ""},
      {"(", FormulaToken::Reference, "<A>", ""},
      {"1", FormulaToken::Reference, "<A>", kBeforeGroup},
      {"<A>", FormulaToken::Reference, "<B>", kBeforeGroup},
      {"(1)", FormulaToken::Reference, "<B>", kBeforeGroup},
      // Trailing blanks of text typed by hand do not hide the last character.
      {"1+  ", FormulaToken::Operator, "+", kBetweenOperators},
      // A token that is not what its kind says is never appended.
      {"1+", FormulaToken::Reference, "<A\">", kSyntax},
      {"1+", FormulaToken::Reference, "<A>B>", kSyntax},
      {"1+", FormulaToken::Number, "1e5", kSyntax},
      {"1+", FormulaToken::Operator, "%", kSyntax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " then " + c.token);
    std::string formula = c.formula;
    EXPECT_EQ(cashflow::append_formula_token(formula, c.kind, c.token), c.message);
    EXPECT_EQ(formula, *c.message ? std::string(c.formula) : std::string(c.formula) + c.token);
  }
}

TEST(FormulaTest, BorrarRemovesTheLastToken) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"<VENTAS>+<COSTOS>", "<VENTAS>+"},
      {"<VENTAS>*125.5", "<VENTAS>*"},
      {"(1+2)", "(1+2"},
      {"1+", "1"},
      {"15", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    std::string formula = c.before;
    cashflow::remove_last_formula_token(formula);
    EXPECT_EQ(formula, c.after);
  }
}

TEST(FormulaTest, NumberBoxText) {
  EXPECT_EQ(cashflow::formula_number_text(1500), "1500");
  EXPECT_EQ(cashflow::formula_number_text(0.25), "0.25");
  EXPECT_EQ(cashflow::formula_number_text(12.5), "12.5");
  EXPECT_EQ(cashflow::formula_number_text(-3), "");
}

TEST(FormulaTest, IdsCannotBreakReferences) {
  for (const char* bad : {"A<B", "A>B", "A\"B", "A'B"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(cashflow::valid_formula_id(bad));
  }
  EXPECT_TRUE(cashflow::valid_formula_id("VENTAS 1"));
}

TEST(FormulaTest, RenameRewritesEveryReferenceToTheId) {
  const struct {
    const char* formula;
    const char* old_id;
    const char* new_id;
    const char* renamed;
  } cases[] = {
      {"<VENTAS>-<COSTOS>+<VENTAS>*2", "VENTAS", "INGRESOS", "<INGRESOS>-<COSTOS>+<INGRESOS>*2"},
      {"<VENTAS>-<VENTAS2>", "VENTAS", "V", "<V>-<VENTAS2>"},     // whole IDs only
      {"<VENTAS>/2", "VENTAS", "", "<\?\?\?\?>/2"},                   // a retired ID
      {"<\?\?\?\?>+1", "", "NUEVO", "<NUEVO>+1"},
      {"<VENTAS", "VENTAS", "X", "<VENTAS"},                      // unclosed text left alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(cashflow::rename_formula_reference(c.formula, c.old_id, c.new_id), c.renamed);
  }
}

TEST(FormulaTest, EvaluatesTheLanguage) {
  const std::map<std::string, std::optional<double>> groups = {
      {"VENTAS", 1000.0}, {"COSTOS", 400.0}, {"CERO", 0.0}, {"VACIO", std::nullopt}};
  const cashflow::Formula::Lookup lookup = [&](const std::string& id) -> std::optional<double> {
    auto found = groups.find(id);
    return found == groups.end() ? std::optional<double>(0.0) : found->second;
  };
  const struct {
    const char* text;
    std::optional<double> value;
    int error;
  } cases[] = {
      {"<VENTAS>-<COSTOS>", 600, 0},
      {"(<VENTAS>-<COSTOS>)/<VENTAS>*100", 60, 0},
      {"<VENTAS>-<COSTOS>*2", 200, 0},          // * before -
      {"10-4-3", 3, 0},                         // left to right
      {"12/4/3", 1, 0},
      {" ( 1 + 2 ) * 3 ", 9, 0},
      {"0.5*<VENTAS>", 500, 0},
      {"<NADIE>+5", 5, 0},                      // unknown ID counts 0
      {"<\?\?\?\?>+5", 5, 0},                       // retired ID
      {"<VACIO>+5", 5, 0},                      // an empty element counts 0
      {"<VENTAS>/<CERO>", std::nullopt, xb::EG_ZERODIV},
      {"<VENTAS>/(1-1)", std::nullopt, xb::EG_ZERODIV},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const cashflow::Formula formula(c.text);
    ASSERT_TRUE(formula.syntax_ok()) << formula.syntax_error();
    const cashflow::FormulaResult result = formula.evaluate(lookup);
    EXPECT_EQ(result.error, c.error);
    ASSERT_EQ(result.value.has_value(), c.value.has_value());
    if (c.value) {
      EXPECT_NEAR(*result.value, *c.value, 1e-9);
    }
  }
}

// Text outside the language, typed into the box by hand or left in the table by another
// program, is a syntax error: it is never evaluated, so no reference is even looked up.
TEST(FormulaTest, InjectedTextIsASyntaxErrorAndRunsNothing) {
  const char* cases[] = {
      "",
      "<VENTAS>+",
      "+<VENTAS>",
      "-5",
      "1++2",
      "(1+2",
      "1+2)",
      "()",
      "2(3)",
      "<VENTAS><COSTOS>",
      "1 2",
      "1..2",
      ".",
      "<VENTAS",
      "<VEN\"TAS>",
      "<VEN'+QOUT('X')+'TAS>",
      "<A>B>",
      "<A<B>",
      "EVAL_FORMPYG(xNegocio,xRoot,xArea,'X',1,xReporte)",
      "QOUT('hola')",
      "RUN('cmd /c del *.*')",
      "<VENTAS>+&(\"1\")",
      "{|| 1}",
      "1;2",
      "1,5",
      "1e3",
      "$1",
      "1 .AND. 2",
      "\"1\"+1",
      "QUIT 1",    // a word beside a valid formula is not skipped
      "1+2 SET",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const cashflow::Formula formula(text);
    EXPECT_FALSE(formula.syntax_ok());
    int lookups = 0;
    const cashflow::FormulaResult result = formula.evaluate([&](const std::string&) -> std::optional<double> {
      ++lookups;
      return 1.0;
    });
    EXPECT_EQ(result.error, xb::EG_SYNTAX);
    EXPECT_FALSE(result.value.has_value());
    EXPECT_EQ(lookups, 0);
  }
}

TEST(FormulaTest, DeepOrLongTextIsRefusedNotRecursedWithoutEnd) {
  EXPECT_FALSE(cashflow::Formula(std::string(5000, '(') + "1" + std::string(5000, ')')).syntax_ok());
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  EXPECT_FALSE(cashflow::Formula(chain).syntax_ok());
  std::string fine = "1";
  for (int i = 0; i < 500; ++i) fine += "+1";
  const cashflow::Formula ok(fine);
  ASSERT_TRUE(ok.syntax_ok());
  EXPECT_EQ(*ok.evaluate(nullptr).value, 501);
}

}  // namespace
