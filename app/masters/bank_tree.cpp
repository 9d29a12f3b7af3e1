/*
 * Shows a company's banks and their accounts as a two-level tree from which both are added,
 * changed and deleted. Each node carries its code in cargo 1 and its record number in cargo 2,
 * where 0 marks a blank node not saved yet. A bank is edited in a dialog that finishes within the
 * call, so its outcome is handled on the spot. An account gets a window of its own: the tree's
 * window is disabled meanwhile, and a message with the result and record number updates or removes
 * the node. The functions that load the tree and read its marks also serve other windows' trees.
 */
#include "app/masters/bank_tree.h"

#include <utility>
#include <vector>

#include "app/masters/bank_nodes.h"
#include "app/masters/currencies.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"
#include "app/masters/master_tree.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/ui/button_binding.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kDialog[] = "MANT_BAN";
constexpr char kBankDialog[] = "EDIT_BANCO";
constexpr char kAccountDialog[] = "E_CUENTA";
constexpr char kPaymentDialog[] = "ARCH_ELEC";

std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }


// "Archivo Electrónico" over the payment values; they change only with its "Aceptar".
void edit_payment(PaymentFile& payment) {
  // The first function fills the dialog and the second reads it back on acceptance. Both work on
  // the caller's values by reference, so nothing is written to a table here.
  run_edit_dialog(kPaymentDialog, {
      [&](HWND h) {
        set_item_checked(h, E_CUENTA::kAuthorised, payment.pago_elect);
        // The four format buttons have consecutive ids, so pago_form 2 checks kNoFormat + 2. It
        // has to lie between 0 and 3; without authorisation the first button is shown whatever is
        // stored.
        const int radio = E_CUENTA::kNoFormat + (payment.pago_elect ? payment.pago_form : 0);
        CheckRadioButton(h, E_CUENTA::kNoFormat, E_CUENTA::kNoFormat + 3, radio);
        set_item_text(h, E_CUENTA::kPrefix, payment.prefijo);
        set_item_text(h, E_CUENTA::kBcrCurrency, payment.mon_bcr);
        set_item_text(h, E_CUENTA::kPlan, payment.n_plan);
        // str pads to ten places, so 42 comes out with eight leading blanks and alltrim leaves
        // "42".
        set_item_text(h, E_CUENTA::kSequence, xb::alltrim(xb::str(payment.consecut, 10, 0)));
        set_item_text(h, E_CUENTA::kBusiness, payment.n_negocio);
      },
      [&](HWND h) {
        payment.pago_elect = item_checked(h, E_CUENTA::kAuthorised);
        if (!payment.pago_elect) {
          // Without authorisation the format is reset, even if another button was checked.
          payment.pago_form = 0;
        } else {
          // If none of the four buttons is checked, pago_form keeps its earlier value.
          for (int n = 0; n < 4; ++n)
            if (item_checked(h, E_CUENTA::kNoFormat + n)) payment.pago_form = n;
        }
        payment.prefijo = xb::alltrim(item_text(h, E_CUENTA::kPrefix));
        payment.mon_bcr = xb::alltrim(item_text(h, E_CUENTA::kBcrCurrency));
        payment.n_plan = xb::alltrim(item_text(h, E_CUENTA::kPlan));
        payment.consecut = xb::val(item_text(h, E_CUENTA::kSequence)).number();
        payment.n_negocio = xb::alltrim(item_text(h, E_CUENTA::kBusiness));
        return true;
      }});
}

}  // namespace

void show_node_codes(ui::TREEVIEW& tree) {
  tree.S_CARGO = true;
  tree.P_CARGO = "XXXXXXXXXXXXXXX";
  tree.J_CARGO = 0;
  tree.M_CARGO = 13;
}

void mark_accounts_only(ui::TREEVIEW& tree) {
  show_node_codes(tree);
  tree.MULTIPLE = true;
  tree.ONLY_LEAFS = true;
}

