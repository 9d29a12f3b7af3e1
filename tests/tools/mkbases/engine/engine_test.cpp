// The data set built through the table engine: every table opens with its fields and tags, a
// second run leaves every file untouched, and the demo company is found through the tags the
// program seeks with.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/dbf/workarea.h"
#include "platform/xbase/dates.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/mkbases/data_files.h"
#include "tools/mkbases/dbf_store.h"
#include "tools/mkbases/password.h"

namespace fs = std::filesystem;

namespace {

// Cuts or blank-fills to exactly n characters: pad("DEMO", 15) is DEMO and 11 blanks. Keys join
// fields at their full width, so a part left short would shift everything behind it and the seek
// would miss.
std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The data set is built once for the suite and shared by its tests through the static members, so
// a test must leave the files as it found them.
class EngineBuiltDataSetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new testsupport::TempDir;
    mkbases::BuildOptions options;
    options.program_folder = temp_->path().string();
    options.demo = true;
    // build passes the login in upper case, which is why the comparison can be exact. The answer
    // is never empty, so build has no password to generate and the report's list stays empty.
    options.password_for = [](const std::string& login, int) {
      return std::string(login == "SUPERVISOR" ? "SUPER1" : "AUXIL1");
    };
    mkbases::DbfStore store;
    report_ = new mkbases::BuildReport(mkbases::build(
        mkbases_test::project_schema(), &mkbases_test::project_demo(), options, store));
  }
  static void TearDownTestSuite() {
    delete report_;
    delete temp_;
  }

  static std::string folder() { return temp_->path().string(); }
  dbf::Table& open(dbf::Workspace& ws, const mkbases::TableDef& t) {
    dbf::OpenOptions o;
    // Read only, because the tests share one set of files and a write here could change what a
    // later test finds.
    o.read_only = true;
    ws.use(mkbases::table_path(folder(), t), o);
    return ws.current();
  }
  dbf::Table& open(dbf::Workspace& ws, const char* name) {
    // The name must be in the schema: find gives a null pointer for an unknown one, and it is
    // dereferenced at once.
    return open(ws, *mkbases_test::project_schema().find(name));
  }

  static testsupport::TempDir* temp_;
  static mkbases::BuildReport* report_;
};
testsupport::TempDir* EngineBuiltDataSetTest::temp_ = nullptr;
mkbases::BuildReport* EngineBuiltDataSetTest::report_ = nullptr;

TEST_F(EngineBuiltDataSetTest, EveryTableOpensWithItsFieldsAndTags) {
  const auto& schema = mkbases_test::project_schema();
  // build reports one label for each table it makes and skips a name it has already done, so equal
  // counts also mean that no table was kept or listed twice.
  EXPECT_EQ(report_->created.size(), schema.tables.size());
  EXPECT_TRUE(report_->generated_passwords.empty());
  for (const auto& def : schema.tables) {
    SCOPED_TRACE(def.name);
    dbf::Workspace ws;
    dbf::Table& t = open(ws, def);
    // Asserted rather than expected, since the loop below indexes def.fields by the table's own
    // count.
    ASSERT_EQ(t.field_count(), static_cast<int>(def.fields.size()));
    for (int i = 0; i < t.field_count(); ++i) {
      // The engine numbers fields from 1, the definition's vector from 0.
      const auto& f = t.field(i + 1);
      EXPECT_EQ(f.name, def.fields[i].name);
      EXPECT_EQ(f.type, def.fields[i].type);
      EXPECT_EQ(f.len, def.fields[i].width);
      EXPECT_EQ(f.dec, def.fields[i].decimals);
    }
    EXPECT_EQ(t.order_count(), static_cast<int>(def.tags.size()));
    for (const auto& tag : def.tags) {
      EXPECT_TRUE(t.set_order(tag.name)) << tag.name;
      EXPECT_EQ(t.order_key(), tag.key);
    }
    // The memo file has to be there for a table with a memo field and absent for one without.
    EXPECT_EQ(fs::exists(fs::path(mkbases::table_path(folder(), def)).replace_extension(".FPT")),
              def.has_memo());
    // build puts demo rows only into tables that are not templates, so for a template this holds
    // only if the demo data has no rows under its name.
    EXPECT_EQ(t.record_count(), mkbases_test::project_demo().rows_of(def.name).size());
  }
}

