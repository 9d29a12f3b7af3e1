/*
 * Checks how texts from a language module replace those of dialogs and menus. The fixture writes a
 * language file whose blocks pair a control or menu number with a string number, and INITLANGUAGE
 * loads it. With hLanguage set to this program's module the strings are used; with null the
 * original texts remain, so each table of cases covers both states. INITLANGUAGE therefore has to
 * run after the file is written and before any block is looked up.
 */
#include "core/framework/language.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/framework/dialog.h"
#include "tests/core/framework/test_frame.h"

namespace {

// The buffer starts zeroed, so a window without text, or a control that does not exist, gives an
// empty string. Longer texts are cut at 255 characters.
std::string text_of(HWND h) {
  char text[256] = {};
  GetWindowTextA(h, text, sizeof text);
  return text;
}

// A frame whose language module is this test program (its strings 7001 to 7005), with the
// language file in the frame's folder.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.ok);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before INITLANGUAGE reads it. The first block's name is indented on purpose and must still
    // be found as PRUEBA.
    std::ofstream(frame_.dir / "DLGDEFS.INT", std::ios::binary)
        << "  PRUEBA\t201,7001\t1,7002\t99999,7003\t}\r\n"
           "BLINTEP PRUEBA\t2,7002\t}\r\n"
           "MENU_PRUEBA\t1,7004\t100,7005\t}\r\n";
    fw::INITLANGUAGE(frame_.dir.str(), 2);
  }
  void TearDown() override { frame_.app.settings.hLanguage = nullptr; }
  fwtest::TestFrame frame_{"QZTESTLANGFRAME", "Idiomas"};
};

TEST_F(LanguageTest, BlocksOfTheLanguageFile) {
  EXPECT_EQ(fw::GETLANGUAGE(), 2);
  // The pairs keep the order of the file, and 99999, which stands for the dialog's caption, is
  // returned like any other number.
  EXPECT_EQ(fw::language_block("PRUEBA"), (std::vector<std::pair<int, int>>{{201, 7001}, {1, 7002}, {99999, 7003}}));
  EXPECT_EQ(fw::language_block("BLINTEP PRUEBA"), (std::vector<std::pair<int, int>>{{2, 7002}}));
  EXPECT_TRUE(fw::language_block("OTRO").empty());
}

TEST_F(LanguageTest, CaptionAndControlTexts) {
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "MENU_PRUEBA");
  SetMenu(frame_.app.hwnd, menu);
  struct Case {
    const char* name;
    bool language;
    UINT menu_id;
    bool no_name;
    std::string caption, edit, accept, exit, dialog_name;
  };
  // With a menu item the caption is its text without the ampersand and up to the tab:
  // "&Salir\tAlt+F4" gives "Salir". The PRUEBA block has no entry for control 2, so that button
  // keeps "Salir" in the third row. The last row uses the BLINTEP PRUEBA block, which changes
  // control 2 alone.
  const Case cases[] = {
      {"without a language module: the window's caption", false, 0, false, "Prueba", "", "Aceptar", "Salir", "Prueba"},
      {"from the menu item, up to the tab", false, 100, false, "Salir", "", "Aceptar", "Salir", "Salir"},
      {"the dialog's block, its caption too", true, 0, false, "Título traducido", "Texto traducido", "Vale", "Salir",
       "Título traducido"},
      {"with a menu item the block leaves the caption", true, 100, false, "Salir", "Texto traducido", "Vale", "Salir",
       "Salir"},
      {"no name: the framework's block", true, 0, true, "Prueba", "", "Aceptar", "Vale", "PRUEBA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame_.app.settings.hLanguage = c.language ? GetModuleHandleA(nullptr) : nullptr;
    fw::QZ_WDIALOG dlg;
    ASSERT_TRUE(dlg.Init(nullptr, "PRUEBA"));
    EXPECT_EQ(fw::SETCAPTIONTEXT(dlg.hwnd, c.menu_id, &dlg, c.no_name, c.no_name ? "PRUEBA" : ""), 1);
    EXPECT_EQ(text_of(dlg.hwnd), c.caption);
    EXPECT_EQ(text_of(GetDlgItem(dlg.hwnd, 201)), c.edit);
    EXPECT_EQ(text_of(GetDlgItem(dlg.hwnd, 1)), c.accept);
    EXPECT_EQ(text_of(GetDlgItem(dlg.hwnd, 2)), c.exit);
    EXPECT_EQ(dlg.cDlgName, c.dialog_name);
  }
  // The menu is detached before it is destroyed, since a window destroys the menu it still has and
  // the handle would then be freed twice.
  SetMenu(frame_.app.hwnd, nullptr);
  DestroyMenu(menu);
}

TEST_F(LanguageTest, MenusRenamedFromTheirBlock) {
  struct Case {
    const char* name;
    bool language;
    std::string popup, item;
  };
  const Case cases[] = {
      {"without a language module", false, "&Archivo", "&Salir\tAlt+F4"},
      {"with one", true, "&Fichero", "Terminar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame_.app.settings.hLanguage = c.language ? GetModuleHandleA(nullptr) : nullptr;
    HMENU menu = fw::LOAD_L_MENU(GetModuleHandleA(nullptr), "MENU_PRUEBA");
    ASSERT_NE(menu, nullptr);
    char text[64] = {};
    // A popup has no command number and is read by position, counted from 0 here; the block's
    // entry 1 is this first popup.
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(std::string(text), c.popup);
    GetMenuStringA(menu, 100, text, sizeof text, MF_BYCOMMAND);
    EXPECT_EQ(std::string(text), c.item);
    MENUITEMINFOA mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 1, TRUE, &mi));
    EXPECT_TRUE(mi.fType & MFT_RIGHTJUSTIFY) << "the last popup of a MENU_ menu sits at the right";
    DestroyMenu(menu);
  }
}

TEST_F(LanguageTest, SetChildTextFromAModule) {
  fw::QZ_WDIALOG dlg;
  ASSERT_TRUE(dlg.Init(nullptr, "PRUEBA"));
  // The dialog has no control 999; that pair must be passed over without keeping the other two
  // from being set.
  fw::SETCHILDTEXT(dlg.hwnd, {{1, 7002}, {2, 7005}, {999, 7001}}, GetModuleHandleA(nullptr));
  EXPECT_EQ(text_of(GetDlgItem(dlg.hwnd, 1)), "Vale");
  EXPECT_EQ(text_of(GetDlgItem(dlg.hwnd, 2)), "Terminar");
}

}  // namespace
