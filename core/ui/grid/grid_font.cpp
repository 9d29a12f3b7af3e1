/*
 * Chooses and creates the grid's fonts and finds the one a user saved for a list. saved_font_key
 * builds the key, read_saved_font seeks it and splits the stored name into face and style, and
 * make_font turns the result into a GDI font. The user number travels as a window property that
 * child windows find through their parents.
 */
#include "core/ui/grid/grid_font.h"

#include <cmath>

#include "core/data/company.h"
#include "core/data/session.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace ui::grid {

namespace {

constexpr int kBold = 700;
constexpr std::size_t kDialogNameWidth = 20;
constexpr int kKeyNumberWidth = 4;
constexpr int kMostParents = 30;

std::string without_word(std::string text, const std::string& word) {
  // Searches from the start after each removal, so a word formed by joining the remains is removed
  // too.
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word)) text.erase(at, word.size());
  return text;
}

// Cuts longer text as well, so the key's parts keep their positions.
std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

}  // namespace

FontSpec standard_font_spec() {
  if (XGLOBAL_FONT_NAME) return {*XGLOBAL_FONT_NAME, double(XGLOBAL_FONT_SIZE)};
  return {kDefaultGridFace, kDefaultGridPoints};
}

HFONT make_font(const FontSpec& spec, HWND window) {
  // The negative sign asks GDI for character height, not cell height: 9 points at 96 dpi give -12.
  // The caller owns the font and must delete it.
  const int height = -int(spec.points * GetDeviceCaps(wb::WindowDC(window).get(), LOGPIXELSY) / 72);
  return CreateFontA(height, 0, 0, 0, spec.bold ? kBold : FW_NORMAL, spec.italic ? TRUE : FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, spec.face.c_str());
}

FontSpec saved_font_spec(const std::string& t_font, double t_size) {
  FontSpec spec;
  // "Arial BOLD" gives the face "Arial" in bold; only capitals count as style words.
  spec.bold = t_font.find("BOLD") != std::string::npos;
  spec.italic = t_font.find("ITALIC") != std::string::npos;
  spec.face = xb::alltrim(without_word(without_word(t_font, "BOLD"), "ITALIC"));
  spec.points = t_size;
  return spec;
}

std::string saved_font_key(const std::string& company, const std::string& dialog, int user, int list_id) {
  return data::company_key(company) + padded(dialog, kDialogNameWidth) + xb::str(double(user), kKeyNumberWidth) +
         xb::str(double(list_id), kKeyNumberWidth);
}

std::optional<FontSpec> read_saved_font(dbf::Table& f_browse, const std::string& key) {
  // The seek also moves the table to the record found, from which the two fields are then read.
  if (!f_browse.seek(xb::Value(key))) return std::nullopt;
  const xb::Value face = f_browse.get("T_FONT"), size = f_browse.get("T_SIZE");
  return saved_font_spec(face.is_text() ? face.text() : "", size.is_number() ? size.number() : 0);
}

// The property holds the user number plus one: a window without it reads as 0.
void set_window_user(HWND window, int user) {
  SetPropA(window, kUserProperty, reinterpret_cast<HANDLE>(INT_PTR(user) + 1));
}

int window_user(HWND window) {
  // Looks at the window itself and up to 30 parents; -1 means none of them carries a user.
  for (int i = 0; window && i <= kMostParents; ++i, window = GetParent(window)) {
    if (HANDLE h = GetPropA(window, kUserProperty)) return int(reinterpret_cast<INT_PTR>(h) - 1);
  }
  return -1;
}

}  // namespace ui::grid
