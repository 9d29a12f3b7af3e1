/*
 * Draws a tree of nodes in a subclassed window, turns mouse, key and scroll messages into clicks
 * and menu commands on those nodes, and prints the same tree to a device context. Painting walks
 * the open nodes and records the rectangles of texts and expand boxes in POSITIONS; hit tests read
 * that list, so a click finds only what a paint has recorded. Most clicks are posted back to the
 * window as private messages and handled in TreeProc later. Opening or closing a node recounts the
 * rows for the scroll bars and posts a repaint. Printing keeps its state in P_VARS, which lives
 * only while PRINT_TREE runs.
 */
#include "core/ui/tree/tree_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/data/session.h"
#include "core/ui/handles.h"
#include "core/ui/pictures.h"
#include "core/ui/subclass.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace ui {

namespace {

// The offsets stay fractional because printing multiplies them by its scale before cutting to
// whole pixels; the screen uses 12 and 43.
constexpr double kBitmapOffset = 12.5;  // unit 10 x 1.25
constexpr double kTextOffset = 43.75;   // unit 10 x 4.375
constexpr int kBox = 5;                 // half the expand box
constexpr double kReferenceWidth = 1024;  // the screen the cargo margin was laid out on

// The order must match the slots in ADD_BMPSET: closed, opened, head, new opened, new closed,
// leaf, found. The plain pair starts with closed, the new pair with opened.
const std::array<std::string, 7> kSet1 = {"FOLDER.BMP", "FOLDOPEN.BMP", "TVHEAD1.BMP", "NEWOPEN.BMP",
                                          "NEWCLOSE.BMP", "LEAF.BMP", "FOUND1.BMP"};

// Draws the bitmap centred on (cx, cy); nothing without one.
void draw_centred(HDC dc, HBITMAP bmp, int cx, int cy) {
  if (!bmp) return;
  BITMAP info{};
  GetObjectA(bmp, sizeof info, &info);
  wb::MemoryDC mem(dc, bmp);
  BitBlt(dc, cx - info.bmWidth / 2, cy - info.bmHeight / 2, info.bmWidth, info.bmHeight, mem.get(), 0, 0, SRCCOPY);
}

int picture_width(HBITMAP bmp) {
  BITMAP info{};
  return bmp && GetObjectA(bmp, sizeof info, &info) ? int(info.bmWidth) : 0;
}

// Room between the expand box and the picture beside it.
constexpr int kBoxGap = 2;

// The centre of a row's picture: at its offset from the line, but never over the expand box
// that sits on the line, so that a wider picture starts beside the box, not under it.
int picture_centre(int x, HBITMAP bmp) {
  // A picture 16 wide gives 5 + 2 + 8 = 15, which beats 12, so its left edge lands at x + 7, just
  // past the box. One 10 wide or less, or none at all, stays at x + 12.
  return std::max(x + int(kBitmapOffset), x + kBox + kBoxGap + picture_width(bmp) / 2);
}

// Every other pixel, as the lines between the rows are drawn.
void dotted(HDC dc, int x1, int y1, int x2, int y2, COLORREF c) {
  if (x1 == x2) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); y += 2) SetPixel(dc, x1, y, c);
  } else {
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); x += 2) SetPixel(dc, x, y1, c);
  }
}

SIZE text_size(HDC dc, const std::string& s) {
  SIZE sz{};
  GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &sz);
  return sz;
}

// The right and bottom edges count as inside, so touching rectangles share a border; target_at
// then takes the one recorded first.
bool contains(const RECT& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

}  // namespace

TREEVIEW::TREEVIEW(WDIALOG* oDlg, int id) : WControlWindow(oDlg, id), alive_(std::make_shared<TREEVIEW*>(this)) {
  set1_names_ = kSet1;
  const std::string face = XGLOBAL_FONT_NAME.value_or("TIMES NEW ROMAN");
  // The global size counts only together with a global font name; otherwise the pair is Times New
  // Roman at 10 points.
  const int size = XGLOBAL_FONT_NAME ? XGLOBAL_FONT_SIZE : 10;
  // The minus asks for character height rather than cell height: 10 points at 96 dots per inch
  // gives -13.
  const int height = -MulDiv(size, GetDeviceCaps(wb::WindowDC(nullptr).get(), LOGPIXELSY), 72);
  hFont.reset(CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face.c_str()));
  Gray_Pen.reset(CreatePen(PS_SOLID, 1, RGB(150, 150, 150)));
  Black_Pen.reset(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
  // Blank names all fall back to set1_names_, which must therefore be filled first. This creates
  // bitmaps_[0], the set that painting uses for the root and for unknown set numbers.
  ADD_BMPSET({});
  // The program's template; its one popup is what the tree shows.
  menu_template_ = LoadMenuA(GetModuleHandleA(nullptr), "TrackPopupTree");
  // The popup belongs to menu_template_, so destroying the template in the destructor destroys it
  // too.
  P_Menu = GetSubMenu(menu_template_, 0);
  if (hWnd) bind();
}

// Nulls the shared pointer that bind handed to subclass, so a holder of a copy reads null instead
// of a destroyed object.
TREEVIEW::~TREEVIEW() {
  *alive_ = nullptr;
  if (hWnd && IsWindow(hWnd)) KillTimer(hWnd, kClickTimer);
  if (menu_template_) DestroyMenu(menu_template_);
}

void TREEVIEW::on_bound() { bind(); }

