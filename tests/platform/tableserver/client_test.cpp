// The table-server client over the engine: a missing data path does not answer, tables open
// only below the data path, and transactions keep or undo every change.

#include <gtest/gtest.h>

#include "platform/tableserver/client.h"
#include "platform/xbase/error.h"
#include "tests/support/temp_dir.h"

namespace {

// An existing file is not needed to get an answer, only an existing directory: the fresh temp
// directory is empty and is still accepted.
TEST(ClientServerProbeTest, MissingDataPathDoesNotAnswer) {
  testsupport::TempDir dir;
  int error = 0;
  EXPECT_FALSE(tableserver::server_loaded((dir / "NADA").string(), &error));
  EXPECT_EQ(error, tableserver::server_not_found);
  EXPECT_FALSE(tableserver::management_info((dir / "NADA").string()));
  EXPECT_FALSE(tableserver::connect((dir / "NADA").string(), tableserver::server_remote, "ADSSYS",
                                    "", &error));

  // The same variable took a failure code above, so reading 0 here shows that an earlier error
  // does not linger after a success.
  EXPECT_TRUE(tableserver::server_loaded(dir.str(), &error));
  EXPECT_EQ(error, 0);
}

TEST(ClientServerProbeTest, ConnectionsAreCountedByTheManagementAnswer) {
  testsupport::TempDir dir;
  ASSERT_TRUE(tableserver::server_loaded(dir.str()));
  // The count is compared with a starting value because other sessions of the process may already
  // be in it. server_loaded has to come first, since the answer is dereferenced unchecked.
  const int before = tableserver::management_info(dir.str())->sessions;
  {
    // The path is empty, yet the session appears in the count for the directory that server_loaded
    // was given. The connection ends with the enclosing block, and the count must then be back at
    // its starting value.
    auto c = tableserver::connect("", tableserver::server_local | tableserver::server_remote,
                                  "ADSSYS", "x");
    ASSERT_TRUE(c);
    EXPECT_EQ(tableserver::management_info(dir.str())->sessions, before + 1);
  }
  EXPECT_EQ(tableserver::management_info(dir.str())->sessions, before);
  EXPECT_FALSE(tableserver::connect("", 0, "ADSSYS", "x"));    // no server type allowed
  EXPECT_FALSE(tableserver::connect("", tableserver::server_remote, "", "x"));  // no user
  // The locking mode belongs to the process and not to a connection: no session is open here. The
  // test leaves it at 1 for whatever runs next.
  tableserver::set_locking_mode(0);
  EXPECT_FALSE(tableserver::management_info(dir.str())->proprietary_locking);
  tableserver::set_locking_mode(1);
  EXPECT_TRUE(tableserver::proprietary_locking());
}

// A trailing backslash, the direction of slashes and letter case make no difference. HOTELES only
// shares its first letters with HOTEL, so a plain prefix match would wrongly accept it. The ".."
// must be resolved before comparing, the root is not below itself, and an empty root serves
// nothing.
TEST(ClientServedPathsTest, OnlyBelowTheDataPath) {
  struct Case {
    const char* root;
    const char* path;
    bool served;
  } cases[] = {
      {"C:\\HOTEL\\", "C:\\HOTEL\\BASES\\CHEQUES.DBF", true},
      {"c:/hotel", "C:\\HOTEL\\BASES\\CHEQUES.DBF", true},
      {"C:\\HOTEL", "C:\\HOTELES\\BASES\\CHEQUES.DBF", false},
      {"C:\\HOTEL", "C:\\HOTEL\\..\\OTRO\\X.DBF", false},
      {"C:\\HOTEL", "C:\\HOTEL", false},
      {"", "C:\\HOTEL\\X.DBF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tableserver::path_is_served(c.root, c.path), c.served) << c.root << " " << c.path;
  }
}

class ClientServerTablesTest : public testing::Test {
 protected:
  // server_loaded makes dir_ the data path that open_table checks against, so it must run before a
  // test opens a table.
  void SetUp() override {
    ASSERT_TRUE(tableserver::server_loaded(dir_.str()));
    dbf::Workspace::create((dir_ / "CUENTA.DBF").string(), {{"NOMBRE", 'C', 10, 0}});
  }
  // Members are destroyed in reverse order, so the workspace goes before the directory that holds
  // its files.
  testsupport::TempDir dir_;
  dbf::Workspace ws_;
};

TEST_F(ClientServerTablesTest, OpensBelowTheDataPathWithTheRecordCache) {
  const int area = tableserver::open_table(ws_, (dir_ / "CUENTA.DBF").string(), {}, 25);
  EXPECT_EQ(ws_.table(area)->record_cache(), 25);

  testsupport::TempDir other;
  // The table really exists, so the refusal below can only come from where it lies.
  dbf::Workspace::create((other / "AJENA.DBF").string(), {{"NOMBRE", 'C', 10, 0}});
  try {
    tableserver::open_table(ws_, (other / "AJENA.DBF").string(), {}, 0);
    FAIL() << "a table outside the data path was opened";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.gen_code, xb::EG_OPEN);
  }
}

TEST_F(ClientServerTablesTest, RollbackUndoesAndCommitKeeps) {
  tableserver::open_table(ws_, (dir_ / "CUENTA.DBF").string(), {}, 0);
  dbf::Table& t = ws_.current();

  ASSERT_TRUE(tableserver::begin_transaction(ws_));
  EXPECT_FALSE(tableserver::begin_transaction(ws_));  // not nested
  ASSERT_TRUE(t.append_blank());
  t.put("NOMBRE", xb::Value("PRIMERO"));
  ASSERT_TRUE(tableserver::rollback_transaction(ws_));
  // Moving to the top makes the table look for a first visible record; eof there means that none
  // is left.
  t.go_top();
  EXPECT_TRUE(t.eof()) << "the rolled-back record is still visible";

  ASSERT_TRUE(tableserver::begin_transaction(ws_));
  ASSERT_TRUE(t.append_blank());
  t.put("NOMBRE", xb::Value("SEGUNDO"));
  // During a transaction this request does not release the changed record, as another user could
  // otherwise change it before the commit. The same call after the commit does release it.
  tableserver::unlock_record(ws_, t, t.recno());
  EXPECT_TRUE(t.is_locked(t.recno())) << "a changed record was released before the commit";
  EXPECT_TRUE(tableserver::commit_transaction(ws_));
  tableserver::unlock_record(ws_, t, t.recno());
  EXPECT_FALSE(t.is_locked(t.recno()));
  EXPECT_FALSE(tableserver::commit_transaction(ws_));  // nothing open any more
  t.go_top();
  ASSERT_FALSE(t.eof());
  // The field is 10 wide, so the seven letters come back with three trailing blanks.
  EXPECT_EQ(t.get("NOMBRE").text(), "SEGUNDO   ");
}

TEST(ClientServerClockTest, IsTheWorkstationClock) {
  const auto t = tableserver::server_time();
  EXPECT_FALSE(t.date.empty());
  EXPECT_GE(t.milliseconds, 0);
  // The time counts from midnight, so it stays below the 86,400,000 milliseconds of a day.
  EXPECT_LT(t.milliseconds, 86400L * 1000);
}

}  // namespace
