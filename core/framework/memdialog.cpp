/*
 * Turns a dialog description in memory into a real window: APPENDDIALOG collects the controls in a
 * MemDialog, and MODALDIALOG creates the frame and its buttons, runs the message loop and destroys
 * the window. The template form of CREATEDIALOG takes another way, straight to the window bridge.
 */
#include "core/framework/memdialog.h"

#include "core/framework/errlog.h"
#include "core/framework/pump.h"
#include "core/winbridge/callbacks.h"
#include "core/winbridge/handles.h"

namespace fw {

namespace {

constexpr int kButtonClass = 128;
constexpr char kModalClass[] = "ModalDlg";

using wb::num;

}  // namespace

HWND CREATEDIALOG(HINSTANCE hModule, const std::string& cTemplate, HWND hParent, const xb::Value& bProc) {
  return reinterpret_cast<HWND>(std::uintptr_t(wb::CREATEDIALOGEX(num(hModule), xb::Value(cTemplate), num(hParent), bProc)));
}

MemDialog CREATEDIALOG(const std::string& cTitle, DWORD nStyle, int x, int y, int cx, int cy) {
  return MemDialog{cTitle, nStyle, x, y, cx, cy, {}};
}

void APPENDDIALOG(MemDialog& aDlg, int nId, int nClass, DWORD nStyle, int x, int y, int cx, int cy,
                  const std::string& cText) {
  aDlg.controls.push_back(MemControl{nId, nClass, nStyle, x, y, cx, cy, cText});
}

LRESULT CALLBACK MODALDLGPROC(HWND h, UINT m, WPARAM w, LPARAM l) {
  O_S("MODALDLGPROC " + std::to_string(m));
  return DefWindowProcA(h, m, w, l);
}

int MODALDIALOG(const MemDialog& aDlg, HINSTANCE hInst, HWND hParent) {
  HINSTANCE instance = hInst ? hInst : GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  // The class is looked up first because RegisterClassA fails for a name already registered; after
  // the first dialog of an instance this block is skipped.
  if (!GetClassInfoA(instance, kModalClass, &wc)) {
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &MODALDLGPROC;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    // Windows takes a system colour as a class brush when its index plus one is passed.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kModalClass;
    RegisterClassA(&wc);
  }
  HWND window = CreateWindowExA(WS_EX_DLGMODALFRAME, kModalClass, aDlg.title.c_str(), aDlg.style, aDlg.x, aDlg.y,
                                aDlg.cx, aDlg.cy, hParent, nullptr, instance, nullptr);
  if (!window) return 0;
  for (const auto& c : aDlg.controls) {
    // Controls of another class are passed over without a window or a message.
    if (c.cls != kButtonClass) continue;
    CreateWindowExA(0, "button", c.text.c_str(), c.style | WS_CHILD, c.x, c.y, c.cx, c.cy, window,
                    reinterpret_cast<HMENU>(std::intptr_t(c.id)), instance, nullptr);
  }
  ShowWindow(window, SW_SHOW);
  // The window lives until this loop ends, so it is destroyed afterwards.
  MODALEXEC();
  DestroyWindow(window);
  return 0;
}

}  // namespace fw