void TREEVIEW::bind() {
  SetWindowTextA(hWnd, "TREEVIEW_CLASS");
  // The list mirrors the cases of TreeProc; a message added to one has to be added to the other.
  subclass(hWnd, alive_,
           {WM_PAINT, WM_ERASEBKGND, WM_VSCROLL, WM_HSCROLL, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP,
            WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_TIMER, WM_KEYDOWN, WM_GETDLGCODE, kTreeRepaint,
            kTreeScrolledDown, kTreeScrolledUp, kTreeScrolledRight, kTreeScrolledLeft, kTreeLeftClick,
            kTreeRightClick, kTreeDoubleClick, kTreePopup},
           &TREEVIEW::TreeProc);
  // A count made before the window existed could not set the scroll ranges, so it is repeated
  // here.
  COUNTALL();
}

// POSITIONS and LastClick hold shared nodes, so both are emptied to let go of the old tree, and
// the view returns to its first row and column.
void TREEVIEW::on_zapped() {
  POSITIONS.clear();
  LastClick.reset();
  HPos = VPos = 1;
  Tot_Items = Deepness = 1;
}

void TREEVIEW::_TREE_NAME(const std::string& c) {
  // Drawing and printing take the root's caption from T_Name, not from the root item, so both
  // copies are set.
  T_Name = c;
  GetRoot()->TreeItem().SetText(c);
}

// Appends one picture set. Nodes choose a set by a number that starts at 1, so the order of calls
// decides which number a set gets.
void TREEVIEW::ADD_BMPSET(const std::array<std::string, 7>& names) {
  Bitmaps b;
  fw::GdiObject<HBITMAP>* slots[] = {&b.closed, &b.opened, &b.head, &b.new_opened, &b.new_closed, &b.leaf, &b.found};
  for (std::size_t i = 0; i < names.size(); ++i)
    slots[i]->reset(load_program_picture(xb::alltrim(names[i]).empty() ? set1_names_[i] : names[i]));
  bitmaps_.push_back(std::move(b));
}

void TREEVIEW::DEFINE_MENU(const std::array<std::string, 15>& aCaptions) {
  M2_OPTIONS = aCaptions;
  for (int id = 1; id <= 60; ++id) DeleteMenu(P_Menu, UINT(id), MF_BYCOMMAND);
  while (GetMenuItemCount(P_Menu) > 0) DeleteMenu(P_Menu, 0, MF_BYPOSITION);  // separators
  // Takes caption numbers from 1, both ends included, and tells whether that group has an entry.
  auto any = [&](int from, int to) {
    for (int i = from; i <= to; ++i)
      if (!aCaptions[std::size_t(i - 1)].empty()) return true;
    return false;
  };
  // Each separator is added at most once, before the first later caption that follows a filled
  // group. Testing i >= 5 rather than i == 5 covers empty groups: with only captions 1 and 12, one
  // line appears before 12, and the second test stays false because 5 to 10 are empty.
  bool sep5 = false, sep11 = false, sep14 = false;
  for (int i = 1; i <= 15; ++i) {
    const std::string& c = aCaptions[std::size_t(i - 1)];
    if (c.empty()) continue;
    // A separator between the groups: expand, marks, edits, search.
    if (i >= 5 && !sep5 && any(1, 4)) sep5 = AppendMenuA(P_Menu, MF_SEPARATOR, 0, nullptr);
    if (i >= 11 && !sep11 && any(5, 10)) sep11 = AppendMenuA(P_Menu, MF_SEPARATOR, 0, nullptr);
    if (i >= 14 && !sep14 && any(11, 13)) sep14 = AppendMenuA(P_Menu, MF_SEPARATOR, 0, nullptr);
    // The command id is the caption's place in the array, so an empty caption leaves a gap and
    // does not shift the ids after it.
    AppendMenuA(P_Menu, MF_STRING, UINT_PTR(i), c.c_str());
  }
}

std::pair<int, int> TREEVIEW::COUNTALL() {
  const auto [rows, depth] = count_visible();
  Tot_Items = rows;
  Deepness = depth;
  Max_VPos = rows;
  Max_HPos = depth;
  if (hWnd) {
    // The bars count from 0 while VPos and HPos count from 1, hence the pos - 1 in on_scroll.
    SetScrollRange(hWnd, SB_VERT, 0, rows, TRUE);
    SetScrollRange(hWnd, SB_HORZ, 0, depth, TRUE);
  }
  return {rows, depth};
}

void TREEVIEW::REFRESH() {
  COUNTALL();
  if (hWnd) PostMessageA(hWnd, kTreeRepaint, 0, 0);
}

void TREEVIEW::EXPAND_SUBTREE(int nLevel, const TreeNode& oNode, bool lKeep, int nOpen) {
  if (!oNode) return;
  expand_below(*oNode, nLevel, lKeep);
  // An nOpen of 1 leaves the node open and any other value closes it; a node without children is
  // touched only for 0. The REFRESH below covers the case where toggle is skipped.
  if (oNode->IsParent() || nOpen == 0) toggle(oNode, nOpen == 1);
  REFRESH();
}

// Unlike CLOSE_ITEM, this repaints before it returns, so POSITIONS, emptied by toggle, is filled
// again unless painting is switched off.
void TREEVIEW::OPEN_ITEM(const TreeNode& oNode) {
  toggle(oNode, true);
  if (hWnd) {
    InvalidateRect(hWnd, nullptr, TRUE);
    UpdateWindow(hWnd);
  }
}

