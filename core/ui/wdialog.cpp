/*
 * Creates a dialog window, answers its messages and draws its push buttons. Init builds the window
 * from a named resource or an in-memory template; messages then reach DlgProc, which handles
 * focus, activation and commands before passing the rest to the framework. A subclass procedure on
 * each owner-drawn button tracks the mouse through Act_Spec_Button, and WM_DRAWITEM paints the
 * result, from cached pictures in the default look. The dialogs share the frame's ACTIVE_CHILD and
 * NEXT_ACTIVE, so activation and closing must update these in order. Controls have to be bound
 * with Add before Init, because WM_INITDIALOG arrives while the window is being created.
 */
#include "core/ui/wdialog.h"

#include <optional>
#include <utility>

#include "core/data/session.h"
#include "core/framework/app.h"
#include "core/framework/pump.h"
#include "core/framework/resources.h"
#include "core/ui/app.h"
#include "core/ui/button_paint.h"
#include "core/ui/controls.h"
#include "core/ui/handles.h"
#include "core/ui/msgbox.h"
#include "core/ui/subclass.h"
#include "core/winbridge/binding.h"
#include "core/winbridge/callbacks.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/resmodule/module.h"

namespace ui {

namespace {

// The style every window built from a template gets: child, visible, clip siblings, caption,
// system menu, sizing frame, minimize box, DS_SETFONT, DS_MODALFRAME and DS_SYSMODAL's bit 2.
constexpr std::uint32_t kTemplateStyle = 0x54CE00C2;

// Keeps the application object's busy flag and the wait cursor on while a window is created.
class CreatingScope {
 public:
  CreatingScope() {
    if (fw::oApp) fw::oApp->aEVars.busy = true;
    fw::WAITC();
  }
  ~CreatingScope() {
    fw::RESUMEC();
    if (fw::oApp) fw::oApp->aEVars.busy = false;
  }
  // A copy would run the destructor a second time and restore the cursor once too often.
  CreatingScope(const CreatingScope&) = delete;
  CreatingScope& operator=(const CreatingScope&) = delete;
};

DialogLog& dialog_log() {
  static DialogLog log;
  return log;
}

}  // namespace

// Hands back the previous log, so that a caller can put it back later.
DialogLog set_dialog_log(DialogLog log) { return std::exchange(dialog_log(), std::move(log)); }
void NEW_LOG_DIAG(const std::string& cDialog) {
  // Calling an empty std::function throws, so without an installed log the name is dropped.
  if (dialog_log()) dialog_log()(cDialog);
}

ButtonScheme button_scheme(int id, bool enabled) {
  // Tested before the id: a disabled button 1 is grey, not green.
  if (!enabled) return ButtonScheme::Grey;
  return id == 1 ? ButtonScheme::Green : id == 2 ? ButtonScheme::Orange : ButtonScheme::Blue;
}

void SpecialButton::free_pictures() {
  for (auto& p : pictures) {
    if (p.dc) {
      // GDI does not delete a bitmap that is still selected into a device context, so the original
      // object goes back in first.
      SelectObject(p.dc, p.old);
      DeleteDC(p.dc);
    }
    if (p.bitmap) DeleteObject(p.bitmap);
    p = Picture{};
  }
  cached_text.clear();
}

WDIALOG::WDIALOG() : alive_(std::make_shared<WDIALOG*>(this)) {}

WDIALOG::~WDIALOG() {
  // The derived window's control objects are gone by now; the window goes while this part
  // of the object still answers its messages.
  aItems.clear();
  // CLOSEIT may already have destroyed the window, which lDestroyed tells. With aItems empty, the
  // WM_NCDESTROY sent from here finds no control to call Axit on.
  if (hwnd && IsWindow(hwnd) && !lDestroyed) {
    lDestroyed = true;
    DestroyWindow(hwnd);
  }
  *alive_ = nullptr;
  wb::unbind_window<fw::QZ_WDIALOG>(hwnd, this);
  free_button_pictures();
}

void WDIALOG::SetWnd() {
  if (!from_template_) QZ_WDIALOG::SetWnd();
}

void WDIALOG::GetWnd() {
  if (!from_template_) QZ_WDIALOG::GetWnd();
}

void WDIALOG::prepare_template(DlgTemplate& t) const {
  DlgHeader& h = t.header;
  h.style = kTemplateStyle;
  // DS_SETFONT in the style means the template must carry a font entry, so a default one is added
  // when the source has none.
  if (!h.font) h.font = DlgFont{};
  if (XGLOBAL_FONT_NAME) h.font->face = *XGLOBAL_FONT_NAME;
  // A template's point is where the client area goes; place() moves the whole window.
  h.x = h.y = 0;
}

// The point is that of the window's outer rectangle, frame and caption included, in its
// parent's client coordinates: a window whose client area went to the corner would have its
// caption above the parent's edge, out of sight and out of the pointer's reach.
void WDIALOG::place(DialogPosition nPos, const DlgHeader& h) {
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  POINT at{0, 0};
  switch (nPos) {
    case DialogPosition::TopLeft:
      break;
    case DialogPosition::TopRight: {
      RECT desk{};
      GetClientRect(GetDesktopWindow(), &desk);
      // On a desktop 1920 pixels wide, a window 500 wide goes to x = 1420.
      at.x = desk.right - (outer.right - outer.left);
      break;
    }
    case DialogPosition::Centre: {
      // In dialog units, as the template's own size.
      RECT units{400 - h.cx / 2, 200 - h.cy / 2, 0, 0};
      // The conversion uses the dialog's own font, so the window must exist by now. A 200 by 100
      // unit template gives the point (300, 150) in units before it becomes pixels.
      MapDialogRect(hwnd, &units);
      at = POINT{units.left, units.top};
      break;
    }
  }
  SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool WDIALOG::Init(const std::string& name, const InitOptions& o) {
  if (fw::oApp) fw::oApp->LocalExec();
  aWDIALOG = Settings{};
  aWDIALOG.instance = GetModuleHandleA(nullptr);
  aHiddenCtrls.clear();
  lDestroyed = lNoCancel = lIsTabDlg = false;
  oParent = fw::oApp;
  cDlgName = cIniEntry = name;
  static const COLORREF pens[5] = {0xD7D7D7, 0xD2D2D2, 0xC3C3C3, 0xB4B4B4, 0x808080};
  for (int i = 0; i < 5; ++i) v_Pen[i].reset(CreatePen(PS_SOLID, 1, pens[i]));
  Button_Style = 3;
  Special_Buttons.clear();
  Act_Spec_Button = -1;
  // Set before the window is created, so that SetWnd and GetWnd already take the right branch if
  // they are called during creation.
  from_template_ = o.aTemplate.has_value();

  // The named dialog resource must exist even when a template is passed in; otherwise Init stops
  // here, before any window is made.
  if (!FindResourceA(aWDIALOG.instance, name.c_str(), MAKEINTRESOURCEA(5))) {
    MESSAGE_BOX(fw::_T2(resmodule::kNoDialogTemplate) + name, fw::_T2(resmodule::kResourceErrorTitle),
                MB_ICONEXCLAMATION);
    return false;
  }
  // Lives until Init returns, so the busy state also covers the retries, the error box and the
  // preparation of the buttons.
  CreatingScope creating;
  MDIFrame* f = frame();
  // An explicit parent wins, then the application's hMasterWnd, then its main window; without an
  // application there is none.
  hWndParent = o.hParent ? o.hParent
               : fw::oApp ? (fw::oApp->hMasterWnd ? fw::oApp->hMasterWnd : fw::oApp->hwnd)
                          : nullptr;

  const xb::Value callback = dialog_callback();
  std::string memory_template;
  if (o.aTemplate) {
    // A copy is changed, so the caller's template keeps its own style, font and button types.
    DlgTemplate t = *o.aTemplate;
    prepare_template(t);
    // Push buttons become owner-drawn tab stops.
    for (DlgItem& item : t.items) {
      // The low four bits of a button's style hold its type. A style of 0x50010001 gives 1, a
      // default push button, and becomes 0x5001000B; a check box of type 3 is left as it is.
      const unsigned type = item.style % 16;
      if (!item.is_ordinal(kClassButton) || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)) continue;
      item.style = (item.style & ~0xFu) | BS_OWNERDRAW | WS_TABSTOP;
      SpecialButton b;
      b.id = item.id;
      // The entry has no window handle until creation has succeeded, and NICE_ICON draws nothing
      // for it until then.
      Special_Buttons.push_back(b);
    }
    memory_template = WDMAKEDLGTEMPLATE(t);
  }
  // A template window goes into the MDI client whenever the frame has one, even if options name
  // another parent; hWndParent still records the choice made above.
  HWND parent = o.aTemplate && f && f->hMDIClient ? f->hMDIClient : hWndParent;
  hwnd = nullptr;
  for (int attempt = 1; attempt <= 10 && !hwnd; ++attempt) {
    hwnd = o.aTemplate ? win(wb::WDCREATEDIALOGINDIRECT(num(aWDIALOG.instance), memory_template, num(parent), callback))
                       : win(wb::CREATEDIALOGEX(num(aWDIALOG.instance), xb::Value(name), num(parent), callback));
  }
  if (!hwnd) {
    MESSAGE_BOX("Error creating dialog: " + name);
    return false;
  }
  if (o.aTemplate) {
    hWnd_Public = hwnd;
    place(o.nPos, o.aTemplate->header);
    // The template style includes WS_VISIBLE, so a dialog wanted hidden has to be hidden after
    // creation.
    if (!o.lVisible) ShowWindow(hwnd, SW_HIDE);
    // Must come before ACTIVE_CHILD is set below: child_activate returns early when this window is
    // already the active child, and the previous dialog would not be told to deactivate.
    SendMessageA(hwnd, WM_CHILDACTIVATE, 0, 0);
    if (f) f->ACTIVE_CHILD = hwnd;
    BringWindowToTop(hwnd);
    SendMessageA(hwnd, WM_SETFOCUS, 0, 0);
    for (SpecialButton& b : Special_Buttons) {
      b.hwnd = GetDlgItem(hwnd, b.id);
      if (!b.hwnd) continue;
      subclass_button(b);
      FIRST_PAINT(b);
    }
  }
  return true;
}

// Only the pointer is kept. The control must not be null and must outlive the binding, since
// initialisation, commands and destruction all call through it.
WDIALOG& WDIALOG::Add(WControlWindow* oCtrl, ControlBlock xCmd, ControlBlock xValid, ControlBlock xWhen) {
  aItems.push_back(Bound{oCtrl, std::move(xCmd), std::move(xValid), std::move(xWhen)});
  return *this;
}

LRESULT WDIALOG::DlgProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // Messages such as WM_INITDIALOG arrive before the creating call has returned, so the handle is
  // taken from the message itself.
  hwnd = h;
  MDIFrame* f = frame();
  switch (nMsg) {
    case WM_INITDIALOG:
      for (auto& b : aItems) b.control->OnInitDialog();
      break;
    case kMsgRestoreFocus:
      // The restore waits for the messages already queued, among them the answer of a window
      // that just closed; a focus that answer moves stays where it was put.
      focus_at_restore_ = GetFocus();
      PostMessageA(h, WM_SETFOCUS, 0, kRestoreMark);
      // Posted after the marked WM_SETFOCUS, so it is handled once that restore has been decided.
      PostMessageA(h, kMsgFocusRestored, 0, 0);
      break;
    case WM_SETFOCUS:
      // Only the marked message can be swallowed; an ordinary WM_SETFOCUS goes on to the
      // framework.
      if (lParam == kRestoreMark && !restore_wanted()) return 1;
      break;
    case kMsgEndHover:
      // The message is posted, so the hover may have ended before it arrives; the index is then -1
      // and the capture is left alone.
      if (Act_Spec_Button >= 0 && std::size_t(Act_Spec_Button) < Special_Buttons.size()) {
        SpecialButton& b = Special_Buttons[std::size_t(Act_Spec_Button)];
        b.state = 0;
        InvalidateRect(b.hwnd, nullptr, FALSE);
        Act_Spec_Button = -1;
        ReleaseCapture();
      }
      break;
    case WM_DESTROY:
      // The next sibling is read while this window still has its place among them; activate_next
      // uses it later, at WM_NCDESTROY.
      if (f) f->NEXT_ACTIVE = GetWindow(h, GW_HWNDNEXT);
      break;
    case WM_CHILDACTIVATE:
      child_activate(h);
      return 0;
    case WM_NCDESTROY: {
      for (auto& b : aItems) b.control->Axit();
      activate_next(h);
      break;
    }
    case WM_COMMAND: {
      const CommandResult r = OnCommand(wParam, lParam);
      // Only a control's own callback decides the reply. In other cases the framework still sees
      // the command, whatever CLOSEIT returned.
      if (r.ran_callback) return r.result;
      break;
    }
    default:
      break;
  }
  return QZ_WDIALOG::DlgProc(h, nMsg, wParam, lParam);
}

