/*
 * Lets the user browse a company's reservation deposits by concept, inspect one, correct its guest
 * data, print receipts and start a void. Picking a tree node sets concepto_, from which
 * apply_scope derives the index orders and key range of the grid. The actions on a single deposit
 * take their record from current(), which checks it against that same range. A detail window
 * disables its owner once its own data is loaded and enables it again on destruction. VER_DEP then
 * also posts kMsgListRefresh, which makes BROW_DEP redraw its grid and info lines.
 */
#include "app/deposits/deposit_browse_window.h"

#include <utility>

#include "app/deposits/deposit_browse.h"
#include "app/deposits/deposit_lines_window.h"
#include "app/deposits/deposit_tables.h"
#include "app/deposits/deposit_void.h"
#include "app/deposits/deposit_void_window.h"
#include "app/masters/entry_form.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace deposits {

namespace {

using data::field_number;
using data::field_text;
using ui::grid::array_column;
using ui::grid::field_column;

constexpr char kAmountPicture[] = "999,999,999.99";
constexpr char kRatePicture[] = "999,999.99";
constexpr char kSplitPicture[] = "9999,999,999.99";
// The tree's codes: the concept in 15 characters, 5 points from the text.
constexpr int kCodeMargin = 5;
constexpr int kOpenLevels = 3;

std::string shown(double v, const char* picture) { return xb::transform(xb::Value(v), picture); }

// A field that holds no date falls back to an empty xb::Date, so the caller gets a blank date text
// instead of an error.
std::string date_text(const TableRef& t, std::string_view field) {
  return xb::dtoc(t->FieldGet(field).date_or(xb::Date()));
}

// A detail window's owner while it is open: disabled, and at the end enabled again, on top,
// and told to show its rows again.
void release_owner(HWND owner) {
  // The owner may have been destroyed before its detail window, and then there is nothing left to
  // enable.
  if (!IsWindow(owner)) return;
  EnableWindow(owner, TRUE);
  BringWindowToTop(owner);
  // Posted rather than sent: the owner redraws from its message queue, after the closing window
  // has finished its own destruction.
  PostMessageA(owner, masters::kMsgListRefresh, 0, 0);
}

}  // namespace

// --- BROW_DEP

BROW_DEP::BROW_DEP(HWND owner, std::string company, std::string ini_file)
    : IMP_DEP(owner), NEGOCIO(std::move(company)), ini_file_(std::move(ini_file)) {}

BROW_DEP::~BROW_DEP() = default;

// One opener shared by all browse windows, held in a function-local static. It starts empty, and
// ANULAR takes an empty opener as the signal to call open_ANUL_DEP.
std::function<void(BROW_DEP&, std::uint32_t)>& BROW_DEP::void_window() {
  static std::function<void(BROW_DEP&, std::uint32_t)> opener;
  return opener;
}

// Both tables stay open as members because the grid reads ENC_HLIB for as long as it is shown. The
// order named here is just the starting one; apply_scope sets the one in use.
void BROW_DEP::ABRIRBASES() {
  enc_hlib_ = Use("ENC_HLIB", "ENC_HLIB5");
  con_hlib_ = Use("CON_HLIB", "CON_HLIB");
}

void BROW_DEP::BindControls() {
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  tree_->_TREE_NAME("Conceptos");
  tree_->MULTIPLE = false;
  tree_->S_CARGO = true;
  tree_->P_CARGO = std::string(15, 'X');
  tree_->J_CARGO = 0;
  tree_->M_CARGO = kCodeMargin;
  // The handler captures this, which holds because the tree is a member of the same window and is
  // destroyed with it.
  tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) { choose(node); };
  ui::bind_button(*this, print_, kPrint, [this] { IMPRIMIR(); });
}