void TREEVIEW::CLOSE_ITEM(const TreeNode& oNode) { toggle(oNode, false); }

TreeNode TREEVIEW::last_clicked() const {
  // A node killed since the click counts as no click.
  if (!LastClick || !LastClick->node->alive()) return nullptr;
  return LastClick->node;
}

// --- painting

void TREEVIEW::PAINT_TREE(HDC dc, int nTop, int nBottom) {
  // In_Painting keeps a nested call from clearing POSITIONS and V_LINES while the outer walk is
  // still filling them.
  if (!Paint_It || In_Painting) return;
  In_Painting = 1;
  RECT rc{};
  GetClientRect(hWnd, &rc);
  V_LINES.assign(std::size_t(Deepness + 2), false);
  // Only a paint of the full height rebuilds the list; a strip adds to it, which is why draw_text
  // looks for an entry it already has.
  if (nTop == 0 && nBottom == rc.bottom) POSITIONS.clear();
  {
    wb::Selected font(dc, hFont.get());
    // Scrolling moves the origin: with HPos and VPos at 1 the tree starts at (10, 0), and with
    // VPos at 3 the first two rows lie above the client area.
    const int x = 10 - (HPos - 1) * kColumnStep;
    int y = -(VPos - 1) * kRowHeight;
    // The root line: its picture on the line, its name beside it.
    const TREELINK& root = *GetRoot();
    draw_centred(dc, bitmaps_[0].head.get(), x, y + kRowHeight / 2);
    // draw_text adds the text offset back, so the title starts 12 pixels right of the line, plus
    // any cargo margin.
    draw_text(dc, root, x - int(kTextOffset) + 12, y, true);
    y += kRowHeight;
    paint_children(dc, root, 1, x + int(kIndent), y, nTop, nBottom);
  }
  In_Painting = 0;
}

// y is shared by the whole recursion: a subtree moves it down past its own rows, and the next
// sibling carries on from there.
void TREEVIEW::paint_children(HDC dc, const TREELINK& parent, int level, int x, int& y, int nTop, int nBottom) {
  RECT rc{};
  GetClientRect(hWnd, &rc);
  if (std::size_t(level) >= V_LINES.size()) V_LINES.resize(std::size_t(level) + 1, false);
  const auto& kids = parent.Children();
  for (std::size_t i = 0; i < kids.size(); ++i) {
    // Rows below the client area are not walked.
    if (i > 0 && y - 20 > rc.bottom) break;
    const TREELINK& c = *kids[i];
    // A row outside the window or the strip is not drawn, but y still advances and its children
    // are still visited, since they may be in view.
    if (y + 20 >= 0 && y - 20 <= rc.bottom && y + 30 >= nTop && y - 30 <= nBottom) paint_row(dc, c, level, x, y);
    // Tells the rows below this node whether its level's line runs on past them. Three children
    // give true, true, false. It must be set before the recursion that reads it.
    V_LINES[std::size_t(level)] = i + 1 < kids.size();
    y += kRowHeight;
    if (c.IsParent() && c.IsOpened()) paint_children(dc, c, level + 1, x + int(kIndent), y, nTop, nBottom);
  }
}

HBITMAP TREEVIEW::bitmap_for(const TREELINK& node, bool head) const {
  // Set numbers start at 1. Zero and negatives mean the first set, and so does a number beyond the
  // loaded ones: 5 with two sets loaded gives index 0.
  std::size_t set = std::size_t(std::max(1, node.TreeItem().BitMap()) - 1);
  if (set >= bitmaps_.size()) set = 0;
  const Bitmaps& b = bitmaps_[set];
  if (head) return b.head.get();
  if (!node.IsParent()) return b.leaf.get();
  const bool fresh = node.TreeItem().New_Data();
  if (node.IsOpened()) return fresh ? b.new_opened.get() : b.opened.get();
  return fresh ? b.new_closed.get() : b.closed.get();
}

void TREEVIEW::paint_row(HDC dc, const TREELINK& node, int level, int x, int y) {
  const int mid = y + kRowHeight / 2;
  const COLORREF grey = RGB(150, 150, 150);
  for (int l = 1; l < level; ++l)
    if (V_LINES[std::size_t(l)]) {
      // Steps back one indent per level: for a row on level 3, the line of level 1 is two indents
      // to the left.
      const int lx = x - (level - l) * int(kIndent);
      dotted(dc, lx, y, lx, y + kRowHeight, grey);
    }
  HBITMAP picture = bitmap_for(node);
  const int centre = picture_centre(x, picture);
  dotted(dc, x, y, x, mid, grey);
  dotted(dc, x, mid, centre - picture_width(picture) / 2 - 1, mid, grey);
  draw_centred(dc, picture, centre, mid);
  if (node.TreeItem().FOUND()) {
    std::size_t set = std::size_t(std::max(1, node.TreeItem().BitMap()) - 1);
    if (set >= bitmaps_.size()) set = 0;
    draw_centred(dc, bitmaps_[set].found.get(), centre + 16, mid);
  }
  draw_text(dc, node, x, y, true);
  if (node.IsParent()) {
    {
      wb::Selected pen(dc, Gray_Pen.get());
      wb::Selected brush(dc, GetStockObject(WHITE_BRUSH));
      // Rectangle leaves out its right and bottom edges, so this covers x - 4 to x + 4, a box of 9
      // by 9 pixels centred on the line.
      Rectangle(dc, x - kBox + 1, mid - kBox + 1, x + kBox, mid + kBox);
      SelectObject(dc, Black_Pen.get());
      MoveToEx(dc, x - kBox + 3, mid, nullptr);
      LineTo(dc, x + kBox - 2, mid);
      // The horizontal stroke alone is a minus; the vertical one makes it a plus for a closed
      // node.
      if (!node.IsOpened()) {
        MoveToEx(dc, x, mid - kBox + 3, nullptr);
        LineTo(dc, x, mid + kBox - 2);
      }
    }
    const RECT box{x - kBox + 1, mid - kBox + 1, x + kBox, mid + kBox};
    // The shared pointer keeps the node's memory valid for as long as the entry exists, even if
    // the node is killed meanwhile; target_at checks for that.
    POSITIONS.push_back({box, node.IsOpened() ? Kind::OpenBox : Kind::ClosedBox,
                         const_cast<TREELINK&>(node).shared_from_this()});
  }
}

