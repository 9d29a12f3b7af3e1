/*
 * Checks dialogs described in memory and one created from a resource template. The modal test
 * blocks inside MODALDIALOG, so a thread timer set beforehand does the looking: it finds the
 * window by its class, copies what it sees into the shared seen record and posts a quit message to
 * end the loop. The assertions run once the call has returned. The modeless test needs no loop and
 * counts the WM_INITDIALOG calls its block receives.
 */
#include "core/framework/memdialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/framework/test_frame.h"

namespace {

struct Seen {
  std::string cls, title;
  std::vector<std::string> buttons;
  std::vector<RECT> places;
  LONG ex_style = 0;
};
Seen seen;

BOOL CALLBACK child(HWND c, LPARAM) {
  char cls[32] = {}, text[64] = {};
  GetClassNameA(c, cls, sizeof cls);
  GetWindowTextA(c, text, sizeof text);
  if (std::string(cls) == "Button") {
    seen.buttons.push_back(text);
    RECT r{};
    GetWindowRect(c, &r);
    // GetWindowRect answers screen coordinates. Mapped as two points to the parent's client area,
    // they compare directly with the x and y given to APPENDDIALOG.
    MapWindowPoints(nullptr, GetParent(c), reinterpret_cast<POINT*>(&r), 2);
    seen.places.push_back(r);
  }
  return TRUE;
}

// Looks at the modal window once it shows, then ends its loop.
void CALLBACK look_and_quit(HWND, UINT, UINT_PTR id, DWORD) {
  HWND w = FindWindowA("ModalDlg", nullptr);
  // The timer fires every 50 ms until it is killed, so a tick that comes before the window exists
  // just waits for the next.
  if (!w) return;
  KillTimer(nullptr, id);
  char title[64] = {};
  GetWindowTextA(w, title, sizeof title);
  seen.cls = "ModalDlg";
  seen.title = title;
  seen.ex_style = GetWindowLongA(w, GWL_EXSTYLE);
  EnumChildWindows(w, &child, 0);
  PostQuitMessage(0);
}

TEST(MemDialogTest, DescribedButtonsShowInAModalWindow) {
  fw::MemDialog d = fw::CREATEDIALOG("Confirmación", WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 200, 240, 120);
  fw::APPENDDIALOG(d, 1, 128, WS_VISIBLE, 10, 50, 80, 24, "Sí");
  fw::APPENDDIALOG(d, 2, 128, WS_VISIBLE, 100, 50, 80, 24, "No");
  fw::APPENDDIALOG(d, 3, 130, WS_VISIBLE, 10, 10, 200, 20, "texto");  // not a button: left out
  ASSERT_EQ(d.controls.size(), 3u);
  seen = Seen{};
  // A quit message left in the queue would end the modal loop before the timer had looked.
  fwtest::drop_pending_quit();
  SetTimer(nullptr, 0, 50, &look_and_quit);
  EXPECT_EQ(fw::MODALDIALOG(d), 0);
  EXPECT_EQ(seen.cls, "ModalDlg");
  EXPECT_EQ(seen.title, "Confirmación");
  EXPECT_TRUE(seen.ex_style & WS_EX_DLGMODALFRAME);
  EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Sí", "No"}));
  ASSERT_EQ(seen.places.size(), 2u);
  EXPECT_EQ(seen.places[1].left, 100);
  EXPECT_EQ(seen.places[1].top, 50);
  EXPECT_EQ(seen.places[1].right - seen.places[1].left, 80);
  EXPECT_EQ(FindWindowA("ModalDlg", nullptr), nullptr) << "the window goes with the loop";
}

TEST(MemDialogTest, ModelessDialogFromATemplate) {
  int initialised = 0;
  const xb::Value proc(xb::Block([&](const xb::Args& a) -> xb::Value {
    if (a.size() > 1 && a[1].is_number() && a[1].number() == WM_INITDIALOG) ++initialised;
    return xb::Value(0);
  }));
  HWND h = fw::CREATEDIALOG(GetModuleHandleA(nullptr), "PRUEBA", nullptr, proc);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(initialised, 1);
  EXPECT_NE(GetDlgItem(h, 201), nullptr);
  DestroyWindow(h);
}

}  // namespace
