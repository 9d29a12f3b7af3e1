/*
 * Drives a live tree control in a dialog: painting, scrolling, mouse clicks, the popup menu and
 * printing. The fixture builds a dialog and a TestTree over it, and repaint() brings the painted
 * targets up to date; target() then finds a row's rectangle, from which the click points come.
 * Targets belong to the last paint, so they are looked up again after anything that repaints.
 * TestTree answers the popup without opening a real menu. Printing goes into a metafile, whose
 * records are read back as texts, lines and pictures.
 */
#include "core/ui/tree/tree_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/core/ui/buttons/test_pictures.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

using ui::NewItem;
using ui::TREEVIEW;
using ui::TreeNode;
using Kind = TREEVIEW::Kind;

NewItem item(const std::string& text, const std::string& cargo) {
  NewItem n;
  n.cText = text;
  n.xCargo = cargo;
  return n;
}

// A tree whose popup is answered by the test: it notes which commands were enabled and
// returns `answer`, after running `during` (what may happen while a menu is open).
class TestTree : public TREEVIEW {
 public:
  using TREEVIEW::TREEVIEW;
  int answer = 0;
  // Runs inside track_popup, so a test can scroll or repaint between the opening of the menu and
  // the choice of a command.
  std::function<void()> during;
  std::vector<int> enabled;  // commands 1-15 enabled when the popup opened
  int popups = 0;

 protected:
  // Takes the place of the real menu, which would wait for the user. A return of 0 means the menu
  // was closed without a choice.
  int track_popup(HMENU menu, POINT) override {
    ++popups;
    enabled.clear();
    for (int id = 1; id <= 15; ++id) {
      const UINT state = GetMenuState(menu, UINT(id), MF_BYCOMMAND);
      // GetMenuState answers -1 for a command the menu does not hold. That value has the grayed
      // bit set as well, but the explicit test keeps a missing command apart from a grayed one.
      if (state != UINT(-1) && !(state & MF_GRAYED)) enabled.push_back(id);
    }
    if (during) during();
    return answer;
  }
};

