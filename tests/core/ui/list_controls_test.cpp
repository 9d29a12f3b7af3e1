/*
 * Drives the combo and list box wrappers on real dialog controls and compares the wrappers' own
 * item array with what the Win32 control reports. The fixture makes one demo company for the suite
 * and adds currencies, so that a list in record order and a sorted one differ. A test opens a
 * template dialog, attaches a wrapper by control id, changes it and then reads back texts, cargos
 * and selection. Wrapper positions count from 1, while control indexes and the results of Add
 * count from 0. The last test stacks two subclass handlers to see which messages get past the
 * upper one.
 */
#include "core/ui/list_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/data/locks.h"
#include "core/data/tables.h"
#include "core/ui/subclass.h"
#include "platform/xbase/text.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"

namespace {

class ListControlsTest : public uitest::FrameTest {
 protected:
  static void SetUpTestSuite() {
    company_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{"MONEDAS"});
    testsupport::use_demo_company(*company_);
    // Demo: 01 Colones, 02 Dólares; two more that a sorted list puts elsewhere.
    data::ScopedTable t(USE(nullptr, "MONEDAS"));
    // Balboas is added last but sorts first by name, ahead of Colones. A sorted list that kept its
    // codes in record order would therefore pair them with the wrong names.
    for (const auto& [code, name] : {std::pair{"03", "Euros"}, std::pair{"04", "Balboas"}}) {
      ADD_NEW_REC(t);
      t->FieldPut("NEGOCIO", xb::Value("DEMO"));
      t->FieldPut("CODIGO", xb::Value(code));
      t->FieldPut("DESCRIP", xb::Value(name));
      UNLOCK_NEW_REC(t);
    }
  }
  static void TearDownTestSuite() { company_.reset(); }
  void SetUp() override {
    testsupport::use_demo_company(*company_);
    // A fatal failure inside the base SetUp leaves just that function, so the macro is what makes
    // this one stop too.
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
  }
  static std::unique_ptr<testsupport::DemoCompany> company_;
};
std::unique_ptr<testsupport::DemoCompany> ListControlsTest::company_;

// Reads the wrapper's array, not the control. GET counts from 1, hence the inclusive upper bound.
std::vector<std::string> texts(const ui::ItemListControl& c) {
  std::vector<std::string> v;
  for (std::size_t i = 1; i <= c.aItems.BLEN(); ++i) v.push_back(c.aItems.GET(i).text());
  return v;
}

