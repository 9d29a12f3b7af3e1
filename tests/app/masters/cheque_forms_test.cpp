// The cheque form windows: the designer moved and sized with the keys, its store, the test
// print, and the copy of a form to other accounts.
#include "app/masters/cheque_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/masters/bank_nodes.h"
#include "app/masters/cheque_layout.h"
#include "app/masters/edit_dialog.h"
#include "core/data/company.h"
#include "core/winbridge/handles.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/core/print/print_frame.h"

namespace {

using masters::FORMA_CHQ;
using masters::LayoutBox;
using masters_test::add;
using masters_test::field;
using masters_test::kCompany;
using masters_test::number;

class ChequeFormsTest : public masters_test::MastersWindowTest {
 protected:
  // The base has to go first, as the rows are added to the tables it opens.
  void SetUp() override {
    MastersWindowTest::SetUp();
    add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "B1"}, {"NOMBRE", "Banco Nacional"}});
    add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "B2"}, {"NOMBRE", "Banco Central"}});
  }
  // An account with a stored form: element i at (20 + 7i, 11 + 13i), 101 + i wide, 17 + i high.
  std::uint32_t placed_account(const std::string& bank, const std::string& account) {
    std::vector<std::pair<std::string, xb::Value>> f = {
        {"NEGOCIO", xb::Value(kCompany)}, {"BANCO", xb::Value(bank)},         {"CUENTA", xb::Value(account)},
        {"DESCRIP", xb::Value("Cuenta " + account)}, {"PREDET_P", xb::Value("01")}, {"LUGAR", xb::Value("Heredia")},
        {"LETRA_PROV", xb::Value(12.0)},  {"SEPARA", xb::Value("**")},        {"P_FAC", xb::Value(2.0)}};
    // Each element gets values of its own, so two boxes or two sides swapped in storing would
    // show. Element 0 is at (20, 11), 101 by 17; element 2 is at (34, 37), 103 by 19.
    int i = 0;
    for (const auto& e : masters::layout_elements()) {
      // The four names come in the order x, y, width, height, the same order in which stored()
      // reads them into a LayoutBox.
      const auto names = masters::layout_box_fields(e.code);
      const int v[] = {20 + 7 * i, 11 + 13 * i, 101 + i, 17 + i};
      for (int k = 0; k < 4; ++k) f.emplace_back(names[std::size_t(k)], xb::Value(double(v[k])));
      ++i;
    }
    return testsupport::add_row("CUEN_LIB", f);
  }
  // Reads the boxes from the table, not from the window, in the order of layout_elements(). The
  // payee, NOM, is the first, which is why the tests compare its box with stored(recno)[0].
  std::vector<LayoutBox> stored(std::uint32_t recno) {
    std::vector<LayoutBox> boxes;
    for (const auto& e : masters::layout_elements()) {
      const auto names = masters::layout_box_fields(e.code);
      boxes.push_back({int(number("CUEN_LIB", recno, names[0])), int(number("CUEN_LIB", recno, names[1])),
                       int(number("CUEN_LIB", recno, names[2])), int(number("CUEN_LIB", recno, names[3]))});
    }
    return boxes;
  }
  FORMA_CHQ* designer(std::uint32_t recno) { return opened(masters::open_FORMA_CHQ(recno)); }
  // The click is sent, not posted, so its handler has run by the time the call returns.
  static void press(FORMA_CHQ& w, int id) {
    SendMessageA(w.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w.hwnd, id)));
    drain();
  }
  // A key pressed on the edit, with Shift held or not.
  static void key(HWND edit, WPARAM vk, bool shift) {
    // A sent WM_KEYDOWN does not change the keyboard state, so Shift has to be set in this
    // thread's table first. 0x80 is the high bit, which GetKeyState reports as a key held down.
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageA(edit, WM_KEYDOWN, vk, 1);
    // Shift is let go again, or the next key sent without it would size the box instead of moving
    // it.
    state[VK_SHIFT] = 0;
    SetKeyboardState(state);
  }
};

