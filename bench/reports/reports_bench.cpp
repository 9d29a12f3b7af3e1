// Time of the issued-cheque report and of the historic movement report of one month into the
// preview, on the demo colones account once ENC_CHEQ and ENC_LIB hold many rows: the month
// always holds the same rows, the other months the rest, so that a run that walked the whole
// table would grow with it while one that seeks the month's first row stays flat.
//   bench_reports <empty folder> [rows...]      (default: 10000 100000)
#include "platform/win32/windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/bankbook/movement_reports.h"
#include "app/cheques/cheque_reports.h"
#include "bench/support/demo_folder.h"
#include "core/data/messages.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/printers.h"
#include "platform/dbf/os.h"
#include "platform/xbase/dates.h"

namespace {

const std::vector<std::string> kTables = {"NEGOCIOS", "ENTIDA",   "CUEN_LIB", "PROVEE",  "CONCEPT5", "CUENTAS",
                                          "MONEDAS",  "ENC_CHEQ", "DET_CHEQ", "ENC_LIB", "DET_LIB"};
// The month reported and the rows of each table dated in it.
constexpr int kYear = 2025, kMonth = 6, kDays = 30;
constexpr int kInMonth = 1000;
// Rows a day outside the month.
constexpr int kPerDay = 100;

double wall_seconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

// The date of the n-th of `count` rows: the first kInMonth spread over the month, the others
// alternately before and after it, kPerDay a day.
xb::Date row_date(int n) {
  const xb::Date first = xb::make_date(kYear, kMonth, 1);
  if (n < kInMonth) return xb::add_days(first, n * kDays / kInMonth);
  const int k = n - kInMonth;
  const int day = k / 2 / kPerDay;
  return k % 2 == 0 ? xb::add_days(first, -1 - day) : xb::add_days(first, kDays + day);
}

void add_rows(int count) {
  {
    data::ScopedTable t(USE(nullptr, "ENC_CHEQ", "ENC_CHEQ"));
    dbf::Table& e = t->table();
    for (int i = 0; i < count; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "B%08d", i);
      e.append_blank();
      e.put("NEGOCIO", xb::Value("DEMO"));
      e.put("BANCO", xb::Value("BNCR"));
      e.put("CUENTA", xb::Value("CC-200-001"));
      e.put("CHEQUE", xb::Value(number));
      e.put("FECHA", xb::Value(row_date(i)));
      e.put("HORA", xb::Value("10:00:00"));
      e.put("PROVEEDOR", xb::Value("P001"));
      e.put("NOM_PROVEE", xb::Value("Distribuidora La Central S.A."));
      e.put("MONTO", xb::Value(1000.0 + i % 1000));
      e.put("NULO", xb::Value(" "));
      e.unlock_all();
    }
  }
  data::ScopedTable t(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  dbf::Table& e = t->table();
  for (int i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "BK%08d", i);
    const bool deposit = i % 2 == 0;
    e.append_blank();
    e.put("NEGOCIO", xb::Value("DEMO"));
    e.put("BANCO", xb::Value("BNCR"));
    e.put("CUENTA", xb::Value("CC-200-001"));
    e.put("MOVIMIENTO", xb::Value(number));
    e.put("FECHA", xb::Value(row_date(i)));
    e.put("HORA", xb::Value("10:00:00"));
    e.put("CONCEPTO", xb::Value(deposit ? "DP" : "ND"));
    e.put("MONTO", xb::Value(deposit ? 1500.0 : 1400.0));
    e.put("SALDO", xb::Value(1942000.0 + (deposit ? 1500.0 : 0.0)));
    e.put("CONSOLIDA", xb::Value("1"));
    e.unlock_all();
  }
}

struct Timing {
  double wall = 0, cpu = 0;
  std::size_t pages = 0;
};

// One run of a report into the preview; the pages it made are dropped.
Timing into_preview(const std::function<bool(prn::PrinterFunction&)>& report) {
  Timing t;
  prn::ScopedPreviewOpener opener([&](prn::PreviewPages pages) {
    t.pages = pages.files.size();
    for (const std::string& f : pages.files) dbf::os::remove_file(f);
  });
  const double wall = wall_seconds(), cpu = bench::cpu_seconds();
  {
    prn::PrinterFunction p;
    p.b_cSelPrinter = prn::GETDEFPRINTER();
    p.T_Print = "META";
    p.Print_Show = false;
    if (!report(p)) {
      std::fprintf(stderr, "the report did not start\n");
      std::exit(2);
    }
  }
  t.wall = wall_seconds() - wall;
  t.cpu = bench::cpu_seconds() - cpu;
  return t;
}

void run(const std::string& folder, int rows) {
  bench::open_demo_folder(folder, kTables);
  const double filled = wall_seconds();
  add_rows(rows);
  std::printf("%7d rows a table: filled in %.0f s\n", rows, wall_seconds() - filled);

  const xb::Date start = xb::make_date(kYear, kMonth, 1), end = xb::make_date(kYear, kMonth, kDays);
  cheques::ChequeReportOptions c;
  c.accounts = {{"BNCR", "CC-200-001"}};
  c.suppliers = {"P001"};
  c.start = start;
  c.end = end;
  bankbook::MovementReportOptions m;
  m.accounts = {{"BNCR", "CC-200-001"}};
  m.start = start;
  m.end = end;
  m.concepts = {"DP", "ND"};
  for (int pass = 0; pass < 2; ++pass) {  // the first pass warms the file cache
    const Timing ct = into_preview([&](prn::PrinterFunction& p) { return cheques::print_cheque_report(p, "DEMO", c); });
    const Timing mt = into_preview([&](prn::PrinterFunction& p) { return bankbook::print_movement_report(p, "DEMO", m); });
    if (pass == 0) continue;
    std::printf("%7d rows a table, %d in the month: issued cheques %6.2f s (%.2f s CPU, %zu pages), "
                "historic movements %6.2f s (%.2f s CPU, %zu pages)\n",
                rows, kInMonth, ct.wall, ct.cpu, ct.pages, mt.wall, mt.cpu, mt.pages);
  }
  data::workspace().close_all();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_reports <empty folder> [rows...]\n");
    return 1;
  }
  data::MessageRecorder quiet;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000};
  for (const int size : sizes) {
    if (size < kInMonth) {
      std::fprintf(stderr, "at least %d rows\n", kInMonth);
      return 1;
    }
    run(argv[1], size);
  }
  return 0;
}
