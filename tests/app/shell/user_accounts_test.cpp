// The users' administration on its tables: numbers, rights rows, profiles, designs, deletions,
// each change kept whole or not at all.
#include "app/shell/user_accounts.h"

#include <gtest/gtest.h>

#include <map>

#include "core/data/fields.h"
#include "core/data/transactions.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shelltest::ShellTest;

// Runs as user 1 of DEMO. The reading helpers build on each other: rows_of reads one table,
// design_of picks one owner's rights out of that, and everything collects seven tables into one
// value that can be compared before and after a change.
class UserAccountsTest : public ShellTest {
 public:
  void SetUp() override {
    ShellTest::SetUp();
    XU_COMP = "DEMO           ";
    XUSER_NUMBER = 1;
    XUSER_ABREVIA = "SUP ";
  }
  // The live rows of a table: their count and, for the rights tables, the rows per
  // "code:id" with their mark.
  struct Rows {
    int live = 0;
    std::map<std::string, bool> marks;
    // Compares the count and the marks. For a table without CHECK_ID the marks are empty, so only
    // the number of rows is compared and a changed field goes unnoticed.
    bool operator==(const Rows&) const = default;
  };
  static Rows rows_of(const char* table) {
    Rows r;
    data::ScopedTable t(USE(nullptr, table));
    // Field positions count from 1, so 0 means that the table has no such field.
    const bool rights = t->table().field_pos("CHECK_ID") > 0;
    for (t->GoTop(); !t->Eof(); t->Skip()) {
      // Counts each row, whereas two rows with the same key share one entry in marks; a duplicate
      // therefore shows as a difference between the two.
      ++r.live;
      if (rights)
        r.marks[xb::alltrim(data::field_text(t, "NEGOCIO")) + "/" + std::to_string(int(data::field_number(t, "CODIGO"))) +
                ":" + std::to_string(int(data::field_number(t, "ID")))] = t->FieldGet("CHECK_ID").logical();
    }
    return r;
  }
  // The rights of one user or profile: id → mark.
  static std::map<int, bool> design_of(const char* table, int code) {
    std::map<int, bool> d;
    for (const auto& [key, mark] : rows_of(table).marks) {
      // The closing colon keeps code 2 from matching the keys of code 20: "DEMO/2:" is not a
      // prefix of "DEMO/20:2000".
      const std::string prefix = "DEMO/" + std::to_string(code) + ":";
      if (key.rfind(prefix, 0) == 0) d[std::stoi(key.substr(prefix.size()))] = mark;
    }
    return d;
  }
  // The snapshot for the all-or-nothing test. A change that writes to another table needs that
  // table added here, or a half-done write to it would pass.
  std::map<std::string, Rows> everything() {
    std::map<std::string, Rows> all;
    for (const char* t : {"USUARIOS", "MENUS", "PERFILES", "DET_PERF", "F_BROWSE", "DET_TRA2", "ADASIPA"})
      all[t] = rows_of(t);
    return all;
  }
  // Password and confirmation are the same, so the form never fails on a mismatch; an edit passes
  // an empty password.
  static shell::UserForm clerk(const std::string& login, const std::string& password) {
    return {.full_name = "Cajero", .login = login, .abbreviation = "CAJ", .password = password,
            .confirmation = password};
  }
};