std::string TREEVIEW::cargo_text(const TREELINK& node) const {
  if (!S_CARGO) return "";
  const xb::Value v = node.TreeItem().Getcargo();
  // These keep the padding the picture gives them, while numbers are trimmed below. Other types,
  // or cargo switched off, give an empty string, which callers take as nothing to draw.
  if (v.is_text() || v.is_date() || v.is_logical()) return xb::transform(v, P_CARGO);
  if (v.is_number()) return xb::alltrim(xb::transform(v, P_CARGO));
  return "";
}

// M_CARGO is in 160ths of the reference width: 20 gives 20 * 1024 / 160 = 128 pixels.
int TREEVIEW::cargo_margin() const { return S_CARGO ? int(M_CARGO * kReferenceWidth / 160) : 0; }

void TREEVIEW::draw_text(HDC dc, const TREELINK& node, int x, int y, bool record) {
  const TreeItemBase& item = node.TreeItem();
  const int tx = x + int(kTextOffset);
  const std::string& text = node.IsRoot() ? T_Name : item.GetText();
  // An empty text is measured as a blank, so the row still has a height and a rectangle that can
  // be clicked.
  const SIZE sz = text_size(dc, text.empty() ? " " : text);
  const int ty = y + (kRowHeight - sz.cy) / 2;
  // The mark is visible only as the background colour behind the letters, which a transparent mode
  // would not paint.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, item.Marked() ? RGB_BGRND : RGB(255, 255, 255));
  SetTextColor(dc, item.Marked() ? RGB_FGRND : RGB(0, 0, 0));
  const int margin = cargo_margin();
  const std::string cargo = cargo_text(node);
  if (!cargo.empty()) {
    // A J_CARGO of 2 makes the cargo end where the item text begins; otherwise it starts at the
    // left of the margin.
    const int cx = J_CARGO == 2 ? tx + margin - text_size(dc, cargo).cx : tx;
    TextOutA(dc, cx, ty, cargo.c_str(), int(cargo.size()));
  }
  TextOutA(dc, tx + margin, ty, text.c_str(), int(text.size()));
  if (!record) return;
  // The rectangle spans the cargo margin as well, so a click on the cargo hits the item.
  const RECT r{tx, ty, tx + margin + sz.cx, ty + sz.cy};
  const bool known = std::any_of(POSITIONS.begin(), POSITIONS.end(), [&](const Target& t) {
    return t.kind == Kind::Text && EqualRect(&t.r, &r);
  });
  if (!known) POSITIONS.push_back({r, Kind::Text, const_cast<TREELINK&>(node).shared_from_this()});
}

void TREEVIEW::repaint_item(const TreeNode&) {
  if (hWnd) InvalidateRect(hWnd, nullptr, TRUE);
}

// --- clicks and commands

const TREEVIEW::Target* TREEVIEW::target_at(int x, int y) const {
  // The result points into POSITIONS and is invalid once that list is cleared or grows. Copy the
  // node out before calling anything that may repaint.
  for (const Target& t : POSITIONS)
    if (contains(t.r, x, y) && t.node->alive()) return &t;
  return nullptr;
}

void TREEVIEW::toggle(const TreeNode& node, std::optional<bool> open) {
  if (!node) return;
  // Without a value the state flips; with one, the node is toggled only if it differs, so asking
  // twice for open does no harm.
  if (!open || *open != node->IsOpened()) node->ToggleOpened();
  COUNTALL();
  // The rows have moved, so clicks find nothing until the next paint. This comes after the last
  // use of node, because the left click handler passes a reference that lives inside this very
  // list.
  POSITIONS.clear();
  if (hWnd) PostMessageA(hWnd, kTreeRepaint, 0, 0);
}

void TREEVIEW::mark_by_click(const TreeNode& node, char direction) {
  if (!node) return;
  TreeItemBase& item = node->TreeItem();
  const bool allowed = !ONLY_LEAFS || IS_LEAF(*node);
  // '+' only sets a mark and '-' only removes one, so a request that is already met ends here. Any
  // other direction goes on.
  if ((direction == '+' && item.Marked()) || (direction == '-' && !item.Marked())) return;
  if (MULTIPLE || direction == '-') {
    if (allowed) item.Toggle();
  } else if (allowed) {
    // With F_Cursor set, only the rows recorded in POSITIONS are cleared here; a marked row
    // outside that list is not touched.
    if (!F_Cursor) CLEAR_ALL();
    for (const Target& t : POSITIONS)
      if (t.kind == Kind::Text) CLEAR_ITEM(*t.node);
    MARK_ITEM(*node);
  }
  repaint_item(node);
}

