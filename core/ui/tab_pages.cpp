// Tab pages of the window base.
#include <algorithm>
#include <array>

#include "core/data/session.h"
#include "core/ui/subclass.h"
#include "core/ui/tab_pages.h"
#include "core/ui/wdiag.h"
#include "core/winbridge/gdi_scopes.h"

namespace ui {

namespace {

// Edge colours of a tab: top, left, right, and the inner line under the top.
using Edges = std::array<COLORREF, 4>;
constexpr Edges kActiveEdges = {RGB(255, 200, 60), RGB(230, 149, 44), RGB(221, 194, 141), RGB(249, 184, 56)};
constexpr Edges kOtherEdges = {RGB(157, 197, 225), RGB(61, 136, 192), RGB(181, 210, 232), RGB(111, 168, 210)};

constexpr COLORREF kFrameLight = RGB(255, 255, 255);
constexpr COLORREF kFrameShadow = RGB(0x7F, 0x7F, 0x7F);

void fill(HDC dc, const RECT& r, COLORREF colour) {
  fw::GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
  FillRect(dc, &r, brush.get());
}

// Like a RECT, includes left and excludes right; nothing is drawn when left is not below right.
void pixel_row(HDC dc, int left, int right, int y, COLORREF colour) {
  for (int x = left; x < right; ++x) SetPixel(dc, x, y, colour);
}

void pixel_column(HDC dc, int x, int top, int bottom, COLORREF colour) {
  for (int y = top; y < bottom; ++y) SetPixel(dc, x, y, colour);
}

}  // namespace

// Comes before the other tab calls, most of which do nothing while tabs_ is null. Calling it again
// discards the pages added so far. The global font name and size, when set, win over the
// arguments, and a width of 0 or less becomes 100.
void WDIAG::MAINTABPAGE(const std::string& cDialog, int nFrameId, const std::string& cFontFace, int nFontSize,
                        int nTabWidth) {
  tabs_ = std::make_unique<TabPages>();
  tabs_->aTemplate = GETDLGTEMPLATE(cDialog);
  tabs_->main_dialog = cDialog;
  tabs_->frame_id = nFrameId;
  tabs_->font_face = XGLOBAL_FONT_NAME ? *XGLOBAL_FONT_NAME : cFontFace;
  tabs_->font_size = XGLOBAL_FONT_SIZE > 0 ? XGLOBAL_FONT_SIZE : nFontSize;
  tabs_->width = nTabWidth > 0 ? nTabWidth : 100;
}

// Merges the page's controls into the main template, so all pages live in one dialog and are told
// apart by control id. Ids must therefore differ between pages, as GetDlgItem finds just one
// control per id. Add pages before MULTIINIT, which copies the template.
void WDIAG::ADDTABPAGE(const std::string& cPageDialog, const std::string& cCaption, std::optional<COLORREF> aColour) {
  if (!tabs_) return;
  const DlgTemplate page = GETDLGTEMPLATE(cPageDialog);
  TabPages::Page p{cCaption, aColour, {}};
  // Remembers which controls the template shows, so that one designed as hidden stays hidden when
  // its page is activated.
  for (const DlgItem& item : page.items) p.controls.push_back({item.id, (item.style & WS_VISIBLE) != 0});
  ADD_NEW_DIALOG(tabs_->aTemplate, page);
  tabs_->pages.push_back(std::move(p));
}

bool WDIAG::MULTIINIT(DialogPosition nPos) {
  if (!tabs_ || tabs_->aTemplate.empty()) return false;
  NEW_LOG_DIAG(tabs_->main_dialog);
  InitOptions options;
  options.aTemplate = tabs_->aTemplate;
  options.nPos = nPos;
  options.lVisible = false;
  return Init(tabs_->main_dialog, options);
}

void WDIAG::MULTICREATE(bool lColors) { CREATE(tabs_ ? tabs_->main_dialog : cnID_aDlg, lColors); }

// The base handler runs first; then every page's controls are hidden, because the merged template
// may show them all at once, and page 1 is activated.
std::optional<LRESULT> WDIAG::OnINITDIALOG(WPARAM wParam, LPARAM lParam) {
  const auto result = WDIALOG::OnINITDIALOG(wParam, lParam);
  if (tabs_ && !tabs_->pages.empty()) {
    for (const auto& page : tabs_->pages) {
      for (const auto& c : page.controls) {
        if (HWND control = GetDlgItem(hwnd, c.id)) ShowWindow(control, SW_HIDE);
      }
    }
    // A negative height asks for character height rather than cell height. 8 points at 96 dpi give
    // 8 * 96 / 72 = 10 in whole numbers, so -10.
    const int height = -(tabs_->font_size * GetDeviceCaps(wb::WindowDC(hwnd).get(), LOGPIXELSY) / 72);
    tabs_->font.reset(CreateFontA(height, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, tabs_->font_face.c_str()));
    ACTIVATEPAGE(1);
    SubClsTab();
  }
  return result;
}

void WDIAG::SubClsTab() { subclass(hwnd, alive_, {WM_LBUTTONDOWN, WM_PAINT, WM_NCDESTROY}, &WDIAG::WndProcTab); }

LRESULT WDIAG::WndProcTab(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case WM_LBUTTONDOWN:
      if (tabs_) {
        // The casts to short keep the sign of coordinates left of or above the client area,
        // possible while the mouse is captured.
        const POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        for (int n = 1; n <= int(tabs_->pages.size()); ++n) {
          const RECT r = tab_rect(n);
          // A click on the active tab, or outside the tabs, falls through to the rest of the
          // chain.
          if (n != tabs_->active && PtInRect(&r, p)) {
            ACTIVATEPAGE(n);
            return 0;
          }
        }
      }
      break;
    case WM_PAINT: {
      // The dialog paints itself first; the tabs go over its background.
      const LRESULT result = pass_on(nIndex, h, nMsg, wParam, lParam);
      if (tabs_) {
        for (int n = 1; n <= int(tabs_->pages.size()); ++n) PAINTCARPET(n, false);
      }
      return result;
    }
    // Only the font is freed here; the message still goes on down the chain.
    case WM_NCDESTROY:
      if (tabs_) tabs_->font.reset();
      break;
  }
  return pass_on(nIndex, h, nMsg, wParam, lParam);
}

