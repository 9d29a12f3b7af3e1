/*
 * Shows a table or an array as a grid in a dialog, with sorting by title, search by typing,
 * selection, cell editing, export and a stored column layout. data_ holds the source, the titles
 * and the selection, and must know its source before init builds the grid. Searches move the table
 * itself, test the place against the navigator's scope and filter_, and let show_found bring the
 * record into view. Columns are identified by their number at set-up (initial), while Col_Pos
 * counts present positions. Cell edits end in SpeichereElement, which also announces the change to
 * other programs.
 */
#include "core/ui/browse/browse_window.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/data/messages.h"
#include "core/data/tables.h"
#include "core/framework/app.h"
#include "core/framework/errlog.h"
#include "core/framework/gdi.h"
#include "core/framework/inifiles.h"
#include "core/framework/resources.h"
#include "core/ui/handles.h"
#include "core/ui/subclass.h"
#include "core/winbridge/system.h"
#include "core/ui/grid/cell_edit.h"
#include "core/ui/grid/cell_edit_mode.h"
#include "core/ui/grid/row_text.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"
#include "platform/xbase/typed_text.h"

namespace ui {

namespace {

constexpr int kRowTextInset = 4;  // the row is this much higher than the font's "W"
constexpr int kNubInset = 4;      // the nub is this much wider than ">"
constexpr UINT_PTR kSeekTimer = 46;
constexpr UINT kSeekPause = 900;  // ms after the last key the typed text starts anew
constexpr unsigned kStrTitle = 106;
constexpr char kRefusedChars[] = "\"`\xB4";
constexpr int kKeyTaken = -2, kKeyToList = -1;
constexpr WORD kSelChange = 1;

// A search text with a character the keys cannot hold is refused in a box.
bool refused_text(const std::string& text, const char* function) {
  if (text.find_first_of(kRefusedChars) == std::string::npos) return false;
  data::show_message({std::string("Unzulässiges Zeichen im Suchfeld für ") + function + "\r\n" + text,
                      fw::_T2(kStrTitle), data::MessageIcon::Stop});
  return true;
}

// The type of the active order's key, read on the first record when the table stands past its end.
xb::Type key_type(dbf::Table& t) {
  if (!t.eof()) return t.key_value().type();
  // Past the end there is no key to read, so the first record lends its own; an empty table counts
  // as Text.
  t.go_top();
  const xb::Type type = t.eof() ? xb::Type::Text : t.key_value().type();
  // The last record plus one step puts the table back past its end, where the caller had it.
  t.go_bottom();
  t.skip(1);
  return type;
}

// The sought value in the key's type; none for a text that is no value of that type.
std::optional<xb::Value> as_key_type(const xb::Value& v, xb::Type key) {
  // A number sought under a date key is taken as a day number, and a date under a number key gives
  // its day number. Under a text key 42 becomes "42" and a date its dtos form, such as "20240315".
  // Pairs without a rule go through unchanged.
  switch (key) {
    case xb::Type::Date:
      if (v.is_text()) return xb::value_from_text(v.text(), key);
      if (v.is_number()) return xb::Value(xb::Date(std::int32_t(v.number())));
      break;
    case xb::Type::Number:
      if (v.is_text()) return xb::value_from_text(v.text(), key);
      if (v.is_date()) return xb::Value(double(v.date().day));
      break;
    case xb::Type::Text:
      if (v.is_number()) return xb::Value(xb::alltrim(xb::str(v)));
      if (v.is_date()) return xb::Value(xb::dtos(v.date()));
      break;
    default:
      break;
  }
  return v;
}

// What a cell may not carry into the list: character 0 goes, a tab becomes a blank. Whether it
// had to change.
bool clean_cell(std::string& text) {
  bool changed = false;
  // remove only shifts the kept characters forward; erase then cuts off the leftover tail.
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

// The kind of value a column of the given type holds.
xb::Type column_kind(char type) {
  switch (type) {
    case 'N': return xb::Type::Number;
    case 'D': return xb::Type::Date;
    case 'L': return xb::Type::Logical;
    default: return xb::Type::Text;
  }
}

}  // namespace

// alive_ is a shared cell pointing to this object. It is also handed to the subclassed windows,
// and the destructor sets it to null, so a late message can be told from one for a living grid.
QZ_BROWSE::QZ_BROWSE() : alive_(std::make_shared<QZ_BROWSE*>(this)) {
  Show_Cursor = false;
  key_Block = [this](UINT, WPARAM key, LPARAM) {
    // Only Ctrl+Left and Ctrl+Right are taken; GetKeyState is negative while the key is down.
    if ((key != VK_LEFT && key != VK_RIGHT) || GetKeyState(VK_CONTROL) >= 0) return false;
    page_sideways(key == VK_RIGHT);
    return true;
  };
}

QZ_BROWSE::~QZ_BROWSE() {
  *alive_ = nullptr;
  // A seek timer still running must not fire for an object that is gone.
  if (hWnd()) KillTimer(hWnd(), kSeekTimer);
}

bool QZ_BROWSE::InitTable(fw::QZ_WDIALOG& owner, int nId, int nArea, std::vector<grid::ColumnDesc> columns,
                          const Options& options) {
  // init looks the table up through data_.Area(), so the area is set first.
  data_.BrowseTable(nArea);
  return init(owner, nId, std::move(columns), options);
}

bool QZ_BROWSE::InitArray(fw::QZ_WDIALOG& owner, int nId, const std::vector<std::vector<std::string>>& aArray,
                          bool lIndex, std::vector<grid::ColumnDesc> columns, const Options& options) {
  if (!data_.BrowseArray(aArray, lIndex)) return false;
  return init(owner, nId, std::move(columns), options);
}

bool QZ_BROWSE::init(fw::QZ_WDIALOG& owner, int nId, std::vector<grid::ColumnDesc> columns, const Options& options) {
  // A window without a name is called QZ_BROWSE in messages, but its section_ stays empty and
  // SaveColumnLayout then stores nothing.
  name_ = options.name.empty() ? std::string("QZ_BROWSE") : options.name;
  section_ = options.name;
  id_ = nId;
  dbf::Table* t = data::workspace().table(data_.Area());
  for (grid::ColumnDesc& c : columns) {
    if (!c.value && !c.field.empty()) {
      // The callback keeps its own copy of the field name, because the column itself is moved into
      // the grid later.
      const std::string field = c.field;
      c.value = [field](dbf::Table* table) { return table->get(field); };
    }
    // The rows carry no cell colours.
    c.background = nullptr;
    c.text_colour = nullptr;
    if (std::string_view("BRPE").find(c.type) != std::string_view::npos && c.picture.empty()) c.picture = "@X";
    // A number from a text callback shows as its picture lays it out, without the blanks that
    // STR puts in front to make room for its widest number: in a cell a few characters wide
    // those blanks would push the digits past the cell's end.
    if ((c.type == 'B' || c.type == 'R') && c.value) {
      c.value = [value = c.value, picture = c.picture](dbf::Table* table) {
        const xb::Value v = value(table);
        return v.is_number() ? xb::Value(xb::alltrim(xb::transform(v, picture))) : v;
      };
    }
  }
  // The sortable titles carry their mark; a click on one sorts by it.
  data_.aTitles.clear();
  // The order matters: plain titles go in, _Set_aColSort marks the sortable ones, and the loop
  // further down copies the result back into the columns.
  for (const grid::ColumnDesc& c : columns) data_.aTitles.push_back(c.title);
  data_._Set_aColSort(options.col_sort);
  sort_column_ = options.col_sort.empty() ? 0 : options.col_sort.front().column;
  // Editable cells store through SpeichereElement, which keeps the columns' own callbacks.
  edit_blocks_.clear();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The caller's callback is kept at index initial - 1 before the column's own is replaced.
    // SpeichereElement calls the kept one; calling the replacement would lead straight back to
    // itself.
    edit_blocks_.push_back(columns[i].edit_block);
    const int initial = int(i) + 1;
    if (grid::is_editable(columns[i])) {
      columns[i].edit_block = [this, initial](const std::string& text) {
        return table() && SpeichereElement(table()->recno(), initial, text);
      };
    }
  }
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
  o.own_font = false;
  o.row_height = fw::oApp ? fw::oApp->nHoeBrZe : kBrowseRowHeight;
  o.nub_width = 0;
  // A "W" 13 pixels high gives a row of 17, unless kBrowseRowHeight is larger. WM_GETFONT answers
  // 0 for a dialog in the system font; then the row height set above stays and the nub is measured
  // in SYSTEM_FONT.
  if (const HFONT font = reinterpret_cast<HFONT>(SendMessageA(owner.hwnd, WM_GETFONT, 0, 0))) {
    o.row_height = std::max(kBrowseRowHeight, int(fw::text_extent(owner.hwnd, font, "W").cy) + kRowTextInset);
    o.nub_width = int(fw::text_extent(owner.hwnd, font, ">").cx) + kNubInset;
  }
  if (o.nub_width == 0) o.nub_width = int(fw::text_extent(owner.hwnd, HFONT(GetStockObject(SYSTEM_FONT)), ">").cx) + kNubInset;
  if (!Init(owner, nId, t, std::move(columns), o)) return false;
  // Comes after Init because it needs the list window. From here on List_Proc sees the timer, the
  // characters and the birth of the cell's edit.
  ui::subclass(hWnd(), alive_, {WM_TIMER, WM_CHAR, WM_PARENTNOTIFY}, &QZ_BROWSE::List_Proc);
  mark_sort_column();
  update_scroll_bar();
  return true;
}

// The active sort column's title takes the sortable-title colour.
void QZ_BROWSE::mark_sort_column() {
  // Holds present positions from 1, matched by the set-up number, so it goes stale when columns
  // move. A sort column that is not among the columns leaves it empty.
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
  // Sent, not posted, so the dialog has reacted before the grid is drawn again. The second message
  // goes out only when the order number differs, not when the chosen column's order was already
  // active.
  SendMessageA(dialog(), kMsgBrowseOrder, WPARAM(order), 0);
  if (order != before) SendMessageA(dialog(), kMsgBrowseOrderChanged, WPARAM(id_), MAKELPARAM(order, nColumn));
  mark_sort_column();
  show_current_first();
  redraw_all();
  return true;
}

// Builds the list text of the record the table stands on now; without a table the record number is
// 0.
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
      // A failing column is logged and its cell stays empty; the other cells of the row are still
      // built.
      fw::QZ_ERRLOG("Fehler in der Method ELEMENT() in QZ_BROWSE:(" + name_ + ")",
                    "Spalte " + std::to_string(cols[i].initial) + ": " + e.description);
    }
    // The single | runs both calls; with || a changed text would leave the tip uncleaned.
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

