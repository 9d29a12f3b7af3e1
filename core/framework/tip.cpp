/*
 * Shows a line of text in a popup that is painted directly rather than on WM_PAINT. Init creates
 * the window and hands over to MoveTip, which measures the text, puts the old screen area back,
 * moves the window, saves the area under it and paints. That order matters: the backup belongs to
 * one position and must be taken before the tip is drawn. The window class and a zero-sized owner
 * window are shared by all tips.
 */
#include "core/framework/tip.h"

#include "core/winbridge/callbacks.h"
#include "core/winbridge/drawing.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/winbridge/handles.h"
#include "core/winbridge/placement.h"

namespace fw {

namespace {

bool tip_class_latch = false;
HWND tip_owner = nullptr;

using wb::num;

}  // namespace

// Asking also claims the registration: a caller that gets false and does not register leaves
// register_tip_class returning early from then on.
bool GET_LREGISTER() {
  const bool previous = tip_class_latch;
  tip_class_latch = true;
  return previous;
}

void register_tip_class(HINSTANCE inst) {
  if (GET_LREGISTER()) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = &DefWindowProcA;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  // A system colour serves as class brush when given as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1);
  wc.lpszClassName = kTipClass;
  RegisterClassA(&wc);
}

void paint_tip_box(HDC dc, int top, int cx, int cy) {
  GdiObject<HBRUSH> fill(CreateSolidBrush(GetSysColor(COLOR_INFOBK)));
  GdiObject<HPEN> light(CreatePen(PS_SOLID, 1, RGB(0xC0, 0xC0, 0x00)));
  GdiObject<HPEN> dark(CreatePen(PS_SOLID, 1, RGB(0x20, 0x20, 0x00)));
  wb::Selected brush(dc, fill.get());
  wb::Selected pen(dc, light.get());
  const int right = cx - 1, bottom = cy - 1;
  // Rectangle leaves out its right and bottom edge, hence the + 1: with cx 50 the outline's last
  // column is 49.
  Rectangle(dc, 0, top, right + 1, bottom + 1);
  SelectObject(dc, dark.get());
  MoveToEx(dc, right, top, nullptr);
  LineTo(dc, right, bottom);
  // LineTo omits its end point, so -1 is needed to colour column 0.
  LineTo(dc, -1, bottom);
}

ScreenBackup::ScreenBackup() {
  dc_ = CreateCompatibleDC(wb::WindowDC(nullptr).get());
}

// restore also takes the bitmap out of dc_, which has to happen before the context is deleted.
ScreenBackup::~ScreenBackup() {
  restore();
  DeleteDC(dc_);
}

void ScreenBackup::save(HWND hWnd, int cx, int cy) {
  restore();
  wb::WindowDC screen(nullptr);
  bitmap_.reset(CreateCompatibleBitmap(screen.get(), cx, cy));
  old_ = SelectObject(dc_, bitmap_.get());
  GetWindowRect(hWnd, &where_);
  where_.right = where_.left + cx;
  where_.bottom = where_.top + cy;
  BitBlt(dc_, 0, 0, cx, cy, screen.get(), where_.left, where_.top, SRCCOPY);
}

// The bitmap doubles as the mark that something is saved; resetting it makes a second call do
// nothing.
void ScreenBackup::restore() {
  if (!bitmap_.get()) return;
  BitBlt(wb::WindowDC(nullptr).get(), where_.left, where_.top, where_.right - where_.left, where_.bottom - where_.top,
         dc_, 0, 0, SRCCOPY);
  // GDI does not delete a bitmap that is still selected, so the old one goes back first.
  SelectObject(dc_, old_);
  bitmap_.reset();
}

// The window goes before the members do, so backup_ puts the screen back once the tip is no longer
// on it.
QZ_Tip::~QZ_Tip() {
  if (hWnd && IsWindow(hWnd)) DestroyWindow(hWnd);
}

bool QZ_Tip::Init(const std::string& text, int x0, int y0, int look) {
  nLook = look;
  cx = cy = 0;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &aScreen, 0);
  register_tip_class(inst);
  if (!tip_owner || !IsWindow(tip_owner)) {
    tip_owner = CreateWindowExA(0, kTipClass, "", WS_POPUP, -100, -100, 0, 0, nullptr, nullptr, inst, nullptr);
  }
  hWnd = CreateWindowExA(WS_EX_TOOLWINDOW, kTipClass, "", WS_POPUP, -100, -100, 0, 0, tip_owner,
                         nullptr, inst, nullptr);
  if (!hWnd) return false;
  wb::SUBCLASSWINDOW(num(hWnd), xb::Value(xb::Block([](const xb::Args& a) -> xb::Value {
                       const auto msg = wb::to_uint32(a[1]);
                       // Skipping the default erase keeps the class brush from filling the corners
                       // outside the rounded outline.
                       if (msg == WM_ERASEBKGND) return 0;
                       return msg == WM_DESTROY ? 1 : wb::CALLWINDOWPROC(1, wb::to_handle(a[0]), msg, wb::to_wparam(a[2]), wb::to_lparam(a[3]));
                     })),
                     xb::Value::new_array({int(WM_ERASEBKGND), int(WM_DESTROY)}));
  InitFont();
  // MoveTip compares with these values, so an empty text at (0, 0) counts as no change and nothing
  // is painted.
  x = y = 0;
  cText.clear();
  ShowWindow(hWnd, SW_SHOWNOACTIVATE);
  MoveTip(text, x0, y0);
  return true;
}

