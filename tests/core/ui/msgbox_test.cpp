/*
 * Checks who owns a message box, what title and flags it gets, and that the focus returns
 * afterwards. A hook answers in place of a real box and records the call in boxes_, which is
 * emptied before each case. The second test sends messages from the data layer and expects them to
 * arrive at the same place.
 */
#include "core/ui/msgbox.h"

#include <gtest/gtest.h>

#include "core/data/messages.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

using MsgBoxTest = uitest::FrameTest;

TEST_F(MsgBoxTest, OwnedByTheMainWindowWithTheFocusGivenBack) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("VENTANA"));
  HWND edit = GetDlgItem(dlg.hwnd, 102), other = GetDlgItem(dlg.hwnd, 101);
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);
  HWND focus_during = nullptr;
  // Since this hook answers the boxes, it has to record them itself. Its IDYES must come back
  // unchanged to the caller.
  ui::ScopedMessageBoxHook hook([&](HWND owner, const std::string& text, const std::string& title, UINT type) {
    boxes_.push_back({owner, text, title, type});
    SetFocus(other);  // as a real box takes the focus
    focus_during = GetFocus();
    return IDYES;
  });
  struct Case {
    const char* name;
    std::function<int()> show;
    HWND owner;
    const char* title;
    UINT type;
  };
  // With no owner, XMESSAGE_BOX takes the foreground window, while MESSAGE_BOX takes the main
  // window.
  const Case cases[] = {
      {"MESSAGE_BOX with a text only", [] { return ui::MESSAGE_BOX("Hola"); }, frame_.hwnd, "", 0},
      {"MESSAGE_BOX with title and flags", [] { return ui::MESSAGE_BOX("Hola", "Confirmación", MB_YESNO); },
       frame_.hwnd, "Confirmación", MB_YESNO},
      {"XMESSAGE_BOX without an owner", [] { return ui::XMESSAGE_BOX(nullptr, "Hola"); }, GetForegroundWindow(), "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    EXPECT_EQ(c.show(), IDYES);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].owner, c.owner);
    EXPECT_EQ(boxes_[0].text, "Hola");
    EXPECT_EQ(boxes_[0].title, c.title);
    EXPECT_EQ(boxes_[0].type, c.type);
    // Shows that the focus really had moved, so finding it on the edit control afterwards proves
    // it was given back.
    EXPECT_EQ(focus_during, other);
    EXPECT_EQ(GetFocus(), edit);
  }
}

TEST_F(MsgBoxTest, MessagesOfTheLayersBelowTakeTheSameRoad) {
  ui::MessagesThroughMessageBox road;
  struct Case {
    data::MessageIcon icon;
    UINT type;
  };
  // MB_OK is zero, so the expected type is simply the icon's flag, or 0 without an icon.
  const Case cases[] = {{data::MessageIcon::None, MB_OK}, {data::MessageIcon::Warning, MB_OK | MB_ICONEXCLAMATION},
                        {data::MessageIcon::Stop, MB_OK | MB_ICONSTOP},
                        {data::MessageIcon::Information, MB_OK | MB_ICONINFORMATION}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    boxes_.clear();
    data::show_message({"No se puede abrir archivo: X", "Alerta", c.icon});
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].owner, frame_.hwnd);
    EXPECT_EQ(boxes_[0].title, "Alerta");
    EXPECT_EQ(boxes_[0].type, c.type);
  }
}

}  // namespace