void WDIALOG::child_activate(HWND h) {
  PostMessageA(h, kMsgEndHover, 1, 1);
  MDIFrame* f = frame();
  if (!f || f->ACTIVE_CHILD == h) return;
  if (f->is_child_dialog(f->ACTIVE_CHILD) && IsWindow(f->ACTIVE_CHILD)) {
    // Here wParam is a plain flag, 0 to deactivate and 1 to activate, unlike the window handles
    // the system sends with WM_MDIACTIVATE.
    SendMessageA(f->ACTIVE_CHILD, WM_NCACTIVATE, 0, 0);
    SendMessageA(f->ACTIVE_CHILD, WM_MDIACTIVATE, 0, 0);
  }
  SendMessageA(h, WM_NCACTIVATE, 1, 0);
  SendMessageA(h, WM_MDIACTIVATE, 1, 0);
  SendMessageA(h, WM_ACTIVATE, 1, 0);
  // Noted after the activation messages, which may move the focus themselves, so that
  // restore_wanted compares against the settled state.
  focus_at_restore_ = GetFocus();
  PostMessageA(h, WM_SETFOCUS, 0, kRestoreMark);
  // Set before SetForegroundWindow, so that a WM_CHILDACTIVATE caused by that call ends at the
  // check above.
  f->ACTIVE_CHILD = h;
  SetForegroundWindow(h);
}

