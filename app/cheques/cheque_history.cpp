/*
 * Lists issued cheques and starts the work done on one of them: delivery, printing, renumbering,
 * export, reclassification, voiding and cash flows. In the history window the tree choices become
 * an index scope, and current() confirms the row before an action uses it. The void and cash flow
 * windows are opened on one cheque, keep the history disabled while they stand and enable it again
 * when destroyed. A further window lists cheques waiting for delivery and stamps them. Short
 * inputs go through one modal form class whose accept callback can keep it open.
 */
#include "app/cheques/cheque_history.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/cheques/cheque_delivery.h"
#include "app/cheques/cheque_entry.h"
#include "app/cheques/cheque_print.h"
#include "app/cheques/cheque_renumber.h"
#include "app/cheques/payment_file.h"
#include "app/cheques/reclassification.h"
#include "app/cheques/reclassification_posting.h"
#include "app/masters/bank_nodes.h"
#include "app/masters/master_tree.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/ui/handles.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "core/winbridge/binding.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace cheques {

namespace {

using ui::grid::field_column;

constexpr char kBalancePicture[] = "999,999,999,999.99";
// A scope no cheque is under: the grid shows nothing.
constexpr char kNothing[] = "\x01";

// Gives each code its 15 columns in an index key; every scope and seek on bank, account, cheque or
// supplier depends on this width.
std::string pad15(std::string_view s) { return xb::padr(s, 15); }

void set_text(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }

bool ask(HWND owner, const std::string& text, const std::string& title) {
  return ui::XMESSAGE_BOX(owner, text, title, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

// A small modal form of these windows over its template: texts put in its edits (read-only where
// asked) and the button that accepts it, whose check may keep the form open.
class SmallForm {
 public:
  struct Field {
    int id;
    std::string text;
    bool read_only;
  };
  SmallForm(std::string dialog, std::vector<Field> fields, std::function<bool(SmallForm&)> accept,
            std::function<void(HWND)> init = {})
      : dialog_(std::move(dialog)), fields_(std::move(fields)), accept_(std::move(accept)), init_(std::move(init)) {}

  // Whether the form was accepted.
  bool run(HWND owner) {
    // DialogBoxParamA returns only when the form has closed, so this object, passed as its
    // parameter, outlives the dialog. Accepting ends with 1 and cancelling with 0; a dialog that
    // cannot be created gives neither a 1 nor an acceptance.
    return DialogBoxParamA(GetModuleHandleA(nullptr), dialog_.c_str(), owner, &SmallForm::DlgProc,
                           reinterpret_cast<LPARAM>(this)) == 1;
  }
  // Works only while the dialog stands. Once run() has returned the controls are gone, so the
  // accept callback must copy out what it needs.
  std::string text(int id) const { return ui::window_text(GetDlgItem(hwnd_, id)); }
  HWND hwnd() const { return hwnd_; }

 private:
  static INT_PTR CALLBACK DlgProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    const wb::BoundMessage<SmallForm> self(h, msg, l, wb::BindFrom::DialogParam);
    // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG brings the object;
    // those get the default handling.
    if (!self) return FALSE;
    if (msg == WM_INITDIALOG) {
      self->hwnd_ = h;
      for (const Field& f : self->fields_) {
        SetDlgItemTextA(h, f.id, f.text.c_str());
        if (f.read_only) SendDlgItemMessageA(h, f.id, EM_SETREADONLY, TRUE, 0);
      }
      // Runs after the texts are set, so it can fill lists or override a field.
      if (self->init_) self->init_(h);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(w) == IDCANCEL) {
      EndDialog(h, 0);
      return TRUE;
    }
    if (LOWORD(w) != IDOK) return FALSE;
    // The form closes when there is no check or the check agrees. A false answer leaves it open
    // with the typed text intact.
    if (!self->accept_ || self->accept_(*self.get())) EndDialog(h, 1);
    return TRUE;
  }

  std::string dialog_;
  std::vector<Field> fields_;
  std::function<bool(SmallForm&)> accept_;
  std::function<void(HWND)> init_;
  HWND hwnd_ = nullptr;
};

// "ENTREGA_CHEQ"'s fields.
enum DeliveryField : int { kDeliveryDate = 501, kDeliveryTime = 502, kDeliveryName = 503 };
// The ids begin at 501 in each template, so a constant is valid only with its own dialog.
enum RenumberField : int { kOriginal = 501, kFresh = 502 };
enum ExportField : int { kExportFolderField = 501, kExportFrom = 502, kExportTo = 503 };
// "EXPORTA2"'s fields: the file, the cheque dates and the payment date.
enum PaymentFileField : int { kPaymentPath = 501, kPaymentFrom = 502, kPaymentTo = 503, kPaymentDate = 504 };

// The vector owns the button while the dialog gets a plain pointer, so the vector must live as
// long as the dialog uses it. Growing the vector moves the owners, not the buttons.
void wire_button(ui::WDIAG& dialog, std::vector<std::unique_ptr<ui::WPushButton>>& buttons, int id,
                 std::function<void()> action) {
  buttons.push_back(std::make_unique<ui::WPushButton>(&dialog, id));
  dialog.Add(buttons.back().get(), [action = std::move(action)](ui::WDIALOG&, ui::WControlWindow&, int code) {
    if (code == BN_CLICKED) action();
    return 0;
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CheqHist

namespace {

// The record of an issued cheque of the session's company; 0 when it is gone.
std::uint32_t issued_record(const ChequeKey& key) {
  // Uses a table opened for this lookup, so the window's own cheque table keeps its row.
  data::ScopedTable cheques(USE(nullptr, "ENC_CHEQ", "ENC_CHEQ"));
  const std::string seek = data::company_key() + pad15(key.banco) + pad15(key.cuenta) + pad15(key.cheque);
  return cheques->Seek(xb::Value(seek)) ? cheques->RecNo() : 0;
}

}  // namespace

// Hands out a reference to one shared function object; assigning to it changes what the menu runs,
// even in windows already open. The default looks the cheque up again and does nothing if it is
// gone.
std::function<void(CheqHist&, const ChequeKey&)>& CheqHist::reclassify_entry() {
  static std::function<void(CheqHist&, const ChequeKey&)> entry = [](CheqHist& w, const ChequeKey& key) {
    const std::uint32_t record = issued_record(key);
    if (!record) return;
    // A void cheque's counterparts were reversed with it: there is nothing left to reclassify.
    if (!xb::alltrim(data::field_text(w.enc_cheq_, "NULO")).empty()) {
      ui::XMESSAGE_BOX(w.hwnd, kReclassVoid, "Error", MB_OK | MB_ICONSTOP);
      return;
    }
    open_reclassification(w.hwnd, ReclassSource::Cheque, record);
  };
  return entry;
}

// Works like reclassify_entry but without the void test, so a void cheque's past changes can still
// be seen.
std::function<void(CheqHist&, const ChequeKey&)>& CheqHist::reclassification_history_entry() {
  static std::function<void(CheqHist&, const ChequeKey&)> entry = [](CheqHist& w, const ChequeKey& key) {
    if (const std::uint32_t record = issued_record(key))
      open_reclassification_history(w.hwnd, ReclassSource::Cheque, record);
  };
  return entry;
}

// Any mode other than kVoiding becomes kHistory. The company is turned into its key form once,
// because every seek and scope starts with it.
CheqHist::CheqHist(std::string company, int mode)
    : NEGOCIO(data::company_key(company)), TIPO(mode == kVoiding ? kVoiding : kHistory) {}

CheqHist::~CheqHist() = default;

void CheqHist::ABRIRBASES() {
  enc_cheq_ = Use("ENC_CHEQ", "ENC_CHEQ");
  cuen_lib_ = Use("CUEN_LIB", "CUEN_LIB");
  monedas_ = Use("MONEDAS", "MONEDAS");
  provee_ = Use("PROVEE", "PROVEE2");
}

void CheqHist::BindControls() {
  bank_tree_ = std::make_unique<ui::TREEVIEW>(this, kBankTree);
  masters::show_node_codes(*bank_tree_);
  bank_tree_->MULTIPLE = false;
  bank_tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) { choose_bank_node(node); };
  supplier_tree_ = std::make_unique<ui::TREEVIEW>(this, kSupplierTree);
  supplier_tree_->MULTIPLE = false;
  supplier_tree_->_TREE_NAME("Proveedor");
  supplier_tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) { choose_supplier(node); };
  wire_button(*this, buttons_, kLeave, [this] { TERMINAR(); });
  wire_button(*this, buttons_, kOpen, [this] { EDITAR_CHEQ(); });
}

void CheqHist::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  // The grid runs on enc_cheq_ itself, so the table's current record is the chosen row. current()
  // and the actions rely on that.
  grid_.Init(*this, kGrid, &enc_cheq_->table(),
             {field_column("CHEQUE", 'C', 80, "#Cheque"), field_column("FECHA", 'D', 70, "Fecha"),
              field_column("MONTO", 'N', 100, "Monto", "999,999,999.99"),
              field_column("NOM_PROVEE", 'C', 200, "Proveedor"), field_column("FECHA_ENT", 'D', 70, "F.Entrega"),
              field_column("HORA_ENT", 'C', 60, "H.Entrega"), field_column("NOM_ENT", 'C', 160, "Retirado por:"),
              field_column("USUARIO", 'C', 50, "Usr"), field_column("INFO_USER", 'C', 200, "Info Usr")},
             o);
}

void CheqHist::CONFIGBROW() {
  SetWindowTextA(hwnd, TIPO == kVoiding ? "Anulación de Cheques Históricos" : "Cheques Históricos");
  set_text(hwnd, kOpen, TIPO == kVoiding ? "Anular Cheque" : "Ver Info. del Cheque");
  SendDlgItemMessageA(hwnd, kDescription, EM_SETREADONLY, TRUE, 0);
  CheckRadioButton(hwnd, kNoSupplier, kWithSupplier, kNoSupplier);
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.orders = {{1, "ENC_CHEQ"}, {2, "ENC_CHE10"}, {3, "ENC_CHE11"}, {4, "ENC_CHE12"}};
  // The list starts empty and stays so until an account is chosen.
  args.first_key = xb::Value(std::string(kNothing));
  args.no_marks = true;
  browse_.BROWMARKS(grid_, enc_cheq_->table(), args);
  grid_.Sel_Block = [this](std::uint32_t) { show_description(); };
  grid_.Double_Block = [this](std::uint32_t, int) { EDITAR_CHEQ(); };
  // Comes after BROWMARKS because it changes the orders and scope of the browse that BROWMARKS has
  // set up.
  include_suppliers(false);
  masters::load_bank_nodes(*bank_tree_, NEGOCIO);
  bank_tree_->REFRESH();
  EnableWindow(grid_.hWnd(), FALSE);
  // The delivery, print, export and reclassification methods exist only in the history window; the
  // voiding window has its own menu and none of them.
  if (TIPO == kHistory) {
    nMenuContext = 2447;
    REGISTER_METHOD("ENTREGA_CHEQ", [this] { ENTREGA_CHEQ(); });
    REGISTER_METHOD("DEL_ENTREGA", [this] { DEL_ENTREGA(); });
    REGISTER_METHOD("PRINT_CHQ", [this] { PRINT_CHQ(); });
    REGISTER_METHOD("PRINT_COMP", [this] { PRINT_COMP(); });
    REGISTER_METHOD("RECOD_CHEQ", [this] { RECOD_CHEQ(); });
    REGISTER_METHOD("EXPORTA", [this] { EXPORTA(); });
    REGISTER_METHOD("EXPORTA2", [this] { EXPORTA2(); });
    REGISTER_METHOD("SHOW_FLUJO", [this] { SHOW_FLUJO(); });
    const std::pair<const char*, std::function<void(CheqHist&, const ChequeKey&)>&> later[] = {
        {"RECLA_CONTRAPARTIDAS", reclassify_entry()},
        {"VER_CAMBIOS_CONTRAPARTIDAS", reclassification_history_entry()}};
    for (const auto& [method, entry] : later) {
      // An empty function registers no method.
      if (!entry) continue;
      // The captured reference leads to the static function object, not to the local array, so it
      // is still valid when the menu is used later.
      REGISTER_METHOD(method, [this, &entry] {
        if (const auto key = current()) entry(*this, *key);
      });
    }
  } else {
    nMenuContext = 2448;
  }
}

std::optional<LRESULT> CheqHist::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  // CHEQUES4 posts this when it closes, so that a cheque just voided is shown as it now stands.
  if (msg == kMsgHistoryRefresh) {
    browse_.ORDERSHOW();
    show_description();
    return 0;
  }
  if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED &&
      (LOWORD(w) == kNoSupplier || LOWORD(w) == kWithSupplier)) {
    include_suppliers(LOWORD(w) == kWithSupplier);
    return 0;
  }
  return WDIAG::HandleMessage(msg, w, l);
}

