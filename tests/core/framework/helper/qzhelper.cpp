// The helper programs the framework's helper-protocol tests start. What a copy does depends on
// its file name: QZHELPER answers the helper functions, QZCALL32 runs one request and ends,
// winexec holds the lock file "wd.lock" for a while, QZCWD writes down the folder it was started
// in. With the argument "impostor" it stands for another program that pretends to be a helper;
// with "frame" and a class name it shows a frame of that class until it is closed.
#include "platform/win32/windows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/framework/helpers.h"

namespace {

std::string own_name() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  p = p.substr(p.find_last_of('\\') + 1);
  p = p.substr(0, p.find('.'));
  for (char& c : p) c = char(toupper(static_cast<unsigned char>(c)));
  return p;
}

std::string folder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\') + 1);
}

// The clipboard's text; others may hold the clipboard for a moment.
std::string clipboard_text() {
  for (int i = 0; i < 200; ++i) {
    if (OpenClipboard(nullptr)) {
      std::string text;
      if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) text = p;
        GlobalUnlock(h);
      }
      CloseClipboard();
      return text;
    }
    Sleep(20);
  }
  return "";
}

// The request up to its "!"; "" when the text is not one.
std::string request_of(const std::string& text) {
  const auto bang = text.rfind('!');
  if (bang == std::string::npos || text.empty() || !isdigit(static_cast<unsigned char>(text[0]))) return "";
  return text.substr(0, bang);
}

UINT function_message(const char* name) {
  return RegisterWindowMessageA((std::string(fw::kHelperMessage) + "_" + name).c_str());
}

std::string received;

LRESULT CALLBACK helper_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
    received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    return TRUE;
  }
  if (m == function_message("datalen")) return LRESULT(received.size());
  if (m == function_message("plus1")) return l + 1;
  if (m == function_message("shutdown")) {
    PostQuitMessage(0);
    return 1;
  }
  return DefWindowProcA(h, m, w, l);
}

HWND helper_window() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &helper_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = fw::kHelperClass;
  RegisterClassA(&wc);
  return CreateWindowExA(0, fw::kHelperClass, fw::kHelperTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

void announce(HWND target, HWND self) {
  SendMessageA(target, RegisterWindowMessageA(fw::kHelperMessage), fw::kHelperAnnounce, LPARAM(self));
}

int loop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}

HWND to_window(const std::string& number) {
  return reinterpret_cast<HWND>(std::uintptr_t(std::strtoul(number.c_str(), nullptr, 10)));
}

int run_helper() {
  const std::string request = request_of(clipboard_text());
  if (request.empty()) return 2;
  HWND self = helper_window();
  if (const char* delay = std::getenv("QZHELPER_DELAY_MS")) Sleep(DWORD(std::atoi(delay)));
  announce(to_window(request), self);
  const int rc = loop();
  // A helper slow to end after "shutdown": its window stays while the process is on its way out.
  if (const char* delay = std::getenv("QZHELPER_EXIT_DELAY_MS")) Sleep(DWORD(std::atoi(delay)));
  return rc;
}

// Another program's window of the helper's class; with "announce" it also answers the first
// request it sees on the clipboard, as if it were the helper.
int run_impostor(bool answer) {
  HWND self = helper_window();
  std::printf("impostor %p\n", static_cast<void*>(self));
  std::fflush(stdout);
  if (answer) {
    for (;;) {
      const std::string request = request_of(clipboard_text());
      if (!request.empty()) {
        announce(to_window(request), self);
        break;
      }
      Sleep(20);
    }
  }
  return loop();
}

std::vector<std::string> fields_of(const std::string& request) {
  std::vector<std::string> fields;
  std::istringstream in(request);
  for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
  return fields;
}

void reply(HWND target, HWND self, ULONG_PTR kind, const void* data, DWORD size) {
  COPYDATASTRUCT cds{kind, size, const_cast<void*>(data)};
  SendMessageA(target, WM_COPYDATA, WPARAM(self), reinterpret_cast<LPARAM>(&cds));
}
void reply_number(HWND target, HWND self, std::int32_t n) { reply(target, self, fw::kReplyNumber, &n, sizeof n); }
void reply_text(HWND target, HWND self, const std::string& t) {
  reply(target, self, fw::kReplyText, t.c_str(), DWORD(t.size() + 1));
}

