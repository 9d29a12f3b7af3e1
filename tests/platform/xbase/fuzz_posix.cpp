// Randomised inputs for the expression compiler, TRANSFORM and the picture-edit object
// (host build only, where the sanitizers watch). Fixed seed, bounded work: the same cases run
// every time; a failure names the input.

#include <gtest/gtest.h>

#include <random>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/picture_edit.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/transform.h"

namespace xb {
namespace {

// Gives one constant per field, and each call to resolve makes a new accessor that carries its own
// copy of the value. LIBRE is declared Nil, so an expression using it can have a type that is
// unknown until it runs.
class FixedRecord : public Resolver {
 public:
  std::optional<Binding> resolve(std::string_view alias, std::string_view name) const override {
    if (!alias.empty() && alias != "CHEQUES") return std::nullopt;
    struct Field : Accessor {
      Value v;
      explicit Field(Value x) : v(std::move(x)) {}
      Value get() const override { return v; }
    };
    if (name == "NEGOCIO") return Binding{std::make_shared<Field>(Value("001")), Type::Text, 3, 0};
    if (name == "FECHA")
      return Binding{std::make_shared<Field>(Value(make_date(2024, 2, 29))), Type::Date, 8, 0};
    if (name == "IMPORTE")
      return Binding{std::make_shared<Field>(Value::make_number(-12.5, 14, 2)), Type::Number, 14,
                     2};
    if (name == "ANULADO")
      return Binding{std::make_shared<Field>(Value(true)), Type::Logical, 1, 0};
    if (name == "LIBRE") return Binding{std::make_shared<Field>(Value()), Type::Nil, 0, 0};
    return std::nullopt;
  }
};

// Mutates text with pieces that the grammar knows, so that many mutants get deep.
std::string mutate(std::string s, std::mt19937& rng) {
  static const char* const pieces[] = {
      "(", ")", ",", "+", "-", "*", "/", "%", "**", "^", "$", "=", "==", "!=", "<>", "#", "<",
      ">", "<=", ">=", ".AND.", ".OR.", ".NOT.", "!", ".T.", ".F.", "NIL", "'x'", "\"",
      "'", "0", "9", "1.5", ".", "->", "NEGOCIO", "FECHA", "IMPORTE", "ANULADO", "LIBRE",
      "CHEQUES->", "3->", "IIF(", "STR(", "SUBSTR(", "DTOS(", "CTOD(", "TRANSFORM(", "PADR(",
      "REPLICATE(", "SPACE(", "VAL(", "MAX(", "ROUND(", "MOD(", "STRTRAN(", "STUFF(",
      "MEMOLINE(", "UPPER(", "EMPTY(", "\xF1", "\x01", " ", "1e300", "-1", "99999999"};
  std::uniform_int_distribution<int> op(0, 3);
  const int rounds = 1 + int(rng() % 2);
  for (int r = 0; r < rounds; ++r) {
    // The position runs from 0 to the length inclusive, so a piece can also go at the very end.
    // Erasing and overwriting need an existing character, hence the cut to size - 1 and the checks
    // for empty text below.
    const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (op(rng)) {
      case 0: s.insert(at, pieces[rng() % std::size(pieces)]); break;
      case 1:
        // Removes one to three characters; erase stops by itself at the end of the text.
        if (!s.empty()) s.erase(std::min(at, s.size() - 1), 1 + rng() % 3);
        break;
      case 2:
        // Any byte value can appear, including zero and those above 127, which the scanner has to
        // reject or carry without misreading them.
        if (!s.empty()) s[std::min(at, s.size() - 1)] = char(rng() % 256);
        break;
      default:
        // Copies one to eight characters of the text to another place in it, which gives repeated
        // operators and misplaced operands.
        if (!s.empty() && s.size() < 400) s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 8));
    }
  }
  return s;
}