void BROW_DEP::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  grid_.Init(*this, kGrid, &enc_hlib_->table(),
             {field_column("FECHA", 'D', 70, "Fecha"), field_column("NUM_DEP", 'C', 90, "# Depósito"),
              field_column("MOVIMIENTO", 'C', 80, "Consecutivo"),
              field_column("MONTO", 'N', 100, "Monto    ", kAmountPicture),
              field_column("COMENTARIO", 'C', 200, "Comentario"), field_column("F_CREACION", 'D', 80, "Fecha Creación"),
              field_column("H_CREACION", 'C', 60, "Hora C"), field_column("USUARIO", 'C', 50, "U.C."),
              field_column("INFO_USER", 'C', 200, "Info Creación"),
              field_column("F_ANULADO", 'D', 90, "Fecha Anulación"),
              field_column("H_ANULADO", 'C', 90, "Hora Anulación"), field_column("A_USUARIO", 'C', 50, "U.A."),
              field_column("ANUL_USER", 'C', 200, "Info Anulación")},
             o);
}

// Needs the tables from ABRIRBASES, the tree from BindControls and the grid from MONTARCOLUMNAS.
// The scope is applied last, when concepto_ is still empty, so the window opens on the deposits of
// the whole company.
void BROW_DEP::CONFIGBROW() {
  const std::string key = data::company_key(NEGOCIO);
  for (int id : {kGuest, kState}) SendDlgItemMessageA(hwnd, id, EM_SETREADONLY, TRUE, 0);
  ui::ADD2BROWSE::BrowMarksArgs args;
  // These are the company-wide orders for the first three columns: date, document number and
  // movement. apply_scope replaces them by position whenever a concept is chosen, so the numbering
  // 1 to 3 must stay the same in both places.
  args.orders = {{1, "ENC_HLIB5"}, {2, "ENC_HLIB6"}, {3, "ENC_HLIB"}};
  args.notify = hwnd;
  args.first_key = xb::Value(key);
  browse_.BROWMARKS(grid_, enc_hlib_->table(), args);
  grid_.Sel_Block = [this](std::uint32_t) { show_info(); };
  grid_.Double_Block = [this](std::uint32_t, int) { MOSTRAR(); };
  {
    const data::KeepArea keep;
    data::walk_key_prefix(con_hlib_->table(), key, [&] {
      ui::NewItem item;
      item.cText = xb::rtrim(field_text(con_hlib_, "DESCRIP"));
      // The code travels in the node's cargo, padded to the 15 characters the tree's P_CARGO was
      // set up with; choose trims it again before using it as a key.
      item.xCargo = xb::Value(xb::padr(xb::alltrim(field_text(con_hlib_, "CONCEPTO")), 15));
      tree_->GetRoot()->AddLastChild(item);
      return true;
    });
  }
  tree_->EXPAND(kOpenLevels);
  tree_->REFRESH();
  nMenuContext = kBrowseMenuContext;
  REGISTER_METHOD("ANULAR", [this] { ANULAR(); });
  REGISTER_METHOD("MOSTRAR", [this] { MOSTRAR(); });
  REGISTER_METHOD("MOD_FECHAS", [this] { MOD_FECHAS(); });
  apply_scope();
}

// A null node leaves the present scope alone. The root gives an empty concepto_, which the other
// methods read as "no concept filter".
void BROW_DEP::choose(const ui::TreeNode& node) {
  if (!node) return;
  concepto_ = node->IsRoot() ? std::string() : xb::alltrim(node->TreeItem().Getcargo().text_or(""));
  apply_scope();
}