// A restore posted on an activation or when a window closed is wanted while no control of this
// window holds the focus and no other window took it since: the focus still where it was when
// the restore was posted, or lost meanwhile.
bool WDIALOG::restore_wanted() const {
  const HWND now = GetFocus();
  // IsChild is false for the dialog itself, so focus on the bare dialog goes on to the comparison
  // below.
  if (now && IsChild(hwnd, now)) return false;
  return !now || now == focus_at_restore_;
}

void WDIALOG::activate_next(HWND h) {
  MDIFrame* f = frame();
  if (!f) return;
  HWND next = f->NEXT_ACTIVE;
  if (next && next != h && IsWindow(next)) {
    // The closing window's answer may have run already (the messages are dispatched while it
    // goes) and put the focus on a control of the window taking over: that focus stays.
    const HWND held = GetFocus();
    const bool keep = held && IsChild(next, held);
    SendMessageA(next, WM_NCACTIVATE, 1, 0);
    SendMessageA(next, WM_MDIACTIVATE, 1, 0);
    SendMessageA(next, WM_ACTIVATE, 1, 0);
    // The focus is put back first, so that the restore asked after it knows where it is.
    SendMessageA(next, WM_SETFOCUS, 0, 0);
    if (keep && GetFocus() != held) SetFocus(held);
    // Sent rather than posted, so the next window notes the current focus at once, while the
    // restore itself waits in the queue.
    SendMessageA(next, kMsgRestoreFocus, 0, 0);
    f->ACTIVE_CHILD = next;
  } else if (f->ACTIVE_CHILD == h) {
    // No window takes over, so the frame must not keep the handle of the one that is going.
    f->ACTIVE_CHILD = nullptr;
  }
}