// What the tree paints, in a bitmap of its own over white (the screen may be covered meanwhile).
class PaintedTree {
 public:
  explicit PaintedTree(TREEVIEW& tree) : window_(tree.hWnd) {
    RECT rc{};
    GetClientRect(window_, &rc);
    screen_ = GetDC(window_);
    mem_ = CreateCompatibleDC(screen_);
    // Made from the window's DC and not from mem_: a new memory DC holds a one-colour bitmap, and
    // a bitmap made to match it would lose the colours.
    canvas_ = CreateCompatibleBitmap(screen_, rc.right, rc.bottom);
    old_ = SelectObject(mem_, canvas_);
    // Whatever the tree leaves unpainted stays white, so a pixel that is not white was drawn by
    // the tree.
    FillRect(mem_, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    tree.PAINT_TREE(mem_, 0, rc.bottom);
  }
  ~PaintedTree() {
    // The bitmap has to leave the DC before it can be deleted, so the old one goes back in first.
    SelectObject(mem_, old_);
    DeleteObject(canvas_);
    DeleteDC(mem_);
    ReleaseDC(window_, screen_);
  }
  // A copy would free the same DC and bitmap a second time.
  PaintedTree(const PaintedTree&) = delete;
  PaintedTree& operator=(const PaintedTree&) = delete;
  COLORREF at(int x, int y) const { return GetPixel(mem_, x, y); }

 private:
  HWND window_;
  HDC screen_, mem_;
  HBITMAP canvas_;
  HGDIOBJ old_;
};

class TreeViewTest : public uitest::FrameTest {
 public:  // the case tables reach into the fixture
  void SetUp() override {
    // A failed ASSERT inside the base SetUp returns only from that function; this check stops the
    // tree from being built without a frame.
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    build();
  }
  // A fresh dialog with the tree of the tests.
  void build() {
    // The tree goes before the dialog it sits on, also when a test builds a second time; TearDown
    // keeps the same order.
    tree_.reset();
    dlg_ = std::make_unique<uitest::TemplateDialog>();
    ASSERT_TRUE(dlg_->open("ARBOL"));
    tree_ = std::make_unique<TestTree>(dlg_.get(), 901);
    // The handles would otherwise still refer to the previous tree and shift the indexes.
    leaves_.clear();
    tree_->_TREE_NAME("Cuentas");
    const TreeNode& root = tree_->GetRoot();
    activo_ = root->AddLastChild(item("Activo", "1"));
    caja_ = activo_->AddLastChild(item("Caja", "110"));
    bancos_ = activo_->AddLastChild(item("Bancos", "120"));
    pasivo_ = root->AddLastChild(item("Pasivo", "2"));
    pasivo_->AddLastChild(item("Proveedores", "210"));
    for (int i = 1; i <= 12; ++i) {
      // Two digits keep the names of one length: the first leaf is "Cuenta 01" with cargo "901",
      // the last "Cuenta 12" with "912".
      const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
      leaves_.push_back(root->AddLastChild(item("Cuenta " + n, "9" + n)));
    }
    repaint();
  }
  void TearDown() override {
    tree_.reset();
    dlg_.reset();
    FrameTest::TearDown();
  }
  // Recounts and waits for the paint that follows.
  void repaint() {
    tree_->REFRESH();
    drain();
    UpdateWindow(tree_->hWnd);
    drain();
  }
  const TREEVIEW::Target* target(const TreeNode& n, Kind kind = Kind::Text) const {
    // Returns a pointer into the tree's own list, or null if that node has no such target in the
    // last paint. Look it up again after a repaint instead of keeping it.
    for (const auto& t : tree_->positions())
      if (t.node == n && t.kind == kind) return &t;
    return nullptr;
  }
  static LPARAM centre(const TREEVIEW::Target& t) {
    return MAKELPARAM((t.r.left + t.r.right) / 2, (t.r.top + t.r.bottom) / 2);
  }
  // The texts of the painted item targets, top to bottom.
  std::vector<std::string> painted() const {
    std::vector<std::pair<int, std::string>> rows;
    // The root has no item text to show here, so it is written as the tree's name in angle
    // brackets. Each row carries its top, so sorting gives the order on screen whatever the order
    // of the list.
    for (const auto& t : tree_->positions())
      if (t.kind == Kind::Text) rows.push_back({t.r.top, t.node->IsRoot() ? "<" + tree_->T_Name + ">" : t.node->TreeItem().GetText()});
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.second);
    return out;
  }
  // The tree painted whole into a bitmap of its client area's size, handed to `read`: pixels
  // to read back that no other window on the screen can cover.
  void read_painted(const std::function<void(HDC)>& read) {
    RECT rc{};
    GetClientRect(tree_->hWnd, &rc);
    HDC screen = GetDC(tree_->hWnd);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
    HGDIOBJ old = SelectObject(mem, canvas);
    FillRect(mem, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    tree_->PAINT_TREE(mem, 0, rc.bottom);
    // The DC and its bitmap are valid only during this call, so `read` must not keep them.
    read(mem);
    SelectObject(mem, old);
    DeleteObject(canvas);
    DeleteDC(mem);
    ReleaseDC(tree_->hWnd, screen);
  }
  void click(const TREEVIEW::Target& t) {
    // Press and release are both sent, since a click is complete only with the release.
    SendMessageA(tree_->hWnd, WM_LBUTTONDOWN, MK_LBUTTON, centre(t));
    SendMessageA(tree_->hWnd, WM_LBUTTONUP, 0, centre(t));
  }
  void right_click(LPARAM at) {
    SendMessageA(tree_->hWnd, WM_RBUTTONDOWN, MK_RBUTTON, at);
    SendMessageA(tree_->hWnd, WM_RBUTTONUP, 0, at);
    drain();
  }

  std::unique_ptr<uitest::TemplateDialog> dlg_;
  std::unique_ptr<TestTree> tree_;
  TreeNode activo_, caja_, bancos_, pasivo_;
  std::vector<TreeNode> leaves_;
};

TEST_F(TreeViewTest, PaintsTheOpenedBranches) {
  EXPECT_TRUE(uitest::caption_in_sight(dlg_->hwnd));  // the tree's window shows its title
  struct Case {
    const char* name;
    std::function<void(TreeViewTest&)> change;
    std::vector<std::string> first_rows;
    bool activo_box_open;
  };
  // Both rows use the same tree, so the second adds its change to the first.
  const Case cases[] = {
      {"all closed", [](TreeViewTest&) {}, {"<Cuentas>", "Activo", "Pasivo", "Cuenta 01"}, false},
      {"Activo opened", [](TreeViewTest& t) { t.tree_->OPEN_ITEM(t.activo_); },
       {"<Cuentas>", "Activo", "Caja", "Bancos", "Pasivo", "Cuenta 01"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(*this);
    repaint();
    const auto rows = painted();
    ASSERT_GE(rows.size(), c.first_rows.size());
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + std::ptrdiff_t(c.first_rows.size())), c.first_rows);
    // Rows are 18 pixels apart.
    const auto* a = target(activo_);
    const auto* p = target(pasivo_);
    ASSERT_TRUE(a && p);
    // Closed, Pasivo is the next row, 18 pixels down. Open, Caja and Bancos come between, so it is
    // 3 rows or 54 pixels lower.
    EXPECT_EQ(p->r.top - a->r.top, 18 * (c.activo_box_open ? 3 : 1));
    // Parents have a box of their state; leaves have none.
    EXPECT_NE(target(activo_, c.activo_box_open ? Kind::OpenBox : Kind::ClosedBox), nullptr);
    EXPECT_NE(target(pasivo_, Kind::ClosedBox), nullptr);
    EXPECT_EQ(target(caja_, Kind::ClosedBox), nullptr);
    EXPECT_EQ(target(caja_, Kind::OpenBox), nullptr);
  }
  // Activo with its two children, Pasivo and the twelve leaves make 16 rows, two levels deep; the
  // root is not counted.
  EXPECT_EQ(tree_->COUNTALL(), (std::pair{16, 2}));
  // Rows below the client area are not painted.
  RECT rc{};
  GetClientRect(tree_->hWnd, &rc);
  // Leaves some slack, so a target may start up to 30 pixels below the client area.
  for (const auto& t : tree_->positions()) EXPECT_LE(t.r.top - 30, rc.bottom);
  EXPECT_EQ(target(leaves_.back()), nullptr);

  // Only the root: its name and nothing else.
  tree_->ZAP_TREE();
  tree_->_TREE_NAME("Vacío");
  repaint();
  EXPECT_EQ(tree_->COUNTALL(), (std::pair{0, 0}));
  EXPECT_EQ(painted(), std::vector<std::string>{"<Vacío>"});
}

// The program's own pictures (those the build puts beside it) show on every row: each kind of
// node has a picture of its own where the row's picture goes, none of them blank.
TEST_F(TreeViewTest, EveryKindOfNodeShowsTheProgramsPicture) {
  tree_->SMALL_ITEM = false;  // full items: they keep the new-data flag
  auto fresh = [](const char* text) {
    NewItem n = item(text, "");
    n.lNewData = true;
    return n;
  };
  const TreeNode closed_new = pasivo_->AddLastChild(fresh("Nueva"));
  // The child makes the new node a folder; without one it would be painted as a leaf.
  closed_new->AddLastChild(item("Hija", ""));
  const TreeNode open_new = pasivo_->AddLastChild(fresh("Abierta"));
  open_new->AddLastChild(item("Hija", ""));
  const TreeNode closed = pasivo_->GetFirstChild();  // Proveedores, given a child
  closed->AddLastChild(item("Hija", ""));
  tree_->OPEN_ITEM(activo_);
  tree_->OPEN_ITEM(pasivo_);
  tree_->OPEN_ITEM(open_new);
  // Gives Caja the mark of a search hit, which the last row of the table looks for.
  caja_->TreeItem()._FOUND(true);
  repaint();
  // Painted once everything above is in place; each square is then read from this one picture.
  const PaintedTree canvas(*tree_);
  // The 16 x 16 square centred on (cx, cy): its pixels, and how many are not white.
  auto square = [&](int cx, int cy) {
    std::vector<COLORREF> px;
    for (int y = cy - 8; y < cy + 8; ++y)
      for (int x = cx - 8; x < cx + 8; ++x) px.push_back(canvas.at(x, y));
    return px;
  };
  auto ink = [](const std::vector<COLORREF>& px) {
    return std::count_if(px.begin(), px.end(), [](COLORREF c) { return c != RGB(255, 255, 255); });
  };
  struct Case {
    const char* name;
    TreeNode node;
    // The search mark sits nearer the text, 16 pixels left of it, than the picture at 32. The
    // root's row has its picture at 12.
    int dx;  // from the text's start to the picture's centre
  };
  const Case cases[] = {
      {"the root", tree_->GetRoot(), -12},
      {"an open folder", activo_, -32},
      {"a closed folder", closed, -32},
      {"an open folder, new", open_new, -32},
      {"a closed folder, new", closed_new, -32},
      {"a leaf", bancos_, -32},
      {"a search hit's mark", caja_, -16},
  };
  std::vector<std::vector<COLORREF>> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* t = target(c.node);
    ASSERT_NE(t, nullptr);
    const auto px = square(t->r.left + c.dx, (t->r.top + t->r.bottom) / 2);
    // The square has 256 pixels; 40 that are not white are enough to tell a picture from a blank
    // place or a stray line.
    EXPECT_GE(ink(px), 40);
    // Compares with each earlier square, so two kinds of node that share one picture are noticed.
    for (const auto& other : seen) EXPECT_NE(px, other) << "the same picture as another kind";
    seen.push_back(px);
  }
}