void TREEVIEW::on_scroll(bool vertical, int code, int thumb) {
  int& pos = vertical ? VPos : HPos;
  const int max = vertical ? Max_VPos : Max_HPos;
  const int bar = vertical ? SB_VERT : SB_HORZ;
  const int before = pos;
  switch (code) {
    case SB_LINEDOWN:
      if (pos < max) {
        ++pos;
        // At the last position the thumb goes to the very end. With max 20, position 19 puts it at
        // 18 and position 20 puts it at 20.
        SetScrollPos(hWnd, bar, pos == max ? max : pos - 1, TRUE);
        PostMessageA(hWnd, vertical ? kTreeScrolledDown : kTreeScrolledRight, 0, 0);
      }
      break;
    case SB_LINEUP:
      if (pos > 1) {
        --pos;
        SetScrollPos(hWnd, bar, pos - 1, TRUE);
        PostMessageA(hWnd, vertical ? kTreeScrolledUp : kTreeScrolledLeft, 0, 0);
      }
      break;
    // The outer max keeps the position at 1 or more even when the count is 0.
    case SB_PAGEDOWN: pos = std::max(1, std::min(pos + 10, max)); break;
    case SB_PAGEUP: pos = std::max(1, pos - 10); break;
    case SB_THUMBPOSITION:
    // The thumb counts from 0 as the bar does, so 0 means position 1.
    case SB_THUMBTRACK: pos = thumb + 1; break;
    case SB_TOP: pos = 1; break;
    case SB_BOTTOM: pos = std::max(1, max); break;
    default: break;
  }
  // The line steps have already moved the bar and posted their own repaint message, so only the
  // other codes are finished here.
  if (pos != before && code != SB_LINEDOWN && code != SB_LINEUP) {
    SetScrollPos(hWnd, bar, pos - 1, TRUE);
    InvalidateRect(hWnd, nullptr, TRUE);
  }
}

void TREEVIEW::on_popup() {
  const Target* t = target_at(last_pointer_.x, last_pointer_.y);
  // The node itself, not its place in the last paint: a scroll or repaint before Enter or a
  // command must not move the command to another item.
  LastClick.reset();
  if (t) LastClick = Click{t->node, t->kind};
  // Empty ground enables the commands for the whole tree, a box the two for its subtree, and a
  // text the rest up to 13. Without MULTIPLE, 7 and 10 are greyed. Entries 14 and 15 are outside
  // the loop and stay as they were added.
  auto enabled = [&](int cmd) {
    if (!t) return cmd == 1 || cmd == 3 || cmd == 5 || cmd == 8;
    if (t->kind != Kind::Text) return cmd == 2 || cmd == 4;
    if (MULTIPLE) return cmd == 6 || cmd == 7 || (cmd >= 9 && cmd <= 13);
    return cmd == 6 || cmd == 9 || cmd == 11 || cmd == 12 || cmd == 13;
  };
  for (int cmd = 1; cmd <= 13; ++cmd)
    EnableMenuItem(P_Menu, UINT(cmd), MF_BYCOMMAND | (enabled(cmd) ? MF_ENABLED : MF_GRAYED));
  POINT p = last_pointer_;
  ClientToScreen(hWnd, &p);
  const int cmd = track_popup(P_Menu, p);
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed.
  if (cmd > 0) run_command(cmd, t);
}

int TREEVIEW::track_popup(HMENU menu, POINT screen) {
  return int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN, screen.x, screen.y, 0, hWnd, nullptr));
}

// Works from LastClick and ignores the Target, because a repaint while the menu is open may have
// emptied the list that pointer leads into.
void TREEVIEW::run_command(int nCommand, const Target*) {
  const TreeNode node = last_clicked();
  const bool needs_item = nCommand == kExpandSubtree || nCommand == kCollapseSubtree || nCommand == kMarkItem ||
                          nCommand == kMarkSubtree || nCommand == kClearItem || nCommand == kClearSubtree;
  if (needs_item) {
    if (!node) return;
    // The click is used up: a later Enter finds no node until LastClick is set again. The local
    // copy keeps this command's node valid.
    LastClick.reset();
  }
  switch (nCommand) {
    case kExpandAll: EXPAND(-1); REFRESH(); break;
    case kExpandSubtree: EXPAND_SUBTREE(-1, node, false, 1); break;
    case kCollapseAll: EXPAND(1); REFRESH(); break;
    case kCollapseSubtree: EXPAND_SUBTREE(1, node, false, 0); break;
    case kMarkAll: MARK_ALL(); REFRESH(); break;
    case kMarkItem: mark_by_click(node, '+'); break;
    // Opening the node brings the freshly marked children into view.
    case kMarkSubtree: MARK_SUBTREE(*node); toggle(node, true); REFRESH(); break;
    case kClearAll: CLEAR_ALL(); REFRESH(); break;
    case kClearItem: mark_by_click(node, '-'); break;
    case kClearSubtree: CLEAR_SUBTREE(*node); toggle(node, true); REFRESH(); break;
    case kAddItem:
      if (ADD_BLK) {
        // The callbacks may receive a null node; only the built-in branches check for one.
        ADD_BLK(*this, node);
      } else if (node) {
        NewItem n;
        n.lNewData = true;
        node->AddFirstChild(n);
        toggle(node, true);
        REFRESH();
      }
      break;
    case kModifyItem:
      // Without a callback the item editor hands the text back unchanged.
      if (MOD_BLK) MOD_BLK(*this, node);
      else if (node) repaint_item(node);
      break;
    case kDeleteItem:
      if (DEL_BLK) {
        DEL_BLK(*this, node);
      } else if (node) {
        node->Kill();
        REFRESH();
      }
      break;
    case kSearch:
      // Without a callback the editor answers the blanks it started from, trimmed: nothing.
      if (SEARCH_BLK) SEARCH_BLK(*this, node);
      else MARK_SEARCH(xb::rtrim(xb::space(50))), REFRESH();
      break;
    case kClearSearch:
      if (CL_SEARCH_BLK) CL_SEARCH_BLK(*this, node);
      else CLEAR_SEARCH(), REFRESH();
      break;
    default: break;
  }
}