// Switches the list between account only and supplier plus account. The supplier choice is dropped
// and the tree rebuilt, so with suppliers on the list is empty until one is picked.
void CheqHist::include_suppliers(bool include) {
  with_suppliers_ = include;
  C_PROVEE.clear();
  const ui::TreeNode& root = supplier_tree_->GetRoot();
  while (root->GetFirstChild()) root->GetFirstChild()->Kill();
  if (include) {
    // Restores the selected work area after the walk through the suppliers.
    const data::KeepArea keep;
    for (provee_->Seek(xb::Value(NEGOCIO), true); !provee_->Eof(); provee_->Skip()) {
      if (!data::key_starts_with(provee_->table(), NEGOCIO)) break;
      const std::string code = xb::rtrim(data::field_text(provee_, "CODIGO"));
      ui::NewItem item;
      item.cText = xb::rtrim(data::field_text(provee_, "NOMBRE")) + "   " + code;
      // The code travels with the node, so choose_supplier need not cut it out of the displayed
      // text.
      item.xCargo = xb::Value(code);
      root->AddLastChild(item);
    }
    supplier_tree_->EXPAND(1);
  }
  supplier_tree_->REFRESH();
  // Indexed by supplier filter, then voiding, then column. With suppliers on in the voiding
  // window, the first column takes kOrders[1][1][0], "ENC_CHE25". Each group must suit the key
  // that apply_scope builds for the same choice.
  static const char* const kOrders[2][2][4] = {
      {{"ENC_CHEQ", "ENC_CHE10", "ENC_CHE11", "ENC_CHE12"}, {"ENC_CHE13", "ENC_CHE14", "ENC_CHE15", "ENC_CHE16"}},
      {{"ENC_CHE21", "ENC_CHE22", "ENC_CHE23", "ENC_CHE24"}, {"ENC_CHE25", "ENC_CHE26", "ENC_CHE27", "ENC_CHE28"}}};
  for (int n = 1; n <= 4; ++n) browse_.SET_INDEXCOL(n, kOrders[include][TIPO == kVoiding][n - 1]);
  browse_.SETOBORDER(1, true);
  // Must follow the change of order, because the scope key has the layout of the new orders.
  apply_scope();
}

