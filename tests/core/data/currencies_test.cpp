/*
 * Checks the lookup of currency symbols and names, where an unknown currency or company gives an
 * empty text instead of a message or an error.
 */
#include "core/data/currencies.h"

#include <gtest/gtest.h>

#include "core/data/session.h"
#include "platform/xbase/text.h"
#include "tests/core/data/set_up.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using CurrenciesTest = data_test::DataSetTest;

TEST_F(CurrenciesTest, SymbolOfACurrency) {
  TableRef currencies = USE(nullptr, "MONEDAS", "MONEDAS");
  EXPECT_EQ(xb::alltrim(SIMBOLO(currencies, "01", "DEMO")), "¢");
  EXPECT_EQ(SIMBOLO(currencies, "99", "DEMO"), "");
  KILLTABLA(currencies);
  EXPECT_TRUE(messages_->messages().empty());
}

TEST_F(CurrenciesTest, NamesOfTheInventorySettings) {
  XU_COMP = "DEMO";
  static bool added = false;
  // The flag is static, so repeating the test in one process does not add a second F_INV row for
  // DEMO.
  if (!added) {
    data_test::add_row("F_INV", {{"NEGOCIO", xb::Value("DEMO")}, {"M_LOCAL", xb::Value("01")},
                      {"M_IMPORTA", xb::Value("77")}});
    added = true;
  }
  EXPECT_EQ(xb::alltrim(M_LOCAL_D(nullptr)), "Colones");
  EXPECT_EQ(M_IMP_D(nullptr), "");  // no such currency
  XU_COMP = "NADIE";
  EXPECT_EQ(M_LOCAL_D(nullptr), "");
}

}  // namespace