WDIALOG::CommandResult WDIALOG::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A command without a control handle skips the bindings, OK and Cancel, and goes straight to
  // CLOSEIT. IDCANCEL arriving that way closes the dialog without calling Cancel.
  if (lParam != 0) {
    HWND from = reinterpret_cast<HWND>(lParam);
    for (auto& b : aItems) {
      if (b.control->hWnd != from) continue;
      // A bound callback replaces the default handling, even for IDOK and IDCANCEL. With no
      // callback, or one still running, the command falls through to OK, Cancel and CLOSEIT.
      if (b.cmd && !b.running) {
        // The mark keeps a control's callback from running twice at once.
        b.running = true;
        struct Unmark {
          bool& running;
          ~Unmark() { running = false; }
        } unmark{b.running};
        WControlWindow& control = *b.control;
        const ControlBlock cmd = b.cmd;  // the callback may change the bindings
        return CommandResult{true, cmd(*this, control, HIWORD(wParam))};
      }
      break;
    }
    // The results of OK and Cancel are not used. After Cancel, the CLOSEIT below does the closing,
    // so an override that wants to stay open has to set lNoCancel rather than return 0.
    if (wParam == IDOK) OK();
    else if (wParam == IDCANCEL) Cancel();
  }
  return CommandResult{false, CLOSEIT(wParam, lParam)};
}

