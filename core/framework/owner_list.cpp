/*
 * Turns a list box of a dialog into an owner-drawn table whose entries are tab-separated text,
 * drawn as columns with grey rules between them. Init sets up row height, pen and column shares,
 * makes the list known to its parent, then replaces the control with a new list box and subclasses
 * it. A list on a bare window gets its parent's messages through a shared registry and one
 * subclass block per window; a list with a dialog object enters that object's aListen instead.
 * Erasing, clicks and navigation keys are caught in the list's own procedure. Both paths rely on
 * the row height, visible row count and column widths set during Init.
 */
#include "core/framework/owner_list.h"

#include <algorithm>
#include <cstdlib>

#include "core/framework/app.h"
#include "core/winbridge/callbacks.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/winbridge/handles.h"

namespace fw {

namespace {

using wb::num;

// Lists of bare dialog windows; each such window is subclassed once for all of them.
std::vector<QZ_OD_LIST*>& registry() {
  static std::vector<QZ_OD_LIST*> lists;
  return lists;
}

// Answers "" for an empty entry as well as for LB_ERR, so callers can't tell a bad index from a
// blank row. The buffer has one byte more than the length because LB_GETTEXT also writes the
// terminating zero, which the final resize cuts off again.
std::string item_text(HWND list, int item) {
  const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, WPARAM(item), 0);
  if (n == LB_ERR || n <= 0) return "";
  std::string s(std::size_t(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, WPARAM(item), LPARAM(s.data()));
  s.resize(std::size_t(n));
  return s;
}

// The tab-separated parts of an entry and its "!C" colour, when it has one.
struct Entry {
  std::vector<std::string> columns;
  bool coloured = false;
  // Meaningful only while coloured is true; 0 by itself would be black.
  COLORREF colour = 0;
};

// "Name<tab>!C255<tab>X" gives the columns "Name" and "X" and the colour 255, which is pure red as
// a COLORREF. A colour part takes up no column, and with several of them the last one wins. An
// empty text still gives one empty column.
Entry split_entry(const std::string& text) {
  Entry e;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = text.find('\t', from);
    std::string part = text.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
    // The first part is column text even when it starts with "!C"; only a part after a tab can be
    // a colour.
    if (from > 0 && part.rfind("!C", 0) == 0) {
      e.coloured = true;
      e.colour = COLORREF(std::strtoul(part.c_str() + 2, nullptr, 10));
    } else {
      e.columns.push_back(std::move(part));
    }
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  return e;
}

}  // namespace

// The list window can outlive this object, and its subclass block holds the shared cell alive_
// rather than this. Setting the cell to null makes the block pass messages on instead of calling
// into a destroyed object.
QZ_OD_LIST::~QZ_OD_LIST() {
  if (alive_) *alive_ = nullptr;
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  if (oParent) {
    auto& l = oParent->aListen;
    l.erase(std::remove(l.begin(), l.end(), static_cast<DialogPart*>(this)), l.end());
  }
}

bool QZ_OD_LIST::Init(QZ_WDIALOG* xParent, int nId, const std::vector<int>& aPercent, int nColWidth_) {
  return xParent && init(xParent, xParent->hwnd, nId, aPercent, nColWidth_);
}

bool QZ_OD_LIST::Init(HWND xParent, int nId, const std::vector<int>& aPercent, int nColWidth_) {
  return init(nullptr, xParent, nId, aPercent, nColWidth_);
}

// The order matters: the list joins the registry or aListen before Get_LB_Zeilen creates the new
// control, because Windows sends WM_MEASUREITEM to the parent during that creation. False means
// that no list box resulted, but the object stays registered until its destructor or, for a bare
// window, the window's end.
bool QZ_OD_LIST::init(QZ_WDIALOG* owner, HWND dialog, int id, const std::vector<int>& percent, int col_width) {
  oParent = owner;
  hwndParent = hwnd = dialog;
  nID = id;
  if (col_width) nColWidth = col_width;
  // Without percentages the list has one column over the full width.
  percent_ = percent.empty() ? std::vector<int>{100} : percent;
  aDBFelder = percent_;
  nHoeheSchrift = oApp ? oApp->nHoeBrZe : 20;
  // The application's pen is only borrowed; a pen created here belongs to own_pen_ and goes with
  // this object.
  if (oApp && oApp->GetGreyPen()) {
    hGreyPen = oApp->GetGreyPen();
  } else {
    own_pen_.reset(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT)));
    hGreyPen = own_pen_.get();
  }
  // Must exist before Get_LB_Zeilen runs, which captures it in the list's subclass block.
  alive_ = std::make_shared<QZ_OD_LIST*>(this);
  if (!owner) {
    auto& r = registry();
    // Asked before this list is added, since it would otherwise find itself and the window would
    // stay without a subclass.
    const bool subclassed = std::any_of(r.begin(), r.end(), [&](QZ_OD_LIST* l) { return l->hwnd == dialog; });
    r.push_back(this);
    if (!subclassed) {
      // The block needs the chain index that SUBCLASSWINDOW returns only after the block has been
      // built, so both share a cell that is filled afterwards.
      auto index = std::make_shared<std::int32_t>(0);
      const xb::Value messages = xb::Value::new_array({int(WM_DRAWITEM), int(WM_MEASUREITEM), int(WM_ERASEBKGND),
                                                       int(WM_DESTROY), int(WM_NCDESTROY), int(WM_VKEYTOITEM)});
      *index = wb::SUBCLASSWINDOW(num(dialog), xb::Value(xb::Block([dialog, index](const xb::Args& a) -> xb::Value {
                                    const UINT msg = wb::to_uint32(a[1]);
                                    const WPARAM w = wb::to_wparam(a[2]);
                                    const LPARAM l = wb::to_lparam(a[3]);
                                    const auto lists = registry();  // a list may leave while it runs
                                    int answer = 0;
                                    // Several lists can share one window. Each handler answers 0
                                    // for a control that isn't its own, so the results can be
                                    // combined with "or".
                                    for (QZ_OD_LIST* li : lists) {
                                      if (li->hwnd != dialog) continue;
                                      switch (msg) {
                                        case WM_DRAWITEM:
                                          answer |= li->lLBS_MULTICOLUMN ? li->DrawMultColItem(w, l) : li->OnDrawItem(w, l);
                                          break;
                                        case WM_MEASUREITEM: answer |= li->MEASUREITEM(w, l); break;
                                        case WM_ERASEBKGND: li->ERASEBKGND(w, l); break;
                                        case WM_VKEYTOITEM:
                                          // Returned at once and unchanged, because -1 and -2
                                          // carry a meaning for the list box that the combined
                                          // answer of 1 would lose.
                                          if (li->hwndListe == reinterpret_cast<HWND>(l)) return li->OnVKEYTOITEM(w, l);
                                          break;
                                        case WM_DESTROY: li->OnDestroy(); break;
                                        case WM_NCDESTROY: li->OnNCDestroy(); break;
                                        default: break;
                                      }
                                    }
                                    // A drawn or measured item is finished here; the other
                                    // messages go on to the previous window procedure, even after
                                    // a list has reacted to them.
                                    if (answer) return 1;
                                    return wb::CALLWINDOWPROC(*index, num(dialog), msg, w, l);
                                  })),
                                  messages);
    }
  } else {
    owner->aListen.push_back(this);
  }
  nGesamt = Get_LB_Zeilen();
  if (!hwndListe) return false;
  RECT client{};
  GetClientRect(hwndListe, &client);
  // Percentages become pixels only now, when the new control's client width is known: 400 pixels
  // with 25 and 75 give 100 and 300. The division rounds down, so the columns may end a few pixels
  // short of the right edge.
  for (std::size_t i = 0; i < aDBFelder.size(); ++i) aDBFelder[i] = client.right * percent_[i] / 100;
  return true;
}

