// Helpers of the framework's window tests.
#pragma once

#include <string>

#include "core/data/messages.h"
#include "core/framework/app.h"
#include "core/framework/inifiles.h"
#include "tests/support/temp_dir.h"

namespace fwtest {

// A frame for one test, with the central settings file (and so the error log) in a folder of
// the test's own and the boxes recorded; the previous settings file comes back afterwards.
class TestFrame {
 public:
  TestFrame(const std::string& class_name, const std::string& caption) : saved_(fw::DLGGETCENTINIFILENAME()) {
    fw::DLGSETCENTINIFILENAME((dir.path() / "BANCOS.INI").string());
    fw::AppOptions o;
    o.class_name = class_name;
    o.caption = caption;
    o.multi = true;
    ok = app.Init(o);
  }
  ~TestFrame() { fw::DLGSETCENTINIFILENAME(saved_); }
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;

  testsupport::TempDir dir;
  data::MessageRecorder boxes;
  fw::QZ_APP app;
  bool ok = false;

 private:
  std::string saved_;
};

// A hook of this thread's messages for a scope.
class ThreadHook {
 public:
  ThreadHook(int kind, HOOKPROC proc) : hook_(SetWindowsHookExA(kind, proc, nullptr, GetCurrentThreadId())) {}
  ~ThreadHook() { UnhookWindowsHookEx(hook_); }
  ThreadHook(const ThreadHook&) = delete;
  ThreadHook& operator=(const ThreadHook&) = delete;

 private:
  HHOOK hook_;
};

// The colour of a pixel of a window's client area, painted afresh.
inline COLORREF painted_pixel(HWND h, int x, int y) {
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = GetDC(h);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(h, dc);
  return c;
}

// Drops the quit message that the frame of an earlier test posted when it was destroyed: a
// modal loop (a message box, the print dialog) would end on it at once.
inline void drop_pending_quit() {
  MSG quit;
  while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

}  // namespace fwtest
