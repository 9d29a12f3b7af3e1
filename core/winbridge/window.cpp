/*
 * Turns window, message, dialog and resource requests into Win32 calls and brings the answers back
 * as runtime values. A sent message passes through MessageWord, which holds each parameter's
 * buffer or number while the call runs and then copies by-reference values back. The message loop
 * has its own path: put_msg spreads a received MSG over an array, and msg_of rebuilds it for
 * translating and dispatching. The window-creating functions all end in create_window. Between
 * calls the code keeps just one switch, which changes how control ids are reported.
 */
#include "core/winbridge/window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/winbridge/handles.h"
#include "core/winbridge/window_internal.h"

namespace wb {

using namespace detail;

namespace {

// One setting for the whole program, off at first; SETSHORTIDS sets it and GETDLGCTRLID reads it.
bool short_ids = false;

// A message given no size for its answer may still write this much into a by-reference text
// (the most a dialog item's text is read with).
constexpr std::size_t kTextRoom = 64456;

// A class name has at most 255 characters; one more for its end.
constexpr std::size_t kClassNameRoom = 256;

// Bytes a message may write into a text passed by reference to the window `target`.
std::size_t text_room(HWND target, UINT msg, const Param& wparam) {
  // The messages below can only raise this: a WM_GETTEXT for 100000 bytes gets 100000, one for 50
  // still gets 64456.
  std::size_t room = kTextRoom;
  const xb::Value& w = wparam.value();
  if (msg == WM_GETTEXT && w.is_number()) {
    room = std::max(room, std::size_t(std::uint32_t(to_int32(w))));
  } else if ((msg == LB_GETTEXT || msg == CB_GETLBTEXT) && w.is_number()) {
    // These messages carry no buffer size, so the control is asked for the entry's length first.
    // An entry of 70000 characters gives 70001 with its zero byte; an error answer is negative and
    // leaves the default.
    const LRESULT n = SendMessageA(target, msg == LB_GETTEXT ? LB_GETTEXTLEN : CB_GETLBTEXTLEN,
                                   WPARAM(std::uint32_t(to_int32(w))), 0);
    if (n > 0) room = std::max(room, std::size_t(n) + 1);
  }
  return room;
}

// One message parameter turned into a machine word for the call, with what it takes to write
// a by-reference value back afterwards.
class MessageWord {
 public:
  // `room`: the bytes the message may write into a text passed by reference.
  MessageWord(const Param& p, bool whole_text, std::size_t room) : param_(p) {
    const xb::Value& v = p.value();
    if (p.by_ref()) {
      if (v.is_text()) {
        // Holds the text up to its first zero byte, with room for whatever the answer writes.
        const std::string& t = v.text();
        // Filled with zeros and one byte longer than the room, so the text still has an end when
        // the answer fills the room completely.
        buffer_.assign(std::max(t.size(), room) + 1, '\0');
        const auto end = t.find('\0');
        t.copy(buffer_.data(), end == std::string::npos ? t.size() : end);
        word_ = std::uintptr_t(buffer_.data());
      } else if (v.is_number() || v.is_logical()) {
        // The message gets the address of this 32-bit slot and may overwrite it. A logical travels
        // the same way, as 1 or 0.
        slot_ = to_int32(v);
        word_ = std::uintptr_t(&slot_);
      }
      // A variable of another kind, such as one without a value, leaves the word at 0, which the
      // message sees as a null pointer.
      return;
    }
    if (v.is_text()) {
      const std::string& t = v.text();
      // With whole_text the zero bytes inside the text are kept, otherwise it ends at the first
      // one: "ab", a zero byte and "cd" become 6 bytes or 3, the closing zero included.
      buffer_ = whole_text ? t : t.substr(0, t.find('\0'));
      buffer_.push_back('\0');
      word_ = std::uintptr_t(buffer_.data());
    } else {
      word_ = to_handle(v);
    }
  }
  std::uintptr_t word() const { return word_; }
  void write_back() {
    // Does nothing for a value not passed by reference. Otherwise the variable keeps its kind: a
    // text is read up to its first zero byte, a number as signed 32 bits, and a logical is true
    // for anything but 0.
    xb::Value* var = param_.var();
    if (!var) return;
    if (var->is_text()) {
      *var = xb::Value(std::string(buffer_.c_str()));
    } else if (var->is_number()) {
      *var = xb::Value(slot_);
    } else if (var->is_logical()) {
      *var = xb::Value(slot_ != 0);
    }
  }

