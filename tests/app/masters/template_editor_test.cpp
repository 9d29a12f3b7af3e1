// The template editor driven as a user drives it: the fields walked with Enter, the lines typed
// into the grid's cells and taken from the account picker, the save through "Aceptar", the
// refusals leaving the tables as they were, and a change of a stored template.

#include "app/masters/template_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/masters/cell_typing.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"
#include "tests/support/modal_script.h"

namespace {

using masters::C_LIB_AU;
using masters_test::add;
using masters_test::deleted;
using masters_test::field;
using masters_test::kCompany;
using masters_test::number;

// Records marked deleted still count: the change test deletes one detail, inserts one and expects
// the count to grow by 1. Records are numbered from 1, so the count is also the last record's
// number, and count + 1 is the number the next added record gets.
std::uint32_t rows(const char* table) { return data::ScopedTable(USE(nullptr, table))->table().record_count(); }

// The visible window under `top` with this caption, none when there is none.
HWND window_titled(HWND top, const std::string& caption) {
  // The buffer cuts a caption at 127 characters, so a longer one would not match. Hidden windows
  // are passed over even when their caption fits.
  return testsupport::find_child_window(top, [&](HWND h) {
    char text[128] = {};
    GetWindowTextA(h, text, sizeof text);
    return IsWindowVisible(h) && caption == text;
  });
}

// Each test starts from the list window in list_, opens an editor from it with ADD_LIB or MOD_LIB,
// and edits lines held in the editor's work table. Those lines reach D_LIB_AU only through a save
// that is accepted.
class TemplateEditorTest : public masters_test::MastersWindowTest {
 public:
  // The base SetUp goes first because frame_ is used below, and the rows are in place before the
  // list opens. With them, entry 0 of the concept, bank and account combos is ND, BN and CC-1.
  void SetUp() override {
    MastersWindowTest::SetUp();
    testsupport::add_row("NEGOCIOS", {{"CODIGO", xb::Value(kCompany)}, {"MONEDA_CON", xb::Value("01")}});
    add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "BN"}, {"NOMBRE", "Banco Nacional"}});
    add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "BN"}, {"CUENTA", "CC-1"}, {"DESCRIP", "Corriente"},
                     {"MONEDA", "01"}});
    add("CONCEPT5", {{"NEGOCIO", kCompany}, {"CONCEPTO", "ND"}, {"DESCRIP", "Nota de débito"}});
    add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", "01"}, {"DESCRIP", "COLONES"}});
    // The picker test relies on these two accounts: one step down goes from "11" to "21". It also
    // needs "99" to stay absent, so that typing it is refused.
    add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", "11"}, {"DESCRIP", "Caja"}});
    add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", "21"}, {"DESCRIP", "Proveedores"}});
    list_ = opened(masters::open_DEF_LIB(frame_.hwnd, kCompany));
    // A fatal failure in SetUp makes the framework skip the test body, so the tests use list_
    // without checking it again.
    ASSERT_NE(list_, nullptr);
  }
  HWND item(C_LIB_AU& w, int id) { return GetDlgItem(w.hwnd, id); }
  // A combo's entry chosen as a click does.
  void choose(C_LIB_AU& w, int combo, int index) {
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the notification is sent by hand on
    // the next line; without it the editor would not hear of the choice. Index -1 clears the
    // selection.
    SendMessageA(item(w, combo), CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(w.hwnd, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), LPARAM(item(w, combo)));
    drain();
  }
  // Leaves a header that can be saved, given a usable code and description. The refusal cases pass
  // a bad text or clear one combo afterwards, so a single field is at fault.
  void fill_header(C_LIB_AU& w, const char* code, const char* descrip) {
    testsupport::type_into(item(w, C_LIB_AU::kCode), code);
    testsupport::type_into(item(w, C_LIB_AU::kDescription), descrip);
    choose(w, C_LIB_AU::kConcept, 0);
    choose(w, C_LIB_AU::kBank, 0);
    choose(w, C_LIB_AU::kAccount, 0);
  }
  // The line is a record number of the work table. The record is made current first, since the
  // grid then scrolls to the current one, and the column is looked up by field name rather than by
  // a fixed position.
  void type(C_LIB_AU& w, std::uint32_t line, const char* field_name, const std::string& text) {
    w.work().go_to(line);
    w.grid().show_current_first();
    masters_test::type_in_cell(w.grid(), w.editcell(), w.position_of(field_name), text);
    drain();
  }
  // Reading moves the work table to the record asked for, so a test that sends keys to the grid
  // afterwards has to go back to its own line first.
  std::string line(C_LIB_AU& w, std::uint32_t recno, const char* name) {
    w.work().go_to(recno);
    return xb::alltrim(w.work().get(name).text_or(""));
  }
  // "Aceptar" clicked; whether the editor closed (waited for when it should).
  bool accept(C_LIB_AU& w, bool closes = true) {
    // The handle is copied because the editor may be gone after the click; from there on only the
    // handle is looked at, not w.
    const HWND h = w.hwnd;
    // The focus matters: the same IDOK command sent while a header field has the focus moves on to
    // the next field instead of saving.
    SetFocus(item(w, IDOK));
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(item(w, IDOK)));
    if (closes) return pump_until([&] { return !IsWindow(h); });
    drain();
    return !IsWindow(h);
  }
  masters::DEF_LIB* list_ = nullptr;
};

