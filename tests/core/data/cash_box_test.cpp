/*
 * Checks that CAJA_ABIERTA answers from the session's record while there is no toolbar, and heeds
 * the box's row in VCAJAS once there is one.
 */
#include "core/data/cash_box.h"

#include <gtest/gtest.h>

#include "core/data/session.h"
#include "tests/core/data/set_up.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using CashBoxTest = data_test::DataSetTest;

TEST_F(CashBoxTest, ClosedElsewhereClearsTheOpenBox) {
  XH_CAJAS.open = 1;
  XH_CAJAS.box_code = "01";
  XH_CAJAS.kind = 1;
  EXPECT_TRUE(CAJA_ABIERTA());  // no toolbar: the session's record answers

  data_test::add_row("VCAJAS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("Z9")},
                     {"ESTADO", xb::Value("C")}});
  struct Toolbar : xb::Object {
    std::string class_name() const override { return "TOOLBAR"; }
  };
  XTBARSELF = std::make_shared<Toolbar>();
  XU_COMP = "DEMO";
  XH_CAJAS.box_code = "Z9";
  int notices = 0;
  data::ScopedCashBoxClosedNotice notice([&] { ++notices; });
  // The row's ESTADO of C outweighs the open session record: the notice runs once and XH_CAJAS
  // returns to its default value.
  EXPECT_FALSE(CAJA_ABIERTA());
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(XH_CAJAS, OpenCashBox{});
}

}  // namespace
