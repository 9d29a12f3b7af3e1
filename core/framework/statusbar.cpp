/*
 * Draws a status bar of cells along the bottom of a parent window. Init hooks into the messages of
 * both windows: the parent's size, colour and settings changes arrive in WndProc, the bar's
 * painting, mouse and key notices in SBarProc. Cell contents live in `aText` and change through
 * SetText; key cells and the progress display are built on top of it. OnPaint works out each
 * cell's `left`, which SetText, CBMessage and GetCellExtend then use, so those positions are as
 * recent as the last paint.
 */
#include "core/framework/statusbar.h"

#include <algorithm>
#include <memory>

#include "core/framework/app.h"
#include "core/framework/pump.h"
#include "core/framework/resources.h"
#include "core/winbridge/callbacks.h"
#include "core/winbridge/drawing.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/winbridge/handles.h"
#include "platform/resmodule/module.h"

namespace fw {

namespace {

const char kBarClass[] = "QZ_StatusBar";
// Counts bars that have been through window creation and not yet through WM_DESTROY. It decides
// when the window class is registered and when it may be removed.
int live_bars = 0;

using wb::num;

// --- the keyboard hook shared by the bars of the process
struct Registration {
  HWND hwnd;
  UINT message;
};
std::vector<Registration> registrations;  // newest first
HHOOK keyboard_hook = nullptr;

LRESULT CALLBACK keyboard_proc(int code, WPARAM w, LPARAM l) {
  // A key going down, not an auto-repeat.
  if (code >= 0 && !(l & (1u << 31)) && !(l & (1 << 30))) {
    // The loop runs over a copy, because a window that receives the message may register or
    // unregister while it is being handled.
    for (const auto& r : std::vector<Registration>(registrations)) {
      SendMessageA(r.hwnd, r.message, w & 0xFFFF, l);
    }
  }
  return CallNextHookEx(keyboard_hook, code, w, l);
}

std::string tabs_to_blanks(std::string s) {
  std::replace(s.begin(), s.end(), '\t', ' ');
  return s;
}

bool is_painter(const CellContent& c) { return std::holds_alternative<CellPainter>(c); }

}  // namespace

// The first registration installs the hook for its thread; later ones share it, and their thread
// id is not used. When the hook cannot be set, nothing is registered and null comes back.
HHOOK SBKEYBHOOK(HINSTANCE, DWORD nThreadId, HWND hWnd, UINT nMsg) {
  if (registrations.empty()) {
    keyboard_hook = SetWindowsHookExA(WH_KEYBOARD, &keyboard_proc, nullptr, nThreadId);
  }
  if (!keyboard_hook) return nullptr;
  registrations.insert(registrations.begin(), Registration{hWnd, nMsg});
  return keyboard_hook;
}

// True only when the last registration goes and Windows removes the hook. With two bars the first
// call gives false although it did unregister its window, the second true.
bool SBUNHOOKKEYB(HWND hWnd) {
  const auto it = std::find_if(registrations.begin(), registrations.end(),
                               [hWnd](const Registration& r) { return r.hwnd == hWnd; });
  if (it == registrations.end()) return false;
  registrations.erase(it);
  if (!registrations.empty() || !keyboard_hook) return false;
  const bool removed = UnhookWindowsHookEx(keyboard_hook) != FALSE;
  keyboard_hook = nullptr;
  return removed;
}

HACCEL LOAD_ACCEL(HINSTANCE hInst, const std::string& cName) {
  return LoadAcceleratorsA(hInst, cName.c_str());
}

QZ_StatusBar::~QZ_StatusBar() {
  // DestroyWindow sends WM_DESTROY to SBarProc while the object still exists, and that handler
  // gives up the hook and the count. Clearing `*alive_` afterwards also covers a bar that had no
  // window.
  if (hWnd && IsWindow(hWnd)) DestroyWindow(hWnd);
  if (alive_) *alive_ = nullptr;
}

void QZ_StatusBar::Init(HWND hParent, std::optional<std::vector<CellDef>> aCells, UINT nUserMsg) {
  hWndParent = hParent ? hParent : (oApp ? oApp->hwnd : nullptr);
  nUser_WM = nUserMsg;
  aText.assign(1, Cell{0, std::string(), 0, 0});
  aShowKey.clear();
  hInst = GetModuleHandleA(nullptr);
  // The message blocks can outlive the bar in the parent's chain, so they hold this shared pointer
  // to the bar instead of `this`. WM_DESTROY and the destructor set it to null.
  auto alive = std::make_shared<QZ_StatusBar*>(this);
  alive_ = alive;
  // The frame's or the bar's messages reach the bar while it lives; afterwards they pass
  // down the chain untouched.
  const auto route = [alive](bool frame, std::int32_t old, const xb::Args& a) -> xb::Value {
    const UINT msg = wb::to_uint32(a[1]);
    const WPARAM w = wb::to_wparam(a[2]);
    const LPARAM l = wb::to_lparam(a[3]);
    QZ_StatusBar* bar = *alive;
    if (!bar) return wb::CALLWINDOWPROC(old, wb::to_handle(a[0]), msg, w, l);
    return frame ? bar->WndProc(old, msg, w, l) : bar->SBarProc(old, msg, w, l);
  };
  // The entry below ours is the next lower index of the chain.
  const xb::Value frame_messages = xb::Value::new_array(
      {int(WM_ACTIVATEAPP), int(WM_SETTINGCHANGE), int(WM_SYSCOLORCHANGE), int(WM_SIZE), int(WM_NCDESTROY)});
  // The block has to exist before SUBCLASSWINDOW returns its index, so it holds a shared number
  // that is filled in afterwards and read at each message.
  auto frame_index = std::make_shared<std::int32_t>(0);
  *frame_index = wb::SUBCLASSWINDOW(num(hWndParent), xb::Value(xb::Block([route, frame_index](const xb::Args& a) {
                                      return route(true, *frame_index - 1, a);
                                    })),
                                    frame_messages);
  if (live_bars == 0) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &DefWindowProcA;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.lpszClassName = kBarClass;
    // A class that already exists is no error: it is removed only when a parent window goes, so it
    // can still be there when the count has fallen back to zero.
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
  }
  ++live_bars;
  // Makes WM_DESTROY take this bar off the count once and no more.
  counted_ = true;
  // Created one pixel in size and not visible; Size gives it its place and shows it through
  // `nSW_Show`.
  hWnd = CreateWindowExA(0, kBarClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 1, 1, hWndParent,
                         nullptr, hInst, nullptr);
  if (!hWnd) return;
  xb::Value bar_messages = xb::Value::new_array({int(WM_ERASEBKGND), int(WM_PAINT), int(kKeyNotice), int(WM_DESTROY)});
  // The upper bound must match the one in SBarProc's default case, which handles these messages.
  for (int m = WM_MOUSEFIRST; m <= 521; ++m) bar_messages.array()->emplace_back(m);
  auto bar_index = std::make_shared<std::int32_t>(0);
  *bar_index = wb::SUBCLASSWINDOW(num(hWnd), xb::Value(xb::Block([route, bar_index](const xb::Args& a) {
                                    return route(false, *bar_index - 1, a);
                                  })),
                                  bar_messages);
  // The hook comes before the cells, since ShowKeyState refuses key cells while `lKeyBH_OK` is
  // false.
  lKeyBH_OK = SBKEYBHOOK(hInst, GetCurrentThreadId(), hWnd, kKeyNotice) != nullptr;
  nBorder = 0;
  nTopBorder = 0;
  lIsMax = false;
  nSW_Show = SWP_SHOWWINDOW;
  // The borders and the font must be known before SetStatusBar measures texts, because GetTextEx
  // uses both.
  InitSys();
  InitFont();
  InitSysColor();
  if (!aCells) {
    const bool module = oApp && oApp->settings.hBLINTEP;
    const auto text = [module](unsigned id, const char* fallback) {
      return module ? _T2(id) : std::string(fallback);
    };
    // Used only when no list is given; an empty list gives one empty cell instead. Flags of 9 on
    // the insert cell are 8 + 1: it starts the group pushed to the right edge, and its text is
    // centred. The other two keys have no second text and are drawn grey when off.
    aCells = std::vector<CellDef>{
        {text(resmodule::kReady, "Ready"), -1, 0},
        {KeySpec{VK_INSERT, text(resmodule::kInsertOn, "INS"), text(resmodule::kInsertOff, "OVR")}, 30, 9},
        {KeySpec{VK_NUMLOCK, text(resmodule::kNumLock, "NUM"), std::nullopt}, -1, 1},
        {KeySpec{VK_CAPITAL, text(resmodule::kCapsLock, "CAPS"), std::nullopt}, -1, 1},
    };
  }
  SetStatusBar(*aCells);
  Size();
}

