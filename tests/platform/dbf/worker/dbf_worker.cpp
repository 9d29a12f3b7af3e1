// Second process of the table engine's tests.
//   dbf_worker append <table> <worker id> <count>  appends count records (ID, SEQ), retrying
//                                                    the append as the data layer does
//   dbf_worker trylock <table> <recno>              exit code 0 when the lock is refused
//   dbf_worker tryappend <table>                     exit code 0 when the append is refused
//   dbf_worker tryopen <table>                       exit code 0 when the open is refused
//   dbf_worker post <folder> <k>                     runs the fixture's posting and dies after
//                                                    the k-th write (0: never; -1: right after
//                                                    the commit); exit code 0, or 9 when it died
//   dbf_worker posts <folder> <n>                    runs the posting n times, each failed try
//                                                    (a lock another workstation holds) rolled
//                                                    back and tried again
//   dbf_worker count <folder>                        runs the posting; exit code: its writes
//   dbf_worker recover <folder> <k>                  recovers the folder's journals, dying
//                                                    after the k-th write
//   dbf_worker post2 <folder> <other> <k>            adds 1 to the first balance of folder's and
//                                                    other's CUENTAS in one transaction, dying
//                                                    after the k-th write; k 0: exit code its
//                                                    writes
//   (post takes a fifth argument: a file it makes once it holds the series lock)
//   dbf_worker livepost <folder> <ready> <go> <ack>  opens the tables, makes <ready>, waits for
//                                                    <go>, then posts once, retrying a refused
//                                                    lock every 100 ms, and writes its number
//                                                    to <ack>
//   dbf_worker load <folder> <ack>                   posts until killed, each refused try rolled
//                                                    back and tried again; appends the number
//                                                    of every posting whose commit returned to
//                                                    <ack>
//   dbf_worker probe <folder> <probing>              looks for the folder's dead commits and
//                                                    stops for good the moment its test of a
//                                                    journal's owner holds that byte; makes
//                                                    <probing> then
//   dbf_worker holdlock <table> <recno> <held>       holds the record's lock bytes as another
//                                                    engine would, makes <held>, and waits to
//                                                    be killed
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dbf/dbf_file.h"
#include "platform/dbf/journal.h"
#include "platform/dbf/os.h"
#include "platform/dbf/workarea.h"
#include "tests/platform/dbf/posting_fixture.h"

namespace {

void make_file(const std::string& path, const std::string& text = "") {
  if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fputs(text.c_str(), f);
    std::fflush(f);
    std::fclose(f);
  }
}

// Posts once, as the data library does: a refused lock rolls the try back and tries again after
// a pause; the number.
int post_retrying(dbf::Workspace& ws, const std::string& folder, int pause_ms) {
  for (int tries = 0;; ++tries) {
    try {
      return postingfix::post(ws, folder);
    } catch (const std::exception&) {
      if (tries > 20000) throw;
      postingfix::give_up(ws);
      dbf::os::sleep_ms(pause_ms);
    }
  }
}

long g_writes = 0;
long g_die_after = 0;

void count_write() {
  if (++g_writes == g_die_after) dbf::os::terminate_now(9);
}

// Where a probe that stops says so.
std::string g_probing;