std::vector<std::pair<std::string, std::string>> marked_accounts(ui::TREEVIEW& tree) {
  std::vector<std::pair<std::string, std::string>> marked;
  // Accounts are looked for on the second level alone, so a mark on a bank does not get into the
  // result.
  for (const ui::TreeNode& bank : tree.GetRoot()->Children())
    for (const ui::TreeNode& account : bank->Children())
      if (account->TreeItem().Marked()) marked.emplace_back(code_of(bank), code_of(account));
  return marked;
}

bool is_bank(const ui::TreeNode& n) { return first_level(n); }
bool is_account(const ui::TreeNode& n) { return second_level(n); }

// Builds the tree with one walk over the banks and, inside it, one over each bank's accounts. The
// left-out account is matched by bank and account together, since the same account code may occur
// under another bank; skip_bank without skip_account leaves nothing out.
void load_bank_nodes(ui::TREEVIEW& tree, const std::string& company_code, const std::string& skip_bank,
                     const std::string& skip_account) {
  tree.GetRoot()->Kill();
  data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  dbf::Table& b = banks->table();
  dbf::Table& a = accounts->table();
  const std::string company = data::company_key(company_code);
  data::walk_key_prefix(b, company, [&] {
    const bool skipping_here = !skip_account.empty() && text(b, "CODIGO") == xb::rtrim(skip_bank);
    const ui::TreeNode bank =
        tree.GetRoot()->AddLastChild(master_item(text(b, "NOMBRE"), text(b, "CODIGO"), b.recno()));
    // CODIGO goes into the key at its full width. Trimmed, bank "1" would also match the accounts
    // of bank "10".
    data::walk_key_prefix(a, company + b.get("CODIGO").text_or(""), [&] {
      if (!(skipping_here && text(a, "CUENTA") == xb::rtrim(skip_account)))
        bank->AddLastChild(master_item(text(a, "DESCRIP"), text(a, "CUENTA"), a.recno()));
      return true;
    });
    // The sort starts from a first child, so there has to be one. A bank left empty is removed
    // just when it is the bank of the left-out account; other banks without accounts stay, so that
    // accounts can be added to them.
    if (bank->IsParent()) {
      bank->GetFirstChild()->SORT(2, true);
    } else if (skipping_here) {
      bank->Kill();
    }
    return true;
  });
  if (tree.GetRoot()->IsParent()) tree.GetRoot()->GetFirstChild()->SORT(2, true);
  tree.EXPAND(2);
}

MANT_BAN::MANT_BAN(std::string company) : company_(std::move(company)) {}

MANT_BAN::~MANT_BAN() = default;

void MANT_BAN::BindControls() {
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  show_node_codes(*tree_);
  tree_->MULTIPLE = false;
  tree_->F_Cursor = true;
  define_master_menu(*tree_);
  // With no current node the root stands in, so the add command then creates a bank.
  tree_->ADD_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& n) { add_on(n ? n : tree_->GetRoot()); };
  tree_->MOD_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& n) { modify(n); };
  tree_->DEL_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& n) { remove(n); };
}

void MANT_BAN::CONFIGBROW() {
  SetWindowTextA(hwnd, "Mantenimiento de Entida y Cuentas.");
  load_tree();
}

void MANT_BAN::load_tree() {
  load_bank_nodes(*tree_, company_);
  tree_->REFRESH();
}

// Adding on the root makes a bank and adding on a bank makes an account; accounts take no
// children. In both cases a blank node with record number 0 is put in the tree first and filled or
// removed later.
void MANT_BAN::add_on(const ui::TreeNode& node) {
  if (!node || is_account(node)) return;
  if (node->IsRoot()) {
    const ui::TreeNode blank = node->AddFirstChild(master_item("", "", 0));
    tree_->REFRESH();
    // edit_bank returns when its dialog is done, so a cancelled bank can be removed at once. The
    // blank account below has to wait for account_closed.
    if (!edit_bank(blank)) blank->Kill();
    tree_->REFRESH();
  } else {
    const ui::TreeNode blank = node->AddLastChild(master_item("", "", 0));
    // A closed bank is opened so that the new blank line can be seen.
    if (!node->IsOpened()) node->ToggleOpened();
    tree_->REFRESH();
    open_account_window(blank, E_CUENTA::kAddAccount, 0, recno_of(node));
  }
}