// A concept's deposits sort by date, document and number within the concept; all of the
// company's by the same three columns over the whole company.
void BROW_DEP::apply_scope() {
  static const char* const kOrders[2][3] = {{"ENC_HLIB5", "ENC_HLIB6", "ENC_HLIB"},
                                            {"ENC_HLIB2", "ENC_HLIB3", "ENC_HLIB4"}};
  const bool by_concept = !concepto_.empty();
  // The flag picks the row: with concept "3" it is true, so columns 1 to 3 get ENC_HLIB2,
  // ENC_HLIB3 and ENC_HLIB4; under the root it is false and they get ENC_HLIB5, ENC_HLIB6 and
  // ENC_HLIB.
  for (int n = 1; n <= 3; ++n) browse_.SET_INDEXCOL(n, kOrders[by_concept][n - 1]);
  browse_.NUB_CLEAR();
  // The order has to be set before the scope, since the scope key only makes sense against an
  // index that begins with the same parts.
  browse_.SETOBORDER(1, true);
  std::string key = data::company_key(NEGOCIO);
  // Padding to the code's two characters keeps codes apart: "1" becomes "1 " and so does not also
  // take in "10".
  if (by_concept) key += xb::padr(concepto_, 2);
  browse_.SET_SCOPE(xb::Value(key), xb::Value(), true);
  show_info();
}

// Returns the grid's record only if it still belongs to what is shown, and leaves enc_hlib_
// standing on it, which show_info relies on. A row that was deleted, or whose key has left the
// chosen company or concept, counts as no record.
std::uint32_t BROW_DEP::current() {
  const std::uint32_t record = grid_.current_record();
  if (record == 0) return 0;
  dbf::Table& t = enc_hlib_->table();
  // Moves the table only when it stands elsewhere, so a repeated call for the same row costs no
  // reposition.
  if (t.recno() != record) t.go_to(record);
  if (t.eof() || t.deleted()) return 0;
  std::string key = data::company_key(NEGOCIO);
  if (!concepto_.empty()) key += xb::padr(concepto_, 2);
  // Compares with the key of the active order, so this prefix must be built exactly like the one
  // in apply_scope.
  return data::key_starts_with(t, key) ? record : 0;
}

void BROW_DEP::show_info() {
  // The pair starts with two empty strings, so without a current deposit both info fields are
  // cleared instead of keeping the previous deposit's text.
  std::pair<std::string, std::string> lines;
  if (current() != 0) lines = browse_info_lines(enc_hlib_);
  masters::set_item_text(hwnd, kGuest, lines.first);
  masters::set_item_text(hwnd, kState, lines.second);
}

void BROW_DEP::refresh() {
  browse_.ORDERSHOW();
  show_info();
}

// Works from the marks alone; the row under the cursor is not printed unless it is marked.
void BROW_DEP::IMPRIMIR() {
  const std::vector<std::uint32_t> marks = browse_.GET_MARKS();
  if (marks.empty()) return;
  print_receipts(NEGOCIO, marks);
}

void BROW_DEP::MOSTRAR() {
  // This may be 0 when the grid shows no valid row; can_view_deposit receives it as is and decides
  // whether the view opens.
  const std::uint32_t record = current();
  if (!can_view_deposit(record)) return;
  open_VER_DEP(hwnd, NEGOCIO, record);
}

void BROW_DEP::MOD_FECHAS() {
  const std::uint32_t record = current();
  if (record == 0) return;
  // The guest data is read before the dialog opens, and the fill step copies from this snapshot
  // rather than from the grid's table.
  const DepositGuest stored = deposit_guest(record);
  masters::EditDialogSteps steps;
  // Both steps capture locals by reference, so they may run only while this method is still
  // active, inside run_edit_dialog.
  steps.fill = [&](HWND dlg) {
    masters::set_item_text(dlg, kSurname, stored.apellido);
    masters::set_item_text(dlg, kName, stored.nombre);
    masters::set_item_text(dlg, kArrival, xb::dtoc(stored.entrada));
    masters::set_item_text(dlg, kDeparture, xb::dtoc(stored.salida));
    masters::set_item_text(dlg, kComment, stored.comentario);
  };
  steps.accept = [&](HWND dlg) {
    DepositGuest typed;
    typed.apellido = xb::alltrim(masters::item_text(dlg, kSurname));
    typed.nombre = xb::alltrim(masters::item_text(dlg, kName));
    typed.entrada = xb::ctod(xb::alltrim(masters::item_text(dlg, kArrival)));
    typed.salida = xb::ctod(xb::alltrim(masters::item_text(dlg, kDeparture)));
    typed.comentario = xb::alltrim(masters::item_text(dlg, kComment));
    modify_guest(record, typed);
    return true;
  };
  // The grid and info lines are redrawn only when the dialog reports success; a cancelled one
  // changed nothing to show.
  if (masters::run_edit_dialog(kGuestDialog, steps)) refresh();
}