// Replaces the dialog's control with an owner-drawn one of the same place, id and font, and
// answers how many full rows fit. With a usable height of 205 and rows of 20 that is 10 rows and a
// new height of 200. A missing control or a failed creation answers 0 and leaves hwndListe null.
int QZ_OD_LIST::Get_LB_Zeilen() {
  HWND old = GetDlgItem(hwnd, nID);
  if (!old) return 0;
  DWORD style = DWORD(GetWindowLongA(old, GWL_STYLE));
  lLBS_MULTICOLUMN = (style & LBS_MULTICOLUMN) != 0;
  const bool hscroll = (style & WS_HSCROLL) != 0;
  RECT r{};
  GetWindowRect(old, &r);
  // A child window is placed in its parent's client coordinates, while GetWindowRect answers
  // screen coordinates.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
  const int height = r.bottom - r.top - (hscroll ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  const int rows = height / nHoeheSchrift;
  int new_height = rows * nHoeheSchrift;
  // Exactly the rows that fit: the list must not shrink itself to another height.
  style |= LBS_NOTIFY | LBS_HASSTRINGS | LBS_DISABLENOSCROLL | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT;
  // Fixed and variable owner drawing exclude each other; the row arithmetic here needs one height
  // for all rows.
  style &= ~DWORD(LBS_OWNERDRAWVARIABLE);
  DWORD ex = 0;
  if (oApp && !oApp->aEVars.ctl3d) {
    ex = WS_EX_CLIENTEDGE;
    new_height -= 2;
  }
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  // The neighbour in the tab order has to be read while the old control still exists.
  HWND after = GetWindow(old, GW_HWNDPREV);
  DestroyWindow(old);
  hwndListe = CreateWindowExA(ex, "LISTBOX", "", style, r.left, r.top, r.right - r.left, new_height, hwnd,
                              reinterpret_cast<HMENU>(std::intptr_t(nID)), GetModuleHandleA(nullptr), nullptr);
  if (!hwndListe) return 0;
  // Keeps its place in the tab order.
  SetWindowPos(hwndListe, after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageA(hwndListe, WM_SETFONT, WPARAM(font), 0);
  std::vector<int> filter = {int(WM_ENABLE), int(WM_ERASEBKGND), int(WM_KEYDOWN), int(WM_RBUTTONDOWN),
                             int(kMsgDrawEmptyRows)};
  // Clicks are intercepted only in lists with multiple selection; in the others the message isn't
  // in the filter.
  if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) filter.push_back(int(WM_LBUTTONDOWN));
  xb::Value messages = xb::Value::new_array();
  for (int m : filter) messages.array()->emplace_back(m);
  const auto alive = alive_;
  auto index = std::make_shared<std::int32_t>(0);
  HWND list = hwndListe;
  *index = wb::SUBCLASSWINDOW(num(list), xb::Value(xb::Block([alive, index, list](const xb::Args& a) -> xb::Value {
                                const UINT msg = wb::to_uint32(a[1]);
                                const WPARAM w = wb::to_wparam(a[2]);
                                const LPARAM l = wb::to_lparam(a[3]);
                                QZ_OD_LIST* self = *alive;
                                // The object is gone but the window still lives: the message goes
                                // on untouched.
                                if (!self) return wb::CALLWINDOWPROC(*index, num(list), msg, w, l);
                                return self->LB_Proc(*index, msg, w, l);
                              })),
                              messages);
  list_chain_ = *index;
  return rows;
}

void QZ_OD_LIST::_Set_nHoeheSchrift(int n) {
  nHoeheSchrift = n;
  if (hwndListe) {
    // In a list with fixed row height, index 0 sets the height for every row.
    SendMessageA(hwndListe, LB_SETITEMHEIGHT, 0, n);
    InvalidateRect(hwndListe, nullptr, TRUE);
  }
}

// Draws one row's empty grid: the fill, a rule along the bottom and one at the right edge of each
// column. Widths of 100 and 300 put the vertical rules at x = 99 and 399.
void QZ_OD_LIST::draw_background(HDC dc, const RECT& r, COLORREF fill) {
  HBRUSH brush = CreateSolidBrush(fill);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  wb::Selected pen(dc, hGreyPen);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.right, r.bottom - 1);
  int x = r.left;
  for (int w : aDBFelder) {
    x += w;
    MoveToEx(dc, x - 1, r.top, nullptr);
    LineTo(dc, x - 1, r.bottom);
  }
  // Columns that end short of the row, for instance through rounding, still get a closing rule at
  // the right edge.
  if (x < r.right) {
    MoveToEx(dc, r.right - 1, r.top, nullptr);
    LineTo(dc, r.right - 1, r.bottom);
  }
}