void MANT_BAN::modify(const ui::TreeNode& node) {
  if (is_bank(node)) {
    edit_bank(node);
    tree_->REFRESH();
  }
  // The account window needs two record numbers: the account's own and that of its bank, taken
  // from the parent node.
  if (is_account(node)) open_account_window(node, E_CUENTA::kEditAccount, recno_of(node), recno_of(parent_of(node)));
}

void MANT_BAN::remove(const ui::TreeNode& node) {
  if (!is_bank(node) && !is_account(node)) return;
  if (ui::XMESSAGE_BOX(hwnd, "Desea borrar el item seleecionado : " + node->TreeItem().GetText(), "Advertencia",
                       MB_OKCANCEL | MB_ICONWARNING) != IDOK)
    return;
  // Both deletions go by code, not by record number. An account code needs its bank's code beside
  // it.
  const bool done = is_bank(node) ? DELETE_BANK(company_, code_of(node))
                                  : DELETE_ACCOUNT(company_, code_of(parent_of(node)), code_of(node));
  // If the deletion is refused, the node stays in the tree.
  if (done) node->Kill();
  tree_->REFRESH();
}

// Edits an existing bank or fills in a blank node, told apart by the record number: 0 means a new
// bank, for which the table is not read and SAVE_BANK gets 0. Returns what the dialog reports,
// which add_on uses to drop an unsaved node.
bool MANT_BAN::edit_bank(const ui::TreeNode& node) {
  const std::uint32_t recno = recno_of(node);
  return run_edit_dialog(kBankDialog, {
      [&](HWND h) {
        set_item_text(h, kBankCode, code_of(node));
        set_item_text(h, kBankName, node->TreeItem().GetText());
        if (!recno) return;
        data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
        dbf::Table& t = banks->table();
        t.go_to(recno);
        set_item_text(h, kBankPlan, text(t, "N_PLAN"));
        set_item_text(h, kBankSequence, xb::alltrim(xb::str(t.get("CONSECUT").number(), 10, 0)));
        set_item_text(h, kBankOfficer, text(t, "CED_FUNC"));
      },
      [&](HWND h) {
        const BankForm form{item_text(h, kBankCode), item_text(h, kBankName), item_text(h, kBankPlan),
                            item_text(h, kBankSequence), item_text(h, kBankOfficer)};
        const std::uint32_t saved = SAVE_BANK(company_, form, recno);
        // A save that gives 0 was refused; the node is then left as it was.
        if (!saved) return false;
        node->TreeItem().SetText(xb::alltrim(form.nombre));
        // The node is updated from the typed form without reading the row again, so the code is
        // trimmed and upper-cased here: " bn1 " becomes "BN1".
        node->TreeItem().SetCargo(xb::Value(xb::upper(xb::alltrim(form.codigo))), 1);
        // With a record number in place, the node no longer counts as blank.
        node->TreeItem().SetCargo(xb::Value(double(saved)), 2);
        // Sorted last, once the new code is in the cargo, to bring the bank to its place among the
        // others.
        node->SORT(2, true);
        return true;
      }});
}

void MANT_BAN::open_account_window(const ui::TreeNode& item, int mode, std::uint32_t account, std::uint32_t bank) {
  EnableWindow(hwnd, FALSE);
  // Set before the window is opened, so that a report sent by message already finds its node.
  account_item_ = item;
  const E_CUENTA* window = open_E_CUENTA({mode, account, bank, company_, hwnd});
  account_window_ = window ? window->hwnd : nullptr;
  // A window that did not open is treated as closed without a save. Otherwise this window would
  // stay disabled and a blank node would remain.
  if (!window) account_closed(mode == E_CUENTA::kAddAccount ? kAddCancelled : kNothingDone, account);
}

std::optional<LRESULT> MANT_BAN::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg != kMsgAccountClosed) return std::nullopt;
  // The sender packs the result into wParam and the record number into lParam.
  account_closed(int(w), std::uint32_t(l));
  return 0;
}