// An account node selects its bank, through the parent, and itself. A bank node clears both, which
// empties and disables the list; a click on the root changes nothing.
void CheqHist::choose_bank_node(const ui::TreeNode& node) {
  if (!node || node->IsRoot()) return;
  if (masters::is_account(node)) {
    C_BANCO = masters::code_of(masters::parent_of(node));
    C_CUENTA = masters::code_of(node);
    EnableWindow(grid_.hWnd(), TRUE);
    show_balance(true);
  } else {
    C_BANCO.clear();
    C_CUENTA.clear();
    EnableWindow(grid_.hWnd(), FALSE);
    show_balance(false);
  }
  apply_scope();
}

void CheqHist::choose_supplier(const ui::TreeNode& node) {
  if (!node || node->IsRoot()) return;
  C_PROVEE = node->TreeItem().Getcargo().text_or("");
  apply_scope();
}

// Builds the scope from the choices made so far. History gives company, bank and account; a
// supplier filter puts 15 columns of supplier before the bank; voiding adds one blank at the end.
// If the account or a required supplier is missing, the key is kNothing.
void CheqHist::apply_scope() {
  std::string key = kNothing;
  if (!C_CUENTA.empty() && (!with_suppliers_ || !C_PROVEE.empty())) {
    key = NEGOCIO + (with_suppliers_ ? pad15(C_PROVEE) : std::string()) + pad15(C_BANCO) + pad15(C_CUENTA);
    // The void lists the cheques whose void mark is blank.
    if (TIPO == kVoiding) key += " ";
  }
  browse_.SET_SCOPE(xb::Value(key), xb::Value(), true);
  show_description();
}