 private:
  // Only a reference, so the argument has to outlive this object. The word points into buffer_ or
  // slot_, so the object must stay in place, neither copied nor moved, until the call and
  // write_back are done.
  const Param& param_;
  std::string buffer_;
  std::int32_t slot_ = 0;
  std::uintptr_t word_ = 0;
};

// The reverse of put_msg. The two parameters are read at the target's full width, since either may
// carry an address; the remaining numbers have 32 bits.
MSG msg_of(const xb::Value& a) {
  MSG m{};
  m.hwnd = detail::hwnd(handle_element(a, MsgField::Hwnd));
  m.message = UINT(element(a, MsgField::Message));
  m.wParam = to_wparam(value_element(a, MsgField::WParam));
  m.lParam = to_lparam(value_element(a, MsgField::LParam));
  m.time = DWORD(element(a, MsgField::Time));
  m.pt.x = element(a, MsgField::X);
  m.pt.y = element(a, MsgField::Y);
  return m;
}

void put_msg(xb::Value& var, const MSG& m) {
  ensure_array(var, kMsgFields);
  put_element(var, MsgField::Hwnd, handle_value(handle(m.hwnd)));
  put_element(var, MsgField::Message, std::uint32_t(m.message));
  // Stored in the form that to_wparam and to_lparam read back, so a message survives the way from
  // GETMESSAGE to DISPATCHMESSAGE: an lParam of -1 is stored as -1 and read as -1.
  put_element(var, MsgField::WParam, wparam_value(m.wParam));
  put_element(var, MsgField::LParam, lparam_value(m.lParam));
  put_element(var, MsgField::Time, std::uint32_t(m.time));
  put_element(var, MsgField::X, int(m.pt.x));
  put_element(var, MsgField::Y, int(m.pt.y));
}

}  // namespace

MsgLong SENDMESSAGE(Handle hwnd_, std::uint32_t nMsg, const Param& xWParam, const Param& xLParam) {
  HWND target = hwnd(hwnd_);
  // The room for the lParam text is worked out before sending, as it depends on the message and
  // its wParam. Both objects have to live until their write_back, because the message holds
  // addresses inside them.
  MessageWord w(xWParam, true, kTextRoom), l(xLParam, true, text_room(target, nMsg, xWParam));
  const LRESULT r = SendMessageA(target, nMsg, WPARAM(w.word()), LPARAM(l.word()));
  // When both parameters refer to the same variable, the lParam's answer is the one that remains.
  w.write_back();
  l.write_back();
  return r;
}

MsgLong SENDDLGITEMMESSAGE(Handle hDlg, std::int32_t nId, std::uint32_t nMsg,
                           const Param& xWParam, const Param& xLParam) {
  // Looked up only to size the buffer; the send below finds the control by its id again. Texts
  // passed by value end at their first zero byte here, unlike in SENDMESSAGE.
  HWND item = GetDlgItem(hwnd(hDlg), nId);
  MessageWord w(xWParam, false, kTextRoom), l(xLParam, false, text_room(item, nMsg, xWParam));
  const LRESULT r = SendDlgItemMessageA(hwnd(hDlg), nId, nMsg, WPARAM(w.word()), LPARAM(l.word()));
  w.write_back();
  l.write_back();
  return r;
}

bool POSTMESSAGE(Handle hwnd_, std::uint32_t nMsg, MsgWord wParam, MsgLong lParam) {
  // Takes plain numbers only: the call returns before the message is handled, so a buffer made
  // here would be gone by then.
  return PostMessageA(hwnd(hwnd_), nMsg, wParam, lParam) != FALSE;
}

void COPYDATA(Handle hwndSender, Handle hwndTarget, const std::string& cText) {
  std::string data = cText;
  data.push_back('\0');
  COPYDATASTRUCT cds{};
  cds.dwData = 0;
  // The count includes the zero byte, so "abc" is sent as 4 bytes and the receiver finds a
  // terminated text.
  cds.cbData = DWORD(data.size());
  cds.lpData = data.data();
  // Has to be sent and not posted: the data lives only until this function returns. The receiver
  // must copy what it wants to keep.
  SendMessageA(hwnd(hwndTarget), WM_COPYDATA, WPARAM(hwndSender), reinterpret_cast<LPARAM>(&cds));
}

// Programs that register the same name get the same number, which lets them message each other; 0
// means failure.
std::uint32_t REGISTERWINDOWMESSAGE(const std::string& cName) {
  return RegisterWindowMessageA(cName.c_str());
}

bool GETMESSAGE(xb::Value& aMsg, Handle hwnd_, std::uint32_t nFilterMin, std::uint32_t nFilterMax) {
  MSG m{};
  const BOOL r = GetMessageA(&m, hwnd(hwnd_), nFilterMin, nFilterMax);
  put_msg(aMsg, m);
  // The call answers 0 for WM_QUIT and -1 for an error; both give false, so a loop on this result
  // ends in either case. The array is filled beforehand, which leaves the exit code readable in
  // its WParam field.
  return r > 0;
}

bool PEEKMESSAGE(xb::Value& aMsg, Handle hwnd_, std::uint32_t nFilterMin, std::uint32_t nFilterMax,
                 std::uint32_t nRemove) {
  MSG m{};
  const BOOL r = PeekMessageA(&m, hwnd(hwnd_), nFilterMin, nFilterMax, nRemove);
  // Written even when no message was waiting, so the array must be read only after a true answer.
  put_msg(aMsg, m);
  return r != FALSE;
}

bool TRANSLATEMESSAGE(const xb::Value& aMsg) {
  const MSG m = msg_of(aMsg);
  return TranslateMessage(&m) != FALSE;
}

MsgLong DISPATCHMESSAGE(const xb::Value& aMsg) {
  const MSG m = msg_of(aMsg);
  // The answer is the window procedure's own. For a timer with a callback the lParam is the
  // address that gets called, which is why msg_of keeps its full width.
  return DispatchMessageA(&m);
}

bool ISDIALOGMESSAGE(Handle hDlg, const xb::Value& aMsg) {
  MSG m = msg_of(aMsg);
  // True means the message has been dealt with, so the loop must not translate or dispatch it as
  // well.
  return IsDialogMessageA(hwnd(hDlg), &m) != FALSE;
}

std::int32_t TRANSLATEACCELERATOR(Handle hwnd_, Handle hAccel, const xb::Value& aMsg) {
  MSG m = msg_of(aMsg);
  return TranslateAcceleratorA(hwnd(hwnd_), as<HACCEL>(hAccel), &m);
}

bool WAITMESSAGE() { return WaitMessage() != FALSE; }
void POSTQUITMESSAGE(std::int32_t nExitCode) { PostQuitMessage(nExitCode); }

std::int32_t SET_MESSAGEQUEUE(std::int32_t nSize) {
  if (nSize > 120) return -1;
  // Tries smaller queues in steps of 8: 20 is followed by 12 and 4, then the loop ends with 0. A
  // size of 0 or less is not tried at all.
  for (std::int32_t size = nSize; size > 0; size -= 8) {
    if (SetMessageQueue(size)) return 1;
  }
  return 0;
}

Handle create_window(const WindowCreateArgs& a) {
  // The window procedure already receives WM_NCCREATE and WM_CREATE during this call, so whatever
  // it needs must be ready before. The param value reaches it as the lpCreateParams of those
  // messages.
  return handle(CreateWindowExA(a.ex_style, resource_name(a.class_name), opt_text(a.title), a.style, a.x, a.y,
                                a.width, a.height, hwnd(a.parent), as<HMENU>(a.menu), as<HINSTANCE>(a.instance),
                                reinterpret_cast<void*>(a.param)));
}

Handle CREATEWINDOWEX(std::uint32_t nExStyle, const xb::Value& cClass, const xb::Value& cTitle,
                      std::uint32_t nStyle, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                      std::int32_t nHeight, Handle hParent, Handle hMenu, Handle hInst,
                      Handle nParam) {
  // Cleared so that an error code read after a failed creation does not stem from an earlier call.
  // CREWINEX itself leaves the code alone.
  SetLastError(0);
  return CREWINEX(nExStyle, cClass, cTitle, nStyle, x, y, nWidth, nHeight, hParent, hMenu, hInst, nParam);
}

Handle CREWINEX(std::uint32_t nExStyle, const xb::Value& cClass, const xb::Value& cTitle,
                std::uint32_t nStyle, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                std::int32_t nHeight, Handle hParent, Handle hMenu, Handle hInst,
                Handle nParam) {
  return create_window({.ex_style = nExStyle, .class_name = cClass, .title = cTitle, .style = nStyle,
                        .x = x, .y = y, .width = nWidth, .height = nHeight, .parent = hParent, .menu = hMenu,
                        .instance = hInst, .param = nParam});
}

Handle CREATEWINDOW(const xb::Value& cClass, const xb::Value& cTitle, std::uint32_t nStyle,
                    std::int32_t x, std::int32_t y, std::int32_t nWidth, std::int32_t nHeight,
                    Handle hParent, Handle hMenu, Handle hInst) {
  SetLastError(0);
  return create_window({.class_name = cClass, .title = cTitle, .style = nStyle, .x = x, .y = y,
                        .width = nWidth, .height = nHeight, .parent = hParent, .menu = hMenu,
                        .instance = hInst});
}

bool UNREGISTERCLASS(const xb::Value& cClass, Handle hInst) {
  return UnregisterClassA(resource_name(cClass), as<HINSTANCE>(hInst)) != FALSE;
}
// The answer tells whether the window was visible before, not whether the call worked.
bool SHOWWINDOW(Handle h, std::int32_t nCmdShow) { return ShowWindow(hwnd(h), nCmdShow) != FALSE; }
// True when the window was disabled before the call, whatever lEnable asks for.
bool ENABLEWINDOW(Handle h, bool lEnable) { return EnableWindow(hwnd(h), lEnable) != FALSE; }
bool ISWINDOW(Handle h) { return IsWindow(hwnd(h)) != FALSE; }
bool ISWINDOWVISIBLE(Handle h) { return IsWindowVisible(hwnd(h)) != FALSE; }
bool ISWINDOWENABLED(Handle h) { return IsWindowEnabled(hwnd(h)) != FALSE; }
bool ISICONIC(Handle h) { return IsIconic(hwnd(h)) != FALSE; }
bool OPENICON(Handle h) { return OpenIcon(hwnd(h)) != FALSE; }
bool UPDATEWINDOW(Handle h) { return UpdateWindow(hwnd(h)) != FALSE; }
bool BRINGWINDOWTOTOP(Handle h) { return BringWindowToTop(hwnd(h)) != FALSE; }
bool SETFOREGROUNDWINDOW(Handle h) { return SetForegroundWindow(hwnd(h)) != FALSE; }

bool REDRAWWINDOW(Handle h, Handle nRectAddress, Handle hRgn, std::uint32_t nFlags) {
  // The address of a RECT in client coordinates; with 0 here and no region the whole client area
  // is meant.
  return RedrawWindow(hwnd(h), reinterpret_cast<const RECT*>(nRectAddress),
                      as<HRGN>(hRgn), nFlags) != FALSE;
}

std::int32_t SETLAYEREDWINDOWATTRIBUTES(Handle h, std::uint32_t nColorKey, const xb::Value& nAlpha,
                                        std::uint32_t nFlags) {
  // A text gives the code of its first character, so "A" is 65 and "" is 0. A number keeps its low
  // 8 bits: 255 is opaque, 256 becomes 0.
  const BYTE alpha = nAlpha.is_text() ? (nAlpha.text().empty() ? 0 : BYTE(nAlpha.text()[0]))
                                      : BYTE(to_int32(nAlpha));
  return SetLayeredWindowAttributes(hwnd(h), nColorKey, alpha, nFlags);
}

Handle GETWINDOW(Handle h, std::uint32_t nCmd) { return handle(GetWindow(hwnd(h), nCmd)); }
// For a popup window this can be its owner, not a parent in the strict sense.
Handle GETPARENT(Handle h) { return handle(GetParent(hwnd(h))); }
Handle GETDESKTOPWINDOW() { return handle(GetDesktopWindow()); }
Handle GETACTIVEWINDOW() { return handle(GetActiveWindow()); }
Handle GETACTWIN() { return handle(GetActiveWindow()); }
// Covers only windows of the calling thread: 0 when the focus is elsewhere.
Handle GETFOCUS() { return handle(GetFocus()); }
Handle SETFOCUS(Handle h) { return handle(SetFocus(hwnd(h))); }

Handle FINDWINDOW(const xb::Value& cClass, const xb::Value& cTitle) {
  // A class or title that is not a text becomes a null pointer and matches any window; only
  // top-level windows are searched.
  return handle(FindWindowA(opt_text(cClass), opt_text(cTitle)));
}

Handle WINDOWFROMPOINT(const xb::Value& aPoint) {
  return handle(WindowFromPoint(point_of(aPoint)));
}

std::string GETWINDOWTEXT(Handle h) {
  const int length = GetWindowTextLengthA(hwnd(h));
  if (length <= 0) return {};
  std::string text(std::size_t(length) + 1, '\0');
  const int read = GetWindowTextA(hwnd(h), text.data(), length + 1);
  if (read <= 0) return {};
  // The length asked for first may be larger than the real one, so the text is trimmed to what was
  // read.
  text.resize(std::size_t(read));
  return text;
}

bool SETWINDOWTEXT(Handle h, const xb::Value& cText) {
  return SetWindowTextA(hwnd(h), opt_text(cText)) != FALSE;
}

std::string GETCLASSNAME(Handle h) { return class_name(hwnd(h)); }

std::string window_text(HWND h) { return GETWINDOWTEXT(handle(h)); }

HWND hwnd_from_text(std::string_view text, std::size_t* end) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  std::uintptr_t n = 0;
  const std::size_t first = i;
  // Reads digits up to the first other character: "123abc" gives 123 and sets end to 3. Without a
  // digit, as in "-x", end becomes 0 and the result is null.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + std::uintptr_t(text[i] - '0');
  if (i == first) {
    if (end) *end = 0;
    return nullptr;
  }
  if (end) *end = i;
  // The minus wraps at the target's width, so "-1" gives the all-ones handle, matching how
  // handle_value writes it on a 64-bit target.
  return hwnd_of(negative ? std::uintptr_t(0) - n : n);
}

