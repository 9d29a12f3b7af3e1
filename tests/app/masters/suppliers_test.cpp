// The supplier list, its form, recodes and report, driven as a user does.

#include "app/masters/suppliers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "core/data/locks.h"
#include "core/data/serials.h"
#include "core/print/printers.h"
#include "core/print/xls_generator.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/win_test.h"

namespace {

using masters_test::add;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;

// Drives the supplier list as a user does. `through_form` fills in the form that stands over the
// list and tells whether it was saved, `supplier` adds a supplier row, and the tests then read the
// tables. The recode tests check that a code moves in the supplier row and in the tables that
// refer to it, and nowhere outside the company. The report tests read the printed PDF or the
// workbook back.
class SuppliersTest : public masters_test::MastersWindowTest {
 protected:
  masters::PROVEE* open() { return opened(masters::open_PROVEE(nullptr, kCompany)); }
  // The form that `open_form` opens over its list (disabled meanwhile): `fill_in` works on it,
  // then "&Aceptar"; a form still open after that was refused and is cancelled. Whether it was
  // saved, the list enabled again either way.
  bool through_form(masters::PROVEE& list, const std::function<masters::E_PROVE*()>& open_form,
                    const std::function<void(HWND)>& fill_in) {
    masters::E_PROVE* form = open_form();
    // A failed expectation plus a plain return, because the ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_NE(form, nullptr);
    if (!form) return false;
    // Kept apart from `form`, so the waits below can ask whether the window still exists without
    // going through the form.
    const HWND h = form->hwnd;
    drain();
    EXPECT_EQ(wb::window_text(h), "Mantenimiento de Proveedores");
    // The list is disabled as long as the form stands over it. The matching check at the end
    // covers saving and cancelling alike.
    EXPECT_FALSE(IsWindowEnabled(list.hwnd));
    fill_in(h);
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(h, IDOK)));
    // A refused form stays open, so the wait runs out and gives false. Each refusal costs the full
    // waiting time.
    const bool saved = pump_until([&] { return !IsWindow(h); });
    if (!saved) {
      // The refused form is cancelled here; left open, it would keep the list disabled for the
      // next step of the test.
      SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(h, IDCANCEL)));
      EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
    }
    drain();
    EXPECT_TRUE(IsWindowEnabled(list.hwnd));
    return saved;
  }
  bool through_form(masters::PROVEE& list, const std::function<masters::E_PROVE*()>& open_form,
                    const std::vector<std::pair<int, std::string>>& typed) {
    // The pairs are control numbers and texts, typed in the order given.
    return through_form(list, open_form, [&](HWND h) {
      for (const auto& [id, text] : typed) testsupport::type_into(GetDlgItem(h, id), text);
    });
  }
  // The company comes last with a default, so a supplier of the other company is the same call
  // with one more argument.
  std::uint32_t supplier(const std::string& code, const std::string& name, const std::string& company = kCompany) {
    return add("PROVEE", {{"NEGOCIO", company}, {"CODIGO", code}, {"NOMBRE", name}});
  }
};

