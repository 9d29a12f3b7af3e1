// TREEVIEW, the library's owner-drawn tree control: it takes over an owner-drawn push button of
// a dialog's template (with both scroll bars) and paints the tree model there itself, with
// folder and leaf pictures, dotted lines, expand boxes, marks and search hits; it scrolls,
// tells single from double clicks, offers a popup menu of expand, mark, add, modify, delete and
// search commands, and prints itself into a device context the caller gives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/framework/gdi.h"
#include "core/ui/controls.h"
#include "core/ui/tree/tree_model.h"
#include "platform/win32/windows.h"

namespace ui {

// The tree's private messages.
enum TreeMessage : UINT {
  kTreeRepaint = 1124,
  kTreeScrolledDown = 1125,
  kTreeScrolledUp = 1126,
  kTreeScrolledRight = 1127,
  kTreeScrolledLeft = 1128,
  kTreeLeftClick = 1129,
  kTreeRightClick = 1130,
  kTreeDoubleClick = 1131,
  kTreePopup = 1132,
};

// Commands of the popup menu.
enum TreeCommand : int {
  kExpandAll = 1,
  kExpandSubtree,
  kCollapseAll,
  kCollapseSubtree,
  kMarkAll,
  kMarkItem,
  kMarkSubtree,
  kClearAll,
  kClearItem,
  kClearSubtree,
  kAddItem,
  kModifyItem,
  kDeleteItem,
  kSearch,
  kClearSearch,
};

class TREEVIEW : public WControlWindow, public TreeModel {
 public:
  // Click callbacks get the node and whether it is opened; an empty node off every item.
  using NodeBlock = std::function<void(TREEVIEW&, const TreeNode& node, bool lOpened)>;
  // Popup callbacks get the node under the pointer when the popup was opened.
  using CommandBlock = std::function<void(TREEVIEW&, const TreeNode& node)>;
  // Print callbacks get the node and the place it prints at.
  using PrintBlock = std::function<xb::Value(TREEVIEW&, const TreeNode& node, int x, int y)>;

  // Binds control nId of oDlg (now, or when the dialog's window arrives).
  TREEVIEW(WDIALOG* oDlg, int nId);
  ~TREEVIEW() override;

  // One hit target of the last paint.
  enum class Kind { ClosedBox = 1, OpenBox = 2, Text = 3 };
  struct Target {
    RECT r;
    Kind kind;
    TreeNode node;
  };

  // --- set-up
  void _TREE_NAME(const std::string& c);
  void _Visible(bool l) { Paint_It = l; }
  bool VISIBLE() const { return Paint_It; }
  // Appends a picture set; an empty name takes set 1's file of that slot.
  void ADD_BMPSET(const std::array<std::string, 7>& names);
  // Rebuilds the popup from 15 captions (command number = index + 1; empty ones left out).
  void DEFINE_MENU(const std::array<std::string, 15>& aCaptions);

  // --- operations
  // Recounts and repaints.
  void REFRESH();
  // Counts the visible rows and depth and sets both scroll ranges; {rows, depth}.
  std::pair<int, int> COUNTALL();
  void EXPAND_SUBTREE(int nLevel, const TreeNode& oNode, bool lKeep = false, int nOpen = 1);
  void OPEN_ITEM(const TreeNode& oNode);
  void CLOSE_ITEM(const TreeNode& oNode);
  void PAINT_TREE(HDC dc, int nTop, int nBottom);

  struct PrintOptions {
    HDC hDC = nullptr;       // where the lines go
    HDC hRefDC = nullptr;    // whose resolution sizes the fonts and the geometry
    int nFontSize = 10;      // points
    int nX = 0, nY = 0;      // where the first line starts
    double nFactorX = 1, nFactorY = 1;
    TreeNode oStart;         // empty: the root
    bool lOnlyStart = false;  // the start node and its subtree instead of its children
  };
  // Prints the opened branches; the y after the last line.
  int PRINT_TREE(const PrintOptions& o);
  // Continues on a new page (called from the page callback).
  void NEXT_PAGE(HDC hDC, int nY);
  // Helpers for the print callbacks, during a print run (0 outside one).
  // Advances one line, carrying on the lines of the levels that continue below; the new y.
  int INS_LINE();
  // Advances by nPercent % of a line; the new y.
  int INS_ADJUST(double nPercent);
  int GET_YPOS() const;
  // One line's height plus nPercent %.
  int GET_HEIGHT(double nPercent = 0) const;
  // n 160ths of the reference device's height.
  int PRINT_MARGIN(double n) const;

  // The hit targets of the last paint, in paint order.
  const std::vector<Target>& positions() const { return POSITIONS; }
  // The node the popup was last opened over, until a command used it.
  TreeNode last_clicked() const;
  HMENU popup_menu() const { return P_Menu; }

