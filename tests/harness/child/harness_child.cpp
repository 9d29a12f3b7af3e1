// The program the launcher's tests start.
//   harness_child exit <code> <text>...  writes each text on a line of its own, the first to the
//                                         standard output and the rest to the standard error,
//                                         and ends with the code
//   harness_child wait <file>            writes its process id into <file> and then runs until
//                                         it is ended from outside (at most ten minutes)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#ifdef _WIN32
#include "platform/win32/windows.h"
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) {
    for (int i = 3; i < argc; ++i) {
      std::fprintf(i == 3 ? stdout : stderr, "%s\n", argv[i]);
      std::fflush(stdout);  // the two streams share one file: keep the lines in order
    }
    return std::atoi(argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "wait") == 0) {
#ifdef _WIN32
    const unsigned long id = GetCurrentProcessId();
#else
    const unsigned long id = static_cast<unsigned long>(getpid());
#endif
    {
      std::ofstream out(std::string(argv[2]) + ".part");
      out << id << "\n";
    }
    std::rename((std::string(argv[2]) + ".part").c_str(), argv[2]);
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
  }
  std::fprintf(stderr, "usage: harness_child exit <code> <text>... | wait <file>\n");
  return 2;
}