// Every table and field that holds a supplier code; the payroll settings' fields each alone.
struct Holder {
  const char* table;
  const char* field;
};
// The expected extent of a recode, kept here independently of the program's own list: a holder
// that the recode forgets leaves the old code and fails by name. The payroll tables appear once
// per field, so each field is tested in a row where the other two are blank.
constexpr Holder kHolders[] = {
    {"ENC_INV", "PROVEEDOR"},  {"ENC_CXP", "PROVEEDOR"},  {"ENC_PMVE", "PROVEEDOR"}, {"ENC_CHEQ", "PROVEEDOR"},
    {"CONCEPT9", "PROVEEDOR"}, {"CONCEPTR", "PROVEEDOR"}, {"CONC_COM", "PROVEEDOR"}, {"DEF_ART", "PROVEE_NEG"},
    {"ENC_ACT", "PROVEEDOR"},  {"ENC_COM", "PROVEEDOR"},  {"ENC_CXP2", "PROVEEDOR"}, {"ENC_DIFE", "PROVEEDOR"},
    {"ENC_PPMV", "PROVEEDOR"}, {"F_PLAN", "PROVEE_C_E"},  {"F_PLAN", "PROVEE_C_I"},  {"F_PLAN", "PROVEE_C_T"},
    {"H_F_PLA", "PROVEE_C_E"}, {"H_F_PLA", "PROVEE_C_I"}, {"H_F_PLA", "PROVEE_C_T"}, {"GASTOS_I", "PROVEEDOR"},
    {"PENC_CHE", "PROVEEDOR"}, {"PENC_CXP", "PROVEEDOR"}, {"PENC_PMV", "PROVEEDOR"}, {"XENC_AC", "PROVEEDOR"},
    {"XENC_CHE", "PROVEEDOR"}, {"XENC_DIF", "PROVEEDOR"}, {"F_FAC", "FAC_PROV"},     {"D_COMPC", "COD_PROVEE"},
};

// For each holder: a row of the company with the code, one of the other company with it, and
// one of the company with another supplier's code.
struct HolderRows {
  Holder holder;
  // Record numbers in the holder's table. After a recode the first row must have the new code and
  // the other two must be as they were.
  std::uint32_t mine, other_company, other_supplier;
};
// Adds three rows for each of the 28 holders, 84 in all. A table listed under three fields gets
// nine of them.
std::vector<HolderRows> holder_rows(const std::string& code) {
  std::vector<HolderRows> rows;
  for (const Holder& h : kHolders)
    rows.push_back({h, add(h.table, {{"NEGOCIO", kCompany}, {h.field, code}}),
                    add(h.table, {{"NEGOCIO", kOtherCompany}, {h.field, code}}),
                    add(h.table, {{"NEGOCIO", kCompany}, {h.field, "OTRO"}})});
  return rows;
}

// `mine` is the code expected in the company's own rows. The other company's rows must still have
// `old_code`, and the rows of the other supplier "OTRO". Passing the same code twice, as after a
// refusal, asserts that nothing moved.
void expect_holders(const std::vector<HolderRows>& rows, const std::string& mine, const std::string& old_code) {
  for (const HolderRows& r : rows) {
    // Names table and field in a failure, since the same three checks are repeated for each
    // holder.
    SCOPED_TRACE(std::string(r.holder.table) + "." + r.holder.field);
    EXPECT_EQ(field(r.holder.table, r.mine, r.holder.field), mine);
    EXPECT_EQ(field(r.holder.table, r.other_company, r.holder.field), old_code);
    EXPECT_EQ(field(r.holder.table, r.other_supplier, r.holder.field), "OTRO");
  }
}

TEST_F(SuppliersTest, TheListShowsTheCompanysSuppliersWithItsEntries) {
  // Added against the code order, so that a list in the order of entry would show P002 first and
  // fail.
  supplier("P002", "BETA LTDA");
  supplier("P001", "ALFA SA");
  supplier("Z001", "AJENO", kOtherCompany);
  masters::PROVEE* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wb::window_text(w->hwnd), "Definición de Proveedores");
  EXPECT_EQ(w->nMenuContext, 2829);
  for (const char* m : {"ADD_PROVEE", "MOD_PROVEE", "DEL_PROVEE", "IMPRIMIR", "RECOD_PROVEE", "RECOD_BATCH"}) {
    SCOPED_TRACE(m);
    EXPECT_TRUE(w->METHOD(m));
  }
  EXPECT_EQ(shown_codes(*w), (std::vector<std::string>{"P001", "P002"}));
  const auto rows = shown(*w);
  // Both sizes are asserted before the cell is read by index, so an empty list fails cleanly and
  // does not crash the run.
  ASSERT_FALSE(rows.empty());
  ASSERT_GE(rows[0].size(), 2u);
  EXPECT_EQ(rows[0][1], "ALFA SA");
}

