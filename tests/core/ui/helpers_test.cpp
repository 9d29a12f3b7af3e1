/*
 * Runs the helpers for edit controls, control lookup, text height, keystrokes, rounding and
 * pictures, mostly as tables of cases whose failing row SCOPED_TRACE names. Tests of windows open
 * a dialog template of their own. Tests of index keys share one demo company built for the suite:
 * the first SetUp that finds the table empty appends the rows of rows(), so their order fixes the
 * record numbers the cases expect. The key functions take no table and work on the selected area,
 * so SetUp must select it before they are called.
 */
#include "core/ui/helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/data/locks.h"
#include "core/data/tables.h"
#include "core/ui/handles.h"
#include "platform/xbase/text.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"

namespace {

using HelpersTest = uitest::FrameTest;

TEST_F(HelpersTest, EditSetSelTakesStartAndEnd) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  HWND edit = GetDlgItem(dlg.hwnd, 307);
  SetWindowTextA(edit, "0123456789");
  struct Case {
    int start, end;
  };
  // {0, 10} takes in all ten characters and {7, 7} none, leaving just a caret, so the start and
  // the end are checked also where they coincide.
  const Case cases[] = {{2, 5}, {0, 10}, {7, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
    ui::EDITSETSEL(edit, c.start, c.end, false);
    DWORD start = 0, end = 0;
    // The control writes both ends through the pointers, so what is compared comes from the
    // control and not from the helper.
    SendMessageA(edit, 0x00B0, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(int(start), c.start);
    EXPECT_EQ(int(end), c.end);
  }
}

// A control is found by its id as the template wrote it (-51) and as the system may hand it
// back (0xFFCD): both have the same low word.
TEST_F(HelpersTest, ControlIsFoundByTheLowWordOfItsId) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("NEGATIVOS"));
  struct Case {
    int id;
    const char* text;  // of the control found; null: none
  };
  // A control with an empty text (101) differs from no control at all (102, null). -52 in 16 bits
  // is 65536 - 52 = 65484, that is 0xFFCC.
  const Case cases[] = {{-51, "Uno"}, {0xFFCD, "Uno"}, {-52, "Dos"}, {0xFFCC, "Dos"}, {101, ""}, {102, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const HWND found = ui::control_by_low_word(dlg.hwnd, c.id);
    if (!c.text) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    // Stops here on a null handle, since the next two lines ask the window itself.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(GetParent(found), dlg.hwnd);
    EXPECT_EQ(ui::window_text(found), c.text);
  }
}

TEST_F(HelpersTest, EditReplaceSelAndLineFromChar) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  HWND edit = GetDlgItem(dlg.hwnd, 308);  // multi-line
  struct Case {
    int start, end;
    std::string with, result;
  };
  // Positions count the line break as two characters: in "abcdef\r\nghi" the g is at 8. So {2, 8}
  // with an empty text removes "cdef\r\n" and joins the lines into "abghi", {3, 3} inserts without
  // removing, and {0, 11} replaces everything.
  const Case cases[] = {
      {0, 3, "X", "Xdef\r\nghi"}, {3, 3, "-", "abc-def\r\nghi"}, {2, 8, "", "abghi"}, {0, 11, "ñu", "ñu"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with + " over " + std::to_string(c.start) + "-" + std::to_string(c.end));
    SetWindowTextA(edit, "abcdef\r\nghi");
    ui::EDITSETSEL(edit, c.start, c.end, false);
    ui::EDITREPLACESEL(edit, c.with);
    EXPECT_EQ(ui::window_text(edit), c.result);
  }
  SetWindowTextA(edit, "uno\r\ndos\r\ntres");
  const std::pair<int, int> lines[] = {{0, 0}, {3, 0}, {5, 1}, {9, 1}, {10, 2}, {14, 2}};
  for (const auto& [ch, line] : lines) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(ui::EDITLINEFROMCHAR(edit, ch), line);
  }
}