// Trims both ends, so a code padded to its field's width still equals the short literal.
std::vector<std::string> trimmed(const std::vector<xb::Value>& values) {
  std::vector<std::string> v;
  for (const auto& x : values) v.push_back(xb::alltrim(x.text()));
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
  // Add returns the 0-based place where the item landed. B and then A go in at 0, but C lands at 2
  // although 0 was asked for, because the sort decides. C also loses its surrounding blanks.
  EXPECT_EQ(combo.Add("B", 0, xb::Value(2)), 0);
  EXPECT_EQ(combo.Add("A", 0, xb::Value(1)), 0);
  EXPECT_EQ(combo.Add("  C  ", 0, xb::Value(3)), 2);
  EXPECT_EQ(texts(combo), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(numbers(combo.GET_CARGOS()), (std::vector<double>{1, 2, 3}));
  // Adding items makes none of them current, so there is no cargo until a position is set.
  EXPECT_TRUE(combo.CurCargo().is_nil());
  combo._Position(1);
  EXPECT_EQ(combo.CurCargo().number(), 1);
  EXPECT_EQ(*combo.CurItem(), "A");
  EXPECT_TRUE(combo.SeekCargo(xb::Value(3)));
  EXPECT_EQ(combo.Position(), 3);
  // A failed seek does not stay on item 3: it drops the position to 0, which means no current
  // item.
  EXPECT_FALSE(combo.SeekCargo(xb::Value(9)));
  EXPECT_EQ(combo.Position(), 0);
  // The search ignores case: "b" finds "B".
  EXPECT_TRUE(combo.Seek(xb::Value("b")));
  EXPECT_EQ(combo.CurCargo().number(), 2);
  // Renames the current item in place. It is item 2 for the wrapper and index 1 for the control,
  // and it stays current.
  combo._CurItem("Be");
  EXPECT_EQ(*ui::CBGETLBTEXT(dlg.hwnd, 201, 1), "Be");
  EXPECT_EQ(combo.Position(), 2);
  // Removes the current item from both the array and the control, so C moves up to index 1. An
  // index past the end gives no value instead of an empty text.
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
  // Without a position the rows go to the end, with cargos 10 to 50.
  for (int i = 1; i <= 5; ++i) list.Add("fila " + std::to_string(i), std::nullopt, xb::Value(i * 10));
  // Inserting in front shifts the other rows, so the cargos now run 5, 10, 20, 30, 40, 50. Cargo
  // 20 is then at index 2 and cargo 40 at index 4, as the selection below shows.
  EXPECT_EQ(list.Add("primera", 0, xb::Value(5)), 0);
  EXPECT_EQ(list.GET_POSCARGO(xb::Value(5)), 1);
  list.SELECTCARGO(xb::Value(20));
  list.SELECTCARGO(xb::Value(40));
  EXPECT_EQ(ui::LBGETSELITEMS(list.hWnd), (std::vector<int>{2, 4}));
  EXPECT_EQ(numbers(list.GetCargos()), (std::vector<double>{20, 40}));
  EXPECT_TRUE(list.ISSELECTED(xb::Value(40)));
  EXPECT_FALSE(list.ISSELECTED(xb::Value(30)));
  list.SET_TEXT(xb::Value(30), "cambiada");
  // Cargo 30 is at index 3 of the control, which is item 4 of the array.
  EXPECT_EQ(list.aItems.GET(4).text(), "cambiada");
  ui::SEL_ALL(list);
  EXPECT_EQ(ui::LBGETSELITEMS(list.hWnd).size(), 6u);
  ui::CLEAR_ALL(list);
  EXPECT_TRUE(ui::LBGETSELITEMS(list.hWnd).empty());
}

TEST_F(ListControlsTest, LoadListGivesTheCodesOfTheItemsAndTheSelection) {
  data::ScopedTable monedas(USE(nullptr, "MONEDAS"));
  const TableRef& table = monedas;
  struct Case {
    const char* name;
    int id;
    std::vector<std::string> texts, codes;  // in item order
    std::vector<int> select;                // 0-based items
    std::vector<std::string> chosen;
  };
  const Case cases[] = {
      {"records' order", 211, {"Colones", "Dólares", "Euros", "Balboas"}, {"01", "02", "03", "04"}, {1, 3},
       {"02", "04"}},
      {"a sorted list", 212, {"Balboas", "Colones", "Dólares", "Euros"}, {"04", "01", "02", "03"}, {0, 3},
       {"04", "03"}},
      {"nothing selected", 211, {"Colones", "Dólares", "Euros", "Balboas"}, {"01", "02", "03", "04"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uitest::TemplateDialog dlg;
    ASSERT_TRUE(dlg.open("LISTAS"));
    ui::CListBox list(&dlg, c.id);
    list.Add("antes", std::nullopt, xb::Value("99"));  // emptied first
    // The codes come back in the order of the items, not of the records. In the sorted list item 0
    // is Balboas, so the first code is "04", and selecting items 0 and 3 must give "04" and "03".
    const std::vector<xb::Value> codes = ui::LOAD_LIST(list, *table, "DESCRIP", "CODIGO");
    EXPECT_EQ(trimmed(codes), c.codes);
    EXPECT_EQ(texts(list), c.texts);
    ASSERT_EQ(SendMessageA(list.hWnd, LB_GETCOUNT, 0, 0), LRESULT(c.texts.size()));
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      // LB_GETTEXT takes no buffer size, so the buffer has to be larger than the longest name.
      char shown[64] = {};
      SendMessageA(list.hWnd, LB_GETTEXT, i, reinterpret_cast<LPARAM>(shown));
      EXPECT_EQ(shown, c.texts[i]);
    }
    ui::CLEAR_ALL(list);
    for (int i : c.select) list.SELECTITEM(i, true);
    EXPECT_EQ(trimmed(ui::GET_CODS(list, codes)), c.chosen);
    // The same selection is read a second way, from the cargos stored with the items instead of
    // the returned codes. Both must agree.
    const ui::BIG_ARRAY b = list.GetBCargos();
    std::vector<xb::Value> cargos;
    for (std::size_t i = 1; i <= b.BLEN(); ++i) cargos.push_back(b.GET(i));
    EXPECT_EQ(trimmed(cargos), c.chosen);
  }
}

TEST_F(ListControlsTest, GetCodsSkipsItemsBeyondTheCodes) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("LISTAS"));
  ui::CListBox list(&dlg, 211);
  for (const char* t : {"a", "b", "c"}) list.Add(t);
  ui::SEL_ALL(list);
  // Three items are selected but there are two codes. Index 2 has no code and is left out, not
  // read past the end.
  EXPECT_EQ(trimmed(ui::GET_CODS(list, {xb::Value("x"), xb::Value("y")})), (std::vector<std::string>{"x", "y"}));
}

