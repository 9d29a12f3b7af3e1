// The face of the library's owner-drawn push buttons: a rounded box with a 15-line gradient, a
// white highlight and a shadow on the right, in one of four colour schemes.
#pragma once

#include <string>

#include "core/ui/wdialog.h"
#include "platform/win32/windows.h"

namespace ui {

// Draws the face into dc over a button of the given size; the face starts at y0 and leaves
// five pixels on the right for the shadow. The text goes centred on one line in `font`.
void paint_button_face(HDC dc, int width, int height, int y0, ButtonScheme scheme,
                       const std::string& text, HFONT font);

// The dotted focus frame.
void paint_button_focus(HDC dc, int width, int height, int y0);

}  // namespace ui
