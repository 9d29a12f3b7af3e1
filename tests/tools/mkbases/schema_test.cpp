/*
 * Checks the schema text from parsing to limits, first on small tables written inline and then on
 * the project's own schema. parse_schema turns text into tables or throws with the line at fault,
 * key_shape works out the type and length of a key expression, and check_table and check_schema
 * return their findings as a list of problems, empty when there are none. The project tests then
 * hold the real tables to what other code relies on: the leading parts of seek keys, field names
 * built from numbers, and room for exchange rates. They only read the shared schema, so their
 * order does not matter.
 */
#include "tools/mkbases/schema.h"

#include <cmath>
#include <string>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_files.h"

using mkbases::check_table;
using mkbases::key_shape;
using mkbases::parse_schema;
using testing::HasSubstr;

namespace {

// Puts the header line in front, so callers give only fields and tags; at(0) throws if the parser
// returned no table.
mkbases::TableDef one_table(const std::string& text) {
  auto s = parse_schema("table T\n" + text);
  return s.tables.at(0);
}

TEST(SchemaParseTest, ReadsFieldsTagsAndClauses) {
  auto s = parse_schema(
      "# head comment\n"
      "table ENC_X\n"
      "  # Movements\n"
      "  NEGOCIO C 15\n"
      "  MONTO   N 16,2\n"
      "  FECHA   D\n"
      "  NOTA    M\n"
      "  tag ENC_X  NEGOCIO+DTOS(FECHA); for MONTO > 0; descending; unique\n"
      "template TMP_X\n"
      "  CUENTA C 15\n");
  ASSERT_EQ(s.tables.size(), 2u);
  const auto& t = s.tables[0];
  // The comment inside the block becomes the description; the one above the table line does not.
  EXPECT_EQ(t.description, "Movements");
  EXPECT_FALSE(t.is_template);
  EXPECT_TRUE(s.tables[1].is_template);
  ASSERT_EQ(t.fields.size(), 4u);
  EXPECT_EQ(t.fields[1].width, 16);
  EXPECT_EQ(t.fields[1].decimals, 2);
  // D and M are written without a width, and the parser fills in 8 and 10.
  EXPECT_EQ(t.fields[2].width, 8);
  EXPECT_EQ(t.fields[3].width, 10);
  EXPECT_TRUE(t.has_memo());
  // The leading 1 is the deletion mark that starts each DBF record; the sum is 50.
  EXPECT_EQ(t.record_length(), 1 + 15 + 16 + 8 + 10);
  ASSERT_EQ(t.tags.size(), 1u);
  EXPECT_EQ(t.tags[0].key, "NEGOCIO+DTOS(FECHA)");
  // Clauses are split at the semicolons, and the word "for" and the blanks around the condition
  // are dropped.
  EXPECT_EQ(t.tags[0].condition, "MONTO > 0");
  EXPECT_TRUE(t.tags[0].descending);
  EXPECT_TRUE(t.tags[0].unique);
  // Compares addresses: find ignores case and points into s.tables, so the result is good only
  // while that vector is left unchanged.
  EXPECT_EQ(s.find("enc_x"), &s.tables[0]);
}

TEST(SchemaParseTest, MalformedLinesNameTheirLine) {
  const struct {
    const char* text;
    int line;
  } cases[] = {
      {"NEGOCIO C 15\n", 1},               // outside a block
      {"table T\n  A C\n", 2},             // text without width
      {"table T\n  A N 1x\n", 2},          // bad width
      {"table T\n  A C 10,2\n", 2},        // decimals on text
      {"table T\n  A D 8\n", 2},           // fixed width given
      {"table T\n  A X 3\n", 2},           // unknown type
      {"table T\n  A C 1\n  tag T\n", 3},  // tag without key
      {"table T\n  A C 1\n  tag T A; sideways\n", 3},
      {"table\n", 1},
  };
  for (const auto& c : cases) {
    try {
      parse_schema(c.text);
      // Reached only when the parser accepts the text; an exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const mkbases::FormatError& e) {
      EXPECT_EQ(e.line, c.line) << c.text;
    }
  }
}

TEST(SchemaKeysTest, ShapeOfKeyExpressions) {
  auto t = one_table(
      "NEGOCIO C 15\nCUENTA C 15\nMONTO N 16,2\nANO N 4\nFECHA D\nLIMITE D\nNULO C 1\nOK L\n");
  // Text lengths add up part by part: 15 + 15 + 8 = 38 for the first key, 15 + 4 + 16 = 35 for the
  // second. Numbers and dates count 8 whatever the field's width, so MONTO N 16,2 gives 8, not 16.
  const struct {
    const char* key;
    char type;
    int length;
  } cases[] = {
      {"NEGOCIO+CUENTA+DTOS(FECHA)", 'C', 38},
      {"NEGOCIO+STR(ANO,4)+STR(MONTO,16,2)", 'C', 35},
      {"NEGOCIO+STR(LIMITE-FECHA,14)", 'C', 29},
      {"negocio+\"1\"+nulo", 'C', 17},
      {"STR(ANO)", 'C', 4},  // the width of the field, as the engine's key has it
      {"SUBSTR(CUENTA,3,4)+LEFT(NEGOCIO,2)+UPPER(NULO)", 'C', 7},
      {"LEFT(DTOS(FECHA),6)", 'C', 6},
      {"MONTO", 'N', 8},
      {"FECHA", 'D', 8},
      {"FECHA+ANO", 'D', 8},
      {"OK", 'L', 1},
  };
  for (const auto& c : cases) {
    auto k = key_shape(t, c.key);
    EXPECT_EQ(k.type, c.type) << c.key << ": " << k.problem;
    EXPECT_EQ(k.length, c.length) << c.key;
  }
  const char* bad[] = {
      "NEGOCIO+ANO",              // text and number
      "NEGOCIO+BANCO",            // no such field
      "NEGOCIO+ALLTRIM(CUENTA)",  // length depends on the row
      "STR(NEGOCIO,4)",           // STR of text
      "DTOS(ANO)",
      "NEGOCIO+",
      "(NEGOCIO",
      "NEGOCIO CUENTA",
      "\"open",
      "STR(ANO,X)",
  };
  // Type 0 marks a key that could not be measured; callers must look at it before they use the
  // length.
  for (const char* k : bad) EXPECT_EQ(key_shape(t, k).type, 0) << k;
}

TEST(SchemaCheckTest, FindsBrokenLimits) {
  // Several cases sit right at a limit: 200 + 41 makes a key of 241 characters, and N 4,3 leaves a
  // single place beside its decimals, which the point takes up.
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"A C 255\n", "invalid size"},
      {"A C 0\n", "invalid size"},
      {"A N 21\n", "invalid size"},
      {"A N 4,3\n", "invalid size"},
      {"NAME_TOO_LONG C 1\n", "field name"},
      {"lower C 1\n", "field name"},
      {"A C 1\nA C 2\n", "twice"},
      {"A C 1\ntag TAG_NAME_LONG A\n", "tag name"},
      {"A C 1\ntag X A\ntag X A\n", "tag X twice"},
      {"A C 200\nB C 41\ntag X A+B\n", "241 characters"},
      {"A C 1\ntag X B\n", "no field B"},
      {"A C 1\ntag X A; for B = 1\n", "FOR names B"},
      {"M1 M\ntag X M1\n", "memo field"},
  };
  for (const auto& c : cases) {
    auto problems = check_table(one_table(c.text));
    ASSERT_FALSE(problems.empty()) << c.text;
    // Looks at the first problem only, so the expected one must be reported ahead of others that
    // follow from it.
    EXPECT_THAT(problems[0], HasSubstr(c.problem)) << c.text;
  }
  // The counterpart to the broken cases: .AND. and EMPTY in a condition must not be taken for
  // names of missing fields.
  EXPECT_TRUE(
      check_table(one_table("A C 1\nN N 10,2\ntag X A; for N > 0 .AND. !EMPTY(A)\n")).empty());
  EXPECT_THAT(check_table(one_table("")), testing::Contains(HasSubstr("no fields")));
}