// Notes the messages that reach it from the handlers above it.
struct Below {
  // Notes the message first and then hands it on, so the handlers further down still run.
  std::int32_t proc(std::int32_t nIndex, HWND h, UINT m, WPARAM w, LPARAM l) {
    seen.push_back(m);
    return std::int32_t(ui::pass_on(nIndex, h, m, w, l));
  }
  std::vector<UINT> seen;
};

TEST_F(ListControlsTest, WndListBoxKeepsDestroyAndMoveFromTheHandlersBelow) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("LISTAS"));
  ui::CListBox list(&dlg, 211);
  Below below;
  // The handlers reach their objects through shared pointer cells, which the test sets to null
  // before the objects go out of scope.
  auto below_alive = std::make_shared<Below*>(&below);
  auto list_alive = std::make_shared<ui::CListBox*>(&list);
  const std::vector<int> messages = {WM_MOVE, WM_SIZE, WM_DESTROY, WM_NCDESTROY};
  ui::subclass(list.hWnd, below_alive, messages, &Below::proc);
  // The handler installed last is called first, so WndListBox sees a message before Below does. In
  // the opposite order Below would note the move before WndListBox could keep it.
  ui::subclass(list.hWnd, list_alive, messages, &ui::CListBox::WndListBox);
  struct Case {
    const char* name;
    UINT message;
    bool passed;
  };
  const Case cases[] = {{"move", WM_MOVE, false}, {"size", WM_SIZE, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    below.seen.clear();
    const LRESULT r = SendMessageA(list.hWnd, c.message, 0, MAKELPARAM(3, 4));
    EXPECT_EQ(std::count(below.seen.begin(), below.seen.end(), c.message) > 0, c.passed);
    if (!c.passed) {
      EXPECT_EQ(r, 0);
    }
  }
  below.seen.clear();
  dlg.ENDDIALOG();
  ASSERT_FALSE(IsWindow(list.hWnd));
  // On destruction WM_DESTROY stops at WndListBox, but WM_NCDESTROY must still get through,
  // exactly once.
  EXPECT_EQ(std::count(below.seen.begin(), below.seen.end(), UINT(WM_DESTROY)), 0);
  EXPECT_EQ(std::count(below.seen.begin(), below.seen.end(), UINT(WM_NCDESTROY)), 1);
  *below_alive = nullptr;
  *list_alive = nullptr;
}

}  // namespace
