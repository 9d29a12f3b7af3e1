/*
 * Checks where a grid's font comes from: the session's global font or a fallback, a saved name
 * with style words, and the key under which a user's choice is stored. The last test covers the
 * user number that a window takes from its parents. Session globals and window properties outlast
 * a single case, so the tests set or clear them each time.
 */
#include "core/ui/grid/grid_font.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/data/session.h"

namespace {

using ui::grid::FontSpec;

void expect_spec(const FontSpec& got, const FontSpec& want) {
  EXPECT_EQ(got.face, want.face);
  EXPECT_DOUBLE_EQ(got.points, want.points);
  EXPECT_EQ(got.bold, want.bold);
  EXPECT_EQ(got.italic, want.italic);
}

TEST(GridFontTest, StandardFontFromTheSession) {
  struct Case {
    const char* name;
    std::optional<std::string> face;
    int size;
    FontSpec want;
  } cases[] = {
      {"no global font", std::nullopt, 0, {"Times New Roman", 8.5}},
      {"the global font at its size", "Arial", 11, {"Arial", 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XGLOBAL_FONT_NAME = c.face;
    XGLOBAL_FONT_SIZE = c.size;
    expect_spec(ui::grid::standard_font_spec(), c.want);
  }
  XGLOBAL_FONT_NAME.reset();
  XGLOBAL_FONT_SIZE = 0;
}

// Trailing BOLD and ITALIC words become flags and are cut from the name along with padding blanks,
// while blanks inside a name such as "Courier New" stay.
TEST(GridFontTest, SavedFontSpec) {
  struct Case {
    std::string t_font;
    double t_size;
    FontSpec want;
  } cases[] = {
      {"Arial", 10, {"Arial", 10, false, false}},
      {"Arial BOLD", 12, {"Arial", 12, true, false}},
      {"Courier New ITALIC", 9.5, {"Courier New", 9.5, false, true}},
      {"Tahoma BOLD ITALIC      ", 8, {"Tahoma", 8, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t_font);
    expect_spec(ui::grid::saved_font_spec(c.t_font, c.t_size), c.want);
  }
}

// The key has fixed-width fields: company padded to 15, dialog to 20, then user and list
// right-aligned in 4 each, 43 characters in all. An empty dialog still fills its 20 blanks.
TEST(GridFontTest, SavedFontKey) {
  struct Case {
    const char* company;
    const char* dialog;
    int user, list;
    std::string want;
  } cases[] = {
      {"01", "CHEQUES", 7, 700, "01" + std::string(13, ' ') + "CHEQUES" + std::string(13, ' ') + "   7 700"},
      {"HOTEL", "", -1, 12, "HOTEL" + std::string(10, ' ') + std::string(20, ' ') + "  -1  12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(ui::grid::saved_font_key(c.company, c.dialog, c.user, c.list), c.want);
    EXPECT_EQ(ui::grid::saved_font_key(c.company, c.dialog, c.user, c.list).size(), 15u + 20u + 4u + 4u);
  }
}

TEST(GridFontTest, WindowUserFromTheFirstParentNamingOne) {
  HWND top = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND middle = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, middle, nullptr, nullptr, nullptr);
  // Creating a child window fails without a parent, so this one check covers all three windows.
  ASSERT_TRUE(child);
  struct Case {
    const char* name;
    // The marker is -2 because -1 is the answer when nobody names a user, and 0 is a real user
    // that must win over the 7 further up.
    int top_user, middle_user;  // -2: not set
    int want;
  } cases[] = {
      {"nobody names a user", -2, -2, -1},
      {"the top window", 7, -2, 7},
      {"the nearest one", 7, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemovePropA(top, ui::grid::kUserProperty);
    RemovePropA(middle, ui::grid::kUserProperty);
    if (c.top_user != -2) ui::grid::set_window_user(top, c.top_user);
    if (c.middle_user != -2) ui::grid::set_window_user(middle, c.middle_user);
    EXPECT_EQ(ui::grid::window_user(child), c.want);
  }
  RemovePropA(top, ui::grid::kUserProperty);
  RemovePropA(middle, ui::grid::kUserProperty);
  // Destroying the top window destroys its descendants as well.
  DestroyWindow(top);
}

}  // namespace
