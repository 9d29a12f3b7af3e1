#pragma once
// "Presupuestos de Flujo de Caja Definidos" (PR_FLUJO): the company's budget years in a tree,
// the amounts of the chosen year per cash-flow code in the grid. "Agregar Año" and
// "Modificar Año" open the header dialog (E_PR_FLUJO, template "ADD_PR_FLUJO"), "Modificar
// Presupuesto" the twelve amounts of the grid's row (E_PR_F_DATOS, template "E_PR_FLUJO"); the
// list stays disabled while one is open. The table work is that of budgets.h.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"
#include "core/framework/gdi.h"
#include "core/ui/tree/tree_view.h"

namespace cashflow {

class PR_FLUJO : public masters::MasterList {
 public:
  enum Control : int { kTree = 901, kGrid = 701, kOk = 1 };
  static constexpr int kContext = 3705;

  explicit PR_FLUJO(std::string company);
  ~PR_FLUJO() override;

  ui::TREEVIEW& tree() { return *tree_; }

  // The "Editar" entries.
  void ADD_PR_FLUJO();
  void MOD_PR_FLUJO();
  void DEL_PR_FLUJO();
  void MOD_ITEM();

  // A click on a year node: the codes the year lacks are added and the grid shows the year.
  void CHOOSE_YEAR(int year);
  // The grid shown again on the chosen year's rows (none while no year is chosen).
  void SHOW_YEAR();
  // The years tree read again from ENC_PR_F.
  void LOAD_YEARS();
  // The one marked node of the tree when it is a year.
  std::optional<int> marked_year() const;
  // The dialog this window opened, while it is open.
  HWND dialog_window() const { return IsWindow(dialog_) ? dialog_ : nullptr; }

  int YEAR = 0, MONTH = 0;

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;

 private:
  void open_header(int mode);
  std::unique_ptr<ui::TREEVIEW> tree_;
  TableRef flows_;
  HWND dialog_ = nullptr;
};

// The header dialog: mode 1 adds a year, 2 changes the marked one.
class E_PR_FLUJO : public ui::WDIAG {
 public:
  enum Control : int {
    kYear = 513, kYearLabel = 300, kDescription = 514, kCurrency = 601, kRate1 = 501, kAverage1 = 515, kAccept = 1, kCancel = 2,
  };
  // The labels of the two rate columns, one per fiscal month.
  enum Label : int { kRateLabel1 = 301, kAverageLabel1 = 321 };
  enum Mode : int { kAdd = 1, kModify = 2 };

  E_PR_FLUJO(PR_FLUJO& list, int mode);

  // "Aceptar": the header saved and the dialog closed; refused, it stays open.
  bool SAVE();

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  PR_FLUJO& list_;
  HWND list_hwnd_;
  int Tipo;
  std::optional<int> Ano;  // the marked year (modify)
  std::vector<masters::ComboEntry> oMonedas;
  std::array<std::string, 12> months_;
  fw::GdiObject<HFONT> year_font_;  // the year and its label in Times New Roman
  std::optional<ui::WPushButton> accept_, cancel_;
};

// The amounts dialog on one DET_PR_F row.
class E_PR_F_DATOS : public ui::WDIAG {
 public:
  enum Control : int { kAmount1 = 501, kAccept = 1, kCancel = 2 };

  E_PR_F_DATOS(PR_FLUJO& list, std::uint32_t recno);

  // "Aceptar": the twelve amounts written and the dialog closed; a field that is no amount is
  // refused with its message and the dialog stays open.
  bool SAVE();

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  PR_FLUJO& list_;
  HWND list_hwnd_;
  std::uint32_t recno_;
  std::optional<ui::WPushButton> accept_, cancel_;
};

// "Definición Presupuesto Flujos de Caja".
PR_FLUJO* open_PR_FLUJO(HWND parent, const std::string& company);

}  // namespace cashflow
