// The sales-point box definitions: codes that another box holds are refused on adding and on
// changing, the password is kept scrambled (or kept as it was), and a deleted box takes its
// session rows with it.

#include "app/cashboxes/register_definitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cashboxes/box_state.h"
#include "core/data/tables.h"
#include "tests/app/cashboxes/cash_box_fixture.h"
#include "tests/support/table_rows.h"

namespace {

using cashbox_test::kBoxPassword;
using cashbox_test::kCompany;
using cashbox_test::stored;
using cashboxes::BoxKind;
using testsupport::Row;

class RegisterDefinitionsTest : public cashbox_test::CashBoxTest {
 protected:
  static std::vector<Row> boxes() {
    data::workspace().close_all();
    return testsupport::table_rows("VCAJAS", {"CODIGO", "DESCRIP", "PASSWORD", "ESTADO", "DEF_BODEGA", "POS"});
  }
};

TEST_F(RegisterDefinitionsTest, CodesOfOtherBoxesAreRefusedOnAddingAndOnChanging) {
  add_box(BoxKind::SalesPoint, "01", "Restaurante");
  const std::vector<Row> before = boxes();

  cashboxes::SalesBoxDefinition bar{"01", "Bar", "BARRA", {{"ESTADO", xb::Value("C")}}};
  EXPECT_EQ(cashboxes::save_sales_box(kCompany, 0, bar), 0u);
  EXPECT_EQ(last_message().text, "Código de Caja ya definido...");
  EXPECT_EQ(last_message().title, "Error");
  EXPECT_EQ(boxes(), before);

  bar.code = "5";
  bar.fields = {{"ESTADO", xb::Value("C")}, {"DEF_BODEGA", xb::Value("B1")}, {"POS", xb::Value(1)}};
  const std::uint32_t added = cashboxes::save_sales_box(kCompany, 0, bar);
  ASSERT_NE(added, 0u);
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[1], (Row{"5", "Bar", xb::alltrim(stored("BARRA")), "C", "B1", "1"}));
  EXPECT_TRUE(cashboxes::box_password_ok(BoxKind::SalesPoint, kCompany, "5", "BARRA"));

  // Changed to the other box's code: refused; the box keeps its code.
  bar.code = "01";
  EXPECT_EQ(cashboxes::save_sales_box(kCompany, added, bar), 0u);
  EXPECT_EQ(last_message().text, "Código de Caja Ya definido...");
  EXPECT_EQ(boxes()[1][0], "5");

  // Its own code again with an empty password: the stored one stays, the rest is rewritten.
  bar = {"5", "Bar de la piscina", "", {{"POS", xb::Value(0)}}};
  EXPECT_EQ(cashboxes::save_sales_box(kCompany, added, bar), added);
  EXPECT_EQ(boxes()[1], (Row{"5", "Bar de la piscina", xb::alltrim(stored("BARRA")), "C", "B1", "0"}));
  EXPECT_TRUE(cashboxes::box_password_ok(BoxKind::SalesPoint, kCompany, "5", "BARRA"));
  EXPECT_TRUE(cashboxes::box_password_ok(BoxKind::SalesPoint, kCompany, "01", kBoxPassword));
}

TEST_F(RegisterDefinitionsTest, DeletingABoxDeletesItsSessionRows) {
  const std::uint32_t restaurant = add_box(BoxKind::SalesPoint, "01", "Restaurante");
  add_box(BoxKind::SalesPoint, "02", "Bar");
  for (const char* box : {"01", "02", "01"}) {
    ASSERT_TRUE(cashboxes::open_box(opening_of(BoxKind::SalesPoint, box)));
    ASSERT_TRUE(cashboxes::close_box(BoxKind::SalesPoint, kCompany, box));
  }
  ASSERT_TRUE(cashboxes::open_box(opening_of(BoxKind::SalesPoint, "01")));  // one still open
  ASSERT_EQ(sessions(BoxKind::SalesPoint, "01").size(), 3u);

  ASSERT_TRUE(cashboxes::delete_sales_box(kCompany, restaurant));
  EXPECT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0][0], "02");
  EXPECT_EQ(sessions(BoxKind::SalesPoint, "01").size(), 0u);
  EXPECT_EQ(sessions(BoxKind::SalesPoint, "02").size(), 1u);
}

}  // namespace
