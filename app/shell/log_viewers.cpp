/*
 * Shows log tables in a list, with the common work in LogViewer and the table, orders, columns and
 * scope supplied by each viewer through virtual functions. The steps build on each other:
 * ABRIRBASES opens oB, MONTARCOLUMNAS ties the grid to it, and CONFIGBROW sets up browsing on that
 * grid. ClearableLogViewer adds detail texts that follow the selection and a clearing in two
 * stages, linked by Must_Zap. LOG_DIAG adds a tree whose nodes narrow the list to one user.
 */
#include "app/shell/log_viewers.h"

#include <algorithm>

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace shell {

using ui::grid::field_column;

namespace {

constexpr int kIdWidth = 10;      // STR(ID_DIAG, 10) in the orders LOG_DIAG and LOG_DIA3
constexpr int kLogUserWidth = 10; // LOG_DIAG.USUARIO
constexpr int kAbbreviationWidth = 4;  // USUARIOS.ABREVIA in the order USUARIO4
constexpr int kSequenceWidth = 10;     // LOG_E_S.SEQUENCIA

}  // namespace

// --- LogViewer

void LogViewer::ABRIRBASES() { oB = Use(table_name(), first_order()); }

void LogViewer::BindControls() {
  // The id comes from the virtual close_button, as VIEW_ERRORS closes with IDOK and the others
  // with IDCANCEL. The cast in the handler holds because the dialog it is registered on is this
  // LogViewer.
  close_.emplace(this, close_button());
  Add(&*close_, [](ui::WDIALOG& d, ui::WControlWindow&, int code) {
    if (code == BN_CLICKED) static_cast<LogViewer&>(d).TERMINAR();
    return 0;
  });
}

void LogViewer::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  grid_.Init(*this, kGrid, &oB->table(), columns(), o);
}

void LogViewer::CONFIGBROW() {
  ui::ADD2BROWSE::BrowMarksArgs a;
  a.orders = orders();
  a.first_key = scope();
  a.no_marks = true;
  // Without sortable columns the list stays in the order the table was opened with, and the scope
  // is not applied; a viewer that needs a scope must therefore supply at least one order.
  if (a.orders.empty()) {
    browse_.SIMPLEBROWSE(grid_, oB->table(), hwnd);
  } else {
    browse_.BROWMARKS(grid_, oB->table(), a);
  }
}

// --- ClearableLogViewer

void ClearableLogViewer::CONFIGBROW() {
  // The base sets up the list first, then the selection hook is attached. The direct HABILITA call
  // fills the texts for the row shown at the start, without waiting for a selection.
  LogViewer::CONFIGBROW();
  grid_.Sel_Block = [this](std::uint32_t) { HABILITA(); };
  HABILITA();
}

void ClearableLogViewer::HABILITA() {
  // An empty log, or a current row that is already deleted, blanks both fields and row_texts is
  // not called, so no stale text stays after a clearing.
  const bool none = oB->Eof() || oB->table().deleted();
  const auto [first, second] = none ? std::pair<std::string, std::string>{} : row_texts();
  SetDlgItemTextA(hwnd, kFirstText, first.c_str());
  SetDlgItemTextA(hwnd, kSecondText, second.c_str());
}

void ClearableLogViewer::DEL_HISTORIAL() {
  // An answer other than OK leaves the log and Must_Zap untouched.
  if (ui::XMESSAGE_BOX(hwnd, question(), "Advertencia", MB_OKCANCEL) != IDOK) return;
  {
    data::KeepArea keep(oB);
    // Fixed before the walk: rows that other stations append meanwhile are not visited. Going by
    // record number also keeps the walk independent of the list's order and of the deletions it
    // makes.
    const std::uint32_t last = oB->LastRec();
    for (std::uint32_t r = 1; r <= last; ++r) {
      oB->GoTo(r);
      // Skipped before locking, so rows deleted by an earlier clearing cost no lock.
      if (oB->table().deleted()) continue;
      const data::RecordLock lock(oB);
      oB->Delete();
    }
  }
  // Set after the loop, so the emptying at close is requested only when the walk has run to its
  // end.
  Must_Zap = true;
  browse_.ORDERSHOW();
  HABILITA();
}

