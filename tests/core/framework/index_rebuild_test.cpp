#include "core/framework/index_rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/framework/inifiles.h"
#include "core/framework/nettable.h"
#include "platform/dbf/workarea.h"
#include "platform/win32/windows.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/support/temp_dir.h"

namespace {

class IndexRebuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ini_ = fw::DLGGETCENTINIFILENAME();
    fw::DLGSETCENTINIFILENAME((dir_.path() / "BANCOS.INI").string());
  }
  void TearDown() override {
    fw::NETTABLECLOSEALLDBFS();
    xb::reset_settings();
    fw::DLGSETCENTINIFILENAME(saved_ini_);
  }
  std::string path(const std::string& file) const { return (dir_ / file).string(); }
  // NAME C(10), NUM N(5): names N1..Nn, numbers i % modulo.
  void make_table(const std::string& file, int n, int modulo) {
    dbf::Workspace::create(path(file), {{"NAME", 'C', 10, 0, 0}, {"NUM", 'N', 5, 0, 0}});
    dbf::Workspace w;
    const int area = w.use(path(file));
    dbf::Table& t = *w.table(area);
    for (int i = 1; i <= n; ++i) {
      t.append_blank();
      t.put("NAME", "N" + std::to_string(n - i));
      t.put("NUM", i % modulo);
    }
    t.commit();
    w.close(area);
  }
  void make_control(const std::vector<fw::IndexRow>& rows) {
    dbf::Workspace::create(path("REORG.DBF"), {{"DATABASE", 'C', 20, 0, 0},
                                              {"INDEXFILE", 'C', 20, 0, 0},
                                              {"INDEX", 'C', 200, 0, 0},
                                              {"RDD", 'C', 8, 0, 0}});
    dbf::Workspace w;
    const int area = w.use(path("REORG.DBF"));
    dbf::Table& t = *w.table(area);
    for (const auto& r : rows) {
      t.append_blank();
      for (int i = 0; i < 4; ++i) t.put(i + 1, r[std::size_t(i)]);
    }
    t.commit();
    w.close(area);
  }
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
    if (!t.set_order(order)) return out;
    for (t.go_top(); !t.eof(); t.skip()) {
      const xb::Value v = t.key_value();
      out.push_back(v.is_text() ? v.text() : xb::str(v));
    }
    return out;
  }
  testsupport::TempDir dir_;
  std::string saved_ini_;
};

bool sorted(const std::vector<std::string>& v) { return std::is_sorted(v.begin(), v.end()); }

TEST_F(IndexRebuildTest, BuildsTheMissingOrders) {
  make_table("CLIENTES.DBF", 30, 7);
  make_table("BANCOS.DBF", 12, 100);
  make_control({{"CLIENTES", "NOMBRE", "NAME", ""},
                {"CLIENTES", "NUMERO", "STR(NUM,5) UNIQUE", ""},
                {"BANCOS.DBF", "NOMBRE", "NAME", ""},
                {"NOHAY", "NOMBRE", "NAME", ""},
                {"BANCOS.DBF", "", "NUM", ""}});
  fw::QZ_INDEX run("REORG", cdx_run());
  EXPECT_TRUE(run.lOK);
  struct Case {
    const char* table;
    const char* order;
    std::size_t count;
  };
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
  auto mark = [&] {
    dbf::Workspace w;
    dbf::OpenOptions ex;
    ex.shared = false;
    const int area = w.use(path("REORG.DBF"), ex);
    w.table(area)->create_tag("MARCA", "RDD");
    w.close(area);
  };
  auto marked = [&] {
    dbf::Workspace w;
    const int area = w.use(path("REORG.DBF"));
    return w.table(area)->set_order("MARCA");
  };
  { fw::QZ_INDEX first("REORG", cdx_run()); EXPECT_TRUE(first.lOK); }
  { fw::QZ_INDEX second("REORG", cdx_run()); EXPECT_TRUE(second.lOK); }
  mark();
  {
    fw::QZ_INDEX current("REORG", cdx_run());
    EXPECT_TRUE(current.lOK);
  }
  EXPECT_TRUE(marked()) << "a current control index is used as it is";
  // Touching the control table makes its index stale.
  HANDLE h = CreateFileA(path("REORG.DBF").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME ft{};
  GetFileTime(h, nullptr, nullptr, &ft);
  ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
  t.QuadPart -= 10ull * 1000 * 1000 * 3600;  // an hour earlier
  ft.dwLowDateTime = t.LowPart;
  ft.dwHighDateTime = t.HighPart;
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
  {
    fw::QZ_INDEX touched("REORG", cdx_run());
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
  const Case cases[] = {{"held by another area", "", true}, {"single-order driver", "DBFNTX", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_table("CLIENTES.DBF", 5, 5);
    make_control({{"CLIENTES", "NOMBRE", "NAME", c.rdd}});
    dbf::Workspace other;
    if (c.hold) other.use(path("CLIENTES.DBF"));
    fw::QZ_INDEX run("REORG", cdx_run());
    EXPECT_FALSE(run.lOK);
    other.close_all();
    std::remove(path("REORG.CDX").c_str());
  }
}

TEST_F(IndexRebuildTest, ArrayFormRebuildsAndCleansUp) {
  make_table("CLIENTES.DBF", 8, 8);
  {
    fw::QZ_INDEX first(std::vector<fw::IndexRow>{{"CLIENTES", "NOMBRE", "NAME", ""}}, cdx_run());
    EXPECT_TRUE(first.lOK);
  }
  {
    // An order that the array does not list goes: the file is made anew.
    dbf::Workspace w;
    dbf::OpenOptions ex;
    ex.shared = false;
    const int area = w.use(path("CLIENTES.DBF"), ex);
    w.table(area)->create_tag("SOBRA", "NUM");
    w.close(area);
  }
  fw::QZ_INDEX again(std::vector<fw::IndexRow>{{"CLIENTES", "NOMBRE", "NAME", ""}}, cdx_run());
  EXPECT_TRUE(again.lOK);
  EXPECT_EQ(keys("CLIENTES.DBF", "NOMBRE").size(), 8u);
  EXPECT_TRUE(keys("CLIENTES.DBF", "SOBRA").empty());
  ASSERT_FALSE(again.cTmpDbfName.empty());
  for (const char* ext : {".DBF", ".NTX", ".CDX"}) {
    SCOPED_TRACE(ext);
    EXPECT_FALSE(fw::EXISTFILE(again.cTmpDbfName + ext));
  }
}

}  // namespace