TEST_F(EngineBuiltDataSetTest, SecondRunChangesNothing) {
  // Maps each path to its size and write time, so a file added, removed or rewritten by the second
  // run makes the two maps differ.
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> before;
  for (const auto& e : fs::recursive_directory_iterator(folder()))
    if (e.is_regular_file()) before[e.path().string()] = {e.file_size(), e.last_write_time()};
  // No password_for is set, so settling the users again would generate a password and show up in
  // the report. build must skip that step for a USUARIOS table that already exists.
  mkbases::BuildOptions options;
  options.program_folder = folder();
  options.demo = true;
  mkbases::DbfStore store;
  auto again =
      mkbases::build(mkbases_test::project_schema(), &mkbases_test::project_demo(), options, store);
  EXPECT_TRUE(again.created.empty());
  EXPECT_TRUE(again.generated_passwords.empty());
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> after;
  for (const auto& e : fs::recursive_directory_iterator(folder()))
    if (e.is_regular_file()) after[e.path().string()] = {e.file_size(), e.last_write_time()};
  EXPECT_TRUE(before == after);
}

TEST_F(EngineBuiltDataSetTest, LoginFindsTheSupervisorWithTheScrambledPassword) {
  dbf::Workspace ws;
  dbf::Table& users = open(ws, "USUARIOS");
  ASSERT_TRUE(users.set_order("USUARIOS"));
  ASSERT_TRUE(users.seek(xb::Value(pad("DEMO", 15) + pad("SUPERVISOR", 20))));
  // build sets ADASIPA to 1 in the same step that stores the scrambled password.
  EXPECT_EQ(users.get("ADASIPA").number(), 1);
  std::string stored = users.get("PASSWORD").text();
  EXPECT_NE(stored, pad("SUPER1", 10));
  // Scrambling twice gives back the text padded to the stored width of 10, so the plain password
  // can be checked without a separate decoder.
  EXPECT_EQ(mkbases::scramble_password(stored), pad("SUPER1", 10));
  // The login scrambles the plain passwords it finds through company + "0": there are none.
  ASSERT_TRUE(users.set_order("USUARIO5"));
  // The tag's key starts with NEGOCIO+STR(ADASIPA,1), and build writes 1 for each demo user, so no
  // key starts with these 16 characters.
  EXPECT_FALSE(users.seek(xb::Value(pad("DEMO", 15) + "0")));
}

TEST_F(EngineBuiltDataSetTest, ChequeIssueFindsItsSettingsThroughTheTags) {
  dbf::Workspace ws;
  std::string company = pad("DEMO", 15);
  dbf::Table& settings = open(ws, "F_CHEQUE");
  settings.set_order("F_CHEQUE");
  ASSERT_TRUE(settings.seek(xb::Value(company)));
  // Taken as a string of its own before the next table is opened, so nothing below goes back to
  // the settings record.
  std::string issue_concept = settings.get("LIB_BANCO").text();

  dbf::Table& concepts = open(ws, "CONCEPT5");
  concepts.set_order("CONCEPT5");
  EXPECT_TRUE(concepts.seek(xb::Value(company + issue_concept)));

  dbf::Table& accounts = open(ws, "CUEN_LIB");
  accounts.set_order("CUEN_LIB");
  ASSERT_TRUE(accounts.seek(xb::Value(company + pad("BCR", 15) + pad("CD-300-045", 15))));
  std::string series = accounts.get("SERIAL_IMP").text();

  dbf::Table& serials = open(ws, "SERIALES");
  serials.set_order("SERIALES");
  // The key is NEGOCIO+USUARIO+CODIGO; the ten blanks fill the USUARIO part, so this looks for a
  // series tied to no user.
  EXPECT_TRUE(serials.seek(xb::Value(company + std::string(10, ' ') + series)));

  // The rate in force today: the newest row of the pair whose date is not after today.
  dbf::Table& rates = open(ws, "T_CAMBIO");
  rates.set_order("T_CAMB2");
  char days[32];
  // The tag ends in STR(LIMITE-FECHA,14), so a newer date gives a smaller number and sorts first.
  // The 2090 date takes the place of LIMITE here. %14d fills with blanks on the left as STR does,
  // which keeps text order equal to number order.
  std::snprintf(days, sizeof days, "%14d",
                xb::days_between(xb::make_date(2090, 1, 1), xb::today()));
  // With true the seek may stop on the next higher key when there is no exact match. If the newest
  // rate is 3 days old, its number is 3 above today's and it comes next, while tomorrow's rate is
  // 1 below and is passed over.
  rates.seek(xb::Value(company + "02" + "01" + days), true);
  ASSERT_FALSE(rates.eof());
  // An inexact seek can run on into the rows of another pair, so the pair is checked along with
  // the rate.
  EXPECT_EQ(rates.get("MONEDA1").text() + rates.get("MONEDA2").text(), "0201");
  EXPECT_DOUBLE_EQ(rates.get("CAMBIO").number(), 510);
}

