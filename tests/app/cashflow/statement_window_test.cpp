// The window "Reporte de Flujo de Caja" driven by messages: the years tree of the bank book, the
// report list and its structure, the kind radios, the refusals before printing (no month, a
// formula outside the language) and a statement printed on "PDF" through the printer dialog.
#include "app/cashflow/statement_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/data/company.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/cashflow/flow_frame.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace {

using namespace flowtest;
using W = cashflow::P_FLUJO;

// A test opens the window itself and sets both w_ and window_ before it clicks or chooses
// anything, since the helpers work on the open window.
class StatementWindowTest : public FlowFrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FlowFrameTest::SetUp());
    // A skip in the base SetUp returns from that function alone; without this check the rows below
    // would still be added to a fixture that was not set up.
    if (IsSkipped()) return;
    // One movement in each of two years, so the years tree has more than one branch to show.
    movement("M1", xb::make_date(2025, 6, 1), 1, "111", 5, 0);
    movement("M2", xb::make_date(2026, 12, 3), 1, "111", 5, 0);
    // Carries the month, December 2026, that the first test expects in aMes and aAno.
    testsupport::add_row("F_CHEQUE", {{"NEGOCIO", t(kCompany)}, {"MES", n(12)}, {"ANHO", n(2026)}});
  }
  void choose_report(int at) {
    // Windows sends no CBN_SELCHANGE for a selection set by message, so the notification is sent
    // by hand; without it the window would not learn of the choice.
    SendDlgItemMessageA(w_->hwnd, W::kReports, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(w_->hwnd, WM_COMMAND, MAKEWPARAM(W::kReports, CBN_SELCHANGE), LPARAM(GetDlgItem(w_->hwnd, W::kReports)));
  }
  // A click on a month leaf of the years tree.
  void click_month(const std::string& year, const std::string& month) {
    // Both texts must match exactly, including the two spaces in "Diciembre  (12)"; with no match
    // nothing is clicked. The tree's own click handler is called directly, without mouse
    // coordinates.
    for (const auto& y : w_->months_tree().GetRoot()->Children())
      if (y->TreeItem().GetText() == year)
        for (const auto& m : y->Children())
          if (m->TreeItem().GetText() == month) w_->months_tree().L_BTNBLK(w_->months_tree(), m, false);
  }
  std::string combo_text(int id) {
    // CB_GETLBTEXT is not told the buffer's size, so the list texts must stay under 128
    // characters. With nothing selected the index is CB_ERR and the zeroed buffer gives an empty
    // string.
    char text[128] = {};
    const LRESULT at = SendDlgItemMessageA(w_->hwnd, id, CB_GETCURSEL, 0, 0);
    SendDlgItemMessageA(w_->hwnd, id, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
  }

  W* w_ = nullptr;
};

TEST_F(StatementWindowTest, YearsReportsAndKinds) {
  w_ = cashflow::open_P_FLUJO(frame_.hwnd, kCompany);
  ASSERT_NE(w_, nullptr);
  window_ = w_->hwnd;
  const auto& years = w_->months_tree().GetRoot()->Children();
  ASSERT_EQ(years.size(), 2u);
  EXPECT_EQ(years[0]->TreeItem().GetText(), "2025");
  // A single movement in December is enough for the year to get its twelve month leaves.
  ASSERT_EQ(years[1]->Children().size(), 12u);
  EXPECT_EQ(years[1]->Children()[11]->TreeItem().GetText(), "Diciembre  (12)");
  EXPECT_EQ(w_->reports, std::vector<std::string>{"R1"});
  EXPECT_EQ(w_->aMes, 12);
  EXPECT_EQ(w_->aAno, 2026);

  // Neither a month nor a report is chosen yet; the month is asked for first, and that is the one
  // message shown.
  click(W::kPrint);
  EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kChooseMonth});
  // Messages pile up in boxes_, so it is emptied before the next step to compare that step's
  // messages alone.
  boxes_.clear();
  // A month without a report chosen: the report is asked for.
  click_month("2026", "Diciembre  (12)");
  EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kChooseReport});
  // The missing report does not undo the click: the month is kept, and the comparison is set to
  // the month before it.
  EXPECT_EQ(w_->YEAR, 2026);
  EXPECT_EQ(w_->MONTH, 12);
  EXPECT_EQ(combo_text(W::kCompareMonth), "Noviembre");
  choose_report(0);
  ASSERT_TRUE(w_->structure.has_value());
  const auto& items = w_->structure_tree().GetRoot()->Children();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0]->TreeItem().GetText(), "Ingresos");
  EXPECT_EQ(items[0]->Children()[0]->TreeItem().GetText(), "Bancos (11)");

  // "n Meses" disables the comparison and enables the month count; "Comparativo" the reverse.
  click(W::kNMonths);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w_->hwnd, W::kCompareMonth)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w_->hwnd, W::kMonthCount)));
  EXPECT_EQ(w_->kind(), cashflow::StatementKind::Months);
  click(W::kComparative);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w_->hwnd, W::kAdjustment)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w_->hwnd, W::kMonthCount)));
  // The engine's periods are taken from the window's state: the comparison month from its default,
  // and the active month from aMes and aAno, not from the click.
  const cashflow::StatementOptions o = w_->engine_options();
  EXPECT_EQ(o.comparison, (cashflow::Period{2026, 11}));
  EXPECT_EQ(o.active, (cashflow::Period{2026, 12}));
}

