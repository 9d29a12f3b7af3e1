// The viewers of the program's logs: the usage log of one menu item ("Accesos Registrados"),
// the error log, the session log and the roll-back log. Each shows its table in a standard list
// on control 700; the error and session logs can be cleared, which deletes their rows at once
// and empties the table's file when the window closes, if no other program has it open then.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace shell {

// What every viewer has: the log table (oB) and its list.
class LogViewer : public ui::WDIAG {
 public:
  static constexpr int kGrid = 700;

  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;

  ui::KX_BROWSE& grid() { return grid_; }
  ui::ADD2BROWSE& browse() { return browse_; }
  const TableRef& log_table() const { return oB; }

 protected:
  // The table shown and the order it opens in.
  virtual const char* table_name() const = 0;
  virtual const char* first_order() const = 0;
  virtual std::vector<ui::grid::ColumnDesc> columns() const = 0;
  // The sortable columns; none: the list keeps the first order.
  virtual std::vector<ui::BrowseOrder> orders() const { return {}; }
  // The scope of the list; NIL: the whole table.
  virtual xb::Value scope() const { return {}; }
  // The id of the button that closes the window.
  virtual int close_button() const { return IDCANCEL; }

  TableRef oB;
  ui::KX_BROWSE grid_;
  ui::ADD2BROWSE browse_;  // after the grid: it lets go of the grid first

 private:
  std::optional<ui::WPushButton> close_;
};

// A viewer whose log can be cleared (DEL_HISTORIAL), with the selected row's texts in the
// read-only fields 501 and 502 (HABILITA).
class ClearableLogViewer : public LogViewer {
 public:
  static constexpr int kFirstText = 501;
  static constexpr int kSecondText = 502;

  void CONFIGBROW() override;
  void ONNCDESTROY() override;

  // Shows the selected row's texts.
  void HABILITA();
  // Asks, then deletes every row of the log, each under its record lock, and marks the window
  // so that its close empties the table's file.
  void DEL_HISTORIAL();

  bool Must_Zap = false;

 protected:
  virtual std::string question() const = 0;
  // The texts of the current row for 501 and 502.
  virtual std::pair<std::string, std::string> row_texts() const = 0;
};

// "Accesos Registrados": the usage-log rows of one menu item in the session's company, the
// users who opened it in a tree on control 900.
class LOG_DIAG : public LogViewer {
 public:
  static constexpr int kTree = 900;

  bool New(int nIdMenu);

  void ABRIRBASES() override;
  void BindControls() override;
  void CONFIGBROW() override;

  // Fills the tree: one node per user among the item's rows, in the order met.
  void CARGAR_ARBOL();
  // The list for the node: the root shows every row of the item, a user that user's rows.
  void ITEM_ACTUAL(const ui::TreeNode& node);
  ui::TREEVIEW& tree() { return *Tree; }
  int ID_Menu = 0;

 protected:
  const char* table_name() const override { return "LOG_DIAG"; }
  const char* first_order() const override { return "LOG_DIAG"; }
  std::vector<ui::grid::ColumnDesc> columns() const override;
  std::vector<ui::BrowseOrder> orders() const override { return {{1, "LOG_DIAG"}}; }
  xb::Value scope() const override;

 private:
  // The item's key in the session's company (order LOG_DIAG).
  std::string item_key() const;

  std::unique_ptr<ui::TREEVIEW> Tree;
  TableRef users_;
};

// "Log de Errores Registrados".
class VIEW_ERRORS : public ClearableLogViewer {
 public:
  static constexpr int kMenuContext = 2588;
  bool New() { return Open("VIEW_ERRORS"); }

 protected:
  const char* table_name() const override { return "ERROR"; }
  const char* first_order() const override { return "ERROR"; }
  std::vector<ui::grid::ColumnDesc> columns() const override;
  std::vector<ui::BrowseOrder> orders() const override { return {{1, "ERROR"}, {4, "ERROR2"}}; }
  int close_button() const override { return IDOK; }
  std::string question() const override { return "Desea borrar el Historial de Errores?"; }
  std::pair<std::string, std::string> row_texts() const override;
};

// "Log de Entradas y Salidas".
class VIEW_E_S : public ClearableLogViewer {
 public:
  static constexpr int kMenuContext = 2590;
  bool New() { return Open("VIEW_E_S"); }

 protected:
  const char* table_name() const override { return "LOG_E_S"; }
  const char* first_order() const override { return "LOG_E_S"; }
  std::vector<ui::grid::ColumnDesc> columns() const override;
  std::vector<ui::BrowseOrder> orders() const override {
    return {{1, "LOG_E_S"}, {8, "LOG_ES2"}, {16, "LOG_ES3"}};
  }
  std::string question() const override { return "Desea borrar el Historial de Entradas y Salidas?"; }
  std::pair<std::string, std::string> row_texts() const override;
};

// "Rollbacks Transaccionales Efectuados": every company's roll-backs.
class VIEW_ROLLBACK : public LogViewer {
 public:
  bool New() { return Open("VIEW_ROLLBACK"); }

 protected:
  const char* table_name() const override { return "LOG_ROLL"; }
  const char* first_order() const override { return "LOG_ROLL"; }
  std::vector<ui::grid::ColumnDesc> columns() const override;
};

}  // namespace shell