TEST_F(ChequeFormsTest, StoringUnchangedWritesBackTheSameBoxes) {
  // Both buttons store; a stored form comes back exactly, and a new account's template places
  // stay where they were on the second round.
  const struct {
    const char* name;
    bool placed;
    int button;
  } cases[] = {
      {"stored form, Aceptar", true, FORMA_CHQ::kOk},
      {"stored form, Cancelar", true, FORMA_CHQ::kCancel},
      {"new account, Aceptar", false, FORMA_CHQ::kOk},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string account = "C" + std::to_string(++k);
    // The account of the last case gets no form fields at all, so the designer has to place its
    // boxes from the template.
    const std::uint32_t recno = c.placed ? placed_account("B1", account)
                                         : add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B1"}, {"CUENTA", account}});
    // Read before the window opens, as it is the window's store that is under test.
    const std::vector<LayoutBox> before = stored(recno);
    FORMA_CHQ* w = designer(recno);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(wb::window_text(w->hwnd), "Formato de Cheque");
    press(*w, c.button);
    // Either button closes the window as well as storing.
    EXPECT_FALSE(IsWindow(w->hwnd));
    const std::vector<LayoutBox> first = stored(recno);
    // Only a stored form has earlier places to come back to; a new account has none, so it is held
    // to the weaker rule below that every box ends up placed.
    if (c.placed) {
      EXPECT_EQ(first, before);
    }
    for (const LayoutBox& b : first) EXPECT_TRUE(b.placed());
    EXPECT_GT(number("CUEN_LIB", recno, "S_WND_X"), 0);
    // The second round starts from what the first one wrote. A conversion between stored and shown
    // units that lost a unit each time would show here as drift, even for the new account.
    FORMA_CHQ* again = designer(recno);
    ASSERT_NE(again, nullptr);
    press(*again, c.button);
    EXPECT_EQ(stored(recno), first);
  }
}