TEST_F(UserAccountsTest, ANewUserTakesTheSmallestFreeNumberWithEveryRightRowNotGranted) {
  struct Case {
    const char* name;
    std::vector<int> extra_users;  // numbers given besides 1 and 2
    int number;
  };
  // Users 1 and 2 exist already. With {4} the numbers taken are 1, 2 and 4, so 3 is free; with {3,
  // 5} the first gap is 4.
  const Case cases[] = {
      {"after the last", {}, 3},
      {"the first gap", {4}, 3},
      {"a gap after others", {3, 5}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    for (const int n : c.extra_users)
      add_row("USUARIOS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(double(n))},
                           {"NOMBRE", xb::Value("OTRO" + std::to_string(n))}});
    shell::UserForm form = clerk("cajero", "CAJA01");
    form.login = "CAJERO";
    // An empty code asks for a new user, and the number chosen for it is returned.
    EXPECT_EQ(shell::save_user(nullptr, "DEMO", std::nullopt, form), c.number);
    EXPECT_TRUE(boxes.empty());
    const std::map<int, bool> rights = design_of("MENUS", c.number);
    // The ids run from 2000 to 7000, both included, which makes 5001. With that many distinct keys
    // and those two ends there can be no gap.
    ASSERT_EQ(rights.size(), 5001u);
    EXPECT_EQ(rights.begin()->first, 2000);
    EXPECT_EQ(rights.rbegin()->first, 7000);
    EXPECT_TRUE(std::none_of(rights.begin(), rights.end(), [](const auto& r) { return r.second; }));
    EXPECT_EQ(user_field("CAJERO", "CODIGO").number(), c.number);
    EXPECT_EQ(user_field("CAJERO", "ADASIPA").number(), 1);
  }
}

TEST_F(UserAccountsTest, AssigningAProfileFirstClearsEveryRight) {
  // The clerk has every id but 2000; the profile grants 2000 and 2445, refuses 2446, and has no
  // row for the rest.
  const std::optional<int> profile = shell::add_profile("DEMO", "Cajeros");
  ASSERT_EQ(profile, 1);
  // Position i stands for id 2000 + i, so 2445 is at position 445.
  std::vector<bool> design(shell::kDesignSize, false);
  design[0] = true;
  design[2445 - 2000] = true;
  ASSERT_TRUE(shell::save_design({"DET_PERF", "DEMO", *profile}, design));
  ASSERT_TRUE(shell::assign_profile("DEMO", 2, *profile));
  const std::map<int, bool> rights = design_of("MENUS", 2);
  EXPECT_EQ(rights.size(), 5001u);
  std::vector<int> granted;
  for (const auto& [id, on] : rights)
    if (on) granted.push_back(id);
  // Comparing the whole list proves both halves: the profile's two rights were granted, and the
  // thousands the clerk had before are gone.
  EXPECT_EQ(granted, (std::vector<int>{2000, 2445}));
  // The supervisor's rows are not touched.
  const std::map<int, bool> supervisor = design_of("MENUS", 1);
  EXPECT_TRUE(std::all_of(supervisor.begin(), supervisor.end(), [](const auto& r) { return r.second; }));
}

TEST_F(UserAccountsTest, SavingADesignWritesEveryIdAndAppendsTheMissingRows) {
  // A user with rows for a few ids only.
  add_row("USUARIOS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(7.0)}, {"NOMBRE", xb::Value("POCOS")}});
  // Three rows exist beforehand, all granted, so the save has to update these and append the other
  // 4998.
  for (const int id : {2000, 2001, 7000})
    add_row("MENUS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(7.0)}, {"ID", xb::Value(double(id))},
                      {"CHECK_ID", xb::Value(true)}});
  std::vector<bool> design(shell::kDesignSize, false);
  design[2001 - 2000] = true;
  design[3000 - 2000] = true;
  ASSERT_TRUE(shell::save_design({"MENUS", "DEMO", 7}, design));
  const std::map<int, bool> rights = design_of("MENUS", 7);
  EXPECT_EQ(rights.size(), 5001u);
  // These ids cover the combinations: 2000 and 7000 go from granted to refused, 2001 stays
  // granted, 2002 is appended as refused and 3000 as granted.
  for (const int id : {2000, 2001, 2002, 3000, 7000}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(rights.at(id), id == 2001 || id == 3000);
  }
}

