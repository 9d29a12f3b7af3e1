/*
 * Shows the progress of a long operation in one window and a four-line notice in another. The
 * operation calls PUT_TEXT as it goes, and the message pumping in there lets timer ticks and a
 * click on Cancel be handled meanwhile. Cancelling does not interrupt the operation: CANCELAR sets
 * a flag, which the operation has to poll through CANPRINT.
 */
#include "core/ui/wait.h"

#include <cstdio>
#include <utility>

#include "core/data/waits.h"
#include "core/ui/subclass.h"
#include "platform/xbase/dates.h"

namespace ui {

namespace {

SecondsClock& wait_clock() {
  static SecondsClock clock = &xb::seconds;
  return clock;
}

constexpr UINT_PTR kClockTimer = 1;

void set_line(HWND dlg, int id, const std::optional<std::string>& text) {
  if (text) SetDlgItemTextA(dlg, id, text->c_str());
}

}  // namespace

// Returns the clock it replaces, so that the caller can put it back; null selects xb::seconds
// again.
SecondsClock set_wait_clock(SecondsClock clock) {
  return std::exchange(wait_clock(), clock ? clock : &xb::seconds);
}

std::string WAIT::elapsed_text(long seconds) {
  // The clock restarts at midnight: begun at 86390 and read at 20, the difference -86370 becomes
  // 30 and shows as 0:30.
  if (seconds < 0) seconds += 86400;  // past midnight
  char text[16];
  std::snprintf(text, sizeof text, "%3ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

bool WAIT::NEW() {
  if (!INIT("WAIT")) return false;
  cancel_.emplace(this, IDCANCEL);
  Add(&*cancel_, [](WDIALOG& d, WControlWindow&, int) {
    static_cast<WAIT&>(d).CANCELAR();
    return 0;
  });
  CREATE("WAIT");
  SetDlgItemTextA(hwnd, 301, "Preparando ambiente...");
  Elapsed = wait_clock()();
  // The title is kept because the timer overwrites it with the elapsed time while the window is
  // minimised, and puts it back afterwards.
  old_Wt = Text();
  subclass(hwnd, alive_, {WM_TIMER}, &WAIT::WndXProcVen);
  timer_ = SetTimer(hwnd, kClockTimer, 1500, nullptr) != 0;
  return true;
}

WAIT::~WAIT() { *alive_ = nullptr; }

LRESULT WAIT::WndXProcVen(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_TIMER && wParam == kClockTimer) {
    const std::string text = elapsed_text(long(wait_clock()() - Elapsed));
    if (IsIconic(h)) {
      SetWindowTextA(h, text.c_str());
    } else {
      SetWindowTextA(h, old_Wt.c_str());
      SetDlgItemTextA(h, 503, text.c_str());
    }
    MULTITASK(1, true);
  }
  return pass_on(nIndex, h, nMsg, wParam, lParam);
}

void WAIT::PUT_TEXT(std::optional<std::string> c301, std::optional<std::string> c500,
                    std::optional<std::string> c501, std::optional<std::string> c502, bool lPump) {
  set_line(hwnd, 301, c301);
  set_line(hwnd, 500, c500);
  set_line(hwnd, 501, c501);
  set_line(hwnd, 502, c502);
  // Without lPump only every 50th update repaints and pumps.
  ++Counter;
  if (lPump || Counter >= 50) {
    // Counter grows with lPump too, so the full repaint comes at the 50th update either way.
    if (Counter >= 50) {
      UPDATE();
      Counter = 0;
    }
    MULTITASK(1, true);
  }
}

void WAIT::CANCELAR() {
  Cancelado = true;
  // ONNCDESTROY also comes through here, so the window is touched only while it exists.
  if (hwnd && IsWindow(hwnd)) {
    SetDlgItemTextA(hwnd, 301, "Cancelando proceso...");
    for (int id : {500, 501, 502}) SetDlgItemTextA(hwnd, id, "");
    if (timer_) KillTimer(hwnd, kClockTimer);
  }
  timer_ = false;
}

void WAIT::ONNCDESTROY() {
  CANCELAR();
  WDIAG::ONNCDESTROY();
}

void WAIT::ONTOP() {
  ShowWindow(hwnd, SW_RESTORE);
  BringWindowToTop(hwnd);
}

void WAIT::UPDATE() {
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

bool ALARM::NEW() {
  if (!INIT("ALARM")) return false;
  CREATE("ALARM");
  return true;
}

void ALARM::PUT_TEXT(std::optional<std::string> c1, std::optional<std::string> c2,
                     std::optional<std::string> c3, std::optional<std::string> c4) {
  set_line(hwnd, -1, c1);
  set_line(hwnd, -2, c2);
  set_line(hwnd, -3, c3);
  set_line(hwnd, -4, c4);
  InvalidateRect(hwnd, nullptr, TRUE);
  // UpdateWindow paints before it returns, so the notice is visible even if the caller stays busy.
  UpdateWindow(hwnd);
  MULTITASK(1, true);
}

void ALARM::ONTOP() {
  ShowWindow(hwnd, SW_RESTORE);
  BringWindowToTop(hwnd);
}

}  // namespace ui