// Each key press is a step of 3. Three times Up takes 9 from y, and Shift+Right twice adds 6 to
// the width. With Shift, Left and Up make the box narrower and lower while its corner stays in
// place.
TEST_F(ChequeFormsTest, ArrowsMoveAndShiftArrowsSize) {
  const std::uint32_t recno = placed_account("B1", "C1");
  const struct {
    const char* name;
    std::vector<WPARAM> keys;
    bool shift;
    LayoutBox change;  // added to the payee's box
  } cases[] = {
      {"Up three times", {VK_UP, VK_UP, VK_UP}, false, {0, -9, 0, 0}},
      {"Right and Down", {VK_RIGHT, VK_DOWN}, false, {3, 3, 0, 0}},
      {"Left", {VK_LEFT}, false, {-3, 0, 0, 0}},
      {"Shift+Right twice", {VK_RIGHT, VK_RIGHT}, true, {0, 0, 6, 0}},
      {"Shift+Up and Shift+Left", {VK_UP, VK_LEFT}, true, {0, 0, -3, -3}},
      {"Shift+Down", {VK_DOWN}, true, {0, 0, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The account is shared, so each case starts from the box stored by the one before: (20, 11)
    // becomes (20, 2), then (23, 5), and so on. That is why the expected box is counted from what
    // the window shows at the start.
    FORMA_CHQ* w = designer(recno);
    ASSERT_NE(w, nullptr);
    HWND payee = GetDlgItem(w->hwnd, masters::layout_element("NOM").control);
    const LayoutBox start = w->shown_box("NOM");
    for (WPARAM vk : c.keys) key(payee, vk, c.shift);
    const LayoutBox expected{start.x + c.change.x, start.y + c.change.y, start.width + c.change.width,
                             start.height + c.change.height};
    // Checked twice: on the screen right after the keys, and in the table once the window has
    // stored it.
    EXPECT_EQ(w->shown_box("NOM"), expected);
    press(*w, FORMA_CHQ::kOk);
    EXPECT_EQ(stored(recno)[0], expected);
  }
}

// The mouse pressed on the payee, moved and let go, as the window gets it.
TEST_F(ChequeFormsTest, DraggingMovesAndTheEdgesSize) {
  const std::uint32_t recno = placed_account("B1", "C1");
  const struct {
    const char* name;
    // With neither set the press is inside the box and drags it. An edge changes only its own
    // side: from the right edge a move of (20, 7) adds 20 to the width and the 7 is ignored. At
    // the corner both sides follow.
    bool right, bottom;  // where the press is: inside, or at those edges
    POINT move;
    LayoutBox change;    // added to the payee's box
  } cases[] = {
      {"from inside: a move", false, false, {30, 12}, {30, 12, 0, 0}},
      {"back up and left", false, false, {-9, -6}, {-9, -6, 0, 0}},
      {"the right edge: the width", true, false, {20, 7}, {0, 0, 20, 0}},
      {"the bottom edge: the height", false, true, {5, 6}, {0, 0, 0, 6}},
      {"the corner: both, narrower", true, true, {-15, 4}, {0, 0, -15, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FORMA_CHQ* w = designer(recno);
    ASSERT_NE(w, nullptr);
    HWND payee = GetDlgItem(w->hwnd, masters::layout_element("NOM").control);
    const LayoutBox start = w->shown_box("NOM");
    RECT client{};
    GetClientRect(payee, &client);
    // Client coordinates of the payee's control. Its right and bottom are one past the last pixel,
    // so 2 less is just inside the edge.
    const POINT down{c.right ? client.right - 2 : 6, c.bottom ? client.bottom - 2 : 5};
    // The moves may leave the control: from (6, 5) the move (-9, -6) ends at (-3, -1). MAKELPARAM
    // keeps the low 16 bits of each, so a reader that takes them as signed gets the negative
    // values back.
    auto at = [](POINT p) { return MAKELPARAM(p.x, p.y); };
    SendMessageA(payee, WM_LBUTTONDOWN, MK_LBUTTON, at(down));
    SendMessageA(payee, WM_MOUSEMOVE, MK_LBUTTON, at({down.x + c.move.x, down.y + c.move.y}));
    const LayoutBox expected{start.x + c.change.x, start.y + c.change.y, start.width + c.change.width,
                             start.height + c.change.height};
    EXPECT_EQ(w->shown_box("NOM"), expected);
    // Let go, the mouse no longer moves it.
    SendMessageA(payee, WM_LBUTTONUP, 0, at({down.x + c.move.x, down.y + c.move.y}));
    // Another 40 each way, which would show at once if the drag were still on.
    SendMessageA(payee, WM_MOUSEMOVE, 0, at({down.x + 40, down.y + 40}));
    EXPECT_EQ(w->shown_box("NOM"), expected);
    // The press also gives the box the keyboard focus, so the arrow keys go to it after a click.
    EXPECT_EQ(GetFocus(), payee);
    press(*w, FORMA_CHQ::kOk);
    EXPECT_EQ(stored(recno)[0], expected);
  }
}

// The targets start with values of their own in the fields outside the form, so the test can tell
// a copied field from a kept one. C2 is in the source's bank, D1 in another bank, and D2 is left
// unmarked.
TEST_F(ChequeFormsTest, CopyCarriesOnlyTheForm) {
  const std::uint32_t source = placed_account("B1", "C1");
  const std::uint32_t first = testsupport::add_row(
      "CUEN_LIB", {{"NEGOCIO", xb::Value(kCompany)}, {"BANCO", xb::Value("B1")}, {"CUENTA", xb::Value("C2")},
                   {"DESCRIP", xb::Value("Ahorros")}, {"PREDET_P", xb::Value("02")}, {"NPRINT_CHK", xb::Value(1.0)},
                   {"PRINT_COMP", xb::Value(1.0)}, {"ASIENTO1", xb::Value("L1")}, {"SALDO", xb::Value(500.0)}});
  const std::uint32_t second = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B2"}, {"CUENTA", "D1"},
                                                {"DESCRIP", "Dólares"}, {"PREDET_P", "03"}, {"MONEDA", "02"}});
  const std::uint32_t untouched = add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "B2"}, {"CUENTA", "D2"}});
  // The copy window is opened over this list, which has to be disabled while it is open and
  // enabled again afterwards.
  masters::MANT_B2* list = opened(masters::open_MANT_B2(nullptr, kCompany));
  ASSERT_NE(list, nullptr);
  masters::MANT_B3* w = opened(masters::open_MANT_B3(list->hwnd, kCompany, {"B1", "C1"}));
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowEnabled(list->hwnd)) << "the owner waits while the copy is open";
  EXPECT_EQ(wb::window_text(w->hwnd), "Duplicación de Formatos ");
  EXPECT_EQ(masters::item_text(w->hwnd, masters::MANT_B3::kSourceBank), "Banco Nacional");
  EXPECT_EQ(masters::item_text(w->hwnd, masters::MANT_B3::kSourceAccount), "Cuenta C1");
  // No marks: refused, the window stays.
  {
    // The recorder lives only inside this block, so it counts the refusal's message and nothing
    // from the rest of the test.
    data::MessageRecorder said;
    EXPECT_FALSE(w->accept());
    ASSERT_EQ(said.messages().size(), 1u);
    EXPECT_EQ(said.messages()[0].text, "Debe seleccionar al menos una cuenta destino");
  }
  // The tree leaves the source out; mark C2 and D1.
  std::vector<std::string> leaves;
  // The first level of the tree holds banks and the second their accounts. The codes are gathered
  // while marking, so one pass both chooses the targets and shows what was on offer.
  for (const ui::TreeNode& bank : w->tree().GetRoot()->Children())
    for (const ui::TreeNode& account : bank->Children()) {
      const std::string code = masters::code_of(account);
      leaves.push_back(code);
      if (code == "C2" || code == "D1") account->TreeItem()._Marked(true);
    }

  // Sorted, so that the check depends on which accounts are listed and not on the order the tree
  // shows them in. C1, the source, must be missing.
  std::sort(leaves.begin(), leaves.end());
  EXPECT_EQ(leaves, (std::vector<std::string>{"C2", "D1", "D2"}));
  // With two accounts marked the same call now succeeds.
  EXPECT_TRUE(w->accept());
  drain();
  EXPECT_TRUE(IsWindowEnabled(list->hwnd));
  for (std::uint32_t target : {first, second}) {
    SCOPED_TRACE(target);
    const auto& texts = masters::layout_text_fields();
    // Goes through the list of fields the copy itself is meant to carry, so a field added to that
    // list is tested too. Text fields are compared as strings and the others as numbers.
    for (const std::string& f : masters::layout_copy_fields()) {
      if (std::find(texts.begin(), texts.end(), f) != texts.end()) {
        EXPECT_EQ(field("CUEN_LIB", target, f), field("CUEN_LIB", source, f)) << f;
      } else {
        EXPECT_EQ(number("CUEN_LIB", target, f), number("CUEN_LIB", source, f)) << f;
      }
    }
  }
  // These differ from the source on purpose: PREDET_P is 01 there, 02 in C2 and 03 in D1. A copy
  // of the whole row would overwrite them.
  const struct {
    std::uint32_t recno;
    const char* name;
    const char* value;
  } kept[] = {
      {first, "DESCRIP", "Ahorros"}, {first, "PREDET_P", "02"}, {first, "ASIENTO1", "L1"}, {first, "CUENTA", "C2"},
      {second, "PREDET_P", "03"},    {second, "MONEDA", "02"},  {second, "BANCO", "B2"},
  };
  for (const auto& k : kept) EXPECT_EQ(field("CUEN_LIB", k.recno, k.name), k.value) << k.name;
  EXPECT_EQ(number("CUEN_LIB", first, "SALDO"), 500);
  EXPECT_EQ(number("CUEN_LIB", first, "NPRINT_CHK"), 1);
  EXPECT_EQ(number("CUEN_LIB", first, "PRINT_COMP"), 1);
  // D2 was in the tree but not marked, so it must not have received a place for the payee.
  EXPECT_EQ(number("CUEN_LIB", untouched, "S_NOM_Y"), 0);
}

