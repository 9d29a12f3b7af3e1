/*
 * Creates modeless dialogs from resource templates and carries their window messages to
 * overridable methods. Init resets the object and creates the window with a callback that ties the
 * two together, so messages already reach DlgProc while the creation is still running. DlgProc
 * sorts them into the on_ steps, which serve the parts and then call the matching On method. Lists
 * and memo fields that register by message are kept as window handles and get paint notices, and
 * the lists get record changes too. SetWnd restores the stored window place at WM_INITDIALOG and
 * GetWnd stores it at WM_DESTROY. lDestroyed is set before the window is destroyed, so that a late
 * command or the destructor does not destroy it again.
 */
#include "core/framework/dialog.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>

#include "core/data/messages.h"
#include "core/framework/app.h"
#include "core/framework/errlog.h"
#include "core/framework/inifiles.h"
#include "core/framework/resources.h"
#include "core/winbridge/binding.h"
#include "core/winbridge/callbacks.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/winbridge/handles.h"
#include "core/winbridge/placement.h"
#include "core/winbridge/system.h"
#include "platform/resmodule/module.h"
#include "platform/xbase/error_context.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

double seek_wait = 0.3;

using wb::num;

// Keeps the application object's busy flag set while a dialog is being created, on every way
// out of the creation.
class BusyScope {
 public:
  BusyScope() {
    if (oApp) oApp->aEVars.busy = true;
  }
  ~BusyScope() {
    if (oApp) oApp->aEVars.busy = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

// The bitmap as a 32-bit image with light grey turned into the button face.
HBITMAP load_recoloured(HINSTANCE instance, const std::string& name) {
  HBITMAP loaded = static_cast<HBITMAP>(LoadImageA(instance, name.c_str(), IMAGE_BITMAP, 0, 0, 0));
  if (!loaded) return nullptr;
  BITMAP info{};
  GetObjectA(loaded, sizeof info, &info);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = info.bmWidth;
  // A negative height makes the rows run from top to bottom.
  bi.bmiHeader.biHeight = -info.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (copy) {
    {
      // The inner block ends both memory DCs before the loaded bitmap is deleted, since a bitmap
      // still selected into a DC cannot be deleted.
      wb::MemoryDC from(nullptr, loaded), to(nullptr, copy);
      BitBlt(to.get(), 0, 0, info.bmWidth, info.bmHeight, from.get(), 0, 0, SRCCOPY);
    }
    // GDI may batch drawing calls, so the copy has to be flushed before the pixels are read
    // straight from memory.
    GdiFlush();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // DIB pixels are blue, green, red; a COLORREF is red, green, blue.
    const std::uint32_t face_bgr = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    auto* px = static_cast<std::uint32_t*>(bits);
    for (long i = 0, n = long(info.bmWidth) * info.bmHeight; i < n; ++i) {
      // The mask leaves the unused top byte out of the comparison. A face colour of red D4, green
      // D0, blue C8 is written as 0xD4D0C8.
      if ((px[i] & 0xFFFFFF) == 0xC0C0C0) px[i] = face_bgr;
    }
  }
  DeleteObject(loaded);
  return copy;
}

void draw_bitmap(HDC dc, const DialogBitmap& b) {
  wb::MemoryDC mem(dc, b.bitmap.get());
  const int w = b.place.right - b.place.left, h = b.place.bottom - b.place.top;
  if (b.transparent) {
    TransparentBlt(dc, b.place.left, b.place.top, w, h, mem.get(), 0, 0, w, h, *b.transparent);
  } else {
    BitBlt(dc, b.place.left, b.place.top, w, h, mem.get(), 0, 0, SRCCOPY);
  }
}

std::string number_or_nil(const void* h) { return h ? std::to_string(num(h)) : "NIL"; }

}  // namespace

void SETSEEKWAITTIME(double n) { seek_wait = std::clamp(n, 0.1, 2.0); }
double seek_wait_time() { return seek_wait; }

// The part lists are emptied first, so the messages that DestroyWindow sends find no parts to
// call. The binding is removed only afterwards, because WM_DESTROY still has to reach this object
// to store the window place. Virtual calls made from here resolve to this class's own versions,
// not to those of a derived window. OnDESTROY clears the icon it releases, so the last line frees
// only an icon that is still held.
QZ_WDIALOG::~QZ_WDIALOG() {
  // The parts belong to the derived window, which is gone already.
  aBrowseObj.clear();
  aButtons.clear();
  aListen.clear();
  aMemo.clear();
  if (hwnd && IsWindow(hwnd) && !lDestroyed) {
    lDestroyed = true;
    DestroyWindow(hwnd);
  }
  wb::unbind_window(hwnd, this);
  if (aWDIALOG.icon) DestroyIcon(aWDIALOG.icon);
}

// Everything a former window left behind is reset first, so one object can be initialised again.
// The template is looked up before any creation attempt, so a missing one costs one message box
// and not ten logged failures.
bool QZ_WDIALOG::Init(HWND hParent, const std::string& name, HINSTANCE hInst) {
  if (oApp) oApp->LocalExec();
  aHiddenCtrls.clear();
  lDestroyed = false;
  lNoCancel = false;
  aWDIALOG = Settings{};
  aWDIALOG.instance = hInst ? hInst : GetModuleHandleA(nullptr);
  aBrowseObj.clear();
  aButtons.clear();
  aListen.clear();
  aMemo.clear();
  aBitmap.clear();
  aSeekBlocks.clear();
  auto_seek_combos_.clear();
  stickyManager.reset();
  if (oApp && oApp->lSticky) stickyManager = std::make_unique<wb::CStickyDragManager>();
  lIsTabDlg = false;
  if (!FindResourceA(aWDIALOG.instance, name.c_str(), MAKEINTRESOURCEA(5))) {
    data::show_message({_T2(resmodule::kNoDialogTemplate) + name, _T2(resmodule::kResourceErrorTitle),
                        data::MessageIcon::Warning});
    return false;
  }
  // Declared after the template check, so the flag is not touched when the template is missing,
  // and it stays set through all attempts until either return below.
  BusyScope busy;
  SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
  oParent = oApp;
  hWndParent = hParent ? hParent : (oApp ? (oApp->hMasterWnd ? oApp->hMasterWnd : oApp->hwnd) : nullptr);
  aVLObjects.clear();
  aMemObjects.clear();
  // The names must be set before the window is created: WM_INITDIALOG arrives during the creation
  // and uses them for the error context, the application's dialog list and the stored window
  // place.
  cDlgName = cIniEntry = name;
  aWDIALOG.cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32514));
  hwnd = nullptr;

  const xb::Value callback = dialog_callback();
  int attempt = 1;
  for (; attempt <= 10; ++attempt) {
    hwnd = reinterpret_cast<HWND>(std::uintptr_t(
        wb::CREATEDIALOGEX(num(aWDIALOG.instance), xb::Value(name), num(hWndParent), callback)));
    if (hwnd) break;
    QZ_ERRLOG("Fehler in CreateDialog() von WDIALOG, " + std::to_string(attempt) +
                  ". Versuch, Rückgabewert für hwnd==0",
              "\r\n  Dialog: " + name);
  }
  if (!hwnd) {
    QZ_ERRLOG("Fehler in CreateDialog() von WDIALOG, Rückgabewert für hwnd==0",
              "\r\n  vermutlich ein Problem in den Resourcen\r\n  Dialog:   " + name +
                  "\r\n  hInstance " + number_or_nil(aWDIALOG.instance) + "\r\n  hWndParent " +
                  number_or_nil(hWndParent) + "\r\n  Behebung: Resourcen ueberpruefen");
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
    return false;
  }
  // The loop breaks before counting on, so attempt is the number of the try that succeeded: a
  // window made at the third try leaves 3 here and is logged, one made at the first try is not.
  if (attempt > 1) {
    QZ_ERRLOG("CreateDialog() in WDIALOG bei " + std::to_string(attempt) + ". Versuch erfolgreich",
              "\r\n  Dialog: " + name);
  }
  SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
  return true;
}