TEST_F(TreeViewTest, EachItemPaintsThePictureOfItsSet) {
  const COLORREF kGreen = RGB(0, 160, 0), kBlue = RGB(0, 0, 200), kRed = RGB(200, 0, 0), kGold = RGB(200, 160, 0);
  // Must stay in scope until the pictures have been loaded from the planted files.
  uitest::PlantedPictures planted;
  for (const char* f : {"FOLDER.BMP", "FOLDOPEN.BMP", "TVHEAD1.BMP", "NEWOPEN.BMP", "NEWCLOSE.BMP", "FOUND1.BMP"})
    planted.plant(f, 16, 16, kBlue);
  planted.plant("LEAF.BMP", 16, 16, kGreen);
  planted.plant("HOJA2.BMP", 16, 16, kRed);
  planted.plant("CARP2.BMP", 16, 16, kGold);
  // SetUp has already built a tree with the pictures found at that time, so a new one is needed to
  // pick up the planted files.
  build();
  // Set 2: its own leaf and closed folder, set 1's files in the slots left empty.
  tree_->ADD_BMPSET({"CARP2.BMP", "", "", "", "", "HOJA2.BMP", ""});
  struct Case {
    const char* name;
    std::function<TreeNode(TreeViewTest&)> node;
    int set;
    COLORREF colour;
  };
  const Case cases[] = {
      {"a leaf of set 1", [](TreeViewTest& t) { return t.caja_; }, 1, kGreen},
      {"a leaf of set 2", [](TreeViewTest& t) { return t.leaves_[0]; }, 2, kRed},
      {"a closed folder of set 2", [](TreeViewTest& t) { return t.pasivo_; }, 2, kGold},
      {"an open folder of set 2, taken from set 1", [](TreeViewTest& t) { return t.activo_; }, 2, kBlue},
      {"a set never added paints set 1", [](TreeViewTest& t) { return t.bancos_; }, 7, kGreen},
  };
  tree_->OPEN_ITEM(activo_);
  // Each row picks another node, so one paint serves the whole table. Activo has to be open, or
  // Caja and Bancos would have no target.
  for (const auto& c : cases) c.node(*this)->TreeItem()._BitMap(c.set);
  repaint();
  read_painted([&](HDC mem) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const auto* t = target(c.node(*this));
      ASSERT_NE(t, nullptr);
      // The picture sits on the row's line, left of the text.
      const int x = t->r.left - 44 + 12, y = (t->r.top + t->r.bottom) / 2;
      // The pictures are filled with one colour, so a single pixel near the middle, 32 left of the
      // text, tells which file was used.
      EXPECT_EQ(GetPixel(mem, x, y), c.colour);
    }
  });
}

