#pragma once
// "Conciliación Bancaria Histórica." (CON_HIST): the stored reconciliations of the account
// chosen in a tree of the company's banks and accounts. Its menu set shows ("Leer   "), changes
// ("Modificar ") and deletes ("Borrar ") the current one (the last two only on the account's
// latest by statement date) and starts the account's opening reconciliation ("Iniciar
// Conciliación "); "Imprimir" prints the marked ones in marking order. A stored reconciliation
// is shown or changed in CON_EDIT, the reconciliation's form over the account's unreconciled
// movements and the reconciliation's items, which start marked.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/bankbook/reconciliation_window.h"

namespace bankbook {

inline constexpr char kHistoryDialog[] = "CON_HIST";
inline constexpr char kOpeningDialog[] = "INICIA_C";
inline constexpr char kNothingToPrint[] = "Falta escoger los documentos a imprimir";
inline constexpr char kCloseEditQuestion[] = "Tambien se van a cerrar las ventanas de cheques";
inline constexpr char kChangedSincePrint[] =
    "El movimiento no se puede imprimir, pues se le altero la información\r\n"
    "Primero debe guardar los datos para poder imprimir";

class CON_EDIT;

class CON_HIST : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  static constexpr int kMenuContext = 2860;
  enum Control : int { kTree = 905, kGrid = 700, kInfo = 501, kInfo2 = 502, kPrint = 201, kLeave = IDOK };
  // "INICIA_C".
  enum OpeningControl : int { kOpenDate = 501, kOpenTime = 502, kOpenStatementDate = 503, kOpenBalance = 504 };
  explicit CON_HIST(std::string company);
  ~CON_HIST() override;

  // A click in the tree: an account shows its reconciliations, a bank none.
  void choose(const ui::TreeNode& node);
  void EDITAR_CHEQ();
  void MOSTRAR();
  void BORRAR();
  void INICIAR_CONC();
  void IMPRIMIR();
  void set_print(ReconciliationPrint print) { print_ = std::move(print); }

  ui::TREEVIEW& tree() { return *tree_; }
  ui::KX_BROWSE& grid() { return grid_; }
  // The edit window this list opened, while it is open.
  CON_EDIT* edit_window() const;

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  std::uint32_t current() const;
  // Whether the current reconciliation is its account's latest; else said.
  bool latest_or_refused(std::uint32_t record);
  void open_edit(int mode);
  void show_info();
  void leave(const char* title);
  // Enter, or a click on "Salir".
  void ok_pressed();

  std::string company_, NEGOCIO, N_BANCO, N_CUENTA;
  TableRef oB;
  ui::KX_BROWSE grid_;
  std::unique_ptr<ui::TREEVIEW> tree_;
  std::optional<ui::WPushButton> print_button_, leave_;
  HWND edit_ = nullptr;
  CON_EDIT* edit_object_ = nullptr;
  ReconciliationPrint print_;
};

// The form of one stored reconciliation: mode 0 shows it, mode 1 changes it.
class CON_EDIT : public CON_BANC {
 public:
  struct Args {
    HWND history = nullptr;    // told (10024) when this window closes
    std::string company;
    std::uint32_t record = 0;  // the ENC_CONC record
    int mode = 0;
  };
  explicit CON_EDIT(Args args);
  ~CON_EDIT() override;

  bool PROCESAR() override;
  void IMPRIMIR() override;
  void SET_ITEMS() override;
  int mode() const { return args_.mode; }

 protected:
  std::vector<std::pair<int, std::string>> orders(bool by_concept) const override;
  std::vector<ui::grid::ColumnDesc> columns() override;
  std::string scope_key(const std::string& account) const override;
  void after_list_change() override { SET_ITEMS(); }
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  // Whether the form still shows the stored reconciliation (texts and marks).
  bool unchanged() const;

  Args args_;
  StoredReconciliation stored_;
  ReconciliationFields shown_;         // the stored values as the fields showed them
  std::set<std::uint32_t> items_;      // ENC_LIB records of the stored items
  bool configured_ = false;
};

// "Conciliación Bancaria > Conciliaciones Bancarias Históricas".
CON_HIST* open_CON_HIST(HWND parent, const std::string& company);

}  // namespace bankbook