int WDIALOG::CLOSEIT(WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  if (id == 16) EndDialog(hwnd, 0);
  if (!lNoCancel && (id == IDCANCEL || id == IDABORT) && !lDestroyed) {
    for (auto& p : v_Pen) p.reset();
    free_button_pictures();
    // Set before the window goes, so that a command arriving during destruction cannot start a
    // second one.
    lDestroyed = true;
    EndDialog(hwnd, 0);
    DestroyWindow(hwnd);
    return 1;
  }
  return 0;
}

int WDIALOG::MSGBOX(const std::string& cText, const std::string& cTitle, UINT nFlags) {
  return MESSAGE_BOX(cText, cTitle, nFlags);
}

std::string WDIALOG::Text() const { return window_text(hwnd); }
void WDIALOG::_Text(const std::string& text) { SetWindowTextA(hwnd, text.c_str()); }

// The pointer refers into Special_Buttons and is good only until that vector changes.
SpecialButton* WDIALOG::special_button(int id) {
  for (auto& b : Special_Buttons) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

SpecialButton* WDIALOG::special_button(HWND h) {
  for (auto& b : Special_Buttons) {
    if (b.hwnd == h) return &b;
  }
  return nullptr;
}

void WDIALOG::free_button_pictures() {
  for (auto& b : Special_Buttons) b.free_pictures();
}

void WDIALOG::subclass_button(SpecialButton& b) {
  // 512, 514 and 2021 are the mouse move, the button release and kMsgButtonText that DLGPROC2 acts
  // on; it passes the others on unchanged.
  subclass(b.hwnd, alive_, {512, 513, 514, 1525, 1526, 1527, 1528, 2021}, &WDIALOG::DLGPROC2);
}

LRESULT WDIALOG::DLGPROC2(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case kMsgButtonText:
      SetWindowTextA(h, reinterpret_cast<const char*>(lParam));
      // The repaint leads to NICE_ICON, which sees that the text differs from the cached one and
      // rebuilds the pictures.
      InvalidateRect(h, nullptr, FALSE);
      break;
    case WM_LBUTTONUP:
      // Posted, so that the button can finish the click first; releasing the capture at once would
      // cancel it.
      PostMessageA(hwnd, kMsgEndHover, 1, 1);
      break;
    case WM_MOUSEMOVE: {
      // With the capture held, the pointer may be left of or above the button. The cast to short
      // keeps 0xFFFB as -5 instead of 65531.
      POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
      ClientToScreen(h, &p);
      // Captured moves keep coming to h after the pointer has left it, so the window really under
      // the pointer has to be looked up.
      HWND under = WindowFromPoint(p);
      SpecialButton* over = special_button(under);
      if (under != h && Act_Spec_Button >= 0) {
        ReleaseCapture();
        SpecialButton& marked = Special_Buttons[std::size_t(Act_Spec_Button)];
        marked.state = 0;
        InvalidateRect(marked.hwnd, nullptr, FALSE);
        Act_Spec_Button = -1;
      }
      if (over) {
        // Taken only when no button is marked; the capture is what lets this button notice the
        // pointer leaving.
        if (Act_Spec_Button < 0) SetCapture(h);
        over->state = 1;
        Act_Spec_Button = int(over - Special_Buttons.data());
        InvalidateRect(over->hwnd, nullptr, FALSE);
      }
      break;
    }
    default:
      break;
  }
  return pass_on(nIndex, h, nMsg, wParam, lParam);
}

