/*
 * Tests the masked field's editing rules without a window, by calling its methods and reading the
 * text and selection it keeps in shown. A test opens the field with a value and a picture, plays a
 * key sequence written as text and compares the result. What an edit control would do on its own,
 * such as moving the caret on Home or End, the fixture does directly on shown. The number, date
 * and time sequences are the ones the tests of the real control use, so a rule changed here shows
 * up there too.
 */
#include "core/framework/masked_field.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/framework/errlog.h"
#include "core/framework/inifiles.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/core/framework/masked_keys.h"
#include "tests/support/temp_dir.h"

namespace {

using fw::FieldText;
using fw::MaskedField;
using testkeys::Key;

// One field_ serves all cases of a test; open prepares it anew for each, so a case does not build
// on the text of the one before.
class MaskedFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { xb::reset_settings(); }

  // Prepares the field as Init does and gives it the focus with the Insert toggle off, so
  // that the whole text is selected.
  void open(const xb::Value& value, const std::string& picture) {
    const std::string first = field_.prepare(value, picture, false);
    // The prepared text is laid out by the picture first, since set_focus then selects what is in
    // shown.
    field_.shown = FieldText{field_.format_text(first), 0, 0};
    field_.set_focus(false);
  }

  // Plays the keys; the text after each.
  std::vector<std::string> play(const std::string& keys) {
    std::vector<std::string> texts;
    for (const Key& k : testkeys::parse(keys)) {
      switch (k.kind) {
        case Key::Char: field_.type_char(k.c); break;
        case Key::Back: field_.backspace(); break;
        case Key::Delete: field_.del(); break;
        case Key::Left:
          // A false result from left means that the field leaves the key to the edit control. The
          // fixture then makes the control's plain move: one place to the left, stopping at 0.
          if (!field_.left()) field_.shown.start = field_.shown.end = std::max(0, field_.shown.start - 1);
          break;
        case Key::Right: field_.right(); break;
        case Key::Home: field_.shown.start = field_.shown.end = 0; break;
        case Key::End: field_.shown.start = field_.shown.end = int(field_.shown.text.size()); break;
        case Key::SelectAll: field_.shown.start = 0, field_.shown.end = int(field_.shown.text.size()); break;
        case Key::Undo: field_.undo(); break;
      }
      texts.push_back(field_.shown.text);
    }
    return texts;
  }

  MaskedField field_;
  data::MessageRecorder boxes_;
};

TEST_F(MaskedFieldTest, NumberKeepsItsSeparatorsAfterEveryKey) {
  for (const auto& c : testkeys::number_sequences()) {
    SCOPED_TRACE(c.name);
    open(xb::Value::make_number(0, 10, 2), c.picture);
    EXPECT_EQ(play(c.keys), c.texts);
    EXPECT_EQ(field_.shown.start, c.caret);
    // Equal ends also prove that no selection is left after the last key.
    EXPECT_EQ(field_.shown.end, c.caret);
  }
}

