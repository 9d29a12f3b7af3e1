/*
 * Takes an application window from opening its tables to releasing them. Open runs the steps in a
 * fixed order under a guard that undoes a half-finished opening. CREATE then hooks XWNDPRCDLG into
 * the window's messages, where activation switches the menu, registered controls get their
 * colours, and destruction releases fonts, brush and input filters. The tables sit in one list,
 * emptied from the end when the window goes. Resizing recomputes control positions from the gaps
 * FIX_OBJ recorded.
 */
#include "core/ui/wdiag.h"

#include <utility>

#include "core/data/session.h"
#include "core/ui/app.h"
#include "core/ui/helpers.h"
#include "core/ui/input_fields.h"
#include "core/ui/state.h"
#include "core/ui/subclass.h"
#include "core/ui/tab_pages.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/xbase/text.h"

namespace ui {

namespace {

MenuSet& menu_set() {
  static MenuSet hook;
  return hook;
}

// The system colours of a control by the colour message it sends: buttons text on button
// face, scroll bars window text on the scroll-bar colour, statics window text on button face,
// edits and lists window text on the window colour.
std::pair<int, int> system_colours(UINT msg) {
  switch (msg) {
    case WM_CTLCOLORBTN: return {COLOR_BTNTEXT, COLOR_BTNFACE};
    case WM_CTLCOLORSCROLLBAR: return {COLOR_WINDOWTEXT, COLOR_SCROLLBAR};
    case WM_CTLCOLORSTATIC: return {COLOR_WINDOWTEXT, COLOR_BTNFACE};
    default: return {COLOR_WINDOWTEXT, COLOR_WINDOW};
  }
}

}  // namespace

// Returns the hook that was installed before, so that a caller can restore it.
MenuSet set_menu_set(MenuSet hook) { return std::exchange(menu_set(), std::move(hook)); }

// Until the life cycle has reached its commands, a way out closes what the opening made.
class WDIAG::OpeningScope {
 public:
  explicit OpeningScope(WDIAG& w) : w_(w) {}
  // Runs on an early return and on an exception alike. INIT may have failed before there was a
  // window, so the tables are closed separately from it; if WM_NCDESTROY has closed them already,
  // the list is simply empty.
  ~OpeningScope() {
    if (done_) return;
    if (w_.hwnd && IsWindow(w_.hwnd) && !w_.lDestroyed) {
      w_.lDestroyed = true;
      DestroyWindow(w_.hwnd);
    }
    w_.CERRARBASES();
  }
  OpeningScope(const OpeningScope&) = delete;
  OpeningScope& operator=(const OpeningScope&) = delete;
  void complete() { done_ = true; }