// Swaps pages by hiding the old controls and showing the new ones, then repaints just the two
// tabs. Page numbers start at 1; an out-of-range number or the active page changes nothing and
// sends no notification.
void WDIAG::ACTIVATEPAGE(int n) {
  if (!tabs_ || n < 1 || n > int(tabs_->pages.size()) || n == tabs_->active) return;
  const int old = tabs_->active;
  if (old > 0) {
    for (const auto& c : tabs_->pages[std::size_t(old - 1)].controls) {
      if (HWND control = GetDlgItem(hwnd, c.id)) ShowWindow(control, SW_HIDE);
    }
    // Erased before it is redrawn lower: an inactive tab is kActiveTabRise shorter, so its former
    // top would otherwise remain on screen.
    PAINTCARPET(old, true);
  }
  for (const auto& c : tabs_->pages[std::size_t(n - 1)].controls) {
    // Visibility comes from the template, so a control that the program hid at run time reappears
    // when its page is activated again.
    if (HWND control = GetDlgItem(hwnd, c.id); control && c.visible) ShowWindow(control, SW_SHOW);
  }
  // Set before both paints, since tab_rect and PAINTCARPET take height and edge colours from it.
  tabs_->active = n;
  if (old > 0) PAINTCARPET(old, false);
  PAINTCARPET(n, false);
  // Sent last, so the receiver already sees the new page as active; it gets the new page in wParam
  // and the old one in lParam. SendMessageA waits for its answer.
  if (tabs_->notify) SendMessageA(tabs_->notify, tabs_->notify_msg, WPARAM(n), LPARAM(old));
}

int WDIAG::GETACTIVEPAGE() const { return tabs_ ? tabs_->active : 0; }

// Before the window exists the colour is only stored; an empty colour means the button face
// colour.
void WDIAG::SETPAGECOLOR(int n, std::optional<COLORREF> colour) {
  if (!tabs_ || n < 1 || n > int(tabs_->pages.size())) return;
  tabs_->pages[std::size_t(n - 1)].colour = colour;
  if (hwnd) PAINTCARPET(n, false);
}