xb::Value QZ_WDIALOG::dialog_callback() {
  // The bridge hands the callback its first message (WM_INITDIALOG) as soon as the window
  // exists, before the creation returns: the object is bound then, once.
  const auto creating = std::make_shared<QZ_WDIALOG*>(this);
  return xb::Value(xb::Block([creating](const xb::Args& a) -> xb::Value {
    const HWND h = reinterpret_cast<HWND>(wb::to_handle(a[0]));
    const UINT m = wb::to_uint32(a[1]);
    // The exchange empties the shared pointer, so later messages skip the binding and look the
    // object up by window handle. The pointer is held through a shared_ptr so that copies of the
    // block see the same emptied state.
    if (QZ_WDIALOG* const object = std::exchange(*creating, nullptr)) wb::bind_window(h, object);
    const wb::BoundMessage<QZ_WDIALOG> self(h, m, 0);
    if (!self) return 0;
    const xb::ErrorContext context("Ventana ", self->Get_cDlgName());
    return self->DlgProc(h, m, wb::to_wparam(a[2]), wb::to_lparam(a[3]));
  }));
}

// One message on its way through the dialog procedure's steps.
struct QZ_WDIALOG::Message {
  HWND h;
  UINT msg;
  WPARAM w;
  LPARAM l;
  int x, y;  // the point a mouse message carries
  std::vector<DialogPart*> grids;  // a part may change the lists while it runs
};

namespace {

// Offers a message to stages of parts in turn: every part of a stage hears it, the next stage
// only when none of this one took it. The answers of the stage that took it, or'ed; 0 when none.
template <class Hook>
int first_stage_that_takes(std::initializer_list<std::reference_wrapper<const std::vector<DialogPart*>>> stages,
                           Hook hook) {
  for (const auto& stage : stages) {
    int taken = 0;
    // The answers are or'ed without short-circuit, so a part that takes the message does not hide
    // it from the rest of its stage. Answers 0 and 1 in the first stage give 1, and the second
    // stage is not asked.
    for (DialogPart* part : stage.get()) taken |= hook(*part);
    if (taken) return taken;
  }
  return 0;
}

}  // namespace

