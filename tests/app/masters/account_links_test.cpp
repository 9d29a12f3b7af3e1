// Account links: the save of a link with its cost-centre shares, the link series shared by two
// workstations, and the editor opened from the supplier form.

#include "app/masters/account_links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "app/masters/suppliers.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/error.h"
#include "tests/app/masters/cell_typing.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"
#include "tests/support/modal_script.h"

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

// A link save that cannot finish writes nothing: a share row held by another workstation, or a
// commit that fails, leaves LIGAS and DET_LIGA as they were.
TEST_F(AccountLinksTest, AFailedSaveWritesNothing) {
  const std::uint32_t left = add("DET_LIGA", {{"NEGOCIO", kCompany}, {"LIGA", "L0008"}, {"C_ANALIZA", "A1"},
                                              {"CODIGO", "200"}});
  const std::uint32_t gone = add("DET_LIGA", {{"NEGOCIO", kCompany}, {"LIGA", "L0008"}, {"C_ANALIZA", "A1"},
                                              {"CODIGO", "999"}});
  const auto rows = [](const char* table) { return data::ScopedTable(USE(nullptr, table))->table().record_count(); };
  const std::uint32_t links = rows("LIGAS"), shares = rows("DET_LIGA");
  const auto unchanged = [&] {
    EXPECT_TRUE(link_codes().empty());
    EXPECT_EQ(rows("LIGAS"), links);
    EXPECT_EQ(rows("DET_LIGA"), shares);
    EXPECT_FALSE(masters_test::deleted("DET_LIGA", gone));
    EXPECT_EQ(masters_test::number("DET_LIGA", left, "PORCENT"), 0);
  };
  {
    SCOPED_TRACE("a share row held elsewhere");
    const std::string held_file = folder_->str() + "held.txt";
    testsupport::ChildProcess holder(testsupport::program_beside("dbf_worker"),
                                     {"holdlock", dbf("DET_LIGA"), std::to_string(gone), held_file});
    ASSERT_TRUE(testsupport::pump_until([&] { return std::filesystem::exists(held_file); }));
    EXPECT_FALSE(masters::SAVE_LIGA(kCompany, link({{"200", 60}})));
    unchanged();
  }
  {
    SCOPED_TRACE("a failing commit");
    data::ScopedLocalCommit failing([](dbf::Workspace&) {
      throw xb::Error(xb::EG_WRITE, "DBFCDX", 1024, "DBCOMMIT", "Write error");
    });
    EXPECT_FALSE(masters::SAVE_LIGA(kCompany, link({{"200", 60}})));
  }
  data::workspace().close_all();
  unchanged();
}

class AccountLinksWindowTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    MastersWindowTest::SetUp();
    analysis_and_series();
    testsupport::add_row("NEGOCIOS", {{"CODIGO", xb::Value(kCompany)}});
    add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", "5101"}, {"DESCRIP", "Costo de ventas"}});
    add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", "5102"}, {"DESCRIP", "Fletes"}});
  }
  static HWND item(masters::E_LIGA& e, int id) { return GetDlgItem(e.hwnd, id); }
  // The cells of the grid's row `row` (from 0), blanks cut on both sides.
  static std::vector<std::string> row_shown(masters::E_LIGA& e, std::size_t row) {
    const auto rows = shown(e.grid().hWnd());
    if (row >= rows.size()) return {};
    std::vector<std::string> cells;
    for (const std::string& c : rows[row]) cells.push_back(xb::alltrim(c));
    return cells;
  }
  static void enter_in(masters::E_LIGA& e, int id) {
    SetFocus(item(e, id));
    // Enter in a field: the default button's command.
    SendMessageA(e.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(item(e, IDOK)));
    drain();
  }
  // The share typed into the "%" cell of the grid's row `row` (from 0).
  static void type_share(masters::E_LIGA& e, int row, const std::string& text) {
    e.grid().GOTOP();
    if (row) e.grid().SKIP(row);
    drain();
    masters_test::type_in_cell(e.grid(), e.editcell(), e.position_of("PORCENT"), text);
    drain();
  }
  // "Crear Liga Contable" of a new supplier's form: the form and its editor.
  std::pair<masters::E_PROVE*, masters::E_LIGA*> open_editor(masters::PROVEE& list) {
    masters::E_PROVE* form = list.ADD_PROVEE();
    if (!form) return {};
    opened_.push_back(form->hwnd);
    drain();
    SendMessageA(form->hwnd, WM_COMMAND, MAKEWPARAM(masters::PROVEE::kCreateLink, BN_CLICKED),
                 LPARAM(GetDlgItem(form->hwnd, masters::PROVEE::kCreateLink)));
    drain();
    masters::E_LIGA* editor = form->link_editor();
    if (editor) opened_.push_back(editor->hwnd);
    return {form, editor};
  }
};

