// The state of a tabbed WDIAG: the combined template, the pages with their controls, the tab
// font and colours. Only the window base uses it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/framework/gdi.h"
#include "core/ui/templates.h"
#include "core/ui/wdiag.h"

namespace ui {

inline constexpr int kTabHeight = 20;
inline constexpr int kActiveTabRise = 5;  // the active tab stands this much taller

struct WDIAG::TabPages {
  struct Control {
    int id;
    bool visible;  // visible in its template
  };
  struct Page {
    std::string caption;
    std::optional<COLORREF> colour;  // none: the button face
    std::vector<Control> controls;
  };
  DlgTemplate aTemplate;  // the main template with every page's controls appended
  std::string main_dialog;
  int frame_id = 0;
  std::string font_face;
  int font_size = 8;
  int width = 100;
  std::vector<Page> pages;
  int active = 0;  // from 1; 0 none
  HWND notify = nullptr;
  UINT notify_msg = 0;
  fw::GdiObject<HFONT> font;
};

}  // namespace ui
