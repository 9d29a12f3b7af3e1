// The currency list and its dialog, driven as a user does.

#include "app/masters/currencies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/company.h"
#include "tests/app/masters/window_fixture.h"

namespace {

using masters::MONEDA;
using masters_test::add;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;

// Sets up the currencies so that order and ownership both show: "02" is added before "01", and
// "05" belongs to another company.
class CurrenciesTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    MastersWindowTest::SetUp();
    dolar_ = add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", "02"}, {"DESCRIP", "DOLARES"}, {"SIMBOLO", "$"}});
    add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", "01"}, {"DESCRIP", "COLONES"}});
    add("MONEDAS", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "05"}, {"DESCRIP", "EUROS"}});
  }
  MONEDA* open() { return opened(masters::open_MONEDA(nullptr, kCompany)); }
  // Record number of currency "02", used to make its row current before it is changed or deleted.
  std::uint32_t dolar_ = 0;
  // Fixes the dialog title for the base class helper of the same name. The tests take a true
  // result as saved and false as refused.
  bool through_dialog(const std::function<void()>& action, const std::vector<std::pair<int, std::string>>& typed) {
    return MastersWindowTest::through_dialog("Mantenimiento de Moneda", action, typed);
  }
};

TEST_F(CurrenciesTest, ListsTheCompanysCurrenciesWithItsEditEntries) {
  MONEDA* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wb::window_text(w->hwnd), "Definición de Monedas");
  // Sorted by code although "02" was added first, and without the other company's "05".
  EXPECT_EQ(shown_codes(*w), (std::vector<std::string>{"01", "02"}));
  EXPECT_EQ(w->nMenuContext, 2779);
  for (const char* method : {"ADD_MONEDA", "MOD_MONEDA", "DEL_MONEDA"}) EXPECT_TRUE(w->METHOD(method)) << method;
}

// All cases share one window. The three refused entries must leave no row behind, so the final
// list gains only "05", a code that is taken in the other company but free in this one.
TEST_F(CurrenciesTest, AddingAndRefusals) {
  MONEDA* w = open();
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> typed;
    bool saved;
    std::vector<std::string> messages;
  } const cases[] = {
      {"a code the company has", {{MONEDA::kCode, "02"}, {MONEDA::kDescription, "OTRO"}}, false,
       {"Código de MONEDA ya definido..."}},
      {"no code", {{MONEDA::kDescription, "OTRO"}}, false, {"Falta definir el código"}},
      {"no description", {{MONEDA::kCode, "07"}}, false, {"Falta definir la descripción"}},
      {"another company's code", {{MONEDA::kCode, "05"}, {MONEDA::kDescription, "EURO"}, {MONEDA::kMinimum, "1,250.50"}},
       true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = messages_.messages().size();
    EXPECT_EQ(through_dialog([&] { w->ADD_MONEDA(); }, c.typed), c.saved);
    // Compares the whole list of messages since `before`, so an extra message fails the case as
    // surely as a missing one.
    EXPECT_EQ(texts({messages_.messages().begin() + long(before), messages_.messages().end()}), c.messages);
  }
  drain();
  EXPECT_EQ(shown_codes(*w), (std::vector<std::string>{"01", "02", "05"}));
  // The key is the company part followed by the code. A successful seek also makes the new row
  // current, which the next check reads from.
  ASSERT_TRUE(w->rows().seek(xb::Value(data::company_key(kCompany) + "05")));
  // The minimum was typed as "1,250.50"; the thousands separator must not cut the number short or
  // reach the table.
  EXPECT_EQ(w->rows().get("CAMBIO_MIN").number(), 1250.50);
}

// Plants "02" in three other tables, then edits the same currency three times: onto a taken code,
// with its code unchanged, and onto a free code. The planted rows show after each edit how far the
// change went.
TEST_F(CurrenciesTest, ARecodeReachesTheOtherTablesAndARenameOntoAnotherCodeIsRefused) {
  const std::uint32_t cheque = add("ENC_CHEQ", {{"NEGOCIO", kCompany}, {"MONEDA", "02"}});
  const std::uint32_t rate = add("T_CAMBIO", {{"NEGOCIO", kCompany}, {"MONEDA1", "01"}, {"MONEDA2", "02"}});
  const std::uint32_t account = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"MONEDA", "02"}});
  MONEDA* w = open();
  ASSERT_NE(w, nullptr);
  // The edit works on the current row, so the record is selected again before each dialog.
  w->rows().go_to(dolar_);
  // Onto another currency's code: refused, nothing written.
  EXPECT_FALSE(through_dialog([&] { w->MOD_MONEDA(); }, {{MONEDA::kCode, "01"}}));
  EXPECT_EQ(texts(messages_.messages()), std::vector<std::string>{"Código de MONEDA Ya definido..."});
  EXPECT_EQ(field("MONEDAS", dolar_, "CODIGO"), "02");
  EXPECT_EQ(field("ENC_CHEQ", cheque, "MONEDA"), "02");
  // Its own code kept: no message.
  w->rows().go_to(dolar_);
  EXPECT_TRUE(through_dialog([&] { w->MOD_MONEDA(); }, {{MONEDA::kDescription, "DOLAR"}}));
  // Still the one refusal from the first edit, since the recorder is not emptied in between.
  EXPECT_EQ(messages_.messages().size(), 1u);
  EXPECT_EQ(field("MONEDAS", dolar_, "DESCRIP"), "DOLAR");
  EXPECT_EQ(field("ENC_CHEQ", cheque, "MONEDA"), "02");
  // A new code: rewritten in the other tables, the bank account keeps "02".
  w->rows().go_to(dolar_);
  EXPECT_TRUE(through_dialog([&] { w->MOD_MONEDA(); }, {{MONEDA::kCode, "03"}}));
  EXPECT_EQ(field("MONEDAS", dolar_, "CODIGO"), "03");
  EXPECT_EQ(field("ENC_CHEQ", cheque, "MONEDA"), "03");
  EXPECT_EQ(field("T_CAMBIO", rate, "MONEDA2"), "03");
  EXPECT_EQ(field("CUEN_LIB", account, "MONEDA"), "02");
  drain();
  EXPECT_EQ(shown_codes(*w), (std::vector<std::string>{"01", "03"}));
}

// Cancel comes first because OK removes the row that both cases need.
TEST_F(CurrenciesTest, DeletingAsksFirst) {
  MONEDA* w = open();
  ASSERT_NE(w, nullptr);
  struct Case {
    int answer;
    std::vector<std::string> left;
  } const cases[] = {{IDCANCEL, {"01", "02"}}, {IDOK, {"01"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Set before the call, because DEL_MONEDA asks its question while it runs.
    answer_ = c.answer;
    w->rows().go_to(dolar_);
    w->DEL_MONEDA();
    drain();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, "Desea borrar la Moneda?");
    EXPECT_EQ(boxes_.back().title, "Advertencia");
    EXPECT_EQ(shown_codes(*w), c.left);
  }
}

}  // namespace
