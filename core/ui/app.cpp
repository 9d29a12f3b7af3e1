/*
 * Runs the program's message loop and shapes its multiple-document frame. Exec22 fetches messages,
 * gives wheel turns to WHEELMESSAGE and offers the others to the accelerators and the dialog in
 * hglobal before dispatching them; WndProc notes mouse moves and OnCommand runs menu actions.
 * MDIFrame::Init must have the frame window before InitMDI can put the client into it, and
 * UpdateClient places that client again whenever the size changes. The wheel code relies on
 * ACTIVE_CHILD to leave inactive dialogs alone.
 */
#include "core/ui/app.h"

#include <cstdlib>
#include <vector>

#include "core/framework/dllcall.h"
#include "core/framework/statusbar.h"
#include "core/ui/handles.h"
#include "core/ui/menus.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace ui {

MouseMessage L_MOUSEMOVE;

namespace {

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A grid's list and scroll bar carry "B", a tab, the grid's parent window and a tab and the
// grid's scroll bar: the window to scroll and the lParam to scroll it with.
struct GridTarget {
  HWND window = nullptr;
  LPARAM lparam = 0;
};
// Splits at tabs and keeps empty fields. "B", tab, "1234", tab, "5678" gives three fields: the
// window comes from "1234" and the lParam is 5678. A missing field leaves its member null or 0.
GridTarget grid_target(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const auto tab = text.find('\t', from);
    fields.push_back(text.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  GridTarget t;
  if (fields.size() > 1) t.window = wb::hwnd_from_text(fields[1]);
  if (fields.size() > 2) t.lparam = LPARAM(std::strtol(fields[2].c_str(), nullptr, 10));
  return t;
}

bool ctrl_down() { return GetKeyState(VK_CONTROL) < 0; }

}  // namespace

// The cast gives null when oApp is null or an object of another class, so callers must test the
// answer.
MDIFrame* frame() { return dynamic_cast<MDIFrame*>(fw::oApp); }
WAPP* wapp() { return dynamic_cast<WAPP*>(fw::oApp); }

bool WAPP::INIT(fw::AppOptions options) {
  options.multi = true;
  return Init(options);
}

LRESULT WAPP::WndProc(std::int32_t nOld, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_MOUSEMOVE) {
    // The casts to short keep the sign: a low word of 0xFFFB is stored as -5, not as 65531.
    L_MOUSEMOVE = MouseMessage{std::int32_t(lParam), std::int32_t(wParam), short(LOWORD(lParam)),
                               short(HIWORD(lParam)), short(LOWORD(wParam)), short(HIWORD(wParam))};
  }
  return QZ_APP::WndProc(nOld, h, nMsg, wParam, lParam);
}

std::optional<LRESULT> WAPP::OnCommand(WPARAM wParam, LPARAM lParam) {
  // An accelerator sets the high word of wParam, so the id is the low word alone. An id that is
  // neither an item nor a popup of the current menu gives the box; an item that may not run is
  // passed over silently. The framework gets the command in each case.
  const int id = LOWORD(wParam);
  WMenuItem* item = OCURMENU ? OCURMENU->GetItem(id) : nullptr;
  if (item) {
    if (item->Action && menu_command_allowed(id)) item->Action();
  } else if (!(OCURMENU && OCURMENU->popup_with_id(id))) {
    MESSAGE_BOX("Menuitem no encontrado: " + xb::str(double(id), 10));
  }
  return QZ_APP::OnCommand(wParam, lParam);
}

// Posted, not sent, so the caller finishes its own work before the close begins.
void WAPP::QUIT() { PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }

