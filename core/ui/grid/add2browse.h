// ADD2BROWSE: the program's standard list on a grid. Columns sort the table by an index tag when
// their title is clicked (the active sort column tinted), a key scope bounds the records, a
// click on the nub marks or unmarks a record (the list window is told, message 1224, so windows
// keep totals of the marked records), typed keys open the search, and the grid refreshes itself
// every 60 seconds while its window is the active one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/ui/calendar/calendar.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/grid/searchob.h"
#include "platform/win32/windows.h"

namespace dbf {
class Table;
}

namespace ui {

// Sent to the list window given at set-up: wParam the record, lParam 1 marked, 0 unmarked.
inline constexpr UINT kMsgMarkChanged = 1224;
// The timed refresh: timer 2 of the list, and the refresh it posts.
inline constexpr UINT_PTR kRefreshTimer = 2;
inline constexpr UINT kRefreshInterval = 60000;
inline constexpr UINT kMsgTimedRefresh = 1669;
// wParam x 65 000 + lParam becomes the list's logical record count.
inline constexpr UINT kMsgLogicalCount = 1370;
// The object closed with the grid has gone by itself.
inline constexpr UINT kMsgForgetObject = 1371;
// The date picker's answer on the list: wParam 0 a day, 1 a month's first day, 2 a month's end.
inline constexpr UINT kMsgDateChosen = 1124;
inline constexpr char kDatePickerTemplate[] = "SHOW_CAL";
// Asks the list for the user's saved grid font.
inline constexpr UINT kMsgLoadSavedFont = 1127;
// The system bitmap of marked records (the check mark).
inline constexpr int kMarkBitmap = 32760;

// The right-click menu's fixed items; the window's options, the search items and the saved
// texts follow from kMenuOptions on.
enum MenuItem : UINT {
  kMenuExportLink = 1,  // the export through a live link, which the menu does not offer
  kMenuExport = 2,
  kMenuFont = 3,
  kMenuSaveText = 4,
  kMenuClearTexts = 5,
  kMenuOptions = 6,
};

inline constexpr char kNotAText[] = "El dato debe ser tipo Caracter";
inline constexpr char kNothingSaved[] = "Debe guardar primero un Dato por buscar...";
inline constexpr char kSavedNotAText[] = "Solamente se pueden buscar datos tipo Caracter";

// One of the window's own items of the menu.
struct MenuOption {
  std::string caption;
  std::function<void()> block;
};

struct BrowseOrder {
  int column = 0;   // position of the sortable column, from 1
  std::string tag;
};

// The character a key-down types into the search, none for keys that type nothing (function
// keys, Print Screen, arrows...). Keypad keys give their characters; with Num Lock off the
// keypad's Insert and Delete give "0" and ".".
std::optional<char> search_char(WPARAM key, LPARAM lParam, bool num_lock);

// A saved search text as a key: a date "dd/mm/yy" becomes "yyyymmdd" with its century taken
// from the session's epoch; other texts stay.
std::string saved_search_key(const std::string& text);

class ADD2BROWSE {
 public:
  struct BrowMarksArgs {
    std::vector<BrowseOrder> orders;  // at most 8
    int default_order = 1;            // index into orders, from 1
    HWND notify = nullptr;            // receives kMsgMarkChanged
    xb::Value first_key, last_key;    // the scope; a last key of NIL means the first key
    bool no_search = false;
    int nub_width = 15;
    bool go_top = true;
    bool no_marks = false;
    std::string seek_prefix;          // in front of every text the search window seeks
    std::optional<std::string> seek_text;  // sought at set-up (shortened until found)
  };
  ADD2BROWSE() = default;
  virtual ~ADD2BROWSE();
  ADD2BROWSE(const ADD2BROWSE&) = delete;
  ADD2BROWSE& operator=(const ADD2BROWSE&) = delete;

