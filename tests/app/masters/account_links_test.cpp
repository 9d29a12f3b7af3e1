// Account links: the save of a link with its cost-centre shares, the link series shared by two
// workstations, and the editor opened from the supplier form.

#include "app/masters/account_links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "app/masters/suppliers.h"
#include "core/data/tables.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/child_process.h"

namespace {

using masters_test::add;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;

// The company's analysis codes A1 (centres 100, 200) and A2 (centre 300), another company's
// code and centre, and the link series LIG ("L" and four digits, 7 taken).
void analysis_and_series() {
  add("C_ANALIZA", {{"NEGOCIO", kCompany}, {"CODIGO", "A1"}, {"DESCRIP", "Departamentos"}});
  add("C_ANALIZA", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "Z1"}, {"DESCRIP", "Ajeno"}});
  add("C_ANALIZA", {{"NEGOCIO", kCompany}, {"CODIGO", "A2"}, {"DESCRIP", "Proyectos"}});
  add("CENTROS", {{"NEGOCIO", kCompany}, {"C_ANALIZA", "A1"}, {"CODIGO", "200"}, {"DESCRIP", "Cocina"}});
  add("CENTROS", {{"NEGOCIO", kCompany}, {"C_ANALIZA", "A1"}, {"CODIGO", "100"}, {"DESCRIP", "Bar"}});
  add("CENTROS", {{"NEGOCIO", kCompany}, {"C_ANALIZA", "A2"}, {"CODIGO", "300"}, {"DESCRIP", "Obra"}});
  add("CENTROS", {{"NEGOCIO", kOtherCompany}, {"C_ANALIZA", "Z1"}, {"CODIGO", "900"}, {"DESCRIP", "Ajeno"}});
  add("F_INV", {{"NEGOCIO", kCompany}, {"SER_LIGAS", "LIG"}});
  testsupport::add_row("SERIALES", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("LIG")},
                                    {"PREFIJO", xb::Value("L")}, {"INDENT", xb::Value(4.0)},
                                    {"NUMERO", xb::Value(7.0)}, {"NUMERO2", xb::Value(9999.0)}});
}

struct ShareRow {
  std::string analysis, centre;
  double percent;
  bool operator==(const ShareRow&) const = default;
};
std::ostream& operator<<(std::ostream& o, const ShareRow& r) {
  return o << r.analysis << "/" << r.centre << "=" << r.percent;
}

// The share rows of a link, in the order of DET_LIGA.
std::vector<ShareRow> shares_of(const std::string& link) {
  std::vector<ShareRow> rows;
  data::ScopedTable t(USE(nullptr, "DET_LIGA", "DET_LIGA"));
  dbf::Table& d = t->table();
  for (d.go_top(); !d.eof(); d.skip(1))
    if (xb::rtrim(d.get("LIGA").text_or("")) == link)
      rows.push_back({xb::rtrim(d.get("C_ANALIZA").text_or("")), xb::rtrim(d.get("CODIGO").text_or("")),
                      d.get("PORCENT").number()});
  return rows;
}

// The codes of the company's LIGAS rows.
std::vector<std::string> link_codes() {
  std::vector<std::string> codes;
  data::ScopedTable t(USE(nullptr, "LIGAS"));
  for (t->table().go_top(); !t->table().eof(); t->table().skip(1))
    if (xb::rtrim(t->table().get("NEGOCIO").text_or("")) == kCompany)
      codes.push_back(xb::rtrim(t->table().get("CODIGO").text_or("")));
  return codes;
}

class AccountLinksTest : public masters_test::MastersTest {
 protected:
  void SetUp() override {
    masters_test::MastersTest::SetUp();
    analysis_and_series();
  }
  // A link of module "01" with the shares typed by centre, 0 for the others.
  static masters::NewLink link(const std::vector<std::pair<std::string, double>>& typed = {}) {
    masters::NewLink l;
    l.descrip = "Costo de ventas";
    l.cuenta = "5101";
    l.picture = "99-99";
    l.debit = false;
    l.module = "01";
    l.shares = masters::company_centres(kCompany);
    for (auto& s : l.shares)
      for (const auto& [centre, percent] : typed)
        if (s.centre == centre) s.percent = percent;
    return l;
  }
};

TEST_F(AccountLinksTest, ASaveWritesTheLinkAndARowForEveryCentreOfTheCompany) {
  const auto code = masters::SAVE_LIGA(kCompany, link({{"200", 60}}));
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, "L0008");
  ASSERT_EQ(link_codes(), std::vector<std::string>{"L0008"});
  std::uint32_t link_row = 0;
  {
    data::ScopedTable t(USE(nullptr, "LIGAS"));
    link_row = t->table().record_count();
  }
  struct Expect {
    const char* field;
    const char* value;
  } const expected[] = {{"NEGOCIO", kCompany}, {"CODIGO", "L0008"}, {"DESCRIP", "Costo de ventas"},
                        {"CUENTA", "5101"},    {"MODULO", "01"},    {"FORMATO_CC", "99-99"}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.field);
    EXPECT_EQ(field("LIGAS", link_row, e.field), e.value);
  }
  EXPECT_EQ(masters_test::number("LIGAS", link_row, "TIPO"), 0);
  EXPECT_EQ(shares_of("L0008"), (std::vector<ShareRow>{{"A1", "100", 0}, {"A1", "200", 60}, {"A2", "300", 0}}));
  EXPECT_TRUE(messages_->messages().empty());
}