TEST_F(HelpersTest, TextHeightIsThatOfTheFontGiven) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  for (int height : {12, 24, 40}) {
    SCOPED_TRACE(height);
    // A negative height asks for the height of the characters, not of the cell, so tmHeight need
    // not equal the number given; the expected value is measured.
    HFONT font = CreateFontA(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HDC dc = GetDC(dlg.hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The former font goes back before the context is released, because a font still selected into
    // a context cannot be deleted.
    SelectObject(dc, old);
    ReleaseDC(dlg.hwnd, dc);
    EXPECT_EQ(ui::GETTEXTHEIGHT(dlg.hwnd, "Año", font), tm.tmHeight);
    DeleteObject(font);
  }
  // Without a font: the device context's own.
  HDC dc = GetDC(dlg.hwnd);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  ReleaseDC(dlg.hwnd, dc);
  EXPECT_EQ(ui::GETTEXTHEIGHT(dlg.hwnd, "Año"), tm.tmHeight);
}

TEST(HelpersKeysTest, CorrectKeystrokes) {
  struct Case {
    int vk;
    bool num_lock;
    int result;
  };
  // Num Lock decides which code of a key is translated: with it on VK_NUMPAD0 gives '0' and
  // VK_INSERT passes unchanged, with it off VK_INSERT gives '0' and VK_NUMPAD0 passes. Codes
  // without a translation, such as 'A', come back as they are.
  const Case cases[] = {
      {VK_NUMPAD0, true, '0'}, {VK_NUMPAD9, true, '9'}, {VK_DECIMAL, true, '.'}, {VK_DIVIDE, true, '/'},
      {VK_MULTIPLY, true, '*'}, {VK_SUBTRACT, false, '-'}, {VK_ADD, false, '+'}, {VK_NUMPAD0, false, VK_NUMPAD0},
      {VK_INSERT, false, '0'}, {VK_DELETE, false, '.'}, {VK_INSERT, true, VK_INSERT}, {'A', true, 'A'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.vk) + (c.num_lock ? " on" : " off"));
    EXPECT_EQ(ui::CORRECT_KEYSTROKES(c.vk, c.num_lock), c.result);
  }
}

TEST(HelpersRoundTest, Round6) {
  struct Case {
    double value;
    int decimals, mode;
    double result;
  };
  // Mode 0 rounds up at the given decimal and keeps an exact value: 3.121 gives 3.13, 3.0 stays 3.
  // Mode 1 goes up to the next multiple of five in that decimal, even from an exact one: 3.12
  // gives 3.15, 3.7 gives 4.0 and 3.0 gives 3.5.
  const Case cases[] = {{3.12, 2, 1, 3.15}, {3.12, 2, 0, 3.12}, {3.2, 0, 0, 4}, {3.0, 0, 0, 3},
                        {3.2, 1, 1, 3.5}, {3.7, 1, 1, 4.0}, {3.0, 1, 1, 3.5}, {3.121, 2, 0, 3.13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.decimals) + " " + std::to_string(c.mode));
    // Allows a few units in the last place, since values such as 3.15 have no exact binary form.
    EXPECT_DOUBLE_EQ(ui::ROUND6(c.value, c.decimals, c.mode), c.result);
  }
}

// Room days of the demo company: two rooms over three dates, in the order of appending.
class HelpersSeekTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    company_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{"TAB_RESE"});
  }
  static void TearDownTestSuite() { company_.reset(); }
  void SetUp() override {
    testsupport::use_demo_company(*company_);
    table_ = USE(nullptr, "TAB_RESE", "TAB_RESE");
    // The company outlives the single test, so the rows are appended once; appending again would
    // change every count and position expected below.
    if (table_->LastRec() == 0) {
      for (const auto& [room, day] : rows()) {
        ADD_NEW_REC(table_);
        table_->FieldPut("NEGOCIO", xb::Value("DEMO"));
        table_->FieldPut("CODIGO", xb::Value(room));
        table_->FieldPut("FECHA", xb::Value(day));
        UNLOCK_NEW_REC(table_);
      }
    }
    data::workspace().select(table_->Area);
  }
  void TearDown() override { KILLTABLA(table_); }
  static xb::Date day(int d) { return xb::make_date(2026, 3, d); }
  // Record numbers follow from this order: 1 is 102/12, 2 is 101/10, 3 is 101/14, 4 is 102/10. It
  // differs from both index orders, so a record number cannot pass for a position.
  static std::vector<std::pair<std::string, xb::Date>> rows() {
    return {{"102", day(12)}, {"101", day(10)}, {"101", day(14)}, {"102", day(10)}};
  }
  dbf::Table& t() { return table_->table(); }
  TableRef table_;
  static std::unique_ptr<testsupport::DemoCompany> company_;
};
std::unique_ptr<testsupport::DemoCompany> HelpersSeekTest::company_;

