#include "core/ui/wdialog.h"

#include <gtest/gtest.h>

#include "core/ui/controls.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

using WDialogTest = uitest::FrameTest;

// A dialog that notes the caption activations it is sent.
class TracedDialog : public uitest::TemplateDialog {
 public:
  std::optional<LRESULT> HandleMessage(UINT m, WPARAM w, LPARAM) override {
    if (m == WM_NCACTIVATE) ncactivate.push_back(int(w));
    return std::nullopt;
  }
  std::vector<int> ncactivate;
};

// Colour of the button's face as the screen shows it, away from the text.
COLORREF face_colour(HWND button) {
  RECT r{};
  GetClientRect(button, &r);
  HDC dc = GetDC(button);
  const COLORREF c = GetPixel(dc, 7, r.bottom / 4 + 5);
  ReleaseDC(button, dc);
  return c;
}

const char* hue(COLORREF c) {
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  if (r == g && g == b) return "grey";
  if (g > r && g > b) return "green";
  if (r > g && g > b) return "orange";
  if (b > r && b > g) return "blue";
  return "other";
}

TEST_F(WDialogTest, PushButtonsAreOwnerDrawnInTheirColours) {
  TracedDialog dlg;
  ASSERT_TRUE(dlg.open("BOTONES"));
  ASSERT_EQ(GetParent(dlg.hwnd), frame_.hMDIClient);
  pump();
  struct Case {
    int id;
    const char* colour;
  };
  const Case cases[] = {{1, "green"}, {2, "orange"}, {10, "blue"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HWND b = GetDlgItem(dlg.hwnd, c.id);
    const LONG style = GetWindowLongA(b, GWL_STYLE);
    EXPECT_EQ(style & 0xF, BS_OWNERDRAW);
    EXPECT_TRUE(style & WS_TABSTOP);
    EXPECT_STREQ(hue(face_colour(b)), c.colour);
  }
  // The check box stays as it is.
  EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg.hwnd, 11), GWL_STYLE) & 0xF, BS_AUTOCHECKBOX);
  HWND ten = GetDlgItem(dlg.hwnd, 10);
  EnableWindow(ten, FALSE);
  pump();
  EXPECT_STREQ(hue(face_colour(ten)), "grey");
  EnableWindow(ten, TRUE);
  pump();
  EXPECT_STREQ(hue(face_colour(ten)), "blue");
}

TEST_F(WDialogTest, NewButtonTextDiscardsEveryCachedPicture) {
  TracedDialog dlg;
  ASSERT_TRUE(dlg.open("BOTONES"));
  pump();
  ASSERT_TRUE(dlg.special_button(1)->pictures[1].dc);
  const char text[] = "Nuevo";
  HWND ten = GetDlgItem(dlg.hwnd, 10);
  SendMessageA(ten, ui::kMsgButtonText, 0, reinterpret_cast<LPARAM>(text));
  // Only button 10 repaints now; nothing else is dispatched meanwhile.
  UpdateWindow(ten);
  char shown[32] = {};
  GetWindowTextA(GetDlgItem(dlg.hwnd, 10), shown, sizeof shown);
  EXPECT_STREQ(shown, "Nuevo");
  // Button 10 was drawn again with its new text; the others wait for their next paint.
  EXPECT_EQ(dlg.special_button(10)->cached_text, "Nuevo");
  EXPECT_FALSE(dlg.special_button(1)->pictures[1].dc);
  EXPECT_FALSE(dlg.special_button(2)->pictures[1].dc);
}

