// The number-series window: the module tree scoping the grid, and a series edited while another
// workstation takes numbers from it.

#include "app/masters/series.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/company.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/support/child_process.h"

namespace {

using masters::MANT_SER;
using masters_test::add;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;

// Seeds one series in module 04 and one in 07, plus a series of the other company in 04, and
// drives the window through its tree and its edit dialog. The cheque series is the one edited
// while `set_number` changes its last number from a separate process.
class SeriesTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    MastersWindowTest::SetUp();
    cheques_ = add("SERIALES", {{"NEGOCIO", kCompany}, {"MODULO", "04"}, {"CODIGO", "CHQ"}, {"DESCRIP", "Cheques"}});
    add("SERIALES", {{"NEGOCIO", kCompany}, {"MODULO", "07"}, {"CODIGO", "LIB"}, {"DESCRIP", "Libro"}});
    // It has the same module as the cheque series, so a grid filtered by module alone would show
    // OTR beside CHQ.
    add("SERIALES", {{"NEGOCIO", kOtherCompany}, {"MODULO", "04"}, {"CODIGO", "OTR"}, {"DESCRIP", "Otra"}});
    set_number(100);
  }
  // Another workstation writes the series' last number.
  void set_number(int n) {
    testsupport::ChildProcess other(testsupport::program_beside("journal_helper"),
                                    {"put", folder_->path().string(), "SERIALES", std::to_string(cheques_), "NUMERO",
                                     std::to_string(n)});
    ASSERT_EQ(other.wait(), 0) << other.output();
  }
  // A click on the tree's module node.
  static void click_module(MANT_SER& w, const std::string& code) {
    for (const ui::TreeNode& n : w.tree().GetRoot()->Children())
      if (n->TreeItem().Getcargo().text_or("") == code) w.tree().L_BTNBLK(w.tree(), n, false);
  }
  std::uint32_t cheques_ = 0;
};

TEST_F(SeriesTest, TheGridShowsTheChosenModulesSeries) {
  MANT_SER* w = opened(masters::open_MANT_SER(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->nMenuContext, 2841);
  EXPECT_EQ(w->tree().GetRoot()->Children().size(), 11u);
  EXPECT_TRUE(shown_codes(*w).empty()) << "no module chosen yet";
  struct Case {
    const char* module;
    // Module 00 has no series, and choosing it after 07 must empty the grid instead of leaving LIB
    // in it.
    std::vector<std::string> codes;
  } const cases[] = {{"04", {"CHQ"}}, {"07", {"LIB"}}, {"00", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    click_module(*w, c.module);
    drain();
    EXPECT_EQ(w->module(), c.module);
    EXPECT_EQ(shown_codes(*w), c.codes);
  }
}

TEST_F(SeriesTest, ASeriesSavedWithoutAModuleIsListedUnderNone) {
  MANT_SER* w = opened(masters::open_MANT_SER(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  // No module was clicked, so the new series has none to take. It is saved all the same, with the
  // field blank.
  EXPECT_TRUE(through_dialog("Edición de Serial", [&] { w->ADD_MANT_SER(); },
                             {{MANT_SER::kCode, "NUEVA"}, {MANT_SER::kDescription, "Sin modulo"}, {MANT_SER::kNumber, "5"}}));
  data::ScopedTable series(USE(nullptr, "SERIALES", "SERIAL4"));
  // The index key is the company's key followed by the code, so the search cannot land on a series
  // of the other company with the same code.
  ASSERT_TRUE(series->Seek(xb::Value(data::company_key(kCompany) + "NUEVA")));
  EXPECT_EQ(xb::rtrim(series->table().get("MODULO").text_or("")), "");
  EXPECT_EQ(series->table().get("JUSTIFICA").number(), 0) << "\"Derecha\" is preset";
  EXPECT_EQ(series->table().get("NUMERO").number(), 5);
  // Goes through each module of the tree, since a series without a module must not slip in under
  // one of them.
  for (const auto& m : w->tree().GetRoot()->Children()) {
    click_module(*w, m->TreeItem().Getcargo().text_or(""));
    drain();
    for (const std::string& code : shown_codes(*w)) EXPECT_NE(code, "NUEVA");
  }
}

TEST_F(SeriesTest, TheLastNumberIsWrittenOnlyWhenTheUserChangedIt) {
  MANT_SER* w = opened(masters::open_MANT_SER(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  click_module(*w, "04");
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> typed;
    // The number expected in the record. In the first case the form is opened on 100 and the
    // record becomes 101 meanwhile. Saving a changed description must leave 101: writing back the
    // 100 that the form showed would hand out number 101 twice. In the second case the user typed
    // 50, and that is meant to win.
    double numero;
  } const cases[] = {
      {"a description changed while another station took number 101", {{MANT_SER::kDescription, "Cheques BN"}}, 101},
      {"the series rewound by the user", {{MANT_SER::kNumber, "50"}}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(through_dialog("Edición de Serial", [&] {
      w->rows().go_to(cheques_);
      w->MOD_MANT_SER();
    }, [&](HWND h) {
      // Runs while the form is open, after it has read the record. Done any earlier, the form
      // would show 101 itself and the case would prove nothing.
      set_number(101);  // meanwhile, on another workstation
      for (const auto& [id, text] : c.typed) testsupport::type_into(GetDlgItem(h, id), text);
    }));
    EXPECT_EQ(masters_test::number("SERIALES", cheques_, "NUMERO"), c.numero);
    // The module is kept by an edit, although the typed fields do not include it.
    EXPECT_EQ(field("SERIALES", cheques_, "MODULO"), "04");
  }
}

}  // namespace
