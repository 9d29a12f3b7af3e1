/*
 * Exercises the two packing windows against real tables: OPT_FILE packs one table chosen from a
 * list, and OPT_CHQ packs its module's tables in one go. The tests add a row already marked
 * deleted, press a button and compare the record count, which still includes such rows until
 * packing removes them. To check refusal, hold_elsewhere keeps a table busy during the click and
 * let_go frees it before the rows are counted.
 */
#include "app/shell/packing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/data/locks.h"
#include "tests/app/shell/admin_fixture.h"

namespace {

namespace fs = std::filesystem;

// Serves both as the fixture's table set and as the expected content of OPT_FILE's list, so a
// table added to OPT_CHQ::tables() reaches both.
std::vector<std::string> packed_tables() {
  std::vector<std::string> v = shell::OPT_CHQ::tables();
  v.push_back("NEGOCIOS");
  return v;
}

class PackingTest : public shelltest::AdminTest {
 public:
  PackingTest() : AdminTest(packed_tables()) {}

  // Adds a row to `table` and deletes it: a row that packing takes away.
  static void add_deleted_row(const std::string& table) {
    // The area is selected first and the new row is the current one when Delete marks it. The
    // table is then closed, so the test itself does not keep it open when a window packs it.
    TableRef t = USE(nullptr, table);
    data::workspace().select(t->Area);
    ADD_NEW_REC(t);
    t->Delete();
    UNLOCK_NEW_REC(t);
    KILLTABLA(t);
  }
  // Rows of the table, the deleted ones included.
  static std::uint32_t rows_of(const std::string& table) {
    data::ScopedTable t(USE(nullptr, table));
    return t->table().record_count();
  }
};

TEST_F(PackingTest, OptFileListsEveryTableOfTheDataFolder) {
  shell::OPT_FILE* w = shell::open_OPT_FILE("DEMO");
  ASSERT_NE(w, nullptr);
  const HWND files = GetDlgItem(w->hwnd, shell::OPT_FILE::kFiles);
  EXPECT_EQ(GetFocus(), files);
  std::vector<std::string> listed;
  for (LRESULT i = 0, n = SendMessageA(files, CB_GETCOUNT, 0, 0); i < n; ++i) {
    char name[64] = {};
    SendMessageA(files, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(name));
    listed.push_back(name);
  }
  std::vector<std::string> expected = packed_tables();
  // Both lists are sorted because the order in the combo is not part of what is checked.
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);  // NEGOCIOS belongs to no module of its own
}