TEST_F(WDialogTest, ActivationMovesBetweenChildDialogs) {
  TracedDialog a, b, c;
  ASSERT_TRUE(a.open("VENTANA"));
  ASSERT_TRUE(b.open("VENTANA"));
  EXPECT_EQ(frame_.ACTIVE_CHILD, b.hwnd);
  EXPECT_EQ(a.ncactivate.back(), 0);  // b took the activation from a
  ASSERT_TRUE(c.open("VENTANA"));
  EXPECT_EQ(frame_.ACTIVE_CHILD, c.hwnd);
  EXPECT_EQ(b.ncactivate.back(), 0);

  // A click on b's frame activates it (the system sends WM_CHILDACTIVATE).
  SendMessageA(b.hwnd, WM_CHILDACTIVATE, 0, 0);
  EXPECT_EQ(frame_.ACTIVE_CHILD, b.hwnd);
  EXPECT_EQ(b.ncactivate.back(), 1);
  EXPECT_EQ(c.ncactivate.back(), 0);

  // z-order is c, b, a: destroying the active b activates a, the window after it.
  a.ncactivate.clear();
  b.ENDDIALOG();
  EXPECT_FALSE(IsWindow(b.hwnd));
  EXPECT_EQ(frame_.ACTIVE_CHILD, a.hwnd);
  EXPECT_EQ(a.ncactivate, std::vector<int>{1});
}

// Each kind of window goes where it is asked by its outer rectangle, so that its caption lies
// inside the area that holds it and takes the pointer (a drag starts there).
TEST_F(WDialogTest, WindowsArePlacedByTheirOuterRectangle) {
  RECT desk{};
  GetClientRect(GetDesktopWindow(), &desk);
  struct Case {
    const char* name;
    bool from_template;
    ui::DialogPosition pos;
  };
  const Case cases[] = {
      {"corner of the MDI client", true, ui::DialogPosition::TopLeft},
      {"centred", true, ui::DialogPosition::Centre},
      {"against the desktop's right edge", true, ui::DialogPosition::TopRight},
      {"from the resource, at the frame's client corner", false, ui::DialogPosition::TopLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TracedDialog dlg;
    if (c.from_template) {
      ASSERT_TRUE(dlg.open("BOTONES", c.pos));  // 200 x 80 units
    } else {
      ASSERT_TRUE(dlg.Init("BOTONES", {}));
    }
    HWND area = c.from_template ? frame_.hMDIClient : frame_.hwnd;
    RECT outer{};
    GetWindowRect(dlg.hwnd, &outer);
    POINT corner{outer.left, outer.top};
    ScreenToClient(area, &corner);
    POINT expected{0, 0};
    if (c.pos == ui::DialogPosition::Centre) {
      RECT units{300, 160, 0, 0};
      MapDialogRect(dlg.hwnd, &units);
      expected = {units.left, units.top};
    } else if (c.pos == ui::DialogPosition::TopRight) {
      expected.x = desk.right - (outer.right - outer.left);
    }
    EXPECT_EQ(corner.x, expected.x);
    EXPECT_EQ(corner.y, expected.y);
    // Beyond the frame's right edge only when the desktop is wider than the frame.
    if (c.pos != ui::DialogPosition::TopRight) {
      EXPECT_TRUE(uitest::caption_in_sight(dlg.hwnd));
    }
  }
}

TEST_F(WDialogTest, CommandsRunTheBoundCallbackOnce) {
  TracedDialog dlg;
  ASSERT_TRUE(dlg.open("BOTONES"));
  ui::WPushButton other(&dlg, 10);
  std::vector<int> codes;
  int depth = 0, max_depth = 0;
  dlg.Add(&other, [&](ui::WDIALOG& d, ui::WControlWindow& c, int code) {
    codes.push_back(code);
    max_depth = std::max(max_depth, ++depth);
    // The same command arriving while the callback runs takes the ordinary path.
    SendMessageA(d.hwnd, WM_COMMAND, MAKEWPARAM(10, BN_CLICKED), LPARAM(c.hWnd));
    --depth;
    return 7;
  });
  const auto r = dlg.OnCommand(MAKEWPARAM(10, BN_CLICKED), LPARAM(other.hWnd));
  EXPECT_EQ(codes, std::vector<int>{BN_CLICKED});
  EXPECT_EQ(max_depth, 1);
  EXPECT_TRUE(r.ran_callback);
  EXPECT_EQ(r.result, 7);
  // A click sent as the control sends it runs the callback too.
  SendMessageA(dlg.hwnd, WM_COMMAND, MAKEWPARAM(10, BN_CLICKED), LPARAM(other.hWnd));
  EXPECT_EQ(codes.size(), 2u);
  EXPECT_TRUE(IsWindow(dlg.hwnd));
}

TEST_F(WDialogTest, OkAndCancelClose) {
  struct Case {
    const char* name;
    int id;
    bool no_cancel;
    bool closes;
  };
  const Case cases[] = {
      {"button 1 without a callback", 1, false, true},
      {"button 2", 2, false, true},
      {"button 2 with lNoCancel", 2, true, false},
      {"button 10 without a callback", 10, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TracedDialog dlg;
    ASSERT_TRUE(dlg.open("BOTONES"));
    dlg._Set_lNoCancel(c.no_cancel);
    ui::WPushButton button(&dlg, c.id);
    dlg.Add(&button);
    HWND h = dlg.hwnd;
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), LPARAM(button.hWnd));
    EXPECT_EQ(!IsWindow(h), c.closes);
  }
}

