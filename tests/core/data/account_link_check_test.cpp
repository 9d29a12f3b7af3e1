// The check of an accounting link and its ledger account.

#include "core/data/account_link_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "platform/xbase/text.h"
#include "tests/core/data/set_up.h"
#include "tests/support/demo_company.h"

namespace {

// One demo company serves the whole suite and is selected anew before each test. Rows a test adds
// therefore stay for the tests after it.
class AccountLinkCheckTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    company_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{"LIGAS", "CUENTAS"});
  }
  // Released here and not at program exit, so the company goes while the test environment is still
  // up.
  static void TearDownTestSuite() { company_.reset(); }
  void SetUp() override { testsupport::use_demo_company(*company_); }
  static std::unique_ptr<testsupport::DemoCompany> company_;
};
std::unique_ptr<testsupport::DemoCompany> AccountLinkCheckTest::company_;

TEST_F(AccountLinkCheckTest, LinkAndAccount) {
  // A link whose account 99999 is not in the catalogue, for the case where the link is found but
  // its account is not.
  data_test::add_row("LIGAS", {{"NEGOCIO", xb::Value("DEMO")},
                               {"CODIGO", xb::Value("SIN-CUENTA")},
                               {"DESCRIP", xb::Value("Liga sin cuenta")},
                               {"CUENTA", xb::Value("99999")}});
  // Results and messages carry the fields at full width, 60 for the description and 15 for the
  // account, so the expected texts are padded too.
  const std::string description = xb::padr("Liga sin cuenta", 60);
  const std::string account = xb::padr("99999", 15);
  struct Case {
    const char* name;
    const char* company;
    const char* link;
    bool ok;
    std::string description, missing_account;
    std::vector<data::Message> messages;
  };
  // A missing link leaves both texts empty. A missing account still returns the description,
  // together with the account that was sought.
  const Case cases[] = {
      {"link with its account", "DEMO", "BN-CRED", true,
       xb::padr("Banco Nacional colones, salidas", 60), "", {}},
      {"missing link", "DEMO", "NO-HAY", false, "", "",
       {{"La Liga Contable NO-HAY no está definida en la Tabla de Ligas Contables", "Error",
         data::MessageIcon::Stop}}},
      {"link of another company", "OTRA", "BN-CRED", false, "", "",
       {{"La Liga Contable BN-CRED no está definida en la Tabla de Ligas Contables", "Error",
         data::MessageIcon::Stop}}},
      {"account missing from the catalogue", "DEMO", "SIN-CUENTA", false, description, account,
       {{"La Cuenta Contable (" + account + ") asociada a la liga contable\r" + description +
             " no está definida en el catálogo de cuentas",
         "Error", data::MessageIcon::Stop}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Created before the call so that it receives the messages, and new for each case so that none
    // carries over.
    data::MessageRecorder messages;
    const data::LinkCheck check = CHECK_LIGA(nullptr, c.company, c.link);
    EXPECT_EQ(check.ok, c.ok);
    EXPECT_EQ(check.description, c.description);
    EXPECT_EQ(check.missing_account, c.missing_account);
    EXPECT_EQ(messages.messages(), c.messages);
  }
}

}  // namespace
