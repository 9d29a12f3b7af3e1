// The movement templates' save: the header's refusals in their order writing nothing, the lines
// written against their stored rows, the currency of the bank account at the save, and a row
// held elsewhere undoing the whole save.

#include "app/masters/movement_templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "tests/app/masters/masters_fixture.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace {

using masters_test::add;
using masters_test::deleted;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;
using masters_test::number;

// The count includes rows marked deleted: an append raises it, a deletion leaves it as it was.
std::uint32_t rows(const char* table) { return data::ScopedTable(USE(nullptr, table))->table().record_count(); }

// Stores one template, COMISION, with a header and three lines, plus a line of the same code under
// another company. The tests keep the record numbers and check those exact rows after a save or a
// deletion.
class MovementTemplatesTest : public masters_test::MastersTest {
 protected:
  void SetUp() override {
    MastersTest::SetUp();
    testsupport::add_row("NEGOCIOS", {{"CODIGO", xb::Value(kCompany)}, {"MONEDA_CON", xb::Value("01")}});
    account_ = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "BN"}, {"CUENTA", "CC-1"}, {"MONEDA", "01"}});
    // The dollar ("02") at 540.25 of the accounting currency ("01").
    testsupport::add_row("T_CAMBIO", {{"NEGOCIO", xb::Value(kCompany)}, {"MONEDA1", xb::Value("02")},
                                      {"MONEDA2", xb::Value("01")}, {"FECHA", xb::Value(xb::add_days(xb::today(), -1))},
                                      {"CAMBIO", xb::Value(540.25)}});
    header_ = add("E_LIB_AU", {{"NEGOCIO", kCompany}, {"CODIGO", "COMISION"}, {"DESCRIP", "Comision"},
                               {"BANCO", "BN"}, {"CUENTA", "CC-1"}, {"CONCEPTO", "ND"}, {"MONEDA", "01"}});
    // lines_[0], [1] and [2] are the rows of accounts 501, 502 and 503. No amounts are written,
    // which the undo test relies on when it expects a DEBITO of 0.
    for (const char* account : {"501", "502", "503"})
      lines_.push_back(add("D_LIB_AU", {{"NEGOCIO", kCompany}, {"CODIGO", "COMISION"}, {"CUENTA", account},
                                        {"DESCRIP", std::string("Cuenta ") + account}, {"MONEDA", "01"}}));
    // Same code and account as lines_[0], so only the company tells them apart; a save or deletion
    // that ignored NEGOCIO would hit this row.
    other_ = add("D_LIB_AU", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "COMISION"}, {"CUENTA", "501"}});
  }
  // A header that passes every check. Its description differs from the stored "Comision", so a
  // header that was written can be told from one that was not.
  static masters::TemplateHeader header() {
    masters::TemplateHeader h;
    h.codigo = "COMISION";
    h.descrip = "Comision bancaria";
    h.concepto = "ND";
    h.banco = "BN";
    h.cuenta = "CC-1";
    return h;
  }
  std::uint32_t account_ = 0, header_ = 0, other_ = 0;
  std::vector<std::uint32_t> lines_;
};

TEST_F(MovementTemplatesTest, BadInputGetsItsMessageInOrderAndWritesNothing) {
  using H = masters::TemplateHeader;
  // Most cases spoil two or more fields at once, and the message expected is that of the check
  // that comes first: bank, concept, account, code, description. With account and code both empty,
  // for example, the account is the one reported. The last case pads the code with blanks, which
  // must not hide that it is taken.
  struct Case {
    const char* name;
    void (*spoil)(H&);
    bool is_new;
    const char* message;
  } const cases[] = {
      {"nothing chosen", [](H& h) { h = H{}; }, false, "Debe definir un Banco"},
      {"no bank", [](H& h) { h.banco = " "; }, false, "Debe definir un Banco"},
      {"no concept, no account", [](H& h) { h.concepto = h.cuenta = ""; }, false, "Debe definir un Concepto"},
      {"no account, no code", [](H& h) { h.cuenta = h.codigo = ""; }, false, "Debe definir una Cuenta"},
      {"blank code, blank description", [](H& h) { h.codigo = "  "; h.descrip = ""; }, false,
       "El código no puede definirse en blanco"},
      {"blank description", [](H& h) { h.descrip = " "; }, false, "La descripción no puede definirse en blanco"},
      {"a new template of a code taken", [](H& h) { h.codigo = " COMISION "; }, true, "El código ya fue registrado"},
  };
  // Counted once before the loop, since no case may add a row.
  const std::uint32_t headers = rows("E_LIB_AU"), details = rows("D_LIB_AU");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    H h = header();
    c.spoil(h);
    const std::size_t before = messages_->messages().size();
    // The line passed is a valid new one, so a save that wrote lines before checking the header
    // would raise the D_LIB_AU count.
    EXPECT_FALSE(masters::SAVE_LIB_AU(kCompany, c.is_new, h, {{"509", "Nueva", 100, 0, "", "", 0, false}}));
    // Exactly one message per refusal; the assertion stops the test here because back() needs a
    // message to exist.
    ASSERT_EQ(messages_->messages().size(), before + 1);
    EXPECT_EQ(messages_->messages().back().text, c.message);
    EXPECT_EQ(messages_->messages().back().title, "Error");
    EXPECT_EQ(rows("E_LIB_AU"), headers);
    EXPECT_EQ(rows("D_LIB_AU"), details);
    EXPECT_EQ(field("E_LIB_AU", header_, "DESCRIP"), "Comision");
  }
}

