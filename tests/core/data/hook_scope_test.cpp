// Every replaceable hook of the data layer put in for a scope: the hook in force before comes
// back when the scope ends, also when it ends by an exception and when scopes nest.

#include "core/data/hook_scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "core/data/cash_box.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/data/waits.h"
#include "platform/xbase/dates.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using HookScopeTest = data_test::DataSetTest;

// Fills two session slots that only need an object in them: the toolbar for the cash box case and
// the connection for the server clock case.
struct Toolbar : xb::Object {
  std::string class_name() const override { return "TOOLBAR"; }
};

// A cash box that is closed in VCAJAS but open in the session, with a toolbar to tell.
void open_box_closed_elsewhere() {
  // The trigger runs six times in its case, but the row is to be added only once.
  static bool added = false;
  if (!added) {
    TableRef t = USE(nullptr, "VCAJAS");
    ADD_NEW_REC(t);
    t->FieldPut("NEGOCIO", xb::Value("DEMO"));
    t->FieldPut("CODIGO", xb::Value("Z8"));
    t->FieldPut("ESTADO", xb::Value("C"));
    UNLOCK_NEW_REC(t);
    KILLTABLA(t);
    added = true;
  }
  XTBARSELF = std::make_shared<Toolbar>();
  XU_COMP = "DEMO";
  // Set again on every call, because CAJA_ABIERTA clears the session's box when it finds it
  // closed; a second trigger would otherwise have no open box to report.
  XH_CAJAS.open = 1;
  XH_CAJAS.box_code = "Z8";
  XH_CAJAS.kind = 1;
}

// Runs one sequence over every hook: A outside, B nested, A again, C ended by an exception, A
// again, then none. The scopes have different types, so each is held as a shared_ptr<void>, which
// still runs the destructor of the type it was made with.
TEST_F(HookScopeTest, ThePreviousHookComesBackHoweverTheScopeEnds) {
  using Scope = std::shared_ptr<void>;
  struct Case {
    const char* name;
    // A scope whose hook records `tag` in `last` when it runs.
    std::function<Scope(std::string tag, std::string& last)> scope;
    std::function<void()> trigger;  // makes the library run the hook once
  } cases[] = {
      {"log sink",
       [](std::string tag, std::string& last) -> Scope {
         return std::make_shared<data::ScopedLogSink>([tag, &last](const std::string&) { last = tag; });
       },
       [] { data::log_entry("nota"); }},
      {"message sink",
       [](std::string tag, std::string& last) -> Scope {
         return std::make_shared<data::ScopedMessageSink>([tag, &last](const data::Message&) { last = tag; });
       },
       [] { data::show_alert("aviso"); }},
      {"temporary name clock",
       [](std::string tag, std::string& last) -> Scope {
         return std::make_shared<data::ScopedTemporaryNameClock>([tag, &last] {
           last = tag;
           // The library goes on to use the value, so the hook returns a real time besides leaving
           // its tag.
           return xb::seconds();
         });
       },
       [] {
         TableRef t = USE(nullptr, "TMP_AS1.DBF");
         KILLTABLA(t);
       }},
      {"server clock",
       [](std::string tag, std::string& last) -> Scope {
         return std::make_shared<data::ScopedServerClock>(
             [tag, &last]() -> std::optional<data::ServerClock> {
               last = tag;
               // No answer makes XDATE fall back to the workstation's date; only the call of the
               // hook matters here.
               return std::nullopt;
             });
       },
       [] {
         // Without this driver and a connection the server's clock is not asked. Both are put back
         // afterwards, since the cases that follow open tables with the local driver.
         DEF_RDD = "ADSCDX";
         XADS_MYCONNECTION = std::make_shared<Toolbar>();
         XDATE();
         XADS_MYCONNECTION.reset();
         DEF_RDD = "DBFCDX";
       }},
      {"local commit",
       [](std::string tag, std::string& last) -> Scope {
         return std::make_shared<data::ScopedLocalCommit>([tag, &last](dbf::Workspace& ws) {
           last = tag;
           // The hook takes the place of the commit, so it has to commit the workspace itself.
           ws.commit_transaction();
         });
       },
       [] {
         // A failed ASSERT leaves only this lambda; the sequence below goes on and then fails on
         // the empty tag.
         ASSERT_TRUE(START_TRANSACTION());
         EXPECT_TRUE(END_TRANSACTION());
       }},
      {"local exec",
       [](std::string tag, std::string& last) -> Scope {
         return std::make_shared<data::ScopedLocalExec>([tag, &last] { last = tag; });
       },
       [] { WAIT_TIME(0.005); }},
      {"cash box closed notice",
       [](std::string tag, std::string& last) -> Scope {
         return std::make_shared<data::ScopedCashBoxClosedNotice>([tag, &last] { last = tag; });
       },
       [] {
         open_box_closed_elsewhere();
         EXPECT_FALSE(CAJA_ABIERTA());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The hooks keep a reference to this text, so it is declared outside the scopes and outlives
    // them all.
    std::string last;
    const auto fired = [&] {
      // Cleared first, so a hook that does not run shows as an empty text and not as the tag of
      // the run before.
      last.clear();
      c.trigger();
      return last;
    };
    {
      const Scope outer = c.scope("A", last);
      EXPECT_EQ(fired(), "A");
      {
        const Scope inner = c.scope("B", last);
        EXPECT_EQ(fired(), "B");
      }
      EXPECT_EQ(fired(), "A") << "a nested scope left its hook behind";
      try {
        const Scope inner = c.scope("C", last);
        EXPECT_EQ(fired(), "C");
        // Unwinding destroys the inner scope before the handler is entered, so A must be back in
        // force after it.
        throw std::runtime_error("out");
      } catch (const std::runtime_error&) {
      }
      EXPECT_EQ(fired(), "A") << "a scope ended by an exception left its hook behind";
    }
    // With all scopes gone the trigger still runs, but none of the tagged hooks may answer.
    EXPECT_EQ(fired(), "") << "the outer scope left its hook behind";
  }
}

}  // namespace
