// Records per second of the table engine on a bank-book-like table of 100 000 records with
// three tags, opened shared as the program opens it, and the peak memory.
//   bench_dbf [folder] [records]
#ifdef _WIN32
#include "platform/win32/windows.h"
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "platform/dbf/os.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/dates.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process's peak memory so far, in MB.
double peak_mb() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return double(pmc.PeakWorkingSetSize) / 1048576.0;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
#endif
}

// With the peak so far, so that the phase that raises it shows.
void report(const char* what, double count, double seconds) {
  std::printf("%-28s %9.0f in %7.2f s  %10.0f per second  peak %5.1f MB\n", what, count, seconds,
              count / seconds, peak_mb());
}

std::string account(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "1102%04d", i % 200);
  return buf;
}

long g_flushes = 0, g_folder_syncs = 0;
void count_flush() { ++g_flushes; }
void count_folder_sync() { ++g_folder_syncs; }

// Postings as the bank module makes them: a transaction of 20 writes over four tables (a
// number taken from a series, a header, 17 lines, an account balance), committed.
void bench_postings(const std::string& folder, const std::string& sep, int postings) {
  const char* names[] = {"BSERIES", "BENC", "BDET", "BCUENTA"};
  for (const char* n : names)
    for (const char* ext : {".DBF", ".CDX", ".FPT"}) dbf::os::remove_file(folder + sep + n + ext);
  auto path = [&](int i) { return folder + sep + names[i] + ".DBF"; };
  dbf::Workspace::create(path(0), {{"SERIE", 'C', 4, 0}, {"NEXT", 'N', 8, 0}});
  dbf::Workspace::create(path(1), {{"NUMERO", 'N', 8, 0}, {"FECHA", 'D', 8, 0}, {"NOTA", 'M', 10, 0}});
  dbf::Workspace::create(path(2), {{"NUMERO", 'N', 8, 0}, {"LINEA", 'N', 3, 0}, {"CUENTA", 'C', 15, 0},
                                   {"MONTO", 'N', 14, 2}});
  dbf::Workspace::create(path(3), {{"CUENTA", 'C', 15, 0}, {"SALDO", 'N', 14, 2}});
  dbf::Workspace ws;
  dbf::OpenOptions exclusive;
  exclusive.shared = false;
  const char* tags[][2] = {{"SERIE", "SERIE"}, {"NUMERO", "NUMERO"}, {"NUMLIN", "STR(NUMERO,8)+STR(LINEA,3)"},
                           {"CUENTA", "CUENTA"}};
  for (int i = 0; i < 4; ++i) {
    ws.use(path(i), exclusive);
    ws.current().create_tag(tags[i][0], tags[i][1]);
    ws.close_all();
  }
  for (int i = 0; i < 4; ++i) ws.use(path(i));
  dbf::Table& series = *ws.table(1);
  dbf::Table& enc = *ws.table(2);
  dbf::Table& det = *ws.table(3);
  dbf::Table& cuenta = *ws.table(4);
  series.append_blank();
  series.put("SERIE", xb::Value("CHEQ"));
  cuenta.append_blank();
  cuenta.put("CUENTA", xb::Value(account(1)));
  series.unlock_all();
  cuenta.unlock_all();
  series.set_order("SERIE");
  cuenta.set_order("CUENTA");
  g_flushes = g_folder_syncs = 0;
  dbf::os::FlushObserverScope counting(count_flush);
  dbf::os::FolderSyncObserverScope counting_folders(count_folder_sync);
  auto start = std::chrono::steady_clock::now();
  for (int p = 0; p < postings; ++p) {
    ws.begin_transaction();
    series.seek(xb::Value("CHEQ"));
    series.rlock();
    int n = int(series.get("NEXT").number()) + 1;
    series.put("NEXT", xb::Value(n));
    enc.append_blank();
    enc.put("NUMERO", xb::Value(n));
    enc.put("NOTA", xb::Value("asiento " + std::to_string(n)));
    for (int line = 1; line <= 17; ++line) {
      det.append_blank();
      det.put("NUMERO", xb::Value(n));
      det.put("LINEA", xb::Value(line));
      det.put("CUENTA", xb::Value(account(line)));
      det.put("MONTO", xb::Value(line * 1.25));
    }
    cuenta.seek(xb::Value(account(1)));
    cuenta.rlock();
    cuenta.put("SALDO", xb::Value(cuenta.get("SALDO").number() + 10));
    ws.commit_transaction();
    for (dbf::Table* t : {&series, &enc, &det, &cuenta}) t->unlock_all();
  }
  double seconds = seconds_since(start);
  report("postings (20 writes each)", postings, seconds);
  // The journal and the files the posting changes: the four tables, the header's memo and the
  // indexes whose keys it adds (BENC, BDET).
  std::printf("  file flushes per posting: %.1f (the journal and 7 files changed: 8)\n", double(g_flushes) / postings);
  std::printf("  folder syncs per posting: %.1f\n", double(g_folder_syncs) / postings);
  ws.close_all();
}