TEST_F(MovementTemplatesTest, LinesWrittenAgainstTheirStoredRowsInTheAccountsCurrency) {
  // The bank account changed its currency since the template was made.
  {
    // The inner block closes this table before the save runs, and the row lock taken for the put
    // is released as well.
    data::ScopedTable accounts(USE(nullptr, "CUEN_LIB"));
    accounts->table().go_to(account_);
    accounts->table().rlock();
    accounts->table().put("MONEDA", xb::Value("02"));
    accounts->table().unlock_all();
  }
  masters::TemplateHeader h = header();
  h.per_docum = true;
  h.min_doc = 5;
  h.min_com = 3;
  const std::uint32_t before = rows("D_LIB_AU"), headers = rows("E_LIB_AU");
  // The number near the end of each line is the record it was loaded from, 0 for a line never
  // stored; the flag after it marks the line as deleted in the editor.
  const std::vector<masters::TemplateLine> lines = {
      {"", "", 0, 0, "", "", lines_[0], false},                        // account cleared: row kept
      {"502", "Cuenta 502", 0, 0, "", "", lines_[1], true},            // deleted: row goes
      {"503", "Bancos", 40, 60.5, "DOC", "Nota", lines_[2], false},    // rewritten
      {"509", "Nueva", 0, 0, "", "", 0, true},                         // never saved, deleted
      {"510", "Gastos", 100, 0, "", "Mes", 0, false},                  // appended
      {"", "", 0, 0, "", "", 0, false},                                // blank line
  };
  ASSERT_TRUE(masters::SAVE_LIB_AU(kCompany, false, h, lines));

  // Of the three lines without a record, one is deleted and one is blank, so only 510 is appended.
  // The row of 502 is still counted although it is marked deleted.
  EXPECT_EQ(rows("D_LIB_AU"), before + 1);
  // An append takes the next record number: with 4 rows before, the new one is 5.
  const std::uint32_t added = before + 1;
  // A stored line whose account was cleared is left untouched: it keeps its account and even the
  // old currency "01", while the rewritten lines move to "02".
  EXPECT_EQ(field("D_LIB_AU", lines_[0], "CUENTA"), "501");
  EXPECT_EQ(field("D_LIB_AU", lines_[0], "MONEDA"), "01");
  EXPECT_FALSE(deleted("D_LIB_AU", lines_[0]));
  EXPECT_TRUE(deleted("D_LIB_AU", lines_[1]));
  EXPECT_FALSE(deleted("D_LIB_AU", other_));
  struct Row {
    std::uint32_t recno;
    const char* cuenta;
    const char* descrip;
    double debito, credito;
    const char* comentario;
  } const written[] = {{lines_[2], "503", "Bancos", 40, 60.5, "Nota"}, {added, "510", "Gastos", 100, 0, "Mes"}};
  for (const Row& r : written) {
    SCOPED_TRACE(r.cuenta);
    EXPECT_EQ(field("D_LIB_AU", r.recno, "NEGOCIO"), kCompany);
    EXPECT_EQ(field("D_LIB_AU", r.recno, "CODIGO"), "COMISION");
    EXPECT_EQ(field("D_LIB_AU", r.recno, "CUENTA"), r.cuenta);
    EXPECT_EQ(field("D_LIB_AU", r.recno, "DESCRIP"), r.descrip);
    // Exact comparison works because 40, 60.5 and 100 have exact binary forms.
    EXPECT_EQ(number("D_LIB_AU", r.recno, "DEBITO"), r.debito);
    EXPECT_EQ(number("D_LIB_AU", r.recno, "CREDITO"), r.credito);
    EXPECT_EQ(field("D_LIB_AU", r.recno, "COMENTARIO"), r.comentario);
    // Currency and rate come from the bank account as it is now, not from the template. The rate
    // on file is dated yesterday, so the save must accept one from before today.
    EXPECT_EQ(field("D_LIB_AU", r.recno, "MONEDA"), "02");
    EXPECT_DOUBLE_EQ(number("D_LIB_AU", r.recno, "T_CAMBIO"), 540.25);
  }
  EXPECT_EQ(field("E_LIB_AU", header_, "DESCRIP"), "Comision bancaria");
  EXPECT_EQ(field("E_LIB_AU", header_, "MONEDA"), "02");
  EXPECT_EQ(number("E_LIB_AU", header_, "PER_DOCUM"), 1);
  EXPECT_EQ(number("E_LIB_AU", header_, "MIN_DOC"), 0);  // not asked: no minimum
  EXPECT_EQ(number("E_LIB_AU", header_, "MIN_COM"), 3);
  EXPECT_EQ(rows("E_LIB_AU"), headers);  // the edit rewrote its header, appended none
}