LRESULT QZ_WDIALOG::DlgProc(HWND h, UINT nMsg, WPARAM w, LPARAM l) {
  // Set on each message because the first ones come before the creation call has returned a handle
  // to Init, and the handlers below already work with hwnd.
  hwnd = h;
  // An answer from HandleMessage ends the message here: neither the parts nor the On methods hear
  // of it.
  if (const auto answer = HandleMessage(nMsg, w, l)) return *answer;
  // The casts to short keep coordinates left of or above the primary monitor negative: a low word
  // of 0xFFF6 becomes -10, not 65526. The grid list is copied, so the loops over m.grids survive a
  // grid that adds or removes entries of aBrowseObj.
  const Message m{h, nMsg, w, l, short(LOWORD(l)), short(HIWORD(l)), aBrowseObj};
  switch (nMsg) {
    case WM_NCLBUTTONDOWN:
    case WM_MOVING:
    case WM_SIZING:
      on_sticky(m);
      return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      return on_owner_draw(m);
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_WININICHANGE:
    case WM_SYSCOLORCHANGE:
      return on_paint(m).value_or(0);
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return on_mouse(m).value_or(0);
    case WM_VKEYTOITEM:
    case WM_VSCROLL:
      return on_list_scroll(m).value_or(0);
    case WM_COMMAND:
      return on_command(m).value_or(0);
    case WM_ACTIVATE:
      return on_activate(m).value_or(0);
    case WM_DESTROY:
    case WM_NCDESTROY:
      return on_destroy(m).value_or(0);
    case kMsgShowDialog:
    case kMsgSetZOrder:
    case kMsgToLists:
    case kMsgRegisterMemo:
    case kMsgRegisterList:
    case kMsgReplaceList:
    case kMsgColumnChooser:
    case kMsgGridScroll:
    case kMsgRecordChanged:
    case kMsgRecordDeleted:
    case kMsgRecordDeletedShown:
    case kMsgCutTextMode:
      return on_framework_message(m).value_or(0);
    default:
      return on_plain(m).value_or(0);
  }
}

// The grids get the click before the snapping check, so they hear it in applications without
// snapping too. The button press hands the manager the windows to snap to before the moving or
// sizing messages follow. Those carry a pointer to the proposed rectangle, which the manager
// receives by reference and can change in place.
void QZ_WDIALOG::on_sticky(const Message& m) {
  if (m.msg == WM_NCLBUTTONDOWN) {
    for (auto* g : m.grids) g->ONNCLBUTTONDOWN(m.x, m.y);
  }
  if (!stickyManager || !oApp || !oApp->lSticky) return;
  switch (m.msg) {
    case WM_NCLBUTTONDOWN:
      stickyManager->OnNcLButtonDown(POINT{m.x, m.y}, m.h, oApp->snap_candidates());
      break;
    case WM_MOVING:
      stickyManager->OnMoving(*reinterpret_cast<RECT*>(m.l));
      break;
    default:  // WM_SIZING
      stickyManager->OnSizing(*reinterpret_cast<RECT*>(m.l));
      break;
  }
}

LRESULT QZ_WDIALOG::on_owner_draw(const Message& m) {
  const WPARAM w = m.w;
  const LPARAM l = m.l;
  if (m.msg == WM_DRAWITEM) {
    int taken = first_stage_that_takes({m.grids, aButtons}, [&](DialogPart& p) { return p.ONDRAWITEM(w, l) != 0; });
    // Lists form a later stage of their own because a multi-column list draws through a different
    // method. OnDRAWITEM is asked only when no part has drawn the item.
    if (!taken) {
      taken = first_stage_that_takes({aListen}, [&](DialogPart& p) {
        return (p.multi_column() ? p.DRAWMULTCOLITEM(w, l) : p.ONDRAWITEM(w, l)) != 0;
      });
    }
    if (!taken) taken = OnDRAWITEM(w, l).value_or(0) != 0;
    return taken ? 1 : 0;
  }
  // Unlike drawing, measuring passes on the or'ed answers themselves and does not reduce them to 0
  // or 1.
  int taken = first_stage_that_takes({m.grids, aButtons, aListen}, [&](DialogPart& p) { return p.MEASUREITEM(w, l); });
  if (!taken) taken = OnMEASUREITEM(w, l).value_or(0);
  return taken;
}

std::optional<LRESULT> QZ_WDIALOG::on_paint(const Message& m) {
  switch (m.msg) {
    case WM_ERASEBKGND:
      for (auto* g : m.grids) g->ERASEBKGND(m.w, m.l);
      for (auto* li : aListen) {
        if (li->multi_column()) li->ERASEBKGND(m.w, m.l);
      }
      return OnERASEBKGND(m.w, m.l);
    case WM_PAINT:
      return PAINT(m.h, m.w, m.l);
    case WM_WININICHANGE:
      for (auto* g : m.grids) g->ONWININICHANGE();
      return OnWinIniChange();
    case WM_SYSCOLORCHANGE:
      for (auto* b : aButtons) b->SYSCOLORCHANGE(m.w, m.l);
      // The bitmaps are reloaded before OnSYSCOLORCHANGE runs, so an override already finds them
      // in the new colours.
      SYSCOLORCHANGE();
      return OnSYSCOLORCHANGE(m.w, m.l);
    default: {  // the control colour requests; a combo box's is its list's
      const UINT msg = wb::class_name(reinterpret_cast<HWND>(m.l)) == "ComboBox" ? WM_CTLCOLORLISTBOX : m.msg;
      return OnCTLCOLOR(m.w, m.l, msg);
    }
  }
}