LRESULT TREEVIEW::TreeProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  const auto pass = [&] { return pass_on(nIndex, h, nMsg, wParam, lParam); };
  // A hit on nothing calls the block with a null node, a hit on a text passes that node, and a hit
  // on an expand box does not call it at all.
  const auto node_args = [&](const Target* t, const NodeBlock& b) {
    if (!b) return;
    if (!t) b(*this, nullptr, false);
    else if (t->kind == Kind::Text) b(*this, t->node, t->node->IsOpened());
  };
  switch (nMsg) {
    // Nothing is erased here because WM_PAINT fills the whole client area itself; erasing first
    // would only flicker.
    case WM_ERASEBKGND: return 0;
    case WM_PAINT: {
      wb::PaintScope paint(h);
      RECT rc{};
      GetClientRect(h, &rc);
      FillRect(paint.dc(), &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      // Passes the full height whatever part is invalid, so every such paint rebuilds POSITIONS.
      PAINT_TREE(paint.dc(), 0, rc.bottom);
      return 0;
    }
    case kTreeRepaint:
    case kTreeScrolledDown:
    case kTreeScrolledUp:
    case kTreeScrolledRight:
    case kTreeScrolledLeft:
      InvalidateRect(h, nullptr, TRUE);
      UpdateWindow(h);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      on_scroll(nMsg == WM_VSCROLL, LOWORD(wParam), short(HIWORD(wParam)));
      return 0;
    case WM_MOUSEMOVE: {
      if (F_Freeze) return pass();
      // The casts to short keep the sign, since coordinates left of or above the window are
      // negative.
      last_pointer_ = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      if (F_Cursor) {
        const Target* t = target_at(last_pointer_.x, last_pointer_.y);
        // Comparing with the last marked rectangle keeps the mark and the callback from repeating
        // while the pointer stays on one row.
        if (t && t->kind == Kind::Text && (t->r.left != x_Float || t->r.top != y_Float)) {
          // A copy, because the callback may cause a repaint that leaves t pointing at a removed
          // entry.
          const TreeNode n = t->node;
          x_Float = t->r.left;
          y_Float = t->r.top;
          mark_by_click(n, '+');
          if (MOVE_FLOAT) MOVE_FLOAT(*this, x_Float, y_Float, n);
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      KillTimer(h, kClickTimer);
      ::SetFocus(h);
      return 0;
    case WM_LBUTTONUP:
      // The release that ends a double click is no click of its own.
      if (std::exchange(ending_double_, false)) return 0;
      last_pointer_ = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      // Kept apart from last_pointer_, which goes on following the mouse while the click timer
      // runs.
      xLast = last_pointer_.x;
      yLast = last_pointer_.y;
      // With a double-click callback a single click waits for a possible second one.
      if (L_BTN2BLK) SetTimer(h, kClickTimer, kClickDelay, nullptr);
      else PostMessageA(h, kTreeLeftClick, 0, 0);
      return 0;
    case WM_TIMER:
      if (wParam != kClickTimer) return pass();
      KillTimer(h, kClickTimer);
      PostMessageA(h, kTreeLeftClick, 0, 0);
      return 0;
    case WM_LBUTTONDBLCLK:
      // Windows sends down, up, double click, up. The first up may have started the timer, stopped
      // here, and the flag swallows the second up.
      KillTimer(h, kClickTimer);
      ending_double_ = true;
      last_pointer_ = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      PostMessageA(h, kTreeDoubleClick, 0, 0);
      return 0;
    case WM_RBUTTONDOWN:
      last_pointer_ = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      PostMessageA(h, R_BTNBLK ? kTreeRightClick : kTreePopup, 0, 0);
      return 0;
    case WM_RBUTTONUP: return 0;
    case kTreeLeftClick: {
      RECT rc{};
      GetClientRect(h, &rc);
      if (xLast < rc.left || xLast > rc.right || yLast < rc.top || yLast > rc.bottom) return 0;
      const Target* t = target_at(xLast, yLast);
      if (t && t->kind != Kind::Text) {
        // A click on an expand box ends here, so L_BTNBLK hears only of clicks on texts or empty
        // ground.
        toggle(t->node);
        return 0;
      }
      const TreeNode n = t ? t->node : nullptr;
      if (n) mark_by_click(n);
      if (L_BTNBLK) L_BTNBLK(*this, n, n && n->IsOpened());
      return 0;
    }
    case kTreeRightClick: node_args(target_at(last_pointer_.x, last_pointer_.y), R_BTNBLK); return 0;
    case kTreeDoubleClick: node_args(target_at(last_pointer_.x, last_pointer_.y), L_BTN2BLK); return 0;
    case kTreePopup: on_popup(); return 0;
    // Claims every key, so that Enter reaches WM_KEYDOWN instead of pressing the dialog's default
    // button.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (wParam != VK_RETURN) return pass();
      if (const TreeNode n = last_clicked(); n && E_BLK) E_BLK(*this, n, n->IsOpened());
      return 0;
    default: return pass();
  }
}

// --- printing

int TREEVIEW::PRINT_TREE(const PrintOptions& o) {
  P_VARS = std::make_unique<PrintState>();
  PrintState& p = *P_VARS;
  p.dc = o.hDC;
  // Measurements come from the reference context when there is one, while drawing goes to the
  // other.
  p.ref = o.hRefDC ? o.hRefDC : o.hDC;
  const std::string face = XGLOBAL_FONT_NAME.value_or("TIMES NEW ROMAN");
  const int height = -MulDiv(o.nFontSize, GetDeviceCaps(p.ref, LOGPIXELSY), 72);
  p.normal.reset(CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face.c_str()));
  p.bold.reset(CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face.c_str()));
  // A page 4800 pixels wide with a factor of 1 gives 4800 / 1024 = 4.6875, the size of one screen
  // pixel on paper.
  p.scale = GetDeviceCaps(p.ref, HORZRES) / kReferenceWidth * o.nFactorX;
  p.indent = kIndent * p.scale;
  // Rounded down to a whole number, so later cuts to int lose nothing: 18 * 4.6875 = 84.375
  // becomes 84. The scale already contains nFactorX, so that factor changes the height too.
  p.line = std::floor(10 * 1.8 * o.nFactorY * p.scale);
  p.text_offset = kTextOffset * p.scale;
  p.y = o.nY;
  {
    // Pages begun on the way take the font themselves; the first gets its own back.
    wb::Selected font(p.dc, p.normal.get());
    SetBkMode(p.dc, TRANSPARENT);
    const TreeNode start = o.oStart ? o.oStart : GetRoot();
    // With lOnlyStart the start row is printed and its children are indented below it; otherwise
    // only the children appear, at nX itself. The root counts as open here whatever its state.
    if (o.lOnlyStart) {
      if (print_row(*start, GETLEVEL(*start), o.nX) && (start->IsOpened() || start->IsRoot()))
        print_children(*start, GETLEVEL(*start) + 1, o.nX + int(p.indent));
    } else {
      print_children(*start, GETLEVEL(*start) + 1, o.nX);
    }
  }
  const int y = p.y;
  P_VARS.reset();
  return y;
}

// For callbacks that begin a new page during PRINT_TREE. Font and background mode belong to a
// device context, so they are set again on this one.
void TREEVIEW::NEXT_PAGE(HDC hDC, int nY) {
  if (!P_VARS) return;
  P_VARS->dc = hDC;
  P_VARS->y = nY;
  SelectObject(hDC, P_VARS->normal.get());
  SetBkMode(hDC, TRANSPARENT);
}

int TREEVIEW::INS_LINE() {
  if (!P_VARS) return 0;
  PrintState& p = *P_VARS;
  // Lines of levels that still have siblings to come are carried through the inserted row, so the
  // tree shows no gap.
  if (PRINT_REF) {
    for (std::size_t l = 0; l < p.v_lines.size(); ++l)
      if (p.v_lines[l]) {
        MoveToEx(p.dc, p.level_x[l], p.y, nullptr);
        LineTo(p.dc, p.level_x[l], p.y + int(p.line));
      }
  }
  p.y += int(p.line);
  return p.y;
}

int TREEVIEW::INS_ADJUST(double nPercent) {
  if (!P_VARS) return 0;
  // With a line of 84, 50 percent moves down by 42; a negative percentage moves up.
  P_VARS->y += int(P_VARS->line * nPercent / 100);
  return P_VARS->y;
}

int TREEVIEW::GET_YPOS() const { return P_VARS ? P_VARS->y : 0; }

// The percentage is added to a full line: with a line of 84, 0 gives 84 and 50 gives 126.
int TREEVIEW::GET_HEIGHT(double nPercent) const { return P_VARS ? int(P_VARS->line * (100 + nPercent) / 100) : 0; }

int TREEVIEW::PRINT_MARGIN(double n) const {
  return P_VARS ? int(GetDeviceCaps(P_VARS->ref, VERTRES) / 160.0 * n) : 0;
}

void TREEVIEW::print_children(const TREELINK& parent, int level, int x) {
  PrintState& p = *P_VARS;
  // Both arrays grow together, because INS_LINE uses the size of v_lines to index level_x.
  if (std::size_t(level) >= p.v_lines.size()) {
    p.v_lines.resize(std::size_t(level) + 1, false);
    p.level_x.resize(std::size_t(level) + 1, 0);
  }
  p.level_x[std::size_t(level)] = x;
  const auto& kids = parent.Children();
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const TREELINK& c = *kids[i];
    // Set before the row is printed, since its callbacks may call INS_LINE, which reads this flag.
    p.v_lines[std::size_t(level)] = i + 1 < kids.size();
    if (print_row(c, level, x) && c.IsParent() && c.IsOpened()) print_children(c, level + 1, x + int(p.indent));
  }
  p.v_lines[std::size_t(level)] = false;
}

