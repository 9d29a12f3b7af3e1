// The budget windows driven by messages: the years tree and the grid of the clicked year (codes
// created after the budget included), the header dialog with its fiscal month labels and its
// refusals, the amounts dialog taking amounts as wide as the grid shows them and refusing text,
// and "Borrar Año" with and without a marked year.
#include "app/cashflow/budget_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/cashflow/budgets.h"
#include "core/data/messages.h"
#include "core/ui/kept_windows.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/text.h"
#include "tests/app/cashflow/flow_frame.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/app/cashflow/window_steps.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"
#include "tests/support/win_test.h"

namespace {

using namespace flowtest;
using cashflow::E_PR_F_DATOS;
using cashflow::E_PR_FLUJO;
using cashflow::PR_FLUJO;
using testsupport::Row;

class BudgetWindowTest : public FlowFrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FlowFrameTest::SetUp());
    if (IsSkipped()) return;
    flow_code(kCompany, "OPE1", "Cobros a clientes");
    flow_code(kCompany, "OPE2", "Pagos a proveedores");
    budget_header(kCompany, 2026);
    budget_amounts(kCompany, 2026, "OPE1", 1500);
    testsupport::add_row("MONEDAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("01")}, {"DESCRIP", t("Colones")}});
    testsupport::add_row("MONEDAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("02")}, {"DESCRIP", t("Dólares")}});
  }
  void TearDown() override {
    // A dialog goes before the list it was opened over.
    if (w_ && IsWindow(window_) && w_->dialog_window()) press(w_->dialog_window(), 2);
    FlowFrameTest::TearDown();
    ui::forget_closed_windows();
  }
  PR_FLUJO* open() {
    w_ = cashflow::open_PR_FLUJO(frame_.hwnd, kCompany);
    if (w_) window_ = w_->hwnd;
    return w_;
  }
  // The year node of the tree with that text.
  ui::TreeNode year_node(const std::string& year) {
    for (const ui::TreeNode& n : w_->tree().GetRoot()->Children())
      if (n->TreeItem().GetText() == year) return n;
    return nullptr;
  }
  std::vector<std::string> years() {
    std::vector<std::string> out;
    for (const ui::TreeNode& n : w_->tree().GetRoot()->Children()) out.push_back(n->TreeItem().GetText());
    return out;
  }
  void click(const ui::TreeNode& n) { click_node(w_->tree(), n); }
  std::vector<Row> shown() { return grid_rows(w_->grid().hWnd()); }
  // The open dialog over the list, or a failure.
  HWND dialog() {
    HWND h = w_->dialog_window();
    EXPECT_NE(h, nullptr) << "no dialog open";
    return h;
  }
  static std::vector<Row> details() {
    std::vector<Row> rows;
    for (Row r : testsupport::table_rows("DET_PR_F", {"NEGOCIO", "ANO", "CODIGO", "MES1", "MES2", "MES12"}))
      if (r[0] == kCompany) rows.emplace_back(r.begin() + 1, r.end());
    return rows;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& m : messages_.messages()) out.push_back(m.text);
    return out;
  }
  // The grid's current row moved onto the row of that code.
  void go_to_code(const std::string& code) {
    dbf::Table& t = w_->rows();
    for (t.go_top(); !t.eof(); t.skip(1))
      if (xb::alltrim(t.get("CODIGO").text_or("")) == code) return;
    ADD_FAILURE() << "no row " << code;
  }

  PR_FLUJO* w_ = nullptr;
  data::MessageRecorder messages_;
};

TEST_F(BudgetWindowTest, TheClickedYearShowsEveryCodeAndCodesAddedAfterTheBudget) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(wb::window_text(w_->hwnd), "Presupuestos de Flujo de Caja Definidos");
  EXPECT_EQ(w_->nMenuContext, 3705);
  for (const char* method : {"ADD_PR_FLUJO", "MOD_PR_FLUJO", "DEL_PR_FLUJO", "MOD_ITEM"})
    EXPECT_TRUE(w_->METHOD(method)) << method;
  EXPECT_EQ(years(), std::vector<std::string>{"2026"});
  EXPECT_TRUE(shown().empty()) << "no year chosen yet";
  click(year_node("2026"));
  EXPECT_EQ(w_->YEAR, 2026);
  const auto rows = shown();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "OPE1");
  EXPECT_EQ(rows[0][1], "Cobros a clientes");
  EXPECT_EQ(rows[0][2], "1,500.00");
  EXPECT_EQ(rows[1][0], "OPE2");
  EXPECT_EQ(rows[1][2], "0.00");
  EXPECT_EQ(details(), (std::vector<Row>{{"2026", "OPE1", "1500", "0", "0"}, {"2026", "OPE2", "0", "0", "0"}}));

  // A code created after the budget: there as soon as the year is chosen again, once.
  flow_code(kCompany, "FIN1", "Gastos financieros");
  click(year_node("2026"));
  click(year_node("2026"));
  EXPECT_EQ(shown().size(), 3u);
  EXPECT_EQ(details().size(), 3u);
}