std::optional<LRESULT> WDIALOG::OnDRAWITEM(WPARAM, LPARAM lParam) {
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (!dis || dis->CtlType != ODT_BUTTON) return 0;
  // Ids are compared as signed 16-bit values, so 0xFFFF is looked up as -1.
  SpecialButton* b = special_button(int(short(dis->CtlID)));
  if (!b) return 0;
  switch (Button_Style) {
    case 1: OnDRAWITEM1(*b, dis->hDC); return 1;
    case 2: OnDRAWITEM2(*b, dis->hDC); return 1;
    case 3: NICE_ICON(*b, b->state == 1 ? 1 : 2, false, dis->hDC); return 1;
    default: return 0;
  }
}

void WDIALOG::OnDRAWITEM1(SpecialButton& b, HDC dc) { draw_faded(b, dc, ButtonFade::Horizontal); }
void WDIALOG::OnDRAWITEM2(SpecialButton& b, HDC dc) { draw_faded(b, dc, ButtonFade::Vertical); }

void WDIALOG::draw_faded(SpecialButton& b, HDC dc, ButtonFade fade) {
  RECT r{};
  GetClientRect(b.hwnd, &r);
  const bool enabled = IsWindowEnabled(b.hwnd) != FALSE;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(b.hwnd, WM_GETFONT, 0, 0));
  paint_button_fade(dc, r.right, r.bottom, fade, button_scheme(b.id, enabled), window_text(b.hwnd), font);
  if (GetFocus() == b.hwnd) paint_button_focus(dc, r.right, r.bottom, 0);
}

void WDIALOG::FIRST_PAINT(SpecialButton& b) {
  switch (Button_Style) {
    case 1:
    case 2:
      // These looks keep no pictures: the next WM_DRAWITEM paints them.
      InvalidateRect(b.hwnd, nullptr, FALSE);
      break;
    case 3:
      NICE_ICON(b, 1, true);
      NICE_ICON(b, 2, true);
      break;
    default:
      break;
  }
}

