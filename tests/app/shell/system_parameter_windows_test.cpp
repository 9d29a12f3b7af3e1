/*
 * Drives the two system parameter windows as a user would: it stores known values in F_SYS, opens
 * the window, types into its controls by id and clicks a button. Results are then checked in two
 * places, the F_SYS record and the session globals, because a save updates both and the two may
 * differ on purpose. Cancel must leave both alone. Globals are set before opening to values that
 * no expected result uses, so a save that skips one is noticed.
 */
#include "app/shell/system_parameter_windows.h"

#include <gtest/gtest.h>

#include "core/data/fields.h"
#include "core/data/locks.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/admin_fixture.h"

namespace {

class SystemParameterWindowsTest : public shelltest::AdminTest {
 public:
  SystemParameterWindowsTest() : AdminTest({"F_SYS", "NEGOCIOS"}) {}

  static void set_sys(std::initializer_list<std::pair<const char*, xb::Value>> fields) { set_first("F_SYS", fields); }
  // Opens the table afresh for each read and closes it again, so the tests see what was written
  // and not what a window still holds.
  static xb::Value sys(const char* field) {
    data::ScopedTable t(USE(nullptr, "F_SYS"));
    t->GoTop();
    return t->FieldGet(field);
  }
  static double sys_number(const char* field) { return sys(field).number(); }
  // Character fields come back padded to their width, so the blanks are dropped before comparing.
  static std::string sys_text(const char* field) { return xb::rtrim(sys(field).text()); }
};

TEST_F(SystemParameterWindowsTest, SysDbShowsTheSettingsWithTheirPictures) {
  set_sys({{"MAXCOMMIT", xb::Value(1234567.0)}, {"MAXTIMEOUT", xb::Value(15.0)}, {"GRAYED", xb::Value(1.0)},
           {"NO_TIMEOUT", xb::Value(0.0)}, {"LOCAL_PATH", xb::Value("C:\\LOCAL")}, {"MS_M3_MIN", xb::Value(7.0)}});
  shell::SYS_DB* w = shell::open_SYS_DB();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(text_of(w->hwnd, shell::SYS_DB::kMaxCommit), "1,234,567");
  EXPECT_EQ(text_of(w->hwnd, shell::SYS_DB::kTimeOut), "15");
  EXPECT_EQ(text_of(w->hwnd, shell::SYS_DB::kLocalPath), "C:\\LOCAL");
  EXPECT_EQ(IsDlgButtonChecked(w->hwnd, 1001), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(w->hwnd, 1008), BST_UNCHECKED);
  // MS_M3_MIN is expected at offset 4, which is (3 - 1) * 2, two edits for each number before it.
  EXPECT_EQ(text_of(w->hwnd, shell::SYS_DB::kFirstMessageSpace + 4), "7");
}

TEST_F(SystemParameterWindowsTest, SysDbSaveRules) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> typed;  // edit id, text
    std::vector<int> checked;
    const char* stored_path;
    double stored_maxcommit, stored_timeout;
    // Idle time in milliseconds. 12 minutes give 12 * 60000 = 720000; 0 minutes stay 0 in the
    // table but give the session 5 * 60000 = 300000.
    long idle_ms;
    int no_check;
    std::array<int, 3> sort_colour;
  };
  // The sort colours before the save. They must survive it when the colour edits are left at 0.
  const std::array<int, 3> kept{1, 2, 3};
  const Case cases[] = {
      {"a trailing backslash is dropped, 0 minutes give 5",
       {{shell::SYS_DB::kLocalPath, "  D:\\TEMPORAL\\ "}, {shell::SYS_DB::kMaxCommit, "12,345"}, {shell::SYS_DB::kTimeOut, "0"}},
       {},
       "D:\\TEMPORAL", 12345, 0, 300000, 0, kept},
      {"minutes of idle time and the check switched off",
       {{shell::SYS_DB::kLocalPath, "D:\\TEMPORAL"}, {shell::SYS_DB::kTimeOut, "12"}},
       {1008},
       "D:\\TEMPORAL", 0, 12, 720000, 1, kept},
      {"colours set on both kinds of display",
       {{504, "10"}, {505, "20"}, {506, "30"}, {510, "10"}, {511, "20"}, {512, "30"}},
       {},
       "", 0, 0, 300000, 0, {10, 20, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes its starting values again, because the case before saved into the same
    // record.
    set_sys({{"MAXCOMMIT", xb::Value(0.0)}, {"MAXTIMEOUT", xb::Value(0.0)}, {"NO_TIMEOUT", xb::Value(0.0)},
             {"LOCAL_PATH", xb::Value("")}, {"MS_M12_MAX", xb::Value(99.0)}});
    // The temporary string lives until set_sys returns, so the pointer from c_str() stays valid
    // for the call.
    for (int n = 1; n <= 12; ++n) set_sys({{("RGB" + std::to_string(n)).c_str(), xb::Value(0.0)}});
    XO_COLOUR = kept;
    // No case expects 1, so a save that leaves the idle time unset fails.
    XAPP_MAX_MESSAGETIME = 1;
    shell::SYS_DB* w = shell::open_SYS_DB();
    ASSERT_NE(w, nullptr);
    // The handle is copied because the click closes the window, after which w must not be used.
    const HWND h = w->hwnd;
    for (const auto& [id, text] : c.typed) SetDlgItemTextA(h, id, text.c_str());
    for (int id : c.checked) CheckDlgButton(h, id, BST_CHECKED);
    click(h, shell::SYS_DB::kOk);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(sys_text("LOCAL_PATH"), c.stored_path);
    EXPECT_EQ(sys_number("MAXCOMMIT"), c.stored_maxcommit);
    EXPECT_EQ(sys_number("MAXTIMEOUT"), c.stored_timeout);
    // 1008 is the only box the cases tick, so a non-empty list means that NO_TIMEOUT must be 1.
    EXPECT_EQ(sys_number("NO_TIMEOUT"), c.checked.empty() ? 0 : 1);
    EXPECT_EQ(XAPP_MAX_MESSAGETIME, c.idle_ms);
    EXPECT_EQ(XAPP_MESSAGE_NOCHECK, c.no_check);
    EXPECT_EQ(XO_COLOUR, c.sort_colour);
    EXPECT_EQ(sys_number("MS_M12_MAX"), 99) << "the message-space limits are written back as read";
  }
  EXPECT_TRUE(shown.empty());
}

TEST_F(SystemParameterWindowsTest, SysDbCancelWritesNothing) {
  set_sys({{"MAXTIMEOUT", xb::Value(3.0)}});
  XAPP_MAX_MESSAGETIME = 1;
  shell::SYS_DB* w = shell::open_SYS_DB();
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  // If cancel saved after all, this 0 would replace the stored 3 and the idle time would become
  // 300000.
  SetDlgItemTextA(h, shell::SYS_DB::kTimeOut, "0");
  click(h, IDCANCEL);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(sys_number("MAXTIMEOUT"), 3);
  EXPECT_EQ(XAPP_MAX_MESSAGETIME, 1);
}

TEST_F(SystemParameterWindowsTest, SysFontSaveRules) {
  struct Case {
    const char* name;
    const char* grid_font;
    const char* size;
    const char* print_font;
    // The table and the session can differ: a blank name is stored as blank, while the session
    // gets a font it can print with.
    const char* stored_print_font;
    const char* session_print_font;
    double stored_size;
  };
  const Case cases[] = {
      {"a print font", " Arial ", "9.5", " Courier New ", "Courier New", "Courier New", 9.5},
      {"a blank print font means Times New Roman", "Tahoma", "10", "   ", "", "Times New Roman", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Differs from every expected session font, so an assignment that never happens is seen.
    XPRINT_FONT = "Calibri";
    shell::SYS_FONT* w = shell::open_SYS_FONT();
    ASSERT_NE(w, nullptr);
    const HWND h = w->hwnd;
    SetDlgItemTextA(h, shell::SYS_FONT::kGridFont, c.grid_font);
    SetDlgItemTextA(h, shell::SYS_FONT::kSize, c.size);
    SetDlgItemTextA(h, shell::SYS_FONT::kPrintFont, c.print_font);
    click(h, shell::SYS_FONT::kAccept);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(sys_text("T_FONT"), xb::alltrim(c.grid_font));
    EXPECT_EQ(sys_number("T_SIZE"), c.stored_size);
    EXPECT_EQ(sys_text("P_FONT"), c.stored_print_font);
    EXPECT_EQ(XPRINT_FONT, c.session_print_font);
  }
}

TEST_F(SystemParameterWindowsTest, SysFontShowsTheStoredFonts) {
  shell::SYS_FONT* w = shell::open_SYS_FONT();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(text_of(w->hwnd, shell::SYS_FONT::kGridFont), "MS Sans Serif");
  // The stored size is shown with one decimal, even when it is a whole number.
  EXPECT_EQ(text_of(w->hwnd, shell::SYS_FONT::kSize), "8.0");
  EXPECT_EQ(text_of(w->hwnd, shell::SYS_FONT::kPrintFont), "Courier New");
  const HWND h = w->hwnd;
  SetDlgItemTextA(h, shell::SYS_FONT::kPrintFont, "Arial");
  click(h, IDCANCEL);
  EXPECT_EQ(sys_text("P_FONT"), "Courier New");
}

}  // namespace