  // Sets up a created grid; the table is the one the grid shows.
  void BROWMARKS(KX_BROWSE& grid, dbf::Table& table, const BrowMarksArgs& args);

  // Sort by order n (from 1): its column tinted, the current record kept in view.
  void SETOBORDER(int n, bool go_top = false);
  int active_order() const { return active_; }
  // The suffix goes behind the first key in what the search window seeks.
  void SET_SCOPE(const xb::Value& first, const xb::Value& last, bool refresh = false, const std::string& suffix = "");
  void CLEAR_SCOPE();

  bool ADD_MARK(std::uint32_t recno, bool notify = true, bool refresh = true);
  bool DEL_MARK(std::uint32_t recno, bool notify = true, bool refresh = true);
  void TOGGLEMARK();
  void NUB_MARKALL();
  void NUB_CLEAR();
  const std::vector<std::uint32_t>& GET_MARKS() const { return marks_; }
  bool ISOBMARK2(std::uint32_t recno) const;

  // Opens the search window on the grid, with a first character (0 none); while it is open,
  // characters go on to it.
  void OBSEARCH(char first);
  // The open search window, none when closed.
  SEARCHOB* search_window();
  bool has_orders() const { return !args_.orders.empty(); }
  // What the search window seeks in front of its text: the seek prefix, then the scope's first
  // key when one is set.
  std::string search_prefix() const;
  std::vector<SearchEntry>& search_history() { return history_; }

  // The window's own items of the right-click menu.
  void SET_MENUOPTIONS(std::vector<MenuOption> options) { options_ = std::move(options); }
  // A command of the menu (its item id).
  void DO_MENUOPTIONS(UINT id);
  // Seeks `text`, or without it the saved search text number `index` (from 1), behind the
  // scope's first key; then skips `skip` records and shows the record on the first row.
  void SEARCH_DATO(int index, const std::optional<std::string>& text = std::nullopt, bool soft = false, long skip = 0);
  // The date picker "Buscar Fecha..." opened, none when it never was or could not open.
  SHOW_CAL* date_picker() { return picker_.get(); }

  // The grid's font from now on (kept here, deleted with the mixin or the next font); the grid
  // draws its rows and titles with it and is set up again.
  void a2bCH_FONT(HFONT font);
  HFONT grid_font() const { return font_.get(); }
  // The user's saved font for this dialog and list (table F_BROWSE) made the grid's font;
  // whether there was one.
  bool LOAD_SAVED_FONT();

