#pragma once
// "Conciliación Bancaria" (CON_BANC): the account's unreconciled movements in a grid; the user
// marks those the bank statement shows, types the statement's date and balance and saves the
// reconciliation (reconciliation.h). The marked totals and the difference against the last
// reconciled balance follow every mark; "No mostrar en Conciliación" hides a movement without a
// reconciliation, "Crear Movimiento Libro de Banco" posts a back-dated movement through the
// movement form, which joins the list when the form tells (10524); "Imprimir" saves and prints.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bankbook/reconciliation.h"
#include "app/masters/edit_dialog.h"
#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace bankbook {

inline constexpr char kReconciliationDialog[] = "CON_BANC";
inline constexpr UINT kMsgStatementChanged = 1124;
inline constexpr char kMarkedRowRefused[] = "Primero debe desmarcar el documento.";
inline constexpr char kHideQuestion[] = "¿Desea marcar como conciliado el movimiento seleccionado?";

// Prints the reconciliations at these ENC_CONC records (REPCONCI unless replaced).
using ReconciliationPrint = std::function<void(HWND owner, const std::vector<std::uint32_t>& headers)>;

class CON_BANC : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  enum Control : int {
    kDate = 501, kTime = 502, kBank = 503, kAccount = 504, kStatementDate = 505, kStatementBalance = 506,
    kLastBalance = 507, kDifference = 508, kCredits = 509, kDebits = 510, kBankCombo = 601,
    kAccountCombo = 602, kConceptTree = 905, kAll = 205, kByConcept = 206, kGrid = 700,
    kNewMovement = 204, kHide = 207, kAccept = IDOK, kPrint = 203, kLeave = IDCANCEL,
  };
  explicit CON_BANC(std::string company);
  ~CON_BANC() override;
  CON_BANC(const CON_BANC&) = delete;
  CON_BANC& operator=(const CON_BANC&) = delete;

  // Totals of the marked rows.
  MarkTotals totals;
  // The ENC_CONC records saved by this window, for the report.
  std::vector<std::uint32_t> NUM_REG;

  // "Aceptar": the question, the checks and the saving; true when saved.
  virtual bool PROCESAR();
  // "Imprimir": the same saving, then the report of the new reconciliation.
  virtual void IMPRIMIR();
  void CALC_DIFERENCIA();
  // The grid shown again for the chosen account (marks and totals cleared when it changed).
  void CARGAR_GRID(bool force = false);
  // The window as it opens: first bank and account, today, no statement.
  virtual void SET_ITEMS();
  void NO_MOSTRAR();
  // "Crear Movimiento Libro de Banco".
  void LIBBAN();
  // The concept mode's radio pair: "Concepto" (true) or "Todos".
  void set_concept_mode(bool by_concept);
  void choose_concept(const ui::TreeNode& node);

  ui::KX_BROWSE& grid() { return grid_; }
  ui::TREEVIEW& concept_tree() { return *concept_tree_; }
  void set_print(ReconciliationPrint print) { print_ = std::move(print); }
  const std::string& bank() const { return BANCO_ANT; }
  const std::string& account() const { return CUENTA_ANT; }

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

  // What the stored reconciliation's form changes.
  // The grid's sortable columns (column number, tag), without and with a concept chosen.
  virtual std::vector<std::pair<int, std::string>> orders(bool by_concept) const;
  virtual std::vector<ui::grid::ColumnDesc> columns();
  // The scope of the grid for the loaded account (`account`: company-less bank + account).
  virtual std::string scope_key(const std::string& account) const;
  // After "No mostrar en Conciliación", a posted movement (10524): the list shown again.
  virtual void after_list_change() { ORDERSHOW(); }

  ReconciliationFields fields() const;
  void bank_chosen(bool first_account);
  void account_chosen();
  void show_last_balance();
  void show_totals();
  void on_mark(std::uint32_t recno, bool marked);
  void enter_pressed();
  void focus(ReconciliationField f);
  // The question, the field and date checks in their order; whether the saving may go on.
  bool checks_pass(bool need_marks, const std::string& self);
  std::optional<std::uint32_t> save();
  HWND item(int id) const { return GetDlgItem(hwnd, id); }

  std::string company_, NEGOCIO;
  std::string BANCO_ANT, CUENTA_ANT, ITEM;
  int OPCION = 0;
  TableRef oB, concepts_;
  ui::KX_BROWSE grid_;
  std::unique_ptr<ui::TREEVIEW> concept_tree_;
  std::vector<masters::ComboEntry> banks_, accounts_;
  std::optional<ui::WPushButton> accept_, print_button_, leave_, new_movement_, hide_;
  ReconciliationPrint print_;
};

// "Conciliación Bancaria > Crear Conciliación Bancaria  ".
CON_BANC* open_CON_BANC(HWND parent, const std::string& company);

}  // namespace bankbook
