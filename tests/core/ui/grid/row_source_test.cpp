/*
 * Tests RowSource over an array, which answers the same movement calls as a table in natural
 * order. Positions count from one, and the end is one past the last element. The steps share one
 * source, so each starts where the one before left it.
 */
#include "core/ui/grid/row_source.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ui::grid::RowSource;

xb::Value three() { return xb::Value::new_array({xb::Value("a"), xb::Value("b"), xb::Value("c")}); }

TEST(RowSourceTest, ArrayMovesAsATableInNaturalOrder) {
  RowSource s(three());
  // With three elements the end is position 4: skipping 5 from position 2 stops there, and -1 from
  // there gives 3. Before the start there is no extra position: skip(-9) stays on 1 and only sets
  // bof, which the next move clears, even skip(0).
  struct Step {
    const char* name;
    std::function<void()> move;
    std::uint32_t recno;
    bool bof, eof;
    const char* element;  // null: none
  } steps[] = {
      {"starts on the first", [] {}, 1, false, false, "a"},
      {"one forward", [&] { s.skip(1); }, 2, false, false, "b"},
      {"past the last is the end", [&] { s.skip(5); }, 4, false, true, nullptr},
      {"back from the end is the last", [&] { s.skip(-1); }, 3, false, false, "c"},
      {"before the first stays there, flagged", [&] { s.skip(-9); }, 1, true, false, "a"},
      {"a step clears the flag", [&] { s.skip(0); }, 1, false, false, "a"},
      {"bottom", [&] { s.go_bottom(); }, 3, false, false, "c"},
      {"to a position", [&] { s.go_to(2); }, 2, false, false, "b"},
      {"to no position is the end", [&] { s.go_to(0); }, 4, false, true, nullptr},
      {"top", [&] { s.go_top(); }, 1, false, false, "a"},
      {"a seek finds nothing: no order", [&] { EXPECT_FALSE(s.seek(xb::Value("b"))); }, 4, false, true, nullptr},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.name);
    st.move();
    EXPECT_EQ(s.recno(), st.recno);
    EXPECT_EQ(s.bof(), st.bof);
    EXPECT_EQ(s.eof(), st.eof);
    if (st.element) {
      EXPECT_EQ(s.element().text(), st.element);
    } else {
      // The end has no element, so callers get nil there.
      EXPECT_TRUE(s.element().is_nil());
    }
  }
  EXPECT_EQ(s.order_number(), 0);
  EXPECT_TRUE(s.key_value().is_nil());
  EXPECT_FALSE(s.deleted());
}

TEST(RowSourceTest, EmptyArrayIsAtTheEnd) {
  RowSource s(xb::Value::new_array());
  EXPECT_TRUE(s.is_array());
  EXPECT_FALSE(s == nullptr);
  EXPECT_TRUE(s.eof());
  // With no elements, moving back sets bof while eof remains, so both flags hold at once.
  s.skip(-1);
  EXPECT_TRUE(s.bof());
  EXPECT_TRUE(s.eof());
  EXPECT_TRUE(s.element().is_nil());
  // Only a source without any data equals nullptr; an empty array is still a source.
  EXPECT_TRUE(RowSource() == nullptr);
}

}  // namespace
