// The recipe explosion on worked examples: portions, recipes of recipes, conversions, and a
// recipe tree deeper than ten levels.

#include "app/cashboxes/recipes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/xbase/text.h"
#include "tests/support/demo_company.h"

namespace {

constexpr char kCompany[] = "DEMO";

class RecipesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{"DEF_ART", "DET_ART"});
    testsupport::use_demo_company(*folder_);
  }
  void TearDown() override {
    def_art_.close();
    det_art_.close();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
  }
  static void article(const std::string& code, double portions, double cost, double conversion) {
    testsupport::add_row("DEF_ART", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value(code)},
                                     {"CAN_RECETA", xb::Value(portions)}, {"COSTO_PROM", xb::Value(cost)},
                                     {"CONVERSION", xb::Value(conversion)}, {"TIPO", xb::Value(1.0)}});
  }
  static void line(const std::string& recipe, const std::string& ingredient, double quantity) {
    testsupport::add_row("DET_ART", {{"NEGOCIO", xb::Value(kCompany)}, {"RECETA", xb::Value(recipe)},
                                     {"CODIGO", xb::Value(ingredient)}, {"CANTIDAD1", xb::Value(quantity)}});
  }
  std::vector<cashboxes::Ingredient> explode(const std::string& article, double quantity) {
    if (!def_art_) {
      def_art_ = data::ScopedTable(USE(nullptr, "DEF_ART", "DEF_ART"));
      det_art_ = data::ScopedTable(USE(nullptr, "DET_ART", "DET_ART2"));
    }
    return cashboxes::explode_sale(kCompany, article, def_art_, det_art_, quantity);
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  data::ScopedTable def_art_, det_art_;
  data::MessageRecorder messages_;
};

struct Expected {
  std::string code;
  double quantity;
  double cost;
};

void expect_ingredients(const std::vector<cashboxes::Ingredient>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(want[i].code);
    EXPECT_EQ(got[i].code, want[i].code);
    EXPECT_NEAR(got[i].quantity, want[i].quantity, 1e-9);
    EXPECT_NEAR(got[i].cost, want[i].cost, 1e-9);
  }
}

TEST_F(RecipesTest, SoldQuantitiesExplodeIntoTheirRawMaterials) {
  // A stew yielding 4 portions with 2 kg of beef and a sauce; the sauce yields 2 litres from
  // 1 litre of cream and 500 g of onion bought by the kilo (conversion 1000).
  article("GUISO", 4, 0, 1);
  article("RES", 0, 3.5, 1);
  article("SALSA", 2, 0, 1);
  article("CREMA", 0, 2, 1);
  article("CEBOLLA", 0, 0.8, 1000);
  article("CAFE", 0, 0.25, 1);
  article("SAL", 0, 0.1, 0);
  article("SOPA", 0, 0, 1);
  line("GUISO", "RES", 2);
  line("GUISO", "SALSA", 1);
  line("SALSA", "CREMA", 1);
  line("SALSA", "CEBOLLA", 500);
  line("SOPA", "SAL", 3);
  struct Case {
    const char* name;
    const char* article;
    double sold;
    std::vector<Expected> consumed;
  };
  const Case cases[] = {
      // 6 portions of a 4-portion recipe: 6/4 recipes of 2 kg.
      {"portions", "GUISO", 6, {{"RES", 3, 3.5}, {"CREMA", 0.75, 2}, {"CEBOLLA", 0.375, 0.8}}},
      {"an article without recipe is its own ingredient", "CAFE", 5, {{"CAFE", 5, 0.25}}},
      {"a conversion of 0 consumes nothing", "SOPA", 2, {{"SAL", 0, 0.1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_ingredients(explode(c.article, c.sold), c.consumed);
  }
  EXPECT_TRUE(messages_.messages().empty());
  // Without converting, the onion counts in grams.
  expect_ingredients(cashboxes::EXPLOTA(kCompany, "SALSA", def_art_, det_art_, 0, 0.5, 2, 0),
                     {{"CREMA", 1, 2}, {"CEBOLLA", 500, 0.8}});
}

TEST_F(RecipesTest, RecipesDeeperThanTenLevelsStopWithAMessage) {
  // R0 holds R1, ... R11 holds the flour: twelve levels.
  for (int i = 0; i <= 11; ++i) {
    article("R" + std::to_string(i), 1, 0, 1);
    line("R" + std::to_string(i), i == 11 ? "HARINA" : "R" + std::to_string(i + 1), 1);
  }
  article("HARINA", 0, 1.2, 1);
  // Ten levels below the sold article still explode.
  expect_ingredients(explode("R2", 1), {{"HARINA", 1, 1.2}});
  EXPECT_TRUE(messages_.messages().empty());
  EXPECT_TRUE(explode("R0", 1).empty());
  ASSERT_EQ(messages_.messages().size(), 1u);
  EXPECT_EQ(messages_.messages()[0].text, "Excede recursividad");
  EXPECT_EQ(messages_.messages()[0].title, "Código: R11");
  // A recipe that holds itself ends the same way instead of looping.
  line("BUCLE", "BUCLE", 1);
  article("BUCLE", 1, 0, 1);
  EXPECT_TRUE(explode("BUCLE", 1).empty());
  EXPECT_EQ(messages_.messages().back().text, "Excede recursividad");
}

}  // namespace
