// The bank and account tree and its account window, driven as a user does.

#include "app/masters/bank_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "app/masters/master_tree.h"
#include "core/data/company.h"
#include "tests/app/masters/picker_parent.h"
#include "tests/app/masters/window_fixture.h"

namespace {

using masters::E_CUENTA;
using masters::MANT_BAN;
using masters_test::add;
using masters_test::deleted;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;

// Each test starts from two banks of the company, one with an account, plus a bank of another
// company and a single currency. A tree test opens the window with open(), drives it through
// add_on, modify or remove, ends the account window with close() and compares items() with the
// expected lines. The test of the owner's notice opens the account window directly, without a
// tree.
class BankTreeTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    MastersWindowTest::SetUp();
    // The banks go in as Nacional then Central, by code as well, while the tests expect Central
    // first, so neither record order nor code order would satisfy them. Only B1 gets an account;
    // adds go to the empty B2.
    b1_ = add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "B1"}, {"NOMBRE", "Banco Nacional"}});
    b2_ = add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "B2"}, {"NOMBRE", "Banco Central"}});
    // Must never show in the tree: no expected list contains "Otro".
    add("ENTIDA", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "B9"}, {"NOMBRE", "Otro"}});
    account_ = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"CUENTA", "C1"}, {"DESCRIP", "Corriente"}});
    // The only currency on file, so an account saved without choosing one can only get "01".
    add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", "01"}, {"DESCRIP", "COLONES"}});
  }
  // Each item's text, indented by level.
  static std::vector<std::string> items(MANT_BAN& w) {
    // Walks two levels, banks and their accounts. Texts are not trimmed, so a blank account item
    // comes out as blanks only.
    std::vector<std::string> out;
    for (const ui::TreeNode& bank : w.tree().GetRoot()->Children()) {
      out.push_back(bank->TreeItem().GetText());
      for (const ui::TreeNode& account : bank->Children()) out.push_back("  " + account->TreeItem().GetText());
    }
    return out;
  }
  // First bank with exactly this text, null when there is none; the same holds for account()
  // below, which looks under every bank.
  static ui::TreeNode bank(MANT_BAN& w, const std::string& text) {
    for (const ui::TreeNode& b : w.tree().GetRoot()->Children())
      if (b->TreeItem().GetText() == text) return b;
    return nullptr;
  }
  static ui::TreeNode account(MANT_BAN& w, const std::string& text) {
    for (const ui::TreeNode& b : w.tree().GetRoot()->Children())
      for (const ui::TreeNode& a : b->Children())
        if (a->TreeItem().GetText() == text) return a;
    return nullptr;
  }
  // tree_ stays null in a test that never calls open(), hence the check before asking it for an
  // account window.
  void TearDown() override {
    // The account window goes before the tree it was opened over, as the user has to close it.
    if (tree_ && tree_->account_window()) close(tree_->account_window(), Close::Cancel);
    MastersWindowTest::TearDown();
  }
  // Keeps the window in tree_, which account_window() and TearDown read; a tree opened another way
  // would escape both.
  MANT_BAN* open() { return tree_ = opened(masters::open_MANT_BAN(nullptr, kCompany)); }
  // The account window the tree opened, with its caption.
  HWND account_window() const {
    HWND h = tree_ ? tree_->account_window() : nullptr;
    if (h) {
      EXPECT_EQ(wb::window_text(h), "Información de la Cuenta Bancaria");
    }
    return h;
  }
  // The ways a user closes the account window; Aceptar may be refused and leave it open.
  enum class Close { Accept, Cancel, CloseBox, Destroyed };
  // Accept and Cancel send the button's command, CloseBox the system close command, and Destroyed
  // ends the window without any of these.
  static void close(HWND h, Close how) {
    const auto press = [&](int id) { SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(h, id))); };
    switch (how) {
      case Close::Accept: press(IDOK); break;
      case Close::Cancel: press(IDCANCEL); break;
      case Close::CloseBox: SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0); break;
      case Close::Destroyed: DestroyWindow(h); break;
    }
    // Only a refusable Accept is not waited for; its callers check for themselves whether the
    // window is still there.
    if (how != Close::Accept) {
      EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
    }
    // Handles what is still queued after the close, so that callers see the owner's final state.
    drain();
  }
  MANT_BAN* tree_ = nullptr;
  // Record numbers of the rows added in SetUp; 0 stands for no record.
  std::uint32_t account_ = 0, b1_ = 0, b2_ = 0;
};

TEST_F(BankTreeTest, TheTreeShowsTheCompanysBanksAndAccounts) {
  MANT_BAN* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wb::window_text(w->hwnd), "Mantenimiento de Entida y Cuentas.");
  EXPECT_EQ(items(*w), (std::vector<std::string>{"Banco Central", "Banco Nacional", "  Corriente"}));
}