TEST_F(ChequeFormsTest, TestPrintShowsTheLabelledBoxes) {
  const std::uint32_t recno = placed_account("B1", "C1");
  FORMA_CHQ* w = designer(recno);
  ASSERT_NE(w, nullptr);
  // The files already there, so that the one this print makes can be told apart from them.
  const auto before = testsupport::printed_files();
  // Has to be ready before the button is pressed: the press does not return while the printer
  // dialog is open, so something else must choose the PDF printer and confirm.
  printtest::DialogHand hand("Impresoras", [](HWND dlg) {
    printtest::choose_printer(dlg, "PDF");
    printtest::press(dlg, IDOK);
  });
  press(*w, FORMA_CHQ::kTestPrint);
  // Without this check a dialog that did not appear would be noticed only as a missing file.
  EXPECT_TRUE(hand.acted);
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty());
  const std::vector<std::string> pages = printtest::pages_of(testsupport::pdf_text(pdf));
  // An ASSERT, because the loop below would pass without testing anything if there were no pages.
  ASSERT_EQ(pages.size(), 2u);
  for (const std::string& page : pages) {
    // The labels are expected on both pages, each standing for its box.
    for (const char* label : {"Nombre", "Monto en Letras", "Monto en Numeros", "Descripcion", "Nombre de Cuenta",
                              "Debito", "Credito", "H.Por"})
      EXPECT_NE(page.find(label), std::string::npos) << label << "\n" << page;
    // The account does have a LUGAR value, but the label for it is not printed.
    EXPECT_EQ(page.find("Lugar"), std::string::npos);
  }
}

TEST_F(ChequeFormsTest, TreeOpensTheDesignerOnAccountsOnly) {
  const std::uint32_t recno = placed_account("B1", "C1");
  masters::MANT_B2* list = opened(masters::open_MANT_B2(nullptr, kCompany));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(wb::window_text(list->hwnd), "Formatos de Impresión de Cheques");
  // B1 is the last bank in the tree although it was added first. The ASSERT on its code makes sure
  // of that before the test goes on with it.
  const ui::TreeNode bank = list->tree().GetRoot()->Children().back();
  ASSERT_EQ(masters::code_of(bank), "B1");
  // A bank has no form of its own, so modifying it opens nothing, and duplicating it is refused
  // with a message.
  EXPECT_EQ(list->modify(bank), nullptr);
  {
    data::MessageRecorder said;
    list->duplicate(bank);
    ASSERT_EQ(said.messages().size(), 1u);
    EXPECT_EQ(said.messages()[0].text, "Debe seleccionar una cuenta bancaria");
  }
  // The account under the same bank does open the designer.
  FORMA_CHQ* w = opened(list->modify(bank->Children().front()));
  ASSERT_NE(w, nullptr);
  // The window shows the boxes of the account that was chosen, in the same units as they are
  // stored.
  EXPECT_EQ(w->shown_box("NOM"), stored(recno)[0]);
}

}  // namespace
