// The company record of the demo company and its ledger posting run.

#include "core/data/company.h"

#include <gtest/gtest.h>

#include "platform/xbase/text.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using CompanyTest = data_test::DataSetTest;

TEST_F(CompanyTest, RecordOfTheDemoCompany) {
  const auto demo = data::read_company("DEMO");
  ASSERT_TRUE(demo);
  EXPECT_EQ(xb::alltrim(demo->moneda_con), "01");
  EXPECT_EQ(demo->doble_mon, 1);
  EXPECT_EQ(xb::alltrim(demo->a_partidas), "2026");
  EXPECT_FALSE(data::read_company("NADIE"));
  EXPECT_FALSE(CHECK_IN_MAYORIZAR(nullptr, "DEMO"));
  EXPECT_TRUE(messages_->messages().empty());
}

}  // namespace