void QZ_StatusBar::InitSys() {
  // With a system border of 1 this gives `nBorder` 2 and `nTopBorder` 3, the distances that the
  // layout and the frames below are built on.
  nBorder = GetSystemMetrics(SM_CYBORDER) + 1;
  nTopBorder = nBorder + 1;
  if (oApp) {
    SHADOW_Pen = oApp->GetShadowPen();
    LIGHT_Pen = oApp->GetLightPen();
  }
  // Both pens are made here if either is missing, so that the pair matches. Only these are held in
  // `own_shadow_` and `own_light_`; pens from the application are just borrowed.
  if (!SHADOW_Pen || !LIGHT_Pen) {
    own_shadow_.reset(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
    own_light_.reset(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
    SHADOW_Pen = own_shadow_.get();
    LIGHT_Pen = own_light_.get();
  }
}

void QZ_StatusBar::InitSysColor() {
  BTNFACE = GetSysColor(COLOR_BTNFACE);
  MENUTEXT = GetSysColor(COLOR_MENUTEXT);
  GRAYTEXT = GetSysColor(COLOR_GRAYTEXT);
  // Grey text in the colour of the bar could not be seen, so it is replaced by the middle between
  // face and text colour.
  if (GRAYTEXT == BTNFACE) {
    const auto half = [](COLORREF c) {
      // The two hex digits of each colour byte are halved apart, and the masks drop the bit that
      // would slide into the digit below. 0xF0F0F0 gives 0x707070 and 0xFFFFFF gives 0x777777, so
      // the sum of two halves cannot overflow a byte. A face of 0xC0C0C0 with black text gives
      // 0x606060.
      return ((c & 0xF0F0F0) / 2 & 0xF0F0F0) | ((c & 0x0F0F0F) / 2 & 0x0F0F0F);
    };
    GRAYTEXT = half(BTNFACE) + half(MENUTEXT);
  }
}

void QZ_StatusBar::InitFont() {
  hFont.reset();
  const xb::Value tip = wb::GETTIPFONT();
  HFONT font = nullptr;
  // The settings are usable only as an array whose element 14 is not the text "ERROR"; otherwise,
  // or when the font cannot be created, the framework's font is taken.
  if (tip.is_array() && !(tip[14].is_text() && tip[14].text() == "ERROR")) {
    font = reinterpret_cast<HFONT>(std::uintptr_t(wb::CREATEFONT(tip)));
  }
  if (!font) font = framework_font();
  hFont.reset(font);
  nFontHight = text_extent(hWnd, hFont.get(), "Xy").cy;
  Size();
}

int QZ_StatusBar::GetTextEx(const std::string& text) const {
  if (text.empty()) return 0;
  // The extra three borders leave room for the frame: a text 40 wide with `nBorder` 2 needs a cell
  // of 46. An empty text gives 0, and a cell below width 1 is not drawn.
  return text_extent(hWnd, hFont.get(), text).cx + 3 * nBorder;
}

// Replaces all cells. A width of -1 means as wide as the text, -3 the drawing height plus 1, -4
// twice the drawing height plus 1; other values are taken as they are. The result is the number of
// cells, at least 1.
int QZ_StatusBar::SetStatusBar(const std::vector<CellDef>& aCells) {
  // The old key entries refer to cells by number and would otherwise write into the new layout.
  DelKeyState();
  aText.clear();
  for (const auto& def : aCells) {
    int width = def.width.value_or(-1);
    const int flags = def.flags & 31;
    if (const auto* key = std::get_if<KeySpec>(&def.content)) {
      if (width == -1 && key->on.empty()) width = 0;
      else if (width == -3) width = GetDrawHeight() + 1;
      else if (width == -4) width = 2 * GetDrawHeight() + 1;
      // Flag 32 makes SetText leave out the immediate repaint, so the bar is painted once after
      // the loop rather than once for each key.
      const int on_flags = flags | 32;
      const bool has_off = key->off && *key->off != key->on;
      // Without a text of its own, the off state shows the same text with the grey flag turned
      // over: flags of 1 become 33 for on and 49 for off.
      const int off_flags = has_off ? on_flags : (on_flags ^ 16);
      // The empty cell and the new count must be there first, because ShowKeyState and SetText
      // refuse a cell number beyond them.
      aText.emplace_back();
      nTCount = int(aText.size());
      ShowKeyState(key->vkey, int(aText.size()), key->on, width, on_flags,
                   has_off ? key->off : std::optional<std::string>(key->on), off_flags);
      continue;
    }
    if (const auto* text = std::get_if<std::string>(&def.content)) {
      if (width == -1) width = GetTextEx(*text);
    } else if (width == -1) {
      width = 0;
    }
    if (width == -3) width = GetDrawHeight() + 1;
    else if (width == -4) width = 2 * GetDrawHeight() + 1;
    Cell cell;
    cell.width = width;
    cell.flags = flags;
    if (const auto* text = std::get_if<std::string>(&def.content)) cell.content.emplace<std::string>(tabs_to_blanks(*text));
    else cell.content.emplace<CellPainter>(std::get<CellPainter>(def.content));
    aText.push_back(std::move(cell));
  }
  if (aText.empty()) aText.emplace_back();
  nTCount = int(aText.size());
  if (hWnd) {
    InvalidateRect(hWnd, nullptr, FALSE);
    UpdateWindow(hWnd);
  }
  return nTCount;
}

// Cells count from 1. Content, width and flags that are not given stay as they are, and the
// previous state is returned so that it can be put back later. A number out of range changes
// nothing and returns an empty value.
CellValue QZ_StatusBar::SetText(int nCell, std::optional<CellContent> xContent,
                                std::optional<int> nWidth, std::optional<int> nFlags) {
  if (nCell < 1 || nCell > nTCount || nCell > int(aText.size())) return CellValue{std::string(), 0, 0};
  Cell& cell = aText[nCell - 1];
  const CellValue previous{cell.content, cell.width, cell.flags};
  bool changed = false, whole = false;
  if (xContent) {
    CellContent next = *xContent;
    if (const auto* s = std::get_if<std::string>(&next)) next = tabs_to_blanks(*s);
    // Painters cannot be compared, so one on either side counts as a change. Setting the same
    // painter again is therefore a way to repaint the cell. Texts are fetched only when both sides
    // are texts.
    changed = is_painter(next) || is_painter(cell.content) ||
              std::get<std::string>(next) != std::get<std::string>(cell.content);
    cell.content = next;
  }
  if (nWidth) {
    // A width of -1 measures the text; a cell with a painter has nothing to measure and keeps its
    // width.
    const int width = *nWidth == -1 ? (is_painter(cell.content) ? cell.width : GetTextEx(std::get<std::string>(cell.content)))
                                    : *nWidth;
    // A new width moves the cells after this one, so the whole bar is repainted.
    if (width != cell.width) whole = true;
    cell.width = width;
  }
  bool defer = false;
  if (nFlags) {
    // Flag 32 acts on this call only and is not stored in the cell.
    defer = (*nFlags & 32) != 0;
    const int flags = *nFlags & ~32;
    if ((flags & 4) != (cell.flags & 4)) whole = true;
    if (flags != cell.flags) changed = true;
    cell.flags = flags;
  }
  if (!hWnd) return previous;
  if (whole) {
    InvalidateRect(hWnd, nullptr, FALSE);
  } else if (changed) {
    RECT r{std::max(1, cell.left - nBorder), nTopBorder + 1, int(aClRect.cx) - 1, int(aClRect.cy) - 1};
    // The area ends before the next cell's frame: with `nBorder` 2 and a next `left` of 100, that
    // frame starts at 98 and the area stops at 94. A `left` of 0 means that the next cell has not
    // been laid out yet.
    if (nCell < nTCount && aText[nCell].left > 0) r.right = aText[nCell].left - 2 - 2 * nBorder;
    InvalidateRect(hWnd, &r, FALSE);
  }
  if (!defer) UpdateWindow(hWnd);
  return previous;
}

void QZ_StatusBar::Show(bool lShow) {
  // Kept for later calls of Size too, so a hidden bar stays hidden when the parent is resized.
  nSW_Show = lShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  Size();
}

// Screen coordinates, or an empty rectangle for a number out of range. The width is the cell's
// own, not the one OnPaint lends it to fill the bar.
RECT QZ_StatusBar::GetCellExtend(int nCell) const {
  RECT r{};
  if (nCell < 1 || nCell > int(aText.size())) return r;
  const Cell& c = aText[nCell - 1];
  POINT p{c.left - nBorder, 0};
  ClientToScreen(hWnd, &p);
  r.left = p.x;
  r.top = p.y;
  r.right = p.x + c.width + nBorder;
  r.bottom = p.y + aClRect.cy;
  return r;
}

void QZ_StatusBar::Size() {
  if (!hWnd || !hWndParent) return;
  RECT client{};
  GetClientRect(hWndParent, &client);
  POINT origin{0, 0};
  ClientToScreen(hWndParent, &origin);
  const int height = GetHeight();
  const int old_width = aClRect.cx;
  aClRect.cx = client.right;
  aClRect.cy = height;
  SetWindowPos(hWnd, nullptr, 0, client.bottom - height, client.right, height, SWP_NOZORDER | nSW_Show);
  InvalidateRect(hWnd, nullptr, FALSE);
  // With bottom edge and screen position unchanged, what was drawn from the left is still right.
  // Growing from 400 to 500 with `nDrawSize` 200 keeps the first 200 pixels, the smaller of 200
  // and 400 - 14.
  if (client.bottom == last_bottom_ && origin.x == last_screen_x_) {
    // Only the width changed: the cells drawn from the left that stay in place need no paint.
    RECT keep{0, 0, std::min(nDrawSize, std::min(int(client.right), old_width) - 14), height};
    if (keep.right > 0) ValidateRect(hWnd, &keep);
  }
  UpdateWindow(hWnd);
  last_bottom_ = client.bottom;
  last_width_ = client.right;
  last_screen_x_ = origin.x;
}

LRESULT QZ_StatusBar::WndProc(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_ACTIVATEAPP:
      // Lock keys may have been switched while another program had the keyboard, which the hook of
      // this thread does not see, so all key cells are read again.
      SetKeyState();
      break;
    case WM_SETTINGCHANGE:
      InitSys();
      InitFont();
      break;
    case WM_SYSCOLORCHANGE:
      InitSysColor();
      break;
    case WM_SIZE:
      lIsMax = w == SIZE_MAXIMIZED;
      Size();
      break;
    case WM_NCDESTROY:
      // The parent's last message comes after its child windows are gone, so the class has no
      // window left when the count is zero.
      if (live_bars == 0) UnregisterClassA(kBarClass, hInst);
      break;
  }
  return wb::CALLWINDOWPROC(old, num(hWndParent), msg, w, l);
}

LRESULT QZ_StatusBar::SBarProc(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_ERASEBKGND:
      // OnPaint fills the whole bar itself; erasing before it would only add flicker.
      return 0;
    case WM_PAINT: {
      wb::PaintScope paint(hWnd);
      OnPaint(paint.dc());
      return 0;
    }
    case kKeyNotice:
      SetKeyState(int(w));
      return 0;
    case WM_DESTROY: {
      // The handle is kept in a local, because `hWnd` is cleared before the message is passed on.
      HWND bar = hWnd;
      if (counted_) {
        --live_bars;
        counted_ = false;
      }
      SBUNHOOKKEYB(bar);
      lKeyBH_OK = false;
      // The window can go with its parent while the object lives on. One empty cell and no key
      // entries leave it in a state in which later calls do no harm to a window that is gone.
      aText.assign(1, Cell{0, std::string(), 0, 0});
      nTCount = 1;
      aShowKey.clear();
      hFont.reset();
      hWnd = nullptr;
      if (alive_) *alive_ = nullptr;
      return wb::CALLWINDOWPROC(old, num(bar), msg, w, l);
    }
    default:
      if (msg >= WM_MOUSEFIRST && msg <= 521) {
        // The casts to short keep negative coordinates, which occur while the mouse is captured.
        CBMessage(msg, short(LOWORD(l)), short(HIWORD(l)));
        return 0;
      }
  }
  return wb::CALLWINDOWPROC(old, num(hWnd), msg, w, l);
}

