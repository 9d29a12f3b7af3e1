/*
 * Shows a report's pages, kept as metafiles on disk, and prints chosen ones. Buttons, keys, wheel
 * and scroll bars end in a few methods that change page_, zoom_ or the offsets, and these redraw
 * through SHOW_META, which composes the picture in memory. The offsets are zero or negative, the
 * place of the page's corner within the drawing area, and are clamped after a change of zoom, size
 * or scroll. The page files belong to the preview and are deleted with its window. A closed object
 * stays in previews() until another preview opens.
 */
#include "core/print/preview.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "core/framework/gdi.h"
#include "core/print/setup.h"
#include "core/ui/app.h"
#include "core/ui/subclass.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/xbase/transform.h"

namespace prn {

namespace {

enum Control : int {
  kPrintPages = 200,
  kPrintCurrent = 201,
  kExpand = 202,
  kZoomOut = 203,
  kZoomIn = 204,
  kPrevious = 206,
  kNext = 208,
  kDiscard = 209,
  kFirst = 210,
  kLast = 211,
  kDraw = 282,
  kHBar = 283,
  kVBar = 284,
  kTicked = 500,
  kIndex = 600,
  kTick = 1000,
};
// The tool buttons: id, picture of the program's "BMP\" folder, tip, and the caption shown
// instead when the installation has no such picture (a blank button could not be told apart).
struct Tool {
  int id;
  const char* picture;
  const char* tip;
  const char* label;
};
// BindControls fills buttons_ by the index in this table, and button() searches it the same way,
// so the two must keep the same order and length.
constexpr Tool kButtons[10] = {
    {kZoomOut, "LUPA2", "Disminuir Imagen", "-"},
    {kZoomIn, "LUPA1", "Aumentar Imagen", "+"},
    {kExpand, "EXPANDE1", "Expander horizontalmente", "<->"},
    {kDiscard, "BASURA1", "Descartar Páginas Marcadas", "Descartar"},
    {kFirst, "FINAL2", "Ir a Primera Página", "|<"},
    {kLast, "FINAL1", "Ir a Última Página", ">|"},
    {kPrevious, "PREV1", "Página Anterior", "<"},
    {kNext, "NEXT1", "Página Siguiente", ">"},
    {kPrintPages, "PRINT3", "Imprimir múltiples Páginas", "Imprimir..."},
    {kPrintCurrent, "PRINT2", "Imprimir Página Actual", "Imprimir"},
};

// The wheel over the page (the message loop posts these to the preview).
constexpr UINT kMsgWheelBack = 1045, kMsgWheelForward = 1046;

// Scroll steps in pixels of the drawing area, whatever the zoom.
constexpr int kLineStep = 30, kPageStep = 90;
constexpr double kButtonZoom = 0.1, kClickZoom = 0.3;
// Pixels by which the shadow sticks out to the right and below the page. The scroll limits count
// it in, so the shadow can be brought fully into view.
constexpr int kShadow = 8;

std::vector<std::unique_ptr<DISPMETA>>& previews() {
  static std::vector<std::unique_ptr<DISPMETA>> list;
  return list;
}

// A memory device context with a bitmap of its own, both released at the end of the scope
// (the context first, so that the bitmap is out of it when it goes).
class OffScreen {
 public:
  OffScreen(HDC screen, int w, int h) : bitmap_(CreateCompatibleBitmap(screen, w, h)), dc_(screen, bitmap_.get()) {}
  HDC dc() const { return dc_.get(); }