void ClearableLogViewer::ONNCDESTROY() {
  LogViewer::ONNCDESTROY();
  // The very table the rows were deleted from, found where the window opened it; while another
  // program has it open the deleted rows stay until a later clearing.
  if (Must_Zap) data::empty_shared_table(table_name());
}

// --- LOG_DIAG

bool LOG_DIAG::New(int nIdMenu) {
  // Stored before Open, because the scope and the tree are both built from this id.
  ID_Menu = nIdMenu;
  return Open("LOG_DIAG");
}

void LOG_DIAG::ABRIRBASES() {
  LogViewer::ABRIRBASES();
  users_ = Use("USUARIOS", "USUARIO4");
}

void LOG_DIAG::BindControls() {
  LogViewer::BindControls();
  Tree = std::make_unique<ui::TREEVIEW>(this, kTree);
  Tree->_TREE_NAME("Usuarios");
  Tree->DEFINE_MENU({"Expander...", "Expander item", "Colapsar...", "Colapsar item", "", "", "", "Limpiar Todo...",
                     "", "Limpiar Sub-Arbol", "", "", "", "Buscar...", "Limpiar Busqueda"});
  // A click on a node goes to ITEM_ACTUAL, which changes what the list shows.
  Tree->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) { ITEM_ACTUAL(node); };
}

void LOG_DIAG::CONFIGBROW() {
  LogViewer::CONFIGBROW();
  CARGAR_ARBOL();
}

// The id is right-aligned in ten places after the company key, so item 25 adds eight blanks and
// "25"; the padding must match the index for the seek to succeed.
std::string LOG_DIAG::item_key() const { return data::company_key(XU_COMP) + xb::str(double(ID_Menu), kIdWidth); }

xb::Value LOG_DIAG::scope() const { return xb::Value(item_key()); }

std::vector<ui::grid::ColumnDesc> LOG_DIAG::columns() const {
  return {field_column("FECHA", 'D', 70, "Fecha"), field_column("HORA", 'C', 60, "Hora"),
          field_column("USUARIO", 'C', 70, "Usuario"), field_column("INFO_USER", 'C', 260, "Info Usuario")};
}

void LOG_DIAG::CARGAR_ARBOL() {
  // Old nodes are removed first, so loading again does not list the users twice.
  const ui::TreeNode& root = Tree->GetRoot();
  while (root->GetFirstChild()) root->GetFirstChild()->Kill();
  std::vector<std::string> met;
  {
    // Its own walk over the item's rows, the list's table staying where it shows.
    data::ScopedTable rows(USE(nullptr, "LOG_DIAG", "LOG_DIAG"));
    const std::string key = item_key();
    // Lands on the item's first row. The order keeps the item's rows together, so the loop can
    // stop at the first row with another key; if the item has no rows, it adds no users.
    rows->Seek(xb::Value(key));
    for (; !rows->Eof(); rows->Skip()) {
      if (data::field_text(rows, "NEGOCIO") + xb::str(data::field_number(rows, "ID_DIAG"), kIdWidth) != key) break;
      const std::string abbreviation = xb::rtrim(data::field_text(rows, "USUARIO"));
      // A linear search instead of a set, which keeps the users in the order they were met.
      if (std::find(met.begin(), met.end(), abbreviation) == met.end()) met.push_back(abbreviation);
    }
  }
  for (const std::string& abbreviation : met) {
    std::string name = abbreviation;
    // Padded to the four characters of the index key. A user no longer found in USUARIOS still
    // gets a node, labelled with the abbreviation.
    if (users_->Seek(xb::Value(data::company_key(XU_COMP) + xb::padr(abbreviation, kAbbreviationWidth))))
      name = xb::rtrim(data::field_text(users_, "USUARIO"));
    ui::NewItem item;
    item.cText = name;
    // The node carries the abbreviation, not the displayed name, since ITEM_ACTUAL needs it to
    // build the log key.
    item.xCargo = xb::Value(abbreviation);
    root->AddLastChild(item);
  }
  Tree->EXPAND(1);
  Tree->REFRESH();
}