int QZ_StatusBar::DrawGrip(HDC dc, int nRight, int nBottom) const {
  constexpr int kSize = 12;
  RECT square{nRight - kSize, nBottom - kSize, nRight, nBottom};
  HBRUSH face = CreateSolidBrush(BTNFACE);
  FillRect(dc, &square, face);
  DeleteObject(face);
  wb::Selected pen(dc, SHADOW_Pen);
  for (int i = 0; i < 3; ++i) {
    for (int light = 0; light < 2; ++light) {
      // Gives the distances 2, 3, 6, 7, 10 and 11 from the corner: three pairs of diagonals, each
      // a dark line with a light one beside it.
      const int k = 4 * i + 2 + light;
      SelectObject(dc, light ? LIGHT_Pen : SHADOW_Pen);
      MoveToEx(dc, nRight - k, nBottom - 1, nullptr);
      LineTo(dc, nRight, nBottom - 1 - k);
    }
  }
  return kSize;
}

void QZ_StatusBar::CBMessage(UINT message, int x, int y) {
  if (!nUser_WM || y <= nTopBorder || y >= aClRect.cy) return;
  for (int i = 0; i < int(aText.size()); ++i) {
    const int from = aText[i].left - nBorder;
    const int to = i + 1 < int(aText.size()) ? aText[i + 1].left - 1 - 2 * nBorder : aClRect.cx;
    if (x >= from && x <= to) {
      // The parent gets the cell number, from 1, as the first parameter; the second holds the
      // mouse message in its low word and the x position within the cell in its high word.
      PostMessageA(hWndParent, nUser_WM, WPARAM(i + 1), MAKELPARAM(message, x - aText[i].left));
    }
  }
}