TEST_F(HelpersSeekTest, SeekDateIsASoftSeekOfPrefixAndDate) {
  struct Case {
    std::string prefix;
    int day;
    bool found;
    std::uint32_t recno;  // 0: end of file
  };
  // The date must start right after the 15 places of the company in the key; an unpadded prefix
  // would put it too early.
  const std::string demo = xb::padr("DEMO", 15);
  // The dates in key order are 10, 10, 12, 14. Day 11 is missing, so the answer is false, but the
  // table stops at day 12, record 1; day 15 has nothing after it. "OTRA" sorts after every DEMO
  // key, so it ends at the end of file too.
  const Case cases[] = {
      {demo, 12, true, 1},   // an exact key
      {demo, 11, false, 1},  // between keys: the next one
      {demo, 9, false, 2},   // before the first (recno 2 precedes 4 among equal keys)
      {demo, 15, false, 0},  // after the last
      {"OTRA", 10, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix + " " + std::to_string(c.day));
    EXPECT_EQ(ui::SEEK_DATE(c.prefix, day(c.day)), c.found);
    EXPECT_EQ(t().eof() ? 0u : t().recno(), c.recno);
  }
  // The soft seek is for that one call: a plain seek of a missing key still ends at the end.
  EXPECT_FALSE(t().seek(xb::Value(demo + "20260311")));
  EXPECT_TRUE(t().eof());
}

TEST_F(HelpersSeekTest, KeyPositionAndCountFollowTheOrder) {
  struct Case {
    std::string order;  // made active before the call
    int nOrder;         // asked for; 0 the active one
    std::uint32_t recno;
    std::uint32_t position;
  };
  // TAB_RES2: 101/10 (2), 101/14 (3), 102/10 (4), 102/12 (1); TAB_RESE: 10 (2), 10 (4), 12 (1), 14 (3).
  const Case cases[] = {
      {"TAB_RES2", 0, 2, 1}, {"TAB_RES2", 0, 3, 2}, {"TAB_RES2", 0, 4, 3}, {"TAB_RES2", 0, 1, 4},
      {"TAB_RESE", 0, 4, 2}, {"TAB_RESE", 0, 1, 3}, {"TAB_RESE", 0, 3, 4},
      {"TAB_RESE", 1, 1, 4},  // order 1 (TAB_RES2) asked while TAB_RESE is active
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order + " order " + std::to_string(c.nOrder) + " record " + std::to_string(c.recno));
    t().set_order(c.order);
    t().go_to(c.recno);
    // The position must be found without disturbing the table, so the record and the active order
    // are checked right after. In the last case record 1 is third in the active order but fourth
    // in the one asked for, which tells the two apart.
    EXPECT_EQ(ui::XOKEYNO(c.nOrder), c.position);
    EXPECT_EQ(t().recno(), c.recno);
    EXPECT_EQ(t().order_name(), c.order);
    EXPECT_EQ(ui::XOEYCOUNT(c.nOrder), 4u);
  }
  // Within a scope the count and the positions are those of the scope.
  t().set_order("TAB_RES2");
  // With the same value at top and bottom the scope holds just the keys that begin with it: 102/10
  // and 102/12. Record 1 is therefore second of two here, not fourth of four.
  t().set_scope_top(xb::Value(xb::padr("DEMO", 15) + xb::padr("102", 15)));
  t().set_scope_bottom(xb::Value(xb::padr("DEMO", 15) + xb::padr("102", 15)));
  t().go_to(1);
  EXPECT_EQ(ui::XOEYCOUNT(), 2u);
  EXPECT_EQ(ui::XOKEYNO(), 2u);
  t().clear_scope();
  t().go_bottom();
  // One step past the last record is the end of file, where no key is current and the position is
  // 0.
  t().skip();
  EXPECT_EQ(ui::XOKEYNO(), 0u);
}

TEST(HelpersNoTableTest, KeyFunctionsWithoutATableAnswerZero) {
  // Selects an area without a table, whatever area was selected before; the functions must then
  // answer 0 or false.
  data::workspace().select(data::workspace().next_free_area());
  EXPECT_EQ(ui::XOKEYNO(), 0u);
  EXPECT_EQ(ui::XOEYCOUNT(), 0u);
  EXPECT_FALSE(ui::SEEK_DATE("X", xb::make_date(2026, 3, 10)));
}

TEST(HelpersTransformTest, XTransformFormatsByThePicture) {
  struct Case {
    xb::Value value;
    std::string picture, result;
  };
  // The result keeps the picture's width: "1,236.00" has 8 characters and the picture 10, hence
  // two leading blanks, and @Z turns a zero into four blanks. @R inserts the dashes between the
  // characters without using any of them up.
  const Case cases[] = {
      {xb::Value(1236.0), "999,999.99", "  1,236.00"},
      {xb::Value("abc"), "@!", "ABC"},
      {xb::Value(0.0), "@Z 9999", "    "},
      {xb::Value("1234"), "@R 9-99-9", "1-23-4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(ui::XTRANSFORM(c.value, c.picture), c.result);
  }
}

}  // namespace