 private:
  WDIAG& w_;
  bool done_ = false;
};

WDIAG::WDIAG() : alive_(std::make_shared<WDIAG*>(this)) {}

WDIAG::~WDIAG() {
  // The derived window's control objects are gone by now; the window goes while this part
  // of the object still answers its messages.
  aItems.clear();
  // During this destructor virtual calls reach WDIAG's own versions, so a derived window's
  // ONNCDESTROY or CERRARBASES does not run for a window destroyed here. Windows that need theirs
  // must be ended earlier.
  if (hwnd && IsWindow(hwnd) && !lDestroyed) {
    lDestroyed = true;
    DestroyWindow(hwnd);
  }
  *alive_ = nullptr;
  numeric_fields_.clear();
  date_fields_.clear();
}

bool WDIAG::Open(const std::string& cDialog, const OpenOptions& o) {
  OpeningScope opening(*this);
  ABRIRBASES();
  if (!INIT(cDialog, o.position)) return false;
  // Controls are bound once INIT has built the window and before CREATE shows it.
  BindControls();
  CREATE(cDialog, o.colors);
  MONTARCOLUMNAS();
  CONFIGBROW();
  // From here on the guard does nothing, and the tables stay open until the window is destroyed.
  opening.complete();
  return true;
}

bool WDIAG::INIT(const std::string& cDialog, DialogPosition nPos) {
  NEW_LOG_DIAG(cDialog);
  InitOptions options;
  options.aTemplate = GETDLGTEMPLATE(cDialog);
  options.nPos = nPos;
  if (options.aTemplate->empty()) options.aTemplate.reset();
  return Init(cDialog, options);
}

void WDIAG::CREATE(const std::string& cDialog, bool lColors) {
  cnID_aDlg = cDialog;
  Show(SW_SHOW);
  ENABLE_MENUS(lColors);
}

TableRef WDIAG::Use(std::string_view file, std::string_view order, bool shared) {
  TableRef t = ::USE(nullptr, file, order, shared);
  // Only a table that did open is kept; after a failed USE the caller gets the empty reference and
  // must test it.
  if (t) tables_.emplace_back(t);
  return t;
}

std::size_t WDIAG::open_tables() const {
  std::size_t n = 0;
  for (const auto& t : tables_) n += bool(t) && t->is_open();
  return n;
}

// Can be called repeatedly: the list is emptied on the way, so a later call finds nothing to
// close.
void WDIAG::CERRARBASES() {
  // Last opened, first closed.
  while (!tables_.empty()) {
    tables_.back().close();
    tables_.pop_back();
  }
}

void WDIAG::SHOW_MENU() {
  // Without an installed hook the menu stays as it is.
  if (menu_set()) menu_set()(*this);
}

void WDIAG::REGISTER_METHOD(const std::string& cName, MenuAction bAction) {
  methods_[cName] = std::move(bAction);
}

MenuAction WDIAG::METHOD(const std::string& cName) const {
  const auto it = methods_.find(cName);
  return it == methods_.end() ? MenuAction{} : it->second;
}

void WDIAG::ENABLE_MENUS(bool lColors) {
  // The flag keeps a second call from hooking the same window's messages twice.
  if (menus_enabled_ || !hwnd) return;
  menus_enabled_ = true;
  std::vector<int> messages = {WM_MDIACTIVATE, WM_NCDESTROY, 2023, kMsgMenuState, WM_WINDOWPOSCHANGING,
                               WM_WINDOWPOSCHANGED, 0, 1, 2, 3, 4};
  if (lColors) {
    for (int m : {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN,
                  WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC, 25}) {
      messages.push_back(m);
    }
  }
  subclass(hwnd, alive_, messages, &WDIAG::XWNDPRCDLG);
  // Posted rather than called, so the menu is built only when the message loop gets to it, after
  // the opening code under way. The 1 counts as an activation.
  PostMessageA(hwnd, kMsgMenuState, 1, 0);
}

LRESULT WDIAG::XWNDPRCDLG(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  const auto pass = [&] { return pass_on(nIndex, h, nMsg, wParam, lParam); };
  switch (nMsg) {
    case WM_WINDOWPOSCHANGED:
      // With this attribute set the window is held at (0, 0). Moving it back sends this same
      // message again, now with both coordinates 0, which ends the recursion.
      if (XWIN_ATRIB[1] == 1) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (pos && (pos->x != 0 || pos->y != 0)) SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      return pass();
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      if (const auto brush = control_colour(nMsg, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam))) {
        return *brush;
      }
      return pass();
    case WM_MDIACTIVATE:
      PostMessageA(h, kMsgMenuState, wParam, lParam);
      return pass();
    case kMsgMenuState:
      // While XCONSTRUCTINGMENU is not 0, neither the menu nor active_ changes. Values of wParam
      // other than 0, 1 and 2 are ignored as well.
      if (XCONSTRUCTINGMENU == 0) {
        if (wParam == 1 || wParam == 2) {
          SHOW_MENU();
          active_ = true;
        } else if (wParam == 0) {
          active_ = false;
        }
      }
      return pass();
    case WM_NCDESTROY: {
      if (XCONSTRUCTINGMENU == 0) HIDE_MENU();
      // The message goes down the chain first, so that the handlers there still find the fonts,
      // brush and filters released below.
      const LRESULT result = pass();
      release_window_objects();
      if (++XGARBAGECOUNT >= 100) XGARBAGECOUNT = 0;
      return result;
    }
    default:
      return pass();
  }
}