 private:
  fw::GdiObject<HBITMAP> bitmap_;
  wb::MemoryDC dc_;
};

}  // namespace

// The files are moved out of pages first and acPrintPage then takes its size from acMeta_File,
// which relies on acMeta_File being declared before it. There is one tick for each page, 0 at the
// start. A zoom below kMinZoom is raised to it.
DISPMETA::DISPMETA(PreviewPages pages)
    : acMeta_File(std::move(pages.files)),
      acPrintPage(acMeta_File.size(), 0),
      acMarks(std::move(pages.marks)),
      nPWidth(pages.width),
      nPHeight(pages.height),
      Orient(pages.orientation),
      zoom_(std::max(kMinZoom, pages.zoom)) {}

// The subclassed controls were given alive_, so what it points to is cleared before anything else
// goes.
DISPMETA::~DISPMETA() {
  *alive_ = nullptr;
  erase_files();
}

// Runs when the window is destroyed and again from the destructor; the second time the lists are
// empty and nothing happens. The handle of the current page is released before its file is
// deleted, so that the file is no longer in use.
void DISPMETA::erase_files() {
  if (current_) DeleteEnhMetaFile(current_);
  current_ = nullptr;
  for (const std::string& f : acMeta_File) DeleteFileA(f.c_str());
  acMeta_File.clear();
  acPrintPage.clear();
}

bool DISPMETA::NEW() {
  if (acMeta_File.empty()) return false;
  if (!Open(Orient == 2 ? "PREVIEW_LAND" : "PREVIEW800")) return false;
  // A mark without text still adds an empty line, which keeps list lines and acMarks in step: the
  // selected line's number is used as an index into acMarks.
  for (const auto& m : acMarks) oMark->Add(m[0].is_text() ? m[0].text() : "");
  SetDlgItemTextA(hwnd, kTicked, "0");
  // The bars run from 0 to 100, so their positions are percentages of the way the page can scroll,
  // not pixels.
  for (int id : {kHBar, kVBar}) SetScrollRange(GetDlgItem(hwnd, id), SB_CTL, 0, 100, FALSE);
  GO_PAGE(1);
  SetFocus(oMark->hWnd);
  return true;
}

void DISPMETA::BindControls() {
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    ui::FlatSpec spec;
    spec.cNormal = kButtons[i].picture;
    spec.cHelp = kButtons[i].tip;
    buttons_[i].emplace(this, kButtons[i].id, spec);
    if (!buttons_[i]->has_picture(1)) buttons_[i]->CHANGE_ROTULO(kButtons[i].label);
    // The id is captured by value, since the handler runs long after this loop has ended.
    Add(&*buttons_[i], [id = kButtons[i].id](ui::WDIALOG& d, ui::WControlWindow&, int) {
      auto& self = static_cast<DISPMETA&>(d);
      switch (id) {
        case kPrintPages: self.PRINT_PAGES(); break;
        case kPrintCurrent: self.PRINT_CURRENT(); break;
        case kExpand: self.EXPAND(); break;
        case kZoomOut: self.ZOOM(-kButtonZoom); break;
        case kZoomIn: self.ZOOM(kButtonZoom); break;
        case kPrevious: self.GO_PAGE(self.page() - 1); break;
        case kNext: self.GO_PAGE(self.page() + 1); break;
        case kDiscard: self.DISCARD_TICKS(); break;
        case kFirst: self.GO_PAGE(1); break;
        case kLast: self.GO_PAGE(self.pages()); break;
      }
      return 0;
    });
  }
  oDraw.emplace(this, kDraw);
  oMark.emplace(this, kIndex);
  Add(&*oMark, [](ui::WDIALOG& d, ui::WControlWindow& c, int code) {
    if (code != LBN_SELCHANGE) return 0;
    auto& self = static_cast<DISPMETA&>(d);
    const LRESULT i = SendMessageA(c.hWnd, LB_GETCURSEL, 0, 0);
    // No selection comes back as -1, and a mark whose second part is no number leads nowhere; in
    // both cases the page stays.
    if (i >= 0 && std::size_t(i) < self.acMarks.size() && self.acMarks[std::size_t(i)][1].is_number()) {
      // The second argument keeps the clicked line selected, which GO_PAGE would otherwise clear.
      self.GO_PAGE(int(self.acMarks[std::size_t(i)][1].number()), true);
    }
    return 0;
  });
  oCheck.emplace(this, kTick);
  Add(&*oCheck, [](ui::WDIALOG& d, ui::WControlWindow&, int) {
    auto& self = static_cast<DISPMETA&>(d);
    self.TICK(self.oCheck->Checked());
    return 0;
  });
  ui::subclass(oDraw->hWnd, alive_, {WM_PAINT, WM_ERASEBKGND, WM_LBUTTONUP, WM_RBUTTONUP, WM_SETCURSOR},
               &DISPMETA::DrawProc);
  // These controls can hold the focus and would use the arrow and page keys for themselves.
  // KeyProc takes the keys first, so they move the page wherever the focus is among them.
  for (HWND h : {oMark->hWnd, oCheck->hWnd, GetDlgItem(hwnd, kHBar), GetDlgItem(hwnd, kVBar)}) {
    ui::subclass(h, alive_, {WM_KEYDOWN}, &DISPMETA::KeyProc);
  }
}