void stop_at_owner_byte(std::uint64_t offset, std::uint64_t length) {
  if (offset != dbf::journal::kOwnerLock || length != 1) return;
  make_file(g_probing);
  for (;;) dbf::os::sleep_ms(1000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string mode = argv[1];
  try {
    if (mode == "post" || mode == "count" || mode == "recover") {
      g_die_after = argc > 3 ? std::atol(argv[3]) : 0;
      dbf::os::WriteObserverScope counting(count_write);
      if (mode == "recover") {
        dbf::recover_journals(argv[2]);
        return 0;
      }
      dbf::Workspace ws;
      std::string locked = argc > 4 ? argv[4] : "";
      postingfix::post(ws, argv[2], [&] {
        if (!locked.empty()) make_file(locked);
      });
      if (g_die_after < 0) dbf::os::terminate_now(9);
      return mode == "count" ? int(g_writes) : 0;
    }
    if (mode == "posts") {
      const int n = argc > 3 ? std::atoi(argv[3]) : 1;
      dbf::Workspace ws;
      for (int done = 0, tries = 0; done < n; ++tries) {
        if (tries > 20000) return 4;
        try {
          postingfix::post(ws, argv[2]);
          ++done;
        } catch (const std::exception&) {
          postingfix::give_up(ws);
          dbf::os::sleep_ms(1);
        }
      }
      return 0;
    }
    if (mode == "post2" && argc > 4) {
      g_die_after = std::atol(argv[4]);
      dbf::os::WriteObserverScope counting(count_write);
      dbf::Workspace ws;
      ws.use(postingfix::at(argv[2], "CUENTAS.DBF"), {true, false, "UNA", 0});
      ws.use(postingfix::at(argv[3], "CUENTAS.DBF"), {true, false, "OTRA", 0});
      ws.begin_transaction();
      for (const char* alias : {"UNA", "OTRA"}) {
        dbf::Table& t = *ws.table(alias);
        t.go_to(1);
        if (!t.rlock()) return 4;
        t.put("SALDO", xb::Value(t.get("SALDO").number() + 1));
      }
      ws.commit_transaction();
      return int(g_writes);
    }
    if (mode == "livepost" && argc > 5) {
      dbf::Workspace ws;
      for (const char* name : postingfix::table_names())
        ws.use(postingfix::at(argv[2], name) + ".DBF", {true, false, "", 0});
      make_file(argv[3]);
      for (int waited = 0; !dbf::os::exists(argv[4]); ++waited) {
        if (waited > 60000) return 5;
        dbf::os::sleep_ms(1);
      }
      int number = post_retrying(ws, argv[2], 100);
      make_file(argv[5], std::to_string(number) + "\n");
      return 0;
    }
    if (mode == "load" && argc > 3) {
      dbf::Workspace ws;
      for (;;) {
        int number = post_retrying(ws, argv[2], 1);
        make_file(argv[3], std::to_string(number) + "\n");
      }
    }
    if (mode == "probe" && argc > 3) {
      g_probing = argv[3];
      dbf::os::set_lock_observer(stop_at_owner_byte);
      dbf::recover_journals(argv[2]);
      return 0;
    }
    if (mode == "holdlock" && argc > 4) {
      dbf::os::File file;
      if (file.open(argv[2], true, false) != 0) return 6;
      if (!file.lock(dbf::record_lock_offset(std::uint32_t(std::atoi(argv[3]))), 1)) return 7;
      make_file(argv[4]);
      for (;;) dbf::os::sleep_ms(1000);
    }
    if (mode == "tryopen") {
      dbf::Workspace ws;
      try {
        ws.use(argv[2]);
      } catch (const xb::Error&) {
        return 0;
      }
      return 1;
    }
    dbf::Workspace ws;
    dbf::OpenOptions shared;
    ws.use(argv[2], shared);
    dbf::Table& t = ws.current();
    if (mode == "append") {
      int id = std::atoi(argv[3]);
      int count = argc > 4 ? std::atoi(argv[4]) : 0;
      for (int i = 1; i <= count; ++i) {
        while (!t.append_blank()) dbf::os::sleep_ms(1);
        t.put("ID", xb::Value(id));
        t.put("SEQ", xb::Value(i));
        t.put("NOMBRE", xb::Value("W" + std::to_string(id) + "-" + std::to_string(i)));
        t.unlock_all();
        // Change an older record of our own now and then: key updates under contention.
        if (i % 7 == 0) {
          t.skip(-3);
          if (!t.bof() && t.rlock()) {
            t.put("NOMBRE", xb::Value("X" + std::to_string(id) + "-" + std::to_string(i)));
            t.unlock_all();
          }
        }
      }
      return 0;
    }
    if (mode == "tryappend") return t.append_blank() ? 1 : 0;
    if (mode == "trylock") {
      std::uint32_t recno = std::uint32_t(std::atoi(argv[3]));
      return t.rlock(recno) ? 1 : 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dbf_worker: %s\n", e.what());
    return 3;
  }
  return 2;
}