  // Colours of every column: the selector gets the grid and the column's number as first given
  // and picks a pair of the table by its index (from 1); without a selector, and for an index
  // outside the table, the system's window text and window colours.
  struct ColourPair {
    COLORREF text = 0, background = 0;
  };
  using ColourSelector = std::function<int(const KX_BROWSE&, int)>;
  void COLOR_BLOCK(ColourSelector selector, std::vector<ColourPair> table);
  // --- add2browse_ops.cpp
  // A plain list: no orders, scope or type-to-search; marks unless the nub is 1 pixel wide (0:
  // the grid's narrowest nub, with marks); the menu unless `no_menu`; no timed refresh.
  void SIMPLEBROWSE(KX_BROWSE& grid, dbf::Table& table, HWND notify, bool no_menu = false, int nub_width = 0);
  // Run before an order change or a typed search, and after every search.
  void PRESEEKBLOCK(std::function<void()> block) { pre_seek_ = std::move(block); }
  void POSTSEEKBLOCK(std::function<void()> block) { post_seek_ = std::move(block); }
  void run_pre_seek() const;
  void run_post_seek() const;
  // The active order again, after changes that may have moved records: the table at `record`
  // (0 its top), the cell cursor on `column` and that record on `row` when given (from 1).
  void ORDERSHOW(int column = 0, int row = 0, std::uint32_t record = 0);
  // Order n (from 1) becomes {column, tag}; the column is n when not given.
  void SET_INDEXCOL(int n, const std::string& tag, int column = 0);
  // The active order's tag ("" without orders).
  std::string GET_OB_ORDER() const;
  // Type-to-search off while `off`.
  void DISABLE_SEEK(bool off = false);
  void NUBSIZE(int width);
  // The window's own key callback, asked before type-to-search (true: the key is taken).
  void SET_KEYBLOCK(std::function<bool(UINT, WPARAM, LPARAM)> block) { own_key_ = std::move(block); }
  // The window that hears the marks.
  void ASSIGN_BROWSE_ID(HWND list) { args_.notify = list; }
  // Installs the message handling on the list again (after the window replaced its procedure).
  void SET_H_MENU();
  // While disabled, scope, order, search and refresh requests do nothing; a grid without
  // orders also hands its key callback back, to be given to ENABLE_BROWSE.
  struct Callbacks {
    std::function<bool(UINT, WPARAM, LPARAM)> key;
  };
  Callbacks DISABLE_BROWSE();
  void ENABLE_BROWSE(std::optional<Callbacks> callbacks = std::nullopt);
  bool disabled() const { return disabled_; }
  // Takes every column off the grid (while the window rebuilds them) and answers what START_BROWSE
  // puts back: the cell column and the columns as declared.
  struct StoppedColumns {
    int cell_column = 1;
    std::vector<grid::ColumnDesc> columns;
  };
  StoppedColumns STOP_BROWSE();
  void START_BROWSE(StoppedColumns stopped);
  // The scroll bar's count the list was last given (message 1370).
  std::uint32_t logical_count() const { return logical_count_; }
  // Closed with the grid: a table (KILLTABLA) and another object (forgotten on message 1371).
  void close_with_grid(TableRef table) { closing_table_ = std::move(table); }
  void close_with_grid(std::function<void()> close) { closing_object_ = std::move(close); }
  // On the list's final destroy: the objects above closed, the timer stopped.
  void CLOSEBROWSE();

 private:
  // The grid's button callback: the menu on a right click, then the previous callback.
  void a2b_Clicks(UINT msg, WPARAM w, LPARAM l);
  void save_cell_text();
  void open_date_picker();
  void date_chosen(WPARAM mode);
  LRESULT WndAdd2Brow(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l);
  void notify(std::uint32_t recno, bool marked);
  void refresh();

  // add2browse_ops.cpp
  void install_handling();
  bool type_to_search(UINT msg, WPARAM key, LPARAM l);
  // The grid is set up, enabled and has its table.
  bool usable() const { return grid_ && table_ && !disabled_; }

  KX_BROWSE* grid_ = nullptr;
  dbf::Table* table_ = nullptr;
  std::function<void()> pre_seek_, post_seek_;
  std::function<bool(UINT, WPARAM, LPARAM)> own_key_;
  bool search_off_ = false;
  bool disabled_ = false;
  std::optional<Callbacks> kept_;
  std::string scope_suffix_;
  std::uint32_t logical_count_ = 0;
  TableRef closing_table_;
  std::function<void()> closing_object_;
  BrowMarksArgs args_;
  std::vector<std::uint32_t> marks_;
  int active_ = 0;
  // The grid window the refresh timer runs on, null when none: kept apart from the grid, which
  // a derived window destroys before this base's destructor runs.
  HWND timer_window_ = nullptr;
  std::vector<SearchEntry> history_;
  std::vector<MenuOption> options_;
  std::function<void(UINT, WPARAM, LPARAM)> previous_button_;
  std::unique_ptr<SEARCHOB> search_;
  std::unique_ptr<SHOW_CAL> picker_;
  fw::GdiObject<HFONT> font_;
  LPARAM last_click_ = 0;  // where the menu was asked for, in the list
  std::shared_ptr<ADD2BROWSE*> alive_ = std::make_shared<ADD2BROWSE*>(this);
};

}  // namespace ui