std::string class_name(HWND h) {
  char name[kClassNameRoom];
  const int n = GetClassNameA(h, name, sizeof name);
  return n > 0 ? std::string(name, std::size_t(n)) : std::string();
}

// The pointer-wide forms: a procedure, user data or a dialog's result keeps the target's width.
MsgLong GETWINDOWLONG(Handle h, std::int32_t nIndex) { return GetWindowLongPtrA(hwnd(h), nIndex); }
MsgLong SETWINDOWLONG(Handle h, std::int32_t nIndex, MsgLong nValue) {
  // Answers the previous value, which a caller replacing a window procedure must keep to pass
  // messages on. 0 can be a former value as well as a failure.
  return SetWindowLongPtrA(hwnd(h), nIndex, nValue);
}
MsgLong SET_CLLONG(Handle h, std::int32_t nIndex, MsgLong nValue) {
  // Changes the class, and with it every window of that class, not just the one given.
  return MsgLong(SetClassLongPtrA(hwnd(h), nIndex, nValue));
}

Handle GETDLGITEM(Handle hDlg, std::int32_t nId) { return handle(GetDlgItem(hwnd(hDlg), nId)); }

std::int32_t GETDLGCTRLID(Handle h) {
  const int id = GetDlgCtrlID(hwnd(h));
  // With the switch on, ids with bit 15 set are read as negative 16-bit numbers: 65535 becomes -1
  // and 40000 becomes -25536.
  if (short_ids && (id & 0x8000)) return id - 65536;
  return id;
}