void WDIALOG::NICE_ICON(SpecialButton& b, int nKind, bool, HDC target) {
  if (!b.hwnd || !IsWindow(b.hwnd)) return;
  const std::string text = window_text(b.hwnd);
  const bool enabled = IsWindowEnabled(b.hwnd) != FALSE;
  RECT r{};
  GetClientRect(b.hwnd, &r);
  const int width = r.right, height = r.bottom;
  // The hot picture of an enabled button starts at 1, the others a quarter of the way down: 10 for
  // a height of 40.
  const int y0 = (nKind == 1 && enabled) ? 1 : height / 4;
  const bool have_pictures = b.pictures[0].dc || b.pictures[1].dc;
  // A button that shows another text or enabled state makes every cached picture stale.
  if (have_pictures && (b.cached_text != text || b.cached_enabled != enabled)) free_button_pictures();

  std::optional<wb::WindowDC> own_dc;
  if (!target) own_dc.emplace(b.hwnd);
  HDC dc = own_dc ? own_dc->get() : target;
  SpecialButton::Picture& pic = b.pictures[nKind == 1 ? 0 : 1];
  const bool focused = GetFocus() == b.hwnd;
  // Tested after the stale pictures were freed, so a changed text or state always leads to a new
  // drawing. The focus mark goes onto the target and not into the picture, which therefore serves
  // with and without focus.
  if (pic.dc) {
    BitBlt(dc, 0, 0, width, height, pic.dc, 0, 0, SRCCOPY);
    if (focused) paint_button_focus(dc, width, height, y0);
    return;
  }
  pic.dc = CreateCompatibleDC(dc);
  // Made compatible with dc and not with the new memory context, whose initial bitmap is
  // monochrome and would give a monochrome picture.
  pic.bitmap = CreateCompatibleBitmap(dc, width, height);
  pic.old = SelectObject(pic.dc, pic.bitmap);
  b.cached_text = text;
  b.cached_enabled = enabled;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(b.hwnd, WM_GETFONT, 0, 0));
  paint_button_face(pic.dc, width, height, y0, button_scheme(b.id, enabled), text, font);
  // Only the normal picture is shown right away. The repaint requested below finds either kind
  // cached, copies it and adds the focus mark.
  if (nKind == 2) BitBlt(dc, 0, 0, width, height, pic.dc, 0, 0, SRCCOPY);
  own_dc.reset();
  InvalidateRect(b.hwnd, nullptr, FALSE);
}

std::int32_t DIALOG_BOX(HINSTANCE hInst, const std::string& cDlgName,
                        const std::function<std::int32_t(HWND, UINT, WPARAM, LPARAM)>& bDlgProc) {
  HWND focus = GetFocus();
  MDIFrame* f = frame();
  HWND active = f ? f->ACTIVE_CHILD : nullptr;
  if (f && f->is_child_dialog(active)) {
    SendMessageA(active, WM_NCACTIVATE, 0, 0);
    SendMessageA(active, WM_MDIACTIVATE, 0, 0);
  }
  NEW_LOG_DIAG(cDlgName);
  // The block holds its own copy of the procedure; an empty one answers 0 to every message.
  const xb::Value callback(xb::Block([bDlgProc](const xb::Args& a) -> xb::Value {
    return bDlgProc ? bDlgProc(win(wb::to_handle(a[0])), wb::to_uint32(a[1]), wb::to_wparam(a[2]), wb::to_lparam(a[3])) : 0;
  }));
  const std::int32_t result = wb::DIALOGBOX(xb::Value(num(hInst)), xb::Value(cDlgName),
                                            num(f ? f->hwnd : nullptr), callback);
  if (f) {
    f->ACTIVE_CHILD = active;
    // The dialog that was active may have been destroyed while the modal one ran, so it is checked
    // again before it gets messages.
    if (f->is_child_dialog(active) && IsWindow(active)) {
      SendMessageA(active, WM_NCACTIVATE, 1, 0);
      SendMessageA(active, WM_MDIACTIVATE, 1, 0);
    }
  }
  // Comes last, because the activation messages above may move the focus.
  if (focus && IsWindow(focus)) SetFocus(focus);
  return result;
}

}  // namespace ui