void BROW_DEP::ANULAR() {
  const std::uint32_t record = current();
  {
    // The request object is confined to this block, so it is destroyed before the void window
    // opens. A refused request ends the method here.
    DepositVoid request(ini_file_);
    if (!request.REQUEST(record)) return;
  }
  if (void_window()) {
    void_window()(*this, record);
  } else {
    open_ANUL_DEP(hwnd, NEGOCIO, record, ini_file_);
  }
}

// kMsgListRefresh arrives from release_owner when a detail window closes, and is the one message
// handled here; the rest goes to WDIAG.
std::optional<LRESULT> BROW_DEP::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == masters::kMsgListRefresh) {
    refresh();
    return 0;
  }
  return WDIAG::HandleMessage(msg, w, l);
}

BROW_DEP* open_BROW_DEP(HWND owner, const std::string& company, const std::string& ini_file) {
  return ui::open_kept_window<BROW_DEP>(kBrowseDialog, {}, owner, company, ini_file);
}

// --- VER_DEP

VER_DEP::VER_DEP(HWND owner, std::string company, std::uint32_t row)
    : NEGOCIO(std::move(company)), row_(row), owner_(owner) {}

VER_DEP::~VER_DEP() = default;

void VER_DEP::ABRIRBASES() { lines_ = Use("TMP_HLI2.DBF", "", false); }

void VER_DEP::BindControls() {
  ui::bind_button(*this, lines_button_, kLines, [this] {
    // The lines are read from the table again at each click, so whatever happened to the earlier
    // copy in the line editor is dropped.
    shown_lines_ = read_deposit_lines(lines_->table());
    open_DEP_HOT2(this, NEGOCIO, shown_lines_);
  });
  ui::bind_button(*this, split_button_, kSplit, [this] { SHOW_SPLIT(); });
}