// Starts from empty texts, so hiding the balance or failing to find the account clears what the
// previous account left. The symbol needs the account's record first, for its two-column currency
// code.
void CheqHist::show_balance(bool shown) {
  std::string symbol, balance;
  if (shown && cuen_lib_->Seek(xb::Value(NEGOCIO + pad15(C_BANCO) + pad15(C_CUENTA)))) {
    balance = xb::alltrim(xb::transform(cuen_lib_->FieldGet("SALDO"), kBalancePicture));
    if (monedas_->Seek(xb::Value(NEGOCIO + xb::padr(data::field_text(cuen_lib_, "MONEDA"), 2))))
      symbol = xb::rtrim(data::field_text(monedas_, "SIMBOLO"));
  }
  set_text(hwnd, kCurrency, symbol);
  set_text(hwnd, kBalance, balance);
}

// The row that the actions may use, or nothing. An empty scope can leave the table on a record
// that is not listed, so the record's company, bank and account are compared with the choice. In
// the voiding window a cheque that has since been voided is refused too.
std::optional<ChequeKey> CheqHist::current() const {
  if (C_CUENTA.empty() || enc_cheq_->Eof()) return std::nullopt;
  const std::string account = NEGOCIO + pad15(C_BANCO) + pad15(C_CUENTA);
  if (data::field_text(enc_cheq_, "NEGOCIO") + pad15(data::field_text(enc_cheq_, "BANCO")) +
          pad15(data::field_text(enc_cheq_, "CUENTA")) != account)
    return std::nullopt;
  if (TIPO == kVoiding && !xb::alltrim(data::field_text(enc_cheq_, "NULO")).empty()) return std::nullopt;
  return ChequeKey{C_BANCO, C_CUENTA, xb::rtrim(data::field_text(enc_cheq_, "CHEQUE"))};
}

void CheqHist::show_description() {
  // Goes through current(), so a row outside the chosen account shows no description.
  set_text(hwnd, kDescription, current() ? enc_cheq_->FieldGet("DESCRIP").text_or("") : std::string());
}

// In the history this opens the cheque read-only. In the voiding window it first asks the void
// service for a date and opens the void window only if one comes back.
void CheqHist::EDITAR_CHEQ() {
  const auto key = current();
  if (!key) return;
  if (TIPO == kHistory) {
    ui::open_kept_window<CHEQUES1>(kEntryDialog, {}, hwnd, NEGOCIO, cheques::Mode::View, "", false, enc_cheq_->RecNo());
    return;
  }
  std::optional<xb::Date> date;
  {
    // This service lives only for the request and is gone before CHEQUES4 opens, which makes its
    // own.
    ChequeVoid request([this](const data::Message& m) { return ask(hwnd, m.text, m.title); });
    date = request.REQUEST(*key, XDATE());
  }
  if (!date) return;
  // Disabled only if the void window did open; CHEQUES4 enables it again when destroyed, and
  // without that window nothing would.
  if (ui::open_kept_window<CHEQUES4>(kVoidDialog, {}, hwnd, NEGOCIO, *key, *date)) EnableWindow(hwnd, FALSE);
}

