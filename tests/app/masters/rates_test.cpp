// Currency pairs and rate rows: refused pairs, a re-target moving its rows, the first rate.

#include "app/masters/rates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xbase/dates.h"
#include "tests/app/masters/masters_fixture.h"

namespace {

using masters_test::add;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;
using masters_test::number;

// Calls the pair and rate functions directly, without a window. The fixture holds the pairs 01 →
// 02 and 01 → 04, three rates of the first, and a rate of the other company with the same two
// codes.
class RatesTest : public masters_test::MastersTest {
 protected:
  void SetUp() override {
    MastersTest::SetUp();
    for (const char* code : {"01", "02", "03", "04"})
      add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", code}, {"DESCRIP", std::string("MONEDA ") + code}, {"SIMBOLO", "$"}});
    pair_ = add("DET_MON", {{"NEGOCIO", kCompany}, {"MONEDA_1", "01"}, {"MONEDA_2", "02"}});
    // The second pair exists to be collided with: moving 01 → 02 onto 04 must be refused.
    add("DET_MON", {{"NEGOCIO", kCompany}, {"MONEDA_1", "01"}, {"MONEDA_2", "04"}});
    for (int i = 0; i < 3; ++i)
      rates_.push_back(add("T_CAMBIO", {{"NEGOCIO", kCompany}, {"MONEDA1", "01"}, {"MONEDA2", "02"}}));
    other_ = add("T_CAMBIO", {{"NEGOCIO", kOtherCompany}, {"MONEDA1", "01"}, {"MONEDA2", "02"}});
  }
  std::uint32_t pair_ = 0, other_ = 0;
  std::vector<std::uint32_t> rates_;
};

TEST_F(RatesTest, PairsRefusedAndARetargetMovingEveryRateRow) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    // Record 0 asks for a new pair; any other number names the pair row to move.
    std::uint32_t recno;
    bool saved;
  } const cases[] = {
      {"a currency to itself", "01", "01", 0, false},
      {"a pair the company has", "01", "02", 0, false},
      {"a re-target onto another pair", "01", "04", pair_, false},
      {"a re-target to itself", "01", "01", pair_, false},
      {"a new pair", "02", "03", 0, true},
      {"a re-target", "01", "03", pair_, true},
  };
  // The accepted re-target comes last on purpose. It moves the three rates to 03, while each
  // refused case before it checks that they still read 02.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = messages_->messages().size();
    EXPECT_EQ(masters::SAVE_PAIR(kCompany, c.first, c.second, 0.5, c.recno), c.saved);
    if (!c.saved) {
      ASSERT_EQ(messages_->messages().size(), before + 1);
      EXPECT_EQ(messages_->messages().back().text, masters::kPairRefused);
      for (std::uint32_t r : rates_) EXPECT_EQ(field("T_CAMBIO", r, "MONEDA2"), "02");
    }
  }
  EXPECT_EQ(field("DET_MON", pair_, "MONEDA_2"), "03");
  // The description is built anew from the new second currency, its name followed by its symbol in
  // brackets; left as it was, the tree would show the old currency.
  EXPECT_EQ(field("DET_MON", pair_, "DESCRIP"), "MONEDA 03   ($)");
  for (std::uint32_t r : rates_) EXPECT_EQ(field("T_CAMBIO", r, "MONEDA2"), "03");
  // The codes match but the company does not, so this rate keeps 02.
  EXPECT_EQ(field("T_CAMBIO", other_, "MONEDA2"), "02");
}

TEST_F(RatesTest, TheFirstRateMustNotBeZero) {
  struct Case {
    std::array<double, 5> rates;
    // The first rate alone decides: {0, 1, 1, 1, 1} is refused although four rates are filled, and
    // {540.5, 0, 0, 0, 0} is saved.
    bool saved;
  } const cases[] = {{{0, 1, 1, 1, 1}, false}, {{540.5, 0, 0, 0, 0}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rates[0]);
    EXPECT_EQ(masters::SAVE_RATE(kCompany, "01", "02", xb::make_date(2026, 12, 5), c.rates, rates_[0]), c.saved);
  }
  EXPECT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages().front().text, masters::kFirstRateZero);
  // The record number passed in is a row of the fixture, so the save rewrites that row. The
  // refused first case went to the same row and left nothing in the way.
  EXPECT_EQ(number("T_CAMBIO", rates_[0], "CAMBIO"), 540.5);
  EXPECT_EQ(field("T_CAMBIO", rates_[0], "USUARIO"), "SUP");
}

}  // namespace
