/*
 * Drives the DUP_NEG window through duplicating, recoding, deleting and importing a company, and
 * compares the tables before and after. Each test opens the window on DEMO, fills in its fields,
 * presses a button and then reads the progress text, the message boxes and the row counts. Where a
 * run has to leave the data alone, the bytes of the files in BASES are compared, after the window
 * and the tables have been closed.
 */
#include "app/shell/company_maintenance.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/admin_fixture.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

class CompanyMaintenanceTest : public shelltest::AdminTest {
 public:
  CompanyMaintenanceTest() : AdminTest({"NEGOCIOS", "F_SYS", "CUEN_LIB", "CONCEPT5", "ERROR"}) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AdminTest::SetUp());
    // The runs that create a second company need MULTIPLE at 1; with 0 a duplicate is refused, as
    // one of the bad-input cases shows.
    set_first("F_SYS", {{"MULTIPLE", xb::Value(1.0)}});
    // A table without NEGOCIO, with a row of its own.
    add_row("ERROR", {{"DETALLE", xb::Value("DEMO")}});
    // One company: the demo set's second one would count in every per-company check here.
    {
      data::ScopedTable t(USE(nullptr, "NEGOCIOS"));
      for (t->GoTop(); !t->Eof(); t->Skip()) {
        if (xb::rtrim(data::field_text(t, "CODIGO")) == "DEMO") continue;
        // A shared table lets a record be changed only under its lock, which is held here until
        // the end of this pass of the loop.
        const data::RecordLock lock(t);
        t->table().delete_record();
      }
    }
    data::workspace().close_all();
  }
  // Every file of BASES\ with its bytes.
  Files files() const {
    Files f;
    // Keyed by file name, so comparing two snapshots also catches a file that was added or
    // removed, not just changed bytes.
    for (const auto& e : fs::directory_iterator(bases())) {
      std::ifstream in(e.path(), std::ios::binary);
      f[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return f;
  }
  // Live rows of the table per value of the field.
  static std::map<std::string, int> rows_by(const char* table, const char* field) {
    data::ScopedTable t(USE(nullptr, table));
    std::map<std::string, int> n;
    // Values are trimmed because character fields come back padded with blanks. A value without
    // rows gets no key, so at() throws for it, while [] on the returned copy gives 0.
    for (t->GoTop(); !t->Eof(); t->Skip()) ++n[xb::rtrim(data::field_text(t, field))];
    return n;
  }
  // Entry 0 is DEMO, the one company SetUp leaves. CB_SETCURSEL sends the dialog no selection
  // notice, so the button's run has to take the choice from the list itself. The caller checks for
  // null.
  shell::DUP_NEG* open() {
    shell::DUP_NEG* w = shell::open_DUP_NEG("DEMO");
    if (w) SendDlgItemMessageA(w->hwnd, shell::DUP_NEG::kCompanies, CB_SETCURSEL, 0, 0);
    return w;
  }
};

TEST_F(CompanyMaintenanceTest, DuplicateCopiesTheCompanysRowsUnderTheNewCode) {
  const auto accounts = rows_by("CUEN_LIB", "NEGOCIO");
  const auto concepts = rows_by("CONCEPT5", "NEGOCIO");
  // ERROR has a row whose DETALLE reads DEMO but no NEGOCIO field. Its bytes must stay the same,
  // which shows that rows are chosen by the field and not by a matching value elsewhere.
  const std::string untouched = files()["ERROR.DBF"];
  shell::DUP_NEG* w = open();
  ASSERT_NE(w, nullptr);
  SetDlgItemTextA(w->hwnd, shell::DUP_NEG::kNew, "NUEVO");
  SetDlgItemTextA(w->hwnd, shell::DUP_NEG::kName, "Nueva S.A.");
  click(w->hwnd, shell::DUP_NEG::kDuplicate);
  EXPECT_EQ(shown_texts(), std::vector<std::string>{"Se duplicará el Negocio.\rDesea continuar?"});
  EXPECT_EQ(text_of(w->hwnd, shell::DUP_NEG::kProgress), "Negocio Duplicado!");
  // The new code gets as many rows as DEMO had, and DEMO keeps its own: the rows are copied, not
  // moved.
  EXPECT_EQ(rows_by("CUEN_LIB", "NEGOCIO")["NUEVO"], accounts.at("DEMO"));
  EXPECT_EQ(rows_by("CUEN_LIB", "NEGOCIO")["DEMO"], accounts.at("DEMO"));
  EXPECT_EQ(rows_by("CONCEPT5", "NEGOCIO")["NUEVO"], concepts.at("DEMO"));
  EXPECT_EQ(rows_by("NEGOCIOS", "CODIGO")["NUEVO"], 1);
  EXPECT_EQ(rows_by("NEGOCIOS", "DESCRIP")["Nueva S.A."], 1);
  EXPECT_EQ(files()["ERROR.DBF"], untouched) << "a table without NEGOCIO";
  // The open window's list has to follow the run: it held DEMO alone and now offers NUEVO too.
  EXPECT_EQ(SendDlgItemMessageA(w->hwnd, shell::DUP_NEG::kCompanies, CB_GETCOUNT, 0, 0), 2);
}

// Each case breaks one precondition of a button and expects one message box and unchanged files.
// The confirmation question must not appear, as it would be a second text in the list.
TEST_F(CompanyMaintenanceTest, BadInputIsRefusedBeforeAnyTableIsTouched) {
  struct Case {
    const char* name;
    int button;
    const char* code;
    bool choose_company;
    double multiple;
    const char* message;
  };
  const Case cases[] = {
      {"duplicating into an existing code", shell::DUP_NEG::kDuplicate, "DEMO", true, 1,
       "Debe digitar un código de Negocio Nuevo válido"},
      {"duplicating without a code", shell::DUP_NEG::kDuplicate, " ", true, 1,
       "Debe digitar un código de Negocio Nuevo válido"},
      {"duplicating without a source", shell::DUP_NEG::kDuplicate, "NUEVO", false, 1,
       "Debe seleccionar un Negocio Origen válido"},
      {"one company only", shell::DUP_NEG::kDuplicate, "NUEVO", true, 0, "No se permiten múltiples Negocios"},
      {"recoding into an existing code", shell::DUP_NEG::kRecode, "DEMO", true, 1,
       "Debe digitar un código de Negocio Nuevo válido"},
      {"recoding without a code", shell::DUP_NEG::kRecode, "", true, 1, "Debe digitar un código de Negocio Nuevo válido"},
      {"deleting without a company", shell::DUP_NEG::kDelete, "", false, 1, "Debe seleccionar un Negocio Origen válido"},
      {"an import without its folder", shell::DUP_NEG::kImport, "", true, 1,
       "Debe definir la ruta de origen en el campo NOMBRE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_first("F_SYS", {{"MULTIPLE", xb::Value(c.multiple)}});
    data::workspace().close_all();
    // Taken after MULTIPLE has been written and the tables closed, so the case's own preparation
    // does not count as a change.
    const Files before = files();
    shown.clear();
    shell::DUP_NEG* w = open();
    ASSERT_NE(w, nullptr);
    // Index -1 clears the selection that open() has just made.
    if (!c.choose_company) SendDlgItemMessageA(w->hwnd, shell::DUP_NEG::kCompanies, CB_SETCURSEL, WPARAM(-1), 0);
    SetDlgItemTextA(w->hwnd, shell::DUP_NEG::kNew, c.code);
    click(w->hwnd, c.button);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{c.message});
    w->TERMINAR();
    data::workspace().close_all();
    EXPECT_EQ(files(), before);
  }
}

TEST_F(CompanyMaintenanceTest, CancelDoesNothing) {
  // Declines the confirmation. The single box counted below is that question, so nothing else may
  // be shown after the refusal.
  answer_ = IDCANCEL;
  const Files before = files();
  shell::DUP_NEG* w = open();
  ASSERT_NE(w, nullptr);
  click(w->hwnd, shell::DUP_NEG::kDelete);
  EXPECT_EQ(shown.size(), 1u);
  w->TERMINAR();
  data::workspace().close_all();
  EXPECT_EQ(files(), before);
}

TEST_F(CompanyMaintenanceTest, RecodeAndDelete) {
  const auto accounts = rows_by("CUEN_LIB", "NEGOCIO").at("DEMO");
  shell::DUP_NEG* w = open();
  ASSERT_NE(w, nullptr);
  SetDlgItemTextA(w->hwnd, shell::DUP_NEG::kNew, "OTRO");
  click(w->hwnd, shell::DUP_NEG::kRecode);
  EXPECT_EQ(text_of(w->hwnd, shell::DUP_NEG::kProgress), "Negocio recodificado!");
  // The whole map is compared, so a row left under DEMO, or one under any other code, fails the
  // test as well as a wrong count.
  EXPECT_EQ(rows_by("CUEN_LIB", "NEGOCIO"), (std::map<std::string, int>{{"OTRO", accounts}}));
  EXPECT_EQ(rows_by("NEGOCIOS", "CODIGO"), (std::map<std::string, int>{{"OTRO", 1}}));
  // Chooses the one company left, now OTRO, so the deletion works on the recoded rows and both
  // tables must end without live rows.
  SendDlgItemMessageA(w->hwnd, shell::DUP_NEG::kCompanies, CB_SETCURSEL, 0, 0);
  click(w->hwnd, shell::DUP_NEG::kDelete);
  EXPECT_EQ(text_of(w->hwnd, shell::DUP_NEG::kProgress), "Negocio Borrado!");
  EXPECT_TRUE(rows_by("CUEN_LIB", "NEGOCIO").empty());
  EXPECT_TRUE(rows_by("NEGOCIOS", "CODIGO").empty());
}

// Another station holds one of the tables: the run stops before it changes any, and says which.
TEST_F(CompanyMaintenanceTest, ATableHeldElsewhereStopsTheRunBeforeAnyChange) {
  data::workspace().close_all();
  const Files before = files();
  shell::DUP_NEG* w = open();
  ASSERT_NE(w, nullptr);
  SetDlgItemTextA(w->hwnd, shell::DUP_NEG::kNew, "NUEVO");
  // The table is held only once the window is open, so it is the run that meets the hold and not
  // the opening.
  ASSERT_TRUE(hold_elsewhere("CUEN_LIB"));
  click(w->hwnd, shell::DUP_NEG::kDuplicate);
  EXPECT_EQ(let_go(), 0);
  EXPECT_EQ(text_of(w->hwnd, shell::DUP_NEG::kProgress), "Error procesando tabla: CUEN_LIB");
  w->TERMINAR();
  data::workspace().close_all();
  EXPECT_EQ(files(), before);
}

// A table that cannot be read stops the run before NEGOCIOS is touched.
TEST_F(CompanyMaintenanceTest, ADamagedTableStopsTheRunBeforeTheCompanyRow) {
  data::workspace().close_all();
  const fs::path damaged = bases() / "CONCEPT5.DBF";
  // Cutting the end off the file leaves the header's row count as it was, so the table promises
  // more data than it holds.
  fs::resize_file(damaged, fs::file_size(damaged) - 20);
  const auto companies = files()["NEGOCIOS.DBF"];
  shell::DUP_NEG* w = open();
  ASSERT_NE(w, nullptr);
  SetDlgItemTextA(w->hwnd, shell::DUP_NEG::kNew, "OTRO");
  click(w->hwnd, shell::DUP_NEG::kRecode);
  EXPECT_EQ(text_of(w->hwnd, shell::DUP_NEG::kProgress), "Error procesando tabla: CONCEPT5");
  EXPECT_EQ(rows_by("NEGOCIOS", "CODIGO"), (std::map<std::string, int>{{"DEMO", 1}}));
  w->TERMINAR();
  data::workspace().close_all();
  // Only NEGOCIOS is compared byte by byte; the test makes no promise about the tables handled
  // before the damaged one.
  EXPECT_EQ(files()["NEGOCIOS.DBF"], companies);
}

// For an import, kName carries the source folder and kNew the table name to start from. With
// "CUEN", CONCEPT5 sorts before the start and is passed over, while CUEN_LIB sorts after it and is
// imported. The source has the same DEMO rows, so CUEN_LIB ends with twice its count.
TEST_F(CompanyMaintenanceTest, ImportStartsAtTheNamedTable) {
  // Another data folder: the demo company's tables again.
  testsupport::DemoCompany other({"NEGOCIOS", "CUEN_LIB", "CONCEPT5"});
  const auto accounts = rows_by("CUEN_LIB", "NEGOCIO").at("DEMO");
  const auto concepts = rows_by("CONCEPT5", "NEGOCIO").at("DEMO");
  shell::DUP_NEG* w = open();
  ASSERT_NE(w, nullptr);
  const std::string source = (other.path() / "BASES").string();
  SetDlgItemTextA(w->hwnd, shell::DUP_NEG::kName, source.c_str());
  SetDlgItemTextA(w->hwnd, shell::DUP_NEG::kNew, "CUEN");
  click(w->hwnd, shell::DUP_NEG::kImport);
  EXPECT_TRUE(shown.empty()) << shown_texts().front();
  EXPECT_EQ(text_of(w->hwnd, shell::DUP_NEG::kProgress), "Negocio importado!");
  EXPECT_EQ(rows_by("CUEN_LIB", "NEGOCIO").at("DEMO"), 2 * accounts);
  EXPECT_EQ(rows_by("CONCEPT5", "NEGOCIO").at("DEMO"), concepts) << "sorts before the start";
  std::ifstream log(bases() / "import.txt", std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(log), {});
  // The two log lines are searched as one string, so they must follow each other directly with CR
  // LF endings.
  EXPECT_NE(text.find("Analizando: CUEN_LIB\r\nImportando: " + source + "\\CUEN_LIB.DBF\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("CONCEPT5"), std::string::npos) << text;
}

}  // namespace
