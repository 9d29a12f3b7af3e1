// A frame with its MDI client for the dialog-library tests, and the message boxes shown meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/framework/inifiles.h"
#include "core/ui/app.h"
#include "core/ui/menus.h"
#include "core/ui/msgbox.h"
#include "core/ui/state.h"
#include "core/ui/wdialog.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace uitest {

struct Box {
  HWND owner;
  std::string text, title;
  UINT type;
};

// A library dialog built from one of the test templates.
class TemplateDialog : public ui::WDIALOG {
 public:
  bool open(const std::string& name, ui::DialogPosition pos = ui::DialogPosition::TopLeft) {
    InitOptions o;
    o.aTemplate = ui::GETDLGTEMPLATE(name);
    o.nPos = pos;
    return Init(name, o);
  }
};

// Whether the window's caption takes the pointer at a point inside the client area of the
// window that holds it (the MDI client, or the owner of a top-level window): there a drag
// starts. A window placed by its client area has its caption above that area, out of sight.
inline ::testing::AssertionResult caption_in_sight(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  const POINT grab{outer.left + 30, outer.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
  const LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(grab.x, grab.y));
  if (hit != HTCAPTION) return ::testing::AssertionFailure() << "the caption's point hits " << hit;
  HWND holder = GetParent(window);
  RECT shown{};
  GetClientRect(holder, &shown);
  MapWindowPoints(holder, nullptr, reinterpret_cast<POINT*>(&shown), 2);
  if (!PtInRect(&shown, grab)) {
    return ::testing::AssertionFailure() << "the caption at " << grab.x << "," << grab.y << " lies outside "
                                         << shown.left << "," << shown.top << "-" << shown.right << ","
                                         << shown.bottom;
  }
  return ::testing::AssertionSuccess();
}

// The frame, noting the messages that reach its procedure.
class RecordingFrame : public ui::MDIFrame {
 public:
  std::optional<LRESULT> HandleMessage(UINT m, WPARAM w, LPARAM) override {
    if (m == WM_SYSKEYDOWN || m == WM_KEYDOWN) keys.push_back({m, w});
    return std::nullopt;
  }
  std::vector<std::pair<UINT, WPARAM>> keys;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::reset_ui_state();
    ui::reset_menus();
    saved_ini_ = fw::DLGGETCENTINIFILENAME();
    fw::DLGSETCENTINIFILENAME((dir_.path() / "BANCOS.INI").string());
    ui::MDIFrameOptions o;
    o.class_name = "UITESTFRAME";
    o.caption = "Marco de pruebas";
    ASSERT_TRUE(frame_.Init(o));
    ShowWindow(frame_.hwnd, SW_SHOW);
    // In the screen's lower right quarter: other test programs move the mouse over the upper
    // left part of the shared display, and a hovered push button of ours would take it.
    SetWindowPos(frame_.hwnd, nullptr, 640, 540, 640, 480, SWP_NOZORDER);
    XAPPHANDLE = frame_.hwnd;
  }
  void TearDown() override {
    XAPPHANDLE = nullptr;
    ui::reset_menus();
    fw::DLGSETCENTINIFILENAME(saved_ini_);
  }
  // Pumps until `done` holds (5 s at most).
  static bool pump_until(const std::function<bool()>& done) {
    return testsupport::pump_until(done, std::chrono::seconds(5));
  }
  static void pump() { testsupport::pump_until([] { return false; }, std::chrono::milliseconds(50)); }
  // Dispatches every message waiting, and those posted while it runs. Keys are not
  // translated: the tests post the characters themselves.
  static void drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }

  testsupport::TempDir dir_;
  std::string saved_ini_;
  data::MessageRecorder messages_;
  std::vector<Box> boxes_;
  int box_answer_ = IDOK;  // what every box answers
  ui::ScopedMessageBoxHook box_hook_{[this](HWND owner, const std::string& text, const std::string& title, UINT type) {
    boxes_.push_back(Box{owner, text, title, type});
    return box_answer_;
  }};
  RecordingFrame frame_;
};

}  // namespace uitest