void LOG_DIAG::ITEM_ACTUAL(const ui::TreeNode& node) {
  if (!node) return;
  const bool all = node->IsRoot();
  // For a user the abbreviation is padded to the width of USUARIO: "AB" adds "AB" and eight blanks
  // to the item's key.
  const std::string key =
      all ? item_key() : item_key() + xb::padr(node->TreeItem().Getcargo().text_or(""), kLogUserWidth);
  browse_.SET_SCOPE(xb::Value(key), {});
  // Scope and order must change together: the longer key with the user fits LOG_DIA3, the item's
  // key alone fits LOG_DIAG.
  browse_.SET_INDEXCOL(1, all ? "LOG_DIAG" : "LOG_DIA3");
  browse_.SETOBORDER(1, true);
}

// --- VIEW_ERRORS

std::vector<ui::grid::ColumnDesc> VIEW_ERRORS::columns() const {
  return {field_column("FECHA", 'D', 70, "Fecha"),
          field_column("HORA", 'C', 60, "Hora"),
          field_column("DESCRIP", 'C', 260, "Descripción"),
          field_column("USUARIO", 'C', 70, "Usuario"),
          field_column("INFERIOR", 'N', 70, "Inferior", "9,999,999"),
          field_column("SUPERIOR", 'N', 70, "Superior", "9,999,999"),
          field_column("FREE", 'N', 70, "Libre", "9,999,999")};
}

std::pair<std::string, std::string> VIEW_ERRORS::row_texts() const {
  // text_or turns a DETALLE without text into an empty string.
  return {oB->FieldGet("DETALLE").text_or(""), xb::rtrim(data::field_text(oB, "INFO"))};
}

// --- VIEW_E_S

std::vector<ui::grid::ColumnDesc> VIEW_E_S::columns() const {
  return {field_column("FECHA", 'D', 70, "Entrada"),
          field_column("HORA", 'C', 60, "Hora"),
          field_column("FECHA_SAL", 'D', 70, "Salida"),
          field_column("HORA_SAL", 'C', 60, "Hora"),
          field_column("ERR_CHECK", 'C', 20, "* "),
          field_column("MODULO", 'C', 50, "Módulo"),
          field_column("ID_USUARIO", 'C', 50, "ID"),
          field_column("USUARIO", 'C', 120, "Usuario"),
          field_column("INFO_USER", 'C', 200, "Info Usuario"),
          field_column("DESC_ERR", 'C', 200, "Error Info"),
          field_column("DGFREE", 'N', 70, "DGFree"),
          field_column("MSGKB", 'N', 80, "MsgKb", "999,999.99"),
          field_column("DIALOGO", 'C', 100, "Diálogo"),
          field_column("FECHA_DIAG", 'D', 70, "Fecha Diag"),
          field_column("HORA_DIAG", 'C', 60, "Hora Diag"),
          field_column("POLL_F", 'D', 70, "LastPoll"),
          field_column("POLL_H", 'C', 60, "LastPoll"),
          field_column("WS_SOCKET", 'N', 60, "Socket", "999,999")};
}

std::pair<std::string, std::string> VIEW_E_S::row_texts() const {
  // The description comes first and the sequence number on a second line; STR pads to ten places,
  // so 42 is trimmed back to "42".
  return {xb::alltrim(oB->FieldGet("DESC_ERR").text_or("")) + "\r\n" +
              xb::alltrim(xb::str(data::field_number(oB, "SEQUENCIA"), kSequenceWidth, 0)),
          xb::dtoc(oB->FieldGet("POLL_F").date()) + " / " + data::field_text(oB, "POLL_H")};
}

// --- VIEW_ROLLBACK

std::vector<ui::grid::ColumnDesc> VIEW_ROLLBACK::columns() const {
  // This viewer keeps the base's empty orders and scope, so it lists the whole table in the order
  // LOG_ROLL.
  return {field_column("FECHA", 'D', 70, "Fecha"),
          field_column("HORA", 'C', 60, "Hora"),
          field_column("USUARIO", 'C', 70, "Usuario"),
          field_column("INFO_USER", 'C', 220, "Info User"),
          field_column("MOTIVO", 'C', 260, "Descripción"),
          field_column("TRANS_ID", 'N', 50, "Tipo", "9999")};
}

}  // namespace shell
