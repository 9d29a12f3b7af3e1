// The typist, cash-flow and group lists, driven as a user does.

#include "app/masters/code_master.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/masters/window_fixture.h"

namespace {

using masters_test::add;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;

class CodeMasterTest : public masters_test::MastersWindowTest {};

// The names of `methods` the window has registered for the frame's "Editar" popup.
std::vector<std::string> registered(const ui::WDIAG& w, const std::vector<std::string>& methods) {
  // The result keeps the order of `methods`, so it equals the list passed in exactly when the
  // window knows every name; a missing operation shows as a shorter list in the failure text.
  std::vector<std::string> found;
  for (const auto& m : methods)
    if (w.METHOD(m)) found.push_back(m);
  return found;
}

TEST_F(CodeMasterTest, EachListOpensWithItsEntries) {
  add("HECHOPOR", {{"NEGOCIO", kCompany}, {"CODIGO", "AB"}, {"NOMBRE", "ANA BRENES"}});
  // The same table holds a row of another company, so the typist case fails if the list is not
  // limited to the company it was opened for.
  add("HECHOPOR", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "ZZ"}, {"NOMBRE", "OTRA"}});
  add("FLUJOS", {{"NEGOCIO", kCompany}, {"CODIGO", "0001"}, {"DESCRIP", "Ventas"}});
  add("GR_C_LIB", {{"NEGOCIO", kCompany}, {"CODIGO", "G1"}, {"DESCRIP", "Corrientes"}, {"ABREVIA", "CTE"}});
  add("GR_CONC5", {{"NEGOCIO", kCompany}, {"CODIGO", "C1"}, {"DESCRIP", "Depositos"}});
  using Entries = std::vector<std::string>;
  // The four windows are of different types; `open` returns the common base pointer so that they
  // fit one table, and being a function it puts off the opening until the case has its turn.
  struct Case {
    const char* name;
    std::function<masters::CodeMaster*()> open;
    std::string title;
    int context;
    Entries entries;
    // One inner vector per visible row, holding the cells in column order. The account groups show
    // a third cell, the abbreviation; the other lists show two.
    std::vector<std::vector<std::string>> rows;
  } const cases[] = {
      {"typists", [] { return masters::open_HECHOPOR(nullptr, kCompany); }, "Definición de digitadores", 2832,
       {"ADD_HECHOPOR", "MOD_HECHOPOR", "DEL_HECHOPOR"}, {{"AB", "ANA BRENES"}}},
      {"cash-flow codes", [] { return masters::open_FLUJOS(nullptr, kCompany); }, "Flujos de Caja", 3693,
       {"ADD_FLUJO", "MOD_FLUJO", "DEL_FLUJO"}, {{"0001", "Ventas"}}},
      {"account groups", [] { return masters::open_D_GR_CUB(nullptr, kCompany); },
       "Definición de Grupos de Cuentas Bancarias", 4377, {"ADD_G_CUB", "MOD_G_CUB", "DEL_G_CUB"},
       {{"G1", "Corrientes", "CTE"}}},
      {"concept groups", [] { return masters::open_D_GR_COB(nullptr, kCompany); },
       "Definición de Grupos de Conceptos Bancarios", 4381, {"ADD_G_COB", "MOD_G_COB", "DEL_G_COB"},
       {{"C1", "Depositos"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    masters::CodeMaster* w = opened(c.open());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(wb::window_text(w->hwnd), c.title);
    EXPECT_EQ(w->nMenuContext, c.context);
    EXPECT_EQ(registered(*w, c.entries), c.entries);
    // Guards the check above: a METHOD that said yes to any name would pass it as well.
    EXPECT_FALSE(w->METHOD("ADD_MONEDA")) << "another window's operation";
    EXPECT_EQ(shown(*w), c.rows);
  }
}

TEST_F(CodeMasterTest, ATypistRecodeReachesTheCompanysChequesOnly) {
  // The record number is kept because the code is what changes: after the recode a search for "AB"
  // would no longer find this typist.
  const std::uint32_t typist = add("HECHOPOR", {{"NEGOCIO", kCompany}, {"CODIGO", "AB"}, {"NOMBRE", "ANA"}});
  add("HECHOPOR", {{"NEGOCIO", kCompany}, {"CODIGO", "XY"}, {"NOMBRE", "XIMENA"}});
  const std::uint32_t cheque = add("ENC_CHEQ", {{"NEGOCIO", kCompany}, {"HECHO_POR", "AB"}});
  const std::uint32_t pending = add("PENC_CHE", {{"NEGOCIO", kCompany}, {"HECHO_POR", "AB"}});
  // Same code, other company. It must still read "AB" at the end, which shows that the rewrite
  // matches on company and code together.
  const std::uint32_t other = add("ENC_CHEQ", {{"NEGOCIO", kOtherCompany}, {"HECHO_POR", "AB"}});
  masters::HECHOPOR* w = opened(masters::open_HECHOPOR(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  // MOD_HECHOPOR takes no argument and works on the list's current row, so the row is set again
  // before each of the three edits. In this dialog control 500 takes the code and 501 the name.
  const auto modify = [&] {
    w->rows().go_to(typist);
    w->MOD_HECHOPOR();
  };
  // The name alone: no cheque touched.
  EXPECT_TRUE(through_dialog("Edición de Digitador", modify, {{501, "ANA BRENES"}}));
  EXPECT_EQ(field("HECHOPOR", typist, "NOMBRE"), "ANA BRENES");
  EXPECT_EQ(field("ENC_CHEQ", cheque, "HECHO_POR"), "AB");
  // Onto another typist's code: refused.
  EXPECT_FALSE(through_dialog("Edición de Digitador", modify, {{500, "XY"}}));
  // Messages pile up over the test, so a list of exactly one text also proves that the name edit
  // before it raised none.
  EXPECT_EQ(texts(messages_.messages()), std::vector<std::string>{"Código ya definido..."});
  EXPECT_EQ(field("HECHOPOR", typist, "CODIGO"), "AB");
  // A new code: the company's issued and pending cheques follow.
  EXPECT_TRUE(through_dialog("Edición de Digitador", modify, {{500, "CD"}}));
  EXPECT_EQ(field("HECHOPOR", typist, "CODIGO"), "CD");
  // The recode reaches two tables: "AB" becomes "CD" in ENC_CHEQ and in PENC_CHE for this company,
  // while the row of the other company stays as it was.
  EXPECT_EQ(field("ENC_CHEQ", cheque, "HECHO_POR"), "CD");
  EXPECT_EQ(field("PENC_CHE", pending, "HECHO_POR"), "CD");
  EXPECT_EQ(field("ENC_CHEQ", other, "HECHO_POR"), "AB");
}

// Calls SAVE directly, without the dialog, so that the exact texts, trailing blanks included,
// reach the duplicate check.
TEST_F(CodeMasterTest, AGroupCodeIsRefusedWhenTheCompanyHasItAndNothingElseFollowsARename) {
  const std::uint32_t group = add("GR_C_LIB", {{"NEGOCIO", kCompany}, {"CODIGO", "G1"}, {"DESCRIP", "Corrientes"}});
  add("GR_C_LIB", {{"NEGOCIO", kCompany}, {"CODIGO", "G2"}, {"DESCRIP", "Ahorros"}});
  const std::uint32_t account = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"COD_GR_CUB", "G1"}});
  masters::D_GR_CUB* w = opened(masters::open_D_GR_CUB(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  // `texts` are the code, description and abbreviation in that order. Record numbers start at 1,
  // so `recno` 0 names no existing row and the code is checked as a new one: "G1  " then collides
  // with "G1", because trailing blanks do not make a different code.
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    std::uint32_t recno;
    bool saved;
  } const cases[] = {
      {"a code with trailing blanks", {"G1  ", "Otra", "OT"}, 0, false},
      {"a rename onto another group", {"G2", "Corrientes", ""}, group, false},
      {"a rename", {"G9", "Corrientes", "CTE"}, group, true},
  };
  // The cases share one window and one table, so their order matters: both refusals must leave
  // "G1" in place for the last case to rename it to "G9".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted afresh for each case because messages are not cleared between them. A refusal adds
    // exactly one and a successful save adds none.
    const std::size_t before = messages_.messages().size();
    EXPECT_EQ(w->SAVE(c.texts, c.recno), c.saved);
    EXPECT_EQ(messages_.messages().size(), before + (c.saved ? 0 : 1));
    if (!c.saved) {
      EXPECT_EQ(messages_.messages().back().text, "El Código ya existe");
    }
  }
  EXPECT_EQ(field("GR_C_LIB", group, "CODIGO"), "G9");
  // The account still names "G1" although the group is now "G9": unlike a typist recode, a group
  // rename is not carried into the rows that use the code.
  EXPECT_EQ(field("CUEN_LIB", account, "COD_GR_CUB"), "G1");
}

TEST_F(CodeMasterTest, AFlowRecodeRewritesTheCompanysJournalDetails) {
  const std::uint32_t flow = add("FLUJOS", {{"NEGOCIO", kCompany}, {"CODIGO", "0001"}, {"DESCRIP", "Ventas"}});
  const std::uint32_t payable = add("DET_CPG", {{"NEGOCIO", kCompany}, {"FLUJO", "0001"}});
  const std::uint32_t other = add("DET_CHE3", {{"NEGOCIO", kOtherCompany}, {"FLUJO", "0001"}});
  masters::FLUJOS* w = opened(masters::open_FLUJOS(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  // Saves the row under its own code, changing the description alone. The code must not count as a
  // duplicate of itself, and the journal detail must keep "0001".
  EXPECT_TRUE(w->SAVE({"0001", "Ventas al contado"}, flow));
  EXPECT_EQ(field("DET_CPG", payable, "FLUJO"), "0001");
  // Now the code differs from the stored one, and that difference is what sets off the rewrite
  // from "0001" to "0007".
  EXPECT_TRUE(w->SAVE({"0007", "Ventas al contado"}, flow));
  EXPECT_EQ(field("DET_CPG", payable, "FLUJO"), "0007");
  EXPECT_EQ(field("DET_CHE3", other, "FLUJO"), "0001");
  EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(CodeMasterTest, CancelAddsNothingAndDeleteAsks) {
  add("GR_CONC5", {{"NEGOCIO", kCompany}, {"CODIGO", "C1"}, {"DESCRIP", "Depositos"}});
  masters::D_GR_COB* w = opened(masters::open_D_GR_COB(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  // The script has to be in place before ADD_G_COB, because that call does not return while its
  // modal dialog is open. It answers false as long as the dialog cannot be found and true once it
  // has cancelled it.
  testsupport::ModalScript script([&] {
    HWND h = dialog("Edición de Grupos de Conceptos Bancarios");
    if (!h) return false;
    // Text is typed first so that Cancel has something to discard; an untouched dialog would prove
    // less.
    testsupport::type_into(GetDlgItem(h, 501), "C2");
    SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  w->ADD_G_COB();
  drain();
  EXPECT_EQ(shown_codes(*w), std::vector<std::string>{"C1"});
  // DEL_G_COB also works on the current row, so the list is put on its one entry, "C1".
  w->rows().go_top();
  w->DEL_G_COB();
  drain();
  ASSERT_FALSE(boxes_.empty());
  // The question is read from the recorded message boxes. The list is empty afterwards, so the
  // answer given was the one that deletes.
  EXPECT_EQ(boxes_.back().text, "¿Desea borrar el Item seleccionado?");
  EXPECT_TRUE(shown_codes(*w).empty());
}

}  // namespace