TEST_F(BudgetWindowTest, TheHeaderDialogLabelsFiscalMonthsAndRefusesAYearTwice) {
  testsupport::set_field_where("NEGOCIOS", "CODIGO", kCompany, "FISCAL", n(4));
  ASSERT_NE(open(), nullptr);
  w_->ADD_PR_FLUJO();
  HWND h = dialog();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(wb::window_text(h), "Nuevo Año Presupuestal Flujo de Caja");
  EXPECT_FALSE(IsWindowEnabled(w_->hwnd)) << "the list waits for the dialog";
  EXPECT_EQ(wb::window_text(GetDlgItem(h, E_PR_FLUJO::kRateLabel1)), "ABRIL");
  EXPECT_EQ(wb::window_text(GetDlgItem(h, E_PR_FLUJO::kRateLabel1 + 11)), "MARZO");
  EXPECT_EQ(wb::window_text(GetDlgItem(h, E_PR_FLUJO::kAverageLabel1 + 1)), "MAYO");
  HWND currency = GetDlgItem(h, E_PR_FLUJO::kCurrency);
  EXPECT_EQ(SendMessageA(currency, CB_GETCOUNT, 0, 0), 2);

  // The year the company has: refused with its message, the dialog stays open.
  type_number(GetDlgItem(h, E_PR_FLUJO::kYear), "2026");
  press(h, E_PR_FLUJO::kAccept);
  EXPECT_EQ(messages(), std::vector<std::string>{cashflow::kBudgetYearExists});
  ASSERT_EQ(w_->dialog_window(), h);

  // A new year: the header with its rates, a row per code, the year last in the tree.
  type_number(GetDlgItem(h, E_PR_FLUJO::kYear), "2027");
  testsupport::type_into(GetDlgItem(h, E_PR_FLUJO::kDescription), "Presupuesto 2027");
  type_number(GetDlgItem(h, E_PR_FLUJO::kRate1), "540.25");
  type_number(GetDlgItem(h, E_PR_FLUJO::kAverage1 + 11), "234567.5");
  SendMessageA(currency, CB_SETCURSEL, 1, 0);
  press(h, E_PR_FLUJO::kAccept);
  drain();
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(w_->dialog_window(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(w_->hwnd));
  EXPECT_EQ(years(), (std::vector<std::string>{"2026", "2027"}));
  const auto header = cashflow::read_budget_header(kCompany, 2027);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->description, "Presupuesto 2027");
  EXPECT_EQ(header->currency, "02");
  EXPECT_EQ(std::llround(header->rates[0] * 100), 54025);
  EXPECT_EQ(std::llround(header->averages[11] * 10), 2345675);
  const auto rows = details();
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r[0] == "2027"; }), 2);

  // Modify on the marked year: shown with the year disabled; saving adds no second row.
  click(year_node("2027"));
  w_->MOD_PR_FLUJO();
  h = dialog();
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, E_PR_FLUJO::kYear)));
  EXPECT_EQ(wb::window_text(GetDlgItem(h, E_PR_FLUJO::kRate1)), "540.2500");
  EXPECT_EQ(wb::window_text(GetDlgItem(h, E_PR_FLUJO::kDescription)), "Presupuesto 2027");
  testsupport::type_into(GetDlgItem(h, E_PR_FLUJO::kDescription), "Revisado");
  press(h, E_PR_FLUJO::kAccept);
  drain();
  EXPECT_EQ(w_->dialog_window(), nullptr);
  EXPECT_EQ(cashflow::read_budget_header(kCompany, 2027)->description, "Revisado");
  EXPECT_EQ(details().size(), rows.size());
  EXPECT_EQ(years(), (std::vector<std::string>{"2026", "2027"}));
}

TEST_F(BudgetWindowTest, ModifyWithoutAMarkedYearOpensButSavesNothing) {
  ASSERT_NE(open(), nullptr);
  w_->MOD_PR_FLUJO();
  HWND h = dialog();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(messages(), std::vector<std::string>{cashflow::kTreeError});
  type_number(GetDlgItem(h, E_PR_FLUJO::kYear), "2030");
  press(h, E_PR_FLUJO::kAccept);
  EXPECT_EQ(messages(), (std::vector<std::string>{cashflow::kTreeError, cashflow::kChooseBudgetYear}));
  EXPECT_EQ(w_->dialog_window(), h);
  EXPECT_FALSE(cashflow::read_budget_header(kCompany, 2030).has_value());
  press(h, E_PR_FLUJO::kCancel);
  drain();
  EXPECT_TRUE(IsWindowEnabled(w_->hwnd));
}