int WAPP::Exec22() {
  MSG msg{};
  for (;;) {
    // Looks without removing, because the wheel branch must see the message first; with an empty
    // queue the thread sleeps in WaitMessage.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_MOUSEWHEEL) {
      // Taken from the queue and not dispatched, so no window handles the same turn a second time.
      GetMessageA(&msg, nullptr, 0, 0);
      wheel_grid = WHEELMESSAGE(msg);
      continue;
    }
    if (wheel_grid && msg.message == WM_TIMER) {
      // The handle is cleared once its target is read, so one timer message ends the scrolling
      // once. The timer message itself then goes on below.
      const GridTarget t = grid_target(window_text(wheel_grid));
      wheel_grid = nullptr;
      PostMessageA(t.window, WM_VSCROLL, SB_ENDSCROLL, t.lparam);
    }
    // 0 is the quit message and -1 an error; both end the loop.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
    // F10 (and Alt+F10) never opens the menu bar.
    if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F10) continue;
    // A message used up by an accelerator or by the dialog must not be dispatched as well.
    if (aVars.accelerators && TranslateAcceleratorA(hwnd, aVars.accelerators, &msg)) continue;
    if (hglobal && IsDialogMessageA(hglobal, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (aEVars.ctl3d) fw::CTL3DCLOSE();
  if (reinterpret_cast<std::uintptr_t>(settings.hBLINTEP) > 32) settings.hBLINTEP = nullptr;
  // Windows refuses to unregister a class that still has windows, so this waits for the end of the
  // loop.
  UnregisterClassA(cClassName.c_str(), GetModuleHandleA(nullptr));
  return int(msg.wParam);
}

HWND WHEELMESSAGE(const MSG& m) {
  const int x = short(LOWORD(m.lParam)), y = short(HIWORD(m.lParam));
  // The turn is the signed high word, so the sign of all 32 bits gives the direction: 120 makes
  // 0x00780000, above 0, and -120 makes 0xFF880000, below 0.
  const bool forward = std::int32_t(m.wParam) > 0;
  const int probe = fw::oApp ? fw::oApp->aEVars.wheel_probe_offset : 25;
  // The first look is to the right of the cursor and counts when it meets a list box; otherwise
  // the point itself decides.
  HWND h = WindowFromPoint(POINT{x + probe, y});
  if (xb::upper(class_name(h)) != "LISTBOX") h = WindowFromPoint(POINT{x, y});
  if (xb::upper(class_name(h)) == "TIPFENSTER") h = GetFocus();
  const std::string cls = xb::upper(class_name(h));
  static const char* const kHandled[] = {"LISTBOX", "SCROLLBAR", "EDIT", "COMBOBOX", "QZ_PREVIEW_CLASS", "BUTTON"};
  bool handled = false;
  for (const char* c : kHandled) handled |= cls == c;
  if (!handled) return nullptr;
  HWND parent = GetParent(h);
  const MDIFrame* f = frame();
  // Only controls directly in the active child dialog react to the wheel.
  if (!parent || !f || parent != f->ACTIVE_CHILD) return nullptr;
  if (!(GetWindowLongA(parent, GWL_STYLE) & WS_CHILD) && !GetParent(parent)) return nullptr;

  const std::string text = window_text(h);
  if (cls == "EDIT") {
    const xb::Date d = xb::ctod(text);
    // A text laid out like 15/03/2024 counts as a date: a turn forward sets the day before, a turn
    // back the day after. The size test comes first because text[5] needs six characters.
    if (text.size() >= 6 && text[2] == '/' && text[5] == '/' && xb::year(d) > 1900) {
      SetWindowTextA(h, xb::dtoc(xb::add_days(d, forward ? -1 : 1)).c_str());
    } else {
      const int lines = ctrl_down() ? 6 : 2;
      SendMessageA(h, EM_LINESCROLL, 0, forward ? -lines : lines);
    }
  } else if ((cls == "LISTBOX" || cls == "SCROLLBAR") && starts(text, "B\t")) {
    const GridTarget t = grid_target(text);
    PostMessageA(t.window, WM_VSCROLL, forward ? SB_LINEUP : SB_LINEDOWN, t.lparam);
    return h;
  } else if (cls == "COMBOBOX") {
    const WPARAM key = forward ? VK_UP : VK_DOWN;
    PostMessageA(h, WM_KEYDOWN, key, 0);
    // Ctrl makes three steps: two more key presses before the single release.
    if (ctrl_down()) {
      PostMessageA(h, WM_KEYDOWN, key, 0);
      PostMessageA(h, WM_KEYDOWN, key, 0);
    }
    PostMessageA(h, WM_KEYUP, key, 0);
  } else if (cls == "BUTTON" && starts(text, "TREEVIEW_CLASS")) {
    PostMessageA(h, WM_VSCROLL, std::int32_t(m.wParam) < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
  } else if (cls == "BUTTON" && starts(text, "DISP_META_CLASS")) {
    PostMessageA(parent, std::int32_t(m.wParam) < 0 ? 1045 : 1046, 0, 0);
  }
  return nullptr;
}

MDIFrame::~MDIFrame() {
  // A child window dies with its parent, so the handle may already be stale here.
  if (hMDIClient && IsWindow(hMDIClient)) DestroyWindow(hMDIClient);
}

bool MDIFrame::Init(const MDIFrameOptions& o) {
  hMDIClient = nullptr;
  aClient = RECT{0, 0, 0, 0};
  hInst = GetModuleHandleA(nullptr);
  cStdIcon = o.std_icon;
  ACTIVE_CHILD = NEXT_ACTIVE = nullptr;
  hMenu = o.menu.empty() ? nullptr : LoadMenuA(hInst, o.menu.c_str());
  fw::AppOptions app;
  app.class_name = o.class_name;
  app.caption = o.caption;
  app.resource_module = o.resource_module;
  // INIT comes before InitMDI, which needs the frame's hwnd as the parent of the client.
  if (!INIT(app)) return false;
  LISMDI = true;
  if (!InitMDI(o.window_menu, o.first_child_id)) return false;
  SendMessageA(hMDIClient, WM_MDISETMENU, WPARAM(hMenu), LPARAM(hMenu ? GetSubMenu(hMenu, o.window_menu) : nullptr));
  return true;
}

bool MDIFrame::InitMDI(int nWindowMenu, int nFirstChildId) {
  aEVars.frame_style = 16;
  CLIENTCREATESTRUCT ccs{};
  ccs.hWindowMenu = hMenu ? GetSubMenu(hMenu, nWindowMenu) : nullptr;
  // Windows numbers the MDI children upward from this id, so menu commands must stay clear of that
  // range.
  ccs.idFirstChild = UINT(nFirstChildId);
  hMDIClient = CreateWindowExA(0, "MdiClient", nullptr,
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd,
                               nullptr, hInst, &ccs);
  return hMDIClient != nullptr;
}

bool MDIFrame::_RegisterClass() {
  hStdIcon = cStdIcon.empty() ? nullptr : LoadIconA(hInst, cStdIcon.c_str());
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_SAVEBITS;
  wc.lpfnWndProc = &DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hIcon = hStdIcon;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(12));
  wc.lpszClassName = cClassName.c_str();
  // Answers false also when the class name is already registered for this module.
  return RegisterClassA(&wc) != 0;
}

// Example: a frame of 800 by 600 with a toolbar 30 high and oStatusBar 20 high gives top 32, right
// 799 and bottom 580, so the client goes to (2, 34) with a size of 796 by 545. The argument has no
// effect.
void MDIFrame::UpdateClient(bool) {
  if (!hMDIClient) return;
  RECT r{};
  GetClientRect(hwnd, &r);
  r.right -= 1;
  r.bottom -= 1;
  if (oStatusBar && oStatusBar->hWnd && !oStatusBar->IsHidden()) r.bottom -= oStatusBar->GetHeight() - 1;
  if (TOOLBAR && TOOLBAR->hwnd) {
    RECT t{};
    GetClientRect(TOOLBAR->hwnd, &t);
    r.top += t.bottom + 2;
  }
  if (STATUSBAR && STATUSBAR->hWnd) {
    RECT s{};
    GetWindowRect(STATUSBAR->hWnd, &s);
    r.bottom -= s.bottom - s.top;
  }
  aClient = r;
  SetWindowPos(hMDIClient, nullptr, r.left + 2, r.top + 2, r.right - r.left - 3, r.bottom - r.top - 3,
               SWP_NOZORDER | SWP_SHOWWINDOW);
  InvalidateRect(hMDIClient, nullptr, FALSE);
  InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace ui