// False when the item and its subtree are skipped.
bool TREEVIEW::print_row(const TREELINK& node, int level, int x) {
  PrintState& p = *P_VARS;
  const TreeNode self = const_cast<TREELINK&>(node).shared_from_this();
  bool own_line = true;
  if (PP_BLK) {
    const xb::Value v = PP_BLK(*this, self, x, p.y);
    // A false answer also skips D_BLK and PG_BLK. A number other than 1 drops only the line
    // itself: the callbacks and the children still follow.
    if (v.is_logical() && !v.logical()) return false;
    // .T. or 1 prints; another number skips only this line.
    if (v.is_number() && v.number() != 1) own_line = false;
  }
  if (own_line) {
    const bool bold = PBOLD_BLK && PBOLD_BLK(*this, self, x, p.y).logical_or(false);
    // This block closes before D_BLK and PG_BLK run, so a page begun from them does not fall
    // inside the row's font scope.
    wb::Selected font(p.dc, bold ? p.bold.get() : p.normal.get());
    const int mid = p.y + int(p.line) / 2;
    const int bx = x + int(kBitmapOffset * p.scale);
    if (PRINT_REF) {
      // The levels above that run on, then this row's own line from above to its middle.
      for (int l = 1; l < level && std::size_t(l) < p.v_lines.size(); ++l)
        if (p.v_lines[std::size_t(l)]) {
          MoveToEx(p.dc, p.level_x[std::size_t(l)], p.y, nullptr);
          LineTo(p.dc, p.level_x[std::size_t(l)], p.y + int(p.line));
        }
      MoveToEx(p.dc, x, p.y, nullptr);
      LineTo(p.dc, x, mid);
      LineTo(p.dc, bx, mid);
      // PP_Leaf is asked only about nodes without children; an answer that is not a logical value
      // keeps the picture.
      const bool leaf_picture = node.IsParent() || !PP_Leaf || PP_Leaf(*this, self, x, p.y).logical_or(true);
      if (HBITMAP bmp = leaf_picture ? bitmap_for(node) : nullptr) {
        BITMAP info{};
        GetObjectA(bmp, sizeof info, &info);
        const int w = int(info.bmWidth * p.scale), h = int(info.bmHeight * p.scale);
        wb::MemoryDC mem(p.dc, bmp);
        StretchBlt(p.dc, bx - w / 2, mid - h / 2, w, h, mem.get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
      }
    }
    print_text(node, level, x + int(p.text_offset));
    p.y += int(p.line);
  }
  if (D_BLK) D_BLK(*this, self, x, p.y);
  // Runs after D_BLK, so a page test here sees the height of any lines D_BLK has inserted.
  if (PG_BLK) PG_BLK(*this, self, x, p.y);
  return true;
}

void TREEVIEW::print_text(const TREELINK& node, int level, int tx) {
  PrintState& p = *P_VARS;
  const std::string text = node.IsRoot() ? T_Name : node.TreeItem().GetText();
  const std::string cargo = cargo_text(node);
  if (!cargo.empty()) TextOutA(p.dc, tx, p.y, cargo.c_str(), int(cargo.size()));
  // One column is a 160th of the page width: 30 pixels on a page of 4800.
  const double column = GetDeviceCaps(p.ref, HORZRES) / 160.0;
  const int margin = S_CARGO ? int(M_CARGO * kReferenceWidth * p.scale / 160) : 0;
  const int start = tx + margin + int(TAB_SIZE * (level - 1) * column);
  // Without a start and an end column the text simply follows the margin and the tab indent of its
  // level.
  if (PLACE_TEXT.size() < 2) {
    TextOutA(p.dc, start, p.y, text.c_str(), int(text.size()));
    return;
  }
  const double from = PLACE_TEXT[0], to = PLACE_TEXT[1];
  const int mode = PLACE_TEXT.size() > 2 ? int(PLACE_TEXT[2]) : 0;
  const int place = int(from * column);
  // The widest prefix that fits the columns between from and to.
  auto cut = [&](const std::string& s) {
    const int room = int((to - from) * column);
    std::size_t n = s.size();
    while (n > 0 && text_size(p.dc, s.substr(0, n)).cx > room) --n;
    return s.substr(0, n);
  };
  // The context belongs to the caller, so its alignment is put back at the end.
  const UINT align = GetTextAlign(p.dc);
  if (POINTED_LINE == 1) {
    // At least 1, since it is the divisor below.
    const int dot = std::max(1, int(text_size(p.dc, ".").cx));
    // Fills the gap up to the text column: from 600 to 1200 with dots 10 wide makes 60. A start
    // beyond the column gives a negative count and no dots.
    const int dots = (place - start) / dot;
    if (dots > 0) {
      SetTextAlign(p.dc, TA_RIGHT | TA_TOP);
      TextOutA(p.dc, place, p.y, std::string(std::size_t(dots), '.').c_str(), dots);
    }
  }
  std::string shown;
  int at = place;
  if (mode == 1) {
    // In this mode the second value is a width, not an end column: 40 and 20 centre the text on
    // column 50.
    shown = xb::padc(text, (long long)to);
    at = int((from + to / 2) * column);
    SetTextAlign(p.dc, TA_CENTER | TA_TOP);
  } else {
    shown = cut(text);
    // Mode 2 makes the text end at the first column; the others start it there.
    SetTextAlign(p.dc, (mode == 2 ? TA_RIGHT : TA_LEFT) | TA_TOP);
  }
  TextOutA(p.dc, at, p.y, shown.c_str(), int(shown.size()));
  SetTextAlign(p.dc, align);
}

}  // namespace ui