TEST_F(UserAccountsTest, DeletingAUserTakesHisRowsFromEveryTable) {
  // Both users get a row in each table, so a deletion that ignores the user number would be caught
  // as well as one that misses the table.
  for (const int user : {2, 1}) {
    add_row("F_BROWSE", {{"NEGOCIO", xb::Value("DEMO")}, {"N_USER", xb::Value(double(user))}, {"DIALOGO", xb::Value("X")}});
    add_row("DET_TRA2", {{"NEGOCIO", xb::Value("DEMO")}, {"COD_USER", xb::Value(double(user))}});
  }
  ASSERT_TRUE(shell::delete_user("DEMO", 2));
  EXPECT_EQ(rows_of("USUARIOS").live, 2);  // the supervisor and PLAYA's
  EXPECT_TRUE(design_of("MENUS", 2).empty());
  EXPECT_EQ(design_of("MENUS", 1).size(), 5001u);
  data::ScopedTable fonts(USE(nullptr, "F_BROWSE"));
  int left = 0;
  for (fonts->GoTop(); !fonts->Eof(); fonts->Skip()) {
    ++left;
    // The count alone could be right with the wrong row left, so the owner is checked too.
    EXPECT_EQ(data::field_number(fonts, "N_USER"), 1);
  }
  EXPECT_EQ(left, 1);
  data::ScopedTable other(USE(nullptr, "DET_TRA2"));
  left = 0;
  for (other->GoTop(); !other->Eof(); other->Skip()) {
    ++left;
    EXPECT_EQ(data::field_number(other, "COD_USER"), 1);
  }
  EXPECT_EQ(left, 1);
}