// Record numbers start at 1, so a stop of 0 matches none and the whole scope is counted.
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
  // Walks record by record, so the cost grows with the scope. With records 7, 3 and 9 in order,
  // stop 3 gives 2 and stop 0 gives 3. filter_ is not asked in this loop.
  for (nav.go_top(); !nav.after_last(); t->skip(1)) {
    ++n;
    if (t->recno() == stop) break;
  }
  // Past the end there is no record to go to, so that position is restored by stepping there
  // again.
  if (at_end) {
    t->go_bottom();
    t->skip(1);
  } else {
    t->go_to(here);
  }
  return n;
}

void QZ_BROWSE::update_scroll_bar() {
  // At least 1, so an empty scope gives the range 1 to 1. Only the second call redraws, which
  // shows range and position together.
  const int count = int(std::max<std::uint32_t>(1, logical_count()));
  SetScrollRange(scroll_bar(), SB_CTL, 1, count, FALSE);
  SetScrollPos(scroll_bar(), SB_CTL, int(std::max<std::uint32_t>(1, logical_position())), TRUE);
}

LRESULT QZ_BROWSE::List_Proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_TIMER:
      // Other timers of the list are passed on. A Windows timer repeats, so it is killed here to
      // end the pause once.
      if (w != kSeekTimer) break;
      KillTimer(h, kSeekTimer);
      aSeek.clear();
      return 0;
    case WM_CHAR:
      return 0;  // typed ahead on the key itself; the list's own search would move its selection
    case WM_PARENTNOTIFY: {
      // The cell-edit mode's edit is born a child of the list; its keys come here after the
      // grid's own.
      const HWND child = reinterpret_cast<HWND>(l);
      // The class name is compared without regard to case, and children of other classes are left
      // alone.
      if (LOWORD(w) == WM_CREATE && lstrcmpiA(class_name(child).c_str(), "Edit") == 0)
        ui::subclass(child, alive_, {WM_KEYDOWN, WM_GETDLGCODE}, &QZ_BROWSE::EDIT_Proc);
      break;
    }
    default:
      break;
  }
  return pass_on(nIndex, h, msg, w, l);
}

