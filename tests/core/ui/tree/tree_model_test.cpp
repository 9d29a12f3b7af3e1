/*
 * Exercises the tree's data without any window: inserting, killing, counting, opening, marking,
 * searching, the cargo index and sorting. Tests build a small known tree, change it through its
 * nodes or through TreeModel, and compare the result as a short text made by shape() or cargos().
 * TreeNode is a handle that may outlive its place in the tree, so tests also look at nodes after
 * Kill. Nearly every table row gets a fresh tree, which keeps the rows independent of each other.
 */
#include "core/ui/tree/tree_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ui::NewItem;
using ui::TreeModel;
using ui::TreeNode;

// Without a cargo the item carries an empty value, which is enough for tests that only look at the
// shape.
NewItem item(const std::string& text, xb::Value cargo = {}) {
  NewItem n;
  n.cText = text;
  n.xCargo = std::move(cargo);
  return n;
}

// The children's texts, comma-separated.
std::string texts(const ui::TREELINK& n) {
  std::string s;
  for (const TreeNode& c : n.Children()) s += (s.empty() ? "" : ",") + c->TreeItem().GetText();
  return s;
}

// The whole tree in order, a child list in brackets: "a[a1,a2],b".
std::string shape(const ui::TREELINK& n) {
  std::string s;
  for (const TreeNode& c : n.Children()) {
    // The comma goes in only once something has been written, so the list has none at the front.
    s += (s.empty() ? "" : ",") + c->TreeItem().GetText();
    // Only a node with children gets brackets, so a parent that lost its last child prints as a
    // plain leaf. The recursion ignores the opened state, so closed branches print too.
    if (c->IsParent()) s += "[" + shape(*c) + "]";
  }
  return s;
}

// root: a[a1, a2[a21]], b, c[c1]
struct SmallTree {
  // The cargo is the text in upper case, so a result tells whether it was read from the text or
  // from the cargo: a21 carries "A21".
  SmallTree() {
    const TreeNode& root = tree.GetRoot();
    a = root->AddLastChild(item("a", "A"));
    a1 = a->AddLastChild(item("a1", "A1"));
    a2 = a->AddLastChild(item("a2", "A2"));
    a21 = a2->AddLastChild(item("a21", "A21"));
    b = root->AddLastChild(item("b", "B"));
    c = root->AddLastChild(item("c", "C"));
    c1 = c->AddLastChild(item("c1", "C1"));
  }
  // Declared before the handles, so it is built first and destroyed after they have let go of
  // their nodes.
  TreeModel tree;
  TreeNode a, a1, a2, a21, b, c, c1;
};