std::optional<LRESULT> WDIAG::control_colour(UINT nMsg, HDC dc, HWND control) {
  const ColourEntry* entry = nullptr;
  for (const auto& e : colours_) {
    if (e.control == control) entry = &e;
  }
  // A control without an entry gets no answer here, and the caller passes the message on.
  if (!entry) return std::nullopt;
  const auto [text, back] = system_colours(nMsg);
  SetTextColor(dc, entry->text.value_or(GetSysColor(text)));
  const COLORREF background = entry->back.value_or(GetSysColor(back));
  SetBkColor(dc, background);
  // Windows paints with the brush after this function has returned, so a member keeps it until the
  // next colour message replaces it.
  colour_brush_.reset(CreateSolidBrush(background));
  // GDI handles have only 32 significant bits, so going through a signed 32-bit value keeps the
  // handle intact.
  return std::int32_t(reinterpret_cast<std::uintptr_t>(colour_brush_.get()));
}

void WDIAG::release_window_objects() {
  colour_brush_.reset();
  colours_.clear();
  numeric_fields_.clear();
  date_fields_.clear();
  for (auto& f : fonts_) f.font.reset();
  fonts_.clear();
}

LRESULT WDIAG::DlgProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // The base handles the message first; ONNCDESTROY, which closes the tables, follows.
  if (nMsg == WM_NCDESTROY) {
    const std::int32_t result = WDIALOG::DlgProc(h, nMsg, wParam, lParam);
    ONNCDESTROY();
    return result;
  }
  return WDIALOG::DlgProc(h, nMsg, wParam, lParam);
}

void WDIAG::ADD_COLOR(HWND hCtl, std::optional<COLORREF> nText, std::optional<COLORREF> nBack) {
  if (!hCtl) return;
  // Removing the old entry first keeps one entry per control, so new colours replace earlier ones
  // instead of piling up.
  DEL_COLOR(hCtl);
  colours_.push_back(ColourEntry{hCtl, nText, nBack});
  InvalidateRect(hCtl, nullptr, TRUE);
}

void WDIAG::DEL_COLOR(HWND hCtl) {
  if (!hCtl) return;
  std::erase_if(colours_, [hCtl](const ColourEntry& e) { return e.control == hCtl; });
  InvalidateRect(hCtl, nullptr, TRUE);
}