TEST_F(BankTreeTest, CancellingTheBankDialogAfterAddLeavesNoBlankItem) {
  MANT_BAN* w = open();
  ASSERT_NE(w, nullptr);
  bool seen = false;
  // Set up before add_on, because the bank dialog is modal and the call returns only after it
  // closes. Returning false means the dialog is not there yet.
  testsupport::ModalScript script([&] {
    HWND h = dialog("Datos del Banco");
    if (!h) return false;
    seen = true;
    SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  w->add_on(w->tree().GetRoot());
  // Without this the list check would also pass if no dialog had ever opened.
  EXPECT_TRUE(seen);
  EXPECT_EQ(items(*w), (std::vector<std::string>{"Banco Central", "Banco Nacional", "  Corriente"}));
}

TEST_F(BankTreeTest, TheAccountWindowKeepsTheTreeDisabledUntilItClosesEveryWay) {
  MANT_BAN* w = open();
  ASSERT_NE(w, nullptr);
  // The cases run on one tree without a reset, so their order matters: "Ahorros", added by the
  // sixth, is still listed in the seventh.
  const std::vector<std::string> before{"Banco Central", "Banco Nacional", "  Corriente"};
  struct Case {
    const char* name;
    bool adding;  // "Agregar..." on "Banco Central", else "Modificar..." on "Corriente"
    std::vector<std::pair<int, std::string>> typed;
    Close how;
    std::vector<std::string> items;  // the tree after the window closed
  } const cases[] = {
      {"an add cancelled", true, {{E_CUENTA::kAccountCode, "C7"}}, Close::Cancel, before},
      {"an add closed by the close box", true, {{E_CUENTA::kAccountCode, "C7"}}, Close::CloseBox, before},
      {"an add ended unasked", true, {}, Close::Destroyed, before},
      {"a change cancelled", false, {{E_CUENTA::kAccountName, "Otra"}}, Close::Cancel, before},
      {"a change closed by the close box", false, {{E_CUENTA::kAccountName, "Otra"}}, Close::CloseBox, before},
      {"an add accepted", true, {{E_CUENTA::kAccountCode, "C7"}, {E_CUENTA::kAccountName, "Ahorros"}}, Close::Accept,
       {"Banco Central", "  Ahorros", "Banco Nacional", "  Corriente"}},
      {"a change accepted", false, {{E_CUENTA::kAccountName, "Corriente colones"}}, Close::Accept,
       {"Banco Central", "  Ahorros", "Banco Nacional", "  Corriente colones"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> shown = items(*w);
    if (c.adding) {
      w->add_on(bank(*w, "Banco Central"));
    } else {
      // The last bank is "Banco Nacional" in every case, and its first child is the account
      // "Corriente".
      w->modify(w->tree().GetRoot()->Children().back()->GetFirstChild());
    }
    HWND h = account_window();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(IsWindowEnabled(w->hwnd));
    // While an add is open the tree holds one extra item. From three lines it grows to four, with
    // the blank one at index 1, right under "Banco Central", which has no accounts yet in any add
    // case.
    if (c.adding) {
      ASSERT_EQ(items(*w).size(), shown.size() + 1);
      EXPECT_EQ(xb::alltrim(items(*w)[1]), "") << "the blank item";
    }
    for (const auto& [id, text] : c.typed) testsupport::type_into(GetDlgItem(h, id), text);
    close(h, c.how);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(w->account_window(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(w->hwnd));
    EXPECT_EQ(items(*w), c.items);
  }
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(messages_.messages().empty()) << messages_.messages().front().text;
}

TEST_F(BankTreeTest, TheAccountWindowTellsItsOwnerHowItClosed) {
  // Stands in for the tree as owner and records the messages it receives, so the closing notice
  // can be read directly.
  masters_test::TestParent owner;
  struct Case {
    const char* name;
    int mode;
    const char* code;  // typed into an added account
    Close how;
    WPARAM result;
    bool new_record;  // lParam the record added, else the account opened (0 for an add)
  } const cases[] = {
      {"an add accepted", E_CUENTA::kAddAccount, "C7", Close::Accept, masters::kAccountAdded, true},
      {"an add cancelled", E_CUENTA::kAddAccount, "C8", Close::Cancel, masters::kAddCancelled, false},
      {"an add closed by the close box", E_CUENTA::kAddAccount, "C8", Close::CloseBox, masters::kAddCancelled, false},
      {"an add ended unasked", E_CUENTA::kAddAccount, "C8", Close::Destroyed, masters::kAddCancelled, false},
      {"a change accepted", E_CUENTA::kEditAccount, "", Close::Accept, masters::kAccountChanged, false},
      {"a change cancelled", E_CUENTA::kEditAccount, "", Close::Cancel, masters::kNothingDone, false},
      {"a change closed by the close box", E_CUENTA::kEditAccount, "", Close::CloseBox, masters::kNothingDone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's notice, since exactly one is expected per case.
    owner.clear();
    const bool adding = c.mode == E_CUENTA::kAddAccount;
    // An add passes record 0 and the bank B2; a change passes the existing account and its bank
    // B1.
    E_CUENTA* window = opened(masters::open_E_CUENTA(
        {c.mode, adding ? 0 : account_, adding ? b2_ : b1_, kCompany, owner.picker_window()}));
    ASSERT_NE(window, nullptr);
    const HWND h = window->hwnd;
    if (adding) testsupport::type_into(GetDlgItem(h, E_CUENTA::kAccountCode), c.code);
    testsupport::type_into(GetDlgItem(h, E_CUENTA::kAccountName), "Cuenta");
    EXPECT_TRUE(owner.posted.empty()) << "told before it closed";
    close(h, c.how);
    EXPECT_FALSE(IsWindow(h));
    // One notice however the window closed; fatal on failure because arguments[0] is read next.
    ASSERT_EQ(owner.posted, std::vector<UINT>{masters::kMsgAccountClosed});
    EXPECT_EQ(owner.arguments[0].first, c.result);
    const auto recno = std::uint32_t(owner.arguments[0].second);
    if (c.new_record) {
      EXPECT_NE(recno, account_);
      EXPECT_EQ(field("CUEN_LIB", recno, "CUENTA"), c.code);
      EXPECT_EQ(field("CUEN_LIB", recno, "BANCO"), "B2");
    } else {
      // A cancelled add reports 0, while a change reports the account it was opened on, even when
      // nothing was saved.
      EXPECT_EQ(recno, adding ? 0u : account_);
    }
  }
  // All three change cases typed "Cuenta" over "Corriente"; the accepted one ran first and its
  // name is still stored after the two abandoned ones.
  EXPECT_EQ(field("CUEN_LIB", account_, "DESCRIP"), "Cuenta");
}

TEST_F(BankTreeTest, AnAccountAddedShowsUnderItsBankWithTheFirstCurrency) {
  MANT_BAN* w = open();
  ASSERT_NE(w, nullptr);
  w->add_on(bank(*w, "Banco Central"));
  HWND h = account_window();
  ASSERT_NE(h, nullptr);
  // The empty code first: refused, the window keeps what was typed.
  testsupport::type_into(GetDlgItem(h, E_CUENTA::kAccountName), "Ahorros");
  // Refused for the missing code, so close() returns with the window still open and the second
  // attempt goes on in it.
  close(h, Close::Accept);
  EXPECT_EQ(texts(messages_.messages()), std::vector<std::string>{"Falta definir el código de la cuenta"});
  ASSERT_TRUE(IsWindow(h));
  EXPECT_FALSE(IsWindowEnabled(w->hwnd));
  EXPECT_EQ(masters::item_text(h, E_CUENTA::kAccountName), "Ahorros");
  testsupport::type_into(GetDlgItem(h, E_CUENTA::kAccountCode), "C7");
  close(h, Close::Accept);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(IsWindowEnabled(w->hwnd));
  EXPECT_EQ(items(*w), (std::vector<std::string>{"Banco Central", "  Ahorros", "Banco Nacional", "  Corriente"}));
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  // The key is the company key, the bank padded to 15 characters and the account code: "B2", 13
  // blanks, "C7". A successful seek leaves the table on that row for the reads below.
  ASSERT_TRUE(accounts->Seek(xb::Value(data::company_key(kCompany) + xb::padr("B2", 15) + "C7")));
  EXPECT_EQ(masters::code_of(account(*w, "Ahorros")), "C7");
  // The new item must carry the stored row's code and record number, not those of the blank item
  // it began as.
  EXPECT_EQ(masters::recno_of(account(*w, "Ahorros")), accounts->table().recno());
  // Neither field was typed in the window; both values come from the save.
  EXPECT_EQ(xb::rtrim(accounts->table().get("MONEDA").text_or("")), "01");
  EXPECT_EQ(xb::rtrim(accounts->table().get("DETALLE").text_or("")), "N");
}

TEST_F(BankTreeTest, DeletingABankAsksAndTakesItsAccounts) {
  MANT_BAN* w = open();
  ASSERT_NE(w, nullptr);
  // The confirmation is captured in boxes_ rather than shown to a user, and the deletion goes
  // ahead.
  w->remove(bank(*w, "Banco Nacional"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text, "Desea borrar el item seleecionado : Banco Nacional");
  EXPECT_EQ(items(*w), std::vector<std::string>{"Banco Central"});
  // The account must go from the table too, not just vanish from the tree with its bank's item.
  EXPECT_TRUE(deleted("CUEN_LIB", account_));
}

}  // namespace