int run_call32() {
  const auto fields = fields_of(request_of(clipboard_text()));
  if (fields.size() < 2) return 2;
  HWND target = to_window(fields[0]);
  HWND self = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  const std::string& fn = fields[1];
  const std::string p1 = fields.size() > 2 ? fields[2] : "", p2 = fields.size() > 3 ? fields[3] : "";
  const bool found = GetFileAttributesA(p1.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (fn == "cpfile") {
    reply_number(target, self, CopyFileA(p1.c_str(), p2.c_str(), FALSE) ? 1 : std::int32_t(GetLastError()));
  } else if (fn == "fileattr" || fn == "findfile") {
    reply_number(target, self, found ? 1 : 0);
  } else if (fn == "getvolumeid") {
    DWORD serial = 0;
    if (GetVolumeInformationA(p1.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
      char text[16];
      std::snprintf(text, sizeof text, "%04X-%04X", unsigned(serial >> 16), unsigned(serial & 0xFFFF));
      reply_text(target, self, text);
    } else {
      reply_number(target, self, std::int32_t(GetLastError()));
    }
  } else if (fn == "filedlg" || fn == "savefiledlg") {
    reply_number(target, self, 0);  // the user cancelled
  } else if (fn == "getsmtp") {
    // The servers of QZCALL32_SMTP (";" between them) into the caller's list, then the notice to
    // its dialog; "-" stands for a helper that never answers.
    const char* servers = std::getenv("QZCALL32_SMTP");
    const std::string list = servers ? servers : "";
    if (list != "-") {
      std::istringstream in(list);
      for (std::string server; std::getline(in, server, ';');) {
        SendMessageA(target, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(server.c_str()));
      }
      PostMessageA(GetParent(target), 35272, WPARAM(GetDlgCtrlID(target)), 0);
    }
  } else {
    // The rest answer into the caller's own window: the request as the test sent it.
    reply_text(target, self, fn + "|" + p1);
  }
  DestroyWindow(self);
  return 0;
}

// Holds the lock file for the milliseconds given, then writes the marker file named.
int run_winexec(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string lock = folder() + "wd.lock";
  HANDLE h = CreateFileA(lock.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
  Sleep(DWORD(std::atoi(argv[1])));
  HANDLE marker = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(marker);
  DeleteFileA(lock.c_str());
  return 0;
}

// Writes the folder it runs in into "cwd.txt" beside itself (through a temporary name, so a
// reader never sees half of it).
int run_cwd() {
  char cwd[MAX_PATH] = {};
  const DWORD n = GetCurrentDirectoryA(MAX_PATH, cwd);
  const std::string part = folder() + "cwd.part";
  HANDLE h = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(h, cwd, n, &written, nullptr);
  CloseHandle(h);
  return MoveFileA(part.c_str(), (folder() + "cwd.txt").c_str()) ? 0 : 1;
}

// Another program's frame of the class given, titled "Marco ajeno", until it is closed (at
// most a minute).
int run_frame(const char* class_name) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = class_name;
  if (!RegisterClassA(&wc)) return 1;
  HWND frame = CreateWindowExA(0, class_name, "Marco ajeno", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
  if (!frame) return 1;
  SetTimer(frame, 1, 60000, nullptr);
  MSG msg;
  while (IsWindow(frame) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) break;
    DispatchMessageA(&msg);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "impostor") == 0) {
    return run_impostor(argc >= 3 && std::strcmp(argv[2], "announce") == 0);
  }
  if (argc >= 3 && std::strcmp(argv[1], "frame") == 0) return run_frame(argv[2]);
  const std::string name = own_name();
  if (name == "QZHELPER") return run_helper();
  if (name == "QZCALL32") return run_call32();
  if (name == "WINEXEC") return run_winexec(argc, argv);
  if (name == "QZCWD") return run_cwd();
  return 2;
}