void MANT_BAN::account_closed(int result, std::uint32_t recno) {
  // The node is taken out of the member at once, so a second call finds none and does no more than
  // refresh and enable the window.
  const ui::TreeNode item = std::exchange(account_item_, nullptr);
  account_window_ = nullptr;
  if (item && (result == kAccountAdded || result == kAccountChanged)) {
    // The row is read again, so the node shows what was stored rather than what was typed.
    data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
    dbf::Table& t = accounts->table();
    t.go_to(recno);
    if (!t.eof()) {
      item->TreeItem().SetText(text(t, "DESCRIP"));
      item->TreeItem().SetCargo(xb::Value(text(t, "CUENTA")), 1);
      item->TreeItem().SetCargo(xb::Value(double(recno)), 2);
    }
  }
  // The record number is tested too, so that a node standing for a saved account is not removed.
  if (item && result == kAddCancelled && !recno_of(item)) item->Kill();
  tree_->REFRESH();
  // Enabled before it is brought to the top, as a disabled window cannot take the user's input.
  EnableWindow(hwnd, TRUE);
  BringWindowToTop(hwnd);
}

E_CUENTA::E_CUENTA(Args args) : args_(std::move(args)) {}

void E_CUENTA::BindControls() {
  ui::bind_button(*this, accept_, IDOK, &E_CUENTA::SAVE);
  ui::bind_button(*this, cancel_, IDCANCEL, [this] { TERMINAR(); });
  // The dialog changes payment_, this window's own copy. It is stored with the account on SAVE,
  // and cancelling the account window drops it.
  ui::bind_button(*this, payment_button_, kPayment, [this] { edit_payment(payment_); });
}

void E_CUENTA::CONFIGBROW() {
  {
    data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
    dbf::Table& b = banks->table();
    // The caller gives the bank by record number, while SAVE_ACCOUNT wants its code. If the record
    // is gone, bank_ keeps the value it had.
    b.go_to(args_.bank);
    if (!b.eof()) bank_ = text(b, "CODIGO");
  }
  const std::string company = data::company_key(args_.company);
  const std::vector<ComboEntry> cheque_serials = combo_entries("SERIALES", "SERIAL3", company + "04", "DESCRIP", "CODIGO");
  const std::vector<ComboEntry> book_serials = combo_entries("SERIALES", "SERIAL3", company + "07", "DESCRIP", "CODIGO");
  const std::vector<ComboEntry> links = combo_entries("LIGAS", "LIGA3", company + "04", "DESCRIP", "CODIGO");
  // Each row ties a combo to its list and to the AccountForm member it edits. The loop below and
  // the one in SAVE both go through this table, so a new combo needs a row here and no code of its
  // own there.
  combos_ = {
      {kCurrency, company_currencies(args_.company), &AccountForm::moneda},
      {kIssuedSerial, cheque_serials, &AccountForm::serial_imp},
      {kPendingSerial, cheque_serials, &AccountForm::serial},
      {kBookSerial, book_serials, &AccountForm::serlib_imp},
      {kPendingBookSerial, book_serials, &AccountForm::serial_lib},
      {kReconciliationSerial, book_serials, &AccountForm::serial_con},
      {kPrinter, combo_entries("PREDET_P", "PREDET_P", company, "DESCRIP", "CODIGO"), &AccountForm::predet_p},
      {kCreditLink, links, &AccountForm::asiento1},
      {kDebitLink, links, &AccountForm::asiento2},
      {kCreditLink2, links, &AccountForm::asiento3},
      {kDebitLink2, links, &AccountForm::asiento4},
      {kGroup, combo_entries("GR_C_LIB", "GR_C_LIB", company, "DESCRIP", "CODIGO"), &AccountForm::cod_gr_cub},
  };
  const bool editing = args_.mode == kEditAccount;
  shown_ = editing ? account_form(args_.account) : AccountForm{};
  // Copied from the form just loaded, so an account saved without opening the payment dialog keeps
  // its payment values.
  payment_ = shown_.payment;
  for (const Combo& c : combos_) {
    fill_combo(GetDlgItem(hwnd, c.id), c.list);
    // A member without a value is looked up as an empty code.
    select_combo_code(GetDlgItem(hwnd, c.id), c.list, (shown_.*c.value).value_or(""));
  }
  if (!editing) {
    // A new account starts with the first currency of the list. This comes after the loop, whose
    // own selection by code would otherwise replace it.
    SendDlgItemMessageA(hwnd, kCurrency, CB_SETCURSEL, 0, 0);
    return;
  }
  set_item_text(hwnd, kAccountCode, shown_.cuenta);
  set_item_text(hwnd, kAccountName, shown_.descrip);
  set_item_text(hwnd, kAccountNumber, shown_.num_cuenta);
  set_item_text(hwnd, kBalance, shown_.saldo);
  set_item_text(hwnd, kOverdraft, shown_.sobregiro);
  set_item_checked(hwnd, kDetail, shown_.detalle);
  set_item_checked(hwnd, kNoCheque, shown_.nprint_chk);
  set_item_checked(hwnd, kDouble, shown_.doble_cont);
  set_item_checked(hwnd, kVoucher, shown_.print_comp);
}

