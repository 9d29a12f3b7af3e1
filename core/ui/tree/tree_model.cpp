/*
 * Keeps a tree of nodes, each owning one item, together with a sorted index from cargo to node.
 * Parents own their children through shared pointers, while ParentLink, oTree and the index hold
 * plain pointers, so removal has to clear these by hand. Insertions meet in insert_child, which
 * builds the item and may enter the node in the index; Kill takes the index entries out before it
 * takes the subtree apart. Counting, marking and searching go through walk, which starts below the
 * given node, so the root needs separate handling where it matters.
 */
#include "core/ui/tree/tree_model.h"

#include <algorithm>
#include <functional>

#include "platform/xbase/text.h"

namespace ui {

namespace {

// Seek keys compare exactly: texts byte for byte (trailing blanks aside), other kinds as the
// runtime orders them.
int key_compare(const xb::Value& a, const xb::Value& b) {
  if (a.is_text() && b.is_text()) return xb::compare_text(a.text(), b.text(), true);
  return xb::compare(a, b);
}

std::string search_text(const xb::Value& v) {
  if (v.is_nil()) return "";
  if (v.is_text()) return v.text();
  return xb::to_display(v);
}

// Visits the nodes below `from` in tree order; `into_closed` says whether closed branches are
// walked too. The visitor answers false to skip the node's subtree.
void walk(const TREELINK& from, bool into_closed, const std::function<bool(const TreeNode&, int)>& visit,
          int level = 1) {
  // Direct children of the starting node are level 1. A closed branch is itself visited even when
  // its descendants are not. The loop runs over the live child list, so a visitor must not add or
  // remove nodes.
  for (const TreeNode& c : from.Children()) {
    if (!visit(c, level)) continue;
    if (into_closed || c->IsOpened()) walk(*c, into_closed, visit, level + 1);
  }
}

}  // namespace

// Text of blanks alone leaves the prompt empty here, whereas InitText puts one blank in its place.
void TreeItemBase::SetText(const std::string& text) { cPrompt = xb::alltrim(text); }

void TreeItemBase::InitText(const std::string& text) {
  cPrompt = xb::alltrim(text);
  if (cPrompt.empty()) cPrompt = " ";
}

TVITEM::TVITEM() { cPrompt = " "; }

void TVITEM::SetText(const std::string& text) {
  TreeItemBase::SetText(text);
  New_Item = false;
}

// A number outside 1..6 reads as an empty value, and SetCargo ignores it.
xb::Value TVITEM::Getcargo(int n) const {
  switch (n) {
    case 1: return Cargo;
    case 2: return Cargo2;
    case 3: return Cargo3;
    case 4: return Cargo4;
    case 5: return Cargo5;
    case 6: return Cargo6;
  }
  return {};
}

void TVITEM::SetCargo(const xb::Value& v, int n) {
  switch (n) {
    // Only the first cargo ends the item's new state; Cargo2 to Cargo6 leave New_Item alone.
    case 1: Cargo = v; New_Item = false; break;
    case 2: Cargo2 = v; break;
    case 3: Cargo3 = v; break;
    case 4: Cargo4 = v; break;
    case 5: Cargo5 = v; break;
    case 6: Cargo6 = v; break;
  }
}

void TVITEM::_BitMap(int n) {
  T_BITMAP = n;
  New_Item = false;
}

// The constructor sets the prompt to one blank, so it has to be cleared after the assignment. The
// bitmap goes back to its default of 1, not to 0.
void TVITEM::SET_NIL() { *this = TVITEM(); cPrompt.clear(); }

TVITEM2::TVITEM2() { cPrompt = " "; }

xb::Value TVITEM2::Getcargo(int n) const {
  switch (n) {
    case 1: return Cargo;
    case 2: return Cargo2;
    case 3: return Cargo3;
    case 4: return Cargo4;
  }
  return {};
}

void TVITEM2::SetCargo(const xb::Value& v, int n) {
  switch (n) {
    case 1: Cargo = v; break;
    case 2: Cargo2 = v; break;
    case 3: Cargo3 = v; break;
    case 4: Cargo4 = v; break;
  }
}

// The comparison keeps the packed number intact: adding 1 to an item already marked would spill
// into the found part. Starting from 20 (bitmap 1), marking gives 21 and a hit 23; _BitMap(3) then
// gives 3 * 20 + 3 = 63, with both flags kept.
void TVITEM2::_Marked(bool l) {
  if (l != Marked()) MARK_TB += l ? 1 : -1;
}

void TVITEM2::_FOUND(bool l) {
  if (l != FOUND()) MARK_TB += l ? 2 : -2;
}

void TVITEM2::SET_NIL() { *this = TVITEM2(); cPrompt.clear(); }

// --- nodes

std::size_t TREELINK::index_in_parent() const {
  // Needs a parent; callers test ParentLink first, or have already obtained a sibling.
  const auto& sib = ParentLink->children;
  return std::size_t(std::find_if(sib.begin(), sib.end(), [this](const TreeNode& n) { return n.get() == this; }) -
                     sib.begin());
}

// A set ParentLink means that this node is in the parent's list, so front and back have an element
// to return.
bool TREELINK::IsFirstChild() const { return ParentLink && ParentLink->children.front().get() == this; }
bool TREELINK::IsLastChild() const { return ParentLink && ParentLink->children.back().get() == this; }

TreeNode TREELINK::GetNextSibling() const {
  if (!ParentLink) return nullptr;
  const std::size_t i = index_in_parent() + 1;
  return i < ParentLink->children.size() ? ParentLink->children[i] : nullptr;
}

TreeNode TREELINK::GetPrevSibling() const {
  if (!ParentLink) return nullptr;
  const std::size_t i = index_in_parent();
  return i > 0 ? ParentLink->children[i - 1] : nullptr;
}

// This node must be alive, because oTree is used without a test. A position past the end is cut to
// the end. With compact items xCargo5, xCargo6 and lNewData are dropped.
TreeNode TREELINK::insert_child(std::size_t at, const NewItem& n) {
  auto node = std::make_shared<TREELINK>();
  if (oTree->SMALL_ITEM) {
    auto item = std::make_unique<TVITEM2>();
    item->Cargo = n.xCargo;
    item->Cargo2 = n.xCargo2;
    item->Cargo3 = n.xCargo3;
    item->Cargo4 = n.xCargo4;
    node->T_Item = std::move(item);
  } else {
    auto item = std::make_unique<TVITEM>();
    item->Cargo = n.xCargo;
    item->Cargo2 = n.xCargo2;
    item->Cargo3 = n.xCargo3;
    item->Cargo4 = n.xCargo4;
    item->Cargo5 = n.xCargo5;
    item->Cargo6 = n.xCargo6;
    item->New_Item = n.lNewData;
    node->T_Item = std::move(item);
  }
  // The order matters for full items: _BitMap clears New_Item, so _New_Data has to follow it.
  // InitText leaves the flag alone, where SetText would clear it again.
  node->T_Item->_BitMap(n.nBitmap);
  node->T_Item->_New_Data(n.lNewData);
  node->T_Item->InitText(n.cText);
  node->ParentLink = this;
  node->oTree = oTree;
  children.insert(children.begin() + std::ptrdiff_t(std::min(at, children.size())), node);
  // The key is read back from the finished item, so a compact item with seek cargo 5 or 6 is
  // entered under an empty key.
  if (n.lSeek && oTree->seek_on_) oTree->INSSEEKCARGO(node, node->T_Item->Getcargo(oTree->seek_cargo_));
  return node;
}

TreeNode TREELINK::AddFirstChild(const NewItem& n) { return insert_child(0, n); }
TreeNode TREELINK::AddLastChild(const NewItem& n) { return insert_child(children.size(), n); }

// The root has no siblings, so this and the two methods below add nothing there and return null.
TreeNode TREELINK::AddAtHead(const NewItem& n) {
  return ParentLink ? ParentLink->AddFirstChild(n) : nullptr;
}
TreeNode TREELINK::AddAtTail(const NewItem& n) {
  return ParentLink ? ParentLink->AddLastChild(n) : nullptr;
}
TreeNode TREELINK::AddAfter(const NewItem& n) {
  return ParentLink ? ParentLink->insert_child(index_in_parent() + 1, n) : nullptr;
}

namespace {

// Neighbours are out of order for the exchange sort (greater for ascending, less for
// descending), by cargo (1) or text (2).
bool out_of_order(const TREELINK& a, const TREELINK& b, int nKey, bool lAscending) {
  // Any key other than 1 compares texts, so the tree's initial T_SORT of 0 sorts by text as well.
  const xb::Value ka = nKey == 1 ? a.TreeItem().Getcargo() : xb::Value(a.TreeItem().GetText());
  const xb::Value kb = nKey == 1 ? b.TreeItem().Getcargo() : xb::Value(b.TreeItem().GetText());
  const int c = xb::compare(ka, kb);
  return lAscending ? c > 0 : c < 0;
}

void sort_list(std::vector<TreeNode>& list, int nKey, bool lAscending) {
  // An exchange of neighbours only when out of order: equal keys keep their order.
  std::stable_sort(list.begin(), list.end(), [&](const TreeNode& a, const TreeNode& b) {
    // The arguments are swapped because the sort asks whether a belongs before b, which holds when
    // the pair b, a would be out of order. Ascending with a = 1 and b = 2, comparing 2 to 1 is
    // positive, so a goes first; equal keys answer false both ways.
    return out_of_order(*b, *a, nKey, lAscending);
  });
}

}  // namespace

void TREELINK::SORT(int nKey, bool lAscending) {
  if (ParentLink) sort_list(ParentLink->children, nKey, lAscending);
}

std::pair<TreeNode, TreeNode> TREELINK::MOVEDOWN() {
  TreeNode self = shared_from_this();
  TreeNode other = GetNextSibling();
  // A next sibling implies both a parent and a valid i + 1. Only the list positions change; the
  // seek index refers to nodes, so it needs no update.
  if (other) {
    const std::size_t i = index_in_parent();
    std::swap(ParentLink->children[i], ParentLink->children[i + 1]);
  }
  return {self, other};
}

std::pair<TreeNode, TreeNode> TREELINK::MOVEUP() {
  TreeNode self = shared_from_this();
  TreeNode other = GetPrevSibling();
  if (other) {
    const std::size_t i = index_in_parent();
    std::swap(ParentLink->children[i], ParentLink->children[i - 1]);
  }
  return {self, other};
}

// Cuts every descendant loose, deepest first, so that a node still held by a caller reports
// alive() false instead of pointing into a tree it has left. This node's own links stay for Kill
// to use.
void TREELINK::detach_subtree() {
  for (const TreeNode& c : children) {
    c->detach_subtree();
    c->ParentLink = nullptr;
    c->oTree = nullptr;
  }
  children.clear();
}

bool TREELINK::Kill() {
  if (!oTree) return false;
  // Must come before detach_subtree: the descendants are found through the child lists, which are
  // empty afterwards.
  oTree->drop_seek_entries(*this);
  detach_subtree();
  if (!ParentLink) return false;  // the root keeps itself
  TreeNode self = shared_from_this();  // the parent's reference goes below
  TREELINK* parent = ParentLink;
  parent->children.erase(parent->children.begin() + std::ptrdiff_t(index_in_parent()));
  // A parent left without children is closed, so children added later stay hidden until it is
  // opened. For the root this hides nothing, as walk does not test the node it starts from.
  if (parent->children.empty()) parent->lOpened = false;
  ParentLink = nullptr;
  oTree = nullptr;
  return true;
}

// --- the tree

TreeModel::TreeModel() { make_root(); }

// Kill empties the root but leaves its oTree set; clearing it keeps a root held elsewhere from
// pointing at a destroyed tree.
TreeModel::~TreeModel() {
  if (RootLink) RootLink->Kill();
  if (RootLink) RootLink->oTree = nullptr;
}

// The root gets a full item whatever SMALL_ITEM says. Seek and sort settings survive, only the
// index entries go.
void TreeModel::make_root() {
  if (RootLink) {
    RootLink->Kill();
    RootLink->oTree = nullptr;
  }
  RootLink = std::make_shared<TREELINK>();
  auto item = std::make_unique<TVITEM>();
  item->Cargo = xb::Value("");
  RootLink->T_Item = std::move(item);
  RootLink->oTree = this;
  RootLink->lOpened = true;
  seek_.clear();
}

// The constructor calls make_root directly, so on_zapped runs for a zap but not for the first
// root.
void TreeModel::ZAP_TREE() {
  make_root();
  on_zapped();
}

// With an opened A holding B and C, and D beside A, the result is {4, 2}; with A closed it is {2,
// 1}. An empty tree gives {0, 0}.
std::pair<int, int> TreeModel::count_visible() const {
  int rows = 0, depth = 0;
  walk(*RootLink, false, [&](const TreeNode&, int level) {
    ++rows;
    depth = std::max(depth, level);
    return true;
  });
  return {rows, depth};
}

int TreeModel::COUNT_TREE(const TreeNode& oNode) const {
  int n = 0;
  walk(oNode ? *oNode : *RootLink, true, [&](const TreeNode&, int) { return ++n, true; });
  return n;
}

// nLevel is the number of levels left showing below oNode: 1 closes its children, 2 opens them and
// closes theirs, -1 opens every branch. With lKeep, deeper branches stay as they were instead of
// being closed. oNode's own state is not changed.
void TreeModel::expand_below(TREELINK& oNode, int nLevel, bool lKeep) {
  std::function<void(TREELINK&, int)> go = [&](TREELINK& n, int level) {
    for (const TreeNode& c : n.children) {
      go(*c, level + 1);
      if (c->IsParent() && (nLevel == -1 || level < nLevel))
        c->lOpened = true;
      else if (!lKeep)
        c->lOpened = false;
    }
  };
  go(oNode, 1);
}

void TreeModel::EXPAND(int nLevel, bool lKeep) { expand_below(*RootLink, nLevel, lKeep); }

// Without lOnlyLeaves every node is marked; true marks the leaves and ignores nLevel; false marks
// just the nodes at nLevel, or none when that is missing. Earlier marks stay, and the root is not
// touched.
void TreeModel::MARK_ALL(std::optional<bool> lOnlyLeaves, std::optional<int> nLevel) {
  walk(*RootLink, true, [&](const TreeNode& n, int level) {
    if (!lOnlyLeaves || (*lOnlyLeaves && IS_LEAF(*n))) MARK_ITEM(*n);
    if ((!lOnlyLeaves || !*lOnlyLeaves) && nLevel && level == *nLevel) MARK_ITEM(*n);
    return true;
  });
}

void TreeModel::CLEAR_ALL() {
  CLEAR_SUBTREE(*RootLink);
  CLEAR_ROOT();
}

// Here false means the same as no value, all nodes, unlike in MARK_ALL. oNode itself is not
// marked.
void TreeModel::MARK_SUBTREE(TREELINK& oNode, std::optional<bool> lOnlyLeaves) {
  walk(oNode, true, [&](const TreeNode& n, int) {
    if (!lOnlyLeaves || !*lOnlyLeaves || IS_LEAF(*n)) MARK_ITEM(*n);
    return true;
  });
}

void TreeModel::CLEAR_SUBTREE(TREELINK& oNode) {
  walk(oNode, true, [&](const TreeNode& n, int) { return CLEAR_ITEM(*n), true; });
}

// The root's mark is left out, unlike in GETLINKS. Any nWhich other than 2 reads the first cargo.
std::vector<xb::Value> TreeModel::GET_MARKS(bool lAll, int nWhich) const {
  std::vector<xb::Value> out;
  walk(*RootLink, lAll, [&](const TreeNode& n, int) {
    if (n->TreeItem().Marked()) out.push_back(n->TreeItem().Getcargo(nWhich == 2 ? 2 : 1));
    return true;
  });
  return out;
}

std::vector<TreeNode> TreeModel::GETLINKS() const {
  std::vector<TreeNode> out;
  if (RootLink->TreeItem().Marked()) out.push_back(RootLink);
  walk(*RootLink, true, [&](const TreeNode& n, int) {
    if (n->TreeItem().Marked()) out.push_back(n);
    return true;
  });
  return out;
}

// Nodes are collected first, because killing them during the walk would change the lists it runs
// over. A marked node below another marked one is not collected, and a mark on the root is
// ignored.
void TreeModel::DELETE_MARKS() {
  std::vector<TreeNode> marked;
  walk(*RootLink, true, [&](const TreeNode& n, int) {
    if (!n->TreeItem().Marked()) return true;
    marked.push_back(n);
    return false;  // goes with its subtree
  });
  for (const TreeNode& n : marked) n->Kill();
}

// A match may span the join: cargo "AB" and text "CD" are found by "BC". Empty cText finds
// nothing. Earlier hits stay set until CLEAR_SEARCH.
int TreeModel::MARK_SEARCH(const std::string& cText) {
  int hits = 0;
  walk(*RootLink, true, [&](const TreeNode& n, int) {
    const std::string s = search_text(n->TreeItem().Getcargo()) + n->TreeItem().GetText();
    const bool hit = !cText.empty() && s.find(cText) != std::string::npos;
    if (hit) {
      n->TreeItem()._FOUND(true);
      ++hits;
    }
    return true;
  });
  return hits;
}

void TreeModel::CLEAR_SEARCH() {
  walk(*RootLink, true, [&](const TreeNode& n, int) { return n->TreeItem()._FOUND(false), true; });
}

// Among equal keys this finds the one entered first, since INSSEEKCARGO inserts behind its equals.
TreeNode TreeModel::SEEKCARGO(const xb::Value& xKey) const {
  if (!seek_on_) return nullptr;
  auto it = std::lower_bound(seek_.begin(), seek_.end(), xKey,
                             [](const auto& e, const xb::Value& k) { return key_compare(e.first, k) < 0; });
  if (it == seek_.end() || key_compare(it->first, xKey) != 0) return nullptr;
  return it->second->shared_from_this();
}

// The entry keeps the key given here; a later SetCargo on the item does not move it.
void TreeModel::INSSEEKCARGO(const TreeNode& oNode, const xb::Value& xKey) {
  if (!seek_on_ || !oNode) return;
  auto it = std::upper_bound(seek_.begin(), seek_.end(), xKey,
                             [](const xb::Value& k, const auto& e) { return key_compare(k, e.first) < 0; });
  seek_.insert(it, {xKey, oNode.get()});
}

void TreeModel::DELSEEKCARGO(const xb::Value& xKey) {
  if (!seek_on_) return;
  std::erase_if(seek_, [&](const auto& e) { return key_compare(e.first, xKey) == 0; });
}

// Does not ask seek_on_: switching the index off keeps its entries, and their plain pointers must
// still go before the nodes do.
void TreeModel::drop_seek_entries(const TREELINK& oNode) {
  if (seek_.empty()) return;
  // By node, not by key: another node may carry the same key, and every descendant goes too.
  std::vector<const TREELINK*> gone{&oNode};
  walk(oNode, true, [&](const TreeNode& n, int) { return gone.push_back(n.get()), true; });
  std::erase_if(seek_, [&](const auto& e) { return std::find(gone.begin(), gone.end(), e.second) != gone.end(); });
}

void TreeModel::SORTSIBLINGS(TREELINK& oNode) { oNode.SORT(T_SORT, T_ASCENDING); }

// With lAllLeaves a child list is sorted only if all its nodes are leaves and, when nCargo is
// given, the first node's cargo equals xValue in type and value. Without it one leaf is enough,
// and nCargo and xValue are ignored. The root's own list is included.
void TreeModel::SORT_LEAFS(int nKey, bool lAscending, bool lAllLeaves, std::optional<int> nCargo,
                           const xb::Value& xValue) {
  std::function<void(TREELINK&)> go = [&](TREELINK& n) {
    if (!n.children.empty()) {
      const auto& c = n.children;
      bool sort = false;
      if (lAllLeaves) {
        sort = std::all_of(c.begin(), c.end(), [](const TreeNode& x) { return IS_LEAF(*x); });
        if (sort && nCargo) {
          const xb::Value v = c.front()->TreeItem().Getcargo(*nCargo);
          sort = v.type() == xValue.type() && xb::exact_equal(v, xValue);
        }
      } else {
        sort = std::any_of(c.begin(), c.end(), [](const TreeNode& x) { return IS_LEAF(*x); });
      }
      if (sort) sort_list(n.children, nKey, lAscending);
    }
    for (const TreeNode& x : n.children) go(*x);
  };
  go(*RootLink);
}

// The root is 0 and its children 1, matching the levels walk counts from the root. A killed node
// also gives 0.
int TreeModel::GETLEVEL(const TREELINK& oNode) {
  int n = 0;
  for (const TREELINK* p = oNode.GetParent(); p; p = p->GetParent()) ++n;
  return n;
}

}  // namespace ui
