/*
 * Drives the masked edit control in a real dialog by sending it the messages a keyboard or mouse
 * would cause. The key sequences are shared with the tests of the windowless field, so both must
 * give the same texts and carets. Part of the control's work is done only when queued messages
 * run, so the tests pump messages until the awaited text or command appears or a time limit ends.
 * Commands sent to the dialog are collected in one global list, which a test clears before each
 * step it measures.
 */
#include "core/framework/masked_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "tests/core/framework/masked_keys.h"
#include "tests/support/win_test.h"

namespace {

using testkeys::Key;

// The commands the dialog received, in order: {id, notification code}.
std::vector<std::pair<int, int>> commands;

// The list is global because a dialog procedure has no access to the fixture. TRUE for
// WM_INITDIALOG lets the dialog manager set the default focus; FALSE leaves the other messages to
// its default handling.
INT_PTR CALLBACK record_commands(HWND, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_COMMAND) commands.emplace_back(LOWORD(w), HIWORD(w));
  return msg == WM_INITDIALOG;
}

std::string text_of(HWND h) {
  char buffer[256] = {};
  GetWindowTextA(h, buffer, sizeof buffer);
  return buffer;
}

// EM_GETSEL gives both ends of the selection; the second one is the caret position once nothing is
// selected.
int caret_of(HWND h) {
  DWORD start = 0, end = 0;
  SendMessageA(h, 0x00B0 /* EM_GETSEL */, WPARAM(&start), LPARAM(&end));
  return int(end);
}

// A dialog with five edit controls: 201 to 204 editable, 205 read-only.
class MaskedEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::reset_settings();
    commands.clear();
    dlg_ = CreateDialogParamA(GetModuleHandleA(nullptr), "MASCARA", nullptr, record_commands, 0);
    ASSERT_TRUE(dlg_);
    ShowWindow(dlg_, SW_SHOW);
    SetForegroundWindow(dlg_);
  }
  void TearDown() override {
    // TearDown also runs when the ASSERT in SetUp failed, and then there is no dialog to destroy.
    if (dlg_) DestroyWindow(dlg_);
  }
  HWND edit(int id) const { return GetDlgItem(dlg_, id); }

  // Masks control id and tells it it has the focus (Insert toggle off: the whole text is selected).
  HWND open(fw::QZ_MASKED& f, int id, const xb::Value& value, const std::string& picture);

  // Sends the keys as the keyboard would; after each key the text, once it settled to
  // `expected` (when given) or after the pending messages ran.
  std::vector<std::string> play(HWND h, const std::string& keys, const std::vector<std::string>& expected = {}) {
    std::vector<std::string> texts;
    std::size_t i = 0;
    for (const Key& k : testkeys::parse(keys)) {
      switch (k.kind) {
        case Key::Char:
          // SendMessage bypasses TranslateMessage, so the key-down and its character are both sent
          // by hand. The low byte of VkKeyScanA is the virtual key; the mask drops the shift state
          // in the high byte.
          SendMessageA(h, WM_KEYDOWN, VkKeyScanA(char(k.c)) & 0xFF, 1);
          SendMessageA(h, WM_CHAR, k.c, 1);
          break;
        case Key::Back:
          SendMessageA(h, WM_KEYDOWN, VK_BACK, 1);
          SendMessageA(h, WM_CHAR, VK_BACK, 1);
          break;
        case Key::Delete: SendMessageA(h, WM_KEYDOWN, VK_DELETE, 1); break;
        case Key::Left: SendMessageA(h, WM_KEYDOWN, VK_LEFT, 1); break;
        case Key::Right: SendMessageA(h, WM_KEYDOWN, VK_RIGHT, 1); break;
        case Key::Home: SendMessageA(h, WM_KEYDOWN, VK_HOME, 1); break;
        case Key::End: SendMessageA(h, WM_KEYDOWN, VK_END, 1); break;
        case Key::SelectAll: SendMessageA(h, EM_SETSEL, 0, -1); break;
        // Alt+Backspace arrives as a system key, and bit 29 of lParam says that Alt is down.
        case Key::Undo: SendMessageA(h, WM_SYSKEYDOWN, VK_BACK, LPARAM(1 << 29)); break;
      }
      const std::string want = i < expected.size() ? expected[i] : std::string();
      // Without expected texts the condition is never true and the pump runs out its 50 ms. With
      // them it stops at the awaited text or after 2 seconds, and whatever is shown then is
      // recorded, so a wrong text fails in the caller's comparison.
      testsupport::pump_until([&] { return !expected.empty() && text_of(h) == want; },
                              std::chrono::milliseconds(expected.empty() ? 50 : 2000));
      texts.push_back(text_of(h));
      ++i;
    }
    return texts;
  }

  HWND dlg_ = nullptr;
  data::MessageRecorder boxes_;
};