// Fills the whole view once from the record at row_. The tables in t are local and close when the
// method ends, so whatever is needed later is copied out: the amounts and rate into members, the
// accounting lines into lines_ and the applications into split_.
void VER_DEP::CONFIGBROW() {
  const data::KeepArea keep;
  const std::string key = data::company_key(NEGOCIO);
  DepositTables t;
  const TableRef& e = t.enc_hlib;
  e->GoTo(row_);
  const std::string number = field_text(e, "MOVIMIENTO");
  const std::string concepto = field_text(e, "CONCEPTO");
  const std::string descrip = t.seek_concept(concepto) ? xb::rtrim(field_text(t.con_hlib, "DESCRIP")) : "";
  const std::string moneda = t.monedas->Seek(xb::Value(key + xb::padr(field_text(e, "MONEDA"), 2)))
                                 ? xb::rtrim(field_text(t.monedas, "DESCRIP"))
                                 : "";
  // The cashier's name is looked up by code; when the code has no row, the code itself is shown,
  // whereas a missing currency or concept leaves its description empty.
  const std::string cashier = t.hechopor->Seek(xb::Value(key + xb::padr(field_text(e, "HECHO_POR"), 2)))
                                  ? xb::rtrim(field_text(t.hechopor, "NOMBRE"))
                                  : xb::alltrim(field_text(e, "HECHO_POR"));
  monto_ = field_number(e, "MONTO");
  saldo_ = field_number(e, "SALDO");
  cambio_res_ = field_number(e, "CAMBIO_RES");
  std::string state;
  // A void takes precedence: a deposit that is both voided and included shows only the void text
  // with its date. With neither mark the state stays empty.
  if (xb::alltrim(field_text(e, "ANULADO")) == "1") {
    state = "Documento Anulado (" + date_text(e, "F_ANULADO") + ")";
  } else if (field_number(e, "INCLUIDO") == 1) {
    state = "Incluido en Reservaciones  ";
  }
  const std::pair<int, std::string> shown_fields[] = {
      {kConcept, xb::alltrim(concepto) + " : " + descrip},
      {kDate, date_text(e, "FECHA")},
      {kNumber, xb::rtrim(field_text(e, "NUM_DEP"))},
      {kName, xb::rtrim(field_text(e, "NOMBRE"))},
      {kAmount, shown(monto_, kAmountPicture)},
      {kArrival, date_text(e, "ENTRADA")},
      {kDeparture, date_text(e, "SALIDA")},
      {kComment, xb::rtrim(field_text(e, "COMENTARIO"))},
      {kReservationRate, shown(cambio_res_, kRatePicture)},
      {kAccountingRate, shown(field_number(e, "CAMBIO_CON"), kRatePicture)},
      {kCurrency, moneda},
      {kState, state},
      {kBalance, shown(saldo_, kAmountPicture)},
      {kCashier, cashier},
  };
  for (const auto& [id, text] : shown_fields) {
    masters::set_item_text(hwnd, id, text);
    SendDlgItemMessageA(hwnd, id, EM_SETREADONLY, TRUE, 0);
  }

  dbf::Table& lines = lines_->table();
  // The accounting lines are found by the company plus the movement number padded to 15
  // characters, the same key the applications are walked with below.
  data::walk_key_prefix(t.det_hlib->table(), key + xb::padr(number, 15), [&] {
    const std::string cuenta = field_text(t.det_hlib, "CUENTA_CON");
    lines.append_blank();
    lines.put("CUENTA_CON", xb::Value(cuenta));
    lines.put("DESCRIP", xb::Value(t.ledger_name(cuenta)));
    for (const char* f : {"DEBITO", "CREDITO", "DEB_PORC", "CRED_PORC"}) {
      lines.put(f, xb::Value(field_number(t.det_hlib, f)));
    }
    return true;
  });
  lines.commit();
  lines.go_top();
  data::walk_key_prefix(t.det_res8->table(), key + xb::padr(number, 15), [&] {
    const std::string reservation = field_text(t.det_res8, "COD_RES");
    const std::string room = field_text(t.det_res8, "COD_HAB");
    const std::string item = field_text(t.det_res8, "ITEM_HAB");
    // An application whose room line no longer exists is left out. The three codes are joined
    // untrimmed because the index key depends on their stored widths.
    if (t.det_res2->Seek(xb::Value(key + reservation + room + item))) {
      split_.push_back({reservation, room, item, xb::rtrim(field_text(t.det_res2, "NOMBRE_C")),
                        field_number(t.det_res8, "MONTO_PAGO"), t.det_res2->RecNo()});
    }
    return true;
  });
  // The owner is disabled only after loading has finished; release_owner undoes this when the
  // window is destroyed.
  if (IsWindow(owner_)) EnableWindow(owner_, FALSE);
  SetFocus(GetDlgItem(hwnd, kConcept));
}

VER_DEP2* VER_DEP::SHOW_SPLIT() {
  // This window becomes the owner of VER_DEP2, which takes its own copy of the applications and
  // therefore does not depend on split_ afterwards.
  return ui::open_kept_window<VER_DEP2>(kViewSplitDialog, {}, hwnd, NEGOCIO, split_, monto_, saldo_, cambio_res_);
}

void VER_DEP::ONNCDESTROY() {
  release_owner(owner_);
  WDIAG::ONNCDESTROY();
}

