/*
 * Reads dialog resources into ui::DlgTemplate and checks their fields, then turns a template back
 * into bytes that Windows itself must accept. GETDLGTEMPLATE supplies the input for each test;
 * WDMAKEDLGTEMPLATE writes the binary form, and ADD_NEW_DIALOG joins the controls of one template
 * to another. The round trip compares a live dialog with the values the first test expects from
 * the same resource.
 */
#include "core/ui/templates.h"

#include <gtest/gtest.h>

#include "core/ui/wdialog.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

using TemplatesTest = uitest::FrameTest;

// FALSE leaves each message to the default dialog handling, so the dialog shows just what the
// template holds.
INT_PTR CALLBACK plain_dialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Cuts a text at 255 characters; a window without a text gives an empty string.
std::string text_of(HWND h) {
  char s[256] = {};
  GetWindowTextA(h, s, sizeof s);
  return s;
}

TEST_F(TemplatesTest, ReadsTheClassicResource) {
  const ui::DlgTemplate t = ui::GETDLGTEMPLATE("BOTONES");
  // Stops here on a wrong count, because the loop below indexes the items by the row number.
  ASSERT_EQ(t.items.size(), 7u);
  EXPECT_EQ(t.header.title, "Diseño de botones");
  EXPECT_EQ(t.header.x, 10);
  EXPECT_EQ(t.header.y, 20);
  EXPECT_EQ(t.header.cx, 200);
  EXPECT_EQ(t.header.cy, 80);
  ASSERT_TRUE(t.header.font.has_value());
  EXPECT_EQ(t.header.font->point_size, 8);
  EXPECT_EQ(t.header.font->face, "MS Sans Serif");
  struct Case {
    int id;
    // A class is either one of the predefined ordinals or a name, so the button stored by name
    // compares as a string and not as kClassButton.
    std::variant<int, std::string> window_class;
    std::string title;
  };
  const Case cases[] = {
      {-1, ui::kClassStatic, "Año y señal:"},
      {101, ui::kClassEdit, ""},
      {1, ui::kClassButton, "Aceptar"},
      {2, ui::kClassButton, "Salir"},
      {10, ui::kClassButton, "Otro"},
      // windres writes a class given by name as that name in upper case.
      {11, std::string("BUTTON"), "Ver"},
      {12, std::string("SYSLISTVIEW32"), ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].title + " " + std::to_string(cases[i].id));
    EXPECT_EQ(t.items[i].id, cases[i].id);
    EXPECT_EQ(t.items[i].window_class, cases[i].window_class);
    EXPECT_EQ(std::get<std::string>(t.items[i].title), cases[i].title);
  }
  EXPECT_TRUE(ui::GETDLGTEMPLATE("NOHAYTAL").empty());
}

TEST_F(TemplatesTest, FontFieldsOnlyWithSetFont) {
  // Without DS_SETFONT the first control follows the title directly.
  const ui::DlgTemplate t = ui::GETDLGTEMPLATE("SINFUENTE");
  EXPECT_FALSE(t.header.style & DS_SETFONT);
  EXPECT_FALSE(t.header.font.has_value());
  ASSERT_EQ(t.items.size(), 2u);
  EXPECT_EQ(t.items[0].id, 201);
  EXPECT_TRUE(t.items[0].is_ordinal(ui::kClassEdit));
  EXPECT_EQ(t.items[1].id, 202);
  EXPECT_EQ(std::get<std::string>(t.items[1].title), "Uno");
  EXPECT_EQ(t.items[1].cx, 40);
}

TEST_F(TemplatesTest, RoundTripThroughCreateDialogIndirect) {
  const ui::DlgTemplate t = ui::GETDLGTEMPLATE("BOTONES");
  const std::string bytes = ui::WDMAKEDLGTEMPLATE(t);
  EXPECT_EQ(bytes.size() % 4, 0u);
  // Windows creates every control from these bytes, so a wrong offset or an unregistered class
  // would make the call fail. `bytes` has to stay alive during it.
  HWND h = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                      nullptr, &plain_dialog, 0);
  ASSERT_TRUE(h);
  EXPECT_EQ(text_of(h), "Diseño de botones");
  struct Case {
    int id;
    const char* cls;
    const char* title;
  };
  const Case cases[] = {
      {101, "Edit", ""}, {1, "Button", "Aceptar"}, {2, "Button", "Salir"}, {10, "Button", "Otro"},
      {11, "Button", "Ver"}, {12, "SysListView32", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HWND item = GetDlgItem(h, c.id);
    ASSERT_TRUE(item);
    char cls[64] = {};
    GetClassNameA(item, cls, sizeof cls);
    // Window class names ignore case: the template may say BUTTON while the window reports Button.
    EXPECT_STRCASEEQ(cls, c.cls);
    EXPECT_EQ(text_of(item), c.title);
  }
  // The static of id 65535 reads -1 and keeps it.
  HWND label = GetWindow(h, GW_CHILD);
  // The id is stored in 16 bits, so the control reports 65535; the cast to short brings back -1.
  EXPECT_EQ(short(GetDlgCtrlID(label)), -1);
  EXPECT_EQ(text_of(label), "Año y señal:");
  DestroyWindow(h);
}

TEST_F(TemplatesTest, AddNewDialogAppendsControls) {
  ui::DlgTemplate t = ui::GETDLGTEMPLATE("SINFUENTE");
  ui::DlgTemplate page = ui::GETDLGTEMPLATE("VENTANA");
  // These styles do not suit a child control. They are set here so the checks below can show that
  // appending removes them and sets WS_CHILD.
  page.items[0].style |= WS_POPUP | WS_MINIMIZE;
  const auto ids = ui::ADD_NEW_DIALOG(t, page);
  EXPECT_EQ(ids, (std::vector<int>{101, 102, 2}));
  // Two controls were there and three are added, so index 2 is the first of the new ones.
  ASSERT_EQ(t.items.size(), 5u);
  EXPECT_FALSE(t.items[2].style & (WS_POPUP | WS_MINIMIZE));
  EXPECT_TRUE(t.items[2].style & WS_CHILD);
}

}  // namespace