HWND MaskedEditTest::open(fw::QZ_MASKED& f, int id, const xb::Value& value, const std::string& picture) {
  HWND h = edit(id);
  EXPECT_TRUE(f.Init(h, value, picture));
  // Keys must not start while a text is still waiting in lastText, so messages run until it is
  // empty.
  testsupport::pump_until([&] { return f.lastText == std::nullopt; });
  // The focus message alone: other programs of the test run may take the activation (and a
  // real focus) from this dialog at any time, and a field that loses the focus empties a date
  // half typed.
  SendMessageA(h, WM_SETFOCUS, 0, 0);
  // The first typed character then replaces the whole shown value: on 0.00 the key 1 gives 1.00.
  SendMessageA(h, EM_SETSEL, 0, -1);
  return h;
}

TEST_F(MaskedEditTest, NumberSequencesThroughTheControl) {
  for (const auto& c : testkeys::number_sequences()) {
    SCOPED_TRACE(c.name);
    fw::QZ_MASKED field;
    HWND h = open(field, 201, xb::Value::make_number(0, 10, 2), c.picture);
    EXPECT_EQ(text_of(h), c.picture[0] == '@' ? "0,00" : "0.00");
    EXPECT_EQ(play(h, c.keys, c.texts), c.texts);
    EXPECT_EQ(caret_of(h), c.caret);
  }
}

TEST_F(MaskedEditTest, DateSequencesThroughTheControl) {
  for (const auto& c : testkeys::date_sequences()) {
    SCOPED_TRACE(c.name);
    // A recorder for each case keeps the count below to the boxes of that case.
    data::MessageRecorder boxes;
    fw::QZ_MASKED field;
    HWND h = open(field, 202, xb::Value(xb::Date()), "");
    // The date sequences list only the final text, so none is passed here and the settled text is
    // awaited afterwards.
    play(h, c.keys);
    EXPECT_TRUE(testsupport::pump_until([&] { return text_of(h) == c.text; }, std::chrono::seconds(2)))
        << text_of(h);
    EXPECT_EQ(caret_of(h), int(std::string(c.text).size()));
    if (*c.message) {
      ASSERT_EQ(boxes.messages().size(), 1u);
      EXPECT_EQ(boxes.messages()[0].text, testkeys::date_box_text(c.message));
    } else {
      EXPECT_TRUE(boxes.messages().empty());
    }
  }
}

TEST_F(MaskedEditTest, TimeSequencesThroughTheControl) {
  for (const auto& c : testkeys::time_sequences()) {
    SCOPED_TRACE(c.keys);
    fw::QZ_MASKED field;
    HWND h = open(field, 203, xb::Value(std::string()), "99:99");
    play(h, c.keys);
    const std::string want = c.text;
    // Only the beginning is compared: after the single key 9 the text must start with 2, whatever
    // follows it.
    EXPECT_TRUE(testsupport::pump_until([&] { return text_of(h).substr(0, want.size()) == want; },
                                        std::chrono::seconds(2)))
        << text_of(h);
  }
}