// A commit that fails leaves every table as it was: no user without his rights rows, no
// assignment half done.
TEST_F(UserAccountsTest, EachChangeIsKeptWholeOrNotAtAll) {
  struct Case {
    const char* name;
    // True when the change was kept. Calls that return a number are reduced to whether they
    // returned one.
    std::function<bool()> change;
  };
  const Case cases[] = {
      {"a new user",
       [] {
         shell::UserForm form = clerk("CAJERO", "CAJA01");
         return shell::save_user(nullptr, "DEMO", std::nullopt, form).has_value();
       }},
      {"a new profile", [] { return shell::add_profile("DEMO", "Cajeros").has_value(); }},
      {"a profile assignment", [] { return shell::assign_profile("DEMO", 2, 1); }},
      {"a design save",
       [] { return shell::save_design({"MENUS", "DEMO", 2}, std::vector<bool>(shell::kDesignSize, false)); }},
      {"a user deletion", [] { return shell::delete_user("DEMO", 2); }},
      {"a profile deletion", [] { return shell::delete_profile("DEMO", 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    // A profile granting nothing, to assign and delete.
    ASSERT_EQ(shell::add_profile("DEMO", "Nada"), 1);
    // Taken after the profile was added, so the profile and its rights belong to the state that
    // must come back.
    const auto before = everything();
    // Starts as true, so the check below passes only if the change itself reports failure.
    bool kept = true;
    {
      // Makes each commit in this block throw a write error. The change must turn it into a failed
      // result, since an exception that got out would end the test. The block closes before the
      // tables are read again, which restores the normal commit.
      data::ScopedLocalCommit failing([](dbf::Workspace&) {
        throw xb::Error(xb::EG_WRITE, "DBFCDX", 1024, "DBCOMMIT", "Write error");
      });
      kept = c.change();
    }
    EXPECT_FALSE(kept);
    // Closes any table the failed change left open, so the comparison works on newly opened ones.
    data::workspace().close_all();
    EXPECT_TRUE(everything() == before);
  }
}

// The user edit writes the form; the session's language follows only the session's own user.
TEST_F(UserAccountsTest, TheUserEditWritesTheFormAndTheLanguageOfItsOwnSessionOnly) {
  struct Case {
    const char* name;
    int session_user;
    int xidioma;
  };
  // The form's language 1 is stored as 1 but is 2 in XIDIOMA, which starts at 1 here. The first
  // case edits user 2 from user 1's session and must leave it at 1.
  const Case cases[] = {{"another user edited", 1, 1}, {"the session's own user", 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    XU_COMP = "DEMO           ";
    XUSER_NUMBER = c.session_user;
    XIDIOMA = 1;
    // An empty password is accepted because the user exists already; the new users in these tests
    // are given one.
    shell::UserForm form{.full_name = "Auxiliar Nuevo", .login = "AUXILIAR", .abbreviation = "AX", .language = 1,
                         .password = "", .confirmation = "", .days = 30, .min_length = 7, .locked = true, .no_exit = true, .subbase = "01"};
    // Passing an existing code edits that user and returns the same code.
    ASSERT_EQ(shell::save_user(nullptr, "DEMO", 2, form), 2);
    EXPECT_EQ(XIDIOMA, c.xidioma);
    EXPECT_EQ(xb::rtrim(user_field("AUXILIAR", "USUARIO").text()), "Auxiliar Nuevo");
    EXPECT_EQ(xb::rtrim(user_field("AUXILIAR", "ABREVIA").text()), "AX");
    EXPECT_EQ(user_field("AUXILIAR", "IDIOMA").number(), 1);
    EXPECT_EQ(user_field("AUXILIAR", "DIAS_CLAVE").number(), 30);
    EXPECT_EQ(user_field("AUXILIAR", "SIZE_CLAVE").number(), 7);
    EXPECT_EQ(user_field("AUXILIAR", "BLOQUEADO").number(), 1);
    EXPECT_EQ(user_field("AUXILIAR", "NO_SALIR").number(), 1);
    EXPECT_EQ(user_field("AUXILIAR", "PERMISO1").number(), 0);
    EXPECT_EQ(user_field("AUXILIAR", "SUBBASE").text(), "01");
  }
}

TEST_F(UserAccountsTest, TheEditRefusesATakenNameAndKeepsTheLastSupervisor) {
  struct Case {
    const char* name;
    std::optional<int> code;
    const char* login;
    bool supervisor;
    bool second_supervisor;
    // The first message shown; empty means that none may appear.
    std::string first_box;
    bool saved;
    double supervisor_after;  // SUPERVISOR of user SUPERVISOR afterwards
  };
  const std::string kept =
      "Debe haber al menos un usuario Supervisor.\r\nEn vista de que no existe tal Supervisor, \r\n"
      "el presente usuario será designado como   \r\nSupervisor.  Queda a su criterio crear un \r\n"
      "nuevo Supervisor, o dejar el presente.";
  // The first case is saved although its request is overruled: the form says no supervisor, the
  // message explains why, and the field ends up as 1. The two refusals show that the name check
  // covers both a new user and the renaming of an existing one.
  const Case cases[] = {
      {"the only supervisor unticked: ticked again", 1, "SUPERVISOR", false, false, kept, true, 1},
      {"with another supervisor the box may go", 1, "SUPERVISOR", false, true, "", true, 0},
      {"a new user with a taken name", std::nullopt, "auxiliar", false, false, "Nombre de Usuario ya existente...",
       false, 1},
      {"another user's name", 2, "SUPERVISOR", false, false, "Nombre de Usuario ya existente...", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    // Gives user 2 the supervisor mark as well, so that unticking user 1 still leaves one.
    if (c.second_supervisor) set_user("AUXILIAR", {{"SUPERVISOR", xb::Value(1.0)}});
    // The name is put in capitals before it reaches save_user, so "auxiliar" collides with the
    // stored AUXILIAR without testing a comparison that ignores case.
    shell::UserForm form = clerk(xb::upper(c.login), c.code ? "" : "CAJA01");
    form.supervisor = c.supervisor;
    const auto before = rows_of("USUARIOS");
    EXPECT_EQ(shell::save_user(nullptr, "DEMO", c.code, form).has_value(), c.saved);
    if (c.first_box.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_FALSE(boxes.empty());
      // Only the first message is compared; later ones are allowed.
      EXPECT_EQ(boxes.front().text, c.first_box);
    }
    if (!c.saved) {
      EXPECT_TRUE(rows_of("USUARIOS") == before);
    }
    // Checked for refused saves too, where the supervisor must still hold the mark.
    EXPECT_EQ(user_field("SUPERVISOR", "SUPERVISOR").number(), c.supervisor_after);
  }
}

}  // namespace