TEST_F(SuppliersTest, AnEditRenamesThePurchasesAndACodeChangeRewritesEveryHolder) {
  const std::uint32_t row = supplier("P001", "ALFA SA");
  supplier("P002", "BETA");
  const std::uint32_t purchase = add("ENC_COM", {{"NEGOCIO", kCompany}, {"PROVEEDOR", "P001"}, {"NOM_PROV", "VIEJO"}});
  // Two purchases that must keep their names: one of the company with another supplier, and one of
  // the other company with the same code. A rename that matched the code alone would change the
  // second.
  const std::uint32_t others = add("ENC_COM", {{"NEGOCIO", kCompany}, {"PROVEEDOR", "P002"}, {"NOM_PROV", "BETA"}});
  const std::uint32_t foreign = add("ENC_COM", {{"NEGOCIO", kOtherCompany}, {"PROVEEDOR", "P001"}, {"NOM_PROV", "X"}});
  const auto holders = holder_rows("P001");
  masters::PROVEE* w = open();
  ASSERT_NE(w, nullptr);
  // The entry works on the list's current row, so the row is looked up anew before each edit; a
  // save may have moved the cursor.
  const auto modify = [&] {
    w->rows().go_to(row);
    return w->MOD_PROVEE();
  };
  // The name alone: the purchases follow, no code moves.
  EXPECT_TRUE(through_form(*w, modify, {{501, "alfa y cia"}}));
  EXPECT_EQ(field("PROVEE", row, "NOMBRE"), "ALFA Y CIA");
  EXPECT_EQ(masters_test::number("PROVEE", row, "CAMBIADO"), 1);
  EXPECT_EQ(field("ENC_COM", purchase, "NOM_PROV"), "ALFA Y CIA");
  EXPECT_EQ(field("ENC_COM", others, "NOM_PROV"), "BETA");
  EXPECT_EQ(field("ENC_COM", foreign, "NOM_PROV"), "X");
  // Onto another supplier's code: refused, nothing written.
  EXPECT_FALSE(through_form(*w, modify, {{500, "P002"}, {501, "OTRO NOMBRE"}}));
  EXPECT_EQ(texts(messages_.messages()), std::vector<std::string>{"Código de PROVEEDOR Ya definido..."});
  EXPECT_EQ(field("PROVEE", row, "NOMBRE"), "ALFA Y CIA");
  expect_holders(holders, "P001", "P001");
  // A new code: every holder within the company, the purchases' names as they were.
  EXPECT_TRUE(through_form(*w, modify, {{500, "N001"}, {501, "NUEVO NOMBRE"}}));
  EXPECT_EQ(field("PROVEE", row, "CODIGO"), "N001");
  expect_holders(holders, "N001", "P001");
  EXPECT_EQ(field("ENC_COM", purchase, "PROVEEDOR"), "N001");
  // A new name was typed along with the new code, yet the purchases keep the former name. With a
  // code change just the codes are rewritten in them.
  EXPECT_EQ(field("ENC_COM", purchase, "NOM_PROV"), "ALFA Y CIA");
}

