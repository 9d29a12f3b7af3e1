/*
 * Turns the columns a window declared into the descriptors the grid engine draws from, and edits
 * the list they come from. AGREGARCOL wraps a field or a callback into a WBCOLUMN whose block
 * yields the cell's value. configure_columns then runs each block once on the table's current
 * record, because a column's type and width can depend on the value found there.
 */
#include "core/ui/grid/wbrowse.h"

#include <algorithm>

#include "core/ui/grid/column_expression.h"
#include "platform/dbf/workarea.h"

namespace ui {

namespace {

constexpr char kNoPictureWidth[] = "XXXXXXXXXX";
constexpr char kDateWidth[] = "XXXXXXXX";
constexpr char kNumberWidth[] = "999,999,999.99";
constexpr char kPictureColumnWidth[] = "XX";

// Spaces around the text are ignored, those inside are not: " -12.50 " passes, while "1 000",
// "1,000" and a blank text do not.
bool holds_number(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const auto last = text.find_last_not_of(' ');
  return std::all_of(text.begin() + long(first), text.begin() + long(last) + 1,
                     [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; });
}

// The picture a column is measured by: its own, ten "X" without one, or for an empty picture one
// made from the current value.
std::string width_picture(const WBCOLUMN& col, const xb::Value& value) {
  if (!col.wbPicture) return kNoPictureWidth;
  if (!col.wbPicture->empty() || col.wbSpecial) return *col.wbPicture;
  if (value.is_text()) return std::string(value.text().size(), 'X');
  if (value.is_date()) return kDateWidth;
  if (value.is_number()) return kNumberWidth;
  return "";
}

}  // namespace

std::vector<grid::ColumnDesc> configure_columns(const std::vector<WBCOLUMN>& cols, dbf::Table* table,
                                                const CharWidth& width) {
  std::vector<grid::ColumnDesc> out;
  for (const WBCOLUMN& col : cols) {
    grid::ColumnDesc d;
    d.value = col.wbBlock;
    d.title = col.wbHeading;
    d.field = col.wbCargo;
    d.picture = col.wbPicture.value_or("");
    d.text_colour = col.wbFGColor;
    d.background = col.wbBGColor;
    d.head_block = col.wbHeadBlock;
    const xb::Value value = col.wbBlock ? col.wbBlock(table) : xb::Value();
    std::string measure = width_picture(col, value);
    d.type = col.wbAlign == kAlignRight ? 'R' : 'B';
    const bool has_picture = col.wbPicture && !col.wbPicture->empty();
    // A callback's value overrides the alignment: a number is 'R' with a picture, else 'P' and two
    // characters wide. A text such as "12.50" is 'P' and measured by half its heading, so 9
    // characters give 4.
    if (col.wbSpecial && value.is_number()) {
      d.type = has_picture ? 'R' : 'P';
      if (!has_picture) measure = kPictureColumnWidth;
    } else if (col.wbSpecial && value.is_text() && holds_number(value.text())) {
      d.type = 'P';
      measure = std::string(std::max<std::size_t>(2, col.wbHeading.size() / 2), 'X');
    }
    // Comes last so that it undoes the cases above: finished text is measured by its picture
    // again, even when it looks like a number.
    if (col.wbTSBlock) {
      d.type = 'R';
      measure = width_picture(col, value);
    }
    d.width = width(int(measure.size())) + 10;
    out.push_back(std::move(d));
  }
  return out;
}

void WBROWSE::INSCOLUMN(int n, WBCOLUMN col) {
  // Positions out of range are pulled in: with 3 columns, n = 0 inserts at the front and n = 9
  // appends.
  const std::size_t at = std::min(std::size_t(std::max(n, 1) - 1), wbCols.size());
  wbCols.insert(wbCols.begin() + long(at), std::move(col));
}

void WBROWSE::DELCOLUMN(int n) {
  // A position outside the list is ignored here, whereas GETCOLUMN and MODCOLUMN throw.
  if (n >= 1 && n <= COLCOUNT()) wbCols.erase(wbCols.begin() + (n - 1));
}

void AGREGARCOL(WBROWSE& grid, dbf::Table& table, const std::string& heading, const std::string& field,
                const std::optional<std::string>& picture, grid::ValueBlock callback, std::optional<int> align,
                bool text_block) {
  WBCOLUMN col;
  if (callback) {
    col.wbBlock = std::move(callback);
    col.wbSpecial = true;
    col.wbTSBlock = text_block;
  } else {
    // The field of this table, whichever table the grid shows (a related one, for example).
    const xb::Block block =
        grid::COMPILE(grid::ANALIZA(grid::field_expression(field, table), picture.value_or("")), table);
    col.wbBlock = [block](dbf::Table*) { return block({}); };
  }
  col.wbHeading = heading;
  col.wbPicture = picture;
  col.wbCargo = field;
  if (align) col.wbAlign = *align;
  grid.ADDCOLUMN(std::move(col));
}

}  // namespace ui