std::optional<LRESULT> QZ_WDIALOG::on_mouse(const Message& m) {
  switch (m.msg) {
    // While the application is locked the grids are not asked and the cursor is set here.
    // Otherwise they are asked only over the client area, so the borders keep their sizing
    // cursors.
    case WM_SETCURSOR: {
      LRESULT result = 0;
      if (oApp && oApp->lLockApplication) {
        SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
        result = 1;
      } else if (LOWORD(m.l) == HTCLIENT) {
        for (auto* g : m.grids) {
          if (g->SET__CURSOR(m.w, m.l) == 1) result = 1;
        }
      }
      // A dialog procedure hands its result for this message to the system through DWLP_MSGRESULT;
      // returning 1 alone only says that the message was processed.
      if (result == 1) SetWindowLongPtrA(m.h, DWLP_MSGRESULT, 1);
      return result;
    }
    case WM_MOUSEMOVE:
      for (auto* g : m.grids) g->ONMOUSEMOVE(m.x, m.y);
      for (auto* memo : aMemo) memo->ONMOUSEMOVE(m.x, m.y);
      return OnMOUSEMOVE(m.w, m.l);
    case WM_LBUTTONDBLCLK:
      for (auto* g : m.grids) g->SETINDEXORDER(m.x, m.y);
      return OnLBUTTONDBLCLK(m.w, m.l);
    case WM_LBUTTONDOWN:
      for (auto* g : m.grids) g->LBUTTONDOWN(m.w, m.l);
      for (auto* memo : aMemo) memo->ONLBUTTONDOWN(m.x, m.y);
      return OnLBUTTONDOWN(m.w, m.l);
    default:  // WM_LBUTTONUP
      for (auto* g : m.grids) g->LBUTTONUP(m.w, m.l);
      for (auto* memo : aMemo) memo->ONLBUTTONUP(m.x, m.y);
      return OnLBUTTONUP(m.w, m.l);
  }
}

std::optional<LRESULT> QZ_WDIALOG::on_list_scroll(const Message& m) {
  int answer = 0;
  if (m.msg == WM_VSCROLL) {
    // Every grid hears the scroll, but one nonzero answer is enough to keep OnVSCROLL from being
    // called.
    for (auto* g : m.grids) answer |= g->VSCROLL(m.w, m.l);
    return answer ? std::optional<LRESULT>(answer) : OnVSCROLL(m.w, m.l);
  }
  // WM_VKEYTOITEM: the grid, else the list, whose list box it comes from.
  const HWND list = reinterpret_cast<HWND>(m.l);
  const std::vector<DialogPart*>* const stages[] = {&m.grids, &aListen};
  for (const auto* parts : stages) {
    for (auto* p : *parts) {
      // Only the first part in each group that owns the list box is asked. If a grid answers 0 the
      // lists are still searched, and OnVKEYTOITEM comes last.
      if (p->list_window() == list) {
        answer = p->VKEYTOITEM(m.w, m.l);
        break;
      }
    }
    if (answer) break;
  }
  return answer ? std::optional<LRESULT>(answer) : OnVKEYTOITEM(m.w, m.l);
}

std::optional<LRESULT> QZ_WDIALOG::on_command(const Message& m) {
  // The choice in a registered combo box runs its seek block before the grids and OnCOMMAND see
  // the command, so they find the block's effects in place. A combo box without a seek entry is
  // passed over.
  if (HIWORD(m.w) == CBN_SELCHANGE &&
      std::find(auto_seek_combos_.begin(), auto_seek_combos_.end(), int(LOWORD(m.w))) != auto_seek_combos_.end()) {
    if (SeekEntry* e = seek_entry(LOWORD(m.w))) run_seek(*e, 0);
  }
  for (auto* g : m.grids) g->ONCOMMAND(m.w, m.l);
  return OnCOMMAND(m.w, m.l);
}

std::optional<LRESULT> QZ_WDIALOG::on_activate(const Message& m) {
  for (auto* g : m.grids) g->ACTIVATE(m.w, m.l);
  if (oApp) {
    // The low word is 0 on deactivation and nonzero on activation, by mouse or otherwise. The
    // active dialog stands in hglobal and moves to hglobalLast when it loses activation, and the
    // help context follows it.
    if (LOWORD(m.w) > 0) {
      oApp->hglobal = m.h;
      oApp->hglobalLast = nullptr;
      oApp->_Set_nHelpKontextId(aWDIALOG.help_context);
      if (Gather()) oApp->SetActiveDlg(m.h);
    } else {
      oApp->hglobal = nullptr;
      oApp->hglobalLast = m.h;
      oApp->_Set_nHelpKontextId(0);
    }
  }
  return OnACTIVATE(m.w, m.l);
}

// On WM_DESTROY the dialog leaves the application's list first, then the parts are told, and
// OnDESTROY comes last. WM_NCDESTROY follows as a separate message with its own hooks.
std::optional<LRESULT> QZ_WDIALOG::on_destroy(const Message& m) {
  if (m.msg == WM_NCDESTROY) {
    for (auto* memo : aMemo) memo->ONNCDESTROY(m.w, m.l);
    for (auto* g : m.grids) g->ONNCDESTROY(m.w, m.l);
    for (auto* li : aListen) li->ONNCDESTROY(m.w, m.l);
    return OnNCDESTROY(m.w, m.l);
  }
  if (oApp) {
    oApp->DeleteDlgHandle(m.h);
    oApp->LocalExec();
  }
  for (auto* memo : aMemo) memo->ONDESTROY(m.w, m.l);
  for (auto* g : aBrowseObj) g->ONDESTROY(m.w, m.l);
  for (auto* b : aButtons) b->ONDESTROY(m.w, m.l);
  for (auto* li : aListen) li->ONDESTROY(m.w, m.l);
  return OnDESTROY(m.w, m.l);
}

