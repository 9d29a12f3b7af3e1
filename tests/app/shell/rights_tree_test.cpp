// The rights tree of a user: what DERECHOS lays out, filtered by the user's MENUS rows, shown in
// its window and printed.
#include "app/shell/rights_tree.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/print/printer.h"
#include "core/print/printers.h"
#include "platform/xbase/numbers.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shelltest::ShellTest;

// Fills DERECHOS with a small menu that has nested items, unsorted rows and a loop, and offers a
// text form of the tree to compare with.
class RightsTreeTest : public ShellTest {
 public:
  void SetUp() override {
    ShellTest::SetUp();
    struct Row {
      const char* module;
      int pointer, id;
      const char* text;
    };
    // A row with pointer 0 hangs directly under its module's group; otherwise pointer is the id of
    // the parent row and the module is blank. Crear (21) holds Imprimir (30), which holds a row
    // with id 21 again. The tree must show that last row once and stop there, or it would go round
    // 21 and 30 without end.
    const Row rows[] = {
        {"04", 0, 10, "Cheques"},  {"04", 0, 11, "Bancos"},   {"  ", 10, 21, "Crear"}, {"  ", 10, 20, "Anular"},
        {"  ", 21, 30, "Imprimir"}, {"  ", 30, 21, "Vuelta"}, {"01", 0, 40, "Articulos"},
    };
    for (const Row& r : rows)
      add_row("DERECHOS", {{"MODULO", xb::Value(r.module)}, {"POINTER", xb::Value(double(r.pointer))},
                           {"N_ID", xb::Value(double(r.id))}, {"DESCRIP", xb::Value(r.text)}});
  }
  // The tree as indented lines "text cargo", the groups without children left out.
  static std::string lines(const shell::RightNode& n, int level = 0) {
    std::string out;
    // Level 0 is the user, level 1 the module groups. Groups without children are dropped here to
    // keep the expected texts short; they do exist in the tree.
    if (level == 1 && n.children.empty()) return out;
    // Two spaces per level, and the cargo only when it isn't 0: Crear at level 3 becomes six
    // spaces and "Crear 21", while a group shows its text alone.
    out += std::string(std::size_t(2 * level), ' ') + n.text + (n.cargo ? " " + std::to_string(n.cargo) : "") + "\n";
    for (const auto& c : n.children) out += lines(c, level + 1);
    return out;
  }
};

TEST_F(RightsTreeTest, TheTreeShowsWhatTheUserIsGranted) {
  // The clerk is granted every item but 2300 + 20 ("Anular") and 2300 + 40 ("Articulos").
  set_row("MENUS", "MENUS", "DEMO           " + xb::str(2.0, 8) + xb::str(2320.0, 8), {{"CHECK_ID", xb::Value(false)}});
  // The key joins the company padded to 15, the user's code in 8 places and the id in 8 places.
  // These widths must match the index, or set_row finds no row and reports a failure.
  set_row("MENUS", "MENUS", "DEMO           " + xb::str(2.0, 8) + xb::str(2340.0, 8), {{"CHECK_ID", xb::Value(false)}});
  struct Case {
    const char* name;
    bool supervisor;
    const char* user;
    int code;
    const char* tree;
  };
  // Siblings come out by text and not by id or row order: Bancos 11 stands before Cheques 10,
  // though Cheques was added first. The clerk loses Anular and Articulos; with its one item gone,
  // INVENTARIO is empty and lines() leaves it out.
  const Case cases[] = {
      {"the clerk", false, "AUXILIAR", 2,
       "USUARIO: AUXILIAR\n  ENTIDA / CHEQUES\n    Bancos 11\n    Cheques 10\n      Crear 21\n        Imprimir 30\n"
       "          Vuelta 21\n"},
      {"a supervisor sees every row", true, "SUPERVISOR", 1,
       "USUARIO: SUPERVISOR\n  INVENTARIO\n    Articulos 40\n  ENTIDA / CHEQUES\n    Bancos 11\n    Cheques 10\n"
       "      Anular 20\n      Crear 21\n        Imprimir 30\n          Vuelta 21\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const shell::RightNode tree = shell::rights_tree("DEMO", c.supervisor, c.user, c.code);
    // The number of groups is the same for both users, as a group stays in the tree even when
    // nothing under it is granted.
    EXPECT_EQ(tree.children.size(), 11u);
    EXPECT_EQ(lines(tree), c.tree);
  }
}

TEST_F(RightsTreeTest, TheWindowShowsTheTreeAndItsPrintReadsBack) {
  ui::MDIFrameOptions o;
  o.class_name = "RIGHTSTREETEST";
  o.caption = "Marco";
  ui::MDIFrame frame;
  ASSERT_TRUE(frame.Init(o));
  // The window opens inside the frame known by this global, so it is set before open_V_DERECHOS.
  XAPPHANDLE = frame.hwnd;
  shell::V_DERECHOS* w = shell::open_V_DERECHOS("DEMO", false, "AUXILIAR            ", 2);
  ASSERT_TRUE(w);
  const ui::TreeNode& root = w->Tree->GetRoot();
  ASSERT_EQ(root->Children().size(), 11u);
  // Position 3 holds only because empty groups keep their place in the window.
  EXPECT_EQ(root->Children()[3]->TreeItem().GetText(), "ENTIDA / CHEQUES");
  ASSERT_EQ(root->Children()[3]->Children().size(), 2u);
  EXPECT_EQ(root->Children()[3]->Children()[1]->TreeItem().GetText(), "Cheques");
  EXPECT_EQ(root->Children()[3]->Children()[1]->TreeItem().Getcargo().number(), 10);

  // Taken before printing, so that the new file can be told from those already there.
  const auto before = testsupport::printed_files();
  {
    prn::PrinterFunction p;
    p.b_cSelPrinter = prn::GETDEFPRINTER();
    ASSERT_TRUE(p.START_DOC("Derechos de Acceso", false));
    // Prints the tree the open window holds, so the window must not be closed before this. No
    // right was taken away in this test, which is why Anular is expected on paper.
    shell::print_rights_tree(p, w->shown, "DEMO", "AUXILIAR");
    p.RESETPRINT();
  }
  ui::close_kept_windows();
  DestroyWindow(frame.hwnd);
  MSG m;
  // Takes any quit message left by the frame's end out of the queue; it would end the next message
  // loop on this thread.
  while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  XAPPHANDLE = nullptr;
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  // Each search starts where the last text was found, which checks the order as well as the
  // presence. The expected texts are UTF-8 bytes; some literals are split after \xB3 because a
  // following "d" would be read as part of the hex escape.
  std::size_t at = 0;
  // The head's box, the titles, the column heads, then one line per node in tree order.
  for (const char* s : {"Negocio: Hotel Demostraci\xC3\xB3n S.A.", "DERECHOS DE ACCESO", "Usuario: AUXILIAR",
                        "M\xC3\xB3" "dulo / C\xC3\xB3" "digo", "Opci\xC3\xB3n", "ENTIDA / CHEQUES", "11", "Bancos", "10",
                        "Cheques", "20", "Anular", "21", "Crear", "30", "Imprimir"}) {
    SCOPED_TRACE(s);
    const std::size_t found = text.find(s, at);
    ASSERT_NE(found, std::string::npos) << text;
    at = found;
  }
}

}  // namespace