void QZ_StatusBar::OnPaint(HDC dc) {
  RECT all{0, 0, aClRect.cx, aClRect.cy};
  SetTextColor(dc, MENUTEXT);
  wb::Selected font(dc, hFont.get());
  SetBkColor(dc, BTNFACE);
  HBRUSH face = CreateSolidBrush(BTNFACE);
  FillRect(dc, &all, face);
  DeleteObject(face);
  // The selection is undone when OnPaint ends, which also takes back the pens that DrawSText
  // selects without restoring them.
  wb::Selected pen(dc, LIGHT_Pen);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, aClRect.cx, 0);

  const int n = int(aText.size());
  int x = 0;
  int stretch = -1;
  bool pushed = false;
  // A cell without width gets a position but takes no room, so the next cell starts at the same
  // place.
  const auto advance = [&](int i) {
    aText[i].left = x + nBorder + 1;
    if (aText[i].width >= 1) x += nBorder + 1 + aText[i].width;
  };
  // Flag 8 starts the group at the right edge. On the first cell, the whole bar belongs to that
  // group and no cell is left to stretch.
  if (n > 0 && (aText[0].flags & 8)) {
    pushed = true;
  } else {
    for (int i = 0; i < n - 1; ++i) {
      int j = i + 1;
      while (j < n && aText[j].width == -2) ++j;
      // The cell before the right-hand group becomes the stretching one. Cells of width -2 between
      // the two are skipped in the search and do not separate them.
      if (j < n && (aText[j].flags & 8)) {
        stretch = i;
        pushed = true;
        break;
      }
      advance(i);
      DrawSText(dc, i);
    }
  }
  nDrawSize = x;
  int last_from = n - 1;
  if (pushed) {
    const int first_right = stretch + 1;
    // The left end of the group is found by going back from the right edge. In a bar 400 wide with
    // `nBorder` 2 and widths 30, 40 and 46, it is 403 - 33 - 43 - 49 = 278, and a stretching cell
    // starting from x = 0 gets 278 - 3 = 275.
    int start = aClRect.cx + nBorder + 1;
    for (int i = first_right; i < n; ++i) {
      if (aText[i].width > 0) start -= nBorder + 1 + aText[i].width;
    }
    if (stretch >= 0) {
      const int own = aText[stretch].width;
      // Never narrower than its own width: when room is short, the group is moved right instead.
      // The own width is put back after drawing, since the next paint computes from it.
      aText[stretch].width = std::max(own, start - x - nBorder - 1);
      advance(stretch);
      DrawSText(dc, stretch);
      aText[stretch].width = own;
      x = std::max(x, start);
    } else {
      x = std::max(x, start);
    }
    for (int i = first_right; i < n - 1; ++i) {
      advance(i);
      DrawSText(dc, i);
    }
  } else if (n - 1 > 0) {
    last_from = n - 1;
  }
  if (last_from >= 0 && n > 0) {
    const int own = aText[last_from].width;
    // The last cell takes what is left up to the right edge, again only while it is drawn.
    aText[last_from].width = aClRect.cx - x - nBorder - 1;
    aText[last_from].left = x + nBorder + 1;
    DrawSText(dc, last_from);
    aText[last_from].width = own;
  }
}

