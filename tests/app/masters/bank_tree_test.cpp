// The bank and account tree, driven as a user does.

#include "app/masters/bank_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "core/data/company.h"
#include "tests/app/masters/window_fixture.h"

namespace {

using masters::MANT_BAN;
using masters_test::add;
using masters_test::deleted;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;

class BankTreeTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    MastersWindowTest::SetUp();
    add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "B1"}, {"NOMBRE", "Banco Nacional"}});
    add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "B2"}, {"NOMBRE", "Banco Central"}});
    add("ENTIDA", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "B9"}, {"NOMBRE", "Otro"}});
    account_ = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"CUENTA", "C1"}, {"DESCRIP", "Corriente"}});
    add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", "01"}, {"DESCRIP", "COLONES"}});
  }
  // Each item's text, indented by level.
  static std::vector<std::string> items(MANT_BAN& w) {
    std::vector<std::string> out;
    for (const ui::TreeNode& bank : w.tree().GetRoot()->Children()) {
      out.push_back(bank->TreeItem().GetText());
      for (const ui::TreeNode& account : bank->Children()) out.push_back("  " + account->TreeItem().GetText());
    }
    return out;
  }
  static ui::TreeNode bank(MANT_BAN& w, const std::string& text) {
    for (const ui::TreeNode& b : w.tree().GetRoot()->Children())
      if (b->TreeItem().GetText() == text) return b;
    return nullptr;
  }
  std::uint32_t account_ = 0;
};

TEST_F(BankTreeTest, TheTreeShowsTheCompanysBanksAndAccounts) {
  MANT_BAN* w = opened(masters::open_MANT_BAN(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wb::window_text(w->hwnd), "Mantenimiento de Entida y Cuentas.");
  EXPECT_EQ(items(*w), (std::vector<std::string>{"Banco Central", "Banco Nacional", "  Corriente"}));
}

TEST_F(BankTreeTest, CancelAfterAddLeavesNoBlankItem) {
  MANT_BAN* w = opened(masters::open_MANT_BAN(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* name;
    const char* caption;
    std::function<ui::TreeNode()> on;
  } const cases[] = {
      {"a bank", "Datos del Banco", [&] { return w->tree().GetRoot(); }},
      {"an account", "Información de la Cuenta Bancaria", [&] { return bank(*w, "Banco Central"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool seen = false;
    testsupport::ModalScript script([&] {
      HWND h = dialog(c.caption);
      if (!h) return false;
      seen = true;
      SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    w->add_on(c.on());
    EXPECT_TRUE(seen);
    EXPECT_EQ(items(*w), (std::vector<std::string>{"Banco Central", "Banco Nacional", "  Corriente"}));
  }
}

TEST_F(BankTreeTest, AnAccountAddedShowsUnderItsBankWithTheFirstCurrency) {
  MANT_BAN* w = opened(masters::open_MANT_BAN(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  // The empty code first: refused, the dialog keeps what was typed.
  std::string kept;
  int tries = 0;
  testsupport::ModalScript script([&] {
    HWND h = dialog("Información de la Cuenta Bancaria");
    if (!h) return false;
    if (tries++ == 0) {
      testsupport::type_into(GetDlgItem(h, MANT_BAN::kAccountName), "Ahorros");
      SendMessageA(h, WM_COMMAND, IDOK, 0);
      return false;
    }
    kept = masters::item_text(h, MANT_BAN::kAccountName);
    testsupport::type_into(GetDlgItem(h, MANT_BAN::kAccountCode), "C7");
    SendMessageA(h, WM_COMMAND, IDOK, 0);
    return true;
  });
  w->add_on(bank(*w, "Banco Central"));
  EXPECT_EQ(texts(messages_.messages()), std::vector<std::string>{"Falta definir el código de la cuenta"});
  EXPECT_EQ(kept, "Ahorros");
  EXPECT_EQ(items(*w), (std::vector<std::string>{"Banco Central", "  Ahorros", "Banco Nacional", "  Corriente"}));
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  ASSERT_TRUE(accounts->Seek(xb::Value(data::company_key(kCompany) + xb::padr("B2", 15) + "C7")));
  EXPECT_EQ(xb::rtrim(accounts->table().get("MONEDA").text_or("")), "01");
  EXPECT_EQ(xb::rtrim(accounts->table().get("DETALLE").text_or("")), "N");
}

TEST_F(BankTreeTest, DeletingABankAsksAndTakesItsAccounts) {
  MANT_BAN* w = opened(masters::open_MANT_BAN(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  w->remove(bank(*w, "Banco Nacional"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text, "Desea borrar el item seleecionado : Banco Nacional");
  EXPECT_EQ(items(*w), std::vector<std::string>{"Banco Central"});
  EXPECT_TRUE(deleted("CUEN_LIB", account_));
}

}  // namespace