TEST_F(StatementWindowTest, FormulaErrorsStopThePrintAndAGoodOnePrints) {
  if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
  // Added before the report is chosen, because choosing it loads the structure from the table. A
  // function call such as QOUT is outside the formula language.
  item(5, 0, "Inyectada", "", "<ING>+QOUT('x')");
  w_ = cashflow::open_P_FLUJO(frame_.hwnd, kCompany);
  ASSERT_NE(w_, nullptr);
  window_ = w_->hwnd;
  choose_report(0);
  click_month("2026", "Diciembre  (12)");
  boxes_.clear();
  click(W::kPrint);  // refused before the printer dialog: no hand is needed
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Errores de Sintáxis en las siguientes fórmulas: \rInyectada\rCódigo Interno: 5\r");

  // The formula mended in the table: the statement prints.
  {
    // The block closes the table and gives up the record lock before printing; the lock, declared
    // later, goes first.
    data::ScopedTable items(USE(nullptr, "DET_FLUJ", "DET_FLUJ"));
    dbf::Table& t = items->table();
    // The key is the company, the report padded to 15 characters and the item number right-aligned
    // in 4, so 5 is written with three leading spaces.
    ASSERT_TRUE(t.seek(xb::Value(data::company_key(kCompany) + xb::padr("R1", 15) + "   5")));
    const data::RecordLock lock(items);
    ASSERT_TRUE(lock.ok());
    t.put("FORMULA", xb::Value(std::string("<ING>*2")));
  }
  boxes_.clear();
  // Taken before the click, so that the new PDF can be told from files already there.
  const auto before = testsupport::printed_files();
  {
    // Must be in place before the click, which does not return until the printer dialog is closed.
    // acted then shows that the dialog did appear.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    // The report is not chosen again after the mending, so the print has to pick up the formula
    // from the table: Inyectada comes out as 300 * 2 = 600.00.
    click(W::kPrint);
    EXPECT_TRUE(hand.acted);
  }
  EXPECT_TRUE(boxes_.empty());
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  printtest::expect_in_order(text, {"Flujo de Caja", "Grupos y FLUJOS", "Ingresos", "300.00", "Inyectada", "600.00"});
}

TEST_F(StatementWindowTest, HistoricHeadersOfTheMonthFillTheReportList) {
  const auto historic = [](const char* report, const char* name, int month) {
    testsupport::add_row("H_E_FLUJ", {{"NEGOCIO", t(kCompany)}, {"REPORTE", t(report)}, {"DESCRIP", t(name)},
                                      {"ANO", n(2026)}, {"MES", n(month)}});
  };
  // R1 gets a name of its own for December, R7 exists as a historic header alone, and R8 belongs
  // to another month and must stay out of the list.
  historic("R1", "Flujo de diciembre", 12);
  historic("R7", "Otro de diciembre", 12);
  historic("R8", "De noviembre", 11);
  w_ = cashflow::open_P_FLUJO(frame_.hwnd, kCompany);
  ASSERT_NE(w_, nullptr);
  window_ = w_->hwnd;
  const HWND box = GetDlgItem(w_->hwnd, W::kHistoric);
  // The box depends on the report and the month together, so the steps go from no month, to a
  // month without a header, to one with it.
  choose_report(0);
  EXPECT_FALSE(IsWindowEnabled(box)) << "no month chosen";
  click_month("2026", "Octubre  (10)");
  EXPECT_FALSE(IsWindowEnabled(box)) << "R1 has no historic header for October";
  click_month("2026", "Diciembre  (12)");
  ASSERT_TRUE(IsWindowEnabled(box));
  click(W::kHistoric);
  EXPECT_EQ(w_->reports, (std::vector<std::string>{"R1", "R7"}));
  // The choice is kept by report code while the text shown is now the historic header's.
  EXPECT_EQ(combo_text(W::kReports), "Flujo de diciembre") << "R1 stays chosen";
  EXPECT_NE(IsDlgButtonChecked(w_->hwnd, W::kHistoric), BST_CHECKED) << "the load clears the box again";
  ASSERT_TRUE(w_->structure.has_value());
  // No historic lines were added, just headers, and R1 still shows its four top lines.
  EXPECT_EQ(w_->structure_tree().GetRoot()->Children().size(), 4u);
}

// The window with a month and the report chosen, as a picture to look at after a run.
TEST_F(StatementWindowTest, PictureOfTheWindow) {
  w_ = cashflow::open_P_FLUJO(frame_.hwnd, kCompany);
  ASSERT_NE(w_, nullptr);
  window_ = w_->hwnd;
  choose_report(0);
  click_month("2026", "Diciembre  (12)");
  // Opens 2026, the second branch after 2025, so that the chosen month can be seen in the picture.
  w_->months_tree().OPEN_ITEM(w_->months_tree().GetRoot()->Children()[1]);
  w_->months_tree().REFRESH();
  picture(w_->hwnd, "P_FLUJO");
}

}  // namespace