void QZ_StatusBar::DrawSText(HDC dc, int index) {
  const Cell& c = aText[index];
  if (c.width < 1) return;
  RECT r{c.left, nTopBorder + nBorder, c.left + c.width - 1 - nBorder, aClRect.cy - nBorder + 1};
  SetTextColor(dc, (c.flags & 16) ? GRAYTEXT : MENUTEXT);
  if (const auto* painter = std::get_if<CellPainter>(&c.content)) {
    const int width = r.right - r.left + 2 * nBorder;
    // The painter gets the cell number from 1, the centre and grey bits of the flags, and an area
    // widened to the frame on both sides.
    if (width > 0 && *painter) (*painter)(index + 1, dc, c.flags & 17, r.left - nBorder, r.top, width, r.bottom - r.top);
  } else {
    const std::string& text = std::get<std::string>(c.content);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    RECT t = r;
    if (c.flags & 1) format |= DT_CENTER;
    else if (c.flags & 2) {
      format |= DT_RIGHT;
      OffsetRect(&t, 1, 0);
    }
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text.c_str(), int(text.size()), &t, format);
  }
  // Flag 4 leaves the frame out. Dark lines at the left and top and light ones at the right and
  // bottom make the cell look sunken.
  if (!(c.flags & 4)) {
    const int left = r.left - nBorder, top = nTopBorder, right = r.right + 1, bottom = aClRect.cy - nBorder;
    SelectObject(dc, SHADOW_Pen);
    MoveToEx(dc, left, bottom, nullptr);
    LineTo(dc, left, top);
    LineTo(dc, right, top);
    SelectObject(dc, LIGHT_Pen);
    LineTo(dc, right, bottom);
    LineTo(dc, left, bottom);
  }
  SetTextColor(dc, MENUTEXT);
}