TEST_F(TemplateEditorTest, EnterWalksTheHeaderFieldsInTheirOrder) {
  const std::uint32_t headers = rows("E_LIB_AU");
  C_LIB_AU* w = opened(list_->ADD_LIB());
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowEnabled(list_->hwnd));
  // Each pair is the field with the focus and the one Enter should lead to. For example, from 504
  // the focus goes to 601.
  const int walk[][2] = {{501, 502}, {502, 503}, {503, 504}, {504, 601}, {601, 602}};
  for (const auto& [from, to] : walk) {
    SCOPED_TRACE(from);
    SetFocus(item(*w, from));
    // Enter in a field: the default button's command.
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(item(*w, IDOK)));
    drain();
    EXPECT_EQ(GetFocus(), item(*w, to));
  }
  // Five default-button commands were sent with the focus in a field, and none of them stored a
  // header.
  EXPECT_EQ(rows("E_LIB_AU"), headers);
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(item(*w, IDCANCEL)));
  drain();
  EXPECT_TRUE(IsWindowEnabled(list_->hwnd));
}

TEST_F(TemplateEditorTest, ANewTemplateIsSavedWithALineTypedAndOneFromThePicker) {
  C_LIB_AU* w = opened(list_->ADD_LIB());
  ASSERT_NE(w, nullptr);
  // The code is typed in small letters and is expected as "AGUA" in both tables after the save.
  fill_header(*w, "agua", "Pago de agua");
  // A typed account takes its description and the bank account's currency; the cursor goes
  // on to the debit.
  type(*w, 1, "CUENTA", "11");
  EXPECT_EQ(line(*w, 1, "DESCRIP"), "Caja");
  EXPECT_EQ(line(*w, 1, "MONEDA"), "01");
  EXPECT_EQ(line(*w, 1, "D_MONEDA"), "COLONES");
  EXPECT_EQ(w->grid().Col_Pos, w->position_of("DEBITO"));
  // The debit of 60 and the credit of 40 typed later do not balance, and the save is still
  // expected to succeed.
  type(*w, 1, "DEBITO", "60");
  EXPECT_EQ(w->grid().Col_Pos, w->position_of("CREDITO"));
  // An unknown account is said and cleared.
  type(*w, 2, "CUENTA", "99");
  ASSERT_FALSE(messages_.messages().empty());
  EXPECT_EQ(messages_.messages().back().text, "Este Código no se encuentra.");
  EXPECT_EQ(messages_.messages().back().title, "Informe");
  EXPECT_EQ(line(*w, 2, "CUENTA"), "");
  // Enter on the empty account opens the picker; the grid waits for it.
  w->work().go_to(2);
  w->grid().show_current_first();
  w->grid().set_cell_column(1);
  SendMessageA(w->grid().hWnd(), WM_KEYDOWN, VK_RETURN, 1);
  drain();
  HWND picker = window_titled(frame_.hwnd, "Catálogo Contable");
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(IsWindowEnabled(w->grid().hWnd()));
  // A second Enter opens no second picker.
  SendMessageA(w->grid().hWnd(), WM_KEYDOWN, VK_RETURN, 1);
  drain();
  HWND accounts = GetDlgItem(picker, 701);
  ASSERT_NE(accounts, nullptr);
  SendMessageA(accounts, WM_KEYDOWN, VK_DOWN, 1);  // "11" to "21"
  drain();
  SendMessageA(GetDlgItem(picker, masters::kSelectButton), BM_CLICK, 0, 0);
  // The picker's window must be gone before the editor is looked at; the drain that follows lets
  // the remaining messages, and so the editor's answer to the choice, be handled.
  ASSERT_TRUE(pump_until([&] { return !IsWindow(picker); }));
  drain();
  EXPECT_EQ(window_titled(frame_.hwnd, "Catálogo Contable"), nullptr);
  EXPECT_TRUE(IsWindowEnabled(w->grid().hWnd()));
  EXPECT_EQ(GetFocus(), w->grid().hWnd()) << "the editor's answer to the picker puts the focus on the grid";
  EXPECT_EQ(line(*w, 2, "CUENTA"), "21");
  EXPECT_EQ(line(*w, 2, "DESCRIP"), "Proveedores");
  EXPECT_EQ(w->grid().Col_Pos, w->position_of("DEBITO"));
  type(*w, 2, "CREDITO", "40");

  // Both are taken just before the save: the details count so far, and the number the new header
  // will have.
  const std::uint32_t before = rows("D_LIB_AU"), header = rows("E_LIB_AU") + 1;
  ASSERT_TRUE(accept(*w));
  ASSERT_EQ(rows("E_LIB_AU"), header);
  EXPECT_EQ(field("E_LIB_AU", header, "CODIGO"), "AGUA");
  EXPECT_EQ(field("E_LIB_AU", header, "DESCRIP"), "Pago de agua");
  EXPECT_EQ(field("E_LIB_AU", header, "BANCO"), "BN");
  EXPECT_EQ(field("E_LIB_AU", header, "CUENTA"), "CC-1");
  EXPECT_EQ(field("E_LIB_AU", header, "CONCEPTO"), "ND");
  EXPECT_EQ(field("E_LIB_AU", header, "MONEDA"), "01");
  ASSERT_EQ(rows("D_LIB_AU"), before + 2);
  struct Row {
    const char* cuenta;
    const char* descrip;
    double debito, credito;
  } const written[] = {{"11", "Caja", 60, 0}, {"21", "Proveedores", 0, 40}};
  // Details are appended in line order: "11" is at before + 1 and "21" at before + 2.
  for (std::uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(written[i].cuenta);
    const std::uint32_t r = before + 1 + i;
    EXPECT_EQ(field("D_LIB_AU", r, "CODIGO"), "AGUA");
    EXPECT_EQ(field("D_LIB_AU", r, "CUENTA"), written[i].cuenta);
    EXPECT_EQ(field("D_LIB_AU", r, "DESCRIP"), written[i].descrip);
    EXPECT_EQ(number("D_LIB_AU", r, "DEBITO"), written[i].debito);
    EXPECT_EQ(number("D_LIB_AU", r, "CREDITO"), written[i].credito);
    EXPECT_EQ(field("D_LIB_AU", r, "MONEDA"), "01");
  }
  EXPECT_TRUE(IsWindowEnabled(list_->hwnd));
  // The list shows the new code without a refresh from the test.
  EXPECT_EQ(shown_codes(*list_), (std::vector<std::string>{"AGUA"}));
}