TEST_F(SuppliersTest, APayrollRowHoldingTheCodeThriceHasAllThreeRewritten) {
  const std::uint32_t row = supplier("P001", "ALFA");
  // One row with the code in three fields. A recode that left the row after the first match, or
  // lost its place when that field changed, would miss the others. The holder table above cannot
  // show this, as its rows fill one field each.
  const std::uint32_t plan = add("F_PLAN", {{"NEGOCIO", kCompany}, {"PROVEE_C_E", "P001"}, {"PROVEE_C_I", "P001"},
                                            {"PROVEE_C_T", "P001"}});
  masters::PROVEE* w = open();
  ASSERT_NE(w, nullptr);
  // Called with the supplier's record and both codes, past the dialog and its checks of the typed
  // code.
  EXPECT_TRUE(w->RECODE(row, "P001", "N001"));
  for (const char* f : {"PROVEE_C_E", "PROVEE_C_I", "PROVEE_C_T"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(field("F_PLAN", plan, f), "N001");
  }
}

TEST_F(SuppliersTest, TheSingleRecodeRefusesABlankOrTakenCode) {
  const std::uint32_t row = supplier("P001", "ALFA");
  supplier("P002", "BETA");
  const std::uint32_t cheque = add("ENC_CHEQ", {{"NEGOCIO", kCompany}, {"PROVEEDOR", "P001"}});
  masters::PROVEE* w = open();
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* name;
    const char* typed;
    const char* message;  // "" none: recoded
    // The expected code of both the supplier row and the cheque. The two must agree after a
    // refusal as well as after a recode, or the cheque would point to no supplier.
    const char* code_after;
  } const cases[] = {
      {"a blank code", "   ", "Código de Proveedor nuevo no válido...", "P001"},
      {"another supplier's code", "P002", "Código de PROVEEDOR Ya definido...", "P001"},
      {"a free code", "N001", "", "N001"},
  };
  // The cases work on the same supplier, so the one that succeeds comes last; after it P001 no
  // longer exists.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = messages_.messages().size();
    // The row is chosen inside the callback, right before the dialog opens, because the recode
    // takes the list's current row.
    const bool saved = through_dialog("Recodificación de Proveedor", [&] {
      w->rows().go_to(row);
      w->RECOD_PROVEE();
    }, {{502, c.typed}});
    EXPECT_EQ(saved, std::string(c.message).empty());
    if (*c.message) {
      ASSERT_EQ(messages_.messages().size(), before + 1);
      EXPECT_EQ(messages_.messages().back().text, c.message);
    } else {
      EXPECT_EQ(messages_.messages().size(), before);
    }
    EXPECT_EQ(field("PROVEE", row, "CODIGO"), c.code_after);
    EXPECT_EQ(field("ENC_CHEQ", cheque, "PROVEEDOR"), c.code_after);
  }
}