int QZ_StatusBar::ShowKeyState(int nKey, std::optional<int> nCell, std::optional<std::string> xOn,
                               std::optional<int> nWidth, std::optional<int> nOnFlags,
                               std::optional<std::string> xOff, std::optional<int> nOffFlags) {
  const int cell = nCell.value_or(int(aText.size()) + 1);
  if (!lKeyBH_OK || cell > int(aText.size())) return 0;
  // A key has one entry at most, so showing it in another cell ends its updates in the former one.
  aShowKey.erase(std::remove_if(aShowKey.begin(), aShowKey.end(), [nKey](const KeyCell& k) { return k.vkey == nKey; }),
                 aShowKey.end());
  KeyCell k;
  k.on = std::string("ON ");
  k.off = std::string();
  k.vkey = nKey;
  if (xOn) k.on = *xOn;
  k.off = xOff ? CellContent(*xOff) : k.on;
  if (nWidth) k.width = *nWidth;
  if (nOnFlags) k.on_flags = *nOnFlags;
  if (nOffFlags) k.off_flags = *nOffFlags;
  k.cell = cell;
  set_key_cell(k);
  // Flag 32 was meant for the first drawing only; without it, later key presses are painted at
  // once.
  k.on_flags &= ~32;
  k.off_flags &= ~32;
  aShowKey.push_back(k);
  return cell;
}

