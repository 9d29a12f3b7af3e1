// Records per second of the table engine on a bank-book-like table of 100 000 records with
// three tags, opened shared as the program opens it: per phase its time, the calls to the system
// per operation (counted in the OS seam) and the peak memory of the process so far.
//   bench_dbf [folder] [records] [postings]
#ifdef _WIN32
#include "platform/win32/windows.h"
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/dbf/cdx_file.h"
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

// The processor time the process has used so far (its own and the system's for it), in
// seconds: on a loaded machine it varies less than the time on the clock.
double cpu_seconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return double((std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
#endif
}

// One phase: its time and the calls to the system its operations made.
class Phase {
 public:
  explicit Phase(const char* what)
      : what_(what), calls_(dbf::os::call_counts()), start_(std::chrono::steady_clock::now()),
        cpu_(cpu_seconds()) {}
  // With the peak so far, so that the phase that raises it shows.
  void report(double count) const {
    const double seconds = seconds_since(start_);
    const double cpu = cpu_seconds() - cpu_;
    const dbf::os::CallCounts& now = dbf::os::call_counts();
    auto per = [&](std::uint64_t after, std::uint64_t before) { return double(after - before) / count; };
    std::printf("%-26s %8.0f in %7.3f s (cpu %7.3f s) %9.0f/s  calls/op %6.2f (read %5.2f write %5.2f lock %5.2f other %5.2f)  peak %5.1f MB\n",
                what_, count, seconds, cpu, count / seconds, per(now.total(), calls_.total()),
                per(now.reads, calls_.reads), per(now.writes, calls_.writes), per(now.locks, calls_.locks),
                per(now.other, calls_.other), peak_mb());
  }

 private:
  const char* what_;
  dbf::os::CallCounts calls_;
  std::chrono::steady_clock::time_point start_;
  double cpu_;
};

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
  Phase phase("postings (20 writes each)");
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
  phase.report(postings);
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
  int postings = argc > 3 ? std::atoi(argv[3]) : 500;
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

    Phase append("append");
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
    append.report(records);

    t.set_order("NUMERO");
    Phase seek("exact seek");
    int found = 0;
    for (int i = 0; i < records; ++i) found += t.seek(xb::Value(number(1 + int(rng() % records))));
    seek.report(records);
    if (found != records) std::printf("  (%d seeks missed)\n", records - found);
    {
      // The depth of the tag sought, against which a seek's reads of index pages (its reads
      // less the change counter and the record) are to be seen.
      dbf::CdxFile index;
      index.open(folder + sep + "BENCHLIB.CDX", false, false);
      if (index.begin(false)) {
        for (const dbf::TagInfo& tag : index.tags())
          if (tag.name == "NUMERO") std::printf("  tree depth of NUMERO: %d pages\n", index.depth(tag));
        index.end();
      }
    }

    t.set_order("LIBRO");
    Phase walk("skip over a scope");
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
    walk.report(double(walked));

    int updates = records / 5;
    t.set_order(0);
    Phase update("update of key fields");
    for (int i = 0; i < updates; ++i) {
      t.go_to(1 + std::uint32_t(rng() % std::uint32_t(records)));
      if (!t.rlock()) continue;
      t.put("CUENTA", xb::Value(account(int(rng() % 1000))));
      t.put("MONTO", xb::Value(double(int(rng() % 2000000) - 1000000) / 100.0));
      t.unlock_all();
    }
    update.report(updates);
    ws.close_all();

    ws.use(path, exclusive);
    Phase rebuild("reindex (records)");
    ws.current().reindex();
    rebuild.report(records);
    ws.close_all();

    if (postings > 0) bench_postings(folder, sep, postings);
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