TEST_F(SuppliersTest, TheBatchRecodeChangesOnlyRowsWithTwoDifferentCodesOfAKnownSupplier) {
  struct Case {
    const char* name;
    // Each row of `RECOD_PB` is one change, from the old code to the new.
    const char* viejo;
    const char* nuevo;
    const char* after;  // the supplier's code afterwards; "" no supplier has `viejo`
  } const cases[] = {
      {"two different codes", "A1", "X1", "X1"},
      {"a blank new code", "B1", "", "B1"},
      {"the same code", "C1", "C1", "C1"},
      {"no such supplier", "Z9", "Y9", ""},
  };
  // Parallel to `cases`: the same index gives the case and its two records. A supplier record of 0
  // marks the case that has no supplier.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;  // supplier, cheque
  for (const Case& c : cases) {
    add("RECOD_PB", {{"VIEJO", c.viejo}, {"NUEVO", c.nuevo}});
    rows.emplace_back(*c.after ? supplier(c.viejo, c.name) : 0,
                      add("ENC_CHEQ", {{"NEGOCIO", kCompany}, {"PROVEEDOR", c.viejo}}));
  }
  masters::PROVEE* w = open();
  ASSERT_NE(w, nullptr);
  // The question is first answered with Cancel, and A1 must still be there. The same call answered
  // with OK then does the work, so the difference lies in the answer alone.
  answer_ = IDCANCEL;
  w->RECOD_BATCH();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Desea recodificar los Proveedores según RECOD_PB?");
  EXPECT_EQ(field("PROVEE", rows[0].first, "CODIGO"), "A1");
  answer_ = IDOK;
  w->RECOD_BATCH();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    if (rows[i].first) {
      EXPECT_EQ(field("PROVEE", rows[i].first, "CODIGO"), c.after);
    }
    // Where no supplier has the old code, the cheque is not touched either: it stays on Z9
    // although the batch row names Y9. Otherwise the cheque must have the same code as its
    // supplier.
    EXPECT_EQ(field("ENC_CHEQ", rows[i].second, "PROVEEDOR"), *c.after ? c.after : c.viejo);
  }
  // Rows passed over are passed over silently: a blank, an equal or an unknown code raises no
  // message.
  EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(SuppliersTest, ANewSupplierTakesTheSeriesNextValueAndACodeAlreadyGivenIsRefused) {
  supplier("P001", "ALFA");
  // The company's settings switch the numbering on and name the series SER_PRO. The row added next
  // is that series, with 4 as its last number.
  testsupport::add_row("F_PAGAR", {{"NEGOCIO", xb::Value(kCompany)}, {"LEE_SER_PR", xb::Value(1.0)},
                                   {"SERIAL_PRO", xb::Value("SER_PRO")}});
  testsupport::add_row("SERIALES", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("SER_PRO")},
                                    {"PREFIJO", xb::Value("S")}, {"INDENT", xb::Value(3.0)},
                                    {"NUMERO", xb::Value(4.0)}, {"NUMERO2", xb::Value(999.0)}});
  masters::PROVEE* w = open();
  ASSERT_NE(w, nullptr);
  std::string previewed, next;
  bool disabled = false;
  // The checks on the code box are noted in variables and compared after the form is closed,
  // because its controls exist only while it is open.
  EXPECT_TRUE(through_form(*w, [&] { return w->ADD_PROVEE(); }, [&](HWND h) {
    previewed = masters::item_text(h, masters::PROVEE::kCode);
    disabled = !IsWindowEnabled(GetDlgItem(h, masters::PROVEE::kCode));
    // Another workstation takes the number the form shows.
    EXPECT_EQ(xb::alltrim(GET_NXSERIAL(nullptr, kCompany, "SER_PRO")), previewed);
    // Reads the coming number without using it up, so the save is expected to receive exactly this
    // one.
    next = xb::alltrim(GET_CURRENTSERIAL(nullptr, kCompany, "SER_PRO"));
    testsupport::type_into(GetDlgItem(h, 501), "GAMA");
  }));
  EXPECT_TRUE(disabled);
  EXPECT_FALSE(previewed.empty());
  EXPECT_NE(next, previewed);
  EXPECT_EQ(shown_codes(*w), (std::vector<std::string>{"P001", next}));
  // The series has moved on after the save. If it still offered the same number, the next supplier
  // would be given a code already in use.
  EXPECT_NE(xb::alltrim(GET_CURRENTSERIAL(nullptr, kCompany, "SER_PRO")), next) << "the number was not taken";
  // Without the series a typed code another supplier has is refused, padded in the message.
  {
    // In a block of its own, so that the lock is released and the table closed before `SAVE` reads
    // the settings.
    data::ScopedTable settings(USE(nullptr, "F_PAGAR"));
    settings->table().go_to(1);
    const data::RecordLock lock(settings);
    settings->table().put("LEE_SER_PR", xb::Value(0.0));
  }
  // The form's values are filled in directly, without a window. Record 0 in the call below asks
  // for a new supplier.
  masters::PROVEE::Form f;
  f.text["CODIGO"] = "P001";
  f.text["NOMBRE"] = "OTRO";
  EXPECT_FALSE(w->SAVE(f, 0));
  EXPECT_EQ(texts(messages_.messages()), std::vector<std::string>{"Código de Proveedor ya definido: P001           "});
  // Still the first supplier and the one from the series; the refused one was not added.
  EXPECT_EQ(shown_codes(*w).size(), 2u);
}