void QZ_BROWSE::page_sideways(bool right) {
  SendMessageA(hWnd(), WM_HSCROLL, right ? SB_PAGERIGHT : SB_PAGELEFT, 0);
}

// Answers in the manner of WM_VKEYTOITEM: -2 when the key is used up here, -1 when the list box is
// to act on it itself.
int QZ_BROWSE::VKEYTOITEM(WPARAM w, LPARAM l) {
  if (reinterpret_cast<HWND>(l) != hWnd() || !table()) return 0;
  hide_tooltip();
  const WORD vk = LOWORD(w);
  if (vk == VK_LEFT || vk == VK_RIGHT) {
    if (GetKeyState(VK_CONTROL) >= 0) return kKeyToList;
    page_sideways(vk == VK_RIGHT);
    return kKeyTaken;
  }
  if (vk >= VK_F1 && vk <= VK_F24) return kKeyTaken;
  // Space picks the current record and then acts like a mouse: the dialog gets a selection change
  // and the list a double click, both posted so that they run after this key is answered. With
  // lMultiSelect a second Space takes the record out again.
  if (vk == VK_SPACE) {
    if (const std::uint32_t rec = current_record()) {
      if (data_.lMultiSelect) {
        data_.toggle_selected(rec);
      } else {
        data_.set_selection({rec});
      }
    }
    PostMessageA(dialog(), WM_COMMAND, MAKEWPARAM(id_, kSelChange), LPARAM(hWnd()));
    PostMessageA(hWnd(), WM_LBUTTONDBLCLK, 0, 0);
    return kKeyTaken;
  }
  // This mapping gives the unshifted character, so a letter key yields its capital whatever Shift
  // does. Keys without a character give 0 and stay with the list.
  const char c = char(MapVirtualKeyA(vk, MAPVK_VK_TO_CHAR));
  if (c == 0) return kKeyToList;
  Set_2Scroll(c);
  return kKeyTaken;
}

