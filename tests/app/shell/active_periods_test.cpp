/*
 * Checks the window that edits the current month and year of four modules, each kept in a table of
 * its own. The fixture adds a second company that has rows for three of them, so both present and
 * missing settings are met. Each test types into the controls, clicks accept or cancel, and then
 * reads the tables again through period(), so the result is judged by what was stored and not by
 * what the window showed.
 */
#include "app/shell/active_periods.h"

#include <gtest/gtest.h>

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/admin_fixture.h"

namespace {

class ActivePeriodsTest : public shelltest::AdminTest {
 public:
  ActivePeriodsTest() : AdminTest({"NEGOCIOS", "F_FAC", "F_INV", "F_CHEQUE", "F_PAGAR"}) {}

  void SetUp() override {
    // The base SetUp can stop at a failed ASSERT, which returns only from itself; this wrapper
    // stops here too, before rows are added.
    ASSERT_NO_FATAL_FAILURE(AdminTest::SetUp());
    // Another company, with settings rows of three modules and none of the bank's.
    add_row("NEGOCIOS", {{"CODIGO", xb::Value("OTRA")}, {"DESCRIP", xb::Value("Otra Compañía")}});
    add_row("F_FAC", {{"NEGOCIO", xb::Value("OTRA")}, {"MES", xb::Value(3.0)}, {"ANHO", xb::Value(2025.0)}});
    add_row("F_INV", {{"NEGOCIO", xb::Value("OTRA")}, {"MES_ACT", xb::Value(4.0)}, {"ANHO_ACT", xb::Value(2025.0)}});
    add_row("F_PAGAR", {{"NEGOCIO", xb::Value("OTRA")}, {"MES_ACT", xb::Value(5.0)}, {"ANHO_ACT", xb::Value(2024.0)}});
  }
  // The month and year of the company's row, {-1, -1} without one.
  static std::pair<double, double> period(const shell::ED_M_ACT::Module& m, const std::string& company) {
    data::ScopedTable t(USE(nullptr, m.table, m.table));
    if (!t->Seek(xb::Value(data::company_key(company)))) return {-1, -1};
    return {data::field_number(t, m.month), data::field_number(t, m.year)};
  }
};

TEST_F(ActivePeriodsTest, ACompanyWithoutBankSettingsChangesTheOtherThree) {
  shell::ED_M_ACT* w = shell::open_ED_M_ACT("OTRA");
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  EXPECT_EQ(xb::rtrim(text_of(h, -100)), "Otra Compañía");
  struct Case {
    std::size_t module;
    bool enabled;
    const char* month_shown;
    const char* year_shown;
    const char* month_typed;
    const char* year_typed;
    std::pair<double, double> stored;
  };
  // Null typed values mark the module without a row: its controls are disabled and empty, nothing
  // is typed, and {-1, -1} means that accepting created no row.
  const Case cases[] = {
      {0, true, "3", "2025", "11", "2026", {11, 2026}},
      {1, true, "4", "2025", "13", "2027", {13, 2027}},  // taken as typed, no range check
      {2, false, "", "", nullptr, nullptr, {-1, -1}},
      {3, true, "5", "2024", "1", "2025", {1, 2025}},
  };
  for (const auto& c : cases) {
    const auto& m = shell::ED_M_ACT::modules()[c.module];
    SCOPED_TRACE(m.table);
    for (int id : {m.month_id, m.year_id, m.label_id}) EXPECT_EQ(IsWindowEnabled(GetDlgItem(h, id)) != FALSE, c.enabled) << id;
    EXPECT_EQ(text_of(h, m.month_id), c.month_shown);
    EXPECT_EQ(text_of(h, m.year_id), c.year_shown);
    if (c.month_typed) {
      SetDlgItemTextA(h, m.month_id, c.month_typed);
      SetDlgItemTextA(h, m.year_id, c.year_typed);
    }
  }
  click(h, shell::ED_M_ACT::kAccept);
  EXPECT_FALSE(IsWindow(h));
  for (const auto& c : cases) {
    const auto& m = shell::ED_M_ACT::modules()[c.module];
    SCOPED_TRACE(m.table);
    EXPECT_EQ(period(m, "OTRA"), c.stored);
  }
  // The missing bank row must not lead the save to the other company's row, so DEMO keeps 12 and
  // 2026.
  EXPECT_EQ(period(shell::ED_M_ACT::modules()[2], "DEMO"), (std::pair<double, double>{12, 2026}))
      << "another company's bank period";
  EXPECT_TRUE(shown.empty());
}

TEST_F(ActivePeriodsTest, CancelWritesNothing) {
  shell::ED_M_ACT* w = shell::open_ED_M_ACT("DEMO");
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  const auto& bank = shell::ED_M_ACT::modules()[2];
  EXPECT_EQ(text_of(h, bank.month_id), "12");
  EXPECT_EQ(text_of(h, bank.year_id), "2026");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, shell::ED_M_ACT::modules()[0].month_id)));
  // The month is changed first, so that a write on cancel would show as 1 instead of 12.
  SetDlgItemTextA(h, bank.month_id, "1");
  click(h, IDCANCEL);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(period(bank, "DEMO"), (std::pair<double, double>{12, 2026}));
}

}  // namespace
