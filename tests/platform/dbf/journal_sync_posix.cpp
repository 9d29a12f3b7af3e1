// On POSIX a journal's name reaches the disk before any table is written: once the journal (and
// each mark of it) bears its name, its folder is synced.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/os.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/posting_fixture.h"

namespace {

namespace fs = std::filesystem;

// The folders watched and what was seen: "w<n>" for a run of writes and "s<n>" for a folder
// sync, n being how many of the folders held a named journal then.
std::vector<std::string> g_folders;
std::vector<std::string> g_events;

int named_journals() {
  int n = 0;
  for (const std::string& folder : g_folders)
    if (!dbf::os::list_files(folder, ".JNL").empty()) ++n;
  return n;
}

void seen(char what) {
  std::string event = what + std::to_string(named_journals());
  if (what == 's' || g_events.empty() || g_events.back() != event) g_events.push_back(event);
}
void wrote() { seen('w'); }
void synced() { seen('s'); }

std::string joined(const std::vector<std::string>& events) {
  std::string out;
  for (const std::string& e : events) out += (out.empty() ? "" : " ") + e;
  return out;
}

TEST(JournalSyncTest, TheJournalsFolderIsSyncedOnceItBearsItsName) {
  struct Case {
    const char* name;
    int folders;
    std::function<void(const std::vector<std::string>&)> commit;
    const char* events;  // the journal, then its mark, each synced when named; the tables after
  } cases[] = {
      {"a posting in one folder", 1,
       [](const std::vector<std::string>& f) {
         dbf::Workspace ws;
         postingfix::post(ws, f[0]);
       },
       "w0 s1 w1"},
      {"a commit over two folders", 2,
       [](const std::vector<std::string>& f) {
         dbf::Workspace ws;
         ws.use(postingfix::at(f[0], "CUENTAS.DBF"), dbftest::opening(true, false, "UNA"));
         ws.use(postingfix::at(f[1], "CUENTAS.DBF"), dbftest::opening(true, false, "OTRA"));
         ws.begin_transaction();
         for (const char* alias : {"UNA", "OTRA"}) {
           dbf::Table& t = *ws.table(alias);
           t.go_to(1);
           ASSERT_TRUE(t.rlock());
           t.put("SALDO", xb::Value(t.get("SALDO").number() + 1));
         }
         ws.commit_transaction();
       },
       // The journal goes first, then the mark: the last writes see one named file.
       "w0 s1 w1 s2 w2 w1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    g_folders.clear();
    for (int i = 0; i < c.folders; ++i) {
      g_folders.push_back((dir / ("f" + std::to_string(i))).string());
      fs::create_directory(g_folders.back());
      postingfix::build(g_folders.back());
    }
    g_events.clear();
    {
      dbf::os::WriteObserverScope writes(wrote);
      dbf::os::FolderSyncObserverScope syncs(synced);
      c.commit(g_folders);
    }
    EXPECT_EQ(joined(g_events), c.events);
    EXPECT_EQ(named_journals(), 0);
  }
}

}  // namespace
