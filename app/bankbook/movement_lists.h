#pragma once
// The two list windows over the bank book of one account chosen in a tree of the company's banks
// and accounts: "Movimientos Pendientes " (LIB_PEN) lists the pending movements, changes and
// deletes them and posts the marked ones; "Movimientos Históricos Libro de Banco" (LIB_HIST)
// lists the posted ones, prints their vouchers and offers the recalculations and edits of
// history_tools.h, and the cash-flow split window LIB_BAN5. Both lists stay disabled while a
// movement form they opened is shown and refresh when it tells them (10024).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bankbook/movement_form.h"
#include "app/bankbook/movement_posting.h"
#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace bankbook {

inline constexpr char kPendingListDialog[] = "LIB_PEN";
inline constexpr char kHistoryListDialog[] = "LIB_HIST";
inline constexpr char kCashFlowSplitDialog[] = "LIB_BAN5";
inline constexpr char kNoneMarked[] = "No existen movimientos seleccionados ";

class LIB_BAN5;

// What both lists share: the trees, the concept choice, the fields over the grid and the grid
// of the chosen account's movements.
class MovementList : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  enum Control : int {
    kBankTree = 900, kConceptTree = 901, kAll = 1001, kByConcept = 1002,
    kSymbol = 501, kBalance = 502, kDescription = 505, kGrid = 700,
  };
  explicit MovementList(std::string company);
  ~MovementList() override;

  ui::TREEVIEW& tree() { return *tree_; }
  ui::TREEVIEW& concept_tree() { return *concept_tree_; }
  ui::KX_BROWSE& grid() { return grid_; }
  TableRef& rows() { return oB; }
  const std::string& company() const { return company_; }
  const std::string& bank() const { return C_BANCO; }
  const std::string& account() const { return C_CUENTA; }

  // A click in the bank tree: an account leaf shows its movements, a bank node none.
  void choose(const ui::TreeNode& node);
  // A click on a concept leaf, in concept mode: the chosen account's movements of that concept.
  void choose_concept(const ui::TreeNode& node);
  // The radio pair: "Seleccionar Concepto" (true) or "Todos".
  void set_concept_mode(bool by_concept);
  // The grid shown again from the table (after a change elsewhere, message 10024).
  void refresh();
  // Whether a row is marked; "No existen movimientos seleccionados " when none is.
  bool any_marked();
  // The record of the grid's current row; 0 when none is shown.
  std::uint32_t current() const;
  // The movement form that this list opened, while it is open.
  LIB_BAN* open_form() const;

 protected:
  // What each list shows.
  virtual const char* header_table() const = 0;
  virtual std::vector<ui::grid::ColumnDesc> columns() = 0;
  // The sort tags of the columns, without and with a concept chosen.
  virtual std::vector<std::string> orders(bool by_concept) const = 0;
  // A row marked (true) or unmarked, after the grid has changed its marks.
  virtual void on_mark(std::uint32_t, bool) {}
  // The account was chosen or left (the marks are cleared by then).
  virtual void on_account_changed() {}

  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

  // The account's balance and currency symbol shown again.
  void show_account();
  void show_description();
  // Opens the movement form on the current row in `mode`, this list disabled meanwhile.
  void open_movement(MovementMode mode);
  // The concept type of the current row (nothing when its concept is missing).
  std::optional<int> row_concept_type();
  HWND item(int id) const { return GetDlgItem(hwnd, id); }

  std::string company_;
  std::string NEGOCIO, C_BANCO, C_CUENTA, C_Concept;
  TableRef oB, concepts_, accounts_, currencies_;
  ui::KX_BROWSE grid_;

 private:
  void rescope();
  void scope_to_nothing();
  bool by_concept_ = false;
  std::unique_ptr<ui::TREEVIEW> tree_, concept_tree_;
  HWND form_ = nullptr;
  LIB_BAN* form_object_ = nullptr;
};

// "Movimientos Pendientes ": "Pasar a Histórico" posts the marked movements, "Modificar
// Documento " and a double click open the current one for a change, "Borrar Documento "
// deletes it.
class LIB_PEN : public MovementList {
 public:
  static constexpr int kMenuContext = 2863;
  enum PendingControl : int { kPost = 201, kLeave = IDOK, kTotal = 504 };
  // "TOT_CHEQ".
  enum SummaryControl : int {
    kSumBank = 501, kSumBankName = 502, kSumAccount = 503, kSumAccountName = 504, kSumNet = 505,
    kSumBalance = 506, kSumApplied = 507,
  };
  explicit LIB_PEN(std::string company);
  ~LIB_PEN() override;

  // Sum of the marked movements: deposits plus, withdrawals minus.
  double TOTAL = 0;

