/*
 * Real tables and control tables are written to a temporary folder, QZ_INDEX is run over them, and
 * the resulting index files are read back to see which orders were built. A run takes its rows
 * either from a control table on disk or from an array, for which it makes a temporary control
 * table. The fixture builds the input and reads the keys, while a message hook observes the
 * progress window during INIT, since that window is gone when INIT returns. Tests add an extra
 * order as a marker: if it is still there after a run, the index was left alone, and if it is
 * missing, the file was made anew.
 */
#include "core/framework/index_rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/framework/errlog.h"
#include "core/framework/inifiles.h"
#include "core/framework/nettable.h"
#include "platform/dbf/workarea.h"
#include "platform/win32/windows.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/core/framework/test_frame.h"
#include "tests/core/framework/table_fixture.h"

namespace {

// Adds to the table fixture the makers of data and control tables and a reader for finished
// orders. They close what they open, because a table still held would make the run fail.
class IndexRebuildTest : public fwtest::TableFixture {
 protected:
  // NAME C(10), NUM N(5): names N1..Nn, numbers i % modulo.
  void make_table(const std::string& file, int n, int modulo) {
    // The names count down as i grows, so the rows are not already in NAME order and a sorted
    // result has to come from the index.
    make_rows(file, n, [&](dbf::Table& t, int i) {
      t.put("NAME", "N" + std::to_string(n - i));
      t.put("NUM", i % modulo);
    });
  }
  // The four columns stand in the same sequence as the entries of an IndexRow, which lets the rows
  // be copied by position.
  void make_control(const std::vector<fw::IndexRow>& rows, const std::string& file = "REORG.DBF") {
    dbf::Workspace::create(path(file), {{"DATABASE", 'C', 20, 0, 0},
                                              {"INDEXFILE", 'C', 20, 0, 0},
                                              {"INDEX", 'C', 200, 0, 0},
                                              {"RDD", 'C', 8, 0, 0}});
    dbf::Workspace w;
    const int area = w.use(path(file));
    dbf::Table& t = *w.table(area);
    for (const auto& r : rows) {
      t.append_blank();
      // Field positions count from 1 and row entries from 0, so r[0] goes into DATABASE and r[3]
      // into RDD.
      for (int i = 0; i < 4; ++i) t.put(i + 1, r[std::size_t(i)]);
    }
    // The rows have to be written out and the area closed before QZ_INDEX opens the same file.
    t.commit();
    w.close(area);
  }
  // The folder is the one in which make_table and make_control put their files by default; tests
  // that work in a subfolder replace it.
  fw::IndexRunOptions cdx_run() const {
    fw::IndexRunOptions o;
    o.folder = dir_.str();
    o.driver = "DBFCDX";
    return o;
  }
  // Every key of the order, read in its order.
  std::vector<std::string> keys(const std::string& file, const std::string& order) {
    dbf::Workspace w;
    const int area = w.use(path(file));
    dbf::Table& t = *w.table(area);
    std::vector<std::string> out;
    // A missing order gives an empty list instead of an error, and the tests use that as the sign
    // that an order does not exist. It is conclusive only for tables that have rows.
    if (!t.set_order(order)) return out;
    for (t.go_top(); !t.eof(); t.skip()) {
      const xb::Value v = t.key_value();
      // Numeric keys are turned into text so that one return type serves both kinds of order.
      out.push_back(v.is_text() ? v.text() : xb::str(v));
    }
    return out;
  }
};

// Compares as plain strings, so "N10" comes before "N2"; equal neighbours count as sorted.
bool sorted(const std::vector<std::string>& v) { return std::is_sorted(v.begin(), v.end()); }

// Watches the progress window from inside the run: the reports it takes, where it stood at the
// first one and, when asked, a click on Cancel then. A thread hook sees the messages as the
// window has handled them.
class ProgressWatch {
 public:
  struct Report {
    int current, total;
  };
  // The hook procedure is a plain function that gets no pointer of ours, so it finds its object
  // through the static self_. Hence only one watch may exist at a time, and it must be created
  // before INIT for the first report to be seen.
  explicit ProgressWatch(bool cancel) : cancel_(cancel) { self_ = this; }
  // The hook is removed only after this body has run, when the members are destroyed; until then
  // proc finds self_ null and just passes messages on.
  ~ProgressWatch() { self_ = nullptr; }
  ProgressWatch(const ProgressWatch&) = delete;
  ProgressWatch& operator=(const ProgressWatch&) = delete;