void CheqHist::ENTREGA_CHEQ() {
  if (!current()) return;
  if (!is_delivered(enc_cheq_)) {
    ui::XMESSAGE_BOX(hwnd, kNotDelivered, "Atención", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // All three fields are read-only and there is no check, so OK and Cancel both just close the
  // form.
  SmallForm form(kDeliveryDataDialog,
                 {{kDeliveryDate, xb::dtoc(enc_cheq_->FieldGet("FECHA_ENT").date_or(xb::Date())), true},
                  {kDeliveryTime, data::field_text(enc_cheq_, "HORA_ENT"), true},
                  {kDeliveryName, xb::rtrim(data::field_text(enc_cheq_, "NOM_ENT")), true}},
                 {});
  form.run(hwnd);
}

void CheqHist::DEL_ENTREGA() {
  if (!current()) return;
  if (!is_delivered(enc_cheq_)) {
    ui::XMESSAGE_BOX(hwnd, kNotDelivered, "Atención", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!ask(hwnd, kReverseQuestion, "Atención")) return;
  // The question comes first because the stamp replaces the recorded name, date and time, which
  // are not kept elsewhere here.
  stamp_delivery_reversal(enc_cheq_);
  grid_.REFRESHALL();
}

void CheqHist::PRINT_CHQ() {
  if (const auto key = current()) xPRINT_CHEQ(NEGOCIO, key->banco, key->cuenta, key->cheque);
}

void CheqHist::PRINT_COMP() {
  if (current()) COMP_CHEQ(hwnd, NEGOCIO, {enc_cheq_->RecNo()});
}

void CheqHist::RECOD_CHEQ() {
  const auto key = current();
  if (!key) return;
  // A refused number keeps the form open for another try. The cheques:: prefix is needed because
  // this method has the same name and would hide the function.
  SmallForm form(kRenumberDialog, {{kOriginal, key->cheque, true}, {kFresh, "", false}},
                 [&](SmallForm& f) { return cheques::RECOD_CHEQ(*key, f.text(kFresh)); });
  // The number is part of the cheque's key, so a renumbered cheque can move and the list is
  // ordered again.
  if (form.run(hwnd)) browse_.ORDERSHOW();
}

void CheqHist::EXPORTA() {
  ExportRequest request;
  request.current = current();
  if (!request.current) {
    cheques::EXPORTA(request);  // says there is no cheque and writes nothing
    return;
  }
  SmallForm form(kExportDialog,
                 {{kExportFolderField, kExportFolder, false},
                  {kExportFrom, xb::dtoc(XDATE()), false},
                  {kExportTo, xb::dtoc(XDATE()), false}},
                 [&](SmallForm& f) {
                   // The fields are read again at each OK, so a corrected folder or date takes
                   // effect. An export without a result keeps the form open.
                   request.folder = f.text(kExportFolderField);
                   request.from = xb::ctod(f.text(kExportFrom));
                   request.to = xb::ctod(f.text(kExportTo));
                   return cheques::EXPORTA(request).has_value();
                 });
  form.run(hwnd);
}

// Follows the same steps as EXPORTA, but the range of cheque dates starts blank and only the
// payment date is proposed as today.
void CheqHist::EXPORTA2() {
  PaymentFileRequest request;
  request.current = current();
  if (!request.current) {
    DO_PAYLINK(request);  // says there is no cheque and writes nothing
    return;
  }
  SmallForm form(kPaymentFileDialog,
                 {{kPaymentPath, kPaymentFilePath, false},
                  {kPaymentFrom, "", false},
                  {kPaymentTo, "", false},
                  {kPaymentDate, xb::dtoc(XDATE()), false}},
                 [&](SmallForm& f) {
                   request.path = f.text(kPaymentPath);
                   request.start = xb::ctod(f.text(kPaymentFrom));
                   request.end = xb::ctod(f.text(kPaymentTo));
                   request.payment = xb::ctod(f.text(kPaymentDate));
                   return DO_PAYLINK(request).has_value();
                 });
  form.run(hwnd);
}

CHEQUES5* CheqHist::SHOW_FLUJO() {
  const auto key = current();
  if (!key) return nullptr;
  CHEQUES5* flows = ui::open_kept_window<CHEQUES5>(kFlowsDialog, {}, hwnd, NEGOCIO, *key);
  // The history is held only if the flows window opened; CHEQUES5 releases it when destroyed.
  if (flows) EnableWindow(hwnd, FALSE);
  return flows;
}

CheqHist* open_CHEQHIST(HWND, const std::string& company, int mode) {
  return ui::open_kept_window<CheqHist>(kHistoryDialog, {}, company, mode);
}

// ---------------------------------------------------------------------------------------------
// CHEQUES4

CHEQUES4::CHEQUES4(HWND history, std::string company, ChequeKey key, xb::Date void_date)
    : NEGOCIO(data::company_key(company)), key_(std::move(key)), FECHA_A(void_date), V_PADRE(history) {}

CHEQUES4::~CHEQUES4() = default;

void CHEQUES4::BindControls() {
  wire_button(*this, buttons_, kVoid, [this] { ANULAR(); });
  wire_button(*this, buttons_, kLeave, [this] { TERMINAR(); });
}

void CHEQUES4::CONFIGBROW() {
  char size[16] = {};
  GetPrivateProfileStringA(kChequesIniSection, "FONT", "", size, sizeof size, kChequesIni);
  // A missing setting reads as an empty text, which atoi turns into 0.
  FONT_SIZE = std::atoi(size);
  SetWindowTextA(hwnd, ("Módulo de Anulación de Cheques. (#Cheque : " + key_.cheque + ")").c_str());
  void_ = std::make_unique<ChequeVoid>();
  const data::KeepArea keep;
  data::ScopedTable cheque(USE(nullptr, "ENC_CHEQ", "ENC_CHEQ"));
  data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  data::ScopedTable typists(USE(nullptr, "HECHOPOR", "HECHOPOR"));
  const std::string account = NEGOCIO + pad15(key_.banco) + pad15(key_.cuenta);
  // If the cheque is gone the window keeps its title and shows empty fields.
  if (!cheque->Seek(xb::Value(account + pad15(key_.cheque)))) return;
  const std::string typist = data::field_text(cheque, "HECHO_POR");
  set_text(hwnd, kBankCode, key_.banco);
  set_text(hwnd, kAccountCode, key_.cuenta);
  set_text(hwnd, kAmount, xb::alltrim(xb::transform(cheque->FieldGet("MONTO"), kBalancePicture)));
  set_text(hwnd, kSupplierCode, xb::rtrim(data::field_text(cheque, "PROVEEDOR")));
  set_text(hwnd, kPayee, xb::rtrim(data::field_text(cheque, "NOM_PROVEE")));
  set_text(hwnd, kTypistCode, xb::rtrim(typist));
  set_text(hwnd, kDescription, cheque->FieldGet("DESCRIP").text_or(""));
  // Each name is looked up separately, so a missing bank, account or typist leaves only its own
  // name blank.
  if (banks->Seek(xb::Value(NEGOCIO + pad15(key_.banco))))
    set_text(hwnd, kBankName, xb::rtrim(data::field_text(banks, "NOMBRE")));
  if (accounts->Seek(xb::Value(account))) {
    set_text(hwnd, kAccountName, xb::rtrim(data::field_text(accounts, "DESCRIP")));
    set_text(hwnd, kBalance, xb::alltrim(xb::transform(accounts->FieldGet("SALDO"), kBalancePicture)));
  }
  if (typists->Seek(xb::Value(NEGOCIO + xb::padr(typist, 2))))
    set_text(hwnd, kTypistName, xb::rtrim(data::field_text(typists, "NOMBRE")));
}

// The window closes only after the service has voided the cheque; a refusal leaves it open and
// returns false.
bool CHEQUES4::ANULAR() {
  if (!void_ || !void_->ANULAR(key_, FECHA_A)) return false;
  TERMINAR();
  return true;
}

std::optional<LRESULT> CHEQUES4::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == kMsgNoNotify) {
    // Makes the closing window enable the history without asking it to refresh.
    MENSAJE = 1;
    return 0;
  }
  return WDIAG::HandleMessage(msg, w, l);
}

void CHEQUES4::ONNCDESTROY() {
  // The void service is released before the history can take input again.
  void_.reset();
  // The history may have been closed first, so its handle is tested before it is used.
  if (V_PADRE && IsWindow(V_PADRE)) {
    EnableWindow(V_PADRE, TRUE);
    // Posted, so the history refreshes after this window has finished closing.
    if (!MENSAJE) PostMessageA(V_PADRE, kMsgHistoryRefresh, reinterpret_cast<WPARAM>(hwnd), 0);
  }
  // The size is padded to two columns, so 9 is stored as a blank and 9.
  WritePrivateProfileStringA(kChequesIniSection, "FONT", xb::padl(std::to_string(FONT_SIZE), 2).c_str(),
                             kChequesIni);
  WDIAG::ONNCDESTROY();
}

// ---------------------------------------------------------------------------------------------
// CHEQUES5

CHEQUES5::CHEQUES5(HWND history, std::string company, ChequeKey key)
    : NEGOCIO(data::company_key(company)), key_(std::move(key)), history_(history) {}

CHEQUES5::~CHEQUES5() = default;

void CHEQUES5::ABRIRBASES() {
  det_che3_ = Use("DET_CHE3", "DET_CHE3");
  flujos_ = Use("FLUJOS", "FLUJOS");
}

// IDCANCEL is also what Esc sends, so the key and the button both close the window.
void CHEQUES5::BindControls() { wire_button(*this, buttons_, IDCANCEL, [this] { TERMINAR(); }); }

void CHEQUES5::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  ui::grid::ColumnDesc description = field_column("FLUJO", 'C', 220, "Descripción");
  // Looks the flow up from the current line at the time of drawing. The code is padded to the four
  // columns of the FLUJOS key, and an unknown code gives an empty text.
  description.value = [this](dbf::Table*) {
    const std::string flow = xb::padr(data::field_text(det_che3_, "FLUJO"), 4);
    return xb::Value(flujos_->Seek(xb::Value(NEGOCIO + flow)) ? xb::rtrim(data::field_text(flujos_, "DESCRIP"))
                                                              : std::string());
  };
  // The field served to build the column; its text comes from the callback, so the name is
  // dropped.
  description.field.clear();
  grid_.Init(*this, kGrid, &det_che3_->table(),
             {field_column("FLUJO", 'C', 60, "Flujo"), description,
              field_column("DEBITO", 'N', 110, "Débito", "99,999,999,999.99"),
              field_column("CREDITO", 'N', 110, "Crédito", "99,999,999,999.99")},
             o);
}

