// The refresh picture above the nub column: "REFRESH.BMP" of the program's picture folder, or,
// where the folder holds none, the grid's own: a round arrow on the transparent grey.
#pragma once

#include <string>

#include "platform/win32/windows.h"

namespace ui::grid {

// The colour of the picture that lets the header show through.
inline constexpr COLORREF kRefreshTransparent = RGB(191, 191, 191);
// The arrow of the grid's own picture.
inline constexpr COLORREF kRefreshArrow = RGB(0, 128, 0);
inline constexpr int kRefreshSize = 16;
// The nub must be this wide for the picture to show.
inline constexpr int kRefreshNarrowestNub = 14;

// "BMP\REFRESH.BMP" beside the program, loaded; else the grid's own picture. The caller deletes it.
HBITMAP load_refresh_picture(const std::string& program_folder);
// The grid's own picture, kRefreshSize square.
HBITMAP make_refresh_picture();

}  // namespace ui::grid