TEST_F(WDialogTest, MissingTemplateIsReported) {
  TracedDialog dlg;
  EXPECT_FALSE(dlg.Init("NOHAYTAL", {}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("NOHAYTAL"), std::string::npos);
  EXPECT_EQ(boxes_[0].owner, frame_.hwnd);
  EXPECT_FALSE(frame_.aEVars.busy);
}

// Brightness of a pixel of the button's face as the screen shows it.
int brightness(HWND button, int x, int y) {
  HDC dc = GetDC(button);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(button, dc);
  return GetRValue(c) + GetGValue(c) + GetBValue(c);
}

TEST_F(WDialogTest, TheOtherButtonLooksFadeAcrossOrDown) {
  struct Case {
    int look;
    bool across;  // 1: lighter on the left; 2: lighter at the top
  };
  const Case cases[] = {{1, true}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("look " + std::to_string(c.look));
    TracedDialog dlg;
    ASSERT_TRUE(dlg.open("BOTONES"));
    dlg.Button_Style = c.look;
    for (auto& b : dlg.Special_Buttons) dlg.FIRST_PAINT(b);
    for (auto& b : dlg.Special_Buttons) UpdateWindow(b.hwnd);
    for (int id : {1, 2, 10}) {
      SCOPED_TRACE(id);
      HWND b = GetDlgItem(dlg.hwnd, id);
      RECT r{};
      GetClientRect(b, &r);
      // Corners of the face, clear of the centred text, the outline and the shadow.
      const int left = 3, right = r.right - 7, top = 3, bottom = r.bottom - 6;
      if (c.across) {
        EXPECT_GT(brightness(b, left, top), brightness(b, right, top) + 30);
        EXPECT_EQ(brightness(b, left, top), brightness(b, left, bottom));
      } else {
        EXPECT_GT(brightness(b, left, top), brightness(b, left, bottom) + 30);
        EXPECT_EQ(brightness(b, left, top), brightness(b, right, top));
      }
      // The colour scheme is the button's, as in the first look.
      HDC dc = GetDC(b);
      const COLORREF face = GetPixel(dc, left, top + 2);
      ReleaseDC(b, dc);
      EXPECT_STREQ(hue(face), id == 1 ? "green" : id == 2 ? "orange" : "blue");
    }
  }
}

TEST_F(WDialogTest, DialogBoxRunsModallyOverTheFrameAndGivesActivationBack) {
  TracedDialog child;
  ASSERT_TRUE(child.open("BOTONES"));
  HWND edit = GetDlgItem(child.hwnd, 101);
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);
  std::vector<std::string> logged;
  const ui::DialogLog saved = ui::set_dialog_log([&](const std::string& name) { logged.push_back(name); });
  child.ncactivate.clear();
  HWND owner = nullptr;
  std::vector<int> seen_at_init;
  const std::int32_t result = ui::DIALOG_BOX(nullptr, "VENTANA", [&](HWND h, UINT m, WPARAM, LPARAM) -> std::int32_t {
    if (m != WM_INITDIALOG) return 0;
    owner = GetWindow(h, GW_OWNER);
    seen_at_init = child.ncactivate;
    EndDialog(h, 42);
    return 1;
  });
  ui::set_dialog_log(saved);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(owner, frame_.hwnd);
  EXPECT_EQ(logged, std::vector<std::string>{"VENTANA"});
  // The child's caption went inactive while the box ran and active again after it.
  EXPECT_EQ(seen_at_init, std::vector<int>{0});
  ASSERT_FALSE(child.ncactivate.empty());
  EXPECT_EQ(child.ncactivate.back(), 1);
  EXPECT_EQ(frame_.ACTIVE_CHILD, child.hwnd);
  EXPECT_EQ(GetFocus(), edit);
}

