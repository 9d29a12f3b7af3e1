/*
 * Message loops keep windows alive during long work or run until the program quits. Dispatched
 * messages can run code that moves the work areas, so LOCAL_FRAGE notes a table's position before
 * pumping and restores it afterwards. WAITMODELESS repeats that until its time is up.
 */
#include "core/framework/pump.h"

#include <chrono>
#include <string>
#include <thread>

#include "core/data/tables.h"
#include "platform/win32/windows.h"

namespace fw {

namespace {

// The table position of one work area.
struct AreaPosition {
  int area = 0;
  std::string alias;  // "" when the area is empty
  int order = 0;
  std::uint32_t recno = 0;
};

AreaPosition position_of(int area) {
  AreaPosition p;
  p.area = area ? area : data::workspace().current_area();
  if (const dbf::Table* t = data::workspace().table(p.area)) {
    p.alias = t->alias();
    p.order = t->order_number();
    p.recno = t->recno();
  }
  return p;
}

}  // namespace

bool LOCAL_FRAGE(int nArea) {
  const AreaPosition before = position_of(nArea);
  int handled = 0;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The loop that owns the program must still see it.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    ++handled;
  }
  // With nothing dispatched no other code has run here, so the position still holds.
  if (handled == 0 || before.alias.empty()) return false;
  dbf::Table* t = data::workspace().table(before.area);
  // A handler may have closed the table or opened another in this area; the saved order and record
  // would not belong to it.
  if (!t || t->alias() != before.alias) return false;
  data::workspace().select(before.area);
  // The record is set after the order, so the saved one stands even if changing the order moved
  // the table.
  if (t->order_number() != before.order) t->set_order(before.order);
  if (t->recno() != before.recno) t->go_to(before.recno);
  return false;
}

void WAITMODELESS(double nSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(nSeconds);
  while (std::chrono::steady_clock::now() < until) {
    LOCAL_FRAGE();
    // Sleeps until input arrives or 20 ms pass, so the deadline is checked regularly without a
    // busy loop.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

bool P_A(double nSeconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(nSeconds));
  return true;
}

int MODALEXEC() {
  MSG msg;
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return int(msg.wParam);
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      WaitMessage();
    }
  }
}

void WAITC() { SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))); }
void RESUMEC() { SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512))); }

}  // namespace fw