TEST_F(SuppliersTest, TheFormWritesItsFieldsAndDeleteAsks) {
  // One entry each for the class and the link, so that index 0 in their combos has a known code
  // behind it: C1 and L1.
  add("CLAS_CXP", {{"NEGOCIO", kCompany}, {"CODIGO", "C1"}, {"DESCRIP", "Locales"}});
  add("LIGAS", {{"NEGOCIO", kCompany}, {"CODIGO", "L1"}, {"DESCRIP", "Costo"}, {"MODULO", "01"}});
  masters::PROVEE* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(through_form(*w, [&] { return w->ADD_PROVEE(); }, [&](HWND h) {
    // Code and name are typed in small letters and expected in capitals.
    testsupport::type_into(GetDlgItem(h, 500), "p9");
    testsupport::type_into(GetDlgItem(h, 501), "delta");
    testsupport::type_into(GetDlgItem(h, 519), "1,500.25");
    testsupport::type_into(GetDlgItem(h, 521), "900");  // not kept: authorisation not required
    // The combos are set by position and the record must receive the code behind it: position 0
    // gives L1 and C1, and position 1 of the transactions gives "072".
    SendMessageA(GetDlgItem(h, masters::PROVEE::kLink), CB_SETCURSEL, 0, 0);
    SendMessageA(GetDlgItem(h, masters::PROVEE::kPayables), CB_SETCURSEL, 0, 0);
    SendMessageA(GetDlgItem(h, masters::PROVEE::kTransaction), CB_SETCURSEL, 1, 0);
    masters::set_item_checked(h, 1003, true);
  }));
  ASSERT_EQ(shown_codes(*w), std::vector<std::string>{"P9"});
  // The list stands on the new supplier after the save, so its current record is the one just
  // written.
  const std::uint32_t row = w->rows().recno();
  struct Expect {
    const char* field;
    const char* value;
  } const expected[] = {{"CODIGO", "P9"}, {"NOMBRE", "DELTA"}, {"ASIENTO1", "L1"}, {"CLAS_CXP", "C1"},
                        {"COD_TRANSA", "072"}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.field);
    EXPECT_EQ(field("PROVEE", row, e.field), e.value);
  }
  struct Number {
    const char* field;
    // 1,500.25 is stored as the plain number 1500.25. The authorised amount is 0 although 900 was
    // typed, because the box that requires authorisation was left off and `REQ_AUT` is 0. The box
    // that was ticked shows as `INACTIVO` 1.
    double value;
  } const numbers[] = {{"MAX_PAGO", 1500.25}, {"MONTO_AUT", 0}, {"INACTIVO", 1}, {"REQ_AUT", 0}, {"CAMBIADO", 1}};
  for (const Number& n : numbers) {
    SCOPED_TRACE(n.field);
    EXPECT_EQ(masters_test::number("PROVEE", row, n.field), n.value);
  }
  // The two stamps are merely checked for being filled, as their content depends on when the test
  // runs.
  EXPECT_NE(field("PROVEE", row, "INFO_CREA"), "");
  EXPECT_NE(field("PROVEE", row, "H_MODIFICA"), "");
  w->rows().go_to(row);
  w->DEL_PROVEE();
  drain();
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text, "Desea borrar el Proveedor?");
  EXPECT_TRUE(shown_codes(*w).empty());
}