std::optional<LRESULT> QZ_WDIALOG::on_framework_message(const Message& m) {
  switch (m.msg) {
    case kMsgShowDialog:
      Show();
      break;
    case kMsgSetZOrder:
      SetWindowPos(m.h, reinterpret_cast<HWND>(m.w), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case kMsgToLists:
      // Posted, so the sender does not wait for the lists to handle it.
      for (const auto& v : aVLObjects) PostMessageA(v.hwnd, kMsgToLists, m.w, m.l);
      break;
    case kMsgRegisterMemo:
      aMemObjects.push_back(reinterpret_cast<HWND>(m.w));
      break;
    case kMsgRegisterList:
      ADDVLOBJECT(reinterpret_cast<HWND>(m.w), int(m.l));
      break;
    case kMsgReplaceList:
      // Only the handle changes; the control id stays, so hiding controls by id still finds the
      // replaced list.
      for (auto& v : aVLObjects) {
        if (v.hwnd == reinterpret_cast<HWND>(m.w)) v.hwnd = reinterpret_cast<HWND>(m.l);
      }
      break;
    case kMsgColumnChooser:
      for (auto* g : m.grids) g->SPALTEN();
      break;
    case kMsgGridScroll:
      for (auto* g : m.grids) g->VSCROLL2(m.w, m.l);
      break;
    case kMsgCutTextMode:
      for (auto* g : m.grids) g->set_cut_text_mode(m.w == 1);
      break;
    default:  // a record changed or was deleted
      // Sent, not posted: the lists have dealt with the changed record before OnREFRESH_DLG runs.
      for (const auto& v : aVLObjects) SendMessageA(v.hwnd, m.msg, m.w, m.l);
      return OnREFRESH_DLG(m.w, m.l, m.msg);
  }
  return 0;
}

std::optional<LRESULT> QZ_WDIALOG::on_plain(const Message& m) {
  const WPARAM w = m.w;
  const LPARAM l = m.l;
  switch (m.msg) {
    case WM_NCHITTEST: return OnNCHITTEST(w, l);
    case WM_CHARTOITEM: return OnCHARTOITEM(w, l);
    case WM_CLOSE: return OnCLOSE(w, l);
    case WM_DROPFILES: return OnDROPFILES(w, l);
    case WM_ENABLE: return OnENABLE(w, l);
    case WM_HSCROLL: return OnHSCROLL(w, l);
    case WM_INITDIALOG: return INITDIALOG(w, l);
    case WM_INITMENU: return OnINITMENU(w, l);
    case WM_KILLFOCUS: return OnKILLFOCUS(w, l);
    case WM_MOVE: return OnMOVE(w, l);
    case WM_NEXTDLGCTL: return OnNEXTDLGCTL(w, l);
    case WM_QUERYDRAGICON: return OnQUERYDRAGICON(w, l);
    case WM_SETFOCUS: return OnSETFOCUS(w, l);
    case WM_SETFONT: return OnSETFONT(w, l);
    case WM_SHOWWINDOW: return OnSHOWWINDOW(w, l);
    case WM_SIZE: return OnSIZE(w, l);
    case WM_SYSCOMMAND: return OnSYSCOMMAND(w, l);
    case WM_TIMER:
      for (auto* memo : aMemo) memo->ONTIMER(w, l);
      return OnTIMER(w, l);
    default: return 0;
  }
}

// The client size is noted before OnINITDIALOG because SetWnd may resize the window there, and
// OnSIZE moves the controls by the difference from this size.
std::int32_t QZ_WDIALOG::INITDIALOG(WPARAM w, LPARAM l) {
  AddDlgHandle();
  RECT r{};
  GetClientRect(hwnd, &r);
  aWDIALOG.client = SIZE{r.right, r.bottom};
  if (cIniEntry.empty()) cIniEntry = cDlgName;
  return OnINITDIALOG(w, l).value_or(0);
}

std::optional<LRESULT> QZ_WDIALOG::OnINITDIALOG(WPARAM w, LPARAM) {
  CheckIDS();
  SetWnd();
  aWDIALOG.cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  SetCursor(aWDIALOG.cursor);
  // The value is the handle of the control due to get the default focus; a nonzero answer lets the
  // system set the focus to it.
  return std::int32_t(w);
}

void QZ_WDIALOG::AddDlgHandle() {
  if (oApp) oApp->AddDlgHandle(DlgEntry{hwnd, 0, cDlgName, true});
}

void QZ_WDIALOG::CheckIDS() {
  std::set<int> seen;
  int first_duplicate = 0;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(c);
    // Ids of -1 and from 65000 upwards may repeat and are left out of the check.
    if (id == -1 || id == 0xFFFF || id >= 65000) continue;
    if (!seen.insert(id).second) {
      if (!first_duplicate) first_duplicate = id;
      data::show_message({_T2(resmodule::kDuplicateId) + std::to_string(id),
                          _T2(resmodule::kResourceErrorTitle), data::MessageIcon::Warning});
    }
  }
  if (!first_duplicate) return;
  // The search starts at the first duplicate, not at the lowest id. With the ids 100, 101, 101 and
  // 102 it starts at 101, finds 101 and 102 taken and reports 103.
  int free_id = first_duplicate;
  while (seen.count(free_id)) ++free_id;
  data::show_message({_T2(resmodule::kFirstFreeId) + std::to_string(free_id),
                      _T2(resmodule::kResourceErrorTitle), data::MessageIcon::Stop});
}

