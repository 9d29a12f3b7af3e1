#include "core/ui/browse/browse_window.h"

#include <algorithm>

#include "core/data/tables.h"
#include "core/framework/app.h"
#include "core/framework/errlog.h"
#include "core/framework/gdi.h"
#include "core/ui/grid/row_text.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/error.h"

namespace ui {

namespace {

constexpr int kRowTextInset = 4;  // the row is this much higher than the font's "W"
constexpr int kNubInset = 4;      // the nub is this much wider than ">"

// What a cell may not carry into the list: character 0 goes, a tab becomes a blank. Whether it
// had to change.
bool clean_cell(std::string& text) {
  bool changed = false;
  const auto zero = std::remove(text.begin(), text.end(), '\0');
  if (zero != text.end()) {
    text.erase(zero, text.end());
    changed = true;
  }
  for (char& c : text) {
    if (c == '\t') c = ' ', changed = true;
  }
  return changed;
}

}  // namespace

QZ_BROWSE::QZ_BROWSE() { Show_Cursor = false; }

bool QZ_BROWSE::InitTable(fw::QZ_WDIALOG& owner, int nId, int nArea, std::vector<grid::ColumnDesc> columns,
                          const Options& options) {
  data_.BrowseTable(nArea);
  return init(owner, nId, std::move(columns), options);
}

bool QZ_BROWSE::InitArray(fw::QZ_WDIALOG& owner, int nId, const std::vector<std::vector<std::string>>& aArray,
                          bool lIndex, std::vector<grid::ColumnDesc> columns, const Options& options) {
  if (!data_.BrowseArray(aArray, lIndex)) return false;
  return init(owner, nId, std::move(columns), options);
}

bool QZ_BROWSE::init(fw::QZ_WDIALOG& owner, int nId, std::vector<grid::ColumnDesc> columns, const Options& options) {
  name_ = options.name.empty() ? std::string("QZ_BROWSE") : options.name;
  id_ = nId;
  dbf::Table* t = data::workspace().table(data_.Area());
  for (grid::ColumnDesc& c : columns) {
    if (!c.value && !c.field.empty()) {
      const std::string field = c.field;
      c.value = [field](dbf::Table* table) { return table->get(field); };
    }
    // The rows carry no cell colours.
    c.background = nullptr;
    c.text_colour = nullptr;
    if (std::string_view("BRPE").find(c.type) != std::string_view::npos && c.picture.empty()) c.picture = "@X";
  }
  // The sortable titles carry their mark; a click on one sorts by it.
  data_.aTitles.clear();
  for (const grid::ColumnDesc& c : columns) data_.aTitles.push_back(c.title);
  data_._Set_aColSort(options.col_sort);
  sort_column_ = options.col_sort.empty() ? 0 : options.col_sort.front().column;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    columns[i].title = data_.aTitles[i];
    const int initial = int(i) + 1;
    const bool sortable = std::any_of(options.col_sort.begin(), options.col_sort.end(),
                                      [initial](const fw::ColSort& d) { return d.column == initial; });
    if (sortable) columns[i].head_block = [this, initial] { SetIndexOrder(initial); };
  }

  KX_BROWSE::Options o;
  o.name = options.name;
  o.frozen = options.frozen;
  o.title_decorations = false;
  o.row_height = fw::oApp ? fw::oApp->nHoeBrZe : kBrowseRowHeight;
  o.nub_width = 0;
  if (const HFONT font = reinterpret_cast<HFONT>(SendMessageA(owner.hwnd, WM_GETFONT, 0, 0))) {
    o.row_height = std::max(kBrowseRowHeight, int(fw::text_extent(owner.hwnd, font, "W").cy) + kRowTextInset);
    o.nub_width = int(fw::text_extent(owner.hwnd, font, ">").cx) + kNubInset;
  }
  if (o.nub_width == 0) o.nub_width = int(fw::text_extent(owner.hwnd, HFONT(GetStockObject(SYSTEM_FONT)), ">").cx) + kNubInset;
  if (!Init(owner, nId, t, std::move(columns), o)) return false;
  mark_sort_column();
  update_scroll_bar();
  return true;
}

// The active sort column's title takes the sortable-title colour.
void QZ_BROWSE::mark_sort_column() {
  cols_with_index.clear();
  const auto& cols = columns();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (sort_column_ != 0 && cols[i].initial == sort_column_) cols_with_index.push_back(int(i) + 1);
  }
}

bool QZ_BROWSE::SetIndexOrder(int nColumn) {
  dbf::Table* t = table();
  if (!t) return false;
  const int before = t->order_number();
  if (!data_.SetIndexOrder(nColumn)) return false;
  const int order = t->order_number();
  sort_column_ = nColumn;
  SendMessageA(dialog(), kMsgBrowseOrder, WPARAM(order), 0);
  if (order != before) SendMessageA(dialog(), kMsgBrowseOrderChanged, WPARAM(id_), MAKELPARAM(order, nColumn));
  mark_sort_column();
  show_current_first();
  redraw_all();
  return true;
}

std::string QZ_BROWSE::Element() {
  dbf::Table* t = table();
  grid::RowText row;
  const auto& cols = columns();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    grid::Cell cell;
    try {
      grid::CellText ct = grid::cell_text(cols[i], t);
      cell.text = std::move(ct.text);
      if (ct.tip) cell.tip = *ct.tip, cell.has_tip = true;
    } catch (const xb::Error& e) {
      fw::QZ_ERRLOG("Fehler in der Method ELEMENT() in QZ_BROWSE:(" + name_ + ")",
                    "Spalte " + std::to_string(cols[i].initial) + ": " + e.description);
    }
    if (clean_cell(cell.text) | clean_cell(cell.tip)) {
      fw::QZ_ERRLOG("Datenfehler in der Method ELEMENT() in QZ_BROWSE:(" + name_ + ")",
                    "Satz " + std::to_string(t ? t->recno() : 0) + " Spalte " + std::to_string(cols[i].initial));
    }
    row.cells.push_back(std::move(cell));
  }
  if (t && !t->eof() && t->deleted()) row.row_colour = GetSysColor(COLOR_GRAYTEXT);
  row.recno = t ? t->recno() : 0;
  return grid::build_row_text(row);
}

std::uint32_t QZ_BROWSE::logical_count() { return count_to(0); }

std::uint32_t QZ_BROWSE::logical_position() {
  const std::uint32_t rec = current_record();
  return rec ? count_to(rec) : 0;
}

// Counts the records of the scope from its top, up to and with `stop` (0: all of them); the
// table stays where it was.
std::uint32_t QZ_BROWSE::count_to(std::uint32_t stop) {
  dbf::Table* t = table();
  if (!t) return 0;
  const std::uint32_t here = t->recno();
  const bool at_end = t->eof();
  grid::Navigator& nav = navigator();
  std::uint32_t n = 0;
  for (nav.go_top(); !nav.after_last(); t->skip(1)) {
    ++n;
    if (t->recno() == stop) break;
  }
  if (at_end) {
    t->go_bottom();
    t->skip(1);
  } else {
    t->go_to(here);
  }
  return n;
}

void QZ_BROWSE::update_scroll_bar() {
  const int count = int(std::max<std::uint32_t>(1, logical_count()));
  SetScrollRange(scroll_bar(), SB_CTL, 1, count, FALSE);
  SetScrollPos(scroll_bar(), SB_CTL, int(std::max<std::uint32_t>(1, logical_position())), TRUE);
}

}  // namespace ui