void SETSHORTIDS(bool lOn) { short_ids = lOn; }

bool SETDLGITEMTEXT(Handle hDlg, std::int32_t nId, const xb::Value& cText) {
  return SetDlgItemTextA(hwnd(hDlg), nId, opt_text(cText)) != FALSE;
}

std::string GETDLGITMTEXT(Handle hDlg, std::int32_t nId) {
  // Text beyond 64455 characters is cut, as one byte goes to its end.
  std::vector<char> buffer(kTextRoom);
  const UINT n = GetDlgItemTextA(hwnd(hDlg), nId, buffer.data(), int(buffer.size()));
  return std::string(buffer.data(), n);
}

bool CHECKRADIOBUTTON(Handle hDlg, std::int32_t nFirstId, std::int32_t nLastId, std::int32_t nCheckId) {
  return CheckRadioButton(hwnd(hDlg), nFirstId, nLastId, nCheckId) != FALSE;
}

Handle GETNEXTDLGTABITEM(Handle hDlg, Handle hCtl, bool lPrevious) {
  return handle(GetNextDlgTabItem(hwnd(hDlg), hwnd(hCtl), lPrevious));
}

xb::Value EM_GETSEL(Handle hEdit) {
  DWORD start = 0, end = 0;
  // The positions are fetched through pointers because the message's own result has only 16 bits
  // for each. The end lies behind the last selected character: the first three selected give {0,
  // 3}, and equal numbers mean no selection.
  SendMessageA(hwnd(hEdit), 176, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return xb::Value::new_array({std::int32_t(start), std::int32_t(end)});
}

xb::Value GETCLIENTRECT(Handle h) {
  RECT r{};
  // Client coordinates start at 0, so right and bottom are the width and height. GETWINDOWRECT
  // measures from the screen's corner instead.
  GetClientRect(hwnd(h), &r);
  return array_of(r);
}

xb::Value GETWINDOWRECT(Handle h) {
  RECT r{};
  GetWindowRect(hwnd(h), &r);
  return array_of(r);
}

namespace {
template <class Convert>
bool convert_point(Handle h, const xb::Value& aPoint, Convert convert) {
  // Both directions share these steps and differ only in the function passed in. The caller's
  // array is overwritten with the converted point.
  POINT p = point_of(aPoint);
  const BOOL ok = convert(hwnd(h), &p);
  put_point(aPoint, p);
  return ok != FALSE;
}
}  // namespace

bool CLIENTTOSCREEN(Handle h, const xb::Value& aPoint) { return convert_point(h, aPoint, ClientToScreen); }
bool SCREENTOCLIENT(Handle h, const xb::Value& aPoint) { return convert_point(h, aPoint, ScreenToClient); }

bool INVALIDATERECT(Handle h, const xb::Value& aRect, bool lErase) {
  // Anything but an array stands for the whole client area.
  if (!aRect.is_array()) return InvalidateRect(hwnd(h), nullptr, lErase) != FALSE;
  const RECT r = rect_of(aRect);
  return InvalidateRect(hwnd(h), &r, lErase) != FALSE;
}

bool VALIDATERECT(Handle h, const xb::Value& aRect) {
  if (!aRect.is_array()) return ValidateRect(hwnd(h), nullptr) != FALSE;
  const RECT r = rect_of(aRect);
  return ValidateRect(hwnd(h), &r) != FALSE;
}

void GETCURPOS(const xb::Value& aPoint) {
  POINT p{};
  GetCursorPos(&p);
  put_point(aPoint, p);
}

Handle SETCAPTURE(Handle h) { return handle(SetCapture(hwnd(h))); }
bool RELEASECAPTURE() { return ReleaseCapture() != FALSE; }
// Negative while the key is down, and odd while a toggle such as Caps Lock is on: -127 means both.
std::int32_t GETKEYSTATE(std::int32_t nVirtKey) { return GetKeyState(nVirtKey); }
Handle SET_CURSOR(Handle hCursor) { return handle(SetCursor(as<HCURSOR>(hCursor))); }

std::int32_t SETSCROLLPOS(Handle h, std::int32_t nBar, std::int32_t nPos, bool lRedraw) {
  // Answers the position before the change.
  return SetScrollPos(hwnd(h), nBar, nPos, lRedraw);
}
std::int32_t GETSCROLLPOS(Handle h, std::int32_t nBar) { return GetScrollPos(hwnd(h), nBar); }
bool SETSCROLLRANGE(Handle h, std::int32_t nBar, std::int32_t nMin, std::int32_t nMax, bool lRedraw) {
  return SetScrollRange(hwnd(h), nBar, nMin, nMax, lRedraw) != FALSE;
}
void GETSCROLLRANGE(Handle h, std::int32_t nBar, xb::Value& nMin, xb::Value& nMax) {
  int lo = 0, hi = 0;
  GetScrollRange(hwnd(h), nBar, &lo, &hi);
  nMin = xb::Value(lo);
  nMax = xb::Value(hi);
}

Handle SETTIMER(Handle h, Handle nId, std::uint32_t nMilliseconds, Handle nTimerProcAddress) {
  // With a window, a timer of the same id is replaced. Without one the system may choose another
  // id, so KILLTIMER needs the number returned here.
  return Handle(SetTimer(hwnd(h), nId, nMilliseconds, reinterpret_cast<TIMERPROC>(nTimerProcAddress)));
}
bool KILLTIMER(Handle h, Handle nId) { return KillTimer(hwnd(h), nId) != FALSE; }
std::int32_t GETSYSTEMMETRICS(std::int32_t nIndex) { return GetSystemMetrics(nIndex); }
std::uint32_t GETSYSCOLOR(std::int32_t nIndex) { return GetSysColor(nIndex); }
bool MESSAGEBEEP(std::uint32_t nType) { return MessageBeep(nType) != FALSE; }
bool WINHELP(Handle h, const xb::Value& cHelpFile, std::uint32_t nCommand, Handle nData) {
  return WinHelpA(hwnd(h), opt_text(cHelpFile), nCommand, nData) != FALSE;
}

Handle _GETINSTANCE() { return handle(GetModuleHandleA(nullptr)); }

Handle FINDRESOURCE(Handle hInst, const xb::Value& xName, const xb::Value& xType) {
  return handle(FindResourceA(as<HMODULE>(hInst), resource_name(xName), resource_name(xType)));
}
Handle LOADRESOURCE(Handle hInst, Handle hResInfo) {
  return handle(LoadResource(as<HMODULE>(hInst), as<HRSRC>(hResInfo)));
}
// Gives the address of the data inside the loaded module; it holds until the module is unloaded
// and needs no unlock.
Handle LOCKRESOURCE(Handle hResData) { return handle(LockResource(as<HGLOBAL>(hResData))); }
bool FREERESOURCE(Handle hResData) { return FreeResource(as<HGLOBAL>(hResData)) != FALSE; }

std::string LOADSTRING(Handle hInst, std::uint32_t nId) {
  char buffer[1024];
  // Room for 1023 characters, beyond which the string is cut; a missing id gives "".
  const int n = LoadStringA(as<HINSTANCE>(hInst), nId, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

Handle LOADICON(const xb::Value& hInst, const xb::Value& xName) {
  // Without an instance the name refers to the system's predefined icons. Loaded icons are shared
  // and not to be passed to DESTROYICON.
  return handle(LoadIconA(hInst.is_nil() ? nullptr : as<HINSTANCE>(to_uint32(hInst)), resource_name(xName)));
}
Handle LOADCURSOR(const xb::Value& hInst, const xb::Value& xName) {
  return handle(LoadCursorA(hInst.is_nil() ? nullptr : as<HINSTANCE>(to_uint32(hInst)), resource_name(xName)));
}
Handle LOADBITMAP(const xb::Value& hInst, const xb::Value& xName) {
  // Unlike icons and cursors, a missing instance means the program's own resources. The bitmap
  // belongs to the caller, who has to delete it.
  HINSTANCE inst = hInst.is_number() ? as<HINSTANCE>(to_uint32(hInst)) : GetModuleHandleA(nullptr);
  return handle(LoadBitmapA(inst, resource_name(xName)));
}
bool DRAWICON(Handle hDC, std::int32_t x, std::int32_t y, Handle hIcon) {
  return DrawIcon(as<HDC>(hDC), x, y, as<HICON>(hIcon)) != FALSE;
}
bool DESTROYICON(Handle hIcon) { return DestroyIcon(as<HICON>(hIcon)) != FALSE; }
bool DESTROYCURSOR(Handle hCursor) { return DestroyCursor(as<HCURSOR>(hCursor)) != FALSE; }

std::int32_t ALERT(const xb::Value& xValue) {
  std::string text;
  if (xValue.is_number()) {
    text = xb::to_display(xValue);
    // The display form of a number is padded with blanks on the left, which are removed for the
    // message. Kinds not handled here, such as a logical, show an empty box.
    text.erase(0, text.find_first_not_of(' '));
  } else if (xValue.is_text()) {
    text = xValue.text();
  } else if (xValue.is_date()) {
    text = xb::to_display(xValue);
  }
  char title[260] = {};
  // One byte less than the zeroed buffer is offered, so the title has an end even when the path is
  // cut.
  GetModuleFileNameA(nullptr, title, 259);
  MessageBoxA(nullptr, text.c_str(), title, MB_OK);
  return 1;
}

}  // namespace wb