void CHEQUES5::CONFIGBROW() {
  SetWindowTextA(hwnd, "Flujos de Caja");
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.orders = {{1, "DET_CHE3"}};
  // The full key of one cheque, so the list holds that cheque's lines and no others.
  args.first_key = xb::Value(NEGOCIO + pad15(key_.banco) + pad15(key_.cuenta) + pad15(key_.cheque));
  args.no_marks = true;
  args.no_search = true;
  browse_.BROWMARKS(grid_, det_che3_->table(), args);
  nMenuContext = 3691;
  REGISTER_METHOD("ADD_ITEM", [this] { ADD_ITEM(); });
  REGISTER_METHOD("MOD_ITEM", [this] { MOD_ITEM(); });
  REGISTER_METHOD("DEL_ITEM", [this] { DEL_ITEM(); });
}

void CHEQUES5::ONNCDESTROY() {
  // No refresh is posted, because the history shows none of the amounts edited here.
  if (history_ && IsWindow(history_)) EnableWindow(history_, TRUE);
  WDIAG::ONNCDESTROY();
}

void CHEQUES5::ADD_ITEM() { edit(true); }
void CHEQUES5::MOD_ITEM() {
  if (!det_che3_->Eof()) edit(false);
}

void CHEQUES5::edit(bool adding) {
  // The company's flows as the list shows them, with their codes.
  std::vector<std::string> codes;
  // Runs parallel to codes: entry i of one belongs to entry i of the other.
  std::vector<std::string> shown;
  {
    const data::KeepArea keep;
    data::ScopedTable flows(USE(nullptr, "FLUJOS", "FLUJOS"));
    for (flows->Seek(xb::Value(NEGOCIO), true); !flows->Eof(); flows->Skip()) {
      if (!data::key_starts_with(flows->table(), NEGOCIO)) break;
      codes.push_back(xb::rtrim(data::field_text(flows, "CODIGO")));
      shown.push_back(xb::rtrim(data::field_text(flows, "DESCRIP")) + " (" + codes.back() + ")");
    }
  }
  const std::string current = adding ? std::string() : xb::rtrim(data::field_text(det_che3_, "FLUJO"));
  std::vector<SmallForm::Field> fields;
  // A new line starts with nothing put in its amounts; an existing one shows its own, with
  // thousands separators that save_flow takes out again.
  if (!adding) {
    fields = {{kDebit, xb::alltrim(xb::transform(det_che3_->FieldGet("DEBITO"), kBalancePicture)), false},
              {kCredit, xb::alltrim(xb::transform(det_che3_->FieldGet("CREDITO"), kBalancePicture)), false}};
  }
  SmallForm form(
      kFlowDialog, fields,
      [&](SmallForm& f) {
        const LRESULT n = SendDlgItemMessageA(f.hwnd(), kFlowList, CB_GETCURSEL, 0, 0);
        // The list position is used as the index into codes, so the template's list must keep the
        // order of insertion and not sort. With nothing selected the position is -1 and the code
        // stays empty.
        const std::string flow = n >= 0 && std::size_t(n) < codes.size() ? codes[std::size_t(n)] : std::string();
        save_flow(adding, flow, f.text(kDebit), f.text(kCredit));
        return true;
      },
      [&](HWND h) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
          SendDlgItemMessageA(h, kFlowList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown[i].c_str()));
          if (codes[i] == current) SendDlgItemMessageA(h, kFlowList, CB_SETCURSEL, WPARAM(i), 0);
        }
      });
  form.run(hwnd);
}