  // --- fields
  std::string T_Name;
  int HPos = 1, VPos = 1;
  int Max_VPos = 1, Max_HPos = 1;
  int Tot_Items = 1, Deepness = 1;
  bool MULTIPLE = true;
  bool ONLY_LEAFS = false;
  bool F_Cursor = false, F_Freeze = false;
  bool S_CARGO = false;
  std::string P_CARGO;
  int J_CARGO = 0;  // 0 left, 2 right
  double M_CARGO = 0;
  bool Paint_It = true;
  COLORREF RGB_BGRND = RGB(0, 0, 127), RGB_FGRND = RGB(255, 255, 255);

  NodeBlock L_BTNBLK, R_BTNBLK, L_BTN2BLK, E_BLK;
  CommandBlock ADD_BLK, MOD_BLK, DEL_BLK, SEARCH_BLK, CL_SEARCH_BLK;
  std::function<void(TREEVIEW&, int x, int y, const TreeNode&)> MOVE_FLOAT;
  PrintBlock D_BLK, PG_BLK, PP_BLK, PBOLD_BLK;
  // Print: false on a leaf leaves out its picture.
  PrintBlock PP_Leaf;
  // Print: lines and pictures besides the texts.
  bool PRINT_REF = true;
  // Print: extra indent per level, in 160ths of the reference device's width.
  double TAB_SIZE = 0;
  // Print: {from, to} or {from, to, mode} in 160ths of the reference device's width; the text
  // goes to column from, cut to fit to - from columns (mode 0), centred at from + to / 2 and
  // padded to "to" characters (mode 1), or right-aligned at from and cut (mode 2).
  std::vector<double> PLACE_TEXT;
  // Print: 1 leads the placed text with a row of dots.
  int POINTED_LINE = 0;

  static constexpr int kRowHeight = 18;    // unit 10 x line height 1.8
  static constexpr double kIndent = 25;    // unit 10 x line width 2.5
  static constexpr int kColumnStep = 54;   // one horizontal scroll step
  static constexpr UINT_PTR kClickTimer = 1;
  static constexpr UINT kClickDelay = 200;  // ms a single click waits for a second one

 protected:
  const char* WndClass() const override { return "Button"; }
  DWORD WndStyle() const override { return WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | BS_OWNERDRAW; }
  // Shows the popup at the screen point; the chosen command, 0 for none.
  virtual int track_popup(HMENU menu, POINT screen);
  void on_bound() override;
  void on_zapped() override;

 private:
  struct Bitmaps {
    fw::GdiObject<HBITMAP> closed, opened, head, new_opened, new_closed, leaf, found;
  };
  LRESULT TreeProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  void bind();
  void paint_children(HDC dc, const TREELINK& parent, int level, int x, int& y, int nTop, int nBottom);
  void paint_row(HDC dc, const TREELINK& node, int level, int x, int y);
  void draw_text(HDC dc, const TREELINK& node, int x, int y, bool record);
  std::string cargo_text(const TREELINK& node) const;
  int cargo_margin() const;
  const Target* target_at(int x, int y) const;
  void toggle(const TreeNode& node, std::optional<bool> open = std::nullopt);
  void mark_by_click(const TreeNode& node, char direction = 0);
  void repaint_item(const TreeNode& node);
  void on_scroll(bool vertical, int code, int thumb);
  void on_popup();
  void run_command(int nCommand, const Target* under);
  HBITMAP bitmap_for(const TREELINK& node, bool head = false) const;
  void print_children(const TREELINK& parent, int level, int x);
  bool print_row(const TREELINK& node, int level, int x);

  std::shared_ptr<TREEVIEW*> alive_;
  std::vector<Target> POSITIONS;
  std::vector<bool> V_LINES;
  struct Click {
    TreeNode node;
    Kind kind = Kind::Text;
  };
  std::optional<Click> LastClick;
  POINT last_pointer_{};  // last mouse position over the tree
  int xLast = 0, yLast = 0;
  int x_Float = 0, y_Float = 0;
  int In_Painting = 0;
  bool ending_double_ = false;
  fw::GdiObject<HFONT> hFont;
  fw::GdiObject<HPEN> Gray_Pen, Black_Pen;
  std::vector<Bitmaps> bitmaps_;
  std::array<std::string, 7> set1_names_;
  HMENU menu_template_ = nullptr;  // the loaded menu, owner of P_Menu
  HMENU P_Menu = nullptr;
  std::array<std::string, 15> M2_OPTIONS;

  // The print run under way.
  struct PrintState {
    HDC dc = nullptr;
    HDC ref = nullptr;
    fw::GdiObject<HFONT> normal, bold;
    double scale = 1, indent = 25, line = 18, text_offset = 43.75;
    int y = 0;
    // Per level: its line's x and whether its line runs on below the current row.
    std::vector<int> level_x;
    std::vector<bool> v_lines;
  };
  void print_text(const TREELINK& node, int level, int tx);
  std::unique_ptr<PrintState> P_VARS;
};

}  // namespace ui