  // "Pasar a Histórico"; what the posting did (nothing when it was refused or cancelled).
  std::optional<PendingRun> PASAR();
  void EDITAR_CHEQ() { open_movement(MovementMode::Pending); }
  void BORRAR();
  // "Salir": from the grid it opens the current movement, elsewhere it closes the window.
  void LEAVE();

 protected:
  const char* header_table() const override { return "PENC_LI"; }
  std::vector<ui::grid::ColumnDesc> columns() override;
  std::vector<std::string> orders(bool by_concept) const override;
  void on_mark(std::uint32_t recno, bool marked) override;
  void on_account_changed() override;
  void BindControls() override;
  void CONFIGBROW() override;

 private:
  void show_total();
  // The "TOT_CHEQ" summary before the posting; whether it was accepted.
  bool confirm_posting();
  std::unique_ptr<MovementPosting> posting_;
  std::optional<ui::WPushButton> post_, leave_;
};

// The voucher printer of the historic list (PRINT_MOV unless replaced).
using ListVoucher = std::function<void(HWND owner, const std::string& company,
                                       const std::vector<std::uint32_t>& records)>;

// The counterpart reclassification of a posted movement and its history belong to the cheques
// module, above this one: the program's entry gives the historic list their windows. While none
// is given, the list does not offer the entry.
using MovementWindowOpener = std::function<void(HWND parent, std::uint32_t movement_record)>;
void set_reclassification_windows(MovementWindowOpener reclassify, MovementWindowOpener history);

// "Movimientos Históricos Libro de Banco".
class LIB_HIST : public MovementList {
 public:
  static constexpr int kMenuContext = 2454;
  enum HistoryControl : int { kPrint = 203, kLeave = 209 };
  // "DIAG_RECALC", "E_CAMBIO" and "CALC_FLUJO".
  enum DialogControl : int { kOpening = 501, kRate = 501, kFrom = 501, kTo = 502 };
  explicit LIB_HIST(std::string company);
  ~LIB_HIST() override;

  // "Imprimir Movimientos".
  void PRINT();
  void RECALC_SALDOS();
  void CONCILIAR() { reconcile(true); }
  void NO_CONCILIAR() { reconcile(false); }
  void SHOW_FLUJO();
  void CALC_FLUJO();
  void CALC2_FLUJO();
  void E_CAMBIO();
  void set_voucher(ListVoucher voucher) { voucher_ = std::move(voucher); }
  // The split window this list opened, while it is open.
  LIB_BAN5* split_window() const;

 protected:
  const char* header_table() const override { return "ENC_LIB"; }
  std::vector<ui::grid::ColumnDesc> columns() override;
  std::vector<std::string> orders(bool by_concept) const override;
  void BindControls() override;
  void CONFIGBROW() override;

 private:
  // The marked movements set reconciled or not, after the question.
  void reconcile(bool reconciled);
  // "CALC_FLUJO": the range typed, nothing when cancelled.
  std::optional<std::pair<xb::Date, xb::Date>> ask_range();
  ListVoucher voucher_ = [](HWND owner, const std::string& company, const std::vector<std::uint32_t>& records) {
    PRINT_MOV(owner, company, records);
  };
  std::optional<ui::WPushButton> print_, leave_;
  HWND split_ = nullptr;
  LIB_BAN5* split_object_ = nullptr;
};

// "Flujos de Caja": the cash-flow split rows of one posted movement.
class LIB_BAN5 : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  static constexpr int kMenuContext = 3738;
  enum Control : int { kGrid = 700, kLeave = IDCANCEL };
  // "MOD_FLUJO".
  enum EditControl : int { kFlow = 601, kDebit = 501, kCredit = 502 };
  struct Args {
    HWND parent = nullptr;  // disabled while this window is open
    std::string company, movement, bank, account;
  };
  explicit LIB_BAN5(Args args);
  ~LIB_BAN5() override;

  ui::KX_BROWSE& grid() { return grid_; }
  void ADD_ITEM();
  void MOD_ITEM();
  void DEL_ITEM();

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  std::string key() const;
  // "MOD_FLUJO" over the current row (`recno`) or a new one (0); whether it was written.
  bool edit(std::uint32_t recno);
  Args args_;
  TableRef oB, flows_;
  ui::KX_BROWSE grid_;
  std::optional<ui::WPushButton> leave_;
};

// "Libro de Bancos > Movimientos de Libro Banco Pendientes" and "... Histórico".
LIB_PEN* open_LIB_PEN(HWND parent, const std::string& company);
LIB_HIST* open_LIB_HIST(HWND parent, const std::string& company);

}  // namespace bankbook