// The amounts take what the grid shows ("99,999,999,999.99"); a text that is no number (pasted,
// not typed: the field takes no letters from the keyboard) is refused and nothing is written.
TEST_F(BudgetWindowTest, TheAmountsDialogTakesWideAmountsAndRefusesText) {
  ASSERT_NE(open(), nullptr);
  click(year_node("2026"));
  go_to_code("OPE1");
  w_->MOD_ITEM();
  HWND h = dialog();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(wb::window_text(h), "Presupuesto Flujo de Caja");
  EXPECT_EQ(wb::window_text(GetDlgItem(h, E_PR_F_DATOS::kAmount1)), "1,500.00");
  EXPECT_EQ(wb::window_text(GetDlgItem(h, 521)), "OPE1");
  EXPECT_EQ(wb::window_text(GetDlgItem(h, 522)), "Cobros a clientes");
  EXPECT_EQ(type_number(GetDlgItem(h, E_PR_F_DATOS::kAmount1), "2500000"), "2,500,000.00");
  EXPECT_EQ(type_number(GetDlgItem(h, E_PR_F_DATOS::kAmount1 + 11), "99999999999.99"),
            "99,999,999,999.99");
  SetWindowTextA(GetDlgItem(h, E_PR_F_DATOS::kAmount1 + 1), "12abc");
  press(h, E_PR_F_DATOS::kAccept);
  EXPECT_EQ(messages(), std::vector<std::string>{"El monto del Mes 2 no es un número válido: 12abc"});
  ASSERT_EQ(w_->dialog_window(), h);
  EXPECT_EQ(details()[0], (Row{"2026", "OPE1", "1500", "0", "0"})) << "nothing written";

  SetWindowTextA(GetDlgItem(h, E_PR_F_DATOS::kAmount1 + 1), "7.50");
  press(h, E_PR_F_DATOS::kAccept);
  drain();
  EXPECT_EQ(w_->dialog_window(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(w_->hwnd));
  const Row saved = details()[0];
  EXPECT_EQ(Row(saved.begin(), saved.begin() + 4), (Row{"2026", "OPE1", "2500000", "7.5"}));
  EXPECT_EQ(std::llround(std::stod(saved[4]) * 100), 9999999999999LL);
  const auto rows = shown();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0][2], "2,500,000.00");
  EXPECT_EQ(rows[0][13], "99,999,999,999.99");
}

TEST_F(BudgetWindowTest, DeletingAYearNeedsItMarked) {
  budget_header(kCompany, 2027);
  budget_amounts(kCompany, 2027, "OPE1", 5);
  ASSERT_NE(open(), nullptr);
  // Answered OK without a marked year: nothing deleted.
  w_->DEL_PR_FLUJO();
  ASSERT_EQ(boxes_, std::vector<std::string>{cashflow::kDeleteBudgetYear});
  EXPECT_EQ(years(), (std::vector<std::string>{"2026", "2027"}));
  EXPECT_EQ(details().size(), 2u);
  // Marked: the year's rows and header go, the other year stays.
  click(year_node("2026"));
  ASSERT_EQ(details().size(), 3u);  // OPE2 added by the click
  w_->DEL_PR_FLUJO();
  EXPECT_EQ(years(), std::vector<std::string>{"2027"});
  EXPECT_EQ(details(), (std::vector<Row>{{"2027", "OPE1", "5", "0", "0"}}));
  EXPECT_FALSE(cashflow::read_budget_header(kCompany, 2026).has_value());
  EXPECT_TRUE(shown().empty());
}

// The window with a year chosen and the amounts dialog over it, as a picture to look at.
TEST_F(BudgetWindowTest, PictureOfTheWindow) {
  ASSERT_NE(open(), nullptr);
  click(year_node("2026"));
  go_to_code("OPE1");
  w_->MOD_ITEM();
  HWND amounts = dialog();
  ASSERT_NE(amounts, nullptr);
  SetWindowPos(frame_.hwnd, HWND_TOP, 0, 0, 1200, 800, 0);
  SetWindowPos(w_->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  SetWindowPos(amounts, HWND_TOP, 620, 60, 0, 0, SWP_NOSIZE);
  RedrawWindow(frame_.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  testsupport::pump_until([] { return false; }, std::chrono::milliseconds(50));
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "PR_FLUJO.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(frame_.hwnd, file));
  std::cout << "picture: " << file.string() << "\n";
}

}  // namespace