void QZ_StatusBar::set_key_cell(const KeyCell& k) {
  // The lowest bit is the toggle state, so this tells whether the lock is on, not whether the key
  // is held down.
  const bool on = (GetKeyState(k.vkey) & 1) != 0;
  const CellContent& content = on ? k.on : k.off;
  int width = k.width;
  // A key cell as wide as its text has a blank on each side of it inside its frame, so that
  // the short key names do not touch their frames.
  if (const auto* text = std::get_if<std::string>(&content); text && width == -1 && !text->empty()) {
    width = GetTextEx(" " + *text + " ");
  }
  SetText(k.cell, content, width, on ? k.on_flags : k.off_flags);
}

int QZ_StatusBar::SetKeyState(std::optional<int> nKey) {
  int found = 0;
  // Setting a cell can paint at once and run painters, so the loop works on a copy of the list.
  // With a key the result is its cell number, or 0 when it has none; without one all cells are
  // refreshed and the result is 0.
  for (const auto& k : std::vector<KeyCell>(aShowKey)) {
    if (nKey && k.vkey != *nKey) continue;
    set_key_cell(k);
    if (nKey) found = k.cell;
  }
  return found;
}

// Without a key all entries are dropped and the cells keep what they show; with one, its cell is
// emptied too but keeps its width.
int QZ_StatusBar::DelKeyState(std::optional<int> nKey) {
  if (!nKey) {
    aShowKey.clear();
    return 0;
  }
  const auto it = std::find_if(aShowKey.begin(), aShowKey.end(), [&](const KeyCell& k) { return k.vkey == *nKey; });
  if (it == aShowKey.end()) return 0;
  const KeyCell k = *it;
  aShowKey.erase(it);
  SetText(k.cell, std::string(), std::nullopt, k.on_flags);
  return k.cell;
}