void QZ_WDIALOG::ADDVLOBJECT(HWND h, int id) {
  for (const auto& v : aVLObjects) {
    // Handle and id must both match to count as a duplicate, so one list window can be registered
    // under several ids.
    if (v.hwnd == h && v.id == id) return;
  }
  aVLObjects.push_back(ListObject{h, id});
}

LRESULT QZ_WDIALOG::PAINT(HWND h, WPARAM, LPARAM) {
  wb::PaintScope paint(h);
  HDC dc = paint.dc();
  if (IsIconic(h) && aWDIALOG.icon) {
    DrawIcon(dc, 0, 0, aWDIALOG.icon);
  } else {
    for (const auto& b : aBitmap) {
      // The two flags are independent: a bitmap hidden through ShowBitmap stays hidden when its
      // tab page comes to the front. Bitmaps are painted before OnPAINT, so what lists and memo
      // fields draw lies on top.
      if (b.shown && b.enabled && b.bitmap.get()) draw_bitmap(dc, b);
    }
    OnPAINT(dc);
  }
  return 0;
}

std::optional<LRESULT> QZ_WDIALOG::OnPAINT(HDC dc) {
  // The device context is valid only until PAINT returns, so the notice has to be sent; a posted
  // one would arrive too late.
  for (HWND m : aMemObjects) SendMessageA(m, kMsgPaintNotice, WPARAM(dc), 0);
  for (const auto& v : aVLObjects) SendMessageA(v.hwnd, kMsgPaintNotice, WPARAM(dc), 0);
  return 0;
}

std::optional<LRESULT> QZ_WDIALOG::OnCOMMAND(WPARAM w, LPARAM) {
  const int id = LOWORD(w);
  if (!lNoCancel && (id == IDCANCEL || id == IDABORT) && !lDestroyed) {
    // Set before DestroyWindow, so that a second cancel command arriving during the destruction
    // does not start another one.
    lDestroyed = true;
    DestroyWindow(hwnd);
    return 1;
  }
  return 0;
}

std::optional<LRESULT> QZ_WDIALOG::OnSYSCOMMAND(WPARAM w, LPARAM) {
  // The system uses the low four bits of the command itself, so they are masked off: 0xF063 counts
  // as SC_CLOSE, 0xF060. Cancel only posts a command, and the closing itself happens in OnCOMMAND.
  if (!lNoCancel && ((w & 0xFFF0) == SC_CLOSE || w == 4091)) Cancel();
  return 0;
}

std::optional<LRESULT> QZ_WDIALOG::OnDESTROY(WPARAM, LPARAM) {
  // The window still exists during WM_DESTROY, so its rectangle can be read. An override that does
  // not call this method loses the stored place and leaves the icon to the destructor.
  GetWnd();
  stickyManager.reset();
  aBitmap.clear();
  if (aWDIALOG.icon) {
    DestroyIcon(aWDIALOG.icon);
    aWDIALOG.icon = nullptr;
  }
  return 0;
}

std::optional<LRESULT> QZ_WDIALOG::OnQUERYDRAGICON(WPARAM, LPARAM) {
  return std::int32_t(num(aWDIALOG.icon));
}

void QZ_WDIALOG::_Set_nKontextID(int n) {
  aWDIALOG.help_context = n;
  // An inactive dialog only remembers the context; on_activate passes it to the application later.
  if (oApp && GetActiveWindow() == hwnd) oApp->_Set_nHelpKontextId(n);
}

void QZ_WDIALOG::_Set_aKontextID(const xb::Value& x) {
  aWDIALOG.help_contexts.clear();
  if (x.is_number()) {
    _Set_nKontextID(int(x.number()));
    return;
  }
  if (!x.is_array()) {
    _Set_nKontextID(0);
    return;
  }
  for (const xb::Value& entry : *x.array()) {
    // Entries that are not arrays of at least two elements are skipped, and an element that is not
    // a number counts as 0. With {10, 200} and {11, 300} the dialog's context becomes 200.
    if (!entry.is_array() || entry.array()->size() < 2) continue;
    const xb::Array& pair = *entry.array();
    aWDIALOG.help_contexts.emplace_back(pair[0].is_number() ? int(pair[0].number()) : 0,
                                        pair[1].is_number() ? int(pair[1].number()) : 0);
  }
  _Set_nKontextID(aWDIALOG.help_contexts.empty() ? 0 : aWDIALOG.help_contexts.front().second);
}