void QZ_BROWSE::Set_2Scroll(char c) {
  aSeek += c;
  VLSeek(xb::Value(aSeek), true);
  SetTimer(hWnd(), kSeekTimer, kSeekPause, nullptr);
}

bool QZ_BROWSE::rejected() const {
  dbf::Table* t = const_cast<QZ_BROWSE*>(this)->table();
  // Past the end there is no record to judge, so the filter is not asked and the answer is false.
  return filter_ && t && !t->eof() && !filter_(t->recno());
}

void QZ_BROWSE::set_filter(std::function<bool(std::uint32_t)> filter) {
  // Copied here for rejected() before the original is moved into the navigator; in the other order
  // this copy would come from a moved-out function.
  filter_ = filter;
  navigator().set_filter(std::move(filter));
}

long QZ_BROWSE::SkipFilter(long n) {
  dbf::Table* t = table();
  if (!t || n == 0) return 0;
  grid::Navigator& nav = navigator();
  const long step = n > 0 ? 1 : -1;
  long moved = 0;
  try {
    // Counts accepted records only. For n = 2 with one rejected record on the way, the table skips
    // three times and the answer is 2. At an end of the scope the answer falls short of n; going
    // back it is negative or 0.
    while (moved != n) {
      t->skip(step);
      if (step > 0 && nav.after_last()) break;  // one past the scope's last record
      if (step < 0 && (t->bof() || nav.before_first())) {
        nav.go_top();
        break;
      }
      if (!rejected()) moved += step;
    }
  } catch (const xb::Error& e) {
    // An error while skipping is reported as index damage. The order number is read for the
    // message before order 0, the natural record order, replaces it.
    const int order = t->order_number();
    t->set_order(0);
    t->go_top();
    fw::QZ_ERRLOG("Fehler(1) in QZ_BROWSE " + name_ + " bei SKIPFILTER()", e.description);
    data::show_message({"Indexschaden in " + t->alias() + ", Index " + std::to_string(order), "Fehler",
                        data::MessageIcon::Stop});
  }
  return moved;
}

