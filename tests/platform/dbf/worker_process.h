#pragma once
// The second process of the engine's tests: the worker program beside the test program.

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win32/windows.h"
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace dbftest {

// The worker program beside this test program.
inline std::string worker_path() {
#ifdef _WIN32
  char buffer[MAX_PATH];
  GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return (std::filesystem::path(buffer).parent_path() / "dbf_worker.exe").string();
#else
  return (std::filesystem::canonical("/proc/self/exe").parent_path() / "dbf_worker").string();
#endif
}

// A started worker; wait() gives its exit code.
class Worker {
 public:
  explicit Worker(const std::vector<std::string>& args) {
#ifdef _WIN32
    std::string line = "\"" + worker_path() + "\"";
    for (const auto& a : args) line += " \"" + a + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    if (started_) {
      CloseHandle(pi.hThread);
      process_ = pi.hProcess;
    }
#else
    std::string exe = worker_path();
    std::vector<char*> argv{exe.data()};
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    started_ = posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
#endif
  }
  int wait() {
    if (!started_) return -1;
#ifdef _WIN32
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    return int(code);
#else
    if (!reaped_) waitpid(pid_, &status_, 0);
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
#endif
  }
  // True once the worker has ended (or never started); never waits.
  bool finished() {
    if (!started_) return true;
#ifdef _WIN32
    return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
#else
    if (!reaped_) reaped_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    return reaped_;
#endif
  }

 private:
  bool started_ = false;
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  pid_t pid_ = 0;
  bool reaped_ = false;
  int status_ = 0;
#endif
};

}  // namespace dbftest