TEST_F(AccountLinksTest, RowsOfTheCodeAreReusedAndThoseOfVanishedCentresGo) {
  // Rows left under the code the series gives next, and another link's row of a gone centre.
  add("DET_LIGA", {{"NEGOCIO", kCompany}, {"LIGA", "L0008"}, {"C_ANALIZA", "A1"}, {"CODIGO", "100"}});
  add("DET_LIGA", {{"NEGOCIO", kCompany}, {"LIGA", "L0008"}, {"C_ANALIZA", "A1"}, {"CODIGO", "999"}});
  add("DET_LIGA", {{"NEGOCIO", kCompany}, {"LIGA", "L0001"}, {"C_ANALIZA", "A1"}, {"CODIGO", "999"}});
  const auto code = masters::SAVE_LIGA(kCompany, link({{"100", 25.5}}));
  ASSERT_TRUE(code);
  EXPECT_EQ(shares_of("L0008"), (std::vector<ShareRow>{{"A1", "100", 25.5}, {"A1", "200", 0}, {"A2", "300", 0}}));
  EXPECT_EQ(shares_of("L0001"), (std::vector<ShareRow>{{"A1", "999", 0}}));
}

TEST_F(AccountLinksTest, ACodeTheCompanyHasIsRefusedAndStillUsesItsNumber) {
  add("LIGAS", {{"NEGOCIO", kCompany}, {"CODIGO", "L0008"}, {"DESCRIP", "Existente"}, {"MODULO", "01"}});
  add("LIGAS", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "L0009"}, {"DESCRIP", "De otra empresa"}});
  EXPECT_FALSE(masters::SAVE_LIGA(kCompany, link()));
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].text, "Este Código de Liga ya existe...");
  EXPECT_TRUE(shares_of("L0008").empty());
  // The next save takes the next number; another company's link of that code is no obstacle.
  EXPECT_EQ(masters::SAVE_LIGA(kCompany, link()), std::optional<std::string>("L0009"));
  EXPECT_EQ(shares_of("L0009").size(), 3u);
}

TEST_F(AccountLinksTest, TwoWorkstationsCreatingLinksAtOnceGetTwoCodesEach) {
  constexpr int kEach = 5;
  const std::string go = folder_->str() + "TEMP\\go";
  testsupport::ChildProcess other(testsupport::program_beside("link_helper"),
                                  {folder_->path().string(), kCompany, std::to_string(kEach), go});
  ASSERT_TRUE(other.started());
  std::ofstream(go) << "go";
  std::vector<std::string> codes;
  for (int i = 0; i < kEach; ++i) {
    const auto code = masters::SAVE_LIGA(kCompany, link());
    codes.push_back(code.value_or("-"));
  }
  ASSERT_EQ(other.wait(), 0) << other.output();
  std::istringstream theirs(other.output());
  for (std::string line; std::getline(theirs, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) codes.push_back(line);
  }
  ASSERT_EQ(codes.size(), std::size_t(2 * kEach)) << other.output();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "-"), 0) << other.output();
  EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
  EXPECT_EQ(link_codes().size(), codes.size());
  for (const std::string& c : codes) {
    SCOPED_TRACE(c);
    EXPECT_EQ(shares_of(c).size(), 3u);
  }
}

class AccountLinksWindowTest : public masters_test::MastersWindowTest {};

// "Crear Liga Contable" of the supplier form: the editor shows the chosen analysis code's
// centres, a digit typed on a row edits its share, and the saved link is chosen in the form.
TEST_F(AccountLinksWindowTest, TheSupplierFormCreatesALinkAndChoosesIt) {
  analysis_and_series();
  masters::PROVEE* w = opened(masters::open_PROVEE(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  std::string code_shown, row_shown;
  std::vector<std::string> centres_shown;
  bool walked = false;
  printtest::DialogHand editor("Edición de Liga Contable", [&](HWND h) {
    code_shown = masters::item_text(h, 501);
    testsupport::type_into(GetDlgItem(h, 502), "Costo proveedor");
    testsupport::type_into(GetDlgItem(h, 503), "5101");
    // Enter in the description moves on to the account, saving nothing.
    SetFocus(GetDlgItem(h, 502));
    printtest::press(h, IDOK);
    walked = GetFocus() == GetDlgItem(h, 503) && link_codes().empty();
    HWND list = GetDlgItem(h, 701);
    for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[256] = {};
      SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      centres_shown.push_back(std::string(text).substr(0, std::string(text).find('\t')));
    }
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(list, WM_CHAR, '4', 0);
    testsupport::type_into(GetFocus(), "40");
    printtest::press(h, IDOK);  // the share kept
    char text[256] = {};
    SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    row_shown = text;
    printtest::press(h, IDOK);  // the link saved
  });
  std::string chosen;
  printtest::DialogHand form("Mantenimiento de Proveedores", [&](HWND h) {
    testsupport::type_into(GetDlgItem(h, 500), "P1");
    testsupport::type_into(GetDlgItem(h, 501), "PROVEEDOR UNO");
    printtest::press(h, masters::PROVEE::kCreateLink);
    chosen = wb::window_text(GetDlgItem(h, masters::PROVEE::kLink));
    printtest::press(h, IDOK);
  });
  w->ADD_PROVEE();
  ASSERT_TRUE(form.acted);
  ASSERT_TRUE(editor.acted);
  EXPECT_TRUE(walked);
  EXPECT_EQ(code_shown, "L0008");
  EXPECT_EQ(centres_shown, (std::vector<std::string>{"100", "200"}));
  EXPECT_NE(row_shown.find("40.00"), std::string::npos) << row_shown;
  EXPECT_EQ(chosen, "Costo proveedor");
  EXPECT_EQ(shares_of("L0008"), (std::vector<ShareRow>{{"A1", "100", 0}, {"A1", "200", 40}, {"A2", "300", 0}}));
  ASSERT_EQ(shown_codes(*w), std::vector<std::string>{"P1"});
  EXPECT_EQ(field("PROVEE", w->rows().recno(), "ASIENTO1"), "L0008");
}

}  // namespace