void QZ_BROWSE::show_found(bool select) {
  grid::Navigator& nav = navigator();
  dbf::Table* t = table();
  // Past the scope's end: its last record (before its start the page rebuild takes the first).
  if (nav.after_last()) nav.go_bottom();
  // A rejected record gives way to the next accepted one; if that runs past the end of the table,
  // the navigator's bottom record is taken.
  if (rejected()) SkipFilter(1);
  if (t->eof()) nav.go_bottom();
  if (select) {
    show_current_first();
  } else {
    nav.refresh_all(0, -2);
  }
}

bool QZ_BROWSE::VLSeek(const xb::Value& value, bool soft) {
  dbf::Table* t = table();
  if (!t || t->order_number() == 0) return false;
  if (value.is_text() && refused_text(value.text(), "VLSEEK()")) return false;
  // Typed text under a date or number key is converted first. As long as it is no value of that
  // type, nothing moves.
  const std::optional<xb::Value> sought = as_key_type(value, key_type(*t));
  if (!sought) return false;
  const std::uint32_t here = t->recno();
  const bool found = t->seek(*sought, soft);
  // An exact seek that misses puts the table back; a soft one goes on and shows the place it
  // reached.
  if (!found && !soft) {
    if (here) t->go_to(here);
    return false;
  }
  grid::Navigator& nav = navigator();
  // Read before show_found, which may move the table. The answer is true only for a real hit
  // within scope and filter, even though the list moves for other results too.
  const bool inside = !nav.before_first() && !nav.after_last() && !rejected();
  show_found(true);
  return found && inside;
}

bool QZ_BROWSE::VLLocate(const std::string& cText, const std::string& cField, int nFlags, bool lSelect) {
  if (refused_text(cText, "VLLocate()")) return false;
  dbf::Table* t = table();
  if (!t) return false;
  // Flag 1 ignores case. Flag 2 starts after the current record and, without a hit there, begins
  // again at the top; nFlags = 3 does both. The text may stand anywhere in the field.
  const bool any_case = (nFlags & 1) != 0;
  const std::string wanted = any_case ? xb::upper(cText) : cText;
  grid::Navigator& nav = navigator();
  auto scan = [&] {
    for (; !nav.after_last(); t->skip(1)) {
      if (rejected()) continue;
      std::string v;
      try {
        v = fw::export_text(t->get(cField));
      } catch (const xb::Error&) {
        // A field that cannot be read ends the scan as not found.
        return false;
      }
      if ((any_case ? xb::upper(v) : v).find(wanted) != std::string::npos) return true;
    }
    return false;
  };
  const std::uint32_t start = current_record();
  bool found = false;
  if ((nFlags & 2) && start) {
    t->go_to(start);
    t->skip(1);
    found = scan();
  }
  if (!found) {
    nav.go_top();
    found = scan();
  }
  if (!found) {
    if (start) t->go_to(start);
    return false;
  }
  show_found(lSelect);
  return true;
}

bool QZ_BROWSE::VLGoTo(std::uint32_t nRecno, bool lSelect) {
  dbf::Table* t = table();
  if (!t || nRecno == 0 || nRecno > t->record_count()) return false;
  const std::uint32_t here = t->recno();
  grid::Navigator& nav = navigator();
  t->go_to(nRecno);
  // The tests look at the record the table stands on, so it is moved first and a refusal has to
  // put it back.
  if (nav.before_first() || nav.after_last() || rejected()) {
    if (here) t->go_to(here);
    return false;
  }
  // A record already on the page only needs its row made current; show_found is left for records
  // elsewhere.
  for (int r = 0; r < rows(); ++r) {
    if (nav.row_recno(r) != nRecno) continue;
    nav.set_current_row(r);
    if (lSelect) {
      select_current_row();
    } else {
      nav.goto_current();
    }
    return true;
  }
  show_found(lSelect);
  return true;
}

void QZ_BROWSE::_Set_aSelRecords(const std::vector<std::uint32_t>& records) {
  // Keeps only those records that are on the page now and drops the other numbers, whereas
  // SelectAll walks the whole scope.
  std::set<std::uint32_t> on_page;
  for (int r = 0; r < rows(); ++r) {
    const std::uint32_t rec = navigator().row_recno(r);
    if (rec && std::find(records.begin(), records.end(), rec) != records.end()) on_page.insert(rec);
  }
  data_.set_selection(std::move(on_page));
  redraw_all();
}