// Writes one cash flow line, new or changed. The record's guard ends with the inner block, before
// the list is ordered again.
void CHEQUES5::save_flow(bool adding, const std::string& flow, const std::string& debit, const std::string& credit) {
  const auto amount = [](std::string typed) {
    // The commas must go because reading a number stops at the first one: "1,250.50" becomes
    // 1250.50, where it would otherwise give 1. Text without a number gives 0.
    typed.erase(std::remove(typed.begin(), typed.end(), ','), typed.end());
    return xb::val(typed).number_or(0);
  };
  {
    // Only one of the two is filled: the new record when adding, the lock on the existing one when
    // changing.
    std::optional<data::NewRecord> added;
    std::optional<data::RecordLock> locked;
    if (adding) {
      added.emplace(det_che3_);
      // These four fields form the key the window is scoped to; without them the new line would
      // not appear in its list.
      det_che3_->FieldPut("NEGOCIO", xb::Value(NEGOCIO));
      det_che3_->FieldPut("CHEQUE", xb::Value(key_.cheque));
      det_che3_->FieldPut("BANCO", xb::Value(key_.banco));
      det_che3_->FieldPut("CUENTA", xb::Value(key_.cuenta));
    } else {
      if (det_che3_->Eof()) return;
      locked.emplace(det_che3_);
    }
    // No choice in the list leaves the flow of an existing line as it was.
    if (!flow.empty()) det_che3_->FieldPut("FLUJO", xb::Value(flow));
    det_che3_->FieldPut("DEBITO", xb::Value(amount(debit)));
    det_che3_->FieldPut("CREDITO", xb::Value(amount(credit)));
  }
  browse_.ORDERSHOW();
}

void CHEQUES5::DEL_ITEM() {
  // The end of the table is tested first, so an empty list asks nothing.
  if (det_che3_->Eof() || !ask(hwnd, "Desea borrar el ítem?", "Advertencia")) return;
  {
    const data::RecordLock lock(det_che3_);
    det_che3_->Delete();
  }
  browse_.ORDERSHOW();
}

// ---------------------------------------------------------------------------------------------
// CHEQENTR

CHEQENTR::CHEQENTR(std::string company) : NEGOCIO(data::company_key(company)) {}

CHEQENTR::~CHEQENTR() = default;

void CHEQENTR::ABRIRBASES() { enc_cheq_ = Use("ENC_CHEQ", "ENC_CHE18"); }