double QZ_StatusBar::Progress_Init(int nSteps, const std::string& cBefore, const std::string& cAfter, bool lPercent) {
  iSBPos = 1;
  // No percentage equals -1, so the first call of Progress draws in any case.
  iLastProz = -1;
  iPos = 0;
  iLen = nSteps;
  cText1 = cBefore;
  cText2 = cAfter;
  lProz = lPercent;
  cText = cBefore + "0" + cAfter;
  // Two more zeros reserve the width of "100", so the cell need not grow while the number does.
  const int width = GetTextEx(cText + "00");
  // The former content of cell 1 is kept for Progress_End. The painter holds `this`, so it must
  // not be used after the bar.
  aOldText = SetText(1, CellPainter([this](int, HDC dc, int, int left, int top, int w, int h) {
                       Progress_Gfx(dc, left, top, w, h);
                     }),
                     width);
  return nSteps / 100.0;
}

bool QZ_StatusBar::Progress(std::optional<int> nStep) {
  iPos = nStep ? *nStep : iPos + 1;
  // With 200 steps, position 50 gives 25 percent. Positions beyond the end count as 100, and so
  // does a length of 0, which also avoids the division.
  const double percent = std::min(100.0, iLen > 0 ? double(iPos) / iLen * 100.0 : 100.0);
  if (int(percent) != iLastProz) {
    iLastProz = int(percent);
    cText = cText1 + (lProz ? std::to_string(iLastProz) : std::string()) + cText2;
    // The cell gets its own painter again; only the repaint matters, and it happens once per whole
    // percent, however many steps there are.
    SetText(1, aText.empty() ? CellContent() : aText[0].content);
  }
  LOCAL_FRAGE();
  return true;
}

void QZ_StatusBar::Progress_Gfx(HDC dc, int left, int top, int width, int height) {
  // A width of 200 at 25 percent fills 50 pixels. Before the first step `iLastProz` is -1, which
  // counts as 0 here.
  const int filled = width * std::max(0, iLastProz) / 100;
  RECT bar{left, top, left + filled, top + height};
  // Windows colours hold blue in the highest byte, so this is pure blue and the text colour below
  // a light yellow.
  HBRUSH blue = CreateSolidBrush(0xFF0000);
  FillRect(dc, &bar, blue);
  DeleteObject(blue);
  RECT all{left, top, left + width, top + height};
  SetTextColor(dc, 0x7FFFFF);
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, cText.c_str(), int(cText.size()), &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void QZ_StatusBar::Progress_End() {
  // Does nothing when no former content was kept; otherwise cell 1 gets back its content, width
  // and flags.
  if (aOldText) SetText(1, aOldText->content, aOldText->width, aOldText->flags);
}

}  // namespace fw
