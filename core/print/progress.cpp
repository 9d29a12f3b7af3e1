/*
 * Runs the progress window of a print run: status lines, an elapsed-seconds clock and a cancel
 * button. NEW opens the window and starts a timer, whose ticks reach TimerProc through a subclass,
 * while the run reports through PUT_TEXT. Cancelling only sets flags here and in the
 * PrinterFunction, so the run stops when it next checks them.
 */
#include "core/print/progress.h"

#include <cstdio>

#include "core/data/waits.h"
#include "core/print/printer.h"
#include "core/ui/subclass.h"
#include "platform/xbase/dates.h"

namespace prn {

namespace {

constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockMs = 1500;
constexpr int kRepaintEvery = 50;

void set_line(HWND dlg, int id, const std::optional<std::string>& text) {
  if (text) SetDlgItemTextA(dlg, id, text->c_str());
}

}  // namespace

// NEW gave this same pointer to the subclass, so clearing it tells the hook that the object is
// gone.
WHILE_PRINT::~WHILE_PRINT() { *alive_ = nullptr; }

bool WHILE_PRINT::NEW() {
  if (!Open("WHILE_PRINT", {.position = ui::DialogPosition::Centre})) return false;
  SetDlgItemTextA(hwnd, 301, "Preparando ambiente...");
  Elapsed = xb::seconds();
  // The caption must be kept before the first tick, since TimerProc replaces it while the window
  // is minimised.
  old_Wt = Text();
  ui::subclass(hwnd, alive_, {WM_TIMER}, &WHILE_PRINT::TimerProc);
  timer_ = SetTimer(hwnd, kClockTimer, kClockMs, nullptr) != 0;
  return true;
}

void WHILE_PRINT::BindControls() {
  cancel_.emplace(this, IDCANCEL);
  Add(&*cancel_, [](ui::WDIALOG& d, ui::WControlWindow&, int) {
    static_cast<WHILE_PRINT&>(d).CANCELAR();
    return 0;
  });
}

LRESULT WHILE_PRINT::TimerProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_TIMER && wParam == kClockTimer) {
    long seconds = long(xb::seconds() - Elapsed);
    // Started at 86390 and read at 5, the difference of -86385 becomes 15 seconds.
    if (seconds < 0) seconds += 86400;  // past midnight
    char text[16];
    std::snprintf(text, sizeof text, "%4ld", seconds);
    if (IsIconic(h)) {
      SetWindowTextA(h, text);
    } else {
      SetWindowTextA(h, old_Wt.c_str());
      SetDlgItemTextA(h, 503, text);
    }
    MULTITASK(1, true);
  }
  return ui::pass_on(nIndex, h, nMsg, wParam, lParam);
}

// An absent text leaves its line as it was, while an empty one clears it. Every 50th call repaints
// and calls MULTITASK even when lPump is false.
void WHILE_PRINT::PUT_TEXT(std::optional<std::string> c301, std::optional<std::string> c500,
                           std::optional<std::string> c302, bool lPump) {
  set_line(hwnd, 301, c301);
  set_line(hwnd, 500, c500);
  set_line(hwnd, 302, c302);
  if (++Counter >= kRepaintEvery) {
    Counter = 0;
    UPDATE();
    lPump = true;
  }
  if (lPump) MULTITASK(1, true);
}

// May be called repeatedly: cancelling and the window's destruction both come here, and timer_
// lets the second call pass without effect.
void WHILE_PRINT::stop_clock() {
  if (timer_ && hwnd && IsWindow(hwnd)) KillTimer(hwnd, kClockTimer);
  timer_ = false;
}

void WHILE_PRINT::CANCELAR() {
  Cancelado = true;
  TO_DESTROY.CANCELPRINT();
  stop_clock();
}

void WHILE_PRINT::ONNCDESTROY() {
  stop_clock();
  WDIAG::ONNCDESTROY();
}

void WHILE_PRINT::ONTOP() {
  ShowWindow(hwnd, SW_RESTORE);
  BringWindowToTop(hwnd);
}

void WHILE_PRINT::UPDATE() {
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

}  // namespace prn