TEST(SchemaCheckTest, TablesThatWouldShareAFile) {
  // Names differing in case are one file; so are names alike in their first 8 characters.
  auto s = parse_schema("table pDOC\n A C 1\ntable PDOC\n A C 1\n");
  EXPECT_THAT(mkbases::check_schema(s), testing::Contains(HasSubstr("table twice")));
  s = parse_schema("table DET_DEPT4\n A C 1\ntable DET_DEPT5\n A C 1\n");
  EXPECT_THAT(mkbases::check_schema(s), testing::Contains(HasSubstr("file name DET_DEPT")));
}

TEST(SchemaProjectTest, EveryTableIsSound) {
  const auto& schema = mkbases_test::project_schema();
  // An empty or cut-off schema would have few problems to report, so the size is checked first.
  EXPECT_GT(schema.tables.size(), 250u);
  // Each problem becomes a failure of its own, so one run lists them all.
  for (const std::string& p : mkbases::check_schema(schema)) ADD_FAILURE() << p;
}

// Seeks other code builds: each must be a prefix of its tag's key.
TEST(SchemaProjectTest, SeekKeysOfTheBankTables) {
  const auto& schema = mkbases_test::project_schema();
  const struct {
    const char* table;
    const char* tag;
    const char* key;
  } cases[] = {
      {"ENC_LIB", "ENC_LIB2", "NEGOCIO+BANCO+CUENTA+DTOS(FECHA)+HORA+MOVIMIENTO"},
      {"T_CAMBIO", "T_CAMB2", "NEGOCIO+MONEDA1+MONEDA2+STR(LIMITE-FECHA,14)"},
      {"SERIALES", "SERIALES", "NEGOCIO+USUARIO+CODIGO"},
      {"USUARIOS", "USUARIO5", "NEGOCIO+STR(ADASIPA,1)"},
      {"MENUS", "MENUS", "NEGOCIO+STR(CODIGO,8)+STR(ID,8)"},
      {"MES_LIB4", "MES_LIB4", "NEGOCIO+CUENTA_CON+STR(ANO,4)+STR(MES,2)"},
  };
  for (const auto& c : cases) {
    const auto* t = schema.find(c.table);
    ASSERT_NE(t, nullptr) << c.table;
    const mkbases::TagDef* tag = nullptr;
    // Tag names are compared exactly, case included, and the pointer stays null when none matches.
    for (const auto& g : t->tags)
      if (g.name == c.tag) tag = &g;
    ASSERT_NE(tag, nullptr) << c.tag;
    // This compares the text of the expressions, not their meaning: a tag that only spells the
    // same key differently, say with an added blank, fails.
    EXPECT_EQ(tag->key.rfind(c.key, 0), 0u) << c.tag << ": " << tag->key;  // the seek is a prefix
  }
  // The seek widths: company 15 + user 10 + code 15; rate days as 14 characters.
  EXPECT_EQ(key_shape(*schema.find("SERIALES"), "NEGOCIO+USUARIO+CODIGO").length, 40);
  // 15 + 2 + 2 + 14 = 33: the company, two currency codes of 2 characters and the day count.
  EXPECT_EQ(
      key_shape(*schema.find("T_CAMBIO"), "NEGOCIO+MONEDA1+MONEDA2+STR(LIMITE-FECHA,14)").length,
      33);
}