TEST(TreeModelTest, InsertionPlacesTheNode) {
  struct Case {
    const char* name;
    std::function<void(SmallTree&)> add;
    const char* shape;
  };
  // AddFirstChild and AddLastChild work on the children of the node they are called on; AddAtHead,
  // AddAtTail and AddAfter work on the list that node itself is in. So a2->AddAtHead puts x before
  // a1, still under a.
  const Case cases[] = {
      {"first child", [](SmallTree& t) { t.a->AddFirstChild(item("x")); }, "a[x,a1,a2[a21]],b,c[c1]"},
      {"last child", [](SmallTree& t) { t.a->AddLastChild(item("x")); }, "a[a1,a2[a21],x],b,c[c1]"},
      {"at head", [](SmallTree& t) { t.a2->AddAtHead(item("x")); }, "a[x,a1,a2[a21]],b,c[c1]"},
      {"at tail", [](SmallTree& t) { t.a1->AddAtTail(item("x")); }, "a[a1,a2[a21],x],b,c[c1]"},
      {"after", [](SmallTree& t) { t.a1->AddAfter(item("x")); }, "a[a1,x,a2[a21]],b,c[c1]"},
      {"after the last", [](SmallTree& t) { t.c->AddAfter(item("x")); }, "a[a1,a2[a21]],b,c[c1],x"},
      {"first child of a leaf", [](SmallTree& t) { t.b->AddFirstChild(item("x")); }, "a[a1,a2[a21]],b[x],c[c1]"},
      {"blanks trimmed", [](SmallTree& t) { t.b->AddAfter(item("  x  ")); }, "a[a1,a2[a21]],b,x,c[c1]"},
      {"empty text is a blank", [](SmallTree& t) { t.b->AddAfter(item("")); }, "a[a1,a2[a21]],b, ,c[c1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTree t;
    c.add(t);
    EXPECT_EQ(shape(*t.tree.GetRoot()), c.shape);
  }
  SmallTree t;
  // GetParent gives a plain pointer while the sibling calls compare as handles, hence the get()
  // here only.
  EXPECT_EQ(t.a21->GetParent(), t.a2.get());
  EXPECT_TRUE(t.a1->IsFirstChild());
  EXPECT_TRUE(t.a2->IsLastChild());
  EXPECT_EQ(t.a1->GetNextSibling(), t.a2);
  EXPECT_EQ(t.a2->GetPrevSibling(), t.a1);
  EXPECT_EQ(t.a1->GetPrevSibling(), nullptr);
  EXPECT_TRUE(t.tree.GetRoot()->IsRoot());
  EXPECT_FALSE(t.a->IsRoot());
  // The level counts the steps down from the root: a, a2, a21 makes 3.
  EXPECT_EQ(TreeModel::GETLEVEL(*t.a21), 3);
  EXPECT_EQ(TreeModel::GETLEVEL(*t.a), 1);
}

TEST(TreeModelTest, KillRemovesTheNodeWithItsSubtree) {
  struct Case {
    const char* name;
    // A pointer to member names the node before its tree exists; t.*c.node picks it from the fresh
    // tree of the row.
    TreeNode SmallTree::*node;
    const char* shape;
  };
  const Case cases[] = {
      {"first child", &SmallTree::a1, "a[a2[a21]],b,c[c1]"},
      {"last child with its subtree", &SmallTree::a2, "a[a1],b,c[c1]"},
      {"middle top-level node", &SmallTree::b, "a[a1,a2[a21]],c[c1]"},
      {"first top-level node", &SmallTree::a, "b,c[c1]"},
      {"last top-level node", &SmallTree::c, "a[a1,a2[a21]],b"},
      {"only child", &SmallTree::a21, "a[a1,a2],b,c[c1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTree t;
    // Both branches are opened first, so nodes are removed from opened parents as well.
    t.a->ToggleOpened();
    t.a2->ToggleOpened();
    // This copy of the handle keeps the node object in existence after Kill, so alive() and
    // GetParent() can still be asked.
    TreeNode gone = t.*c.node;
    EXPECT_TRUE(gone->Kill());
    EXPECT_EQ(shape(*t.tree.GetRoot()), c.shape);
    EXPECT_FALSE(gone->alive());
    EXPECT_EQ(gone->GetParent(), nullptr);
  }
  SmallTree t;
  t.a2->ToggleOpened();
  t.a21->Kill();
  // An opened node that lost its last child is closed and childless.
  EXPECT_FALSE(t.a2->IsOpened());
  EXPECT_FALSE(t.a2->IsParent());
  EXPECT_EQ(t.a2->GetFirstChild(), nullptr);
  // The root keeps itself and loses the rest.
  EXPECT_FALSE(t.tree.GetRoot()->Kill());
  EXPECT_EQ(shape(*t.tree.GetRoot()), "");
  EXPECT_TRUE(t.tree.GetRoot()->alive());
}

TEST(TreeModelTest, KilledNodeIsNeverHandedOutAgain) {
  SmallTree t;
  TreeNode held = t.a2;
  TreeNode held_child = t.a21;
  // Kills a21 along with a2, so both held handles now point at dead nodes.
  held->Kill();
  std::vector<TreeNode> fresh;
  // Adds several nodes after the kill, to give a reused node or item a chance to show up. Had one
  // been reused, an old holder would suddenly see the text of a new node.
  for (int i = 0; i < 8; ++i) fresh.push_back(t.b->AddLastChild(item("new" + std::to_string(i), i)));
  for (const TreeNode& n : fresh) {
    EXPECT_NE(n, held);
    EXPECT_NE(n, held_child);
    // Compares addresses, not contents: the item inside the node must not be shared with a dead
    // one either.
    EXPECT_NE(&n->TreeItem(), &held->TreeItem());
    EXPECT_NE(&n->TreeItem(), &held_child->TreeItem());
  }
  // What the holder sees is still the item it held.
  EXPECT_EQ(held->TreeItem().GetText(), "a2");
  EXPECT_EQ(held_child->TreeItem().Getcargo().text(), "A21");
  EXPECT_EQ(texts(*t.b), "new0,new1,new2,new3,new4,new5,new6,new7");
}

TEST(TreeModelTest, CountsRowsDepthAndNodes) {
  struct Case {
    const char* name;
    std::function<void(SmallTree&)> setup;
    std::pair<int, int> visible;
  };
  // The pair is rows and depth, with the root left out. Opening a shows a, a1, a2, b and c, so {5,
  // 2}. An opened a2 under a closed a adds nothing, since a row shows only if every branch above
  // it is open.
  const Case cases[] = {
      {"all closed", [](SmallTree&) {}, {3, 1}},
      {"a opened", [](SmallTree& t) { t.a->ToggleOpened(); }, {5, 2}},
      {"a2 opened under a closed a", [](SmallTree& t) { t.a2->ToggleOpened(); }, {3, 1}},
      {"everything opened", [](SmallTree& t) { t.tree.EXPAND(-1); }, {7, 3}},
      {"only the root", [](SmallTree& t) { t.tree.ZAP_TREE(); }, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTree t;
    c.setup(t);
    EXPECT_EQ(t.tree.count_visible(), c.visible);
  }
  SmallTree t;
  EXPECT_EQ(t.tree.COUNT_TREE(), 7);
  // Counts what lies below the node and not the node itself: a1, a2 and a21 make 3, and the leaf b
  // gives 0.
  EXPECT_EQ(t.tree.COUNT_TREE(t.a), 3);
  EXPECT_EQ(t.tree.COUNT_TREE(t.b), 0);
}

TEST(TreeModelTest, ExpandOpensAboveTheLevel) {
  struct Case {
    const char* name;
    int level;
    bool keep;
    bool a, a2, c;
  };
  // EXPAND opens the parents that lie above the given level and closes the others. Level 2 opens a
  // and c, which are at level 1, and closes a2 at level 2; -1 sets no limit. With `keep`, a branch
  // already open stays open.
  const Case cases[] = {
      {"all levels", -1, false, true, true, true},
      {"level 2: top-level parents", 2, false, true, false, true},
      {"level 3: two levels", 3, false, true, true, true},
      {"level 1: every branch closed", 1, false, false, false, false},
      {"level 2 keeping a2 open", 2, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTree t;
    // a2 starts open, otherwise closing it and leaving it alone would look the same.
    t.a2->ToggleOpened();
    t.tree.EXPAND(c.level, c.keep);
    EXPECT_EQ(t.a->IsOpened(), c.a);
    EXPECT_EQ(t.a2->IsOpened(), c.a2);
    EXPECT_EQ(t.c->IsOpened(), c.c);
    EXPECT_FALSE(t.b->IsOpened());  // a leaf is never opened
  }
  SmallTree t;
  // Starts from a, so a2 opens while c, outside that branch, stays closed.
  t.tree.expand_below(*t.a, -1, false);
  EXPECT_TRUE(t.a2->IsOpened());
  EXPECT_FALSE(t.c->IsOpened());
}

std::string cargos(const std::vector<xb::Value>& v) {
  std::string s;
  // A value without text counts as empty. An empty value at the end still leaves its comma, but
  // one at the front leaves no trace.
  for (const auto& x : v) s += (s.empty() ? "" : ",") + x.text_or("");
  return s;
}

TEST(TreeModelTest, MarksInTreeOrder) {
  struct Case {
    const char* name;
    std::function<void(SmallTree&)> mark;
    const char* all;      // GET_MARKS()
    const char* visible;  // GET_MARKS(false): a opened, the rest closed
  };
  // MARK_SUBTREE and CLEAR_SUBTREE act below the node and leave the node itself alone. That is why
  // A is missing after marking a's subtree, and why it is still there after clearing it.
  const Case cases[] = {
      {"everything", [](SmallTree& t) { t.tree.MARK_ALL(); }, "A,A1,A2,A21,B,C,C1", "A,A1,A2,B,C"},
      {"only leaves", [](SmallTree& t) { t.tree.MARK_ALL(true); }, "A1,A21,B,C1", "A1,B"},
      {"level 2, leaves off", [](SmallTree& t) { t.tree.MARK_ALL(false, 2); },
       "A1,A2,C1", "A1,A2"},
      {"subtree of a", [](SmallTree& t) { t.tree.MARK_SUBTREE(*t.a); }, "A1,A2,A21", "A1,A2"},
      {"leaves of a's subtree", [](SmallTree& t) { t.tree.MARK_SUBTREE(*t.a, true); }, "A1,A21", "A1"},
      {"all, then a's subtree cleared",
       [](SmallTree& t) {
         t.tree.MARK_ALL();
         t.tree.CLEAR_SUBTREE(*t.a);
       },
       "A,B,C,C1", "A,B,C"},
      {"all, then cleared", [](SmallTree& t) { t.tree.MARK_ALL(), t.tree.CLEAR_ALL(); }, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTree t;
    // With only a open, GET_MARKS(false) may report a1 and a2 but not a21 or c1, which are marked
    // but out of sight.
    t.a->ToggleOpened();
    c.mark(t);
    EXPECT_EQ(cargos(t.tree.GET_MARKS()), c.all);
    EXPECT_EQ(cargos(t.tree.GET_MARKS(false)), c.visible);
  }
  SmallTree t;
  t.a1->TreeItem().SetCargo("segundo", 2);
  t.tree.MARK_ITEM(*t.a1);
  t.tree.MARK_ITEM(*t.c1);
  t.tree.MARK_ROOT();
  // Reads cargo 2 instead of the first one. a1 has "segundo" there and c1 has nothing, which
  // leaves the empty entry after the comma.
  EXPECT_EQ(cargos(t.tree.GET_MARKS(true, 2)), "segundo,");
  const auto links = t.tree.GETLINKS();
  ASSERT_EQ(links.size(), 3u);
  // The root was marked last but comes first: the links follow the order of the tree, not the
  // order of marking.
  EXPECT_EQ(links[0], t.tree.GetRoot());
  EXPECT_EQ(links[1], t.a1);
  EXPECT_EQ(links[2], t.c1);
  t.tree.CLEAR_ALL();
  EXPECT_TRUE(t.tree.GETLINKS().empty());
  // Marked items leave with their subtrees.
  t.tree.MARK_ITEM(*t.a2);
  // a21 is marked as well as its parent, so DELETE_MARKS meets a marked node that goes away with
  // another one and has to cope with it.
  t.tree.MARK_ITEM(*t.a21);
  t.tree.MARK_ITEM(*t.b);
  t.tree.DELETE_MARKS();
  EXPECT_EQ(shape(*t.tree.GetRoot()), "a[a1],c[c1]");
}

TEST(TreeModelTest, MarkSearchFindsCargoAndText) {
  struct Case {
    const char* search;
    int hits;
    const char* found;  // texts of the hits in tree order
  };
  // The search looks in cargo and text joined together. For a1 that is "A1a1" and for c1 "C1c1",
  // so "C1c" is found across the join, while c itself gives "Cc" and is no hit.
  const Case cases[] = {
      {"a2", 2, "a2,a21"},   // texts
      {"A2", 2, "a2,a21"},   // cargos
      {"Aa", 1, "a"},        // cargo "A" then text "a"
      {"C1c", 1, "c1"},      // across cargo and text
      {"x", 0, ""},
      {"", 0, ""},           // the empty text finds nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    SmallTree t;
    EXPECT_EQ(t.tree.MARK_SEARCH(c.search), c.hits);
    std::string found;
    for (const TreeNode& n : {t.a, t.a1, t.a2, t.a21, t.b, t.c, t.c1})
      if (n->TreeItem().FOUND()) found += (found.empty() ? "" : ",") + n->TreeItem().GetText();
    EXPECT_EQ(found, c.found);
    t.tree.CLEAR_SEARCH();
    for (const TreeNode& n : {t.a, t.a1, t.a2, t.a21, t.b, t.c, t.c1}) EXPECT_FALSE(n->TreeItem().FOUND());
  }
}

// A tree indexed by cargo: three groups of accounts, "110" twice.
struct SeekTree {
  SeekTree() {
    // Must come before the first insertion: a node added while the index is off is not entered
    // later.
    tree.SETSEEK(true);
    auto add = [](const TreeNode& under, const char* text, const char* key) {
      NewItem n = item(text, key);
      // The item has to ask for indexing itself, in addition to the index being switched on.
      n.lSeek = true;
      return under->AddLastChild(n);
    };
    const TreeNode& root = tree.GetRoot();
    g1 = add(root, "Activo", "1");
    n110 = add(g1, "Caja", "110");
    n120 = add(g1, "Bancos", "120");
    g2 = add(root, "Pasivo", "2");
    n210 = add(g2, "Proveedores", "210");
    dup110 = add(g2, "Caja otra", "110");
  }
  TreeModel tree;
  TreeNode g1, n110, n120, g2, n210, dup110;
};

TEST(TreeModelTest, SeekIndexFindsAndForgetsKilledNodes) {
  struct Case {
    const char* name;
    // A null pointer to member means that nothing is killed, or in `found` that the key must not
    // be found.
    TreeNode SeekTree::*killed;  // none: nothing killed
    const char* key;
    TreeNode SeekTree::*found;  // none: not found
  };
  // With two nodes under "110", the first one added answers. Killing it must remove only its own
  // entry, so dup110 answers next; killing g2 takes away g2, n210 and dup110 but leaves n110.
  const Case cases[] = {
      {"group", nullptr, "1", &SeekTree::g1},
      {"leaf", nullptr, "210", &SeekTree::n210},
      {"first of two equal keys", nullptr, "110", &SeekTree::n110},
      {"missing key", nullptr, "130", nullptr},
      {"killed leaf", &SeekTree::n120, "120", nullptr},
      {"child of a killed group", &SeekTree::g2, "210", nullptr},
      {"killed group", &SeekTree::g2, "2", nullptr},
      {"equal key of a killed node's neighbour stays", &SeekTree::n110, "110", &SeekTree::dup110},
      {"equal key under a killed group stays", &SeekTree::g2, "110", &SeekTree::n110},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeekTree t;
    if (c.killed) (t.*c.killed)->Kill();
    const TreeNode got = t.tree.SEEKCARGO(c.key);
    EXPECT_EQ(got, c.found ? t.*c.found : nullptr);
    if (got) {
      EXPECT_TRUE(got->alive());
    }
  }
  SeekTree t;
  // Equal keys are separate entries, so six nodes make six. Killing g2 takes three of them out.
  EXPECT_EQ(t.tree.seek_size(), 6u);
  t.g2->Kill();
  EXPECT_EQ(t.tree.seek_size(), 3u);
  t.tree.DELSEEKCARGO("110");
  EXPECT_EQ(t.tree.SEEKCARGO("110"), nullptr);
  t.tree.ZAP_TREE();
  EXPECT_EQ(t.tree.seek_size(), 0u);
  // Switched off, the index neither answers nor grows.
  t.tree.SETSEEK(false);
  NewItem n = item("x", "9");
  n.lSeek = true;
  t.tree.GetRoot()->AddLastChild(n);
  // Switching the index on again does not go back over the tree, so the node added meanwhile stays
  // unknown to it.
  t.tree.SETSEEK(true);
  EXPECT_EQ(t.tree.SEEKCARGO("9"), nullptr);
}

TEST(TreeModelTest, SortAndMoveSiblings) {
  struct Case {
    const char* name;
    // Gets both the root and the model, because some sorts start from a sibling and others run
    // over the whole tree.
    std::function<void(ui::TREELINK& root, TreeModel&)> run;
    const char* shape;
  };
  // root: m(cargo 2)[z,y], k(cargo 3), x(cargo 1)[w]
  const Case cases[] = {
      {"by cargo ascending", [](ui::TREELINK& r, TreeModel&) { r.GetFirstChild()->SORT(1, true); }, "x[w],m[z,y],k"},
      {"by cargo descending", [](ui::TREELINK& r, TreeModel&) { r.GetFirstChild()->SORT(1, false); }, "k,m[z,y],x[w]"},
      {"by text ascending", [](ui::TREELINK& r, TreeModel&) { r.GetLastChild()->SORT(2, true); }, "k,m[z,y],x[w]"},
      {"siblings by the tree's key",
       [](ui::TREELINK& r, TreeModel& t) {
         // T_SORT 1 compares cargos and 2 compares texts, the same numbers SORT takes. Descending
         // by text gives x, m, k.
         t.T_SORT = 2;
         t.T_ASCENDING = false;
         t.SORTSIBLINGS(*r.GetFirstChild());
       },
       "x[w],m[z,y],k"},
      {"move down", [](ui::TREELINK& r, TreeModel&) { r.GetFirstChild()->MOVEDOWN(); }, "k,m[z,y],x[w]"},
      {"move up", [](ui::TREELINK& r, TreeModel&) { r.GetLastChild()->MOVEUP(); }, "m[z,y],x[w],k"},
      {"move down the last does nothing", [](ui::TREELINK& r, TreeModel&) { r.GetLastChild()->MOVEDOWN(); },
       "m[z,y],k,x[w]"},
      {"leaves: lists of leaves only", [](ui::TREELINK&, TreeModel& t) { t.SORT_LEAFS(); }, "m[y,z],k,x[w]"},
      {"leaves: lists with a leaf", [](ui::TREELINK&, TreeModel& t) { t.SORT_LEAFS(2, true, false); },
       "k,m[y,z],x[w]"},
      {"leaves: first member's cargo 2 must match",
       [](ui::TREELINK& r, TreeModel& t) {
         // Puts "s" into cargo 2 of z, the first member of m's list, so that list meets the
         // condition and is sorted. Without it the list keeps its order, as the next row shows.
         r.GetFirstChild()->GetFirstChild()->TreeItem().SetCargo("s", 2);
         t.SORT_LEAFS(2, true, true, 2, xb::Value("s"));
       },
       "m[y,z],k,x[w]"},
      {"leaves: cargo 2 of another value", [](ui::TREELINK&, TreeModel& t) { t.SORT_LEAFS(2, true, true, 2, "s"); },
       "m[z,y],k,x[w]"},
  };
  // The start order m, k, x is sorted neither by text nor by cargo (2, 3, 1). By default
  // SORT_LEAFS touches only lists made of leaves, so m's children change; with its third argument
  // false the top list is sorted too, because k is a leaf.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TreeModel t;
    const TreeNode& root = t.GetRoot();
    TreeNode m = root->AddLastChild(item("m", 2));
    m->AddLastChild(item("z"));
    m->AddLastChild(item("y"));
    root->AddLastChild(item("k", 3));
    root->AddLastChild(item("x", 1))->AddLastChild(item("w"));
    c.run(*root, t);
    EXPECT_EQ(shape(*root), c.shape);
    // Children keep their parent through every exchange.
    for (const TreeNode& n : root->Children())
      for (const TreeNode& ch : n->Children()) EXPECT_EQ(ch->GetParent(), n.get());
  }
  TreeModel t;
  TreeNode p = t.GetRoot()->AddLastChild(item("p"));
  TreeNode q = t.GetRoot()->AddLastChild(item("q"));
  // Returns the moved node together with the sibling it changed places with, so a caller can
  // update both.
  const auto [self, other] = p->MOVEDOWN();
  EXPECT_EQ(self, p);
  EXPECT_EQ(other, q);
  EXPECT_EQ(q->GetNextSibling(), p);
}

TEST(TreeModelTest, CompactItemPacksBitmapFoundAndMark) {
  struct Case {
    const char* name;
    std::function<void(ui::TVITEM2&)> change;
    int mark_tb;
    int bitmap;
    bool found, marked;
  };
  // MARK_TB holds 20 per bitmap number, plus 2 if found, plus 1 if marked. Bitmap 2, found and
  // marked, gives 40 + 2 + 1 = 43. Setting a flag twice must not add twice, or it would spill into
  // the bitmap part.
  const Case cases[] = {
      {"new", [](ui::TVITEM2&) {}, 20, 1, false, false},
      {"bitmap 2, found and marked",
       [](ui::TVITEM2& i) { i._BitMap(2), i._FOUND(true), i._Marked(true); }, 43, 2, true, true},
      {"then found cleared", [](ui::TVITEM2& i) { i._BitMap(2), i._FOUND(true), i._Marked(true), i._FOUND(false); },
       41, 2, false, true},
      {"then bitmap 1", [](ui::TVITEM2& i) { i._BitMap(2), i._FOUND(true), i._Marked(true), i._FOUND(false), i._BitMap(1); },
       21, 1, false, true},
      {"found twice counts once", [](ui::TVITEM2& i) { i._FOUND(true), i._FOUND(true); }, 22, 1, true, false},
      {"toggled twice", [](ui::TVITEM2& i) { i.Toggle(), i.Toggle(); }, 20, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::TVITEM2 i;
    c.change(i);
    EXPECT_EQ(i.MARK_TB, c.mark_tb);
    EXPECT_EQ(i.BitMap(), c.bitmap);
    EXPECT_EQ(i.FOUND(), c.found);
    EXPECT_EQ(i.Marked(), c.marked);
  }
  // The compact item has no room for a fifth cargo or for the new-data flag: both calls are
  // accepted and leave nothing behind.
  ui::TVITEM2 i;
  i.SetCargo("cinco", 5);
  i._New_Data(true);
  EXPECT_TRUE(i.Getcargo(5).is_nil());
  EXPECT_FALSE(i.New_Data());
  // A full item stops being new when its text, cargo or bitmap changes.
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    ui::TVITEM full;
    // Set again in each round on a new item, so each of the three changes is shown to clear the
    // flag by itself.
    full._New_Data(true);
    if (which == 0) full.SetText(" t ");
    if (which == 1) full.SetCargo("k");
    if (which == 2) full._BitMap(2);
    EXPECT_FALSE(full.New_Data());
  }
  ui::TVITEM full;
  full.SetText("  texto  ");
  EXPECT_EQ(full.GetText(), "texto");
  EXPECT_EQ(full.BitMap(), 1);
}

}  // namespace
