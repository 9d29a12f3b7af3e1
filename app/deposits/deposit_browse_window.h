#pragma once
// The windows over the saved reservation deposits:
//
//   BROW_DEP  "Depósitos de Reservación": the concept tree (905) beside the grid (700) of the
//             chosen concept's deposits, or of all the company's under the root; the info lines
//             of the current deposit (501, 502), the receipts of the marked deposits (201), and
//             in the frame's "Editar" menu the view, the correction of the guest data ("BROW_DE2")
//             and the void request.
//   VER_DEP   the deposit shown read-only, with its lines (201) and its applications (202).
//   VER_DEP2  the applications of a deposit in the reservation currency.
//
// The detail windows disable the window that opened them while they are open, and enable it
// and bring it to the top when they close; the browse then shows its rows again.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "app/deposits/deposit_receipt.h"
#include "app/masters/edit_dialog.h"
#include "core/ui/button_binding.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace deposits {

inline constexpr char kBrowseDialog[] = "BROW_DEP";
inline constexpr char kGuestDialog[] = "BROW_DE2";
inline constexpr char kViewDialog[] = "VER_DEP";
inline constexpr char kViewSplitDialog[] = "VER_DEP2";
// The frame's "Editar" entries of the browse.
inline constexpr int kBrowseMenuContext = 3522;

class BROW_DEP : public ui::WDIAG, public IMP_DEP {
 public:
  enum Control : int { kTree = 905, kGrid = 700, kGuest = 501, kState = 502, kPrint = 201 };
  // "BROW_DE2"'s controls.
  enum GuestControl : int { kSurname = 501, kName = 502, kArrival = 503, kDeparture = 504, kComment = 505 };

  // `ini_file`: the workstation's settings with the station rights (KORVANEL.INI).
  BROW_DEP(HWND owner, std::string company, std::string ini_file = "KORVANEL.INI");
  ~BROW_DEP() override;

  // What "Anular depósito" opens once the browse's checks passed, over the deposit's record:
  // the void window, unless a test put its own opener here.
  static std::function<void(BROW_DEP&, std::uint32_t)>& void_window();

  ui::TREEVIEW& tree() { return *tree_; }
  ui::KX_BROWSE& grid() { return grid_; }
  ui::ADD2BROWSE& browse() { return browse_; }
  // A click on the tree: a concept scopes the grid to its deposits, the root to all of them.
  void choose(const ui::TreeNode& node);
  // The chosen concept, "" under the root.
  const std::string& concept_chosen() const { return concepto_; }
  // The ENC_HLIB record the grid stands on; 0 when it shows none.
  std::uint32_t current();

  // 201: the receipt of every marked deposit, in the order they were marked.
  void IMPRIMIR();
  // "Ver depósito" and a double click.
  void MOSTRAR();
  // "Modificar Datos".
  void MOD_FECHAS();
  // "Anular depósito".
  void ANULAR();
  // The grid shown again from its table (after a detail window closed).
  void refresh();

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  void apply_scope();
  void show_info();

  std::string NEGOCIO;
  std::string ini_file_;
  std::string concepto_;
  TableRef enc_hlib_, con_hlib_;
  std::unique_ptr<ui::TREEVIEW> tree_;
  ui::KX_BROWSE grid_;
  ui::ADD2BROWSE browse_;  // after the grid: it lets go of the grid first
  std::optional<ui::WPushButton> print_;
};

class VER_DEP : public ui::WDIAG {
 public:
  enum Control : int {
    kConcept = 501, kDate = 502, kNumber = 503, kName = 504, kAmount = 505, kReservationRate = 507,
    kArrival = 508, kDeparture = 509, kComment = 510, kAccountingRate = 511, kCurrency = 512, kState = 513,
    kBalance = 514, kCashier = 603, kLines = 201, kSplit = 202,
  };
  VER_DEP(HWND owner, std::string company, std::uint32_t row);
  ~VER_DEP() override;

  // The deposit's accounting lines (TMP_HLI2) and its applications with an existing room line
  // (TMP_HLI3), as loaded.
  const TableRef& lines_table() const { return lines_; }
  const std::vector<SplitRow>& split() const { return split_; }
  // 202: the applications in the reservation currency; null when it did not open.
  class VER_DEP2* SHOW_SPLIT();

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  std::string NEGOCIO;
  std::uint32_t row_;
  HWND owner_;
  double monto_ = 0, saldo_ = 0, cambio_res_ = 0;
  TableRef lines_;
  std::vector<SplitRow> split_;
  std::optional<ui::WPushButton> lines_button_, split_button_;
  // 201 shows a copy of the lines in the line editor: the view changes nothing.
  std::vector<DepositLine> shown_lines_;
};

class VER_DEP2 : public ui::WDIAG {
 public:
  enum Control : int { kAmount = 501, kBalance = 502, kSymbol1 = 303, kSymbol2 = 304, kGrid = 700 };
  // The amount and the balance in the deposit's currency, shown divided by the reservation rate.
  VER_DEP2(HWND owner, std::string company, std::vector<SplitRow> split, double amount, double balance,
           double rate);
  ~VER_DEP2() override;
  ui::KX_BROWSE& grid() { return grid_; }

 protected:
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  std::string NEGOCIO;
  HWND owner_;
  std::vector<SplitRow> split_;
  double amount_, balance_, rate_;
  xb::Value rows_ = xb::Value::new_array();
  ui::KX_BROWSE grid_;
};

// Opens the browse of the company's deposits over `owner`; null when it did not open.
BROW_DEP* open_BROW_DEP(HWND owner, const std::string& company, const std::string& ini_file = "KORVANEL.INI");
// Opens the view of the deposit at `row` of ENC_HLIB over `owner` (disabled while it is open).
VER_DEP* open_VER_DEP(HWND owner, const std::string& company, std::uint32_t row);

}  // namespace deposits