// Every record of the window's scope and filter, however many.
void QZ_BROWSE::SelectAll() {
  dbf::Table* t = table();
  if (!t || !data_.lMultiSelect) return;
  // The walk moves the table, so its record is noted here and restored before the selection
  // callback runs.
  const std::uint32_t here = t->recno();
  std::set<std::uint32_t> all;
  grid::Navigator& nav = navigator();
  for (nav.go_top(); !nav.after_last(); t->skip(1)) {
    if (!rejected()) all.insert(t->recno());
  }
  if (here) t->go_to(here);
  data_.set_selection(std::move(all));
  if (data_.bSelectChange) data_.bSelectChange();
  redraw_all();
}

void QZ_BROWSE::SelectNone() {
  data_.SelectNone();
  redraw_all();
}

void QZ_BROWSE::NewSize() {
  fit_rows();
}

bool QZ_BROWSE::Edit_DelAdd(int nKey, std::uint32_t nRecno) {
  dbf::Table* t = table();
  if (!t || nRecno == 0) return false;
  // bDelAdd can refuse the key before anything happens. The dialog is told next, still before the
  // change, under a message number that includes the grid's id.
  if (bDelAdd && !bDelAdd(nKey, nRecno)) return false;
  SendMessageA(dialog(), kMsgBrowseDelAdd + UINT(id_), WPARAM(nKey), LPARAM(nRecno));
  if (nKey == VK_INSERT) return Get_lEdit() && append_record();
  if (nKey != VK_DELETE) return false;
  t->go_to(nRecno);
  // A shared table needs the record lock before the deletion mark is set. The commit comes before
  // the unlock, so another station cannot lock the record while the change is unwritten.
  if (t->eof() || (t->shared() && !t->rlock(nRecno))) return false;
  t->delete_record();
  t->commit();
  if (t->shared()) t->unlock(nRecno);
  for (int r = 0; r < rows(); ++r) {
    if (navigator().row_recno(r) == nRecno) {
      DeleteLine(r);
      return true;
    }
  }
  navigator().goto_current();
  return true;
}

void QZ_BROWSE::DeleteLine(int nRow) {
  if (nRow < 0 || nRow >= rows()) return;
  // Deletes no record itself: it makes the row current and has the page refreshed after the record
  // was marked.
  navigator().set_current_row(nRow);
  REFRESHALL();
}

long QZ_BROWSE::DBF_EXPORT(const std::vector<fw::ExportColumn>& aDefinitions, const fw::ExportOptions& options,
                           int nFlags) {
  if (!(nFlags & (kExportShownColumns | kExportShownFirst))) return data_.DBF_EXPORT(aDefinitions, options);
  std::vector<fw::ExportColumn> chosen;
  std::vector<bool> taken(aDefinitions.size(), false);
  for (const grid::ColumnDesc& c : columns()) {
    // Definitions are matched by set-up number. With definitions A, B, C and the columns shown as
    // C, A, kExportShownColumns gives C, A and kExportShownFirst gives C, A, B. Columns beyond the
    // definitions, or met a second time, are skipped.
    const std::size_t k = std::size_t(c.initial - 1);
    if (k >= aDefinitions.size() || taken[k]) continue;
    taken[k] = true;
    chosen.push_back(aDefinitions[k]);
  }
  if (nFlags & kExportShownFirst) {
    for (std::size_t k = 0; k < aDefinitions.size(); ++k) {
      if (!taken[k]) chosen.push_back(aDefinitions[k]);
    }
  }
  return data_.DBF_EXPORT(chosen, options);
}

void QZ_BROWSE::SaveColumnLayout() {
  const std::string file = fw::DLGGETINIFILENAME();
  if (file.empty() || section_.empty()) return;
  const auto& cols = columns();
  // The filler column at the end is the grid's own.
  for (std::size_t i = 0; i + 1 < cols.size(); ++i) {
    // The low 16 bits hold the set-up number and the high ones the width: column 3 at width 80
    // gives 80 * 65536 + 3 = 5242883. The present position is in the key, so "SpalteX1" is the
    // leftmost column.
    const std::uint32_t packed = std::uint32_t(cols[i].initial) | (std::uint32_t(cols[i].width) << 16);
    wb::WRITEPVPROFSTRING(section_, "SpalteX" + std::to_string(i + 1), std::to_string(packed), file);
  }
}