TEST_F(TemplateEditorTest, ARefusedSaveSaysWhyKeepsTheEditorAndWritesNothing) {
  // This stored template gives the duplicate case its code. Its description is checked after each
  // refusal, so an overwrite would show even though the record count stayed the same.
  const std::uint32_t luz = add("E_LIB_AU", {{"NEGOCIO", kCompany}, {"CODIGO", "LUZ"}, {"DESCRIP", "Pago de luz"}});
  struct Case {
    const char* name;
    std::function<void(TemplateEditorTest&, C_LIB_AU&)> fill;
    const char* message;
  } const cases[] = {
      {"no bank", [](TemplateEditorTest& t, C_LIB_AU& w) {
         // The account is left unchosen here as well, so the expected message also shows that the
         // bank is checked before the account.
         testsupport::type_into(t.item(w, 501), "AGUA");
         testsupport::type_into(t.item(w, 502), "Agua");
         t.choose(w, 601, 0);
       }, "Debe definir un Banco"},
      {"no concept", [](TemplateEditorTest& t, C_LIB_AU& w) {
         t.fill_header(w, "AGUA", "Agua");
         t.choose(w, 601, -1);
       }, "Debe definir un Concepto"},
      {"no account", [](TemplateEditorTest& t, C_LIB_AU& w) {
         t.fill_header(w, "AGUA", "Agua");
         t.choose(w, 603, -1);
       }, "Debe definir una Cuenta"},
      {"blank code", [](TemplateEditorTest& t, C_LIB_AU& w) { t.fill_header(w, " ", "Agua"); },
       "El código no puede definirse en blanco"},
      {"blank description", [](TemplateEditorTest& t, C_LIB_AU& w) { t.fill_header(w, "AGUA", ""); },
       "La descripción no puede definirse en blanco"},
      {"a code the company has", [](TemplateEditorTest& t, C_LIB_AU& w) { t.fill_header(w, "LUZ", "Otra luz"); },
       "El código ya fue registrado"},
  };
  const std::uint32_t headers = rows("E_LIB_AU"), details = rows("D_LIB_AU");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C_LIB_AU* w = opened(list_->ADD_LIB());
    ASSERT_NE(w, nullptr);
    c.fill(*this, *w);
    // A filled line goes in after the header, so that an empty grid is not what stops the save.
    type(*w, 1, "CUENTA", "11");
    type(*w, 1, "DEBITO", "100");
    const std::size_t before = messages_.messages().size();
    EXPECT_FALSE(accept(*w, false));
    // Exactly one message is expected, even where two fields are missing: the save stops at the
    // first refusal.
    ASSERT_EQ(messages_.messages().size(), before + 1);
    EXPECT_EQ(messages_.messages().back().text, c.message);
    EXPECT_EQ(messages_.messages().back().title, "Error");
    EXPECT_EQ(rows("E_LIB_AU"), headers);
    EXPECT_EQ(rows("D_LIB_AU"), details);
    EXPECT_EQ(field("E_LIB_AU", luz, "DESCRIP"), "Pago de luz");
    // A refused editor stays open, so it is closed here before the next case opens its own from
    // the same list.
    DestroyWindow(w->hwnd);
    drain();
  }
}

