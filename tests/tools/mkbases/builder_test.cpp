#include "tools/mkbases/builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "data_files.h"
#include "platform/xbase/text.h"
#include "tests/support/temp_dir.h"
#include "tools/mkbases/password.h"

using testing::HasSubstr;

namespace {

// Table files as a map from DBF path to their rows; counts what the builder asks for.
class FakeStore : public mkbases::TableStore {
 public:
  struct Table {
    std::vector<std::vector<mkbases::Cell>> rows;
  };
  std::map<std::string, Table> files;
  int creates = 0;
  std::string fail_rows_of;  // a table whose rows cannot be written

  bool exists(const std::string& path) override { return files.count(path) > 0; }
  void create(const std::string& path, const mkbases::TableDef& t,
              const std::vector<std::vector<mkbases::Cell>>& rows) override {
    files[path] = {};
    ++creates;
    if (t.name == fail_rows_of && !rows.empty()) throw std::runtime_error("disk full");
    files[path].rows = rows;
  }
  void remove(const std::string& path) override { files.erase(path); }
  const Table* find(const std::string& folder, const std::string& file) const {
    auto it = files.find((std::filesystem::path(folder) / file).string());
    return it == files.end() ? nullptr : &it->second;
  }
};

std::string cell(const std::vector<mkbases::Cell>& row, const char* field) {
  for (const auto& c : row)
    if (c.field->name == field)
      return c.field->type == 'N' ? std::to_string(static_cast<int>(c.number)) : c.text;
  return "";
}

class BuilderTest : public testing::Test {
 protected:
  const mkbases::Schema& schema = mkbases_test::project_schema();
  const mkbases::DemoData& demo = mkbases_test::project_demo();
  FakeStore store;
  mkbases::BuildOptions options;
  testsupport::TempDir temp;
  std::string folder = temp.path().string();
  std::string bases = mkbases::bases_folder(folder);
  std::string profile = mkbases::profile_folder(folder);

  void SetUp() override { options.program_folder = folder; }
};

TEST_F(BuilderTest, CreatesEveryTableInItsFolderOnce) {
  auto report = mkbases::build(schema, nullptr, options, store);
  EXPECT_EQ(report.created.size(), schema.tables.size());
  EXPECT_EQ(store.creates, static_cast<int>(schema.tables.size()));
  for (const auto& [path, table] : store.files) EXPECT_TRUE(table.rows.empty()) << path;
  for (const auto& t : schema.tables)
    EXPECT_EQ(store.files.count(mkbases::table_path(folder, t)), 1u) << t.name;
  EXPECT_NE(store.find(profile, "TMP_CHK.DBF"), nullptr);
  EXPECT_EQ(store.find(bases, "TMP_CHK.DBF"), nullptr);
  // The program opens tables by the first 8 characters of their names.
  EXPECT_NE(store.find(bases, "F_CENTRA.DBF"), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder) / "TEMP"));
}

TEST_F(BuilderTest, SecondRunChangesNothing) {
  options.demo = true;
  mkbases::build(schema, &demo, options, store);
  auto before = store.files.size();
  int creates = store.creates;
  auto again = mkbases::build(schema, &demo, options, store);
  EXPECT_TRUE(again.created.empty());
  EXPECT_EQ(again.kept.size(), schema.tables.size());
  EXPECT_TRUE(again.generated_passwords.empty());
  EXPECT_EQ(store.creates, creates);
  EXPECT_EQ(store.files.size(), before);
}

TEST_F(BuilderTest, OverwriteAndNamedTables) {
  options.tables = {"cuen_lib", "ENTIDA"};
  auto first = mkbases::build(schema, nullptr, options, store);
  EXPECT_EQ(first.created, (std::vector<std::string>{"BASES\\CUEN_LIB.DBF", "BASES\\ENTIDA.DBF"}));
  options.overwrite = true;
  options.tables = {"CUEN_LIB"};
  auto second = mkbases::build(schema, nullptr, options, store);
  EXPECT_EQ(second.created, std::vector<std::string>{"BASES\\CUEN_LIB.DBF"});
  EXPECT_EQ(store.creates, 3);
  options.tables = {"NO_EXISTE"};
  EXPECT_THROW(mkbases::build(schema, nullptr, options, store), std::runtime_error);
}

TEST_F(BuilderTest, DemoRowsGoOnlyIntoTablesMadeNow) {
  options.tables = {"ENTIDA"};
  mkbases::build(schema, nullptr, options, store);  // an empty ENTIDA already there
  options.tables.clear();
  options.demo = true;
  mkbases::build(schema, &demo, options, store);
  EXPECT_TRUE(store.find(bases, "ENTIDA.DBF")->rows.empty());
  EXPECT_EQ(store.find(bases, "CUEN_LIB.DBF")->rows.size(), demo.rows_of("CUEN_LIB").size());
  EXPECT_EQ(store.find(bases, "MENUS.DBF")->rows.size(), demo.rows_of("MENUS").size());
  EXPECT_GT(demo.rows_of("MENUS").size(), 10000u);
}

// The generated passwords of the users (the others are the cashiers' and the boxes').
std::vector<std::pair<std::string, std::string>> user_passwords(const mkbases::BuildReport& report) {
  std::vector<std::pair<std::string, std::string>> users;
  for (const auto& p : report.generated_passwords)
    if (p.first.find(' ') == std::string::npos) users.push_back(p);
  return users;
}