ui::FLATBTN* DISPMETA::button(int id) {
  for (std::size_t i = 0; i < std::size(kButtons); ++i)
    if (kButtons[i].id == id && buttons_[i]) return &*buttons_[i];
  return nullptr;
}

// The files go with the window, because the object itself can live on until another preview opens.
void DISPMETA::ONNCDESTROY() {
  erase_files();
  WDIAG::ONNCDESTROY();
}

SIZE DISPMETA::area_size() const {
  RECT r{};
  GetClientRect(drawing_area(), &r);
  return {r.right, r.bottom};
}

// At zoom 1 the page is as wide as the drawing area, and the height follows the paper's
// proportions. In an area 800 wide, zoom 0.5 and a 2100 x 2970 page give 400 x 565, the fraction
// being cut. A page width of 0 gives height 0 in place of a division by zero.
SIZE DISPMETA::page_size() const {
  const SIZE area = area_size();
  const int w = int(area.cx * zoom_);
  const int h = nPWidth > 0 ? int(double(w) * nPHeight / nPWidth) : 0;
  return {w, h};
}

// The lowest offset brings the far edge and its shadow to the end of the area: 600 high with a
// page of 892 gives 600 - 892 - 8 = -300. A page that fits would give a positive limit; the min
// turns it into 0, which pins the page to the corner and keeps clamp's lower bound from passing
// its upper one.
void DISPMETA::clamp_offsets() {
  const SIZE area = area_size(), pg = page_size();
  offset_x_ = std::clamp(offset_x_, std::min(0, int(area.cx - pg.cx - kShadow)), 0);
  offset_y_ = std::clamp(offset_y_, std::min(0, int(area.cy - pg.cy - kShadow)), 0);
}

void DISPMETA::set_bars() {
  const SIZE area = area_size(), pg = page_size();
  // A page that fits the area has nothing to scroll: the thumb stays at the top.
  auto position = [](int offset, int extent) { return extent > 0 ? -offset * 100 / extent : 0; };
  SetScrollPos(GetDlgItem(hwnd, kHBar), SB_CTL, position(offset_x_, pg.cx + kShadow - area.cx), TRUE);
  SetScrollPos(GetDlgItem(hwnd, kVBar), SB_CTL, position(offset_y_, pg.cy + kShadow - area.cy), TRUE);
}

void DISPMETA::update_title() {
  char zoom[32];
  std::snprintf(zoom, sizeof zoom, "%.2f", zoom_ * 100);
  _Text("Vista Preliminar Página " + std::to_string(page_) + " de " + std::to_string(pages()) + "   %: " + zoom +
        " %");
}

// Draws at once into the window instead of waiting for WM_PAINT, then brings the bars in line with
// the offsets, which callers have clamped or reset by now.
void DISPMETA::redraw() {
  if (!drawing_area()) return;
  SHOW_META(wb::WindowDC(drawing_area()).get());
  set_bars();
}