// The expand box sits on the row's line and the picture beside it: however wide the picture,
// none of it lies under the box, and a narrow one keeps its place.
TEST_F(TreeViewTest, ExpandBoxesSitBesideThePictures) {
  const COLORREF kPicture = RGB(0, 0, 200);
  struct Case {
    const char* name;
    int width;
    int left_of_line;  // where the picture starts, from the line
  };
  // A picture 6 wide centred 12 pixels right of the line starts at 12 - 3 = 9. The same centre
  // would put widths 16 and 24 at 4 and 0, under the box, so those are expected to start at 7.
  const Case cases[] = {{"narrow, centred at its offset", 6, 9}, {"16 pixels", 16, 7}, {"24 pixels", 24, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uitest::PlantedPictures planted;
    for (const char* f : {"FOLDER.BMP", "FOLDOPEN.BMP", "LEAF.BMP"}) planted.plant(f, c.width, 16, kPicture);
    // Builds a new tree in each row, because the planted files differ in width from one row to the
    // next.
    build();
    tree_->OPEN_ITEM(activo_);
    repaint();
    read_painted([&](HDC mem) {
      for (const TreeNode& parent : {activo_, pasivo_}) {
        SCOPED_TRACE(parent->TreeItem().GetText());
        const auto* box = target(parent, parent->IsOpened() ? Kind::OpenBox : Kind::ClosedBox);
        ASSERT_NE(box, nullptr);
        // The box is centred on the line that joins the rows, so its middle gives the line's x.
        const int line = (box->r.left + box->r.right) / 2, mid = (box->r.top + box->r.bottom) / 2;
        int first = -1;
        // Looks from the box's left edge to the right, up to 60 pixels past the line. If no
        // picture is met, `first` stays -1 and the check below fails.
        for (int x = box->r.left; x < line + 60 && first < 0; ++x)
          if (GetPixel(mem, x, mid) == kPicture) first = x;
        EXPECT_GT(first, box->r.right) << "the picture starts at " << first;
        EXPECT_EQ(first - line, c.left_of_line);
        // The box is whole: its frame and minus are drawn over no picture.
        for (int x = box->r.left; x < box->r.right; ++x) EXPECT_NE(GetPixel(mem, x, mid), kPicture) << x;
      }
    });
  }
}

TEST_F(TreeViewTest, MarkedItemsPaintInTheMarkedColours) {
  tree_->MARK_ITEM(*pasivo_);
  repaint();
  const auto* t = target(pasivo_);
  const auto* u = target(activo_);
  ASSERT_TRUE(t && u);
  HDC dc = GetDC(tree_->hWnd);
  // Counts the pixels of one exact colour in a rectangle, read from the control's window on the
  // screen.
  auto count = [&](const RECT& r, COLORREF c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == c;
    return n;
  };
  const int marked_bg = count(t->r, tree_->RGB_BGRND);
  const int plain_bg = count(u->r, tree_->RGB_BGRND);
  ReleaseDC(tree_->hWnd, dc);
  EXPECT_GT(marked_bg, 0);
  EXPECT_EQ(plain_bg, 0);
}

TEST_F(TreeViewTest, ScrollMovesTheFirstRow) {
  struct Case {
    const char* name;
    std::vector<int> codes;
    // VPos counts rows from 1, where row 1 is the root. Rows 2 and 3 are Activo and Pasivo and row
    // 4 is Cuenta 01, so a page of 10 rows down from 1 gives 11, Cuenta 08.
    int vpos;
    const char* top_row;
  };
  const Case cases[] = {
      {"line down", {SB_LINEDOWN}, 2, "Activo"},
      {"two lines down", {SB_LINEDOWN, SB_LINEDOWN}, 3, "Pasivo"},
      {"down and up", {SB_LINEDOWN, SB_LINEUP}, 1, "<Cuentas>"},
      {"line up at the top", {SB_LINEUP}, 1, "<Cuentas>"},
      {"page down", {SB_PAGEDOWN}, 11, "Cuenta 08"},
      {"bottom", {SB_BOTTOM}, 14, "Cuenta 11"},
      {"page down past the end", {SB_PAGEDOWN, SB_PAGEDOWN}, 14, "Cuenta 11"},
      {"bottom then top", {SB_BOTTOM, SB_TOP}, 1, "<Cuentas>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the top again, so the positions do not add up over the table.
    SendMessageA(tree_->hWnd, WM_VSCROLL, SB_TOP, 0);
    for (int code : c.codes) SendMessageA(tree_->hWnd, WM_VSCROLL, WPARAM(code), 0);
    drain();
    UpdateWindow(tree_->hWnd);
    EXPECT_EQ(tree_->VPos, c.vpos);
    const auto rows = painted();
    ASSERT_FALSE(rows.empty());
    // The first row drawn whole is at the top of the control.
    std::string top;
    int best = 1 << 30;
    // Rows above the control have a negative top and are passed over; the smallest of the others
    // is the first whole row.
    for (const auto& t : tree_->positions())
      if (t.kind == Kind::Text && t.r.top >= 0 && t.r.top < best) {
        best = t.r.top;
        top = t.node->IsRoot() ? "<" + tree_->T_Name + ">" : t.node->TreeItem().GetText();
      }
    EXPECT_EQ(top, c.top_row);
    // The first whole row must begin less than one row height from the top, otherwise a gap was
    // left above it.
    EXPECT_LT(best, 18);
  }
  // Thumb positions are 0-based.
  SendMessageA(tree_->hWnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 4), 0);
  EXPECT_EQ(tree_->VPos, 5);
}

TEST_F(TreeViewTest, ClickOrDoubleClick) {
  struct Case {
    const char* name;
    bool with_double;  // a double-click callback is set
    bool twice;        // the second press comes as a double click
    int singles, doubles;
  };
  const Case cases[] = {
      {"single click, no double-click callback", false, false, 1, 0},
      {"single click waits and then counts", true, false, 1, 0},
      {"double click calls only the double-click callback", true, true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TreeNode> singles, doubles;
    tree_->L_BTNBLK = [&](TREEVIEW&, const TreeNode& n, bool) { singles.push_back(n); };
    // Cleared in each row: whether this callback is set decides if a single click has to wait for
    // a possible second one.
    tree_->L_BTN2BLK = nullptr;
    if (c.with_double) tree_->L_BTN2BLK = [&](TREEVIEW&, const TreeNode& n, bool) { doubles.push_back(n); };
    const auto* t = target(pasivo_);
    ASSERT_TRUE(t);
    // Taken as a value before any message goes out, because a click can repaint and replace the
    // targets.
    const LPARAM at = centre(*t);
    SendMessageA(tree_->hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tree_->hWnd, WM_LBUTTONUP, 0, at);
    if (c.twice) {
      // Windows sends the second press of a double click as WM_LBUTTONDBLCLK in place of a second
      // WM_LBUTTONDOWN, with a release after each press.
      SendMessageA(tree_->hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      SendMessageA(tree_->hWnd, WM_LBUTTONUP, 0, at);
      EXPECT_TRUE(pump_until([&] { return !doubles.empty(); }));
    } else {
      EXPECT_TRUE(pump_until([&] { return !singles.empty(); }));
    }
    // Well past the click delay nothing else arrives.
    testsupport::pump_until([] { return false; }, std::chrono::milliseconds(3 * TREEVIEW::kClickDelay));
    EXPECT_EQ(int(singles.size()), c.singles);
    EXPECT_EQ(int(doubles.size()), c.doubles);
    for (const auto& n : singles) EXPECT_EQ(n, pasivo_);
    for (const auto& n : doubles) EXPECT_EQ(n, pasivo_);
    // Removes the marks the clicks may have left, so the next row starts without any.
    tree_->CLEAR_ALL();
  }
  // A click off every item reports an empty node; a click on a box opens the branch.
  tree_->L_BTN2BLK = nullptr;
  std::vector<TreeNode> got;
  tree_->L_BTNBLK = [&](TREEVIEW&, const TreeNode& n, bool) { got.push_back(n); };
  // The point lies right of the root's name and hits no target. The release alone is enough for
  // the callback to come.
  SendMessageA(tree_->hWnd, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
  drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], nullptr);
  const auto* box = target(activo_, Kind::ClosedBox);
  ASSERT_TRUE(box);
  click(*box);
  drain();
  EXPECT_TRUE(activo_->IsOpened());
  // Still one entry: a click on a box opens the branch and is not reported as a click on the item.
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(TreeViewTest, ClickMarks) {
  struct Case {
    const char* name;
    bool multiple, only_leaves;
    std::vector<TreeNode TreeViewTest::*> clicks;
    std::vector<TreeNode TreeViewTest::*> marked;
  };
  // With `multiple` off, marking Pasivo takes the mark from Activo. With `only_leaves` on, the
  // click on Activo is let through but leaves no mark.
  const Case cases[] = {
      {"several marks", true, false, {&TreeViewTest::activo_, &TreeViewTest::pasivo_},
       {&TreeViewTest::activo_, &TreeViewTest::pasivo_}},
      {"a second click unmarks", true, false, {&TreeViewTest::activo_, &TreeViewTest::activo_}, {}},
      {"one mark at a time", false, false, {&TreeViewTest::activo_, &TreeViewTest::pasivo_}, {&TreeViewTest::pasivo_}},
      {"only leaves: a parent is not marked", true, true, {&TreeViewTest::activo_, &TreeViewTest::caja_},
       {&TreeViewTest::caja_}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree_->CLEAR_ALL();
    tree_->OPEN_ITEM(activo_);
    repaint();
    tree_->MULTIPLE = c.multiple;
    tree_->ONLY_LEAFS = c.only_leaves;
    for (auto m : c.clicks) {
      // Looked up for each click, since the click before it has repainted the tree.
      const auto* t = target(this->*m);
      ASSERT_TRUE(t);
      click(*t);
      drain();
      UpdateWindow(tree_->hWnd);
    }
    std::vector<TreeNode> want;
    for (auto m : c.marked) want.push_back(this->*m);
    // GETLINKS answers in tree order, so `marked` has to be listed in that order and not in the
    // order of the clicks.
    EXPECT_EQ(tree_->GETLINKS(), want);
  }
}

TEST_F(TreeViewTest, PopupOffersWhatLiesUnderThePointer) {
  struct Case {
    const char* name;
    bool multiple;
    std::function<LPARAM(TreeViewTest&)> at;
    std::vector<int> enabled;
  };
  // Over a box only the commands that open and close that branch are offered, and off every item
  // only those for the whole tree. Over an item the subtree commands 7 and 10 drop out when a
  // single mark is allowed.
  const Case cases[] = {
      {"an expand box", true, [](TreeViewTest& t) { return centre(*t.target(t.activo_, Kind::ClosedBox)); }, {2, 4}},
      {"an item, several marks", true, [](TreeViewTest& t) { return centre(*t.target(t.pasivo_)); },
       {6, 7, 9, 10, 11, 12, 13}},
      {"an item, one mark", false, [](TreeViewTest& t) { return centre(*t.target(t.pasivo_)); }, {6, 9, 11, 12, 13}},
      {"nothing", true, [](TreeViewTest&) { return MAKELPARAM(200, 5); }, {1, 3, 5, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree_->MULTIPLE = c.multiple;
    right_click(c.at(*this));
    EXPECT_EQ(tree_->enabled, c.enabled);
  }
  // Search commands, once defined, stay enabled.
  std::array<std::string, 15> captions{};
  // Index 13 is command 14, as the commands count from 1. Commands whose caption is left empty do
  // not appear among the enabled ones.
  captions[0] = "Expander Todo";
  captions[13] = "Buscar";
  captions[14] = "Limpiar";
  tree_->DEFINE_MENU(captions);
  right_click(MAKELPARAM(200, 5));
  EXPECT_EQ(tree_->enabled, (std::vector<int>{1, 14, 15}));
}

// The menu as "id" per command and "-" per separator.
std::string menu_items(HMENU m) {
  std::string s;
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    const UINT id = GetMenuItemID(m, i);
    // Asked by position, because a separator has no command number of its own to ask by.
    const UINT state = GetMenuState(m, UINT(i), MF_BYPOSITION);
    s += (s.empty() ? "" : " ") + ((state & MF_SEPARATOR) ? std::string("-") : std::to_string(id));
  }
  return s;
}

TEST_F(TreeViewTest, PopupIsTheProgramsMenu) {
  struct Case {
    UINT id;
    const char* caption;
  };
  const Case cases[] = {
      {1, "Expander Todo"},   {2, "Expander Sub-Arbol"}, {3, "Contraer Todo"},
      {4, "Contraer Sub-Arbol"}, {5, "Marcar Todo"},     {6, "Marcar Item"},
      {7, "Marcar Sub-Arbol"}, {8, "Desmarcar Todo"},    {9, "Desmarcar Item"},
      {10, "Desmarcar Sub-Arbol"}, {11, "Agregar"},      {12, "Modificar"},
      {13, "Borrar"},
  };
  HMENU m = tree_->popup_menu();
  ASSERT_NE(m, nullptr);
  // Thirteen commands in three groups; the search commands 14 and 15 are not there until
  // DEFINE_MENU gives them a caption.
  EXPECT_EQ(menu_items(m), "1 2 3 4 - 5 6 7 8 9 10 - 11 12 13");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    char text[64] = "";
    GetMenuStringA(m, c.id, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, c.caption);
  }
}

TEST_F(TreeViewTest, DefineMenuGroupsTheCommands) {
  struct Case {
    const char* name;
    std::vector<int> captions;
    const char* items;
  };
  // The groups are 1 to 4, 5 to 10, 11 to 13 and 14 to 15. A separator stands only between two
  // groups that both have a command, so 5 and 8 alone have none.
  const Case cases[] = {
      {"expand commands and a search", {1, 2, 3, 4, 14}, "1 2 3 4 - 14"},
      {"two mark commands", {5, 8}, "5 8"},
      {"one of each group", {1, 6, 12, 15}, "1 - 6 - 12 - 15"},
      {"edits and searches", {11, 14, 15}, "11 - 14 15"},
      {"nothing", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::string, 15> captions{};
    // Turns a command number into its index: command 14 fills captions[13].
    for (int i : c.captions) captions[std::size_t(i - 1)] = "Orden " + std::to_string(i);
    tree_->DEFINE_MENU(captions);
    EXPECT_EQ(menu_items(tree_->popup_menu()), c.items);
  }
}

TEST_F(TreeViewTest, EnterAndCommandsActOnTheClickedNodeAfterAScroll) {
  std::vector<TreeNode> entered;
  tree_->E_BLK = [&](TREEVIEW&, const TreeNode& n, bool) { entered.push_back(n); };
  const auto* t = target(leaves_[0]);
  ASSERT_TRUE(t);
  // Popup over "Cuenta 01", closed without a command; the rows move before Enter.
  right_click(centre(*t));
  // Four lines of scrolling put another row under the clicked point, so Enter must go by the
  // remembered node and not by the place.
  for (int i = 0; i < 4; ++i) SendMessageA(tree_->hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
  drain();
  UpdateWindow(tree_->hWnd);
  SendMessageA(tree_->hWnd, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0], leaves_[0]);

  // A command chosen after a repaint under the open menu marks the item it was opened over.
  struct Case {
    const char* name;
    int command;
    std::vector<TreeNode> marked;
  };
  // Cuenta 03 is a leaf, so marking its subtree marks nothing; the node itself is not part of it.
  const Case cases[] = {
      {"mark item", ui::kMarkItem, {leaves_[2]}},
      {"mark subtree", ui::kMarkSubtree, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree_->CLEAR_ALL();
    // The row before has scrolled the tree, so it goes back to the top to have leaves_[2] in view
    // again.
    SendMessageA(tree_->hWnd, WM_VSCROLL, SB_TOP, 0);
    drain();
    UpdateWindow(tree_->hWnd);
    const auto* over = target(leaves_[2]);
    ASSERT_TRUE(over);
    tree_->answer = c.command;
    // Scrolls and repaints while the menu is open, which replaces the targets. The chosen command
    // must still reach the node under the pointer when the menu opened.
    tree_->during = [&] {
      for (int i = 0; i < 3; ++i) SendMessageA(tree_->hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
      drain();
      UpdateWindow(tree_->hWnd);
    };
    right_click(centre(*over));
    // Cleared at once, as the lambda and the command would otherwise take part in the next popup.
    tree_->during = nullptr;
    tree_->answer = 0;
    drain();
    EXPECT_EQ(tree_->GETLINKS(), c.marked);
    // The command used the click: Enter has nothing left to act on.
    entered.clear();
    SendMessageA(tree_->hWnd, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(entered.empty());
  }
  // A node killed after the click is not handed to Enter.
  right_click(centre(*target(leaves_[3])));
  leaves_[3]->Kill();
  SendMessageA(tree_->hWnd, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(entered.empty());
}

TEST_F(TreeViewTest, PopupCommandsWithoutCallbacks) {
  struct Case {
    const char* name;
    int command;
    std::function<LPARAM(TreeViewTest&)> at;
    std::function<void(TreeViewTest&)> check;
  };
  const Case cases[] = {
      {"expand all", ui::kExpandAll, [](TreeViewTest&) { return MAKELPARAM(200, 5); },
       [](TreeViewTest& t) { EXPECT_TRUE(t.activo_->IsOpened() && t.pasivo_->IsOpened()); }},
      {"expand subtree", ui::kExpandSubtree, [](TreeViewTest& t) { return centre(*t.target(t.pasivo_, Kind::ClosedBox)); },
       [](TreeViewTest& t) { EXPECT_TRUE(t.pasivo_->IsOpened() && !t.activo_->IsOpened()); }},
      {"add a child", ui::kAddItem, [](TreeViewTest& t) { return centre(*t.target(t.pasivo_)); },
       [](TreeViewTest& t) {
         // Pasivo had Proveedores, so there are now two children. The new one comes first, with a
         // blank for its empty text, and the branch is opened so that it can be seen.
         EXPECT_EQ(t.pasivo_->Children().size(), 2u);
         EXPECT_EQ(t.pasivo_->GetFirstChild()->TreeItem().GetText(), " ");
         EXPECT_TRUE(t.pasivo_->IsOpened());
       }},
      {"delete", ui::kDeleteItem, [](TreeViewTest& t) { return centre(*t.target(t.pasivo_)); },
       [](TreeViewTest& t) { EXPECT_FALSE(t.pasivo_->alive()); }},
      {"modify keeps the text", ui::kModifyItem, [](TreeViewTest& t) { return centre(*t.target(t.pasivo_)); },
       [](TreeViewTest& t) { EXPECT_EQ(t.pasivo_->TreeItem().GetText(), "Pasivo"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    build();
    tree_->answer = c.command;
    // `at` runs after build(), because it has to find its point in the new tree.
    right_click(c.at(*this));
    drain();
    c.check(*this);
  }
  // With a callback, the callback gets the node instead.
  std::vector<TreeNode> deleted;
  // With a callback set, the tree leaves the deletion to it. This one only takes note, so Activo
  // is still alive afterwards.
  tree_->DEL_BLK = [&](TREEVIEW&, const TreeNode& n) { deleted.push_back(n); };
  tree_->answer = ui::kDeleteItem;
  right_click(centre(*target(activo_)));
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0], activo_);
  EXPECT_TRUE(activo_->alive());
}

using TextsAt = std::vector<std::pair<int, std::string>>;

int CALLBACK collect_text(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM data) {
  auto& out = *reinterpret_cast<TextsAt*>(data);
  if (rec->iType == EMR_EXTTEXTOUTW) {
    const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
    // offString counts bytes from the start of the record, so the offset is added to a BYTE
    // pointer before the cast to wchar_t.
    const auto* w = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(rec) + t->emrtext.offString);
    std::string s;
    // Keeps only the low byte of each character, which is enough for the plain letters these tests
    // print.
    for (DWORD i = 0; i < t->emrtext.nChars; ++i) s += char(w[i]);
    out.push_back({t->emrtext.ptlReference.y, s});
  } else if (rec->iType == EMR_EXTTEXTOUTA) {
    const auto* t = reinterpret_cast<const EMREXTTEXTOUTA*>(rec);
    const char* a = reinterpret_cast<const char*>(rec) + t->emrtext.offString;
    out.push_back({t->emrtext.ptlReference.y, std::string(a, t->emrtext.nChars)});
  }
  // Any value but 0 lets the enumeration go on to the next record.
  return 1;
}

// The texts an enhanced metafile draws, top to bottom.
std::vector<std::string> metafile_texts(HENHMETAFILE emf) {
  TextsAt found;
  // Nothing is played back, the records are only read, so neither a DC nor a rectangle is needed.
  EnumEnhMetaFile(nullptr, emf, collect_text, &found, nullptr);
  // Stable, so texts on the same line keep the order in which they were drawn.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

TEST_F(TreeViewTest, PrintsIntoAMetafile) {
  // Fewer leaves keep the pages short.
  for (std::size_t i = 2; i < leaves_.size(); ++i) leaves_[i]->Kill();
  tree_->OPEN_ITEM(activo_);
  struct Case {
    const char* name;
    std::function<void(TREEVIEW&)> setup;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"opened branches", [](TREEVIEW&) {}, {"Activo", "Caja", "Bancos", "Pasivo", "Cuenta 01", "Cuenta 02"}},
      {"a skipped item goes with its subtree",
       [](TREEVIEW& t) {
         // A false answer drops the item and the branch below it; true prints it.
         t.PP_BLK = [](TREEVIEW&, const TreeNode& n, int, int) { return xb::Value(n->TreeItem().GetText() != "Activo"); };
       },
       {"Pasivo", "Cuenta 01", "Cuenta 02"}},
      {"a skipped line keeps its children",
       [](TREEVIEW& t) {
         t.PP_BLK = [](TREEVIEW&, const TreeNode& n, int, int) {
           // The number 0 drops only the line of Activo and goes on to its children. It must not
           // be confused with false, which leaves out Caja and Bancos too.
           return n->TreeItem().GetText() == "Activo" ? xb::Value(0) : xb::Value(true);
         };
       },
       {"Caja", "Bancos", "Pasivo", "Cuenta 01", "Cuenta 02"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree_->PP_BLK = nullptr;
    c.setup(*tree_);
    HDC screen = GetDC(nullptr);
    HDC emf_dc = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
    ASSERT_NE(emf_dc, nullptr);
    std::vector<int> data_ys;
    // Notes the y and answers an empty value; the comma lets one expression do both.
    tree_->D_BLK = [&](TREEVIEW&, const TreeNode&, int, int y) { return data_ys.push_back(y), xb::Value(); };
    TREEVIEW::PrintOptions o;
    o.hDC = emf_dc;
    o.hRefDC = screen;
    o.nY = 100;
    const int end = tree_->PRINT_TREE(o);
    // Closing turns the DC into a metafile that can be read, and ends the use of emf_dc.
    HENHMETAFILE emf = CloseEnhMetaFile(emf_dc);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(emf, nullptr);
    EXPECT_EQ(metafile_texts(emf), c.texts);
    DeleteEnhMetaFile(emf);
    // The data callback follows every printed line, one line lower each time.
    ASSERT_FALSE(data_ys.empty());
    // The returned position is the y of the last data callback, and it has to be below the start
    // at 100.
    EXPECT_EQ(end, data_ys.back());
    EXPECT_GT(end, 100);
  }
}

// What a print run drew: texts with their reference points and alignment, pictures, lines.
struct Printed {
  struct Text {
    int x, y;
    std::string text;
    UINT align;
  };
  std::vector<Text> texts;  // top to bottom
  int pictures = 0;
  std::vector<std::pair<POINT, POINT>> lines;
  // Alignment and pen position come in records of their own, so they are remembered here and
  // applied to the texts and lines that follow.
  UINT align = TA_LEFT;
  POINT at{};
  // The item texts, dot rows left out, top to bottom.
  std::vector<Text> items() const {
    std::vector<Text> out;
    for (const auto& t : texts)
      if (t.text.find_first_not_of('.') != std::string::npos) out.push_back(t);
    return out;
  }
  // Takes the texts that items() leaves out: those of dots only, and an empty one as well.
  std::vector<Text> dots() const {
    std::vector<Text> out;
    for (const auto& t : texts)
      if (t.text.find_first_not_of('.') == std::string::npos) out.push_back(t);
    return out;
  }
  // The direction counts: a line drawn from b to a is not found.
  bool has_line(POINT a, POINT b) const {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
      return l.first.x == a.x && l.first.y == a.y && l.second.x == b.x && l.second.y == b.y;
    });
  }
};

int CALLBACK collect_drawing(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM data) {
  auto& out = *reinterpret_cast<Printed*>(data);
  switch (rec->iType) {
    // The mode holds for later texts until the next such record, so each text is stored with the
    // one in force when it was drawn.
    case EMR_SETTEXTALIGN: out.align = reinterpret_cast<const EMRSETTEXTALIGN*>(rec)->iMode; break;
    case EMR_MOVETOEX: out.at = {reinterpret_cast<const EMRMOVETOEX*>(rec)->ptl.x, reinterpret_cast<const EMRMOVETOEX*>(rec)->ptl.y}; break;
    case EMR_LINETO: {
      const POINT to{reinterpret_cast<const EMRLINETO*>(rec)->ptl.x, reinterpret_cast<const EMRLINETO*>(rec)->ptl.y};
      out.lines.push_back({out.at, to});
      // A line ends where the next one starts if no move comes between, so the position has to
      // follow.
      out.at = to;
      break;
    }
    // Either record draws one bitmap, so both count as a picture.
    case EMR_STRETCHBLT:
    case EMR_BITBLT: ++out.pictures; break;
    case EMR_EXTTEXTOUTW: {
      const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
      const auto* w = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(rec) + t->emrtext.offString);
      std::string s;
      for (DWORD i = 0; i < t->emrtext.nChars; ++i) s += char(w[i]);
      out.texts.push_back({t->emrtext.ptlReference.x, t->emrtext.ptlReference.y, s, out.align});
      break;
    }
    case EMR_EXTTEXTOUTA: {
      const auto* t = reinterpret_cast<const EMREXTTEXTOUTA*>(rec);
      const char* a = reinterpret_cast<const char*>(rec) + t->emrtext.offString;
      out.texts.push_back({t->emrtext.ptlReference.x, t->emrtext.ptlReference.y, std::string(a, t->emrtext.nChars), out.align});
      break;
    }
    default: break;
  }
  return 1;
}

// Prints the tree (Activo opened, two leaves left) into a metafile of the screen.
class TreeViewPrintTest : public TreeViewTest {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TreeViewTest::SetUp());
    trim();
  }
  void trim() {
    // Leaves six items to print: Activo, Caja, Bancos, Pasivo, Cuenta 01 and Cuenta 02. The tests
    // below index the printed items in this order.
    for (std::size_t i = 2; i < leaves_.size(); ++i) leaves_[i]->Kill();
    tree_->OPEN_ITEM(activo_);
  }
  Printed print() {
    HDC screen = GetDC(nullptr);
    HDC emf_dc = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
    TREEVIEW::PrintOptions o;
    o.hDC = emf_dc;
    // The screen serves as the reference, so the expected columns and widths can be worked out
    // from its size and resolution.
    o.hRefDC = screen;
    o.nY = 100;
    tree_->PRINT_TREE(o);
    HENHMETAFILE emf = CloseEnhMetaFile(emf_dc);
    ReleaseDC(nullptr, screen);
    Printed p;
    EnumEnhMetaFile(nullptr, emf, collect_drawing, &p, nullptr);
    DeleteEnhMetaFile(emf);
    std::stable_sort(p.texts.begin(), p.texts.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    return p;
  }
  // The screen's 160ths of its width and height.
  static double column() { return screen_caps(HORZRES) / 160.0; }
  static int screen_caps(int what) {
    HDC screen = GetDC(nullptr);
    const int v = GetDeviceCaps(screen, what);
    ReleaseDC(nullptr, screen);
    return v;
  }
  // The print font's width of a text.
  static int width(const std::string& s) {
    HDC screen = GetDC(nullptr);
    // 10 points on the screen: at 96 dpi MulDiv(10, 96, 72) gives 13. This has to be the font of
    // the print run, or the checks on cut texts would measure something else.
    HFONT f = CreateFontA(-MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                          ANSI_CHARSET, 0, 0, 0, 0, "TIMES NEW ROMAN");
    HGDIOBJ old = SelectObject(screen, f);
    SIZE sz{};
    GetTextExtentPoint32A(screen, s.c_str(), int(s.size()), &sz);
    SelectObject(screen, old);
    DeleteObject(f);
    ReleaseDC(nullptr, screen);
    return sz.cx;
  }
};

TEST_F(TreeViewPrintTest, PlaceTextPutsTheTextAtItsColumn) {
  struct Case {
    const char* name;
    std::vector<double> place;
    double at;      // column of the reference point
    UINT align;
    bool cut;       // cut to fit (to - from) columns
    std::string text;  // the text shown when not cut
  };
  // PLACE_TEXT holds a column, a second number and an optional mode. In {40, 20, 1} the text is
  // centred at 40 + 20 / 2 = 50 and padded to 20 characters: 7 blanks, 6 letters, 7 blanks. In the
  // cut rows the room is 44 - 40 = 4 columns.
  const Case cases[] = {
      {"at the column", {40, 100}, 40, TA_LEFT, false, "Bancos"},
      {"at the column, mode 0", {40, 100, 0}, 40, TA_LEFT, false, "Bancos"},
      {"cut to fit", {40, 44}, 40, TA_LEFT, true, ""},
      {"centred and padded", {40, 20, 1}, 50, TA_CENTER, false, "       Bancos       "},
      {"right-aligned", {40, 100, 2}, 40, TA_RIGHT, false, "Bancos"},
      {"right-aligned and cut", {40, 44, 2}, 40, TA_RIGHT, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree_->PLACE_TEXT = c.place;
    const auto items = print().items();
    ASSERT_EQ(items.size(), 6u);
    const auto& bancos = items[2];
    EXPECT_EQ(bancos.x, int(c.at * column()));
    // TA_LEFT is 0 and TA_CENTER contains the bit of TA_RIGHT, so the whole masked value is
    // compared instead of single bits.
    EXPECT_EQ(bancos.align & (TA_LEFT | TA_RIGHT | TA_CENTER), c.align);
    if (!c.cut) {
      EXPECT_EQ(bancos.text, c.text);
      continue;
    }
    // The widest prefix that fits.
    const int room = int(4 * column());
    ASSERT_LT(bancos.text.size(), std::string("Bancos").size());
    EXPECT_EQ(std::string("Bancos").substr(0, bancos.text.size()), bancos.text);
    EXPECT_LE(width(bancos.text), room);
    // One more letter must not fit; otherwise a text cut too short would pass as well.
    EXPECT_GT(width(std::string("Bancos").substr(0, bancos.text.size() + 1)), room);
  }
}

TEST_F(TreeViewPrintTest, TabSizeIndentsTheDeeperLevels) {
  // A first print without indent gives the positions from which the shifts below are measured.
  tree_->TAB_SIZE = 0;
  const auto base = print().items();
  ASSERT_EQ(base.size(), 6u);
  struct Case {
    double tab;
  };
  const Case cases[] = {{3}, {2.5}, {10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    tree_->TAB_SIZE = c.tab;
    const auto items = print().items();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].x, base[0].x);  // Activo, level 1
    // Level 2 moves by one tab and level 1 stays. On a screen 1920 wide a column is 12 pixels, so
    // a tab of 2.5 gives 30.
    EXPECT_EQ(items[1].x, base[1].x + int(c.tab * column()));  // Caja, level 2
    EXPECT_EQ(items[3].x, base[3].x);  // Pasivo, level 1
  }
}

TEST_F(TreeViewPrintTest, PointedLineLeadsThePlacedText) {
  struct Case {
    const char* name;
    int pointed;
    std::size_t rows;
  };
  const Case cases[] = {{"dots", 1, 6}, {"no dots", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree_->PLACE_TEXT = {80, 120};
    tree_->POINTED_LINE = c.pointed;
    const auto dots = print().dots();
    ASSERT_EQ(dots.size(), c.rows);
    if (!c.rows) continue;
    for (const auto& d : dots) {
      // The dots are right-aligned at column 80, where the placed text begins, so they end right
      // against it and only their start differs.
      EXPECT_EQ(d.x, int(80 * column()));
      EXPECT_EQ(d.align & (TA_LEFT | TA_RIGHT | TA_CENTER), UINT(TA_RIGHT));
    }
    // Deeper items start further right: their rows are shorter.
    EXPECT_LT(dots[1].text.size(), dots[0].text.size());  // Caja below Activo
    EXPECT_EQ(dots[1].text.size(), dots[2].text.size());  // Caja and Bancos
    EXPECT_EQ(dots[3].text.size(), dots[0].text.size());  // Pasivo as Activo
  }
}

TEST_F(TreeViewPrintTest, LinesAndPicturesBesideTheTexts) {
  uitest::PlantedPictures planted;
  for (const char* f : {"FOLDER.BMP", "FOLDOPEN.BMP", "TVHEAD1.BMP", "NEWOPEN.BMP", "NEWCLOSE.BMP", "LEAF.BMP", "FOUND1.BMP"})
    planted.plant(f, 16, 16, RGB(0, 128, 0));
  build();  // loads the pictures
  trim();
  struct Case {
    const char* name;
    bool ref;
    bool leaf_pictures;
    int pictures;  // Activo and Pasivo hold children, the other four are leaves
    bool lines;
  };
  const Case cases[] = {
      {"lines and pictures", true, true, 6, true},
      {"no leaf pictures", true, false, 2, true},
      {"texts only", false, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree_->PRINT_REF = c.ref;
    // Cleared first, so the callback of one row does not reach the next.
    tree_->PP_Leaf = nullptr;
    // A false answer leaves out the picture of a leaf but still prints its text, so only the two
    // of Activo and Pasivo remain.
    if (!c.leaf_pictures) tree_->PP_Leaf = [](TREEVIEW&, const TreeNode&, int, int) { return xb::Value(false); };
    const Printed p = print();
    EXPECT_EQ(p.pictures, c.pictures);
    EXPECT_EQ(!p.lines.empty(), c.lines);
    EXPECT_EQ(p.items().size(), 6u);
  }
}

TEST_F(TreeViewPrintTest, HelpersMoveTheLine) {
  struct Case {
    const char* name;
    std::function<int(TREEVIEW&)> call;  // from the data callback of Caja; the y it answers
    double lines;                        // how far it moves, in lines
  };
  const Case cases[] = {
      {"a line", [](TREEVIEW& t) { return t.INS_LINE(); }, 1},
      {"half a line", [](TREEVIEW& t) { return t.INS_ADJUST(50); }, 0.5},
      {"a line and a half", [](TREEVIEW& t) { return t.INS_ADJUST(150); }, 1.5},
      {"nothing", [](TREEVIEW& t) { return t.GET_YPOS(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int line = 0, y_after = 0, answered = 0, ypos = 0, activo_x = -1, caja_x = -1, height_150 = 0, margin = 0;
    // The measures are taken inside the callback because they have a value only during a print
    // run; after it GET_HEIGHT gives 0. Activo's x is noted too, for the check of its line further
    // down.
    tree_->D_BLK = [&](TREEVIEW& t, const TreeNode& n, int x, int y) {
      if (n == activo_) activo_x = x;
      if (n != caja_) return xb::Value();
      caja_x = x;
      line = t.GET_HEIGHT();
      height_150 = t.GET_HEIGHT(50);
      margin = t.PRINT_MARGIN(10);
      // Kept before the helper runs, so it is the position the move starts from.
      y_after = y;
      answered = c.call(t);
      ypos = t.GET_YPOS();
      return xb::Value();
    };
    const Printed p = print();
    const auto items = p.items();
    ASSERT_EQ(items.size(), 6u);
    ASSERT_GT(line, 0);
    const int moved = int(line * c.lines);
    EXPECT_EQ(answered, y_after + moved);
    EXPECT_EQ(ypos, y_after + moved);
    // Bancos would normally come one line below Caja; whatever the helper added in the callback
    // pushes it further down.
    EXPECT_EQ(items[2].y - items[1].y, line + moved);  // Bancos below Caja
    // The 50 is a percentage on top of the line, so a height of 20 would give 30.
    EXPECT_EQ(height_150, int(line * 1.5));
    // A margin is counted in 160ths of the screen height: with 1080 rows, 10 of them make 67
    // pixels, cut from 67.5.
    EXPECT_EQ(margin, int(screen_caps(VERTRES) / 160.0 * 10));
    if (c.name == std::string("a line")) {
      // Caja's and Activo's lines run on through the inserted line.
      EXPECT_TRUE(p.has_line({caja_x, y_after}, {caja_x, y_after + line}));
      EXPECT_TRUE(p.has_line({activo_x, y_after}, {activo_x, y_after + line}));
    }
  }
  tree_->D_BLK = nullptr;
  EXPECT_EQ(tree_->GET_HEIGHT(), 0);  // outside a print run
}

}  // namespace

namespace {

TEST_F(TreeViewTest, FloatingCursorMarksTheHoveredItem) {
  struct Case {
    const char* name;
    bool freeze;
    // Held as pointers to members because build() replaces the nodes in each row; they are
    // resolved only after that.
    std::vector<TreeNode TreeViewTest::*> hovered;  // in order, twice over the same is one
    std::vector<TreeNode TreeViewTest::*> reported;
  };
  const Case cases[] = {
      {"each new item", false, {&TreeViewTest::activo_, &TreeViewTest::activo_, &TreeViewTest::pasivo_},
       {&TreeViewTest::activo_, &TreeViewTest::pasivo_}},
      {"frozen", true, {&TreeViewTest::activo_, &TreeViewTest::pasivo_}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    build();
    tree_->MULTIPLE = false;
    tree_->F_Cursor = true;
    // Frozen, the moves still arrive, but nothing is reported or marked.
    tree_->F_Freeze = c.freeze;
    std::vector<TreeNode> reported;
    tree_->MOVE_FLOAT = [&](TREEVIEW&, int, int, const TreeNode& n) { reported.push_back(n); };
    for (auto m : c.hovered) {
      const auto* t = target(this->*m);
      ASSERT_TRUE(t);
      SendMessageA(tree_->hWnd, WM_MOUSEMOVE, 0, centre(*t));
      // Lets the repaint happen before the next lookup, as a newly marked item is painted again.
      drain();
      UpdateWindow(tree_->hWnd);
    }
    std::vector<TreeNode> want;
    for (auto m : c.reported) want.push_back(this->*m);
    EXPECT_EQ(reported, want);
    // The last item reported is the one item marked.
    EXPECT_EQ(tree_->GETLINKS(), want.empty() ? want : std::vector<TreeNode>{want.back()});
  }
}

TEST_F(TreeViewTest, CargoColumnShiftsTheText) {
  const auto* plain = target(pasivo_);
  ASSERT_TRUE(plain);
  // A copy of the rectangle, since the repaints below replace the target that `plain` points to.
  const RECT before = plain->r;
  struct Case {
    const char* name;
    int justify;
    double margin;
    int shift;  // the margin in pixels: M_CARGO x 1024 / 160
  };
  // The fixture's width of 1024 gives 6.4 pixels per column: 10 columns make 64 and 5 make 32.
  const Case cases[] = {{"left", 0, 10, 64}, {"right", 2, 5, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree_->S_CARGO = true;
    tree_->J_CARGO = c.justify;
    tree_->M_CARGO = c.margin;
    repaint();
    const auto* t = target(pasivo_);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->r.left, before.left);
    // The target keeps its left edge and grows to the right by the margin, for either
    // justification.
    EXPECT_EQ(t->r.right - before.right, c.shift);
  }
}

}  // namespace