// "Crear Liga Contable" of the supplier form: the editor, modeless over the disabled form, shows
// the chosen analysis code's centres, a share typed into its cell is kept, and the saved link
// comes back to the form with 1054, chosen in its combo and saved with the supplier.
TEST_F(AccountLinksWindowTest, TheSupplierFormGetsTheNewLinkBack) {
  masters::PROVEE* w = opened(masters::open_PROVEE(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  auto [form, editor] = open_editor(*w);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(wb::window_text(editor->hwnd), "Edición de Liga Contable");
  EXPECT_FALSE(IsWindowEnabled(form->hwnd));
  EXPECT_EQ(masters::item_text(editor->hwnd, 501), "L0008");
  testsupport::type_into(item(*editor, 502), "Costo proveedor");
  testsupport::type_into(item(*editor, 503), "5101");
  // Enter walks the description and the filled account on to the side, saving nothing.
  enter_in(*editor, 502);
  EXPECT_EQ(GetFocus(), item(*editor, 503));
  enter_in(*editor, 503);
  EXPECT_EQ(GetFocus(), item(*editor, 201));
  EXPECT_TRUE(link_codes().empty());
  EXPECT_EQ(shown_codes(editor->grid().hWnd()), (std::vector<std::string>{"100", "200"}));
  type_share(*editor, 1, "40");
  EXPECT_EQ(row_shown(*editor, 1), (std::vector<std::string>{"200", "Cocina", "40.00"}));
  // Another analysis code: its centres; a share typed there too.
  SendMessageA(item(*editor, 601), CB_SETCURSEL, 1, 0);
  SendMessageA(editor->hwnd, WM_COMMAND, MAKEWPARAM(601, CBN_SELCHANGE), LPARAM(item(*editor, 601)));
  drain();
  EXPECT_EQ(shown_codes(editor->grid().hWnd()), (std::vector<std::string>{"300"}));
  type_share(*editor, 0, "15.5");
  // Only the share column is edited.
  editor->grid().set_cell_column(editor->position_of("DESCRIP"));
  SendMessageA(editor->grid().hWnd(), WM_KEYDOWN, '7', 1);
  drain();
  EXPECT_EQ(row_shown(*editor, 0), (std::vector<std::string>{"300", "Obra", "15.50"}));

  const HWND editor_window = editor->hwnd;
  SetFocus(item(*editor, IDOK));
  SendMessageA(editor_window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(editor_window, IDOK)));
  ASSERT_TRUE(pump_until([&] { return !IsWindow(editor_window); }));
  drain();
  EXPECT_EQ(form->cLiga, "L0008");
  EXPECT_TRUE(IsWindowEnabled(form->hwnd));
  EXPECT_EQ(wb::window_text(GetDlgItem(form->hwnd, masters::PROVEE::kLink)), "Costo proveedor");
  EXPECT_EQ(shares_of("L0008"), (std::vector<ShareRow>{{"A1", "100", 0}, {"A1", "200", 40}, {"A2", "300", 15.5}}));

  const HWND form_window = form->hwnd;
  testsupport::type_into(GetDlgItem(form_window, 500), "P1");
  testsupport::type_into(GetDlgItem(form_window, 501), "PROVEEDOR UNO");
  SendMessageA(form_window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(form_window, IDOK)));
  ASSERT_TRUE(pump_until([&] { return !IsWindow(form_window); }));
  drain();
  EXPECT_TRUE(IsWindowEnabled(w->hwnd));
  ASSERT_EQ(shown_codes(*w), std::vector<std::string>{"P1"});
  EXPECT_EQ(field("PROVEE", w->rows().recno(), "ASIENTO1"), "L0008");
}

// Enter on an empty account opens the account picker over the disabled editor; its choice lands
// in the account field and the focus on "Débito". Cancelling the editor tells the form nothing.
TEST_F(AccountLinksWindowTest, EnterOnAnEmptyAccountOpensThePicker) {
  masters::PROVEE* w = opened(masters::open_PROVEE(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  auto [form, editor] = open_editor(*w);
  ASSERT_NE(editor, nullptr);
  enter_in(*editor, 503);
  EXPECT_FALSE(IsWindowEnabled(editor->hwnd));
  const HWND picker = testsupport::find_child_window(GetParent(editor->hwnd), [](HWND h) {
    return wb::window_text(h) == "Catálogo Contable" && IsWindowVisible(h);
  });
  ASSERT_NE(picker, nullptr);
  SendMessageA(GetDlgItem(picker, 701), WM_KEYDOWN, VK_DOWN, 1);  // "5101" to "5102"
  drain();
  SendMessageA(GetDlgItem(picker, masters::kSelectButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(pump_until([&] { return !IsWindow(picker); }));
  drain();
  EXPECT_TRUE(IsWindowEnabled(editor->hwnd));
  EXPECT_EQ(masters::item_text(editor->hwnd, 503), "5102");
  EXPECT_EQ(GetFocus(), item(*editor, 201));
  const HWND editor_window = editor->hwnd;
  SendMessageA(editor_window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               LPARAM(GetDlgItem(editor_window, IDCANCEL)));
  ASSERT_TRUE(pump_until([&] { return !IsWindow(editor_window); }));
  drain();
  EXPECT_TRUE(IsWindowEnabled(form->hwnd));
  EXPECT_EQ(form->cLiga, "");
  EXPECT_TRUE(link_codes().empty());
}

}  // namespace
