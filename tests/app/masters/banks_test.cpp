// The saves of banks and accounts: codes already given, the balance another station changed
// meanwhile, the second pair of links.

#include "app/masters/banks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/masters/masters_fixture.h"
#include "tests/support/child_process.h"

namespace {

using masters_test::add;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;
using masters_test::number;

class BanksTest : public masters_test::MastersTest {
 protected:
  std::vector<std::string> messages() const {
    std::vector<std::string> t;
    for (const auto& m : messages_->messages()) t.push_back(m.text);
    return t;
  }
};

// The cases share one set of tables and run in order, so each save stays for the later ones: "B"
// and "B3" are added, then b1 keeps B1 and at last becomes B2. The checks after the loop rely on
// that rename being the last case.
TEST_F(BanksTest, BankCodesAreTestedAgainstTheCompanysOtherBanks) {
  const std::uint32_t b1 = add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "B1"}, {"NOMBRE", "Banco Uno"}});
  // B10 starts with B1, and the case "B" is in turn the start of both, so a comparison by prefix
  // instead of the whole code would refuse a save that must pass.
  add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "B10"}, {"NOMBRE", "Banco Diez"}});
  add("ENTIDA", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "B3"}, {"NOMBRE", "Otro"}});
  // An account that names the bank by its code, to show at the end that a rename is carried into
  // CUEN_LIB.
  const std::uint32_t account = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"CUENTA", "C1"}});
  struct Case {
    const char* name;
    masters::BankForm form;
    // 0 adds a new bank; otherwise the record to change, whose own code must not count as a
    // duplicate.
    std::uint32_t recno;
    bool saved;
    const char* message;
  } const cases[] = {
      {"no code", {"", "Banco", "", "", ""}, 0, false, "Falta definir el código del banco"},
      {"no name", {"B5", "", "", "", ""}, 0, false, "Falta definir la descripción"},
      {"a new bank with another's code", {"B1", "Otro", "", "", ""}, 0, false, "Esta banco ya existe..."},
      {"a rename onto another bank", {"B10", "Banco Uno", "", "", ""}, b1, false, "Esta banco ya existe..."},
      {"a shorter code of the same start", {"B", "Banco Be", "7", "12", "1-111"}, 0, true, ""},
      {"another company's code", {"B3", "Banco Tres", "", "", ""}, 0, true, ""},
      {"its own code kept", {"B1", "Banco Uno S.A.", "", "", ""}, b1, true, ""},
      {"a rename", {"B2", "Banco Uno S.A.", "", "", ""}, b1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder keeps the messages of earlier cases, so each case compares with the count taken
    // just before its save.
    const std::size_t before = messages_->messages().size();
    EXPECT_EQ(masters::SAVE_BANK(kCompany, c.form, c.recno) != 0, c.saved);
    if (c.saved) {
      EXPECT_EQ(messages_->messages().size(), before);
    } else {
      // This has to be an ASSERT: back() on an empty list would be undefined if the refusal had
      // said nothing.
      ASSERT_EQ(messages_->messages().size(), before + 1);
      EXPECT_EQ(messages_->messages().back().text, c.message);
    }
  }
  // B1 was renamed to B2 by the last case, and the account that pointed to B1 must follow it.
  EXPECT_EQ(field("ENTIDA", b1, "CODIGO"), "B2");
  EXPECT_EQ(field("CUEN_LIB", account, "BANCO"), "B2");
}

// The same code may exist under two banks. C1 and C2 belong to B1 and C3 to B2, so renaming C1 to
// C2 is refused while renaming it to C3 passes.
TEST_F(BanksTest, AccountCodesAreTestedWithinTheBank) {
  const std::uint32_t c1 = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"CUENTA", "C1"}, {"DESCRIP", "Uno"}});
  add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"CUENTA", "C2"}, {"DESCRIP", "Dos"}});
  add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B2"}, {"CUENTA", "C3"}, {"DESCRIP", "Tres"}});
  // The form is read from c1, so its description is already filled and the code is the one thing
  // that can cause a refusal.
  masters::AccountForm form = masters::account_form(c1);
  struct Case {
    const char* name;
    const char* code;
    std::uint32_t recno;
    bool saved;
    const char* message;
  } const cases[] = {
      {"no code", "", 0, false, "Falta definir el código de la cuenta"},
      {"a new account with another's code", "C2", 0, false, "Esta cuenta ya existe..."},
      {"a rename onto another account", "C2", c1, false, "Esta cuenta ya existe..."},
      {"another bank's code", "C3", c1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on its own copy, so a code set by one case does not reach the next.
    masters::AccountForm f = form;
    f.cuenta = c.code;
    const std::size_t before = messages_->messages().size();
    EXPECT_EQ(masters::SAVE_ACCOUNT(kCompany, "B1", f, c.recno) != 0, c.saved);
    if (!c.saved) {
      ASSERT_EQ(messages_->messages().size(), before + 1);
      EXPECT_EQ(messages_->messages().back().text, c.message);
    }
  }
  // The refused saves left c1 alone and the last case renamed it.
  EXPECT_EQ(field("CUEN_LIB", c1, "CUENTA"), "C3");
}