TEST_F(EngineBuiltDataSetTest, RunningBalanceOrderEndsOnTheAccountBalance) {
  dbf::Workspace ws;
  std::string key = pad("DEMO", 15) + pad("BNCR", 15) + pad("CC-200-001", 15);
  dbf::Table& movements = open(ws, "ENC_LIB");
  movements.set_order("ENC_LIB2");
  ASSERT_TRUE(movements.seek(xb::Value(key)));
  double last = 0;
  int count = 0;
  // rfind(key, 0) == 0 tests for a prefix, so the walk ends at the first movement of another
  // account. eof is tested first, before a key is read.
  for (; !movements.eof() && movements.key_value().text().rfind(key, 0) == 0; movements.skip()) {
    last = movements.get("SALDO").number();
    ++count;
  }
  // Shows that the walk covered the whole account and did not stop early on a balance that happens
  // to match.
  EXPECT_EQ(count, 5);
  dbf::Table& accounts = open(ws, "CUEN_LIB");
  accounts.set_order("CUEN_LIB");
  ASSERT_TRUE(accounts.seek(xb::Value(key)));
  EXPECT_DOUBLE_EQ(accounts.get("SALDO").number(), last);
}

// The schema check measures a key as the engine does when it creates the tag: a number keeps
// the width of its field, so STR of a four-digit year is four characters, not ten.
TEST(EngineKeyShapesTest, AgreeWithTheKeysOfTheEngine) {
  // Only the kind is listed; the length is not written down but compared between key_shape and the
  // key the engine really makes.
  const struct {
    const char* key;
    char type;
  } cases[] = {
      {"NEGOCIO+STR(ANO)", 'C'},
      {"STR(MONTO)+NULO", 'C'},
      {"NEGOCIO+STR(ANO,4)+STR(MONTO,16,2)", 'C'},
      {"NEGOCIO+STR(LIMITE-FECHA,14)", 'C'},
      {"SUBSTR(NEGOCIO,3,4)+LEFT(DTOS(FECHA),6)+UPPER(NULO)", 'C'},
      {"MONTO", 'N'},
      {"FECHA+ANO", 'D'},
      {"OK", 'L'},
  };
  mkbases::TableDef def = mkbases::parse_schema(
      "table KEYS\nNEGOCIO C 15\nANO N 4\nMONTO N 16,2\nFECHA D\nLIMITE D\nNULO C 1\nOK L\n")
      .tables.at(0);
  // The tags are named K0, K1 and so on in the order of the cases, which lets the loop below
  // select tag i as order i + 1.
  for (size_t i = 0; i < std::size(cases); ++i)
    def.tags.push_back({"K" + std::to_string(i), cases[i].key, "", false, false});
  testsupport::TempDir dir;
  const std::string path = (dir / "KEYS.DBF").string();
  // The table starts without rows; the one record is appended below, with MONTO, LIMITE, NULO and
  // OK left blank, so the key widths must hold for blank fields too.
  mkbases::DbfStore().create(path, def, {});
  dbf::Workspace ws;
  ws.use(path);
  dbf::Table& t = ws.current();
  ASSERT_TRUE(t.append_blank());
  t.put("NEGOCIO", xb::Value("DEMO"));
  // The value is put without a width, so the four characters of STR(ANO) must come from the field
  // N 4.
  t.put("ANO", xb::Value(2026));
  t.put("FECHA", xb::Value(xb::make_date(2026, 12, 1)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].key);
    const mkbases::KeyShape shape = mkbases::key_shape(def, cases[i].key);
    ASSERT_EQ(shape.type, cases[i].type) << shape.problem;
    ASSERT_TRUE(t.set_order(int(i) + 1));
    const xb::Value key = t.key_value();
    // A length is compared only for text keys; for the other kinds it is enough that the engine's
    // value has the same kind.
    switch (shape.type) {
      case 'C':
        ASSERT_TRUE(key.is_text());
        EXPECT_EQ(int(key.text().size()), shape.length);
        break;
      case 'N': EXPECT_TRUE(key.is_number()); break;
      case 'D': EXPECT_TRUE(key.is_date()); break;
      case 'L': EXPECT_TRUE(key.is_logical()); break;
    }
  }
}

}  // namespace
