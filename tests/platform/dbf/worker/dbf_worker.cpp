// Second process of the table engine's tests.
//   dbf_worker append <table> <worker id> <count>  appends count records (ID, SEQ), retrying
//                                                    the append as the data layer does
//   dbf_worker trylock <table> <recno>              exit code 0 when the lock is refused
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dbf/os.h"
#include "platform/dbf/workarea.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::string mode = argv[1];
  try {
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