TEST_F(MaskedFieldTest, DecimalKeyJumpsOverThePoint) {
  struct Case {
    const char* name;
    const char* keys;
    int caret;
  };
  // After 12 the text is 12.00 with the caret at 2, before the point. One separator key takes it
  // to 3, a second one back to 2. In the last row the 5 makes 12.50 with the caret at 4, and the
  // key goes back before the point, to 2.
  const Case cases[] = {
      {"from the integer part behind the point", "12,", 3},
      {"with the other separator key", "12.", 3},
      {"from behind the point back before it", "12,,", 2},
      {"from the decimals before the point", "12,5,", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(xb::Value::make_number(0, 10, 2), "999,999.99");
    play(c.keys);
    EXPECT_EQ(field_.shown.text.find(','), std::string::npos);  // never typed into the text
    EXPECT_EQ(field_.shown.start, c.caret);
  }
}

TEST_F(MaskedFieldTest, SignRefusedWhereThePictureHasNoRoom) {
  struct Case {
    const char* name;
    double value;
    const char* picture;
    const char* keys;
    const char* text;
  };
  // A sign needs an integer place of its own: -5 takes two of the three in 999, but 999 fills them
  // all. In 9.99 the 1 of 1.50 holds the only integer place, so the sign is refused and the amount
  // kept.
  const Case cases[] = {
      {"room for the sign", 5, "999", "-", "-5"},
      {"no place left of the digits", 999, "999", "-", "999"},
      {"one integer place taken by the digit", 1.5, "9.99", "-", "1.50"},
      {"plus makes it positive again", 5, "999", "-+", "5"},
      {"letters are refused", 5, "999", "a", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(xb::Value::make_number(c.value, 10, 2), c.picture);
    // open leaves the whole text selected, and a typed character could replace it; with the caret
    // at the end the value stays.
    field_.shown.start = field_.shown.end = int(field_.shown.text.size());
    play(c.keys);
    EXPECT_EQ(field_.shown.text, c.text);
  }
}

TEST_F(MaskedFieldTest, NumberLeftAndRightStepOverThousandsSeparators) {
  open(xb::Value::make_number(1234567, 10, 2), "9,999,999.99");
  EXPECT_EQ(field_.shown.text, "1,234,567.00");
  struct Case {
    const char* name;
    int from;
    bool left;
    int to;
  };
  // The separators stand at 1 and 5. Left from 2 passes the separator and the 1 to reach 0; right
  // from 0 passes the same two to reach 2. The text has 12 characters, so 12 is its end.
  const Case cases[] = {
      {"left behind a separator takes two", 2, true, 0},
      {"left elsewhere takes one", 4, true, 3},
      {"right jumps over a digit and the separator behind it", 0, false, 2},
      {"right over a digit alone", 2, false, 3},
      {"right at the end stays", 12, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field_.shown.start = field_.shown.end = c.from;
    // Both methods return true even when the caret stays at the end: the field has handled the key
    // itself.
    EXPECT_TRUE(c.left ? field_.left() : field_.right());
    EXPECT_EQ(field_.shown.start, c.to);
  }
}

TEST_F(MaskedFieldTest, DateChecksAsTyped) {
  for (const auto& c : testkeys::date_sequences()) {
    SCOPED_TRACE(c.name);
    data::MessageRecorder boxes;
    open(xb::Value(xb::Date()), "");
    play(c.keys);
    EXPECT_EQ(field_.shown.text, c.text);
    EXPECT_EQ(field_.shown.start, int(std::string(c.text).size()));
    if (*c.message) {
      ASSERT_EQ(boxes.messages().size(), 1u);
      EXPECT_EQ(boxes.messages()[0].title, "Fehler");
      EXPECT_EQ(boxes.messages()[0].text, testkeys::date_box_text(c.message));
    } else {
      EXPECT_TRUE(boxes.messages().empty());
    }
  }
}

TEST_F(MaskedFieldTest, DateTypedAfterACutGoesOn) {
  open(xb::Value(xb::Date()), "");
  play("3104");
  // 31 April fails as soon as the month is complete, so only the month is cut and the day with its
  // slash stays.
  EXPECT_EQ(field_.shown.text, "31/");
  play("0524");
  EXPECT_EQ(field_.shown.text, "31/05/24");
  // The two-digit year 24 is read as 2024.
  EXPECT_EQ(field_.edit()->value().date(), xb::make_date(2024, 5, 31));
}

TEST_F(MaskedFieldTest, TimeCorrectedAsTyped) {
  for (const auto& c : testkeys::time_sequences()) {
    SCOPED_TRACE(c.keys);
    open(xb::Value(std::string()), "99:99");
    play(c.keys);
    EXPECT_EQ(field_.shown.text.substr(0, std::string(c.text).size()), c.text);
  }
}

TEST_F(MaskedFieldTest, UndoSwapsTheLastChange) {
  struct Case {
    const char* name;
    xb::Value value;
    const char* picture;
    const char* keys;
    std::vector<std::string> texts;
  };
  // A second undo brings the undone change back, so undo twice is no change at all: ABCD, ABC,
  // ABCD. For the number the separators follow each time.
  const Case cases[] = {
      {"typing in a character field", xb::Value(std::string("ABC       ")), "", "{end}D{undo}{undo}",
       {"ABC", "ABCD", "ABC", "ABCD"}},
      {"delete in a number", xb::Value::make_number(1234, 10, 2), "9,999.99", "{home}{del}{undo}{undo}",
       {"1,234.00", "234.00", "1,234.00", "234.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.value, c.picture);
    EXPECT_EQ(play(c.keys), c.texts);
  }
  // Nothing changes in a read-only field.
  open(xb::Value(std::string("ABC       ")), "");
  play("{end}D");
  // The D was typed first so that there is a change to take back; the refusal therefore comes from
  // read_only and not from an empty history.
  field_.read_only = true;
  EXPECT_FALSE(field_.undo());
  EXPECT_EQ(field_.shown.text, "ABCD");
}

TEST_F(MaskedFieldTest, PicturePreparation) {
  // Declared before the log stream and so destroyed after it, when the file in the directory is
  // closed again.
  testsupport::TempDir dir;
  const std::string saved = fw::DLGGETCENTINIFILENAME();
  // The error log is written beside this INI file, which is how the test finds Error.txt in its
  // own directory. The name is global, so it is saved above and restored below.
  fw::DLGSETCENTINIFILENAME((dir.path() / "BANCOS.INI").string());
  struct Case {
    const char* name;
    xb::Value value;
    const char* picture;
    char type;
    int max_length;
    const char* text;
  };
  // The length leaves out the function part: @E 999,999.99 gives 10. A text picture over a number
  // makes a character field that starts empty, and a logical starts blank even when its value is
  // true. Behind # stand the allowed characters, which do not count, so !!!#ABC has length 3.
  const Case cases[] = {
      {"functions K and R dropped", xb::Value::make_number(5, 3, 0), "@KR 999", 'N', 3, "5"},
      {"european numbers", xb::Value::make_number(1234.5, 10, 2), "@E 999,999.99", 'N', 10, "1.234,50"},
      {"a number under a text picture", xb::Value::make_number(5, 3, 0), "XXX", 'C', 3, ""},
      {"a logical", xb::Value(true), "", 'L', 1, " "},
      {"an address", xb::Value(std::string()), "url", 'C', 5000, ""},
      {"a date", xb::Value(xb::make_date(2024, 3, 15)), "", 'D', 8, "15/03/24"},
      {"allowed characters after #", xb::Value(std::string("   ")), "!!!#ABC", 'C', 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.value, c.picture);
    EXPECT_EQ(field_.type(), c.type);
    EXPECT_EQ(field_.max_length(), c.max_length);
    EXPECT_EQ(field_.shown.text, c.text);
  }
  open(xb::Value(std::string("   ")), "!!!#ABC");
  // X is not among the allowed characters. The small b is refused as well: had it been taken, the
  // last B would have made three characters.
  play("AXbB");
  EXPECT_EQ(field_.shown.text, "AB");
  fw::DLGSETCENTINIFILENAME(saved);

  std::ifstream log(dir.path() / "Error.txt", std::ios::binary);
  std::stringstream content;
  content << log.rdbuf();
  const std::string text = content.str();
  const std::string notice = fw::kPictureFunctionNotice;
  // An ASSERT, because the next search starts one behind the position found here and means nothing
  // without a first match.
  ASSERT_NE(text.find(notice), std::string::npos);
  EXPECT_EQ(text.find(notice, text.find(notice) + 1), std::string::npos);  // once; the address logs nothing
}

TEST_F(MaskedFieldTest, AddressesOpened) {
  struct Case {
    const char* text;
    const char* address;  // "" = not opened
  };
  const Case cases[] = {
      {"www.korvanel.com", "http://www.korvanel.com"},
      {"korvanel.com", "http://www.korvanel.com"},
      {"HTTPS://korvanel.com/a", ""},  // no "." near the end
      {"https://korvanel.com", "https://korvanel.com"},
      {"Http://korvanel.com/?id=7", "Http://korvanel.com/?id=7"},
      {"caja@korvanel.com", "mailto:caja@korvanel.com"},
      {"korvanel.", ""},
      {"a.com", ""},  // five characters or fewer
      {"httpx:korvanel.com", ""},
      {"file://c:/x.exe", "http://www.file://c:/x.exe"},  // never its own scheme
      {"http:/korvanel.com", ""},
      {"http://korvanel.com\" -x.com", ""},
      {"http://kor'vanel.com", ""},
      {"http://korvanel\x01.com", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fw::address_to_open(c.text), c.address);
  }
}

}  // namespace
