// The OS seam's replaceable observers.
#include <gtest/gtest.h>

#include <string>

#include "platform/dbf/os.h"
#include "tests/support/temp_dir.h"

namespace {

std::string g_seen;
void first() { g_seen += "1"; }
void second() { g_seen += "2"; }

// One write and one push to the disk; what the observers saw.
std::string observe(const std::string& path) {
  g_seen.clear();
  dbf::os::File f;
  EXPECT_EQ(f.create(path), 0);
  EXPECT_TRUE(f.write_at(0, "x", 1));
  EXPECT_TRUE(f.flush());
  return g_seen;
}

// A scope sets its observer while it lives, and the one before comes back after it, also
// when scopes nest.
TEST(OsTest, ObserverScopePutsBackThePreviousObserver) {
  testsupport::TempDir dir;
  const std::string path = (dir / "OBSERVED.BIN").string();
  struct Case {
    const char* name;
    bool flush;  // the flush observer, else the write observer
  };
  const Case cases[] = {{"write observer", false}, {"flush observer", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scoped = [&](dbf::os::WriteObserver o, auto inside) {
      if (c.flush) {
        dbf::os::FlushObserverScope scope(o);
        inside();
      } else {
        dbf::os::WriteObserverScope scope(o);
        inside();
      }
    };
    EXPECT_EQ(observe(path), "");
    scoped(first, [&] {
      EXPECT_EQ(observe(path), "1");
      scoped(second, [&] { EXPECT_EQ(observe(path), "2"); });
      EXPECT_EQ(observe(path), "1");
    });
    EXPECT_EQ(observe(path), "");
  }
}

}  // namespace
