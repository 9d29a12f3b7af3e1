// The tree control's data: nodes (TREELINK) holding items (TVITEM, or the compact TVITEM2 the
// tree makes by default), and the operations on the whole tree that need no window: counting,
// expanding, marks, search hits, the seek index by cargo, sorting and removal.
//
// Nodes are shared objects: a caller that keeps a node after it was killed holds a detached
// node of its own, never one the tree has handed out again for another item.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"

namespace ui {

class TREELINK;
class TreeModel;
using TreeNode = std::shared_ptr<TREELINK>;

// What both item classes answer.
class TreeItemBase {
 public:
  virtual ~TreeItemBase() = default;
  // Blanks are trimmed on both sides; a full item is no longer new.
  virtual void SetText(const std::string& text);
  // A new item's text: trimmed, one blank when nothing is left (the paint measures it).
  void InitText(const std::string& text);
  const std::string& GetText() const { return cPrompt; }
  // n = 1 is Cargo, 2..6 Cargo2..Cargo6.
  virtual xb::Value Getcargo(int n = 1) const = 0;
  virtual void SetCargo(const xb::Value& v, int n = 1) = 0;
  virtual bool Marked() const = 0;
  virtual void _Marked(bool l) = 0;
  void Toggle() { _Marked(!Marked()); }
  virtual int BitMap() const = 0;
  virtual void _BitMap(int n) = 0;
  virtual bool FOUND() const = 0;
  virtual void _FOUND(bool l) = 0;
  virtual bool New_Data() const = 0;
  virtual void _New_Data(bool l) = 0;
  // Clears every field.
  virtual void SET_NIL() = 0;

 protected:
  std::string cPrompt;
};

// The full item.
class TVITEM : public TreeItemBase {
 public:
  TVITEM();
  void SetText(const std::string& text) override;
  xb::Value Getcargo(int n = 1) const override;
  void SetCargo(const xb::Value& v, int n = 1) override;
  bool Marked() const override { return Mark; }
  void _Marked(bool l) override { Mark = l; }
  int BitMap() const override { return T_BITMAP; }
  void _BitMap(int n) override;
  bool FOUND() const override { return T_Found; }
  void _FOUND(bool l) override { T_Found = l; }
  bool New_Data() const override { return New_Item; }
  void _New_Data(bool l) override { New_Item = l; }
  void SET_NIL() override;

  bool Mark = false;
  xb::Value Cargo, Cargo2, Cargo3, Cargo4, Cargo5, Cargo6;
  int T_BITMAP = 1;
  bool New_Item = false;
  bool T_Found = false;
};

// The compact item: four cargos, and bitmap, found and mark packed into one number
// (MARK_TB = bitmap x 20 + 2 when found + 1 when marked). Cargo5/6 and the new-data flag read
// empty and ignore writes.
class TVITEM2 : public TreeItemBase {
 public:
  TVITEM2();
  xb::Value Getcargo(int n = 1) const override;
  void SetCargo(const xb::Value& v, int n = 1) override;
  bool Marked() const override { return MARK_TB % 2 == 1; }
  void _Marked(bool l) override;
  int BitMap() const override { return MARK_TB / 20; }
  void _BitMap(int n) override { MARK_TB = n * 20 + MARK_TB % 20; }
  bool FOUND() const override { return MARK_TB % 20 >= 2; }
  void _FOUND(bool l) override;
  bool New_Data() const override { return false; }
  void _New_Data(bool) override {}
  void SET_NIL() override;

  xb::Value Cargo, Cargo2, Cargo3, Cargo4;
  int MARK_TB = 20;
};

// What an insertion puts into the new item.
struct NewItem {
  std::string cText;
  xb::Value xCargo;
  int nBitmap = 1;
  bool lNewData = false;  // shows the new-item folder pictures (full items only)
  xb::Value xCargo2, xCargo3, xCargo4, xCargo5, xCargo6;
  bool lSeek = false;  // enter the node in its tree's seek index (when that is on)
};

class TREELINK : public std::enable_shared_from_this<TREELINK> {
 public:
  bool IsRoot() const { return oTree != nullptr && ParentLink == nullptr; }
  bool IsParent() const { return !children.empty(); }
  TREELINK* GetParent() const { return ParentLink; }
  bool IsFirstChild() const;
  bool IsLastChild() const;
  bool IsOpened() const { return lOpened; }
  void ToggleOpened() { lOpened = !lOpened; }
  // Empty when there is none.
  TreeNode GetNextSibling() const;
  TreeNode GetPrevSibling() const;
  TreeNode GetFirstChild() const { return children.empty() ? nullptr : children.front(); }
  TreeNode GetLastChild() const { return children.empty() ? nullptr : children.back(); }
  const std::vector<TreeNode>& Children() const { return children; }
  TreeItemBase& TreeItem() { return *T_Item; }
  const TreeItemBase& TreeItem() const { return *T_Item; }
  TreeModel* tree() const { return oTree; }
  // False once the node was killed (or its tree zapped).
  bool alive() const { return oTree != nullptr; }