// Answers the cached row background, drawing it on first use. The bitmap stays owned by this
// object and is deleted when the width or one of the compared colours changes, so callers use it
// at once and don't keep or delete it.
HBITMAP QZ_OD_LIST::background(bool selected, int width) {
  // Backgrounds drawn in colours that are no longer the system's are made again.
  if (nWindowColor != GetSysColor(COLOR_WINDOW) || nPenColor != GetSysColor(COLOR_GRAYTEXT) || width != pattern_width_) {
    hPattBitmapN.reset();
    hPattBitmapH.reset();
    nWindowColor = GetSysColor(COLOR_WINDOW);
    nPenColor = GetSysColor(COLOR_GRAYTEXT);
    pattern_width_ = width;
  }
  GdiObject<HBITMAP>& cached = selected ? hPattBitmapH : hPattBitmapN;
  if (!cached.get()) {
    wb::WindowDC screen(hwndListe);
    cached.reset(CreateCompatibleBitmap(screen.get(), width, nHoeheSchrift));
    wb::MemoryDC mem(screen.get(), cached.get());
    draw_background(mem.get(), RECT{0, 0, width, nHoeheSchrift}, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  }
  return cached.get();
}

// Answers 0 when the item belongs to another control and 1 when it has been dealt with. The row is
// composed in a memory bitmap and copied to the screen in one step, which avoids flicker.
int QZ_OD_LIST::OnDrawItem(WPARAM, LPARAM l) {
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
  if (!d || d->CtlType != ODT_LISTBOX || int(d->CtlID) != nID) return 0;
  RECT r = d->rcItem;
  // DrawFocusRect inverts pixels, so the same call draws the frame when focus arrives and removes
  // it when focus leaves. The last pixel row is spared because the grid rule lies there.
  if (d->itemAction == ODA_FOCUS) {
    RECT f = r;
    f.bottom -= 1;
    DrawFocusRect(d->hDC, &f);
    return 1;
  }
  // An empty list box with the focus reports item -1, which has no text to draw.
  if (int(d->itemID) < 0) return 1;
  // A horizontally scrollable list has rows wider than its window; the background has to cover
  // that full extent.
  const LRESULT extent = SendMessageA(d->hwndItem, LB_GETHORIZONTALEXTENT, 0, 0);
  const int width = extent > 0 ? int(extent) : r.right - r.left;
  const int height = r.bottom - r.top;
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  {
    // Declared before the memory DC that uses it, so it is destroyed after that DC and isn't
    // deleted while in use.
    GdiObject<HBITMAP> bmp(CreateCompatibleBitmap(d->hDC, width, height));
    wb::MemoryDC mem(d->hDC, bmp.get());
    {
      wb::MemoryDC pattern(d->hDC, background(selected, width));
      BitBlt(mem.get(), 0, 0, width, height, pattern.get(), 0, 0, SRCCOPY);
    }

    const Entry e = split_entry(item_text(d->hwndItem, int(d->itemID)));
    {
      wb::Selected font(mem.get(), reinterpret_cast<HFONT>(SendMessageA(d->hwndItem, WM_GETFONT, 0, 0)));
      SetBkMode(mem.get(), TRANSPARENT);
      SetTextColor(mem.get(), e.coloured ? e.colour : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      int x = 0;
      for (std::size_t i = 0; i < aDBFelder.size(); ++i) {
        const std::string text = (i < e.columns.size() ? e.columns[i] : std::string()) + " ";
        // With widths of 100 and 300 the second cell runs from 103 to 399, which keeps the text
        // off the rules. An entry with too few parts leaves its remaining cells blank.
        RECT cell{x + 3, 0, x + aDBFelder[i] - 1, height};
        DrawTextA(mem.get(), text.c_str(), int(text.size()), &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        x += aDBFelder[i];
      }
    }
    BitBlt(d->hDC, r.left, r.top, r.right - r.left, height, mem.get(), 0, 0, SRCCOPY);
  }
  // Comes after the copy, which would otherwise paint over the frame.
  if (d->itemState & ODS_FOCUS) {
    RECT f = r;
    f.bottom -= 1;
    DrawFocusRect(d->hDC, &f);
  }
  return 1;
}

// Draws straight to the screen and shows only the first part of an entry; further parts and a "!C"
// colour have no effect here.
int QZ_OD_LIST::DrawMultColItem(WPARAM, LPARAM l) {
  const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
  if (!d || d->CtlType != ODT_LISTBOX || int(d->CtlID) != nID) return 0;
  if (int(d->itemID) < 0) return 1;
  const Entry e = split_entry(item_text(d->hwndItem, int(d->itemID)));
  std::string text = e.columns.empty() ? "" : e.columns[0];
  // For a text of blanks only, find_last_not_of answers npos, and npos + 1 wraps to 0, so the
  // whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  bool selected = (d->itemState & ODS_SELECTED) != 0;
  // Blank entries only fill up the grid and can't stay selected: the selection is taken back and
  // the cell drawn as a normal one.
  if (text.empty() && selected) {
    SendMessageA(d->hwndItem, LB_SETSEL, FALSE, LPARAM(d->itemID));
    selected = false;
  }
  text += " ";
  RECT r = d->rcItem;
  HBRUSH fill = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(d->hDC, &r, fill);
  DeleteObject(fill);
  {
    wb::Selected pen(d->hDC, hGreyPen);
    MoveToEx(d->hDC, r.right - 1, r.top, nullptr);
    LineTo(d->hDC, r.right - 1, r.bottom - 1);
    // LineTo leaves out its end point, so the target one pixel beyond the left edge makes the rule
    // reach the edge itself.
    LineTo(d->hDC, r.left - 1, r.bottom - 1);
  }
  SetBkMode(d->hDC, TRANSPARENT);
  SetTextColor(d->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT cell{r.left + 2, r.top, r.right - 2, r.bottom};
  DrawTextA(d->hDC, text.c_str(), int(text.size()), &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if ((d->itemState & ODS_FOCUS) && text != " ") DrawFocusRect(d->hDC, &r);
  return 1;
}

int QZ_OD_LIST::MEASUREITEM(WPARAM, LPARAM l) {
  auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
  if (!m || m->CtlType != ODT_LISTBOX || int(m->CtlID) != nID) return 0;
  if (nColWidth) {
    m->itemWidth = UINT(nColWidth);
  } else if (hwndListe) {
    RECT c{};
    GetClientRect(hwndListe, &c);
    // Without a set column width, a sixth of the client width rounded up: 600 gives 100, 601 gives
    // 101.
    m->itemWidth = UINT((c.right + 5) / 6);
  }
  m->itemHeight = UINT(nHoeheSchrift);
  return 1;
}

// Cuts the list out of the parent's erase region so that the parent doesn't paint over it and make
// it flicker. A strip at the bottom, one pixel more than a horizontal scroll bar's height, stays
// in the region. The answer 0 lets the erasing itself go on.
int QZ_OD_LIST::ERASEBKGND(WPARAM hDC, LPARAM) {
  if (!hwndListe || !IsWindowVisible(hwndListe)) return 0;
  RECT r{};
  GetWindowRect(hwndListe, &r);
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
  ExcludeClipRect(reinterpret_cast<HDC>(hDC), r.left, r.top, r.right, r.bottom - 1 - GetSystemMetrics(SM_CYHSCROLL));
  return 0;
}

// Continues the grid below the last entry, where the list box requests no drawing. With 3 entries,
// top index 0 and 10 visible rows it fills rows 3 to 9; when entries fill the window the loop
// doesn't run.
void QZ_OD_LIST::DrawEmptyList() {
  RECT c{};
  GetClientRect(hwndListe, &c);
  const int count = int(SendMessageA(hwndListe, LB_GETCOUNT, 0, 0));
  const int top = int(SendMessageA(hwndListe, LB_GETTOPINDEX, 0, 0));
  const LRESULT extent = SendMessageA(hwndListe, LB_GETHORIZONTALEXTENT, 0, 0);
  const int width = extent > 0 ? int(extent) : c.right;
  wb::WindowDC dc(hwndListe);
  wb::MemoryDC pattern(dc.get(), background(false, width));
  for (int row = count - top; row < nGesamt; ++row) {
    BitBlt(dc.get(), 0, row * nHoeheSchrift, width, nHoeheSchrift, pattern.get(), 0, 0, SRCCOPY);
  }
}

// LB_SETCURSEL and LB_SETCARETINDEX don't notify the parent, so a move made by code has to be
// reported by hand.
void QZ_OD_LIST::notify_selection() {
  SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(nID, LBN_SELCHANGE), LPARAM(hwndListe));
}

LRESULT QZ_OD_LIST::LB_Proc(std::int32_t old, UINT msg, WPARAM w, LPARAM l) {
  const auto pass = [&] { return wb::CALLWINDOWPROC(old, num(hwndListe), msg, w, l); };
  const int count = int(SendMessageA(hwndListe, LB_GETCOUNT, 0, 0));
  switch (msg) {
    case WM_ERASEBKGND: {
      if (lLBS_MULTICOLUMN) return 0;
      const int top = int(SendMessageA(hwndListe, LB_GETTOPINDEX, 0, 0));
      // Posted rather than drawn here, so the empty rows are filled in after the current message
      // is done. Answering 1 says the background is erased, which spares the rows a flash of plain
      // colour.
      if (count - top < nGesamt) PostMessageA(hwndListe, kMsgDrawEmptyRows, 0, 0);
      return 1;
    }
    case WM_RBUTTONDOWN:
      if (oParent && oParent->Gather()) {
        // The casts to short keep coordinates negative when the point lies left of or above the
        // list.
        POINT p{short(LOWORD(l)), short(HIWORD(l))};
        MapWindowPoints(hwndListe, oParent->hwnd, &p, 1);
        PostMessageA(oParent->hwnd, WM_RBUTTONDOWN, w, MAKELPARAM(p.x, p.y));
      }
      return pass();
    case WM_LBUTTONDOWN:
      // Posted, so the dialog handles the change only after the list box has processed the click.
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(nID, LBN_SELCHANGE), LPARAM(hwndListe));
      return pass();
    case WM_ENABLE:
      // An empty list doesn't pass the change of state on to the list box.
      return count == 0 ? 0 : pass();
    case kMsgDrawEmptyRows:
      DrawEmptyList();
      return pass();
    case WM_KEYDOWN: {
      if (w != VK_HOME && w != VK_END && w != VK_PRIOR && w != VK_NEXT && w != VK_UP && w != VK_DOWN) return pass();
      const bool multi = (GetWindowLongA(hwndListe, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
      const int current = int(SendMessageA(hwndListe, multi ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
      int target = current;
      // With 30 entries and 10 visible rows, page down from 25 stops at 29. Without a selection
      // current is -1, so down goes to entry 0 and up stays put.
      switch (w) {
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        case VK_PRIOR: target = std::max(0, current - nGesamt); break;
        case VK_NEXT: target = std::min(count - 1, current + nGesamt); break;
        case VK_UP: target = count > 1 && current > 0 ? current - 1 : current; break;
        default: target = count > 1 && current + 1 < count ? current + 1 : current; break;
      }
      // Also covers the empty list, where the End key gives -1. No notification goes out when
      // nothing moves.
      if (count == 0 || target < 0 || target == current) return 0;
      // With multiple selection only the caret moves; the selected entries stay as they are.
      if (multi) SendMessageA(hwndListe, LB_SETCARETINDEX, WPARAM(target), FALSE);
      else SendMessageA(hwndListe, LB_SETCURSEL, WPARAM(target), 0);
      notify_selection();
      return 0;
    }
    default:
      return pass();
  }
}

// To the list box, -2 means that the key is fully handled and -1 that it should perform its
// default action.
int QZ_OD_LIST::OnVKEYTOITEM(WPARAM w, LPARAM l) {
  if (reinterpret_cast<HWND>(l) != hwndListe) return 0;
  const int key = LOWORD(w);
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (ctrl && (key == VK_LEFT || key == VK_RIGHT)) {
    SendMessageA(hwndListe, WM_HSCROLL, key == VK_LEFT ? SB_PAGELEFT : SB_PAGERIGHT, 0);
    return -2;
  }
  if (key >= VK_F1 && key <= VK_F24) return -2;
  const bool multi = (GetWindowLongA(hwndListe, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  const int current = int(SendMessageA(hwndListe, multi ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
  if (key == VK_SPACE) {
    // The space bar flips the entry at the caret in a multiple-selection list; in both kinds of
    // list it then counts as a double click.
    if (multi && current >= 0) {
      const bool on = SendMessageA(hwndListe, LB_GETSEL, WPARAM(current), 0) > 0;
      SendMessageA(hwndListe, LB_SETSEL, on ? FALSE : TRUE, LPARAM(current));
    }
    PostMessageA(hwndListe, WM_LBUTTONDBLCLK, 0, 0);
    return -2;
  }
  // Virtual key codes up to 40 include the arrow and paging keys. For higher ones the search
  // starts behind the current entry and wraps around, so finding the current one means that no
  // other entry matches; the selection is then cleared before the list box handles the key.
  if (key > 40) {
    const char prefix[2] = {char(key), '\0'};
    const int found = int(SendMessageA(hwndListe, LB_FINDSTRING, WPARAM(current), LPARAM(prefix)));
    if (found == LB_ERR || found == current) {
      if (multi) SendMessageA(hwndListe, LB_SETSEL, FALSE, -1);
      else SendMessageA(hwndListe, LB_SETCURSEL, WPARAM(-1), 0);
    }
  }
  return -1;
}

// Frees only the cached backgrounds; background() would draw them again if another row were
// painted.
void QZ_OD_LIST::OnDestroy() {
  hPattBitmapN.reset();
  hPattBitmapH.reset();
}

// Once the entries are gone, a later window that receives the same handle value is subclassed
// afresh. Lists with a dialog object were not put in the registry.
void QZ_OD_LIST::OnNCDestroy() {
  if (oParent) return;
  // Every list of the window leaves the registry with it.
  auto& r = registry();
  const HWND window = hwnd;
  r.erase(std::remove_if(r.begin(), r.end(), [window](QZ_OD_LIST* l) { return l->hwnd == window; }), r.end());
}

}  // namespace fw
