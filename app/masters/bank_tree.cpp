#include "app/masters/bank_tree.h"

#include <vector>

#include "app/masters/bank_nodes.h"
#include "app/masters/currencies.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"
#include "app/masters/master_tree.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kDialog[] = "MANT_BAN";
constexpr char kBankDialog[] = "EDIT_BANCO";
constexpr char kAccountDialog[] = "EDIT_CUENTA";
constexpr char kPaymentDialog[] = "ARCH_ELEC";

std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }


// "Archivo Electrónico" over the payment values; they change only with its "Aceptar".
void edit_payment(PaymentFile& payment) {
  run_edit_dialog(kPaymentDialog, {
      [&](HWND h) {
        set_item_checked(h, MANT_BAN::kAuthorised, payment.pago_elect);
        const int radio = MANT_BAN::kNoFormat + (payment.pago_elect ? payment.pago_form : 0);
        CheckRadioButton(h, MANT_BAN::kNoFormat, MANT_BAN::kNoFormat + 3, radio);
        set_item_text(h, MANT_BAN::kPrefix, payment.prefijo);
        set_item_text(h, MANT_BAN::kBcrCurrency, payment.mon_bcr);
        set_item_text(h, MANT_BAN::kPlan, payment.n_plan);
        set_item_text(h, MANT_BAN::kSequence, xb::alltrim(xb::str(payment.consecut, 10, 0)));
        set_item_text(h, MANT_BAN::kBusiness, payment.n_negocio);
      },
      [&](HWND h) {
        payment.pago_elect = item_checked(h, MANT_BAN::kAuthorised);
        if (!payment.pago_elect) {
          payment.pago_form = 0;
        } else {
          for (int n = 0; n < 4; ++n)
            if (item_checked(h, MANT_BAN::kNoFormat + n)) payment.pago_form = n;
        }
        payment.prefijo = xb::alltrim(item_text(h, MANT_BAN::kPrefix));
        payment.mon_bcr = xb::alltrim(item_text(h, MANT_BAN::kBcrCurrency));
        payment.n_plan = xb::alltrim(item_text(h, MANT_BAN::kPlan));
        payment.consecut = xb::val(item_text(h, MANT_BAN::kSequence)).number();
        payment.n_negocio = xb::alltrim(item_text(h, MANT_BAN::kBusiness));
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

bool is_bank(const ui::TreeNode& n) { return first_level(n); }
bool is_account(const ui::TreeNode& n) { return second_level(n); }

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
    data::walk_key_prefix(a, company + b.get("CODIGO").text_or(""), [&] {
      if (!(skipping_here && text(a, "CUENTA") == xb::rtrim(skip_account)))
        bank->AddLastChild(master_item(text(a, "DESCRIP"), text(a, "CUENTA"), a.recno()));
      return true;
    });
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

void MANT_BAN::add_on(const ui::TreeNode& node) {
  if (!node || is_account(node)) return;
  if (node->IsRoot()) {
    const ui::TreeNode blank = node->AddFirstChild(master_item("", "", 0));
    tree_->REFRESH();
    if (!edit_bank(blank)) blank->Kill();
  } else {
    const ui::TreeNode blank = node->AddLastChild(master_item("", "", 0));
    if (!node->IsOpened()) node->ToggleOpened();
    tree_->REFRESH();
    if (!edit_account(blank, code_of(node))) blank->Kill();
  }
  tree_->REFRESH();
}

void MANT_BAN::modify(const ui::TreeNode& node) {
  if (is_bank(node)) edit_bank(node);
  if (is_account(node)) edit_account(node, code_of(parent_of(node)));
  tree_->REFRESH();
}

void MANT_BAN::remove(const ui::TreeNode& node) {
  if (!is_bank(node) && !is_account(node)) return;
  if (ui::XMESSAGE_BOX(hwnd, "Desea borrar el item seleecionado : " + node->TreeItem().GetText(), "Advertencia",
                       MB_OKCANCEL | MB_ICONWARNING) != IDOK)
    return;
  const bool done = is_bank(node) ? DELETE_BANK(company_, code_of(node))
                                  : DELETE_ACCOUNT(company_, code_of(parent_of(node)), code_of(node));
  if (done) node->Kill();
  tree_->REFRESH();
}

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
        if (!saved) return false;
        node->TreeItem().SetText(xb::alltrim(form.nombre));
        node->TreeItem().SetCargo(xb::Value(xb::upper(xb::alltrim(form.codigo))), 1);
        node->TreeItem().SetCargo(xb::Value(double(saved)), 2);
        node->SORT(2, true);
        return true;
      }});
}

