// Time per budget check (CHK_PRES over_budget) of a five-line document whose accounts each have
// 20 posted lines in the document's month, while the posted journal lines (DET_AS) grow to
// 100 000 with lines of other accounts and months: the check seeks each account's month, so its
// time must stay flat as the table grows. First the account picker's load of a 5 000-account
// chart (levels recomputed on the first opening, then the tree built) and its load again with
// the levels kept (it runs first: filling the journal takes long).
//   bench_budget
#include <chrono>
#include <cstdio>
#include <string>

#include "app/masters/budget_check.h"
#include "app/masters/pickers.h"
#include "app/masters/tree_pickers.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/tree/tree_model.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "tests/support/demo_company.h"

namespace {

constexpr char kCompany[] = "ALFA";
constexpr int kDocumentAccounts = 5;
constexpr int kOwnLines = 20;       // posted lines of each document account in the month
constexpr int kChecks = 200;
constexpr int kChart = 5000;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string document_account(int i) { return "5" + xb::strzero(xb::Value(double(i)), 4); }

void add_line(const TableRef& lines, const std::string& account, xb::Date date, double debit) {
  const data::NewRecord row(lines);
  dbf::Table& t = lines->table();
  t.put("NEGOCIO", xb::Value(kCompany));
  t.put("CUENTA", xb::Value(account));
  t.put("FECHA", xb::Value(date));
  t.put("MOVIMIENTO", xb::Value("A" + std::to_string(t.recno())));
  t.put("DEBITO", xb::Value(debit));
  t.put("T_CAMBIO", xb::Value(1.0));
}

// Lines of other accounts and months up to `total` lines in all.
void fill_to(const TableRef& lines, int& count, int total) {
  for (; count < total; ++count)
    add_line(lines, "6" + xb::strzero(xb::Value(double(count % 2000)), 4), xb::make_date(2024, 1 + count % 12, 1 + count % 28),
             10);
}

double time_check() {
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < kChecks; ++n) {
    masters::CHK_PRES checker(kCompany, xb::make_date(2024, 3, 15), "CHEQUES");
    for (int i = 0; i < kDocumentAccounts; ++i) checker.ADD_CUENTA(300, 0, document_account(i), 1);
    checker.over_budget();
  }
  return seconds_since(start) * 1000 / kChecks;
}

void add_chart() {
  TableRef accounts = USE(nullptr, "CUENTAS");
  // 50 top accounts, 10 below each, the rest spread below those.
  for (int i = 0; i < kChart; ++i) {
    const std::string code = "C" + xb::strzero(xb::Value(double(i)), 4);
    std::string parent;
    if (i >= 50 && i < 550) parent = "C" + xb::strzero(xb::Value(double((i - 50) / 10)), 4);
    if (i >= 550) parent = "C" + xb::strzero(xb::Value(double(50 + (i - 550) % 500)), 4);
    const data::NewRecord row(accounts);
    dbf::Table& t = accounts->table();
    t.put("NEGOCIO", xb::Value(std::string("CHART")));
    t.put("CUENTA", xb::Value(code));
    t.put("POINTER", xb::Value(parent));
    t.put("DESCRIP", xb::Value("CUENTA " + code));
  }
  KILLTABLA(accounts);
}

double time_tree_load() {
  const auto start = std::chrono::steady_clock::now();
  masters::keep_levels("CHART", false);
  ui::TreeModel tree;
  masters::load_account_tree(tree.GetRoot(), "CHART");
  const double ms = seconds_since(start) * 1000;
  std::printf("  (%d nodes)\n", tree.COUNT_TREE());
  return ms;
}

}  // namespace

int main() {
  testsupport::DemoCompany folder({"NEGOCIOS", "CUENTAS", "DET_PRES", "FAC_PRES", "DET_PRE3", "ENC_PRES", "F_INV",
                                   "DET_AS", "DET_AS4", "T_CAMBIO"});
  testsupport::use_demo_company(folder);
  XIDIOMA = 1;
  testsupport::add_row("NEGOCIOS", {{"CODIGO", xb::Value(kCompany)}, {"FISCAL", xb::Value(1.0)}});
  testsupport::add_row("NEGOCIOS", {{"CODIGO", xb::Value("CHART")}});
  std::printf("building a %d-account chart...\n", kChart);
  add_chart();
  std::printf("account tree, levels recomputed: %.1f ms\n", time_tree_load());
  std::printf("account tree, levels kept: %.1f ms\n", time_tree_load());
  {
    TableRef accounts = USE(nullptr, "CUENTAS");
    TableRef budgets = USE(nullptr, "DET_PRES");
    for (int i = 0; i < kDocumentAccounts; ++i) {
      {
        const data::NewRecord row(accounts);
        accounts->table().put("NEGOCIO", xb::Value(kCompany));
        accounts->table().put("CUENTA", xb::Value(document_account(i)));
      }
      const data::NewRecord row(budgets);
      dbf::Table& b = budgets->table();
      b.put("NEGOCIO", xb::Value(kCompany));
      b.put("ANO", xb::Value(2024.0));
      b.put("MES", xb::Value(3.0));
      b.put("CUENTA", xb::Value(document_account(i)));
      b.put("MONTO", xb::Value(1000.0));
    }
    KILLTABLA(budgets);
    KILLTABLA(accounts);
  }
  TableRef lines = USE(nullptr, "DET_AS", "DET_AS3");
  int count = 0;
  for (int i = 0; i < kDocumentAccounts; ++i)
    for (int l = 0; l < kOwnLines; ++l, ++count) add_line(lines, document_account(i), xb::make_date(2024, 3, 1 + l), 10);
  for (const int total : {1000, 10000, 100000}) {
    fill_to(lines, count, total);
    std::printf("check of a %d-line document, %6d posted lines: %.3f ms per check\n", kDocumentAccounts, total,
                time_check());
  }
  KILLTABLA(lines);

  return 0;
}
