// The window "Reporte de Movimientos de Flujo de Caja" driven by messages: the months of the
// bank-book lines, the current or historic chart of a month, the marking buttons, the refusals
// and the report printed on "PDF" through the printer dialog.
#include "app/cashflow/ledger_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/cashflow/flow_tables.h"
#include "platform/xbase/dates.h"
#include "tests/app/cashflow/flow_frame.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/win_test.h"

namespace {

using namespace flowtest;
using W = cashflow::P_D_FLUJO;

class LedgerWindowTest : public FlowFrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FlowFrameTest::SetUp());
    if (IsSkipped()) return;
    movement("M1", xb::make_date(2026, 11, 3), 1, "111", 10, 0);
    movement("M2", xb::make_date(2026, 12, 3), 1, "112", 7, 0);
    // November's chart as the ledger kept it: one account only.
    testsupport::add_row("SALDOS", {{"NEGOCIO", t(kCompany)}, {"ANO", n(2026)}, {"MES", n(11)}, {"CUENTA", t("111")},
                                    {"POINTER", t("")}, {"DESCRIP", t("Banco Uno de noviembre")}});
  }
  void click_month(const std::string& year, int month) {
    for (const auto& y : w_->months_tree().GetRoot()->Children())
      if (y->TreeItem().GetText() == year)
        w_->months_tree().L_BTNBLK(w_->months_tree(), y->Children()[std::size_t(month - 1)], false);
  }
  W* w_ = nullptr;
};

TEST_F(LedgerWindowTest, MonthsChartsMarksAndPrint) {
  w_ = cashflow::open_P_D_FLUJO(frame_.hwnd, kCompany);
  ASSERT_NE(w_, nullptr);
  window_ = w_->hwnd;
  EXPECT_EQ(w_->LastYear, 2026);
  EXPECT_EQ(w_->LastMonth, 12);
  ASSERT_EQ(w_->months_tree().GetRoot()->Children().size(), 1u);
  click(W::kPrint);
  EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kChooseMonth});
  boxes_.clear();
  // November is not the last month and SALDOS has its chart: the historic one.
  click_month("2026", 11);
  EXPECT_TRUE(w_->historic);
  ASSERT_EQ(w_->accounts_tree().GetRoot()->Children().size(), 1u);
  click(W::kCurrentChart);
  EXPECT_FALSE(w_->historic);
  click(W::kCurrentChart);
  // The last month always shows the current chart; its dates fill the range.
  click_month("2026", 12);
  EXPECT_FALSE(w_->historic);
  char last[32] = {};
  GetDlgItemTextA(w_->hwnd, W::kLast, last, sizeof last);
  EXPECT_EQ(std::string(last), xb::dtoc(xb::make_date(2026, 12, 31)));
  click(W::kPrint);
  EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kChooseAccounts});
  boxes_.clear();
  // A marked top-level account prints its leaves.
  click(W::kAllTop);
  const auto leaves = w_->marked_leaves();
  EXPECT_NE(std::find(leaves.begin(), leaves.end(), "111"), leaves.end());
  EXPECT_NE(std::find(leaves.begin(), leaves.end(), "81"), leaves.end());
  EXPECT_EQ(std::find(leaves.begin(), leaves.end(), "11"), leaves.end());
  if (testsupport::printed_dir().empty()) return;
  const auto before = testsupport::printed_files();
  {
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    click(W::kPrint);
    EXPECT_TRUE(hand.acted);
  }
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  printtest::expect_in_order(testsupport::pdf_text(pdf), {"Movimientos de Flujo de Caja", "112 Banco Dos", "M2", "7.00"});
}

}  // namespace
