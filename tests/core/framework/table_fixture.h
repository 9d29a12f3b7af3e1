// The set-up the framework's table tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/framework/inifiles.h"
#include "core/framework/nettable.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/settings.h"
#include "tests/support/temp_dir.h"

namespace fwtest {

// A folder of the test's own holding the central settings file; afterwards every table the
// registry holds is closed and the runtime settings and the settings file come back.
class TableFixture : public ::testing::Test {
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
  // A table NAME C(10), NUM N(5) with n records, each filled by fill(table, i), i from 1; its path.
  template <class Fill>
  std::string make_rows(const std::string& file, int n, Fill fill) {
    dbf::Workspace::create(path(file), {{"NAME", 'C', 10, 0, 0}, {"NUM", 'N', 5, 0, 0}});
    dbf::Workspace w;
    dbf::OpenOptions o;
    o.shared = false;
    const int area = w.use(path(file), o);
    dbf::Table& t = *w.table(area);
    for (int i = 1; i <= n; ++i) {
      t.append_blank();
      fill(t, i);
    }
    t.commit();
    w.close(area);
    return path(file);
  }
  // Adds an order to a table of the folder, opened exclusively.
  void add_tag(const std::string& file, const std::string& tag, const std::string& key) {
    dbf::Workspace w;
    dbf::OpenOptions o;
    o.shared = false;
    const int area = w.use(path(file), o);
    w.table(area)->create_tag(tag, key);
    w.close(area);
  }

  testsupport::TempDir dir_;

 private:
  std::string saved_ini_;
};

}  // namespace fwtest
