/*
 * Makes and finds windows for the bridge tests. The searches walk the top-level windows of the
 * calling thread, with a callback that stores the match through its LPARAM and returns FALSE to
 * end the walk, so they must be called from the thread that owns the window.
 */
#include "tests/core/winbridge/test_helpers.h"

namespace wbtest {

HWND make_window(int x, int y, int w, int h, DWORD style) {
  // A class name can be registered once per program, so the static keeps the first result for
  // later calls; after a failed registration they return null.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WbTestPlain";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    return RegisterClassA(&wc) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExA(0, "WbTestPlain", "", style, x, y, w, h, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

namespace {
struct TitleSearch {
  const std::string* title;
  HWND found;
};
BOOL CALLBACK match_title(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<TitleSearch*>(p);
  char text[512] = {};
  GetWindowTextA(w, text, sizeof text);
  // The whole title must match, and at most 511 characters of it are read.
  if (*s->title != text) return TRUE;
  s->found = w;
  return FALSE;
}
}  // namespace

namespace {
BOOL CALLBACK match_dialog(HWND w, LPARAM p) {
  char name[16] = {};
  GetClassNameA(w, name, sizeof name);
  if (std::string(name) != "#32770" || !IsWindowVisible(w)) return TRUE;
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}
}  // namespace

HWND own_dialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &match_dialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND own_window_titled(const std::string& title) {
  TitleSearch search{&title, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &match_title, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string program_dir() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  // The added 1 keeps the backslash, so a file name can be appended directly.
  return dir.substr(0, dir.find_last_of('\\') + 1);
}

}  // namespace wbtest