TEST(FuzzTest, ExpressionCompilerNeverCrashes) {
  reset_settings();
  const FixedRecord record;
  const std::vector<std::string> seeds = {
      "NEGOCIO+DTOS(FECHA)+STR(IMPORTE,14,2)",
      "IIF(ANULADO, 'A', SUBSTR(NEGOCIO, 2, 1)) $ 'AB'",
      "IMPORTE * 2 / (IMPORTE + 12.5) ** 2",
      "!ANULADO .AND. FECHA >= CTOD('01/01/24') .OR. EMPTY(LIBRE)",
      "TRANSFORM(IMPORTE, '@E 999,999.99') + PADR(NEGOCIO, 10)",
      "MAX(FECHA, STOD('20250101')) - FECHA",
      "CHEQUES->NEGOCIO == '001' .AND. VAL(NEGOCIO) % 2 = 1",
  };
  std::mt19937 rng(20261218);
  int compiled = 0;
  for (int i = 0; i < 10000; ++i) {
    // The seven seeds take turns, and each mutant starts from the untouched seed and not from the
    // mutant before it. Damage therefore never builds up beyond one or two changes, and many texts
    // still compile.
    const std::string text = mutate(seeds[std::size_t(i) % seeds.size()], rng);
    // Only xb::Error is accepted. An exception of another type leaves the loop and fails the test.
    try {
      const Expression e = compile(text, record);
      ++compiled;
      const Value v = e.evaluate();
      // A Nil result type means the compiler could not tell the kind, so there is nothing to
      // compare with the value.
      if (e.result_type() != Type::Nil) {
        EXPECT_EQ(v.type(), e.result_type()) << text;
      }
      // Without a parenthesis there is no function call, and the length of the text follows from
      // fields, literals and operators alone. Calls are left out because a result such as that of
      // SUBSTR can vary in length with its arguments.
      if (v.is_text() && e.result_type() == Type::Text && text.find("(") == std::string::npos) {
        EXPECT_EQ(int(v.text().size()), e.result_length()) << text;
      }
    } catch (const Error&) {
      // a clear error is the expected answer to most mutants
    }
  }
  // At least one mutant in twenty or so must compile; otherwise the checks on types and lengths
  // would hardly run.
  EXPECT_GT(compiled, 500);  // the mutants reach the evaluator, not only the scanner
}

// Deep or very long input must end in an Error and not exhaust the stack. The three shapes are
// nested parentheses, a flat chain of 5000 additions with no nesting in its text, and nested
// function calls.
TEST(FuzzTest, NestingAndLengthLimits) {
  EXPECT_THROW(compile(std::string(5000, '(') + "1" + std::string(5000, ')')), Error);
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  EXPECT_THROW(compile(chain), Error);
  std::string nested;
  for (int i = 0; i < 3000; ++i) nested += "UPPER(";
  nested += "'a'" + std::string(3000, ')');
  EXPECT_THROW(compile(nested), Error);
}

// Joins random pictures with values of each kind, including an empty date, empty text and a number
// too large for the picture. Nonsense pictures are wanted here: neither transform nor the edit
// object may throw on them.
TEST(FuzzTest, TransformAndPictureEditNeverCrash) {
  reset_settings();
  std::mt19937 rng(77);
  const std::string alphabet = "9#XA!NLY,.-@ZRE(BCXK $*/:";
  const Value values[] = {Value(0),
                          Value(-1234.567),
                          Value(1e15),
                          Value(0.005),
                          Value("código ñ"),
                          Value(""),
                          Value(make_date(2000, 2, 29)),
                          Value(Date{}),
                          Value(true)};
  for (int i = 0; i < 4000; ++i) {
    std::string picture;
    const int n = int(rng() % 16);
    // About half of the pictures start with a function part such as "@E ", and up to 15 random
    // characters follow. With no function part and no characters the picture is empty, which is a
    // case of its own.
    if (rng() % 2) picture = "@" + std::string(1, alphabet[rng() % alphabet.size()]) + " ";
    for (int k = 0; k < n; ++k) picture.push_back(alphabet[rng() % alphabet.size()]);
    const Value& v = values[rng() % std::size(values)];
    const std::string shown = transform(v, picture);
    // The width rule is checked only for numbers whose picture has a digit place and no function
    // part. It must hold even when the number does not fit, as with 1e15 in a short picture.
    if (v.is_number() && picture.find('@') == std::string::npos && !picture.empty() &&
        picture.find_first_of("9#") != std::string::npos) {
      EXPECT_EQ(shown.size(), picture.size()) << picture;  // the grid relies on exact widths
    }

    PictureEdit edit(v, picture);
    edit.set_focus();
    // The size is taken after focus and before the first key, as the reference for the whole run
    // of keys.
    const std::size_t size = edit.buffer().size();
    for (int k = 0; k < 40; ++k) {
      const char key = char(rng() % 256);
      switch (rng() % 9) {
        case 0: edit.backspace(); break;
        case 1: edit.del(); break;
        case 2: edit.left(); break;
        case 3: edit.right(); break;
        case 4: edit.home(); break;
        case 5: edit.end(); break;
        case 6: edit.insert(key); break;
        // Takes two of the nine outcomes, so overstriking comes up twice as often as any other
        // key.
        default: edit.overstrike(key);
      }
      // No key may change the buffer's length, and the caret must stay on a character, from 0 to
      // size - 1. An empty buffer has no such place and is exempt. ASSERT stops at the first
      // break, since later keys would start from a damaged state.
      ASSERT_EQ(edit.buffer().size(), size) << picture;
      ASSERT_TRUE(size == 0 || edit.pos() < size) << picture;
    }
    (void)edit.value();
    edit.kill_focus();
  }
}

}  // namespace
}  // namespace xb