// Enter walks the fields in the order they are read, and from the last one to OK.
std::optional<LRESULT> VER_DEP::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  // Enter in a dialog arrives as a click on IDOK, so the focus tells the two apart. On a chained
  // field it only moves on: from kAccountingRate to kReservationRate, and from there to the OK
  // button. With the focus elsewhere, as on OK itself, the base class handles it.
  if (msg == WM_COMMAND && LOWORD(w) == IDOK && HIWORD(w) == BN_CLICKED) {
    static const int kChain[] = {kConcept, kDate, kNumber, kName, kAmount, kArrival,
                                 kDeparture, kComment, kAccountingRate, kReservationRate};
    const HWND focus = GetFocus();
    for (std::size_t i = 0; i < std::size(kChain); ++i) {
      if (focus != GetDlgItem(hwnd, kChain[i])) continue;
      SetFocus(GetDlgItem(hwnd, i + 1 < std::size(kChain) ? kChain[i + 1] : IDOK));
      return 0;
    }
  }
  return WDIAG::HandleMessage(msg, w, l);
}

VER_DEP* open_VER_DEP(HWND owner, const std::string& company, std::uint32_t row) {
  return ui::open_kept_window<VER_DEP>(kViewDialog, {}, owner, company, row);
}

// --- VER_DEP2

VER_DEP2::VER_DEP2(HWND owner, std::string company, std::vector<SplitRow> split, double amount, double balance,
                   double rate)
    : NEGOCIO(std::move(company)), owner_(owner), split_(std::move(split)), amount_(amount), balance_(balance),
      rate_(rate) {}

VER_DEP2::~VER_DEP2() = default;

void VER_DEP2::MONTARCOLUMNAS() {
  for (const SplitRow& r : split_) {
    // Each row is an array whose positions match the grid columns defined below: reservation,
    // guest, amount. Changing one order requires changing the other.
    rows_.array()->push_back(
        xb::Value::new_array({xb::Value(xb::rtrim(r.cod_res)), xb::Value(r.nombre_c), xb::Value(r.monto)}));
  }
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  grid_.Init(*this, kGrid, ui::grid::RowSource(rows_),
             {array_column('C', 100, "Reserva"), array_column('C', 200, "Huesped"), array_column('N', 110, "Monto", kSplitPicture)}, o);
}

void VER_DEP2::CONFIGBROW() {
  const data::KeepArea keep;
  const std::string key = data::company_key(NEGOCIO);
  DepositTables t;
  t.seek_company();
  // The symbol belongs to the company's reservation currency (MONEDA_RES), not to the deposit's
  // own; it stays empty when that currency is not found.
  const std::string symbol =
      t.monedas->Seek(xb::Value(key + xb::padr(field_text(t.f_hotel, "MONEDA_RES"), 2)))
          ? xb::alltrim(field_text(t.monedas, "SIMBOLO"))
          : "";
  // A deposit saved without a rate shows its amounts as they are.
  const double rate = rate_ == 0 ? 1 : rate_;
  // With an amount of 1,050,000 and a rate of 525 this shows 2,000.00; with a rate of 0 the
  // divisor is 1 and the amount appears unchanged.
  masters::set_item_text(hwnd, kAmount, xb::alltrim(shown(amount_ / rate, kAmountPicture)));
  masters::set_item_text(hwnd, kBalance, xb::alltrim(shown(balance_ / rate, kAmountPicture)));
  for (int id : {kAmount, kBalance}) {
    CHANGE_FONT(id, "Arial", 14, true);
    SendDlgItemMessageA(hwnd, id, EM_SETREADONLY, TRUE, 0);
  }
  for (int id : {kSymbol1, kSymbol2}) masters::set_item_text(hwnd, id, symbol);
  if (IsWindow(owner_)) EnableWindow(owner_, FALSE);
}

// Gives the owner back without posting kMsgListRefresh, unlike release_owner: the owner here is
// the deposit view, which has no list to show again.
void VER_DEP2::ONNCDESTROY() {
  if (IsWindow(owner_)) {
    EnableWindow(owner_, TRUE);
    BringWindowToTop(owner_);
  }
  WDIAG::ONNCDESTROY();
}

}  // namespace deposits
