/*
 * Checks that the night-closing query answers false for company DEMO and shows no message.
 */
#include "core/data/night_closing.h"

#include <gtest/gtest.h>

#include "tests/core/data/tables_fixture.h"

namespace {

using NightClosingTest = data_test::DataSetTest;

TEST_F(NightClosingTest, NotRunningForTheDemoCompany) {
  EXPECT_FALSE(CHECK_IN_CIERRE(nullptr, "DEMO"));
  EXPECT_TRUE(messages_->messages().empty());
}

}  // namespace