TEST_F(MaskedEditTest, GivenTextIsLaidOutAndChangesNotified) {
  fw::QZ_MASKED field;
  std::vector<std::string> changes;
  fw::MaskedCallbacks callbacks;
  callbacks.change = [&](const std::string& text, HWND) { changes.push_back(text); };
  HWND h = edit(201);
  ASSERT_TRUE(field.Init(h, xb::Value::make_number(0, 10, 2), "999,999.99", callbacks));
  struct Case {
    const char* given;
    const char* shown;
  };
  // The second row shows that surplus decimals are cut and not rounded: 1234.567 ends in .56.
  const Case cases[] = {{"1234.5", "1,234.50"}, {"1234.567", "1,234.56"}, {"7", "7.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    changes.clear();
    SetWindowTextA(h, c.given);
    EXPECT_TRUE(testsupport::pump_until([&] { return text_of(h) == c.shown; }, std::chrono::seconds(2)))
        << text_of(h);
    // Exactly one call for each given text, with the text as laid out: 7 is reported as 7.00,
    // without an earlier call for the raw 7.
    EXPECT_EQ(changes, std::vector<std::string>{c.shown});
  }
  // A typed digit reaches the dialog as EN_CHANGE; a refused key and a caret move do not.
  SendMessageA(h, WM_SETFOCUS, 0, 0);
  SendMessageA(h, EM_SETSEL, 0, -1);
  // Cleared here so that the EM_GETMODIFY check at the end depends on the keys typed below and not
  // on the texts set above.
  SendMessageA(h, EM_SETMODIFY, FALSE, 0);
  struct Key {
    const char* keys;
    const char* shown;
    bool notified;
  };
  // The comma only moves the caret behind the point, which is why the 5 then becomes the first
  // decimal and 1.00 turns into 1.50.
  const Key keys[] = {{"1", "1.00", true}, {"a", "1.00", false}, {",", "1.00", false}, {"5", "1.50", true}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.keys);
    // Lets late notifications of the previous step arrive before the list is cleared; otherwise
    // they would count for this key.
    testsupport::pump_until([] { return false; }, std::chrono::milliseconds(20));
    commands.clear();
    play(h, k.keys, {k.shown});
    const auto changed = [] {
      return std::count(commands.begin(), commands.end(), std::pair<int, int>{201, EN_CHANGE}) > 0;
    };
    // For a key without a notification the pump has to run out its 200 ms and return false, so an
    // EN_CHANGE that comes late within that time is still caught.
    EXPECT_EQ(testsupport::pump_until(changed, std::chrono::milliseconds(k.notified ? 2000 : 200)), k.notified);
  }
  EXPECT_TRUE(SendMessageA(h, EM_GETMODIFY, 0, 0));
}

TEST_F(MaskedEditTest, EnterEscapeAndReadOnly) {
  fw::QZ_MASKED number, text, locked;
  open(number, 201, xb::Value::make_number(0, 10, 2), "999.99");
  HWND t = open(text, 204, xb::Value(std::string("          ")), "");
  HWND r = edit(205);
  ASSERT_TRUE(locked.Init(r, xb::Value(std::string("ABC       ")), ""));
  struct Case {
    const char* name;
    HWND h;
    WPARAM c;
    std::vector<std::pair<int, int>> posted;
  };
  // Commands 1 and 2 are IDOK and IDCANCEL. BN_CLICKED is 0, so both rows expect the same
  // notification code.
  const Case cases[] = {
      {"Enter in a text field presses the default button", t, VK_RETURN, {{1, BN_CLICKED}}},
      {"Escape cancels", t, VK_ESCAPE, {{2, 0}}},
      {"a number swallows Enter", edit(201), VK_RETURN, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::pump_until([] { return false; }, std::chrono::milliseconds(20));
    commands.clear();
    SendMessageA(c.h, WM_CHAR, c.c, 1);
    testsupport::pump_until([&] { return !commands.empty(); }, std::chrono::milliseconds(c.posted.empty() ? 200 : 2000));
    EXPECT_EQ(commands, c.posted);
  }
  // Typing, Backspace, Delete and undo must each leave the read-only text alone. The value was
  // padded to ten characters but shows without its trailing blanks.
  play(r, "{end}XY{back}{del}{undo}");
  EXPECT_EQ(text_of(r), "ABC");
}

TEST_F(MaskedEditTest, DoubleClickOpensOnlyWebAndMailAddresses) {
  std::vector<std::string> opened;
  // As long as this object lives, addresses go to the lambda and can be compared.
  fw::ScopedAddressOpener opener([&](const std::string& a) { opened.push_back(a); });
  struct Case {
    const char* text;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"www.korvanel.com", {"http://www.korvanel.com"}},
      {"caja@korvanel.com", {"mailto:caja@korvanel.com"}},
      {"Cheque 15", {}},
      {"http://a.com\" b.com", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    fw::QZ_MASKED field;
    std::vector<std::string> actions;
    fw::MaskedCallbacks callbacks;
    callbacks.action = [&](const std::string& text, HWND) { actions.push_back(text); };
    HWND h = edit(204);
    ASSERT_TRUE(field.Init(h, xb::Value(std::string(40, ' ')), "", callbacks));
    SetWindowTextA(h, c.text);
    testsupport::pump_until([&] { return field.lastText == std::nullopt; });
    opened.clear();
    SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_EQ(opened, c.opened);
    // The action callback gets the text at each double-click, also when no address is opened.
    EXPECT_EQ(actions, std::vector<std::string>{c.text});
  }
}

}  // namespace
