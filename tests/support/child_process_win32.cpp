#include "platform/win32/windows.h"

#include <iostream>

#include "tests/support/child_process_os.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// How long a killed child may take to be gone.
constexpr DWORD kEndBoundMs = 10000;

// Under load, Wine's 64-bit loader now and then dies while a new process is set up, before any
// of the program's code runs (a few starts in ten thousand with eight programs starting
// children at once); CreateProcess then fails with ERROR_INTERNAL_ERROR. Such a start is made
// again; any other failure is the test's to see.
constexpr int kStartTries = 5;

// One argument as the C runtime splits a command line: in quotes, a quote escaped by a
// backslash, backslashes doubled only where a quote follows them.
std::string quoted(const std::string& argument) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

HANDLE handle_of(const ChildProcess::State& state) { return reinterpret_cast<HANDLE>(state.process); }

}  // namespace

namespace child_os {

bool start(ChildProcess::State& state, const fs::path& program,
           const std::vector<std::string>& arguments) {
  std::string line = quoted(program.string());
  for (const auto& a : arguments) line += " " + quoted(a);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE out = CreateFileA(state.output_file.string().c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    std::cerr << "child process: no output file " << state.output_file.string() << " (error " << GetLastError() << ")\n";
    return false;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi{};
  bool started = false;
  DWORD error = 0;
  for (int tries = 1; tries <= kStartTries; ++tries) {
    started = CreateProcessA(program.string().c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, nullptr, &si, &pi) != 0;
    error = started ? 0 : GetLastError();
    if (started || error != ERROR_INTERNAL_ERROR) break;
    std::cerr << "child process: " << program.string() << " died while it was started (error "
              << error << "), start " << tries << " of " << kStartTries << "\n";
  }
  CloseHandle(out);
  if (!started) {
    std::cerr << "child process: " << program.string() << " did not start (error " << error << ")\n";
    return false;
  }
  CloseHandle(pi.hThread);
  state.process = reinterpret_cast<std::intptr_t>(pi.hProcess);
  return true;
}

bool wait(ChildProcess::State& state, std::chrono::milliseconds bound) {
  const DWORD waited = WaitForSingleObject(handle_of(state), DWORD(bound.count()));
  if (waited == WAIT_FAILED)
    std::cerr << "child process: the wait for it failed (error " << GetLastError() << ")\n";
  if (waited != WAIT_OBJECT_0) return false;
  DWORD code = DWORD(-1);
  GetExitCodeProcess(handle_of(state), &code);
  state.code = int(code);
  CloseHandle(handle_of(state));
  state.process = 0;
  return true;
}

void end(ChildProcess::State& state) {
  TerminateProcess(handle_of(state), 1);
  WaitForSingleObject(handle_of(state), kEndBoundMs);
  CloseHandle(handle_of(state));
  state.process = 0;
}

}  // namespace child_os

fs::path program_beside(const std::string& name) {
  char buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return fs::path(std::string(buffer, n)).parent_path() / (name + ".exe");
}

}  // namespace testsupport