TEST_F(MovementTemplatesTest, ARowHeldElsewhereUndoesTheWholeSave) {
  const std::string held_file = folder_->str() + "held.txt";
  const std::uint32_t before = rows("D_LIB_AU");
  // The lock has to belong to another process to stand for another workstation. The holder stays
  // in scope until the test ends, so it outlives the save.
  testsupport::ChildProcess holder(testsupport::program_beside("dbf_worker"),
                                   {"holdlock", dbf("D_LIB_AU"), std::to_string(lines_[2]), held_file});
  // The save starts only once the held file exists; without this wait it could run before the row
  // is locked and succeed.
  ASSERT_TRUE(testsupport::pump_until([&] { return std::filesystem::exists(held_file); }));
  // The held row comes last, after a deletion and an append, so a save that works through the
  // lines in order already has changes to undo when it meets the lock.
  const std::vector<masters::TemplateLine> lines = {
      {"502", "Cuenta 502", 0, 0, "", "", lines_[1], true},
      {"510", "Gastos", 100, 0, "", "", 0, false},
      {"503", "Bancos", 40, 60, "", "", lines_[2], false},
  };
  EXPECT_FALSE(masters::SAVE_LIB_AU(kCompany, false, header(), lines));
  EXPECT_EQ(field("E_LIB_AU", header_, "DESCRIP"), "Comision");
  EXPECT_FALSE(deleted("D_LIB_AU", lines_[1]));
  // Rows marked deleted are counted too, so an appended row that was merely marked deleted would
  // fail here.
  EXPECT_EQ(rows("D_LIB_AU"), before);
  EXPECT_EQ(number("D_LIB_AU", lines_[2], "DEBITO"), 0);
}

TEST_F(MovementTemplatesTest, DeleteTakesTheHeaderAndEveryLineOfItsCode) {
  // "COMIS" is the beginning of "COMISION"; this row catches a deletion that compares codes by
  // prefix instead of in full.
  const std::uint32_t kept = add("D_LIB_AU", {{"NEGOCIO", kCompany}, {"CODIGO", "COMIS"}, {"CUENTA", "501"}});
  ASSERT_TRUE(masters::DEL_LIB_AU(kCompany, "COMISION"));
  EXPECT_TRUE(deleted("E_LIB_AU", header_));
  for (std::uint32_t r : lines_) EXPECT_TRUE(deleted("D_LIB_AU", r)) << r;
  EXPECT_FALSE(deleted("D_LIB_AU", kept));
  EXPECT_FALSE(deleted("D_LIB_AU", other_));
}

// Starts from the window fixture and not from MovementTemplatesTest, so COMISION is not stored and
// the list shows just what the test adds.
class MovementTemplatesListTest : public masters_test::MastersWindowTest {};

TEST_F(MovementTemplatesListTest, DeleteAskedFirstThenTheTemplateAndItsLinesGo) {
  add("E_LIB_AU", {{"NEGOCIO", kCompany}, {"CODIGO", "AGUA"}, {"DESCRIP", "Pago de agua"}});
  // Another company's template, which must not appear in the list.
  add("E_LIB_AU", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "LUZ"}, {"DESCRIP", "Pago de luz"}});
  const std::uint32_t line = add("D_LIB_AU", {{"NEGOCIO", kCompany}, {"CODIGO", "AGUA"}, {"CUENTA", "501"}});
  masters::DEF_LIB* list = opened(masters::open_DEF_LIB(frame_.hwnd, kCompany));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(shown(*list), (std::vector<std::vector<std::string>>{{"AGUA", "Pago de agua"}}));
  // The refusal has to run first: it must leave the row in place for the accepted deletion that
  // follows.
  struct Case {
    int answer;
    bool gone;
  } const cases[] = {{IDCANCEL, false}, {IDOK, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    answer_ = c.answer;
    // Emptied for each case, so the size of 1 below means one question per deletion.
    boxes_.clear();
    list->DEL_LIB();
    // Pending window messages are handled before the list is read again.
    drain();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Desea borrar el movimiento de libro de banco?");
    EXPECT_EQ(boxes_[0].title, "Advertencia");
    EXPECT_EQ(deleted("D_LIB_AU", line), c.gone);
    EXPECT_EQ(shown_codes(*list), c.gone ? std::vector<std::string>{} : std::vector<std::string>{"AGUA"});
  }
}

}  // namespace
