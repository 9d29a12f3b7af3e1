/*
 * Paints the face of a push button into a device context the caller supplies, in one of four
 * colour schemes that both face painters look up in the same table. Each face painter clears the
 * whole rectangle to the dialog colour, then lays the gradient, the edges and the shadow over it,
 * and writes the caption last. Later steps overwrite pixels of earlier ones, so their order
 * matters. The focus frame is a separate step to be drawn over a finished face, and its insets
 * match the face with the five-pixel shadow.
 */
#include "core/ui/button_paint.h"

#include <algorithm>

#include "core/framework/gdi.h"
#include "core/winbridge/gdi_scopes.h"

namespace ui {

namespace {

struct Rgb {
  int r, g, b;
  // Sums may leave the byte range and are clamped only here; RGB keeps just the low byte, so an
  // unclamped 260 would turn into 4.
  COLORREF ref() const { return RGB(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)); }
};

struct Scheme {
  Rgb top;
  Rgb (*gradient)(int line);  // line 0 to 14
  Rgb corner;
  Rgb side;
  Rgb bottom;
  // Grey level of the shadow line next to the face; each further line is 12 lighter, so 173 gives
  // 173, 185, 197.
  int shadow_base;
  // What the two outermost pixel pairs of a gradient line gain: the outer pair, the next pair.
  Rgb outer, inner;
};

// The tables are built on the first call and live until the program ends, so the reference may be
// kept. Blue also serves a value outside the enumeration.
const Scheme& scheme_of(ButtonScheme s) {
  static const Scheme blue{{101, 146, 216}, [](int i) { return Rgb{215 - 4 * i, 233 - 4 * i, 255}; },
                           {38, 113, 219},  {101, 146, 216}, {101, 146, 216}, 173,
                           {20, 20, 0},     {10, 10, 0}};
  static const Scheme green{{140, 186, 95}, [](int i) { return Rgb{220 - 4 * i, 234 - 4 * i, 206 - 4 * i}; },
                            {167, 202, 132}, {140, 186, 95}, {136, 183, 89}, 173,
                            {20, 20, 0},     {10, 10, 0}};
  static const Scheme orange{{220, 154, 95}, [](int i) { return Rgb{255 - 3 * i, 220 - 3 * i, 198 - 3 * i}; },
                             {222, 160, 105}, {220, 154, 95}, {220, 154, 95}, 173,
                             {0, 20, 20},     {0, 10, 10}};
  static const Scheme grey{{240, 240, 240}, [](int i) { return Rgb{240 - 4 * i, 240 - 4 * i, 240 - 4 * i}; },
                           {210, 210, 210}, {165, 165, 165}, {165, 165, 165}, 192,
                           {10, 10, 10},    {5, 5, 5}};
  switch (s) {
    case ButtonScheme::Green: return green;
    case ButtonScheme::Orange: return orange;
    case ButtonScheme::Grey: return grey;
    case ButtonScheme::Blue: break;
  }
  return blue;
}

Rgb plus(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

// A horizontal line from x0 to x1 inclusive.
void hline(HDC dc, int x0, int x1, int y, COLORREF c) {
  for (int x = x0; x <= x1; ++x) SetPixelV(dc, x, y, c);
}

}  // namespace

void paint_button_face(HDC dc, int width, int height, int y0, ButtonScheme which,
                       const std::string& text, HFONT font) {
  const Scheme& s = scheme_of(which);
  const int w = width - 5;  // room for the shadow
  RECT all{0, 0, width, height};
  // Also colours what no later step touches: the strip above y0, the rounded corners and the ends
  // of the shadow.
  FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
  // A button narrower than 13 pixels stays a plain background, without a caption.
  if (w < 8 || height - y0 < 4) return;

  hline(dc, 3, w - 3, y0, s.top.ref());
  Rgb last = s.gradient(0);
  for (int y = y0 + 1; y < height - 1; ++y) {
    const int line = y - (y0 + 1);
    if (line < 15) last = s.gradient(line);
    hline(dc, 1, w - 2, y, last.ref());
    if (line < 15) {
      const COLORREF outer = plus(last, s.outer).ref(), inner = plus(last, s.inner).ref();
      for (int x : {1, 2, w - 3, w - 2}) SetPixelV(dc, x, y, outer);
      for (int x : {3, 4, w - 5, w - 4}) SetPixelV(dc, x, y, inner);
    }
  }
  for (int y = y0 + 2; y < height - 1; ++y) {
    SetPixelV(dc, 0, y, s.side.ref());
    SetPixelV(dc, w - 1, y, s.side.ref());
  }
  hline(dc, 2, w - 3, height - 1, s.bottom.ref());
  const COLORREF corner = s.corner.ref();
  // The left corner's pixels are mirrored by w - 1 - x: with w = 75, x = 2 also sets 72.
  for (auto [x, y] : {std::pair{2, y0}, {3, y0}, {1, y0 + 1}, {2, y0 + 1}}) {
    SetPixelV(dc, x, y, corner);
    SetPixelV(dc, w - 1 - x, y, corner);
  }
  // The highlight must follow the gradient, whose first two lines it largely covers.
  hline(dc, 4, w - 4, y0 + 1, RGB(255, 255, 255));
  hline(dc, 3, w - 3, y0 + 2, RGB(255, 255, 255));
  for (int i = 0; i < 5; ++i) {
    const int g = std::min(255, s.shadow_base + 12 * i);
    // Each column starts one pixel lower than the one before, which slants the shadow's top.
    for (int y = y0 + 4 + i; y < height; ++y) SetPixelV(dc, w + i, y, RGB(g, g, g));
  }

  wb::Selected in_dc(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, which == ButtonScheme::Grey ? RGB(0xB4, 0xB4, 0xB4) : GetSysColor(COLOR_BTNTEXT));
  RECT box{0, y0, w, height};
  // Without DT_NOPREFIX an ampersand underlines the next character; a literal one must be doubled.
  DrawTextA(dc, text.c_str(), int(text.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void paint_button_fade(HDC dc, int width, int height, ButtonFade fade, ButtonScheme which,
                       const std::string& text, HFONT font) {
  constexpr int kShadow = 3;
  constexpr int kTexture = 6;  // how much darker every second line is
  const Scheme& s = scheme_of(which);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
  const int w = width - kShadow, h = height - kShadow;
  if (w < 4 || h < 4) return;
  const Rgb from = s.gradient(0), to = s.gradient(14);
  const bool across = fade == ButtonFade::Horizontal;
  const int lines = across ? w - 2 : h - 2;
  for (int i = 0; i < lines; ++i) {
    // Multiplies before dividing to keep integer precision: with 15 lines, blue's red at i = 7 is
    // 215 - 56 * 7 / 14 = 187, then 181 as an odd line.
    const auto mix = [&](int a, int b) { return a + (b - a) * i / std::max(1, lines - 1); };
    Rgb c{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
    if (i % 2) c = plus(c, {-kTexture, -kTexture, -kTexture});
    fw::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, c.ref()));
    // Declared after the pen so that the selection ends first; GDI does not delete a pen that is
    // still selected.
    wb::Selected in_dc(dc, pen.get());
    if (across) {
      MoveToEx(dc, 1 + i, 1, nullptr);
      // LineTo leaves out its end point, so the line stops at h - 2, inside the outline.
      LineTo(dc, 1 + i, h - 1);
    } else {
      MoveToEx(dc, 1, 1 + i, nullptr);
      LineTo(dc, w - 1, 1 + i);
    }
  }
  {
    fw::GdiObject<HPEN> outline(CreatePen(PS_SOLID, 1, s.side.ref()));
    wb::Selected pen(dc, outline.get());
    wb::Selected brush(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, w, h);
  }
  for (int i = 0; i < kShadow; ++i) {
    const int g = std::min(255, s.shadow_base + 12 * i);
    hline(dc, kShadow + i, w + i, h + i, RGB(g, g, g));
    for (int y = kShadow + i; y <= h + i; ++y) SetPixelV(dc, w + i, y, RGB(g, g, g));
  }

  wb::Selected in_dc(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, which == ButtonScheme::Grey ? RGB(0xB4, 0xB4, 0xB4) : GetSysColor(COLOR_BTNTEXT));
  RECT box{0, 0, w, h};
  DrawTextA(dc, text.c_str(), int(text.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void paint_button_focus(HDC dc, int width, int height, int y0) {
  fw::GdiObject<HPEN> pen(CreatePen(PS_DOT, 1, RGB(0x96, 0x96, 0x96)));
  wb::Selected pen_in_dc(dc, pen.get());
  wb::Selected brush(dc, GetStockObject(NULL_BRUSH));
  // Rectangle excludes its right and bottom edges, hence the + 1: at width 80 the frame runs from
  // x = 3 to 71, equally far from both sides of the 75-pixel face.
  Rectangle(dc, 3, y0 + 2, width - 5 - 4 + 1, height - 2 + 1);
}

}  // namespace ui