  TreeNode AddFirstChild(const NewItem& n);
  TreeNode AddLastChild(const NewItem& n);
  TreeNode AddAtHead(const NewItem& n);  // first sibling of this node
  TreeNode AddAtTail(const NewItem& n);  // last sibling of this node
  TreeNode AddAfter(const NewItem& n);

  // Sorts this node's sibling list by cargo (1) or text (2).
  void SORT(int nKey, bool lAscending);
  // Exchanges places with the next or previous sibling; {this node, the other}, the other
  // empty when there was none to exchange with.
  std::pair<TreeNode, TreeNode> MOVEDOWN();
  std::pair<TreeNode, TreeNode> MOVEUP();
  // Removes the node with its subtree; the root only loses its descendants and answers false.
  bool Kill();

 private:
  friend class TreeModel;
  TreeNode insert_child(std::size_t at, const NewItem& n);
  std::size_t index_in_parent() const;
  void detach_subtree();

  TREELINK* ParentLink = nullptr;
  std::vector<TreeNode> children;
  bool lOpened = false;
  std::unique_ptr<TreeItemBase> T_Item;
  TreeModel* oTree = nullptr;
};

class TreeModel {
 public:
  TreeModel();
  virtual ~TreeModel();
  TreeModel(const TreeModel&) = delete;
  TreeModel& operator=(const TreeModel&) = delete;

  const TreeNode& GetRoot() const { return RootLink; }
  // Visible rows (opened branches, the root not counted) and the deepest level reached.
  std::pair<int, int> count_visible() const;
  // Every node below the node, closed branches included.
  int COUNT_TREE(const TreeNode& oNode = nullptr) const;
  void EXPAND(int nLevel, bool lKeep = false);
  void expand_below(TREELINK& oNode, int nLevel, bool lKeep);
  void MARK_ITEM(TREELINK& n) { n.TreeItem()._Marked(true); }
  void CLEAR_ITEM(TREELINK& n) { n.TreeItem()._Marked(false); }
  void MARK_ROOT() { MARK_ITEM(*RootLink); }
  void CLEAR_ROOT() { CLEAR_ITEM(*RootLink); }
  void MARK_ALL(std::optional<bool> lOnlyLeaves = std::nullopt, std::optional<int> nLevel = std::nullopt);
  void CLEAR_ALL();
  void MARK_SUBTREE(TREELINK& oNode, std::optional<bool> lOnlyLeaves = std::nullopt);
  void CLEAR_SUBTREE(TREELINK& oNode);
  // Cargo (nWhich 1) or Cargo2 (nWhich 2) of the marked items in tree order; without lAll
  // closed branches are not searched.
  std::vector<xb::Value> GET_MARKS(bool lAll = true, int nWhich = 1) const;
  // The marked nodes in tree order, the root first when marked, closed branches included.
  std::vector<TreeNode> GETLINKS() const;
  void DELETE_MARKS();
  // Found = cargo followed by text contains cText (case-sensitive); the number of hits.
  int MARK_SEARCH(const std::string& cText);
  void CLEAR_SEARCH();

  // The seek index: {key, node} kept sorted by key.
  void SETSEEK(bool l) { seek_on_ = l; }
  bool SETSEEK() const { return seek_on_; }
  void SETSEEKCARGO(int n) { seek_cargo_ = n; }
  int SETSEEKCARGO() const { return seek_cargo_; }
  TreeNode SEEKCARGO(const xb::Value& xKey) const;
  void INSSEEKCARGO(const TreeNode& oNode, const xb::Value& xKey);
  void DELSEEKCARGO(const xb::Value& xKey);
  std::size_t seek_size() const { return seek_.size(); }

  // Sorts oNode's sibling list by the tree's SORT key and direction.
  void SORTSIBLINGS(TREELINK& oNode);
  void SORT_LEAFS(int nKey = 2, bool lAscending = true, bool lAllLeaves = true,
                  std::optional<int> nCargo = std::nullopt, const xb::Value& xValue = {});
  static int GETLEVEL(const TREELINK& oNode);
  static bool IS_LEAF(const TREELINK& oNode) { return oNode.children.empty(); }
  // Drops every node and item and starts again from a fresh root.
  void ZAP_TREE();

  // Items made by insertions are compact unless this is off.
  bool SMALL_ITEM = true;
  int T_SORT = 0;  // 1 cargo, 2 text
  bool T_ASCENDING = true;

 protected:
  // Called after the root was made anew.
  virtual void on_zapped() {}

 private:
  friend class TREELINK;
  void make_root();
  void drop_seek_entries(const TREELINK& oNode);

  TreeNode RootLink;
  bool seek_on_ = false;
  int seek_cargo_ = 1;
  std::vector<std::pair<xb::Value, TREELINK*>> seek_;
};

}  // namespace ui