// A null hWnd turns the notification off.
void WDIAG::_FIRETABEVENT(HWND hWnd, UINT nMsg) {
  if (!tabs_) return;
  tabs_->notify = hWnd;
  tabs_->notify_msg = nMsg;
}

// Tabs stand on the top edge of the frame control, in the dialog's client coordinates. With the
// frame at x 10 and a width of 100, tab 3 runs from 210 to 310. The active tab grows upwards only.
// Without a window or frame the result is an empty rectangle, which no click can hit.
RECT WDIAG::tab_rect(int n) const {
  if (!tabs_ || !hwnd) return RECT{};
  HWND frame = GetDlgItem(hwnd, tabs_->frame_id);
  if (!frame) return RECT{};
  RECT f{};
  GetWindowRect(frame, &f);
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&f), 2);
  const int left = f.left + (n - 1) * tabs_->width;
  const int height = kTabHeight + (n == tabs_->active ? kActiveTabRise : 0);
  return RECT{left, f.top - height, left + tabs_->width, f.top};
}

std::optional<LRESULT> WDIAG::OnDRAWITEM(WPARAM wParam, LPARAM lParam) {
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  if (tabs_ && d && d->CtlType == ODT_BUTTON && int(short(d->CtlID)) == tabs_->frame_id) {
    // Lit from the top left: white above (right of the tabs) and on the left, grey on the right
    // and at the bottom.
    const RECT& r = d->rcItem;
    // The white top line starts where the tabs end, leaving the frame open beneath them: three
    // tabs of 100 leave the first 300 pixels undrawn. The min below gives an empty row when the
    // tabs are wider than the frame.
    const int tabs_end = r.left + int(tabs_->pages.size()) * tabs_->width;
    pixel_row(d->hDC, std::min(tabs_end, int(r.right)), r.right, r.top, kFrameLight);
    pixel_column(d->hDC, r.left, r.top, r.bottom, kFrameLight);
    pixel_column(d->hDC, r.right - 1, r.top, r.bottom, kFrameShadow);
    pixel_row(d->hDC, r.left, r.right, r.bottom - 1, kFrameShadow);
    return 1;
  }
  return WDIALOG::OnDRAWITEM(wParam, lParam);
}

// Draws straight onto the dialog's DC, so a page change shows without waiting for WM_PAINT. With
// lErase it only clears the tab's area.
void WDIAG::PAINTCARPET(int n, bool lErase) {
  if (!tabs_ || !hwnd || n < 1 || n > int(tabs_->pages.size())) return;
  RECT r = tab_rect(n);
  wb::WindowDC window_dc(hwnd);
  HDC dc = window_dc.get();
  if (lErase) {
    // As tall as the active tab, whatever it is now.
    r.top = r.bottom - kTabHeight - kActiveTabRise;
    fill(dc, r, GetSysColor(COLOR_BTNFACE));
    return;
  }
  const TabPages::Page& page = tabs_->pages[std::size_t(n - 1)];
  const Edges& edges = n == tabs_->active ? kActiveEdges : kOtherEdges;
  // Leaves the outer column on each side and the top two rows to the edge lines drawn next.
  fill(dc, RECT{r.left + 1, r.top + 2, r.right - 1, r.bottom}, page.colour.value_or(GetSysColor(COLOR_BTNFACE)));
  // Rounded corners: the top line and the sides stop a pixel short, a pixel sits in each corner.
  pixel_row(dc, r.left + 2, r.right - 2, r.top, edges[0]);
  pixel_row(dc, r.left + 2, r.right - 2, r.top + 1, edges[3]);
  SetPixel(dc, r.left + 1, r.top + 1, edges[0]);
  SetPixel(dc, r.right - 2, r.top + 1, edges[0]);
  pixel_column(dc, r.left, r.top + 2, r.bottom, edges[1]);
  pixel_column(dc, r.right - 1, r.top + 2, r.bottom, edges[2]);
  // Falls back to the stock font while the tab font does not exist, before OnINITDIALOG or after
  // WM_NCDESTROY.
  wb::Selected font(dc, tabs_->font.get() ? HGDIOBJ(tabs_->font.get()) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  TextOutA(dc, r.left + 5, r.top + 3, page.caption.c_str(), int(page.caption.size()));
}

}  // namespace ui
