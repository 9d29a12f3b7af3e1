#pragma once
// The pickers that show a tree: the two account pickers over the chart of accounts and the
// budget-item picker. They report to their parent as every picker does (pickers.h).
//
//   VIEW_CAT       "Catálogo Contable": the whole chart as a tree; a double click on a leaf
//                  writes S_CUENTA and posts 1044; 1034 whenever it closes.
//   VIEW_CAT2      "Catálogo Contable": the first two levels as a tree beside a grid of the
//                  accounts under the node clicked; the same reports.
//   VIEW_PARTIDAS  "Partidas Presupuestarias Definidas": item kinds, items and an item's
//                  extraordinary budgets; XPARTIDA written on every close, the given message
//                  (1, 1) posted after "Seleccionar".

#include <memory>
#include <optional>
#include <string>

#include "app/masters/pickers.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace masters {

inline constexpr int kPickerTree = 900;
inline constexpr int kPickerAccount = 501;      // "Cuenta:"
inline constexpr int kPickerDescription = 502;  // "Descripción:"

class VIEW_CAT : public ui::WDIAG {
 public:
  VIEW_CAT(PickerParent& parent, std::string company);
  ~VIEW_CAT() override;
  ui::TREEVIEW& tree() { return *tree_; }
  // A double click on the node: a leaf is chosen unless it is blocked.
  void choose(const ui::TreeNode& node);

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  void load();
  std::string company_;
  PickerReporter reporter_;
  std::unique_ptr<ui::TREEVIEW> tree_;
};

class VIEW_CAT2 : public Picker {
 public:
  VIEW_CAT2(PickerParent& parent, std::string company);
  ~VIEW_CAT2() override;
  ui::TREEVIEW& tree() { return *tree_; }
  // A click on a node of the levels tree: the grid shows the accounts under it (all for the
  // root).
  void show_under(const ui::TreeNode& node);

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  std::optional<std::string> current_code() override;

 private:
  std::unique_ptr<ui::TREEVIEW> tree_;
};

class VIEW_PARTIDAS : public Picker {
 public:
  VIEW_PARTIDAS(PickerParent& parent, std::string company, int year, UINT message);
  ~VIEW_PARTIDAS() override;
  ui::TREEVIEW& tree() { return *tree_; }
  ui::WBLISTBOX& extraordinary() { return extra_grid_; }
  // A click on a kind: its items of the year; the root: every item again.
  void show_kind(const ui::TreeNode& node);
  // The current item's extraordinary budgets shown in the second grid.
  void show_extraordinary();

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  int year_;
  std::unique_ptr<ui::TREEVIEW> tree_;
  TableRef extra_table_;
  ui::WBLISTBOX extra_grid_;
  ui::ADD2BROWSE extra_browse_;
};

// The account levels recomputed under the wait window "Actualizando niveles..." when the
// company's chart needs it (levels_needed).
void keep_levels(const std::string& company, bool search_fields);
// The company's chart below `root`: each account under its parent (POINTER) from the blank
// parent down, sorted by account; accounts with NOSHOW 1 left out when the company hides them;
// blocked accounts with the second picture.
void load_account_tree(const ui::TreeNode& root, const std::string& company);

// The chart of the company as a tree: S_CUENTA and 1044 on a choice, 1034 whenever it closes.
VIEW_CAT* open_VIEW_CAT(PickerParent& parent, const std::string& company);
// The levels tree and the grid of accounts: the same reports.
VIEW_CAT2* open_VIEW_CAT2(PickerParent& parent, const std::string& company);
// The account picker the company's forms use: VIEW_CAT when its VIEW_CAT is 1, else VIEW_CAT2.
// Its window, null when none opened.
HWND open_account_picker(PickerParent& parent, const std::string& company);
// The company's budget items of the year: XPARTIDA on every close; `message` (1, 1) posted
// after "Seleccionar" alone. The parent is disabled while it is open.
VIEW_PARTIDAS* open_VIEW_PARTIDAS(PickerParent& parent, const std::string& company, int year, UINT message);

}  // namespace masters
