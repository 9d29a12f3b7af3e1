#pragma once
// The cheque form of a bank account, kept in its CUEN_LIB row: fourteen elements, each a box
// (P_xx_X, P_xx_Y left and top, S_xx_X, S_xx_Y width and height, in pixels of the designer's
// client area; a height of 0 means no stored place), the font sizes of their groups, the paper
// and the formatting switches. The fields a layout copy carries are listed here once.

#include <array>
#include <string>
#include <vector>

#include "platform/dbf/workarea.h"

namespace masters {

// One element of the form: its field code, the designer's edit (id and text) and the label of
// the test print (empty: not printed there).
struct LayoutElement {
  const char* code;
  int control;
  const char* shown;
  const char* test_label;
};
inline constexpr std::size_t kLayoutElementCount = 14;
const std::array<LayoutElement, kLayoutElementCount>& layout_elements();
// The element of that code ("NOM", "DS2", ...).
const LayoutElement& layout_element(const std::string& code);

// A stored box.
struct LayoutBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool placed() const { return height != 0; }
  bool operator==(const LayoutBox&) const = default;
};
// The field names of an element's box: "P_NOM_X", "P_NOM_Y", "S_NOM_X", "S_NOM_Y".
std::array<std::string, 4> layout_box_fields(const std::string& code);
// The box of an element in the account row the table stands on.
LayoutBox layout_box(const dbf::Table& cuen_lib, const std::string& code);

// The fields of the dialog "Otros Parámetros de Impresión" besides P_FAC, numbers then texts.
const std::vector<std::string>& layout_number_fields();
const std::vector<std::string>& layout_text_fields();
// Every field a layout copy writes: the paper, the switches, the fonts, the texts, P_FAC, the
// boxes of all elements and S_WND_X/S_WND_Y. The account's own data (printer code, voucher and
// no-print flags, links, series, balance) is not among them.
const std::vector<std::string>& layout_copy_fields();

}  // namespace masters
