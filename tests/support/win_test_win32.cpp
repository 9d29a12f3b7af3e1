#include "tests/support/win_test.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/win32/windows.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    // Wake on the next message or after a short slice, whichever comes first.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

fs::path printed_dir() {
  const char* dir = std::getenv("BANCOS_PRINTED_DIR");
  return dir ? fs::path(dir) : fs::path();
}

std::set<fs::path> printed_files() {
  std::set<fs::path> files;
  std::error_code ec;
  const auto dir = printed_dir();
  if (dir.empty()) return files;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".pdf") files.insert(entry.path());
  }
  return files;
}

namespace {

// The PDF printer writes the file in one go once the job is rendered; a complete PDF ends
// with its %%EOF marker.
bool pdf_complete(const fs::path& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<long long>(in.tellg());
  if (size < 16) return false;
  const long long tail = size < 64 ? size : 64;
  in.seekg(size - tail);
  std::string end(static_cast<size_t>(tail), '\0');
  in.read(end.data(), tail);
  return end.find("%%EOF") != std::string::npos;
}

}  // namespace

fs::path wait_for_printed(const std::set<fs::path>& before, std::chrono::milliseconds bound) {
  fs::path found;
  pump_until(
      [&] {
        for (const auto& file : printed_files()) {
          if (!before.count(file) && pdf_complete(file)) {
            found = file;
            return true;
          }
        }
        return false;
      },
      bound);
  return found;
}

std::string host_path(const fs::path& windows_path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  static const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix) return windows_path.string();
  const auto absolute = fs::absolute(windows_path).wstring();
  char* unix_name = to_unix(absolute.c_str());
  if (!unix_name) return windows_path.string();
  std::string result = unix_name;
  HeapFree(GetProcessHeap(), 0, unix_name);
  return result;
}

int run_host_program(const std::string& command_line, std::chrono::milliseconds bound) {
  // Wine starts a Unix program detached: its process handle does not tell when it ends. The
  // command runs from a shell script that writes its exit code last, and that file is awaited.
  TempDir tmp;
  const auto script = tmp / "run.sh";
  const auto done = tmp / "exit-code";
  {
    std::ofstream out(script, std::ios::binary);
    out << command_line << "\necho $? > '" << host_path(done) << ".part'\nmv '" << host_path(done)
        << ".part' '" << host_path(done) << "'\n";
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string line = "/bin/sh \"" + host_path(script) + "\"";
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return -1;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (!pump_until([&] { return fs::exists(done); }, bound)) return -1;
  std::ifstream in(done);
  int code = -1;
  in >> code;
  return code;
}

std::string pdf_text(const fs::path& pdf) {
  TempDir tmp;
  const auto out = tmp / "text.txt";
  // Wine starts Unix programs given by their Unix path; the file names go as Unix paths too.
  auto unix_path = [](const fs::path& p) { return "\"" + host_path(p) + "\""; };
  const auto cmd = "/usr/bin/pdftotext -layout " + unix_path(pdf) + " " + unix_path(out);
  if (run_host_program(cmd) != 0) return {};
  std::ifstream in(out, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  // The printer's font sends a hyphen as a soft one: it is made a plain one again.
  std::string text = read.str();
  for (std::size_t at = text.find("\xC2\xAD"); at != std::string::npos; at = text.find("\xC2\xAD", at))
    text.replace(at, 2, "-");
  return text;
}

std::vector<PdfWord> pdf_words(const fs::path& pdf) {
  TempDir tmp;
  const auto out = tmp / "words.html";
  std::vector<PdfWord> words;
  if (run_host_program("/usr/bin/pdftotext -bbox \"" + host_path(pdf) + "\" \"" + host_path(out) + "\"") != 0)
    return words;
  std::ifstream in(out, std::ios::binary);
  std::stringstream html;
  html << in.rdbuf();
  const std::string s = html.str();
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({(*it)[4].str(), std::stod((*it)[1].str()), std::stod((*it)[2].str()), std::stod((*it)[3].str())});
  return words;
}

}  // namespace testsupport