bool MANT_BAN::edit_account(const ui::TreeNode& node, const std::string& bank) {
  const std::uint32_t recno = recno_of(node);
  const std::string company = data::company_key(company_);
  const std::vector<ComboEntry> currencies = company_currencies(company_);
  const std::vector<ComboEntry> cheque_serials = combo_entries("SERIALES", "SERIAL3", company + "04", "DESCRIP", "CODIGO");
  const std::vector<ComboEntry> book_serials = combo_entries("SERIALES", "SERIAL3", company + "07", "DESCRIP", "CODIGO");
  const std::vector<ComboEntry> printers = combo_entries("PREDET_P", "PREDET_P", company, "DESCRIP", "CODIGO");
  const std::vector<ComboEntry> links = combo_entries("LIGAS", "LIGA3", company + "04", "DESCRIP", "CODIGO");
  const std::vector<ComboEntry> groups = combo_entries("GR_C_LIB", "GR_C_LIB", company, "DESCRIP", "CODIGO");
  struct Combo {
    int id;
    const std::vector<ComboEntry>* list;
    std::optional<std::string> AccountForm::*value;
  };
  const Combo combos[] = {
      {kCurrency, &currencies, &AccountForm::moneda},          {kIssuedSerial, &cheque_serials, &AccountForm::serial_imp},
      {kPendingSerial, &cheque_serials, &AccountForm::serial}, {kBookSerial, &book_serials, &AccountForm::serlib_imp},
      {kPendingBookSerial, &book_serials, &AccountForm::serial_lib},
      {kReconciliationSerial, &book_serials, &AccountForm::serial_con},
      {kPrinter, &printers, &AccountForm::predet_p},           {kCreditLink, &links, &AccountForm::asiento1},
      {kDebitLink, &links, &AccountForm::asiento2},            {kCreditLink2, &links, &AccountForm::asiento3},
      {kDebitLink2, &links, &AccountForm::asiento4},           {kGroup, &groups, &AccountForm::cod_gr_cub},
  };
  AccountForm shown = recno ? account_form(recno) : AccountForm{};
  PaymentFile payment = shown.payment;
  return run_edit_dialog(kAccountDialog, {
      [&](HWND h) {
        for (const Combo& c : combos) {
          fill_combo(GetDlgItem(h, c.id), *c.list);
          select_combo_code(GetDlgItem(h, c.id), *c.list, (shown.*c.value).value_or(""));
        }
        if (!recno) {
          SendDlgItemMessageA(h, kCurrency, CB_SETCURSEL, 0, 0);
          return;
        }
        set_item_text(h, kAccountCode, shown.cuenta);
        set_item_text(h, kAccountName, shown.descrip);
        set_item_text(h, kAccountNumber, shown.num_cuenta);
        set_item_text(h, kBalance, shown.saldo);
        set_item_text(h, kOverdraft, shown.sobregiro);
        set_item_checked(h, kDetail, shown.detalle);
        set_item_checked(h, kNoCheque, shown.nprint_chk);
        set_item_checked(h, kDouble, shown.doble_cont);
        set_item_checked(h, kVoucher, shown.print_comp);
      },
      [&](HWND h) {
        AccountForm f;
        f.cuenta = item_text(h, kAccountCode);
        f.descrip = item_text(h, kAccountName);
        f.num_cuenta = item_text(h, kAccountNumber);
        f.saldo = item_text(h, kBalance);
        f.sobregiro = item_text(h, kOverdraft);
        if (recno) f.saldo_shown = shown.saldo;
        for (const Combo& c : combos) {
          const std::string code = combo_code(GetDlgItem(h, c.id), *c.list);
          if (!code.empty()) f.*c.value = code;
        }
        f.detalle = item_checked(h, kDetail);
        f.nprint_chk = item_checked(h, kNoCheque);
        f.doble_cont = item_checked(h, kDouble);
        f.print_comp = item_checked(h, kVoucher);
        f.payment = payment;
        const std::uint32_t saved = SAVE_ACCOUNT(company_, bank, f, recno);
        if (!saved) return false;
        node->TreeItem().SetText(xb::alltrim(f.descrip));
        node->TreeItem().SetCargo(xb::Value(xb::upper(xb::alltrim(f.cuenta))), 1);
        node->TreeItem().SetCargo(xb::Value(double(saved)), 2);
        return true;
      },
      [&](HWND, int id, int code) {
        if (id == kPayment && code == BN_CLICKED) edit_payment(payment);
      }});
}


MANT_BAN* open_MANT_BAN(HWND, const std::string& company) { return open_window<MANT_BAN>(kDialog, company); }

}  // namespace masters