bool QZ_BROWSE::append_record() {
  // An open cell is stored first, since the steps below move the table; if that fails, no record
  // is added.
  if (!CommitLine()) return false;
  dbf::Table* t = table();
  std::uint32_t recno = 0;
  try {
    t->append_blank();
    recno = t->recno();
    if (bAppend) bAppend(recno);
    // bAppend may have moved the table, so it returns to the new record before the commit.
    t->go_to(recno);
    t->commit();
  } catch (const xb::Error& e) {
    data::show_message({"No se pudo añadir un registro a " + t->alias() + ":\r" + e.description, "Error",
                        data::MessageIcon::Stop});
    return false;
  }
  const auto& cols = columns();
  // Puts the cell cursor on the first editable column, leaving out the filler at the end; without
  // an editable column it stays where it was.
  for (std::size_t i = 0; i + 1 < cols.size(); ++i) {
    if (!grid::is_editable(cols[i])) continue;
    Col_Pos = int(i) + 1;
    break;
  }
  announce_change(recno);
  // Answers false when the new record lies outside the scope or filter, although it has been
  // added.
  return VLGoTo(recno, true);
}

const grid::ColumnDesc* QZ_BROWSE::initial_column(int nColumn) const {
  // Compares the set-up number, not the place on the screen.
  for (const grid::ColumnDesc& c : columns()) {
    if (c.initial == nColumn) return &c;
  }
  return nullptr;
}

bool QZ_BROWSE::SpeichereElement(std::uint32_t nRecno, int nColumn, const std::string& cText) {
  dbf::Table* t = table();
  const grid::ColumnDesc* c = initial_column(nColumn);
  if (!t || !c || nRecno == 0) return false;
  // A kept callback gets only the text, so the table must already stand on the record to be
  // changed.
  t->go_to(nRecno);
  bool stored = false;
  // Columns given later than the set-up have no callback of their own kept here.
  const std::size_t k = std::size_t(nColumn - 1);
  if (k < edit_blocks_.size() && edit_blocks_[k]) {
    stored = edit_blocks_[k](cText);
  } else if (!c->field.empty()) {
    const std::optional<xb::Value> value = xb::value_from_text(cText, column_kind(c->type), c->picture);
    // A text that is no value for the column is refused before the field is touched.
    if (!value) return false;
    try {
      t->go_to(nRecno);
      t->put(c->field, *value);
      t->commit();
      stored = true;
    } catch (const xb::Error&) {
      stored = false;  // a field of another type, or a record that is not locked
    }
  }
  if (stored) announce_change(nRecno);
  return stored;
}

// The other programs of the installation read the notice on their application's timer and
// refresh the record; their own notices they pass over by the installation key.
void QZ_BROWSE::announce_change(std::uint32_t nRecno) {
  const std::string file = fw::DLGGETCENTINIFILENAME();
  if (!fw::oApp || file.empty() || !table()) return;
  // At noon a change to record 42 of alias ART gives the stamp followed by \43200\ART\42\1000.
  // There is one key for all notices, so a new one overwrites the last.
  const std::string notice = fw::oApp->aEVars.instance_stamp + "\\" + std::to_string(long(xb::seconds())) + "\\" +
                             table()->alias() + "\\" + std::to_string(nRecno) + "\\1000";
  wb::WRITEPVPROFSTRING("DBF_Rec_Change", "Change", notice, file);
}

std::string QZ_BROWSE::SetPicture(int nColumn) const {
  const grid::ColumnDesc* c = initial_column(nColumn);
  if (!c) return "";
  // The column's own picture goes first; without one the type decides, and types other than D and
  // L get none.
  if (!c->picture.empty()) return grid::cell_edit_picture(c->picture);
  switch (c->type) {
    case 'D': return "@D";
    case 'L': return "!";
    default: return "";
  }
}