TEST_F(BanksTest, TheBalanceIsWrittenOnlyWhenTheUserChangedIt) {
  const std::uint32_t c1 = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"CUENTA", "C1"}, {"DESCRIP", "Uno"}});
  // Writes SALDO from a second process, as another station would, and waits for it to end before
  // going on. The ASSERT inside leaves the lambda, not the test.
  const auto other_posts = [&](double saldo) {
    testsupport::ChildProcess other(testsupport::program_beside("journal_helper"),
                                    {"put", folder_->path().string(), "CUEN_LIB", std::to_string(c1), "SALDO",
                                     std::to_string(saldo)});
    ASSERT_EQ(other.wait(), 0) << other.output();
  };
  // The first form therefore shows 1000, which differs from the 900 posted behind its back.
  other_posts(1000);
  struct Case {
    const char* name;
    std::optional<std::string> typed;  // the balance typed; none keeps what was shown
    double saldo;
  } const cases[] = {
      {"a description changed while another station posted", std::nullopt, 900},
      {"a balance typed by the user", "1,500.25", 1500.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The form must be read before the other station posts. In the first case it still holds 1000
    // when the table says 900, and saving the new description must leave 900 there. In the second
    // the typed "1,500.25" differs from what was shown, so it replaces the 900 with 1500.25.
    masters::AccountForm f = masters::account_form(c1);  // the window opens
    other_posts(900);                                    // a cheque of another station
    f.descrip = "Cuenta corriente";
    if (c.typed) f.saldo = *c.typed;
    // A successful save of an existing account returns its own record number.
    EXPECT_EQ(masters::SAVE_ACCOUNT(kCompany, "B1", f, c1), c1);
    EXPECT_EQ(number("CUEN_LIB", c1, "SALDO"), c.saldo);
  }
}

// The first save, with doble_cont on, stores the typed links. The second sends the same form with
// only the flag off, so L5 and L6 are still in it and the empty fields can come only from the
// flag.
TEST_F(BanksTest, WithoutDoubleAccountingTheSecondLinksAreEmptied) {
  const std::uint32_t c1 = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"CUENTA", "C1"}, {"DESCRIP", "Uno"},
                                            {"ASIENTO3", "L3"}, {"ASIENTO4", "L4"}});
  masters::AccountForm f = masters::account_form(c1);
  f.doble_cont = true;
  f.asiento3 = "L5";
  f.asiento4 = "L6";
  ASSERT_EQ(masters::SAVE_ACCOUNT(kCompany, "B1", f, c1), c1);
  EXPECT_EQ(field("CUEN_LIB", c1, "ASIENTO3"), "L5");
  f.doble_cont = false;
  ASSERT_EQ(masters::SAVE_ACCOUNT(kCompany, "B1", f, c1), c1);
  EXPECT_EQ(field("CUEN_LIB", c1, "ASIENTO3"), "");
  EXPECT_EQ(field("CUEN_LIB", c1, "ASIENTO4"), "");
  EXPECT_EQ(number("CUEN_LIB", c1, "DOBLE_CONT"), 0);
}

TEST_F(BanksTest, TheElectronicFileValuesAreStoredWithTheAccount) {
  const std::uint32_t c1 = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"CUENTA", "C1"}, {"DESCRIP", "Uno"}});
  masters::AccountForm f = masters::account_form(c1);
  // Filled by position, so the order of the members matters: true is stored as PAGO_ELECT 1, the 2
  // as PAGO_FORM, "PRE" as PREFIJO, "NEG9" as N_NEGOCIO and 45 as CONSECUT.
  f.payment = {true, 2, "PRE", "01", "123", "NEG9", 45};
  ASSERT_EQ(masters::SAVE_ACCOUNT(kCompany, "B1", f, c1), c1);
  EXPECT_EQ(number("CUEN_LIB", c1, "PAGO_ELECT"), 1);
  EXPECT_EQ(number("CUEN_LIB", c1, "PAGO_FORM"), 2);
  EXPECT_EQ(field("CUEN_LIB", c1, "PREFIJO"), "PRE");
  EXPECT_EQ(field("CUEN_LIB", c1, "N_NEGOCIO"), "NEG9");
  EXPECT_EQ(number("CUEN_LIB", c1, "CONSECUT"), 45);
}

}  // namespace
