#include "core/ui/grid/refresh_picture.h"

#include <cmath>
#include <numbers>

#include "core/framework/gdi.h"
#include "core/winbridge/gdi_scopes.h"

namespace ui::grid {

HBITMAP load_refresh_picture(const std::string& program_folder) {
  const std::string path = program_folder + "BMP\\REFRESH.BMP";
  if (HANDLE h = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)) return HBITMAP(h);
  return make_refresh_picture();
}

// A three-quarter circle with an arrow head at its open end, drawn at every angle step as a
// short thick dot so that it reads at 16 pixels.
HBITMAP make_refresh_picture() {
  wb::WindowDC screen(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen.get(), kRefreshSize, kRefreshSize);
  wb::MemoryDC memory(screen.get(), bm);
  HDC dc = memory.get();
  RECT all{0, 0, kRefreshSize, kRefreshSize};
  {
    fw::GdiObject<HBRUSH> grey(CreateSolidBrush(kRefreshTransparent));
    FillRect(dc, &all, grey.get());
  }
  fw::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 2, kRefreshArrow));
  fw::GdiObject<HBRUSH> fill(CreateSolidBrush(kRefreshArrow));
  wb::Selected pen_in_dc(dc, pen.get());
  wb::Selected brush_in_dc(dc, fill.get());
  // The arc from 12 o'clock clockwise round to 9 o'clock.
  constexpr double kCentre = 7.5, kRadius = 5.0;
  auto at = [](double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return POINT{LONG(std::lround(kCentre + kRadius * std::sin(a))), LONG(std::lround(kCentre - kRadius * std::cos(a)))};
  };
  const POINT start = at(0);
  MoveToEx(dc, start.x, start.y, nullptr);
  for (int d = 15; d <= 270; d += 15) {
    const POINT p = at(d);
    LineTo(dc, p.x, p.y);
  }
  // The head at the open end (9 o'clock), pointing up towards the start.
  const POINT end = at(270);
  const POINT head[] = {{end.x - 3, end.y + 1}, {end.x + 3, end.y + 1}, {end.x, end.y - 3}};
  Polygon(dc, head, 3);
  return bm;
}

}  // namespace ui::grid