TEST_F(TemplateEditorTest, AChangeRewritesDeletesAndInsertsLines) {
  // The number the header added next will get, and so also the header count. The last check
  // compares against it to show that the change rewrote the header and added none.
  const std::uint32_t headers = rows("E_LIB_AU") + 1;
  testsupport::add_row("E_LIB_AU", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("LUZ")},
                                    {"DESCRIP", xb::Value("Pago de luz")}, {"BANCO", xb::Value("BN")},
                                    {"CUENTA", xb::Value("CC-1")}, {"CONCEPTO", xb::Value("ND")},
                                    {"MIN_COM", xb::Value(3.0)}});
  const auto stored = [](const char* account, const char* descrip, double debit, double credit) {
    return testsupport::add_row("D_LIB_AU", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("LUZ")},
                                             {"CUENTA", xb::Value(account)}, {"DESCRIP", xb::Value(descrip)},
                                             {"DEBITO", xb::Value(debit)}, {"CREDITO", xb::Value(credit)},
                                             {"MONEDA", xb::Value("01")}});
  };
  const std::uint32_t first = stored("11", "Caja", 100, 0);
  const std::uint32_t second = stored("21", "Proveedores", 0, 100);
  // The list was opened in SetUp, before this template was stored, so it is refreshed before
  // MOD_LIB is asked to change it.
  list_->refresh();
  drain();
  C_LIB_AU* w = opened(list_->MOD_LIB());
  ASSERT_NE(w, nullptr);
  // The stored template shown, its code fixed.
  EXPECT_EQ(masters::item_text(w->hwnd, C_LIB_AU::kCode), "LUZ");
  EXPECT_EQ(masters::item_text(w->hwnd, C_LIB_AU::kDescription), "Pago de luz");
  EXPECT_EQ(masters::item_text(w->hwnd, C_LIB_AU::kMinCom), "3");
  EXPECT_FALSE(IsWindowEnabled(item(*w, C_LIB_AU::kCode)));
  EXPECT_EQ(masters::item_text(w->hwnd, C_LIB_AU::kAccount), "Corriente");
  EXPECT_EQ(line(*w, 1, "CUENTA"), "11");
  EXPECT_EQ(line(*w, 2, "CUENTA"), "21");
  EXPECT_EQ(line(*w, 2, "D_MONEDA"), "COLONES");
  // Del on the first line; a changed credit on the second; Ins there, and a new line typed
  // into the blank one.
  w->work().go_to(1);
  w->grid().show_current_first();
  SendMessageA(w->grid().hWnd(), WM_KEYDOWN, VK_DELETE, 1);
  drain();
  // The second line is still record 2 here: the deleted line keeps its place in the work table.
  type(*w, 2, "CREDITO", "75");
  w->work().go_to(2);
  w->grid().show_current_first();
  SendMessageA(w->grid().hWnd(), WM_KEYDOWN, VK_INSERT, 1);
  drain();
  // Ins pushes the contents down: the blank line takes record 2 and "21" moves to 3 with its
  // credit of 75. The save must still write that line to its own stored record, not to the one
  // matching its new place.
  EXPECT_EQ(line(*w, 2, "CUENTA"), "");
  EXPECT_EQ(line(*w, 3, "CUENTA"), "21");
  type(*w, 2, "CUENTA", "11");
  type(*w, 2, "DEBITO", "75");
  const std::uint32_t before = rows("D_LIB_AU");
  ASSERT_TRUE(accept(*w));
  EXPECT_TRUE(deleted("D_LIB_AU", first));
  EXPECT_FALSE(deleted("D_LIB_AU", second));
  EXPECT_EQ(number("D_LIB_AU", second, "CREDITO"), 75);
  // One detail is marked deleted, one is rewritten from 100 to 75, and one is appended, so the
  // count rises by 1 only.
  ASSERT_EQ(rows("D_LIB_AU"), before + 1);
  EXPECT_EQ(field("D_LIB_AU", before + 1, "CUENTA"), "11");
  EXPECT_EQ(number("D_LIB_AU", before + 1, "DEBITO"), 75);
  EXPECT_EQ(rows("E_LIB_AU"), headers);
}

TEST_F(TemplateEditorTest, ChangingATemplateWithoutDescriptionIsSaidAndOpensNothing) {
  add("E_LIB_AU", {{"NEGOCIO", kCompany}, {"CODIGO", "VACIO"}});
  list_->refresh();
  drain();
  EXPECT_EQ(list_->MOD_LIB(), nullptr);
  ASSERT_FALSE(messages_.messages().empty());
  EXPECT_EQ(messages_.messages().back().text, "No hay movimiento de libro de banco a modificar");
  EXPECT_EQ(messages_.messages().back().title, "Aviso");
  // No editor was opened that could enable the list again on closing, so a refused change has to
  // leave it enabled.
  EXPECT_TRUE(IsWindowEnabled(list_->hwnd));
}

}  // namespace