// In_Show_Meta turns away a call that arrives while a drawing is in progress. The layers go from
// back to front into a bitmap, and one copy brings them to the screen, so the half-built picture
// is never seen.
void DISPMETA::SHOW_META(HDC dc) {
  if (In_Show_Meta) return;
  In_Show_Meta = true;
  const SIZE area = area_size(), pg = page_size();
  {
    // An area of no width or height still asks for a bitmap of at least 1 x 1.
    OffScreen off(dc, std::max<int>(1, area.cx), std::max<int>(1, area.cy));
    RECT all{0, 0, area.cx, area.cy};
    FillRect(off.dc(), &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    RECT shadow{offset_x_ + kShadow, offset_y_ + kShadow, offset_x_ + pg.cx + kShadow, offset_y_ + pg.cy + kShadow};
    FillRect(off.dc(), &shadow, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    RECT paper{offset_x_, offset_y_, offset_x_ + pg.cx, offset_y_ + pg.cy};
    FillRect(off.dc(), &paper, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The metafile is stretched to the paper's rectangle, and that is how the zoom reaches its
    // contents. Without a loaded page the sheet stays white.
    if (current_) PlayEnhMetaFile(off.dc(), current_, &paper);
    BitBlt(dc, 0, 0, area.cx, area.cy, off.dc(), 0, 0, SRCCOPY);
  }
  In_Show_Meta = false;
}

// Numbers past either end are brought back to the first or last page, so the callers can pass
// page_ - 1 or page_ + 1 unchecked. The new page starts at its top left corner, even when it is
// the same page again.
void DISPMETA::GO_PAGE(int n, bool lFromIndex) {
  n = std::clamp(n, 1, std::max(1, pages()));
  page_ = n;
  offset_x_ = offset_y_ = 0;
  if (current_) DeleteEnhMetaFile(current_);
  // The old handle was released just above. After erase_files, or when the file cannot be opened,
  // current_ is null, which the drawing allows for.
  current_ = std::size_t(n) <= acMeta_File.size() ? GetEnhMetaFileA(acMeta_File[std::size_t(n - 1)].c_str()) : nullptr;
  update_title();
  redraw();
  if (oCheck) oCheck->_Checked(std::size_t(n) <= acPrintPage.size() && acPrintPage[std::size_t(n - 1)] == 1);
  // A page reached by other means need not be the one the selected index line points to, so the
  // selection is taken off.
  if (oMark && !lFromIndex) SendMessageA(oMark->hWnd, LB_SETCURSEL, WPARAM(-1), 0);
}

void DISPMETA::ZOOM(double delta) {
  zoom_ = std::max(kMinZoom, zoom_ + delta);
  // The page's size has just changed, and an offset that was allowed before may now lie beyond the
  // new limit.
  clamp_offsets();
  update_title();
  redraw();
}

// A negative delta moves the page up and so shows what lies further down; SCROLL_H does the same
// sideways.
void DISPMETA::SCROLL_V(int delta) {
  offset_y_ += delta;
  clamp_offsets();
  redraw();
}

void DISPMETA::SCROLL_H(int delta) {
  offset_x_ += delta;
  clamp_offsets();
  redraw();
}

void DISPMETA::EXPAND() {
  ui::MDIFrame* f = ui::frame();
  // Without an MDI frame the window's own parent gives the size to fill.
  HWND client = f ? f->hMDIClient : GetParent(hwnd);
  RECT r{};
  GetClientRect(client, &r);
  MoveWindow(hwnd, 0, 0, r.right, r.bottom, TRUE);
  layout();
}

void DISPMETA::layout() {
  if (!drawing_area()) return;
  RECT client{}, area{};
  GetClientRect(hwnd, &client);
  GetWindowRect(drawing_area(), &area);
  // GetWindowRect answers in screen coordinates, while MoveWindow places a child in its parent's
  // client area. The 2 counts the rectangle's corners as points.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&area), 2);
  HWND v = GetDlgItem(hwnd, kVBar), hb = GetDlgItem(hwnd, kHBar);
  RECT vr{}, hr{};
  GetWindowRect(v, &vr);
  GetWindowRect(hb, &hr);
  const int bar_w = vr.right - vr.left, bar_h = hr.bottom - hr.top;
  // The top left corner stays, and the area takes what the bar and a margin of 4 leave. With a
  // client 800 wide, the area at 10 and a bar of 16, w is 770; the bar then runs from 782 to 798,
  // with 2 pixels free on both sides.
  const int w = std::max<int>(1, client.right - area.left - bar_w - 4);
  const int h = std::max<int>(1, client.bottom - area.top - bar_h - 4);
  MoveWindow(drawing_area(), area.left, area.top, w, h, TRUE);
  MoveWindow(v, area.left + w + 2, area.top, bar_w, h, TRUE);
  MoveWindow(hb, area.left, area.top + h + 2, w, bar_h, TRUE);
  clamp_offsets();
  redraw();
}

void DISPMETA::TICK(bool lOn) {
  // After erase_files there are no ticks left, while page_ keeps its number.
  if (std::size_t(page_) > acPrintPage.size()) return;
  acPrintPage[std::size_t(page_ - 1)] = lOn ? 1 : 0;
  const auto ticked = std::count(acPrintPage.begin(), acPrintPage.end(), 1);
  SetDlgItemTextA(hwnd, kTicked, std::to_string(ticked).c_str());
}

// Clears the ticks, not the pages: these stay in the preview and on disk.
void DISPMETA::DISCARD_TICKS() {
  std::fill(acPrintPage.begin(), acPrintPage.end(), 0);
  if (oCheck) oCheck->_Checked(false);
  SetDlgItemTextA(hwnd, kTicked, "0");
}

// Ticks 1, 0, 1 give "1,3", numbered from 1. PRINT_PAGES hands this to the setup dialog, and with
// no ticks it is empty.
std::string DISPMETA::ticked_pages() const {
  std::string list;
  for (std::size_t i = 0; i < acPrintPage.size(); ++i) {
    if (acPrintPage[i] != 1) continue;
    if (!list.empty()) list += ",";
    list += std::to_string(i + 1);
  }
  return list;
}

void DISPMETA::PRINT_CURRENT() {
  PrinterFunction p(hwnd);
  if (!SETUPPPRV(p, 1)) return;
  p.T_Print = "PRINTER";
  p.ORIENTACION(Orient);
  if (!p.START_DOC("Pagina " + xb::transform(xb::Value(page_), "9,999"))) return;
  // Paginas is set to one less than the page before START_PAGE, so page 5 starts from 4;
  // PRINT_PAGES does the same for the pages of its list.
  p.Paginas = page_ - 1;
  p.START_PAGE();
  p.PLAY_META(acMeta_File[std::size_t(page_ - 1)], nPWidth, nPHeight);
  p.RESETPRINT();
}

void DISPMETA::PRINT_PAGES() {
  PrinterFunction p(hwnd);
  const auto choice = SETUPPPV2(p, 1, ticked_pages());
  if (!choice) return;
  std::vector<int> list;
  // No choice at all means the user backed out; a choice with an empty list means the whole
  // document.
  if (choice->pages.empty()) {
    for (int n = 1; n <= pages(); ++n) list.push_back(n);
  } else {
    // Items that are not page numbers are passed over.
    std::stringstream items(choice->pages);
    std::string item;
    while (std::getline(items, item, ',')) {
      const auto b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
      if (b == std::string::npos) continue;
      item = item.substr(b, e - b + 1);
      // A range such as "3-5" is passed over as well, since the dash is no digit. The limit of 6
      // digits keeps stoi within an int. Order and repeats are kept: "3,1,3" prints page 3 twice,
      // with page 1 in between.
      if (item.find_first_not_of("0123456789") != std::string::npos || item.size() > 6) continue;
      const int n = std::stoi(item);
      if (n >= 1 && n <= pages()) list.push_back(n);
    }
  }
  p.T_Print = "PRINTER";
  p.ORIENTACION(Orient);
  if (!p.START_DOC("Paginas")) return;
  for (int n : list) {
    p.Paginas = n - 1;
    p.START_PAGE();
    p.PLAY_META(acMeta_File[std::size_t(n - 1)], nPWidth, nPHeight);
    p.END_PAGE(false);
  }
  p.RESETPRINT(true);
  // Loads and draws the current page afresh, which also takes it back to its top left corner.
  GO_PAGE(page_);
}

LRESULT DISPMETA::DrawProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (nMsg) {
    case WM_PAINT: {
      wb::PaintScope paint(h);
      SHOW_META(paint.dc());
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased: SHOW_META covers the whole area, and an erase before it
      // would flicker.
      return 1;
    case WM_LBUTTONUP:
      ZOOM(-kClickZoom);
      return 0;
    case WM_RBUTTONUP:
      ZOOM(kClickZoom);
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
      // Answering 1 keeps Windows from putting the window class's own cursor back.
      return 1;
  }
  return ui::pass_on(nIndex, h, nMsg, wParam, lParam);
}

// Subclassed for WM_KEYDOWN alone, so wParam is a key code here; with further messages in that
// list, the switch would misread theirs. Keys it does not use go on to the control.
LRESULT DISPMETA::KeyProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case VK_DOWN: SCROLL_V(-kLineStep); return 0;
    case VK_UP: SCROLL_V(kLineStep); return 0;
    case VK_RIGHT: SCROLL_H(-kLineStep); return 0;
    case VK_LEFT: SCROLL_H(kLineStep); return 0;
    case VK_NEXT: GO_PAGE(page_ + 1); return 0;
    case VK_PRIOR: GO_PAGE(page_ - 1); return 0;
  }
  return ui::pass_on(nIndex, h, nMsg, wParam, lParam);
}

LRESULT DISPMETA::DlgProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == kMsgWheelBack || nMsg == kMsgWheelForward) {
    SCROLL_V(nMsg == kMsgWheelBack ? -kLineStep : kLineStep);
    return 1;
  }
  if (nMsg == WM_VSCROLL || nMsg == WM_HSCROLL) {
    const bool vertical = nMsg == WM_VSCROLL;
    const SIZE area = area_size(), pg = page_size();
    const int extent = vertical ? pg.cy + kShadow - area.cy : pg.cx + kShadow - area.cx;
    // A reference, so that one switch moves whichever offset the message is about.
    int& offset = vertical ? offset_y_ : offset_x_;
    switch (LOWORD(wParam)) {
      case SB_LINEDOWN: offset -= kLineStep; break;
      case SB_LINEUP: offset += kLineStep; break;
      case SB_PAGEDOWN: offset -= kPageStep; break;
      case SB_PAGEUP: offset += kPageStep; break;
      case SB_TOP: offset = 0; break;
      case SB_THUMBTRACK:
      // Turns the thumb's percentage back into pixels, the reverse of set_bars: 50 with 300 pixels
      // to scroll gives -150. A page that fits stays at 0.
      case SB_THUMBPOSITION: offset = extent > 0 ? -int(HIWORD(wParam)) * extent / 100 : 0; break;
      default: return 0;
    }
    clamp_offsets();
    redraw();
    return 0;
  }
  const std::int32_t result = WDIAG::DlgProc(h, nMsg, wParam, lParam);
  // The base class handles the new size first. WM_SIZE can also arrive before the drawing area
  // exists, and then there is nothing to lay out.
  if (nMsg == WM_SIZE && drawing_area()) layout();
  return result;
}

PreviewOpener install_preview() {
  return set_preview_opener([](PreviewPages pages) {
    // Previews closed since the last one are gone for good.
    std::erase_if(previews(), [](const auto& p) { return !p->hwnd || !IsWindow(p->hwnd); });
    auto preview = std::make_unique<DISPMETA>(std::move(pages));
    // If the window cannot open, the object is destroyed here, and its page files are deleted with
    // it.
    if (preview->NEW()) previews().push_back(std::move(preview));
  });
}

// The pointers are lent: the list still owns the previews, and one closed later is destroyed when
// another preview opens.
std::vector<DISPMETA*> open_previews() {
  std::vector<DISPMETA*> open;
  for (const auto& p : previews()) {
    if (p->hwnd && IsWindow(p->hwnd)) open.push_back(p.get());
  }
  return open;
}

}  // namespace prn