TEST_F(SuppliersTest, TheReportPrintsEachFormatAndFilter) {
  // The test reads real printer output, so without a folder of printed files there is nothing it
  // could check.
  if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
  // P002 is BETA and P001 is ZETA: by code ZETA comes first and by name BETA, so the two sort
  // orders give opposite texts. P001 is also the inactive one, which lets each filter leave out
  // exactly one of them.
  testsupport::add_row("PROVEE", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("P002")},
                                  {"NOMBRE", xb::Value("BETA ACTIVO")}, {"DIRECCION", xb::Value("Calle Dos")},
                                  {"CUENTA", xb::Value("CTA 222")}, {"MAX_PAGO", xb::Value(12345.5)},
                                  {"COD_TRANSA", xb::Value("073")}, {"TIP_CUENTA", xb::Value("02")}});
  testsupport::add_row("PROVEE", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("P001")},
                                  {"NOMBRE", xb::Value("ZETA INACTIVO")}, {"DIRECCION", xb::Value("Calle Uno")},
                                  {"INACTIVO", xb::Value(1.0)}});
  supplier("Q001", "AJENO", kOtherCompany);
  masters::PROVEE* w = open();
  ASSERT_NE(w, nullptr);
  using Options = masters::PROVEE::ReportOptions;
  struct Case {
    const char* name;
    // The format, then whether to sort by name, then the filter: 0 for all, 1 for the active and 2
    // for the inactive suppliers.
    Options options;
    // Texts that must follow one another on the page. "Direcci" stops before the accented letter,
    // so the check does not depend on how the PDF gives back accents.
    std::vector<std::string> in_order;
    std::vector<std::string> absent;
  } const cases[] = {
      {"format 1 by code, all", {1, false, 0},
       {"REPORTE DE PROVEEDORES", "Filtro: Todos", "Direcci", "Apartado", "P001", "ZETA INACTIVO", "Calle Uno",
        "P002", "BETA ACTIVO", "Calle Dos"},
       {"AJENO", "# Cuenta"}},
      {"format 1 by name, all", {1, true, 0}, {"Filtro: Todos", "BETA ACTIVO", "ZETA INACTIVO"}, {"AJENO"}},
      {"format 2, the active ones", {2, false, 1},
       {"Filtro: Activos", "# Cuenta", "Monto Max.", "P002", "CTA 222", "12,345.50", "Cheques", "Cuenta de Ahorro"},
       {"ZETA INACTIVO", "Calle Dos"}},
      {"format 1, the inactive ones", {1, false, 2}, {"Filtro: Inactivos", "ZETA INACTIVO"}, {"BETA ACTIVO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before printing, so that the wait below can tell the new file from those of earlier
    // cases.
    const auto before = testsupport::printed_files();
    {
      // The printer object lives in this block alone and is gone before the wait for the file
      // begins.
      prn::PrinterFunction p;
      p.b_cSelPrinter = prn::GETDEFPRINTER();
      w->PRINT(p, c.options);
    }
    const auto pdf = testsupport::wait_for_printed(before);
    ASSERT_FALSE(pdf.empty()) << "nothing printed";
    const std::string text = testsupport::pdf_text(pdf);
    std::size_t at = 0;
    for (const std::string& e : c.in_order) {
      SCOPED_TRACE(e);
      // Each search starts where the last text was found, so a text that appears only earlier on
      // the page fails. That is how the sort order is proved: with "BETA ACTIVO" found, "ZETA
      // INACTIVO" has to come after it.
      const std::size_t found = text.find(e, at);
      ASSERT_NE(found, std::string::npos) << text;
      at = found;
    }
    for (const std::string& e : c.absent) EXPECT_EQ(text.find(e), std::string::npos) << e << "\n" << text;
  }
}

TEST_F(SuppliersTest, ImprimirRunsTheReportDialogAndThePrinterDialog) {
  if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
  supplier("P001", "ALFA SA");
  masters::PROVEE* w = open();
  ASSERT_NE(w, nullptr);
  const auto before = testsupport::printed_files();
  // Set up before the report is started, because the printer dialog comes up inside that call and
  // nothing after it would run until the dialog is answered.
  printtest::DialogHand printers("Impresoras", [](HWND dlg) {
    printtest::choose_printer(dlg, "PDF");
    printtest::press(dlg, IDOK);
  });
  // Control 202 selects the second format. The heading "# Cuenta" in the output shows that the
  // choice arrived, as the first format does not print it.
  EXPECT_TRUE(through_dialog("Reporte de Proveedores", [&] { w->IMPRIMIR(); }, [](HWND h) {
    SendMessageA(GetDlgItem(h, 202), BM_CLICK, 0, 0);
  }));
  // Checked apart from the file, to tell a printer dialog that never appeared from a job that
  // printed nothing.
  EXPECT_TRUE(printers.acted);
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  EXPECT_NE(text.find("# Cuenta"), std::string::npos) << text;
  EXPECT_NE(text.find("ALFA SA"), std::string::npos) << text;
}

// The report to a workbook: the heading line's texts become the columns and every supplier of
// the company a row under them, as an independent reader reads the file.
TEST_F(SuppliersTest, TheReportGoesToAWorkbook) {
  // The workbook is read by a separate library, so a mistake that the program's own writer and
  // reader would share cannot hide.
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  testsupport::add_row("PROVEE", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("P002")},
                                  {"NOMBRE", xb::Value("BETA")}, {"CUENTA", xb::Value("CTA 222")},
                                  {"MAX_PAGO", xb::Value(12345.5)}, {"COD_TRANSA", xb::Value("073")}});
  testsupport::add_row("PROVEE", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("P001")},
                                  {"NOMBRE", xb::Value("ALFA")}, {"DIRECCION", xb::Value("Calle Uno")}});
  supplier("Q001", "AJENO", kOtherCompany);
  masters::PROVEE* w = open();
  ASSERT_NE(w, nullptr);
  using Options = masters::PROVEE::ReportOptions;
  struct Case {
    const char* name;
    Options options;
    // The headings are compared from the first column on, one cell each, so a column that is
    // missing or moved shifts the rest and fails.
    std::vector<std::string> headings;
    // Amounts are expected as numbers and not as printed text: 12345.5 where the paper report has
    // 12,345.50, and 0.0 for a supplier without a maximum.
    std::vector<std::vector<std::string>> rows;  // the first cells of the rows under them
  } const cases[] = {
      {"format 1", {1, false, 0},
       {"Código", "Nombre", "Dirección", "Apartado", "Razon Social", "Telefono", "Fax", "Jurídica"},
       {{"P001", "ALFA", "Calle Uno"}, {"P002", "BETA", ""}}},
      {"format 2 by name", {2, true, 0},
       {"Código", "Nombre", "# Cuenta", "Monto Max.", "# Referencia"},
       {{"P001", "ALFA", "", "0.0"}, {"P002", "BETA", "CTA 222", "12345.5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> written;
    {
      // Takes the place of opening the finished workbook: it notes the path and answers true. It
      // must exist before `PRINT` runs, and its effect is limited to this block.
      const prn::ScopedWorkbookOpener opener([&](const std::string& path) {
        written.push_back(path);
        return true;
      });
      prn::PrinterFunction p;
      p.b_cSelPrinter = prn::GETDEFPRINTER();
      p.T_Print = "META";
      p.To_Excel = true;
      w->PRINT(p, c.options);
    }
    // One report gives one workbook. The assertion also guards the `back()` that follows, which
    // must not be called on an empty list.
    ASSERT_EQ(written.size(), 1u);
    const testsupport::ReadWorkbook book = testsupport::read_with_xlrd(written.back());
    ASSERT_TRUE(book.error.empty()) << book.error;
    const auto text = [&](int row, int column) {
      const testsupport::ReadCell* cell = book.cell(0, row, column);
      // A cell that the reader does not have counts as empty text, so blank fields and absent
      // cells compare alike.
      return cell ? xb::alltrim(cell->value) : std::string();
    };
    // Other lines may stand above the headings, so the heading row is searched for by its first
    // text. It stays -1 when none is found, and the assertion stops the case before -1 is used as
    // a row.
    int heading = -1;
    for (int r = 0; r < book.rows[0] && heading < 0; ++r)
      if (text(r, 0) == "Código") heading = r;
    ASSERT_GE(heading, 0);
    for (std::size_t i = 0; i < c.headings.size(); ++i) EXPECT_EQ(text(heading, int(i)), c.headings[i]) << i;
    std::vector<std::vector<std::string>> rows;
    for (int r = heading + 1; r < book.rows[0]; ++r) {
      // Rows without a code are not suppliers and are passed over.
      if (text(r, 0).empty()) continue;
      std::vector<std::string> cells;
      // As many cells are read as the expected rows have: three for the first format and four for
      // the second.
      for (std::size_t i = 0; i < c.rows[0].size(); ++i) cells.push_back(text(r, int(i)));
      rows.push_back(cells);
    }
    // The whole list is compared, so a row too many, such as the other company's Q001, fails as
    // surely as a missing one.
    EXPECT_EQ(rows, c.rows);
  }
}

}  // namespace
