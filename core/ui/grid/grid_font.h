// The grid's fonts: its own font for the rows and titles (the session's global font, or a small
// Times New Roman), and a user's saved grid font, one row of table F_BROWSE per company,
// dialog, user and list.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/windows.h"

namespace dbf {
class Table;
}

namespace ui::grid {

inline constexpr char kDefaultGridFace[] = "Times New Roman";
inline constexpr double kDefaultGridPoints = 8.5;

struct FontSpec {
  std::string face;
  double points = 0;
  bool bold = false;
  bool italic = false;
};

// The session's global font, else the default face and size.
FontSpec standard_font_spec();
// The font at its size on the screen of `window`; the caller deletes it.
HFONT make_font(const FontSpec& spec, HWND window);

// A saved T_FONT ("Arial BOLD ITALIC") and T_SIZE: the face without the words BOLD and ITALIC.
FontSpec saved_font_spec(const std::string& t_font, double t_size);
// The key of order F_BROWSE: company, the dialog's name padded to 20, the user number and the
// list's control id, each as STR of width 4.
std::string saved_font_key(const std::string& company, const std::string& dialog, int user, int list_id);
// The saved font of that key, none when the table holds no row for it.
std::optional<FontSpec> read_saved_font(dbf::Table& f_browse, const std::string& key);

// The user a window works for: the first of the window and its parents (at most 30 of them)
// that names one; -1 when none does.
inline constexpr char kUserProperty[] = "QZ_USER";
void set_window_user(HWND window, int user);
int window_user(HWND window);

}  // namespace ui::grid
