/*
 * Tests the wrappers around standard dialog controls on a dialog built from the test template
 * CONTROLES. Each test opens its own dialog, attaches wrappers by control id, and compares what
 * they report with the state of the control. Positions and line numbers in the edit wrappers start
 * at 1.
 */
#include "core/ui/controls.h"

#include <gtest/gtest.h>

#include "tests/core/ui/frame_fixture.h"

namespace {

using ControlsTest = uitest::FrameTest;

// A missing id is an error only once the dialog has a window. Before that the wrapper waits with a
// null handle, and Add makes the dialog bind it on opening.
TEST_F(ControlsTest, BindsByIdOrReportsTheMissingOne) {
  uitest::TemplateDialog early;
  // Made before its dialog has a window: bound when the window arrives.
  ui::WEdit bound_later(&early, 307);
  early.Add(&bound_later);
  EXPECT_EQ(bound_later.hWnd, nullptr);
  ASSERT_TRUE(early.open("CONTROLES"));
  EXPECT_EQ(bound_later.hWnd, GetDlgItem(early.hwnd, 307));

  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  ui::WEdit edit(&dlg, 307, std::string("hola"));
  EXPECT_EQ(edit.hWnd, GetDlgItem(dlg.hwnd, 307));
  EXPECT_EQ(edit.Text(), "hola");
  try {
    ui::WEdit missing(&dlg, 999);
    FAIL() << "no error";
  } catch (const ui::MissingControl& e) {
    EXPECT_EQ(e.id, 999);
    EXPECT_STREQ(e.what(), "Child window does not exist: Id 999");
  }
}

TEST_F(ControlsTest, EditSelection) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  ui::WEdit edit(&dlg, 307, std::string("abcdefgh"));
  struct Case {
    const char* name;
    std::optional<std::pair<int, int>> set;
    std::pair<int, int> selection;
    const char* selected;
  };
  // The end of a selection is exclusive: 2 to 5 covers characters 2, 3 and 4. Selecting all 8
  // characters therefore reports 1 to 9, and equal ends mean a bare caret.
  const Case cases[] = {
      {"from 2 to 5", std::pair{2, 5}, {2, 5}, "bcd"},
      {"from 4 to 4", std::pair{4, 4}, {4, 4}, ""},
      {"everything", std::nullopt, {1, 9}, "abcdefgh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit._Selection(c.set);
    EXPECT_EQ(edit.Selection(), c.selection);
    EXPECT_EQ(edit.CurItem(), c.selected);
  }
  edit._Selection(std::pair{2, 5});
  // Replaces the selected "bcd", and the caret ends up behind the new text, at position 4.
  edit._CurItem("XY");
  EXPECT_EQ(edit.Text(), "aXYefgh");
  EXPECT_EQ(edit.Position(), 4);
}

TEST_F(ControlsTest, MultiLineEditLines) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  ui::WMLEdit edit(&dlg, 308, std::string("uno\r\ndos\r\ntres"));
  // LastRec gives 2 for these three lines, while RecNo counts from 1 and reaches 3 below.
  EXPECT_EQ(edit.LastRec(), 2);
  edit.GoTo(2);
  EXPECT_EQ(edit.RecNo(), 2);
  // The first line takes 5 characters with its line break, so the second starts at position 6.
  EXPECT_EQ(edit.Position(), 6);
  edit.Skip();
  EXPECT_EQ(edit.RecNo(), 3);
  edit.GoTop();
  EXPECT_EQ(edit.RecNo(), 1);
}

TEST_F(ControlsTest, RadioButtonsOfAGroup) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  std::vector<std::unique_ptr<ui::WRadioButton>> radios;
  for (int id : {301, 302, 303, 304, 305}) radios.push_back(std::make_unique<ui::WRadioButton>(&dlg, id));
  for (auto& r : radios) r->_Checked(true);  // each checks and unchecks the rest of its group
  // The loop leaves 304 and 305 checked. Checking 303 now clears 304, but not 305, which lies
  // outside the group 301 to 304.
  radios[2]->_Checked(true);
  struct Case {
    int id;
    bool checked;
  };
  const Case cases[] = {{301, false}, {302, false}, {303, true}, {304, false}, {305, true}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].id);
    EXPECT_EQ(radios[i]->Checked(), cases[i].checked);
  }
  EXPECT_EQ(radios[2]->anGroupIds, (std::vector<int>{301, 302, 303, 304}));
  radios[2]->_Checked(false);
  EXPECT_FALSE(radios[2]->Checked());
  ui::WCheckBox box(&dlg, 306);
  box._Checked(true);
  EXPECT_TRUE(box.Checked());
  box._Checked(false);
  EXPECT_FALSE(box.Checked());
}

}  // namespace