std::optional<LRESULT> QZ_WDIALOG::OnSIZE(WPARAM, LPARAM l) {
  // A dialog with neither a sizing frame nor a maximize box keeps its layout, and the noted client
  // size stays as it was.
  if (!(GetWindowLongA(hwnd, GWL_STYLE) & (WS_MAXIMIZEBOX | WS_THICKFRAME))) return std::nullopt;
  const int width = LOWORD(l), height = HIWORD(l);
  const SIZE old = aWDIALOG.client;
  // Going from a client area of 400 by 300 to 500 by 360 gives a dx of 100 and a dy of 60.
  const int dx = width - old.cx, dy = height - old.cy;
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const std::string cls = xb::upper(wb::class_name(c));
    if (cls == "LISTBOX" || cls == "SCROLLBAR") continue;
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    const LONG style = GetWindowLongA(c, GWL_STYLE);
    // A group box counts as full width when less than 20 pixels are free on either side, measured
    // against the old width. In a dialog 400 wide, a frame from 10 to 390 grows from 380 to 480
    // when dx is 100.
    if (cls == "BUTTON" && (style & 0x0F) == BS_GROUPBOX && r.left < 20 && old.cx - r.right < 20) {
      SetWindowPos(c, nullptr, 0, 0, r.right - r.left + dx, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (r.top > 50 && r.top > 6 * caption && height > 100) {
      SetWindowPos(c, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  aWDIALOG.client.cx = width;
  // At a height of 100 or less no control is moved, so the old height is kept as the base. Going
  // from 300 to 80 and then to 360 gives a dy of 60 in the last step, and the controls end where
  // they belong.
  if (height > 100) aWDIALOG.client.cy = height;
  return std::nullopt;
}

// The dialog owns the icon from here on: it is destroyed when replaced, in OnDESTROY or in the
// destructor. The icon is set on the window class, so other windows of that class get it as well.
HICON QZ_WDIALOG::_hIcon(HICON h) {
  if (aWDIALOG.icon) DestroyIcon(aWDIALOG.icon);
  aWDIALOG.icon = h;
  if (hwnd) SetClassLongPtrA(hwnd, GCLP_HICON, LONG_PTR(h));
  return h;
}

void QZ_WDIALOG::_hCursor(HCURSOR h) {
  if (aWDIALOG.cursor) DestroyCursor(aWDIALOG.cursor);
  aWDIALOG.cursor = h;
}

void QZ_WDIALOG::SetWnd() {
  if (!IsWindow(hwnd) || cIniEntry.empty()) return;
  const std::string ini = DLGGETINIFILENAME();
  aWDIALOG.stored_position = ini.empty() ? -1 : wb::GETPVPROFINT("Fenster", cIniEntry, -1, ini);
  aWDIALOG.stored_size = ini.empty() ? -1 : wb::GETPVPROFINT("Fenster", cIniEntry + "_SIZE", -1, ini);
  // Without a stored place the dialog is first moved to the parent's client corner and then handed
  // to the monitor placement, so the parent's position decides where that starts.
  if (aWDIALOG.stored_position == -1) {
    POINT corner{0, 0};
    if (hWndParent) ClientToScreen(hWndParent, &corner);
    SetWindowPos(hwnd, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    wb::CLIPORCENTERWINDOWTOMONITOR(num(hwnd), xb::Value(2));
    return;
  }
  // The casts to short bring negative coordinates back. GetWnd packs x = -1200 and y = 50 into
  // 3341136; its low word 64336 becomes -1200 again and its high word is 50.
  const int px = short(LOWORD(aWDIALOG.stored_position)), py = short(HIWORD(aWDIALOG.stored_position));
  const int cx = aWDIALOG.stored_size == -1 ? 0 : LOWORD(aWDIALOG.stored_size);
  const int cy = aWDIALOG.stored_size == -1 ? 0 : HIWORD(aWDIALOG.stored_size);
  wb::SETMULTIWINCLIPPOS(num(hwnd), 0, px, py, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE, xb::Value(2));
}

void QZ_WDIALOG::GetWnd() {
  const std::string ini = DLGGETINIFILENAME();
  // A minimized window's rectangle is not its normal place, so nothing is stored then and the
  // former entry remains.
  if (ini.empty() || !IsWindow(hwnd) || IsIconic(hwnd) || cIniEntry.empty()) return;
  RECT r{};
  GetWindowRect(hwnd, &r);
  const int position = int(MAKELONG(r.left, r.top));
  // Written only when it differs from what SetWnd read. A size of 640 by 480 is packed the same
  // way, as 31457920.
  if (position != aWDIALOG.stored_position) {
    wb::WRITEPVPROFSTRING("Fenster", cIniEntry, std::to_string(position), ini);
  }
  if (GetWindowLongA(hwnd, GWL_STYLE) & WS_THICKFRAME) {
    const int size = int(MAKELONG(r.right - r.left, r.bottom - r.top));
    if (size != aWDIALOG.stored_size) wb::WRITEPVPROFSTRING("Fenster", cIniEntry + "_SIZE", std::to_string(size), ini);
  } else if (aWDIALOG.stored_size != -1) {
    // A dialog that can no longer be sized clears its old entry. SetWnd unpacks 0 to a width and
    // height of 0, the same pair it uses when no size is stored.
    wb::WRITEPVPROFSTRING("Fenster", cIniEntry + "_SIZE", "0", ini);
  }
}

void QZ_WDIALOG::_Set_aHiddenCtrls(const std::vector<int>& a) {
  std::vector<int> hide = a;
  bool lists = false;
  // A list object drawn into this dialog goes with its control.
  for (const auto& v : aVLObjects) {
    // v.id is the control that was listed and v.hwnd the list window belonging to it, whose own id
    // is added so that both are hidden. Lists with another parent are left alone.
    if (GetParent(v.hwnd) != hwnd || std::find(a.begin(), a.end(), v.id) == a.end()) continue;
    hide.push_back(GetDlgCtrlID(v.hwnd));
    lists = true;
  }
  for (int id : hide) {
    if (HWND c = GetDlgItem(hwnd, id)) {
      ShowWindow(c, SW_HIDE);
    } else {
      QZ_ERRLOG(_T2(resmodule::kResourceErrorTitle), _T2(resmodule::kHiddenControlMissing) + cDlgName + " " + std::to_string(id));
    }
  }
  for (int id : aHiddenCtrls) {
    // Comparing with the extended list keeps a list window hidden along with its control. After
    // {5, 6}, a call with {6, 7} hides 7, leaves 6 hidden and shows 5 again.
    if (std::find(hide.begin(), hide.end(), id) != hide.end()) continue;
    if (HWND c = GetDlgItem(hwnd, id)) ShowWindow(c, SW_SHOW);
  }
  aHiddenCtrls = std::move(hide);
  if (lists) InvalidateRect(hwnd, nullptr, TRUE);
}

void QZ_WDIALOG::AddBitmap(const std::vector<std::pair<std::string, int>>& aList,
                           std::optional<COLORREF> nTransparent) {
  if (!aBitmap.empty()) return;
  for (const auto& [name, id] : aList) {
    HBITMAP bitmap = load_recoloured(aWDIALOG.instance, name);
    // The bitmap is loaded before the placeholder is touched, so a failed load leaves the
    // placeholder control in the dialog.
    if (!bitmap) continue;
    DialogBitmap b;
    b.name = name;
    b.id = id;
    b.bitmap.reset(bitmap);
    b.transparent = nTransparent;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    POINT at{0, 0};
    if (HWND placeholder = GetDlgItem(hwnd, id)) {
      RECT r{};
      GetWindowRect(placeholder, &r);
      at = POINT{r.left, r.top};
      ScreenToClient(hwnd, &at);
      // The style bit is read because IsWindowVisible would also answer false while the dialog
      // itself is not shown yet. Without a placeholder the bitmap goes to the client corner and
      // stays enabled.
      b.enabled = (GetWindowLongA(placeholder, GWL_STYLE) & WS_VISIBLE) != 0;
      DestroyWindow(placeholder);
    }
    b.place = RECT{at.x, at.y, at.x + info.bmWidth, at.y + info.bmHeight};
    InvalidateRect(hwnd, &b.place, TRUE);
    aBitmap.push_back(std::move(b));
  }
}

void QZ_WDIALOG::set_bitmap_flag(int nFrom, std::optional<int> nTo, bool DialogBitmap::*flag, bool value) {
  const int to = nTo.value_or(nFrom);
  for (auto& b : aBitmap) {
    // Both ends belong to the range, and a range whose end lies below its start matches nothing.
    if (b.id < nFrom || b.id > to) continue;
    b.*flag = value;
    InvalidateRect(hwnd, &b.place, TRUE);
  }
}

void QZ_WDIALOG::ShowBitmap(int nFrom, std::optional<int> nTo, bool lShow) {
  set_bitmap_flag(nFrom, nTo, &DialogBitmap::shown, lShow);
}

void QZ_WDIALOG::ShowTabBitmap(int nFrom, std::optional<int> nTo, bool lShow) {
  set_bitmap_flag(nFrom, nTo, &DialogBitmap::enabled, lShow);
}

HBITMAP QZ_WDIALOG::GetBitmapHandle(int nPosition) const {
  // Positions count from 1, so with three bitmaps 1 to 3 are valid and map to the indexes 0 to 2.
  // The returned handle stays owned by aBitmap and ends with its entry or at the next colour
  // change.
  if (nPosition < 1 || std::size_t(nPosition) > aBitmap.size()) return nullptr;
  return aBitmap[std::size_t(nPosition) - 1].bitmap.get();
}

HBITMAP QZ_WDIALOG::GetBitmapHandle(const std::string& cName) const {
  for (const auto& b : aBitmap) {
    if (b.name == cName) return b.bitmap.get();
  }
  return nullptr;
}

void QZ_WDIALOG::SYSCOLORCHANGE() {
  for (const auto& v : aVLObjects) SendMessageA(v.hwnd, kMsgListColours, WPARAM(-1), 0);
  for (auto& b : aBitmap) {
    // The bitmap is loaded afresh because its grey pixels were already overwritten with the old
    // face colour. If loading fails, the old bitmap is kept.
    if (HBITMAP fresh = load_recoloured(aWDIALOG.instance, b.name)) b.bitmap.reset(fresh);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

void QZ_WDIALOG::Show(int n) {
  if (IsWindow(hwnd)) ShowWindow(hwnd, n);
}

int QZ_WDIALOG::Ok() {
  // Unlike the cancel commands this does not ask lNoCancel, so a dialog that refuses Esc can still
  // be closed here.
  lDestroyed = true;
  DestroyWindow(hwnd);
  return 1;
}

int QZ_WDIALOG::Cancel() {
  // Posting lets the calling handler finish before the window goes, and the command passes through
  // OnCOMMAND with its lNoCancel check and any override.
  PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
  return 0;
}

}  // namespace fw
