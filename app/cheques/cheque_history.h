#pragma once
// The windows over the issued cheques:
//
//   CheqHist  "Cheques Históricos" (mode 1) and "Anulación de Cheques Históricos" (mode 2): the
//             cheques of the account chosen in the bank tree, optionally of one supplier; mode 1
//             shows a cheque read-only and offers through the frame's "Editar" menu its delivery
//             data, the reversal of a delivery, the reprints, the renumbering and the export;
//             mode 2 lists the cheques that are not void and opens the void window on one.
//   CHEQUES4  "Módulo de Anulación de Cheques.": the cheque shown read-only and "Anular".
//   CHEQENTR  "Cheques Pendientes x Entregar": the cheques not yet delivered, all of them or
//             one account's, and the delivery recorded on a double click.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cheques/cheque_void.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace cheques {

inline constexpr char kHistoryDialog[] = "CHEQHIST";
inline constexpr char kVoidDialog[] = "CHEQUES4";
inline constexpr char kDeliveryDialog[] = "CHEQENTR";
inline constexpr char kDeliveryDataDialog[] = "ENTREGA_CHEQ";
inline constexpr char kRenumberDialog[] = "RECOD_CHEQ";
inline constexpr char kExportDialog[] = "EXPORTA1";
inline constexpr char kFlowsDialog[] = "CHEQUES5";
inline constexpr char kFlowDialog[] = "MOD_FLUJO";
// Sent to the history window by the windows it opened when they close: refresh the grid.
inline constexpr UINT kMsgHistoryRefresh = 10024;
// Sent to the void window: do not notify the history window when closing.
inline constexpr UINT kMsgNoNotify = 9024;
// The settings file and key of the void window's font size.
inline constexpr char kChequesIni[] = "CHEQUES.INI";
inline constexpr char kChequesIniSection[] = "MOD. DE CHEQUES";

class CHEQUES5;

class CheqHist : public ui::WDIAG {
 public:
  enum Mode { kHistory = 1, kVoiding = 2 };
  enum Control : int {
    kBankTree = 901, kSupplierTree = 902, kNoSupplier = 201, kWithSupplier = 202, kGrid = 700,
    kCurrency = 501, kBalance = 502, kDescription = 505, kLeave = 209, kOpen = 215,
  };
  CheqHist(std::string company, int mode);
  ~CheqHist() override;

  // The counterpart reclassification and its history on the current cheque (the windows of
  // reclassification.h unless replaced); while empty, their entries of the "Editar" menu stay
  // disabled.
  static std::function<void(CheqHist&, const ChequeKey&)>& reclassify_entry();
  static std::function<void(CheqHist&, const ChequeKey&)>& reclassification_history_entry();

  int mode() const { return TIPO; }
  ui::TREEVIEW& bank_tree() { return *bank_tree_; }
  ui::TREEVIEW& supplier_tree() { return *supplier_tree_; }
  ui::KX_BROWSE& grid() { return grid_; }
  ui::ADD2BROWSE& browse() { return browse_; }

  // A click on a node of the bank tree: an account scopes the grid, a bank empties it.
  void choose_bank_node(const ui::TreeNode& node);
  // A click on a supplier of the supplier tree.
  void choose_supplier(const ui::TreeNode& node);
  // "Ninguno" (false) and "Incluir" (true).
  void include_suppliers(bool include);
  // The cheque the grid stands on; none when the grid shows nothing.
  std::optional<ChequeKey> current() const;

  // Double click or button 215: the cheque read-only (mode 1) or the void request (mode 2).
  void EDITAR_CHEQ();
  // The entries of the "Editar" menu.
  void ENTREGA_CHEQ();
  void DEL_ENTREGA();
  void PRINT_CHQ();
  void PRINT_COMP();
  void RECOD_CHEQ();
  void EXPORTA();
  // "PayLink CitiBank": the bank payment file of the current cheque's account.
  void EXPORTA2();
  // "Flujo de Caja": the window over the cheque's flow rows; null when none opened.
  CHEQUES5* SHOW_FLUJO();

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  void apply_scope();
  void show_description();
  void show_balance(bool shown);

