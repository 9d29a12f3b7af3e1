/*
 * Checks which menu ids a user may use once LOAD_DERECHOS has read the rights for a company and
 * user name. Three clerks are added to the demo company, one of them with MENUS rows, and every
 * case loads a new MenuRights and asks it about the same list of ids. The cases differ in the user
 * and in whether the load is the frame's own, which forces two ids on.
 */
#include "app/shell/rights.h"

#include <gtest/gtest.h>

#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using namespace shelltest;
using RightsTest = ShellTest;

// A clerk of the demo company without rows of MENUS.
void add_clerk(ShellTest& t, int code, const char* name, int permiso1) {
  // The code links the user to the MENUS rows written by add_right, so both must be given the same
  // number. SUPERVISOR stays 0, or the user would be granted everything.
  t.add_row("USUARIOS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(double(code))},
                         {"NOMBRE", xb::Value(name)}, {"SUPERVISOR", xb::Value(0.0)},
                         {"PERMISO1", xb::Value(double(permiso1))}});
}

void add_right(ShellTest& t, int code, int id, bool granted) {
  t.add_row("MENUS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(double(code))},
                      {"ID", xb::Value(double(id))}, {"CHECK_ID", xb::Value(granted)}});
}

TEST_F(RightsTest, LoadedPerUserAndCompany) {
  add_clerk(*this, 7, "CAJERO", 0);
  add_clerk(*this, 8, "CONTADOR", 1);
  add_clerk(*this, 9, "BODEGUERO", 0);
  // Rows of ids outside the rights' range grant nothing here.
  add_right(*this, 9, 1999, true);
  // 7001 lies just above the range and 1999 just below it; the probes 2000 and 7000 are its two
  // ends and do need a right.
  add_right(*this, 9, 7001, true);
  add_right(*this, 9, 2500, true);
  add_right(*this, 9, 2501, false);
  // 2009 is granted to every user here, even one without rows. 2904 comes with PERMISO1 set to 1,
  // as CONTADOR shows, and 3232 and 3386 come with the frame's load.
  const std::vector<int> probes = {2000, 2009, 2445, 2500, 2501, 2904, 3232, 3386, 7000};
  struct Case {
    const char* name;
    const char* user;
    bool frame;                  // the frame's load (3232 and 3386 forced)
    std::vector<int> allowed;    // of the probes
  };
  const Case cases[] = {
      {"the supervisor", "SUPERVISOR", true, probes},
      {"the supervisor after a switch", "SUPERVISOR", false, probes},
      {"the clerk with MENUS rows", "AUXILIAR", true, {2009, 2445, 2500, 2501, 2904, 3232, 3386, 7000}},
      {"a user without rows", "CAJERO", true, {2009, 3232, 3386}},
      {"a user without rows after a switch", "CAJERO", false, {2009}},
      {"without rows, may change the password", "CONTADOR", true, {2009, 2904, 3232, 3386}},
      {"ids 1999 and 7001 ignored", "BODEGUERO", true, {2009, 2500, 3232, 3386}},
      {"a name the company lacks", "NADIE", true, {2009, 3232, 3386}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, so that rights loaded for one user can't show up for the next.
    shell::MenuRights r;
    r.LOAD_DERECHOS(xb::padr("DEMO", 15), c.user, shell::RightsOptions{.force_frame_ids = c.frame});
    std::vector<int> allowed;
    for (int id : probes) {
      // Collected in the order of the probes, so the expected lists must keep that order too.
      if (r.allowed(id)) allowed.push_back(id);
      // GET_RIGHTS answers the opposite question: true means the id is denied.
      EXPECT_EQ(r.GET_RIGHTS(id), !r.allowed(id));
      EXPECT_FALSE(r.GET_CHECKS(id));
    }
    EXPECT_EQ(allowed, c.allowed);
    // Ids outside the range need no right.
    EXPECT_TRUE(r.allowed(1999));
    // True for every user in the table, including the one whose name the company lacks.
    EXPECT_TRUE(r.allowed(30001));
  }
}

}  // namespace
