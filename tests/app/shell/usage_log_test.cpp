/*
 * Tests the log of opened windows in LOG_DIAG. The fixture installs the log as the dialog
 * library's hook, so ui::NEW_LOG_DIAG reaches the table, and puts the earlier hook back
 * afterwards. One test covers which windows are logged and with what fields, the other when an old
 * row is reused.
 */
#include "app/shell/usage_log.h"

#include "core/data/fields.h"
#include "core/ui/wdialog.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

class UsageLogTest : public shelltest::ShellTest {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    // Setting the hook returns the one in place, so it is saved here before the install replaces
    // it.
    previous_ = ui::set_dialog_log(nullptr);
    shell::install_usage_log();
  }
  void TearDown() override {
    ui::set_dialog_log(previous_);
    ShellTest::TearDown();
  }
  std::uint32_t rows() {
    data::ScopedTable log(USE(nullptr, "LOG_DIAG"));
    return log->LastRec();
  }
  ui::DialogLog previous_;
};

TEST_F(UsageLogTest, OneRowPerWindowWithItsMenuItem) {
  XU_COMP = "DEMO           ";
  XUSER_ABREVIA = "AUX ";
  struct Case {
    const char* dialog;
    int menu_id;
    bool logged;
  };
  const Case cases[] = {
      {"CHEQUES", 2500, true}, {"CUEN_LIB", 0, true}, {"XLOGINUSR", 2500, false},
      {"wait", 0, false},      {"OBSEARCH2", 0, false}, {"WHILE_PRINT", 0, false},
  };
  // Doubles as the number of the newest record: after the second logged window it is 2, the row
  // GoTo then reads.
  std::uint32_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    XID_MENU = c.menu_id;
    ui::NEW_LOG_DIAG(c.dialog);
    if (c.logged) ++expected;
    ASSERT_EQ(rows(), expected);
    if (!c.logged) continue;
    // A logged window uses up the menu id, so the next window is not credited to the same menu
    // item.
    EXPECT_EQ(XID_MENU, 0);
    data::ScopedTable log(USE(nullptr, "LOG_DIAG"));
    log->GoTo(expected);
    EXPECT_EQ(xb::rtrim(data::field_text(log, "DIALOGO")), c.dialog);
    EXPECT_EQ(data::field_number(log, "ID_DIAG"), c.menu_id);
    // The four characters of "AUX " come back padded to the field's width of ten.
    EXPECT_EQ(data::field_text(log, "USUARIO"), "AUX       ");
    EXPECT_EQ(xb::rtrim(data::field_text(log, "MODULO")), "CHK");
  }
}

TEST_F(UsageLogTest, RowsOlderThan240DaysAreReused) {
  struct Case {
    const char* name;
    int age;
    std::uint32_t rows;
  };
  // The limit is strict: at 241 days the row is overwritten and the count stays 1, at exactly 240
  // it is kept and a second row is added.
  const Case cases[] = {{"241 days: reused", 241, 1}, {"240 days: appended", 240, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    add_row("LOG_DIAG", {{"FECHA", xb::Value(xb::add_days(xb::today(), -c.age))},
                         {"DIALOGO", xb::Value("VIEJO")}});
    shell::NEW_LOG_DIAG("NUEVO");
    EXPECT_EQ(rows(), c.rows);
    data::ScopedTable log(USE(nullptr, "LOG_DIAG"));
    // Record 1 is the old row, so its text tells reuse from appending.
    log->GoTo(1);
    EXPECT_EQ(xb::rtrim(data::field_text(log, "DIALOGO")), c.rows == 1 ? "NUEVO" : "VIEJO");
  }
}

}  // namespace