void CHEQENTR::BindControls() {
  bank_tree_ = std::make_unique<ui::TREEVIEW>(this, kBankTree);
  masters::show_node_codes(*bank_tree_);
  bank_tree_->MULTIPLE = false;
  bank_tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) { choose_bank_node(node); };
  wire_button(*this, buttons_, kGlobal, [this] { show_all(); });
  wire_button(*this, buttons_, kByAccount, [this] { show_by_account(); });
  wire_button(*this, buttons_, kLeave, [this] { TERMINAR(); });
}

void CHEQENTR::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  grid_.Init(*this, kGrid, &enc_cheq_->table(),
             {field_column("NOM_PROVEE", 'C', 220, "Proveedor"),
              field_column("MONTO", 'N', 100, "Monto", "999,999,999.99"), field_column("FECHA", 'D', 70, "Fecha"),
              field_column("CHEQUE", 'C', 80, "#Cheque")},
             o);
}

void CHEQENTR::CONFIGBROW() {
  SetWindowTextA(hwnd, "Cheques Pendientes x Entregar");
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.orders = {{1, "ENC_CHE18"}, {3, "ENC_CHE17"}};
  // The "0 " after the company keeps the list to cheques not yet delivered; a stamped cheque
  // leaves it.
  args.first_key = xb::Value(NEGOCIO + "0 ");
  args.no_marks = true;
  browse_.BROWMARKS(grid_, enc_cheq_->table(), args);
  grid_.Double_Block = [this](std::uint32_t, int) { deliver_current(); };
  show_all();
}

std::optional<LRESULT> CHEQENTR::HandleMessage(UINT msg, WPARAM w, LPARAM l) { return WDIAG::HandleMessage(msg, w, l); }

// Switches both sortable columns together, the first and the third of the grid, so that sorting by
// either keeps to the layout of the scope in use.
void CHEQENTR::set_orders(bool by_account) {
  browse_.SET_INDEXCOL(1, by_account ? "ENC_CHE20" : "ENC_CHE18", 1);
  browse_.SET_INDEXCOL(2, by_account ? "ENC_CHE19" : "ENC_CHE17", 3);
  browse_.SETOBORDER(1, true);
}

// Drops the account choice and lists the whole company. The orders are set before the scope
// because the two layouts differ: here "0 " follows the company directly, and by account it comes
// after bank and account.
void CHEQENTR::show_all() {
  C_BANCO.clear();
  C_CUENTA.clear();
  set_orders(false);
  browse_.SET_SCOPE(xb::Value(NEGOCIO + "0 "), xb::Value(), true);
}

// Fills the bank tree and shows an empty list until an account is picked.
void CHEQENTR::show_by_account() {
  C_BANCO.clear();
  C_CUENTA.clear();
  masters::load_bank_nodes(*bank_tree_, NEGOCIO);
  bank_tree_->REFRESH();
  set_orders(true);
  browse_.SET_SCOPE(xb::Value(std::string(kNothing)), xb::Value(), true);
}

void CHEQENTR::choose_bank_node(const ui::TreeNode& node) {
  if (!node || node->IsRoot()) return;
  // Picking a bank without an account returns to the list of the whole company.
  if (!masters::is_account(node)) {
    show_all();
    return;
  }
  C_BANCO = masters::code_of(masters::parent_of(node));
  C_CUENTA = masters::code_of(node);
  set_orders(true);
  browse_.SET_SCOPE(xb::Value(NEGOCIO + pad15(C_BANCO) + pad15(C_CUENTA) + "0 "), xb::Value(), true);
}

// Records who took the chosen cheque. A caller that passes a name skips the form; otherwise a
// cancelled form returns false with nothing written.
bool CHEQENTR::deliver_current(const std::optional<std::string>& typed) {
  if (enc_cheq_->Eof() || !data::key_starts_with(enc_cheq_->table(), NEGOCIO)) return false;
  std::string name;
  if (typed) {
    name = *typed;
  } else {
    // Date and time are shown for information only. The stamp reads the clock again, so the stored
    // time can be later than the one shown.
    SmallForm form(kDeliveryDataDialog,
                   {{kDeliveryDate, xb::dtoc(XDATE()), true}, {kDeliveryTime, XTIME(), true}, {kDeliveryName, "", false}},
                   [&](SmallForm& f) {
                     name = f.text(kDeliveryName);
                     return true;
                   });
    if (!form.run(hwnd)) return false;
  }
  const std::uint32_t cheque = enc_cheq_->RecNo();
  // The row after the delivered one, where the list goes back once the cheque has left it.
  enc_cheq_->Skip();
  // For rows 7 and 12, delivering 7 gives 12; delivering the last row gives 0, as there is none to
  // return to.
  const std::uint32_t next = enc_cheq_->Eof() ? 0 : enc_cheq_->RecNo();
  // The table has to stand on the chosen cheque again, because stamp_delivery writes to the
  // current record.
  enc_cheq_->GoTo(cheque);
  stamp_delivery(enc_cheq_, name);
  browse_.ORDERSHOW(0, 0, next);
  return true;
}

CHEQENTR* open_CHEQENTR(HWND, const std::string& company) {
  return ui::open_kept_window<CHEQENTR>(kDeliveryDialog, {}, company);
}

}  // namespace cheques