  // The handle is kept after the window has closed, so tests can ask IsWindow whether the run
  // really got rid of it.
  HWND dlg = nullptr;
  RECT rect{};
  bool visible = false;
  std::vector<Report> reports;

 private:
  // This hook type is called after the window procedure has returned. Message numbers in the user
  // range can mean something else to other windows, so a message counts only if its window also
  // has the Cancel button.
  static LRESULT CALLBACK proc(int code, WPARAM w, LPARAM l) {
    const auto* s = reinterpret_cast<const CWPRETSTRUCT*>(l);
    if (code == HC_ACTION && self_ && s->message == fw::kMsgIndexProgress && GetDlgItem(s->hwnd, fw::kIdxCancel))
      self_->seen(s->hwnd, s->wParam, s->lParam);
    return CallNextHookEx(nullptr, code, w, l);
  }
  void seen(HWND h, WPARAM w, LPARAM l) {
    // Position and visibility are taken at the first report only, as the window cannot be asked
    // after the run.
    if (!dlg) {
      dlg = h;
      GetWindowRect(h, &rect);
      visible = IsWindowVisible(h);
      // The click is posted, not sent: it waits in the queue until the run looks at its messages,
      // as a user's click would, instead of cancelling from within the hook.
      if (cancel_)
        PostMessageA(h, WM_COMMAND, MAKEWPARAM(fw::kIdxCancel, BN_CLICKED), LPARAM(GetDlgItem(h, fw::kIdxCancel)));
    }
    // Messages with lParam -1 are left out of the list, so the totals that tests compare are free
    // of that value. Such a message can still be the first sighting above.
    if (int(l) != -1) reports.push_back({int(w), int(l)});
  }
  static inline ProgressWatch* self_ = nullptr;
  bool cancel_;
  // Declared last so that the hook is installed after the other members are ready and removed
  // before they go.
  fwtest::ThreadHook hook_{WH_CALLWNDPROCRET, &proc};
};

TEST_F(IndexRebuildTest, BuildsTheMissingOrders) {
  make_table("CLIENTES.DBF", 30, 7);
  make_table("BANCOS.DBF", 12, 100);
  // Table names work with and without the extension. The NOHAY table does not exist, yet the run
  // still counts as successful, and the row with an empty INDEXFILE must add no order to BANCOS.
  make_control({{"CLIENTES", "NOMBRE", "NAME", ""},
                {"CLIENTES", "NUMERO", "STR(NUM,5) UNIQUE", ""},
                {"BANCOS.DBF", "NOMBRE", "NAME", ""},
                {"NOHAY", "NOMBRE", "NAME", ""},
                {"BANCOS.DBF", "", "NUM", ""}});
  fw::QZ_INDEX run("REORG", cdx_run());
  run.INIT();
  EXPECT_TRUE(run.lOK);
  struct Case {
    const char* table;
    const char* order;
    std::size_t count;
  };
  // The numbers are remainders of 7, so 30 rows hold 7 different values and the UNIQUE order keeps
  // one key for each; the NAME orders have a key for every row.
  const Case cases[] = {{"CLIENTES.DBF", "NOMBRE", 30}, {"CLIENTES.DBF", "NUMERO", 7}, {"BANCOS.DBF", "NOMBRE", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.order);
    const auto k = keys(c.table, c.order);
    EXPECT_EQ(k.size(), c.count);
    EXPECT_TRUE(sorted(k) || std::string(c.order) == "NUMERO");
  }
  dbf::Workspace w;
  const int area = w.use(path("BANCOS.DBF"));
  EXPECT_EQ(w.table(area)->order_count(), 1) << "a row without INDEXFILE is skipped";
  EXPECT_FALSE(fw::EXISTFILE(path("NOHAY.CDX")));
}

TEST_F(IndexRebuildTest, ControlIndexFollowsItsStamp) {
  make_table("CLIENTES.DBF", 5, 5);
  make_control({{"CLIENTES", "NOMBRE", "NAME", ""}});
  // The extra order exists only in the index file and not in any control row, so a rebuild of the
  // control index loses it. That makes reuse and rebuild distinguishable.
  auto mark = [&] { add_tag("REORG.DBF", "MARCA", "RDD"); };
  auto marked = [&] {
    dbf::Workspace w;
    const int area = w.use(path("REORG.DBF"));
    return w.table(area)->set_order("MARCA");
  };
  { fw::QZ_INDEX first("REORG", cdx_run()); EXPECT_TRUE(first.INIT()); }
  { fw::QZ_INDEX second("REORG", cdx_run()); EXPECT_TRUE(second.INIT()); }
  mark();
  {
    fw::QZ_INDEX current("REORG", cdx_run());
    current.INIT();
    EXPECT_TRUE(current.lOK);
  }
  EXPECT_TRUE(marked()) << "a current control index is used as it is";
  // Touching the control table makes its index stale.
  HANDLE h = CreateFileA(path("REORG.DBF").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME ft{};
  GetFileTime(h, nullptr, nullptr, &ft);
  ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
  // File times count units of 100 nanoseconds: 10 million make a second, times 3600 an hour. The
  // stamp moves back, not forward, so a run that only asked whether the table is newer than its
  // index would wrongly keep the index. The two 32-bit halves are joined first so that the
  // subtraction can borrow across them.
  t.QuadPart -= 10ull * 1000 * 1000 * 3600;  // an hour earlier
  ft.dwLowDateTime = t.LowPart;
  ft.dwHighDateTime = t.HighPart;
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  {
    fw::QZ_INDEX touched("REORG", cdx_run());
    touched.INIT();
    EXPECT_TRUE(touched.lOK);
  }
  EXPECT_FALSE(marked()) << "the touched control table's index was rebuilt";
}

TEST_F(IndexRebuildTest, FailedOpenFailsTheRun) {
  struct Case {
    const char* name;
    const char* rdd;
    bool hold;
  };
  // The first case opens the table in another workspace before the run; the second names, in the
  // row, a driver that differs from the run's own.
  const Case cases[] = {{"held by another area", "", true}, {"single-order driver", "DBFNTX", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_table("CLIENTES.DBF", 5, 5);
    make_control({{"CLIENTES", "NOMBRE", "NAME", c.rdd}});
    dbf::Workspace other;
    if (c.hold) other.use(path("CLIENTES.DBF"));
    fw::QZ_INDEX run("REORG", cdx_run());
    run.INIT();
    EXPECT_FALSE(run.lOK);
    // The next round writes CLIENTES.DBF again, so the area has to be released first. The control
    // index is deleted as well, so that each case starts without one.
    other.close_all();
    std::remove(path("REORG.CDX").c_str());
  }
}

TEST_F(IndexRebuildTest, ArrayFormRebuildsAndCleansUp) {
  make_table("CLIENTES.DBF", 8, 8);
  {
    fw::QZ_INDEX first(std::vector<fw::IndexRow>{{"CLIENTES", "NOMBRE", "NAME", ""}}, cdx_run());
    first.INIT();
    EXPECT_TRUE(first.lOK);
  }
  // An order that the array does not list goes: the file is made anew.
  add_tag("CLIENTES.DBF", "SOBRA", "NUM");
  fw::QZ_INDEX again(std::vector<fw::IndexRow>{{"CLIENTES", "NOMBRE", "NAME", ""}}, cdx_run());
  again.INIT();
  EXPECT_TRUE(again.lOK);
  EXPECT_EQ(keys("CLIENTES.DBF", "NOMBRE").size(), 8u);
  EXPECT_TRUE(keys("CLIENTES.DBF", "SOBRA").empty());
  ASSERT_FALSE(again.cTmpDbfName.empty());
  // The array's temporary control table is checked while the run object still exists, so the
  // cleaning up has to be the work of INIT and not of the destructor.
  for (const char* ext : {".DBF", ".NTX", ".CDX"}) {
    SCOPED_TRACE(ext);
    EXPECT_FALSE(fw::EXISTFILE(again.cTmpDbfName + ext));
  }
}

TEST_F(IndexRebuildTest, ProgressWindowShowsTheRun) {
  make_table("CLIENTES.DBF", 300, 7);
  make_table("BANCOS.DBF", 120, 100);
  // Two tables are needed so that the total can stand somewhere between its ends when one is
  // finished and the other is not.
  make_control({{"CLIENTES", "NOMBRE", "NAME", ""}, {"BANCOS", "NOMBRE", "NAME", ""}});
  ProgressWatch watch(false);
  fw::QZ_INDEX run("REORG", cdx_run());
  run.INIT();
  EXPECT_TRUE(run.lOK);
  ASSERT_NE(watch.dlg, nullptr) << "the progress window opened";
  EXPECT_TRUE(watch.visible);
  EXPECT_FALSE(IsWindow(watch.dlg)) << "the run closes its window";
  ASSERT_FALSE(watch.reports.empty());
  // The first report must show an empty total, and the last must have both bars at 100. Only the
  // total is required never to fall; current is checked at the last report alone.
  EXPECT_EQ(watch.reports.front().total, 0);
  EXPECT_EQ(watch.reports.back().current, 100);
  EXPECT_EQ(watch.reports.back().total, 100);
  bool in_between = false;
  for (std::size_t i = 1; i < watch.reports.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(watch.reports[i].total, watch.reports[i - 1].total) << "the whole run only moves forward";
    in_between = in_between || (watch.reports[i].total > 0 && watch.reports[i].total < 100);
  }
  EXPECT_TRUE(in_between) << "the second bar shows the run between its ends";
}

TEST_F(IndexRebuildTest, CancelLeavesNoIndex) {
  make_table("CLIENTES.DBF", 500, 7);
  make_control({{"CLIENTES", "NOMBRE", "NAME", ""}, {"CLIENTES", "NUMERO", "NUM", ""}});
  // The click is posted at the first report, while both orders are still to be finished; the 500
  // rows give the run work left to interrupt.
  ProgressWatch watch(true);
  fw::QZ_INDEX run("REORG", cdx_run());
  run.INIT();
  ASSERT_NE(watch.dlg, nullptr);
  EXPECT_FALSE(run.lOK);
  // A cancelled run must not leave a partly built file, which could later be opened as if its
  // orders were complete.
  EXPECT_FALSE(fw::EXISTFILE(path("CLIENTES.CDX")));
  dbf::Workspace w;
  const int area = w.use(path("CLIENTES.DBF"));
  EXPECT_EQ(w.table(area)->order_count(), 0) << "the table still opens, without orders";
}

TEST_F(IndexRebuildTest, ProgressWindowPlacement) {
  make_table("CLIENTES.DBF", 20, 7);
  const std::string ini = path("USER.INI");
  fw::DLGSETINIFILENAME(ini);
  enum class Place { Centred, Stored, NotThere, AtTheFrame };
  struct Case {
    const char* name;
    const char* stored;  // "" = nothing stored
    bool frame;
    Place place;
  };
  const Case cases[] = {
      {"nothing stored, no frame: centred", "", false, Place::Centred},
      {"nothing stored: at the frame's corner", "", true, Place::AtTheFrame},
      {"a stored position", "40,50", false, Place::Stored},
      {"a position off the screen is not used", "5000,50", false, Place::NotThere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Closing the window stores its position, so without this the previous round's place would be
    // read back in the next one.
    std::remove(ini.c_str());
    std::unique_ptr<fwtest::TestFrame> frame;
    if (c.frame) {
      frame = std::make_unique<fwtest::TestFrame>("QZIndexFrame", "Indices");
      ASSERT_TRUE(frame->ok);
      SetWindowPos(frame->app.hwnd, nullptr, 120, 80, 600, 400, SWP_NOZORDER);
      // The name is set again once the frame exists, so the run reads the same file that the test
      // writes to and checks.
      fw::DLGSETINIFILENAME(ini);
    }
    if (*c.stored) {
      int x = 0, y = 0;
      std::sscanf(c.stored, "%d,%d", &x, &y);
      // Both coordinates are packed into one number, x in the low 16 bits and y in the high ones:
      // 40,50 becomes 50 * 65536 + 40 = 3276840.
      WritePrivateProfileStringA("Fenster", "ntxwin", std::to_string(MAKELPARAM(x, y)).c_str(), ini.c_str());
    }
    ProgressWatch watch(false);
    fw::QZ_INDEX run(std::vector<fw::IndexRow>{{"CLIENTES", "NOMBRE", "NAME", ""}}, cdx_run());
    run.INIT();
    ASSERT_NE(watch.dlg, nullptr);
    const RECT& r = watch.rect;
    switch (c.place) {
      case Place::Centred:
        // Halving whole pixels loses up to half a pixel on each side, so a difference of 1 is
        // accepted.
        EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
        EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
        break;
      case Place::Stored:
        EXPECT_EQ(r.left, 40);
        EXPECT_EQ(r.top, 50);
        break;
      case Place::NotThere:
        EXPECT_LT(r.left, GetSystemMetrics(SM_CXSCREEN));
        break;
      case Place::AtTheFrame:
        EXPECT_EQ(r.left, 120);
        EXPECT_EQ(r.top, 80);
        break;
    }
    // Closing stores where it stood.
    const UINT stored = GetPrivateProfileIntA("Fenster", "ntxwin", 0, ini.c_str());
    // The cast to short brings back the sign, so a window placed left of or above the main
    // screen's corner compares correctly.
    EXPECT_EQ(short(LOWORD(stored)), r.left);
    EXPECT_EQ(short(HIWORD(stored)), r.top);
  }
  // The file name is a program-wide setting and would otherwise still point into this test's
  // folder after it is deleted.
  fw::DLGSETINIFILENAME("");
}

// A key expression that does not compile reaches the caller as its error, and the run leaves
// nothing of its own behind: no progress window, no temporary control table, no table held.
TEST_F(IndexRebuildTest, AKeyThatDoesNotCompileLeavesNothingBehind) {
  make_table("CLIENTES.DBF", 30, 7);
  ProgressWatch watch(false);
  // The valid first row lets the build start and open its window; the second row's expression ends
  // after the plus and raises the error in the middle of the run.
  fw::QZ_INDEX run(std::vector<fw::IndexRow>{{"CLIENTES", "NOMBRE", "NAME", ""}, {"CLIENTES", "MAL", "NAME +", ""}},
                   cdx_run());
  EXPECT_THROW(run.INIT(), xb::Error);
  EXPECT_FALSE(run.lOK);
  ASSERT_NE(watch.dlg, nullptr) << "the build had begun";
  EXPECT_FALSE(IsWindow(watch.dlg));
  EXPECT_EQ(run.hwnd, nullptr);
  // The name is still known after the error, which makes it possible to check that each of the
  // files under it has been removed.
  ASSERT_FALSE(run.cTmpDbfName.empty());
  for (const char* ext : {".DBF", ".NTX", ".CDX"}) {
    SCOPED_TRACE(ext);
    EXPECT_FALSE(fw::EXISTFILE(run.cTmpDbfName + ext));
  }
  // The table was given back: it opens exclusively.
  dbf::Workspace w;
  dbf::OpenOptions exclusive;
  // An exclusive open fails while another area still has the table, so success here proves that
  // the run let go of it in spite of the error.
  exclusive.shared = false;
  EXPECT_NO_THROW(w.use(path("CLIENTES.DBF"), exclusive));
}

// Rows name files inside the run's folder only: one with a drive, a root or ".." is refused and
// fails the run, and a rebuild "anyway" leaves the tables and indexes of another folder alone.
TEST_F(IndexRebuildTest, RowsOutsideTheFolderAreRefused) {
  const std::filesystem::path other = dir_.path() / "OTRO";
  std::filesystem::create_directories(other);
  std::filesystem::create_directories(dir_.path() / "DATOS");
  make_table("OTRO\\CLIENTES.DBF", 10, 3);
  // The marker order in the neighbouring folder: any rebuild of that index would drop it and bring
  // NOMBRE in its place, and both are checked after each run.
  add_tag("OTRO\\CLIENTES.DBF", "SOBRA", "NUM");
  make_table("DATOS\\CLIENTES.DBF", 10, 3);
  const std::string outside = (other / "CLIENTES").string();
  const std::string rooted = outside.substr(2);  // the same file from the drive's root
  struct Case {
    const char* name;
    fw::IndexRow row;
    const char* index_ext;
  };
  // The first three rows lead outside through the table name. In the last one the table is inside
  // and the index name leads outside; with the extension .CDX it would hit exactly the index file
  // that holds the marker.
  const Case cases[] = {
      {"up and over", {"..\\OTRO\\CLIENTES", "NOMBRE", "NAME", ""}, ""},
      {"a drive", {outside, "NOMBRE", "NAME", ""}, ""},
      {"from the root", {rooted, "NOMBRE", "NAME", ""}, ""},
      {"an index file up and over", {"CLIENTES", "..\\OTRO\\CLIENTES", "NAME", "DBFNTX"}, ".CDX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::IndexRunOptions o = cdx_run();
    o.folder = (dir_.path() / "DATOS").string();
    o.index_ext = c.index_ext;
    fw::QZ_INDEX run(std::vector<fw::IndexRow>{c.row}, o);
    EXPECT_FALSE(run.INIT());
    EXPECT_TRUE(fw::EXISTFILE(path("OTRO\\CLIENTES.CDX")));
    EXPECT_EQ(keys("OTRO\\CLIENTES.DBF", "SOBRA").size(), 10u) << "the other folder's order is still there";
    EXPECT_TRUE(keys("OTRO\\CLIENTES.DBF", "NOMBRE").empty());
  }
}

// A control table whose rows name tables outside the run's folder, with "make index anyway" on:
// each such row is refused and named in the log, the other folder's index survives, and the
// row inside the folder is still built; the run fails.
TEST_F(IndexRebuildTest, ControlRowsOutsideTheFolderAreRefusedAndLogged) {
  std::filesystem::create_directories(dir_.path() / "OTRO");
  std::filesystem::create_directories(dir_.path() / "DATOS");
  make_table("OTRO\\CLIENTES.DBF", 10, 3);
  add_tag("OTRO\\CLIENTES.DBF", "SOBRA", "NUM");
  make_table("DATOS\\CLIENTES.DBF", 10, 3);
  struct Case {
    const char* name;
    fw::IndexRow row;
    bool refused;
  };
  // Two of the four refused paths differ only in whether a table is there, so a refusal has to
  // depend on the path and not on a failed open.
  const Case cases[] = {
      {"up", {"..\\X", "NOMBRE", "NAME", ""}, true},
      {"a drive", {"C:\\X", "NOMBRE", "NAME", ""}, true},
      {"the root", {"\\X", "NOMBRE", "NAME", ""}, true},
      {"up and over to a table that is there", {"..\\OTRO\\CLIENTES", "NOMBRE", "NAME", ""}, true},
      {"inside the folder", {"CLIENTES", "NOMBRE", "NAME", ""}, false},
  };
  std::vector<fw::IndexRow> rows;
  for (const auto& c : cases) rows.push_back(c.row);
  make_control(rows, "DATOS\\REORG.DBF");

  fw::IndexRunOptions o = cdx_run();
  o.folder = (dir_.path() / "DATOS").string();
  // The control table lies in the subfolder too, so it is named by its full path. The folder
  // option, not this path, is what the rows are measured against.
  fw::QZ_INDEX run(path("DATOS\\REORG"), o);
  run.lMakeIndexAnyway = true;
  // One refused row is enough to make the result false, yet the valid row after the refused ones
  // must still be processed, as the key count below shows.
  EXPECT_FALSE(run.INIT());

  EXPECT_TRUE(fw::EXISTFILE(path("OTRO\\CLIENTES.CDX")));
  EXPECT_EQ(keys("OTRO\\CLIENTES.DBF", "SOBRA").size(), 10u) << "the other folder's order is still there";
  EXPECT_TRUE(keys("OTRO\\CLIENTES.DBF", "NOMBRE").empty());
  EXPECT_EQ(keys("DATOS\\CLIENTES.DBF", "NOMBRE").size(), 10u) << "the row inside was built";

  std::ifstream file(fw::errlog_path(), std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("QZ_INDEX rechaza filas de control con ficheros fuera de la carpeta de datos"), std::string::npos)
      << log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the wording with which the log names a row, for example: tabla "\X" índice
    // "NOMBRE". The check works both ways: refused rows must appear and the accepted one must not.
    const std::string named = "tabla \"" + c.row[0] + "\" índice \"" + c.row[1] + "\"";
    EXPECT_EQ(log.find(named) != std::string::npos, c.refused) << log;
  }
}

}  // namespace