// An opener whose answer from the window it opened moves the focus to its second field.
class OpenerDialog : public uitest::TemplateDialog {
 public:
  static constexpr UINT kMsgAnswer = WM_APP + 7;
  std::optional<LRESULT> HandleMessage(UINT m, WPARAM, LPARAM) override {
    if (m == kMsgAnswer) {
      // As the forms answer their pickers: enabled again, the next field.
      answered = true;
      EnableWindow(hwnd, TRUE);
      SetFocus(GetDlgItem(hwnd, 102));
    }
    if (m == ui::kMsgFocusRestored) restored = true;
    return std::nullopt;
  }
  bool answered = false, restored = false;
};

// A window that closes gives the focus back to the window it goes to, by a restore then and one
// posted; a field that window moves to on the closing window's answer keeps the focus, whether
// the answer was posted before the close (as the pickers do: it runs while the closing window
// goes) or after it. With no answer the restore puts the focus on a field, also when the opener
// was disabled while the other closed (a picker that disables its parent enables it on closing).
TEST_F(WDialogTest, AFocusTheOpenerSetsOnAnAnswerOutlivesTheRestore) {
  enum class Answer { BeforeClose, AfterClose, None };
  struct Case {
    const char* name;
    Answer answer;
    bool opener_disabled;
    int focused;
  };
  const Case cases[] = {
      {"answered, then closed", Answer::BeforeClose, false, 102},
      {"closed, then answered", Answer::AfterClose, false, 102},
      {"answered while disabled, then closed", Answer::BeforeClose, true, 102},
      {"closed without an answer", Answer::None, false, 101},
      {"closed without an answer while disabled", Answer::None, true, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenerDialog opener;
    ASSERT_TRUE(opener.open("VENTANA"));
    drain();
    TracedDialog picker;
    ASSERT_TRUE(picker.open("VENTANA"));
    drain();
    ASSERT_TRUE(IsChild(picker.hwnd, GetFocus()));
    if (c.opener_disabled) EnableWindow(opener.hwnd, FALSE);
    if (c.answer == Answer::BeforeClose) PostMessageA(opener.hwnd, OpenerDialog::kMsgAnswer, 0, 0);
    picker.ENDDIALOG();
    ASSERT_FALSE(IsWindow(picker.hwnd));
    if (c.answer == Answer::AfterClose) PostMessageA(opener.hwnd, OpenerDialog::kMsgAnswer, 0, 0);
    if (c.opener_disabled) EnableWindow(opener.hwnd, TRUE);
    ASSERT_TRUE(pump_until([&] { return opener.restored && (opener.answered || c.answer == Answer::None); }));
    drain();
    EXPECT_EQ(GetFocus(), GetDlgItem(opener.hwnd, c.focused));
  }
}

}  // namespace