// Matches the name exactly, case included, and returns a pointer into the table, or null when the
// field is missing.
const mkbases::FieldDef* field_of(const mkbases::TableDef& t, const std::string& name) {
  for (const auto& f : t.fields)
    if (f.name == name) return &f;
  return nullptr;
}

TEST(SchemaProjectTest, DistributionFactorsTwoToNine) {
  const auto* t = mkbases_test::project_schema().find("CONTA_F");
  ASSERT_NE(t, nullptr);
  for (int factor = 2; factor <= 9; ++factor) {
    for (int kind = 1; kind <= 2; ++kind) {  // actual, budget
      // The factor comes first and the kind second, so the names run from FACTOR_21 and FACTOR_22
      // to FACTOR_92, 16 fields in all.
      const std::string name = "FACTOR_" + std::to_string(factor) + std::to_string(kind);
      SCOPED_TRACE(name);
      const auto* f = field_of(*t, name);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->type, 'N');
      EXPECT_EQ(f->width, 16);
      EXPECT_EQ(f->decimals, 4);
    }
  }
}

// Rates written from a looked-up or reversed rate may be reciprocals: 1/510 must come back
// within a millionth of a per cent, and a rate of 999999 must still fit.
TEST(SchemaProjectTest, RateFieldsHoldReciprocals) {
  const std::pair<const char*, const char*> cases[] = {
      {"DET_AS", "T_CAMBIO"},   {"DET_AS", "T_CAMBIO2"},  {"D_LIB_AU", "T_CAMBIO"},
      {"DET_FOL", "T_CAMBIO"},  {"DET_FOL", "OCAMBIO"},   {"ENC_CHEQ", "CAMBIO"},
      {"ENC_CHEQ", "CAMBIO2"},  {"PENC_CHE", "CAMBIO"},   {"PENC_CHE", "CAMBIO2"},
      {"XENC_CHE", "CAMBIO"},   {"XENC_CHE", "CAMBIO2"},  {"ENC_LIB", "CAMBIO"},
      {"ENC_LIB", "CAMBIO2"},   {"PENC_LI", "CAMBIO"},    {"PENC_LI", "CAMBIO2"},
      {"ENC_HLIB", "CAMBIO_CON"}, {"ENC_HLIB", "CAMBIO_RES"}, {"ENC_RLIB", "CAMBIO_CON"},
      {"ENC_RLIB", "CAMBIO_RES"}, {"T_LIB_AU", "T_CAMBIO"}, {"TMP_AS1", "T_CAMBIO"},
      {"TMP_AS3", "T_CAMBIO"},  {"TMP_DEP", "CAMBIO_CON"}, {"TMP_DEP", "CAMBIO_RES"},
  };
  const auto& schema = mkbases_test::project_schema();
  for (const auto& [table, field] : cases) {
    SCOPED_TRACE(std::string(table) + "." + field);
    const auto* t = schema.find(table);
    ASSERT_NE(t, nullptr);
    const auto* f = field_of(*t, field);
    ASSERT_NE(f, nullptr);
    const double scale = std::pow(10.0, f->decimals);
    // Rounds 1/510 to the field's decimals. With 10 decimals it is 0.0019607843, and times 510
    // that misses 1 by about 7e-9, inside the limit; with 9 it misses by about 1.6e-7 and fails.
    const double stored = std::round(scale / 510) / scale;
    EXPECT_NEAR(stored * 510, 1, 1e-8);
    // The 1 taken off is the decimal point. Seven places must remain for the sign and six digits,
    // so a field with 10 decimals needs a width of at least 18.
    EXPECT_GE(f->width - f->decimals - 1, 7) << "room for -999999";
  }
}

}  // namespace
