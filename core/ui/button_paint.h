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

// The two other looks: a face that fades from the scheme's first gradient colour to its last
// across the button (Horizontal, left to right) or down it (Vertical), every second line a
// shade darker, with a three-pixel shadow right and below. Drawn line by line, never cached.
enum class ButtonFade { Horizontal, Vertical };
void paint_button_fade(HDC dc, int width, int height, ButtonFade fade, ButtonScheme scheme,
                       const std::string& text, HFONT font);

// The dotted focus frame.
void paint_button_focus(HDC dc, int width, int height, int y0);

}  // namespace ui