  std::string NEGOCIO;
  int TIPO;
  std::string C_BANCO, C_CUENTA, C_PROVEE;
  bool with_suppliers_ = false;
  TableRef enc_cheq_, cuen_lib_, monedas_, provee_;
  std::unique_ptr<ui::TREEVIEW> bank_tree_, supplier_tree_;
  ui::KX_BROWSE grid_;
  ui::ADD2BROWSE browse_;  // after the grid: it lets go of the grid first
  std::vector<std::unique_ptr<ui::WPushButton>> buttons_;
};

class CHEQUES4 : public ui::WDIAG {
 public:
  enum Control : int {
    kBankCode = 501, kAccountCode = 502, kAmount = 503, kSupplierCode = 504, kTypistCode = 505,
    kBalance = 506, kDescription = 507, kBankName = 508, kAccountName = 509, kPayee = 510,
    kTypistName = 511, kVoid = IDOK, kLeave = IDCANCEL,
  };
  CHEQUES4(HWND history, std::string company, ChequeKey key, xb::Date void_date);
  ~CHEQUES4() override;

  // "Anular": the void; the window closes when it is done.
  bool ANULAR();
  int font_size() const { return FONT_SIZE; }
  xb::Date void_date() const { return FECHA_A; }

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  std::string NEGOCIO;
  ChequeKey key_;
  xb::Date FECHA_A;
  HWND V_PADRE;
  int MENSAJE = 0;
  int FONT_SIZE = 0;
  std::unique_ptr<ChequeVoid> void_;
  std::vector<std::unique_ptr<ui::WPushButton>> buttons_;
};

class CHEQENTR : public ui::WDIAG {
 public:
  enum Control : int { kGlobal = 1001, kByAccount = 1002, kBankTree = 901, kGrid = 700, kLeave = IDCANCEL };
  explicit CHEQENTR(std::string company);
  ~CHEQENTR() override;

  ui::TREEVIEW& bank_tree() { return *bank_tree_; }
  ui::KX_BROWSE& grid() { return grid_; }
  ui::ADD2BROWSE& browse() { return browse_; }
  // "Global": every undelivered cheque that is not void.
  void show_all();
  // The bank-and-account button: the tree reloaded, the grid empty until an account is chosen.
  void show_by_account();
  void choose_bank_node(const ui::TreeNode& node);
  // A double click: the delivery of the current cheque to the name typed in "ENTREGA_CHEQ"
  // (`typed` given: without the dialog, as tests record it).
  bool deliver_current(const std::optional<std::string>& typed = std::nullopt);

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  void set_orders(bool by_account);
  std::string NEGOCIO;
  std::string C_BANCO, C_CUENTA;
  TableRef enc_cheq_;
  std::unique_ptr<ui::TREEVIEW> bank_tree_;
  ui::KX_BROWSE grid_;
  ui::ADD2BROWSE browse_;
  std::vector<std::unique_ptr<ui::WPushButton>> buttons_;
};

// "Flujos de Caja": the cash-flow rows (DET_CHE3) of an issued cheque, added, changed and
// deleted through the "Editar" menu; the history window waits for it disabled.
class CHEQUES5 : public ui::WDIAG {
 public:
  static constexpr int kGrid = 700;
  // "MOD_FLUJO"'s controls.
  enum FlowControl : int { kFlowList = 601, kDebit = 501, kCredit = 502 };
  CHEQUES5(HWND history, std::string company, ChequeKey key);
  ~CHEQUES5() override;

  ui::KX_BROWSE& grid() { return grid_; }
  // The entries: "MOD_FLUJO" to add a row or change the current one, and the deletion.
  void ADD_ITEM();
  void MOD_ITEM();
  void DEL_ITEM();
  // "Grabar" of "MOD_FLUJO": a new row (no record) or the current one changed; an empty flow
  // keeps the row's. Debit and credit as typed (commas are thousands separators).
  void save_flow(bool adding, const std::string& flow, const std::string& debit, const std::string& credit);

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  void edit(bool adding);
  std::string NEGOCIO;
  ChequeKey key_;
  HWND history_;
  TableRef det_che3_, flujos_;
  ui::KX_BROWSE grid_;
  ui::ADD2BROWSE browse_;
  std::vector<std::unique_ptr<ui::WPushButton>> buttons_;
};

// "Cheques > Cheques Históricos" (mode 1) and "Cheques > Anular Cheques" (mode 2).
CheqHist* open_CHEQHIST(HWND parent, const std::string& company, int mode);
// "Cheques > Cheques Pendientes x Entregar".
CHEQENTR* open_CHEQENTR(HWND parent, const std::string& company);

}  // namespace cheques