TEST_F(BuilderTest, GeneratedPasswordsAreShownAndStoredScrambled) {
  options.demo = true;
  auto report = mkbases::build(schema, &demo, options, store);
  const auto& users = store.find(bases, "USUARIOS.DBF")->rows;
  ASSERT_EQ(users.size(), demo.rows_of("USUARIOS").size());
  const auto generated = user_passwords(report);
  ASSERT_EQ(generated.size(), users.size());
  for (size_t i = 0; i < users.size(); ++i) {
    const auto& [login, password] = generated[i];
    EXPECT_EQ(cell(users[i], "NOMBRE"), login);
    EXPECT_EQ(cell(users[i], "ADASIPA"), "1");
    std::string stored = cell(users[i], "PASSWORD");
    EXPECT_NE(stored, password);
    EXPECT_EQ(mkbases::scramble_password(stored), password);
  }
  EXPECT_NE(generated[0].second, generated[1].second);
}

TEST_F(BuilderTest, CashiersAndCashBoxesGetTheirPasswordsAsTheUsersDo) {
  options.demo = true;
  std::vector<std::string> asked;
  options.password_for = [&](const std::string& login, int) {
    asked.push_back(login);
    return std::string(login == "cajero 01" ? "caja1" : "");
  };
  auto report = mkbases::build(schema, &demo, options, store);
  for (const char* login : {"cajero 01", "cajero 02", "caja de punto de venta 01", "caja de recepcion 01",
                            "caja de reservaciones 01"}) {
    SCOPED_TRACE(login);
    EXPECT_NE(std::find(asked.begin(), asked.end(), login), asked.end());
  }
  const auto& cashiers = store.find(bases, "DIGITA.DBF")->rows;
  ASSERT_EQ(cashiers.size(), demo.rows_of("DIGITA").size());
  EXPECT_EQ(mkbases::scramble_password(cell(cashiers[0], "CLAVE")), "CAJA1     ");
  // The second cashier's was generated, shown once and stored scrambled.
  const auto shown = std::find_if(report.generated_passwords.begin(), report.generated_passwords.end(),
                                  [](const auto& p) { return p.first == "cajero 02"; });
  ASSERT_NE(shown, report.generated_passwords.end());
  EXPECT_EQ(mkbases::scramble_password(cell(cashiers[1], "CLAVE")), shown->second);
  const auto& boxes = store.find(bases, "VCAJAS.DBF")->rows;
  ASSERT_FALSE(boxes.empty());
  EXPECT_FALSE(xb::alltrim(cell(boxes[0], "PASSWORD")).empty());
}

TEST_F(BuilderTest, TypedPasswordsAreUpperCasedAndNotShown) {
  options.demo = true;
  std::vector<std::pair<std::string, int>> asked;
  options.password_for = [&](const std::string& login, int min_length) {
    asked.emplace_back(login, min_length);
    return std::string(login == "SUPERVISOR" ? "clave1" : "");  // empty: generate
  };
  auto report = mkbases::build(schema, &demo, options, store);
  // The demo company's two users and the branch's supervisor (the cashiers' and the boxes'
  // logins have a blank).
  std::erase_if(asked, [](const auto& a) { return a.first.find(' ') != std::string::npos; });
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0], (std::pair<std::string, int>{"SUPERVISOR", 6}));
  ASSERT_EQ(user_passwords(report).size(), 1u);
  EXPECT_EQ(user_passwords(report)[0].first, "AUXILIAR");
  const auto& users = store.find(bases, "USUARIOS.DBF")->rows;
  EXPECT_EQ(mkbases::scramble_password(cell(users[0], "PASSWORD")), "CLAVE1    ");
}

TEST_F(BuilderTest, UnusablePasswordStopsBeforeAnythingIsWritten) {
  options.demo = true;
  options.password_for = [](const std::string&, int) { return std::string("ABC"); };  // below 6
  try {
    mkbases::build(schema, &demo, options, store);
    FAIL() << "accepted a short password";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("SUPERVISOR"));
  }
  EXPECT_EQ(store.creates, 0);
}

TEST_F(BuilderTest, NoPasswordIsMadeForAKeptUserTable) {
  options.tables = {"USUARIOS"};
  mkbases::build(schema, nullptr, options, store);
  options.tables.clear();
  options.demo = true;
  auto report = mkbases::build(schema, &demo, options, store);
  EXPECT_TRUE(user_passwords(report).empty());
}

TEST_F(BuilderTest, ATableThatFailsHalfWayIsNotLeftBehind) {
  options.demo = true;
  store.fail_rows_of = "CUEN_LIB";
  EXPECT_THROW(mkbases::build(schema, &demo, options, store), std::runtime_error);
  EXPECT_EQ(store.find(bases, "CUEN_LIB.DBF"), nullptr);
  // The next run makes it, with its rows, and keeps what the first one finished.
  store.fail_rows_of.clear();
  int before = store.creates;
  auto report = mkbases::build(schema, &demo, options, store);
  EXPECT_EQ(store.find(bases, "CUEN_LIB.DBF")->rows.size(), demo.rows_of("CUEN_LIB").size());
  EXPECT_EQ(store.creates - before, static_cast<int>(report.created.size()));
  EXPECT_FALSE(report.kept.empty());
}

}  // namespace