bool QZ_BROWSE::RechneX(int nColumn) {
  grid::CellEditMode* m = cell_edit_mode();
  // With no cell open there is nothing to store, which counts as success.
  if (!m || !m->on() || !m->record()) return true;
  const auto& cols = columns();
  // column() is a present position and nColumn a set-up number, so the first is translated before
  // they are compared. An nColumn of 0 means whichever cell is open.
  const int open = m->column() >= 1 && m->column() <= int(cols.size()) ? cols[std::size_t(m->column() - 1)].initial : 0;
  if (nColumn != 0 && nColumn != open) return true;
  return m->BrowsUpdate();
}

bool QZ_BROWSE::edit_next_cell(int step) {
  grid::CellEditMode* m = cell_edit_mode();
  // The open cell is stored before the cursor leaves it; if that fails, the cursor stays.
  if (!m || !m->BrowsUpdate()) return false;
  const auto& cols = columns();
  const int last = int(cols.size()) - 1;  // the filler column is never edited
  // With five columns, of which 2 and 4 are editable, a step forward from 2 goes to 4 and from 4
  // to column 2 of the next row; a step back from 2 goes to column 4 of the row above.
  for (int p = Col_Pos + step; p >= 1 && p <= last; p += step) {
    if (!grid::is_editable(cols[std::size_t(p - 1)])) continue;
    Col_Pos = p;
    select_current_row();
    return true;
  }
  // Past the row's end: the first (or last) editable cell of the next (or previous) row.
  for (int p = step > 0 ? 1 : last; p >= 1 && p <= last; p += step) {
    if (!grid::is_editable(cols[std::size_t(p - 1)])) continue;
    // Col_Pos is set before the message, so the new column is known when the grid changes the row.
    Col_Pos = p;
    const auto mode = step > 0 ? grid::ScrollMode::LineDown : grid::ScrollMode::LineUp;
    SendMessageA(hWnd(), grid::kMsgGridEditScroll, MAKEWPARAM(int(mode), 0), LPARAM(scroll_bar()));
    return true;
  }
  return false;
}

LRESULT QZ_BROWSE::EDIT_Proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Enter and Escape belong to the cell, not to the dialog's buttons.
  if (msg == WM_GETDLGCODE) return pass_on(nIndex, h, msg, w, l) | DLGC_WANTALLKEYS;
  grid::CellEditMode* m = cell_edit_mode();
  // Handles only key presses in the edit that is open now; the rest is passed on.
  if (msg != WM_KEYDOWN || !m || !m->on() || h != m->edit()) return pass_on(nIndex, h, msg, w, l);
  DWORD from = 0, to = 0;
  SendMessageA(h, 0x00B0 /* EM_GETSEL */, WPARAM(&from), LPARAM(&to));
  const DWORD length = DWORD(GetWindowTextLengthA(h));
  switch (w) {
    case VK_RETURN:
      edit_next_cell(1);
      return 0;
    case VK_ESCAPE: {
      // Back to what the cell shows: its text when opened, or as last stored.
      char text[512] = {};
      SendMessageA(hWnd(), LB_GETTEXT, WPARAM(m->row()), LPARAM(text));
      const grid::RowText row = grid::parse_row_text(text);
      const std::size_t k = std::size_t(m->column() - 1);
      SetWindowTextA(h, k < row.cells.size() ? xb::alltrim(row.cells[k].text).c_str() : "");
      // Selects the whole text, so the next character typed replaces it.
      SendMessageA(h, EM_SETSEL, 0, -1);
      return 0;
    }
    case VK_LEFT:
      // Left leaves the cell only when the caret is at the start and nothing is selected;
      // otherwise it moves within the text. Right does the same at the end, and in an empty cell
      // both leave at once.
      if (from != 0 || to != 0) break;
      edit_next_cell(-1);
      return 0;
    case VK_RIGHT:
      if (from != length || to != length) break;
      edit_next_cell(1);
      return 0;
    case VK_INSERT:
      Edit_DelAdd(VK_INSERT, m->record());
      return 0;
    case VK_DELETE:
      // Ctrl+Delete takes the row; Delete alone stays the edit's.
      if (GetKeyState(VK_CONTROL) >= 0) break;
      Edit_DelAdd(VK_DELETE, m->record());
      return 0;
    default:
      break;
  }
  return pass_on(nIndex, h, msg, w, l);
}

}  // namespace ui