void WDIAG::CHANGE_FONT(int nId, const std::string& cFace, int nSize, bool lBold) {
  std::string face = xb::upper(cFace) == "TIMES ROMAN" ? "Times New Roman" : cFace;
  // Faces are compared in capitals and by their first 40 characters, so "Arial" and "ARIAL" of
  // equal size and weight share one font.
  const std::string key = xb::upper(face.substr(0, 40));
  HFONT font = nullptr;
  for (const auto& f : fonts_) {
    if (xb::upper(f.face.substr(0, 40)) == key && f.size == nSize && f.bold == lBold) font = f.font.get();
  }
  if (!font) {
    // Converts points to pixels: 10 points at 96 dots per inch give 960 / 72 = 13, passed as -13.
    // The minus sign asks for that character height, not the height of the whole cell.
    const int height = -(nSize * GetDeviceCaps(wb::WindowDC(hwnd).get(), LOGPIXELSY) / 72);
    font = CreateFontA(height, 0, 0, 0, lBold ? FW_BOLD : 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
    fonts_.push_back(FontEntry{face, nSize, lBold, fw::GdiObject<HFONT>(font)});
  }
  // The control only borrows the font; fonts_ owns it until WM_NCDESTROY.
  if (const HWND control = control_by_low_word(hwnd, nId)) SendMessageA(control, WM_SETFONT, WPARAM(font), TRUE);
}

void WDIAG::SHOW_COMPANY(WDIALOG& oDlg, const std::string& cCompany) {
  // The table is open for this call only. If it cannot be opened the field keeps its text, while a
  // name that is not text clears it.
  data::ScopedTable negocios(::USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  if (!negocios) return;
  negocios->Seek(xb::Value(cCompany));
  const xb::Value name = negocios->FieldGet("DESCRIP");
  if (const HWND field = control_by_low_word(oDlg.hwnd, -100))
    SetWindowTextA(field, name.is_text() ? name.text().c_str() : "");
}

void WDIAG::FIX_OBJ(int nId, int nMode, HWND hOther) {
  HWND control = control_by_low_word(hwnd, nId);
  if (!control) return;
  RECT client{}, r{};
  GetClientRect(hwnd, &client);
  GetWindowRect(control, &r);
  // Brings the rectangle from screen to client coordinates, the system in which ONSIZE places the
  // control.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
  anchors_.push_back(Anchor{nId, nMode, r.left, r.top, client.right - r.left, client.bottom - r.top,
                            r.right - r.left, r.bottom - r.top, hOther});
}

void WDIAG::ONSIZE() {
  RECT client{};
  GetClientRect(hwnd, &client);
  const int cw = client.right, ch = client.bottom;
  for (const Anchor& a : anchors_) {
    HWND control = control_by_low_word(hwnd, a.id);
    if (!control) continue;
    SendMessageA(control, WM_ENABLE, 0, 0);
    // from_right runs from the control's left edge, so the width is taken off to get the gap. With
    // a client width of 400, left 300 and width 80, from_right is 100 and the gap 20. At a client
    // width of 500, mode 4 moves the control to x = 400, and mode 1 widens it to 500 - 300 - 20 =
    // 180.
    const int right_gap = a.from_right - a.width, bottom_gap = a.from_bottom - a.height;
    int x = a.left, y = a.top, w = a.width, h = a.height;
    switch (a.mode) {
      case 1:
        w = cw - a.left - right_gap;
        h = ch - a.top - bottom_gap;
        break;
      case 2: y = ch - a.from_bottom; break;
      case 3:
        x = cw - a.from_right;
        y = ch - a.from_bottom;
        break;
      case 4: x = cw - a.from_right; break;
      case 5: w = cw - a.left - right_gap + GetSystemMetrics(SM_CXVSCROLL); break;
      case 6:
        y = ch - a.from_bottom;
        w = cw - a.left - right_gap;
        break;
      case 10: {
        RECT inner{};
        GetClientRect(control, &inner);
        if (a.other) SetWindowPos(a.other, nullptr, 0, 0, inner.right, inner.bottom, SWP_NOZORDER | SWP_SHOWWINDOW);
        // Skips the placement below: in this mode the control itself stays where it is.
        continue;
      }
      default: continue;
    }
    SetWindowPos(control, nullptr, x, y, w, h, SWP_NOZORDER | SWP_SHOWWINDOW);
  }
}

std::optional<LRESULT> WDIAG::OnSIZE(WPARAM, LPARAM) {
  ONSIZE();
  return std::nullopt;
}

void WDIAG::ONLYNUMBER(HWND hEdit, const std::string& cPicture, HWND hNotify, UINT nNotifyMsg) {
  // A second call for the same edit replaces its filter.
  numeric_fields_[hEdit] = std::make_unique<NumericField>(*this, hEdit, cPicture, hNotify, nNotifyMsg);
}

void WDIAG::ONLY_SIGN(HWND hEdit, int nSign, const std::string& cPicture) {
  const auto it = numeric_fields_.find(hEdit);
  // Has an effect only after ONLYNUMBER has been called for this edit.
  if (it != numeric_fields_.end()) it->second->set_sign(nSign, cPicture);
}

void WDIAG::SPECIAL_PROC(HWND hEdit) { date_fields_[hEdit] = std::make_unique<DateField>(hEdit); }

}  // namespace ui