std::string number(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%010d", i);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : ".";
  int records = argc > 2 ? std::atoi(argv[2]) : 100000;
#ifdef _WIN32
  const std::string sep = "\\";
#else
  const std::string sep = "/";
#endif
  std::string path = folder + sep + "BENCHLIB.DBF";
  for (const char* ext : {".DBF", ".CDX", ".FPT"}) dbf::os::remove_file(folder + sep + "BENCHLIB" + ext);
  std::printf("peak memory at start %.1f MB\n", peak_mb());
  try {
    dbf::Workspace::create(path, {{"NEGOCIO", 'C', 2, 0}, {"BANCO", 'C', 4, 0},
                                  {"CUENTA", 'C', 15, 0}, {"FECHA", 'D', 8, 0},
                                  {"NUMERO", 'C', 10, 0}, {"MONTO", 'N', 14, 2},
                                  {"CONCEPTO", 'C', 40, 0}, {"CONCILIADO", 'L', 1, 0}});
    dbf::Workspace ws;
    dbf::OpenOptions exclusive;
    exclusive.shared = false;
    ws.use(path, exclusive);
    ws.current().create_tag("LIBRO", "NEGOCIO + BANCO + CUENTA + DTOS(FECHA)");
    ws.current().create_tag("NUMERO", "NUMERO");
    ws.current().create_tag("MONTO", "MONTO");
    ws.close_all();

    ws.use(path);  // shared, as the program uses it
    dbf::Table& t = ws.current();
    std::mt19937 rng(42);
    xb::Date first = xb::make_date(2020, 1, 1);

    auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= records; ++i) {
      while (!t.append_blank()) {
      }
      t.put("NEGOCIO", xb::Value("01"));
      t.put("BANCO", xb::Value("B" + std::to_string(i % 5)));
      t.put("CUENTA", xb::Value(account(i)));
      t.put("FECHA", xb::Value(xb::add_days(first, int(rng() % 1500))));
      t.put("NUMERO", xb::Value(number(i)));
      t.put("MONTO", xb::Value(double(int(rng() % 2000000) - 1000000) / 100.0));
      t.put("CONCEPTO", xb::Value("Movimiento de prueba"));
      t.unlock_all();
    }
    t.commit();
    report("append", records, seconds_since(start));

    t.set_order("NUMERO");
    start = std::chrono::steady_clock::now();
    int found = 0;
    for (int i = 0; i < records; ++i) found += t.seek(xb::Value(number(1 + int(rng() % records))));
    report("exact seek", records, seconds_since(start));
    if (found != records) std::printf("  (%d seeks missed)\n", records - found);

    t.set_order("LIBRO");
    start = std::chrono::steady_clock::now();
    long walked = 0;
    for (int a = 0; a < 200; ++a) {
      std::string key = "01B" + std::to_string(a % 5) + "  " + account(a);
      key = "01B" + std::to_string(a % 5);
      key.resize(6, ' ');
      key += account(a);
      t.set_scope_top(xb::Value(key));
      t.set_scope_bottom(xb::Value(key));
      for (t.go_top(); !t.eof(); t.skip()) ++walked;
    }
    t.clear_scope();
    report("skip over a scope", double(walked), seconds_since(start));

    int updates = records / 5;
    t.set_order(0);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < updates; ++i) {
      t.go_to(1 + std::uint32_t(rng() % std::uint32_t(records)));
      if (!t.rlock()) continue;
      t.put("CUENTA", xb::Value(account(int(rng() % 1000))));
      t.put("MONTO", xb::Value(double(int(rng() % 2000000) - 1000000) / 100.0));
      t.unlock_all();
    }
    report("update of key fields", updates, seconds_since(start));
    ws.close_all();

    ws.use(path, exclusive);
    start = std::chrono::steady_clock::now();
    ws.current().reindex();
    report("reindex (records)", records, seconds_since(start));
    ws.close_all();

    bench_postings(folder, sep, 500);
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
  }
#ifdef _WIN32
  std::printf("peak memory %.1f MB (working set)\n", peak_mb());
#else
  std::printf("peak memory %.1f MB (resident)\n", peak_mb());
#endif
  return 0;
}
