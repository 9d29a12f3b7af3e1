#pragma once
// "Defininción de Tipos de Cambio" (T_CAMBIO): the company's currencies as a tree whose second
// level are their pairs (DET_MON), beside it the grid of the chosen pair's dated rate rows
// (T_CAMBIO), edited in "Tipo de Cambio"; a pair is added or re-targeted in "Referencia"
// (T_CAMB_2), during which the rate window stays disabled. The saves are those of rates.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"
#include "core/ui/tree/tree_view.h"

namespace masters {

// What "Referencia" sends its owner when it closes: the owner rebuilds its tree.
inline constexpr UINT kMsgPairClosed = 1034;
inline constexpr char kNoPairSelected[] = "Debe seleccionar una Relación de Tipo de Cambio";

class T_CAMBIO : public MasterList {
 public:
  enum Control : int { kTree = 905, kAdd = 201 };
  // "Tipo de Cambio".
  enum RateControl : int { kDate = 501, kRate1 = 502 };  // the five rates are 502-506
  static constexpr int kContext = 2830;

  explicit T_CAMBIO(std::string company);
  ~T_CAMBIO() override;

  ui::TREEVIEW& tree() { return *tree_; }

  // The "Editar" entries; "Agregar" does what ADD_T_CAMBIO does.
  void ADD_T_CAMBIO();
  void MOD_T_CAMBIO();
  void DEL_T_CAMBIO();

  // The tree's "Agregar...", "Modificar..." and "Borrar..." on a node.
  void add_on(const ui::TreeNode& node);
  void modify(const ui::TreeNode& node);
  void remove(const ui::TreeNode& node);

  // A click on a pair: the grid shows its rate rows and the pair is remembered.
  void choose_pair(const std::string& first, const std::string& second);

  // The "Referencia" window this window opened, while it is open.
  HWND pair_window() const { return IsWindow(pair_window_) ? pair_window_ : nullptr; }

  // The rows of the tree: currencies, their pairs indented.
  std::vector<std::string> items() const;

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  struct Pair {
    std::string first, second;
  };
  // The one selected tree item when it is a pair; else none, after kNoPairSelected.
  std::optional<Pair> selected_pair();
  void load_tree();
  void show_pair();
  bool edit(const Pair& pair, std::uint32_t recno);
  // Opens "Referencia" over this window (disabled until it closes).
  void open_pair_window(int mode, std::uint32_t recno, const std::string& first);

  std::unique_ptr<ui::TREEVIEW> tree_;
  std::unique_ptr<ui::WPushButton> add_;
  Pair chosen_;
  HWND pair_window_ = nullptr;
};

// "Referencia": mode 0 adds a pair from the first currency, mode 1 re-targets the pair of
// `recno`. On closing it enables its owner, sends it kMsgPairClosed and brings it to the top.
class T_CAMB_2 : public ui::WDIAG {
 public:
  enum Control : int { kFrom = 501, kTo = 601, kProjected = 502 };
  enum Mode : int { kAddPair = 0, kEditPair = 1 };

  T_CAMB_2(int mode, std::uint32_t recno, HWND owner, std::string company, std::string first);

  // "&Aceptar": the pair saved and the window closed; refused, it stays open.
  bool SAVE();

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  int mode_;
  std::uint32_t recno_;
  HWND owner_;
  std::string company_, first_;
  std::vector<ComboEntry> currencies_;
  std::optional<ui::WPushButton> accept_, cancel_;
};

// "&Archivo > Mantenimientos > Definición de Tipos de Cambio ".
T_CAMBIO* open_T_CAMBIO(HWND parent, const std::string& company);

}  // namespace masters
