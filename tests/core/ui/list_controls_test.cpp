#include "core/ui/list_controls.h"

#include <gtest/gtest.h>

#include "tests/core/ui/frame_fixture.h"

namespace {

using ListControlsTest = uitest::FrameTest;

std::vector<std::string> texts(const ui::ItemListControl& c) {
  std::vector<std::string> v;
  for (std::size_t i = 1; i <= c.aItems.BLEN(); ++i) v.push_back(c.aItems.GET(i).text());
  return v;
}

std::vector<double> numbers(const std::vector<xb::Value>& values) {
  std::vector<double> v;
  for (const auto& x : values) v.push_back(x.number());
  return v;
}

TEST_F(ListControlsTest, SortedComboKeepsCargosInItemOrder) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  ui::CCOMBOBOX combo(&dlg, 201);
  EXPECT_EQ(combo.Add("B", 0, xb::Value(2)), 0);
  EXPECT_EQ(combo.Add("A", 0, xb::Value(1)), 0);
  EXPECT_EQ(combo.Add("  C  ", 0, xb::Value(3)), 2);
  EXPECT_EQ(texts(combo), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(numbers(combo.GET_CARGOS()), (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(combo.CurCargo().is_nil());
  combo._Position(1);
  EXPECT_EQ(combo.CurCargo().number(), 1);
  EXPECT_EQ(*combo.CurItem(), "A");
  EXPECT_TRUE(combo.SeekCargo(xb::Value(3)));
  EXPECT_EQ(combo.Position(), 3);
  EXPECT_FALSE(combo.SeekCargo(xb::Value(9)));
  EXPECT_EQ(combo.Position(), 0);
  EXPECT_TRUE(combo.Seek(xb::Value("b")));
  EXPECT_EQ(combo.CurCargo().number(), 2);
  combo._CurItem("Be");
  EXPECT_EQ(*ui::CBGETLBTEXT(dlg.hwnd, 201, 1), "Be");
  EXPECT_EQ(combo.Position(), 2);
  combo.Delete();
  EXPECT_EQ(texts(combo), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(SendMessageA(combo.hWnd, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(*ui::CBGETLBTEXT(dlg.hwnd, 201, 1), "C");
  EXPECT_FALSE(ui::CBGETLBTEXT(dlg.hwnd, 201, 5).has_value());
  combo.CLEAR();
  EXPECT_EQ(combo.LastRec(), 0);
}

TEST_F(ListControlsTest, ListSelectionsByCargo) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  ui::CListBox list(&dlg, 202);
  EXPECT_TRUE(ui::LBGETSELITEMS(list.hWnd).empty());
  for (int i = 1; i <= 5; ++i) list.Add("fila " + std::to_string(i), std::nullopt, xb::Value(i * 10));
  EXPECT_EQ(list.Add("primera", 0, xb::Value(5)), 0);
  EXPECT_EQ(list.GET_POSCARGO(xb::Value(5)), 1);
  list.SELECTCARGO(xb::Value(20));
  list.SELECTCARGO(xb::Value(40));
  EXPECT_EQ(ui::LBGETSELITEMS(list.hWnd), (std::vector<int>{2, 4}));
  EXPECT_EQ(numbers(list.GetCargos()), (std::vector<double>{20, 40}));
  EXPECT_TRUE(list.ISSELECTED(xb::Value(40)));
  EXPECT_FALSE(list.ISSELECTED(xb::Value(30)));
  list.SET_TEXT(xb::Value(30), "cambiada");
  EXPECT_EQ(list.aItems.GET(4).text(), "cambiada");
  ui::SEL_ALL(list);
  EXPECT_EQ(ui::LBGETSELITEMS(list.hWnd).size(), 6u);
  ui::CLEAR_ALL(list);
  EXPECT_TRUE(ui::LBGETSELITEMS(list.hWnd).empty());
}

}  // namespace