void QZ_Tip::InitFont() { hFont.reset(framework_font()); }

void QZ_Tip::MoveTip(const std::string& text, int nx, int ny) {
  const bool blank_old = cText.find_first_not_of(' ') == std::string::npos;
  const bool blank_new = text.find_first_not_of(' ') == std::string::npos;
  // A tip parked at (-100, -100) with blank text that is sent to y -100 with blank text again
  // needs no work.
  if (x + y == -200 && y + ny == -200 && blank_old && blank_new) return;
  if (!IsWindow(hWnd)) return;
  const bool moved = nx != x || ny != y;
  const bool retexted = text != cText;
  x = nx;
  y = ny;
  // Only a new text changes the size; a plain move reuses it. A text of 60 x 13 gives a window of
  // 67 x 17.
  if (retexted) {
    const SIZE s = text_extent(hWnd, hFont.get(), text);
    Tcx = s.cx;
    Tcy = s.cy;
    cx = Tcx + 7;
    cy = Tcy + 4;
  }
  if (!moved && !retexted) return;
  cText = text;
  // Must come before the move and also when hiding, since the saved area belongs to the old
  // position.
  backup_.restore();
  wb::SETMULTIWINCLIPPOS(num(hWnd), 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOREDRAW, xb::Value(y < 0 ? 1 : 2));
  if (y < 0) {
    ShowWindow(hWnd, SW_HIDE);
    return;
  }
  if (!IsWindowVisible(hWnd)) ShowWindow(hWnd, SW_SHOWNOACTIVATE);
  // The screen under the tip, so that the shaped outline can be drawn over it.
  backup_.save(hWnd, cx, cy);
  OnPaint(wb::WindowDC(hWnd).get());
}

void QZ_Tip::OnPaint(HDC dc) {
  GdiObject<HBRUSH> fill(CreateSolidBrush(GetSysColor(COLOR_INFOBK)));
  GdiObject<HPEN> light(CreatePen(PS_SOLID, 1, RGB(0xC0, 0xC0, 0x00)));
  GdiObject<HPEN> dark(CreatePen(PS_SOLID, 1, RGB(0x20, 0x20, 0x00)));
  wb::Selected brush(dc, fill.get());
  wb::Selected pen(dc, light.get());
  wb::Selected font(dc, hFont.get());
  SetBkMode(dc, TRANSPARENT);
  // For a text of 60 x 13 this gives top 0, right 66 and bottom 16, with the text drawn at (3, 2).
  const int top = cy - 4 - Tcy, right = cx - 1, bottom = cy - 1;
  // Bit 1 wins when both are set; with neither, only the text is drawn.
  if (nLook & 1) {
    paint_tip_box(dc, top, cx, cy);
  } else if (nLook & 2) {
    const POINT outline[] = {{4, top},           {right - 4, top},    {right - 3, top + 1}, {right - 2, top + 2},
                             {right - 1, top + 3}, {right - 1, top + 4}, {right, top + 4},   {right, bottom - 4},
                             {right - 1, bottom - 3}, {right - 2, bottom - 2}, {right - 3, bottom - 1}, {right - 4, bottom},
                             {4, bottom},        {3, bottom - 1},     {2, bottom - 2},     {1, bottom - 3},
                             {0, bottom - 4},    {0, top + 4},        {1, top + 3},        {2, top + 2},
                             {3, top + 1}};
    Polygon(dc, outline, int(std::size(outline)));
    SelectObject(dc, dark.get());
    // The 7 points from index 6 run down the right edge, round the lower right corner and along
    // the bottom to x 4; adding a point to the outline shifts them.
    Polyline(dc, outline + 6, 7);
  }
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  TextOutA(dc, 3, cy - 2 - Tcy, cText.c_str(), int(cText.size()));
}

}  // namespace fw
