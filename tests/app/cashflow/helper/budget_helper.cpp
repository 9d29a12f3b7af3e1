// budget_helper <program folder> <company> <year> <go file>
//   another workstation adding a budget year: creates <go file>.ready, waits (at most a minute)
//   for the go file, then saves a new header of <year> for <company> and writes the answer
//   ("" saved, else the message) to <go file>.answer. From its first failed lock or append on
//   (it waits for the other station) it creates <go file>.waiting. 0 when it ran.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "app/cashflow/budgets.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: budget_helper <program folder> <company> <year> <go file>\n");
    return 100;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[1]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = argv[2];
  data::recover_interrupted_commits(PATH + "BASES");
  const std::string go = argv[4];
  std::ofstream(go + ".ready") << "ready";
  if (!testsupport::wait_for_file(go)) return 101;

  // The retries of locks and appends are counted while the save waits in them; a second thread
  // reads the count (a plain long the save's thread writes, read without order: enough to see it
  // move) and tells the other station.
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    const long before = XRETRIES[1];
    while (!done) {
      if (XRETRIES[1] != before) {
        std::ofstream(go + ".waiting") << "waiting";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  cashflow::BudgetHeader h;
  h.year = std::stoi(argv[3]);
  h.description = "Segunda";
  std::string answer;
  try {
    answer = cashflow::save_budget_header(argv[2], h, true);
  } catch (const xb::Break&) {
    answer = "interrumpido";
  }
  done = true;
  watcher.join();
  std::ofstream(go + ".answer") << answer;
  return 0;
}