TEST_F(PackingTest, OptFilePacksTheChosenTable) {
  add_deleted_row("CUEN_LIB");
  // Taken with the deleted row included, so a successful pack leaves rows - 1.
  const auto rows = rows_of("CUEN_LIB");
  shell::OPT_FILE* w = shell::open_OPT_FILE("DEMO");
  ASSERT_NE(w, nullptr);
  const HWND files = GetDlgItem(w->hwnd, shell::OPT_FILE::kFiles);
  struct Case {
    const char* name;
    const char* choice;  // nullptr: none
    std::vector<std::string> shown;
    const char* progress;
    const char* result;
    std::uint32_t rows_after;
  };
  // The cases share one window and one table and depend on their order: the second removes the
  // deleted row, and the third finds nothing left to remove.
  const Case cases[] = {
      {"no table chosen", nullptr, {"Debe seleccionar un archivo válido"}, "", "", rows},
      {"a table with a deleted row", "CUEN_LIB", {}, "Listo!", "Optimizado!", rows - 1},
      {"packed again, nothing changes", "CUEN_LIB", {}, "Listo!", "Optimizado!", rows - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown.clear();
    // Clears the previous case's choice, so the case without a table really has none.
    SendMessageA(files, CB_SETCURSEL, WPARAM(-1), 0);
    if (c.choice) SendMessageA(files, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(c.choice));
    click(w->hwnd, shell::OPT_FILE::kPack);
    EXPECT_EQ(shown_texts(), c.shown);
    EXPECT_EQ(text_of(w->hwnd, shell::OPT_FILE::kProgress), c.progress);
    EXPECT_EQ(text_of(w->hwnd, shell::OPT_FILE::kResult), c.result);
    EXPECT_TRUE(IsWindow(w->hwnd)) << "the window stays for another table";
    EXPECT_EQ(rows_of("CUEN_LIB"), c.rows_after);
  }
  EXPECT_TRUE(XFILES_AREA.empty());
}

// A table another station holds is not packed, and the window says so instead of "Optimizado!".
TEST_F(PackingTest, OptFileNamesATableHeldElsewhere) {
  add_deleted_row("ENTIDA");
  const auto rows = rows_of("ENTIDA");
  shell::OPT_FILE* w = shell::open_OPT_FILE("DEMO");
  ASSERT_NE(w, nullptr);
  SendMessageA(GetDlgItem(w->hwnd, shell::OPT_FILE::kFiles), CB_SELECTSTRING, WPARAM(-1),
               reinterpret_cast<LPARAM>("ENTIDA"));
  // Held only after the window is open, so it is the packing, not the opening, that meets the busy
  // table.
  ASSERT_TRUE(hold_elsewhere("ENTIDA"));
  click(w->hwnd, shell::OPT_FILE::kPack);
  // Released before rows_of below, which has to open the same table.
  EXPECT_EQ(let_go(), 0);
  EXPECT_EQ(shown_texts(), std::vector<std::string>{"Archivo en Uso por otro Usuario"});
  EXPECT_NE(text_of(w->hwnd, shell::OPT_FILE::kProgress), "Listo!");
  EXPECT_EQ(text_of(w->hwnd, shell::OPT_FILE::kResult), "No optimizado: ENTIDA");
  EXPECT_EQ(rows_of("ENTIDA"), rows);
}

TEST_F(PackingTest, OptChqPacksTheModulesTablesAndCloses) {
  for (const char* table : {"ENC_CHEQ", "DET_LIB", "H_D_FLC2"}) add_deleted_row(table);
  add_deleted_row("NEGOCIOS");
  const auto negocios = rows_of("NEGOCIOS");
  shell::OPT_CHQ* w = shell::open_OPT_CHQ();
  ASSERT_NE(w, nullptr);
  // The handle is copied because the click closes the window, and the checks after it no longer
  // touch w.
  const HWND h = w->hwnd;
  click(h, shell::OPT_CHQ::kPack);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(shown.empty()) << shown_texts().front();
  for (const char* table : {"ENC_CHEQ", "DET_LIB", "H_D_FLC2"}) {
    SCOPED_TRACE(table);
    data::ScopedTable t(USE(nullptr, table));
    std::uint32_t deleted = 0;
    // Record numbers start at 1 and run through record_count() inclusive.
    for (std::uint32_t r = 1; r <= t->table().record_count(); ++r) {
      t->table().go_to(r);
      deleted += t->table().deleted() ? 1 : 0;
    }
    EXPECT_EQ(deleted, 0u);
  }
  // Its deleted row is still counted, which proves that it was left alone.
  EXPECT_EQ(rows_of("NEGOCIOS"), negocios) << "not one of the module's tables";
}

TEST_F(PackingTest, OptChqNamesTheTablesItCouldNotPack) {
  add_deleted_row("CUEN_LIB");
  const auto rows = rows_of("CUEN_LIB");
  shell::OPT_CHQ* w = shell::open_OPT_CHQ();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(hold_elsewhere("CUEN_LIB"));
  click(w->hwnd, shell::OPT_CHQ::kPack);
  EXPECT_EQ(let_go(), 0);
  // Read from w after the click: with a table left unpacked, the window object is still in use,
  // unlike after a complete run.
  EXPECT_EQ(w->not_packed(), std::vector<std::string>{"CUEN_LIB"});
  // The busy table is reported first when it is met, then the summary lists the failures below its
  // heading, separated by \r.
  EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Archivo en Uso por otro Usuario",
                                                     "No se pudieron optimizar las tablas:\rCUEN_LIB"}));
  EXPECT_EQ(rows_of("CUEN_LIB"), rows);
}

TEST_F(PackingTest, OptChqCancelPacksNothing) {
  add_deleted_row("ENC_CHEQ");
  const auto rows = rows_of("ENC_CHEQ");
  shell::OPT_CHQ* w = shell::open_OPT_CHQ();
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  click(h, IDCANCEL);
  EXPECT_FALSE(IsWindow(h));
  // The count still includes the deleted row, so closing through Cancel started no packing.
  EXPECT_EQ(rows_of("ENC_CHEQ"), rows);
}

}  // namespace