bool E_CUENTA::SAVE() {
  const bool editing = args_.mode == kEditAccount;
  AccountForm f;
  f.cuenta = item_text(hwnd, kAccountCode);
  f.descrip = item_text(hwnd, kAccountName);
  f.num_cuenta = item_text(hwnd, kAccountNumber);
  f.saldo = item_text(hwnd, kBalance);
  f.sobregiro = item_text(hwnd, kOverdraft);
  // The balance as it was loaded goes along with the one in the field; a new account has no
  // earlier balance to give.
  if (editing) f.saldo_shown = shown_.saldo;
  for (const Combo& c : combos_) {
    const std::string code = combo_code(GetDlgItem(hwnd, c.id), c.list);
    // A combo with no code chosen leaves its member unset instead of storing an empty text.
    if (!code.empty()) f.*c.value = code;
  }
  f.detalle = item_checked(hwnd, kDetail);
  f.nprint_chk = item_checked(hwnd, kNoCheque);
  f.doble_cont = item_checked(hwnd, kDouble);
  f.print_comp = item_checked(hwnd, kVoucher);
  f.payment = payment_;
  // Record number 0 asks for a new account; otherwise the row being edited is named.
  const std::uint32_t saved = SAVE_ACCOUNT(args_.company, bank_, f, editing ? args_.account : 0);
  if (!saved) return false;
  // Both members are set before TERMINAR, because ONNCDESTROY reads them to tell the owner what
  // happened.
  saved_ = saved;
  result_ = editing ? kAccountChanged : kAccountAdded;
  TERMINAR();
  return true;
}

void E_CUENTA::ONNCDESTROY() {
  // The members are still read after the base call, so the object has to outlive it.
  WDIAG::ONNCDESTROY();
  // However the window closes, its owner hears of it and is usable again.
  if (!IsWindow(args_.owner)) return;
  int result = result_;
  // Adding without a save gets its own result, which lets the owner remove its blank node.
  if (result == kNothingDone && args_.mode == kAddAccount) result = kAddCancelled;
  // Editing record 12 and cancelling reports kNothingDone with 12; an add saved as record 40
  // reports kAccountAdded with 40; a cancelled add reports 0.
  const std::uint32_t recno = saved_ ? saved_ : args_.account;
  // SendMessage waits for the owner, so the tree is up to date and enabled again when this
  // returns.
  SendMessageA(args_.owner, kMsgAccountClosed, WPARAM(result), LPARAM(recno));
}

E_CUENTA* open_E_CUENTA(const E_CUENTA::Args& args) { return open_window<E_CUENTA>(kAccountDialog, args); }

MANT_BAN* open_MANT_BAN(HWND, const std::string& company) { return open_window<MANT_BAN>(kDialog, company); }

}  // namespace masters
