// Tables made here: structure, fields, navigation, orders, scopes, seeks, changes, journal.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/dbf/cdx_file.h"
#include "platform/dbf/dbf_file.h"
#include "platform/dbf/key_sort.h"
#include "platform/dbf/keys.h"
#include "platform/dbf/os.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/settings.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

using dbftest::opening;

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xb::reset_settings();
    path_ = (dir_ / "LIBRO.DBF").string();
    dbf::Workspace::create(path_, dbftest::book_structure());
  }
  void TearDown() override {
    ws_.close_all();
    xb::reset_settings();
  }
  // Appends one record in the (locked or exclusive) current table.
  void add(dbf::Table& t, const std::string& cuenta, int y, int m, int d, double monto, int tipo,
           const std::string& nota = "") {
    ASSERT_TRUE(t.append_blank());
    t.put("NEGOCIO", xb::Value("01"));
    t.put("CUENTA", xb::Value(cuenta));
    t.put("FECHA", xb::Value(xb::make_date(y, m, d)));
    t.put("MONTO", xb::Value(monto));
    t.put("TIPO", xb::Value(tipo));
    if (!nota.empty()) t.put("NOTA", xb::Value(nota));
  }
  // One record for each account in a shared table, and a tag on them.
  void accounts_with_tag(dbf::Table& t, std::initializer_list<const char*> cuentas) {
    int day = 0;
    for (const char* c : cuentas) add(t, c, 2024, 1, ++day, 10, 1);
    t.unlock_all();
    t.create_tag("CTA", "CUENTA");
  }
  testsupport::TempDir dir_;
  std::string path_;
  dbf::Workspace ws_;
};

// Record numbers of the active order from top to bottom (deleted ones shown).
std::vector<std::uint32_t> walk(dbf::Table& t) {
  bool saved = xb::settings().deleted;
  xb::settings().deleted = false;
  std::vector<std::uint32_t> out;
  for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.recno());
  xb::settings().deleted = saved;
  return out;
}

TEST_F(TableTest, FieldsKeepTheirKindsAndWidths) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  EXPECT_EQ(t.field_count(), 7);
  EXPECT_EQ(t.field_pos("cuenta"), 2);
  EXPECT_EQ(t.field_name(4), "MONTO");
  EXPECT_EQ(t.field(4).len, 12);
  EXPECT_EQ(t.field(4).dec, 2);
  ASSERT_TRUE(t.append_blank());
  EXPECT_EQ(t.get("CUENTA").text(), "      ");
  EXPECT_TRUE(t.get("FECHA").date().empty());
  EXPECT_EQ(t.get("MONTO").number(), 0);
  EXPECT_FALSE(t.get("ACTIVO").logical());

  t.put("CUENTA", xb::Value("123456789"));  // cut to the field
  EXPECT_EQ(t.get("CUENTA").text(), "123456");
  t.put("MONTO", xb::Value(2.005));  // half away from zero
  EXPECT_DOUBLE_EQ(t.get("MONTO").number(), 2.01);
  t.put("MONTO", xb::Value(-2.005));
  EXPECT_DOUBLE_EQ(t.get("MONTO").number(), -2.01);
  t.put("MONTO", xb::Value(999999999.99));
  EXPECT_THROW(t.put("MONTO", xb::Value(1000000000.0)), xb::Error);  // 13 characters
  EXPECT_DOUBLE_EQ(t.get("MONTO").number(), 999999999.99);  // left as it was
  try {
    t.put("TIPO", xb::Value(10));
    ADD_FAILURE() << "a number wider than its field was stored";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.gen_code, xb::EG_DATAWIDTH);
  }
  EXPECT_THROW(t.put("FECHA", xb::Value("x")), xb::Error);
  t.put("ACTIVO", xb::Value(true));
  t.put("NOTA", xb::Value(std::string(300, 'n')));
  t.commit();
  ws_.close();

  ws_.use(path_, opening(true));
  dbf::Table& again = ws_.current();
  again.go_top();
  EXPECT_EQ(again.get(2).text(), "123456");
  EXPECT_DOUBLE_EQ(again.get("MONTO").number(), 999999999.99);
  EXPECT_TRUE(again.get("ACTIVO").logical());
  EXPECT_EQ(again.get("NOTA").text(), std::string(300, 'n'));
  // Shared use writes only under a lock.
  EXPECT_THROW(again.put("CUENTA", xb::Value("A")), xb::Error);
  ASSERT_TRUE(again.rlock());
  again.put("CUENTA", xb::Value("A"));
  again.unlock_all();
  EXPECT_THROW(again.put("CUENTA", xb::Value("B")), xb::Error);
}

TEST_F(TableTest, MemoReusesItsBlocksWhenTheTextFits) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  add(t, "A", 2024, 1, 1, 1, 1, std::string(100, 'a'));
  add(t, "B", 2024, 1, 1, 1, 1, "second");
  auto fpt_size = [&]() { return std::filesystem::file_size(dir_ / "LIBRO.FPT"); };
  t.go_to(1);
  auto before = fpt_size();
  t.put("NOTA", xb::Value(std::string(90, 'b')));  // fits the two old blocks
  t.commit();
  EXPECT_EQ(fpt_size(), before);
  t.put("NOTA", xb::Value(std::string(500, 'c')));  // does not: appended
  t.commit();
  EXPECT_GT(fpt_size(), before);
  t.go_to(2);
  EXPECT_EQ(t.get("NOTA").text(), "second");
  t.go_to(1);
  EXPECT_EQ(t.get("NOTA").text(), std::string(500, 'c'));
}

TEST_F(TableTest, AreasAliasesAndSelection) {
  int a = ws_.use(path_, opening(true, false, "LIBRO_01"));
  int b = ws_.use(path_, opening(true, true, "OTRO"));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(ws_.current_area(), 2);
  EXPECT_EQ(ws_.select("libro_01"), 1);
  EXPECT_EQ(ws_.current().alias(), "LIBRO_01");
  EXPECT_THROW(ws_.use(path_, opening(true, false, "OTRO")), xb::Error);
  EXPECT_TRUE(ws_.table(2)->read_only());
  ws_.close(1);
  EXPECT_EQ(ws_.next_free_area(), 1);
  EXPECT_TRUE(ws_.select(1));
  EXPECT_THROW(ws_.current(), xb::Error);
  EXPECT_EQ(ws_.use(path_, [] { auto o = opening(true); o.area = 7; return o; }()), 7);
  std::string copy = (dir_ / "COPIA.DBF").string();
  ws_.copy_structure(7, copy);
  ws_.use(copy);
  EXPECT_EQ(ws_.current().field_count(), 7);
  EXPECT_EQ(ws_.current().record_count(), 0u);
  ws_.current().set_record_cache(50);
  EXPECT_EQ(ws_.current().record_cache(), 50);
}

TEST_F(TableTest, FileNamesMatchWithoutRegardToCase) {
  std::string other_case = (dir_ / "libro.dbf").string();
  ws_.use(other_case, opening(false));
  add(ws_.current(), "A", 2024, 1, 1, 1, 1, "memo");
  ws_.current().create_tag("CTA", "CUENTA");
  ws_.close();
  ws_.use((dir_ / "Libro.Dbf").string());
  EXPECT_EQ(ws_.current().order_count(), 1);
  EXPECT_EQ(ws_.current().get("NOTA").text(), "memo");
}

// Checks every tag against a sort of keys computed here from the fields.
void expect_tags_consistent(dbf::Table& t) {
  struct Spec {
    const char* tag;
    bool descending;
    bool only_tipo1;
  };
  for (Spec s : {Spec{"CTA", false, false}, Spec{"MONTO", false, false}, Spec{"FECHAD", true, false},
                 Spec{"TIPO1", false, true}}) {
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    bool saved = xb::settings().deleted;
    xb::settings().deleted = false;
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip()) {
      std::string k;
      std::string name = s.tag;
      if (name == "CTA") k = t.get("NEGOCIO").text() + t.get("CUENTA").text() + xb::dtos(t.get("FECHA").date());
      if (name == "MONTO") k = dbf::numeric_key(t.get("MONTO").number());
      if (name == "FECHAD") k = xb::dtos(t.get("FECHA").date());
      if (name == "TIPO1") k = t.get("CUENTA").text();
      if (s.only_tipo1 && t.get("TIPO").number() != 1) continue;
      keys.emplace_back(k, t.recno());
    }
    xb::settings().deleted = saved;
    std::sort(keys.begin(), keys.end());
    if (s.descending) std::reverse(keys.begin(), keys.end());
    std::vector<std::uint32_t> expected;
    for (auto& [k, r] : keys) expected.push_back(r);
    ASSERT_TRUE(t.set_order(s.tag));
    EXPECT_EQ(walk(t), expected) << s.tag;
  }
}

TEST_F(TableTest, TagsStayConsistentThroughMixedChanges) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  t.create_tag("CTA", "NEGOCIO + CUENTA + DTOS(FECHA)");
  t.create_tag("MONTO", "MONTO");
  t.create_tag("FECHAD", "DTOS(FECHA)", "", true);
  t.create_tag("TIPO1", "CUENTA", "TIPO == 1");
  std::mt19937 rng(20240607);
  auto cuenta = [&]() { return "C" + std::to_string(rng() % 97); };
  auto monto = [&]() { return double(int(rng() % 200001) - 100000) / 100.0; };
  for (int i = 0; i < 1500; ++i)
    add(t, cuenta(), 2000 + int(rng() % 30), 1 + int(rng() % 12), 1 + int(rng() % 28), monto(),
        int(rng() % 3));
  expect_tags_consistent(t);
  for (int i = 0; i < 600; ++i) {
    t.go_to(1 + rng() % 1500);
    switch (rng() % 5) {
      case 0: t.put("CUENTA", xb::Value(cuenta())); break;
      case 1: t.put("MONTO", xb::Value(monto())); break;
      case 2: t.put("TIPO", xb::Value(int(rng() % 3))); break;
      case 3: t.delete_record(); break;
      default: t.recall();
    }
  }
  t.commit();
  expect_tags_consistent(t);
  t.pack();
  EXPECT_LT(t.record_count(), 1500u);
  expect_tags_consistent(t);
  ws_.close();
  // The tags persist and a rebuild gives the same orders.
  ws_.use(path_, opening(false));
  dbf::Table& again = ws_.current();
  EXPECT_EQ(again.order_count(), 4);
  expect_tags_consistent(again);
  again.reindex();
  expect_tags_consistent(again);
  again.zap();
  EXPECT_EQ(again.record_count(), 0u);
  again.set_order("CTA");
  again.go_top();
  EXPECT_TRUE(again.eof());
  EXPECT_TRUE(again.bof());
}

TEST_F(TableTest, ScopesAndSoftSeeksAtTheEnds) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  for (const char* c : {"B1", "B2", "B2", "C1", "D1", "D2"}) add(t, c, 2024, 1, 1, 1, 1);
  t.create_tag("CTA", "CUENTA");
  t.create_tag("CTAD", "CUENTA", "", true);
  t.set_order("CTA");
  EXPECT_EQ(t.key_count(), 6u);

  struct Case {
    const char* key;
    bool soft, last;
    bool found;
    std::uint32_t recno;  // 0: end of file
  };
  for (Case c : {Case{"B2", false, false, true, 2}, Case{"B2", false, true, true, 3},
                 Case{"B", false, false, true, 1}, Case{"A", false, false, false, 0},
                 Case{"A", true, false, false, 1}, Case{"C0", true, false, false, 4},
                 Case{"Z", true, false, false, 0}, Case{"Z", true, true, false, 0},
                 Case{"C", true, true, true, 4}}) {
    EXPECT_EQ(t.seek(xb::Value(c.key), c.soft, c.last), c.found) << c.key;
    EXPECT_EQ(t.found(), c.found) << c.key;
    if (c.recno) EXPECT_EQ(t.recno(), c.recno) << c.key;
    else EXPECT_TRUE(t.eof()) << c.key;
  }

  t.set_scope_top(xb::Value("B2"));
  t.set_scope_bottom(xb::Value("C"));
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{2, 3, 4}));
  EXPECT_EQ(t.key_count(), 3u);
  t.go_bottom();
  EXPECT_EQ(t.recno(), 4u);
  t.skip();
  EXPECT_TRUE(t.eof());
  t.skip(-1);
  EXPECT_EQ(t.recno(), 4u);
  t.go_top();
  t.skip(-1);
  EXPECT_TRUE(t.bof());
  EXPECT_EQ(t.recno(), 2u);
  EXPECT_FALSE(t.seek(xb::Value("D1")));  // outside the scope
  EXPECT_TRUE(t.eof());
  EXPECT_FALSE(t.seek(xb::Value("A"), true));  // soft seek before the scope: its first record
  EXPECT_EQ(t.recno(), 2u);
  EXPECT_FALSE(t.seek(xb::Value("C5"), true));  // after it: end of file
  EXPECT_TRUE(t.eof());
  t.clear_scope();
  EXPECT_EQ(t.key_count(), 6u);

  // A descending order reads the other way, and its scope from the greater key down.
  t.set_order("CTAD");
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{6, 5, 4, 3, 2, 1}));
  EXPECT_TRUE(t.seek(xb::Value("B2")));
  EXPECT_EQ(t.recno(), 3u);
  t.set_scope_top(xb::Value("C"));
  t.set_scope_bottom(xb::Value("B2"));
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{4, 3, 2}));
}

TEST_F(TableTest, DeletedSwitchHidesRecordsFromEveryRead) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  for (const char* c : {"A", "B", "C", "D"}) add(t, c, 2024, 1, 1, 1, 1);
  t.create_tag("CTA", "CUENTA");
  t.go_to(1);
  t.delete_record();
  t.go_to(4);
  t.delete_record();
  EXPECT_TRUE(t.deleted());
  for (int order : {0, 1}) {
    t.set_order(order);
    xb::settings().deleted = true;
    t.go_top();
    EXPECT_EQ(t.recno(), 2u);
    t.go_bottom();
    EXPECT_EQ(t.recno(), 3u);
    t.skip();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.key_count(), 2u);
    xb::settings().deleted = false;
    t.go_top();
    EXPECT_EQ(t.recno(), 1u);
    EXPECT_EQ(t.key_count(), 4u);
  }
  xb::settings().deleted = true;
  EXPECT_FALSE(t.seek(xb::Value("A")));
  t.go_to(1);
  t.recall();
  EXPECT_TRUE(t.seek(xb::Value("A")));
}

// A seek for the last of equal keys looks back over the hidden ones; when every one is
// hidden it gives what the forward seek gives, also where the record before them is hidden.
TEST_F(TableTest, SeekForTheLastKeyPassesHiddenRecords) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  for (const char* c : {"A", "B", "B", "B", "C"}) add(t, c, 2024, 1, 1, 1, 1);
  t.create_tag("CTA", "CUENTA");
  t.set_order("CTA");
  struct Case {
    const char* name;
    std::vector<std::uint32_t> deleted;
    const char* key;
    bool soft;
    bool found;
    std::uint32_t recno;  // 0: end of file
  };
  const Case cases[] = {
      {"last one visible", {}, "B", false, true, 4},
      {"last one hidden", {4}, "B", false, true, 3},
      {"only the first visible", {3, 4}, "B", false, true, 2},
      {"all hidden", {2, 3, 4}, "B", false, false, 0},
      {"all hidden, soft", {2, 3, 4}, "B", true, false, 5},
      {"all and the one before hidden", {1, 2, 3, 4}, "B", false, false, 0},
      {"all and the one before hidden, soft", {1, 2, 3, 4}, "B", true, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xb::settings().deleted = false;
    for (std::uint32_t r = 1; r <= 5; ++r) {
      t.go_to(r);
      bool hide = std::find(c.deleted.begin(), c.deleted.end(), r) != c.deleted.end();
      if (hide != t.deleted()) hide ? t.delete_record() : t.recall();
    }
    xb::settings().deleted = true;
    EXPECT_EQ(t.seek(xb::Value(c.key), c.soft, true), c.found);
    if (c.recno) EXPECT_EQ(t.recno(), c.recno);
    else EXPECT_TRUE(t.eof());
  }
}

TEST_F(TableTest, KeyValueAndOrdersByNameAndNumber) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  add(t, "X1", 2024, 3, 5, -7.5, 1);
  t.create_tag("CTA", "CUENTA + DTOS(FECHA)");
  t.create_tag("MONTO", "MONTO");
  EXPECT_TRUE(t.set_order(2));
  EXPECT_EQ(t.order_name(), "MONTO");
  t.go_top();
  EXPECT_DOUBLE_EQ(t.key_value().number(), -7.5);
  EXPECT_TRUE(t.set_order("cta"));
  EXPECT_EQ(t.order_number(), 1);
  EXPECT_EQ(t.key_value().text(), "X1    20240305");
  EXPECT_FALSE(t.set_order("NOPE"));
  EXPECT_EQ(t.order_number(), 0);
  EXPECT_TRUE(t.key_value().is_nil());
  try {
    t.create_tag("BAD", "CUENTA +* 1");
    ADD_FAILURE() << "a key that does not compile made a tag";
  } catch (const xb::Error& e) {
    EXPECT_NE(e.filename.find("LIBRO"), std::string::npos);
  }
  EXPECT_THROW(t.create_tag("BAD", "NOSUCHFIELD"), xb::Error);
  EXPECT_EQ(t.order_count(), 2);
}

TEST_F(TableTest, RelationsMoveTheChild) {
  std::string cuentas = (dir_ / "CUENTAS.DBF").string();
  dbf::Workspace::create(cuentas, {{"CUENTA", 'C', 6, 0}, {"NOMBRE", 'C', 20, 0}});
  int child = ws_.use(cuentas, opening(false));
  dbf::Table& c = ws_.current();
  for (auto [k, n] : {std::pair{"A", "Caja"}, std::pair{"B", "Banco"}}) {
    ASSERT_TRUE(c.append_blank());
    c.put("CUENTA", xb::Value(k));
    c.put("NOMBRE", xb::Value(n));
  }
  c.create_tag("CUENTA", "CUENTA");
  c.set_order("CUENTA");
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  add(t, "B", 2024, 1, 1, 1, 1);
  add(t, "A", 2024, 1, 1, 1, 1);
  add(t, "Z", 2024, 1, 1, 1, 1);
  t.set_relation(*ws_.table(child), "CUENTA");
  t.go_top();
  EXPECT_EQ(c.get("NOMBRE").text().substr(0, 5), "Banco");
  t.skip();
  EXPECT_EQ(c.get("NOMBRE").text().substr(0, 4), "Caja");
  t.skip();
  EXPECT_TRUE(c.eof());
  t.clear_relations();
  t.go_top();
  EXPECT_TRUE(c.eof());
}

TEST_F(TableTest, RollBackRestoresRowsMemosAndKeys) {
  ws_.use(path_, opening(true));
  dbf::Table& t = ws_.current();
  add(t, "A", 2024, 1, 1, 10, 1, "nota original");
  add(t, "B", 2024, 1, 2, 20, 1);
  t.unlock_all();
  t.create_tag("CTA", "CUENTA");
  t.set_order("CTA");
  ws_.begin_transaction();
  ASSERT_TRUE(t.seek(xb::Value("A")));
  ASSERT_TRUE(t.rlock());
  t.put("CUENTA", xb::Value("Q"));
  t.put("NOTA", xb::Value("cambiada"));
  t.put("MONTO", xb::Value(99.0));
  t.commit();
  add(t, "C", 2024, 1, 3, 30, 1, "nueva");
  EXPECT_TRUE(t.seek(xb::Value("Q")));
  ws_.rollback_transaction();
  t.unlock_all();

  EXPECT_FALSE(t.seek(xb::Value("Q")));
  EXPECT_FALSE(t.seek(xb::Value("C")));
  ASSERT_TRUE(t.seek(xb::Value("A")));
  EXPECT_EQ(t.get("NOTA").text(), "nota original");
  EXPECT_DOUBLE_EQ(t.get("MONTO").number(), 10);
  EXPECT_EQ(t.record_count(), 2u);  // the appended record never reached the file
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{1, 2}));

  // A committed transaction keeps its changes.
  ws_.begin_transaction();
  t.go_to(2);
  ASSERT_TRUE(t.rlock());
  t.put("CUENTA", xb::Value("K"));
  ws_.commit_transaction();
  ws_.rollback_transaction();  // nothing open: harmless
  t.unlock_all();
  EXPECT_TRUE(t.seek(xb::Value("K")));
}

// A transaction could not undo them: pack, zap, reindex and new tags are refused inside one.
TEST_F(TableTest, RebuildsAreRefusedInsideATransaction) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  add(t, "A", 2024, 1, 1, 10, 1);
  t.delete_record();
  ws_.begin_transaction();
  EXPECT_THROW(t.pack(), xb::Error);
  EXPECT_THROW(t.zap(), xb::Error);
  EXPECT_THROW(t.reindex(), xb::Error);
  EXPECT_THROW(t.create_tag("X", "CUENTA"), xb::Error);
  ws_.rollback_transaction();
  EXPECT_EQ(t.record_count(), 1u);
  t.pack();
  EXPECT_EQ(t.record_count(), 0u);
}

TEST_F(TableTest, AppendFromCopiesMatchingFields) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  add(t, "A", 2024, 1, 1, 10, 1, "memo a");
  add(t, "B", 2024, 1, 2, 20, 2);
  t.delete_record();
  std::string other = (dir_ / "OTRA.DBF").string();
  dbf::Workspace::create(other, {{"CUENTA", 'C', 3, 0}, {"MONTO", 'N', 10, 2}, {"NOTA", 'M', 10, 0}});
  ws_.use(other, opening(false));
  dbf::Table& o = ws_.current();
  o.append_from(t);  // the deleted record stays hidden
  EXPECT_EQ(o.record_count(), 1u);
  o.go_top();
  EXPECT_EQ(o.get("CUENTA").text(), "A  ");
  EXPECT_DOUBLE_EQ(o.get("MONTO").number(), 10);
  EXPECT_EQ(o.get("NOTA").text(), "memo a");
}

}  // namespace

namespace {

// A change starts from the record as it is on disk once the lock is held, not from what was
// read before: otherwise two workstations raising one balance lose one of the raises.
TEST_F(TableTest, LockReadsTheRecordAgain) {
  ws_.use(path_, opening(false));
  add(ws_.current(), "A", 2024, 1, 1, 100, 1);
  ws_.close();
  dbf::Workspace other;
  ws_.use(path_, opening(true));
  other.use(path_, opening(true));
  dbf::Table& mine = ws_.current();
  dbf::Table& theirs = other.current();
  mine.go_to(1);
  theirs.go_to(1);
  ASSERT_TRUE(theirs.rlock(1));
  theirs.put("MONTO", xb::Value(150.0));
  theirs.commit();
  theirs.unlock_all();

  for (bool file_lock : {false, true}) {
    SCOPED_TRACE(file_lock ? "file lock" : "record lock");
    mine.go_to(1);
    theirs.go_to(1);
    ASSERT_TRUE(theirs.rlock(1));
    theirs.put("MONTO", xb::Value(theirs.get("MONTO").number() + 50));
    theirs.commit();
    theirs.unlock_all();
    ASSERT_TRUE(file_lock ? mine.flock() : mine.rlock(1));
    EXPECT_DOUBLE_EQ(mine.get("MONTO").number(), file_lock ? 260.0 : 200.0);
    mine.put("MONTO", xb::Value(mine.get("MONTO").number() + 10));
    mine.commit();
    mine.unlock_all();
    theirs.go_to(1);
    EXPECT_DOUBLE_EQ(theirs.get("MONTO").number(), file_lock ? 270.0 : 210.0);
  }
}

// Numbers, dates and logicals seek and scope on their whole key: their encodings share leading
// bytes, so a prefix would let 2 find 3.5 and a date find the next day.
TEST_F(TableTest, SeeksAndScopesOnNumbersAndDatesCompareTheWholeKey) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  add(t, "A", 2024, 1, 2, 3.5, 1);
  add(t, "B", 2024, 1, 2, 3.75, 1);
  add(t, "C", 2024, 1, 3, 20, 1);
  add(t, "D", 2024, 2, 1, 256, 1);
  t.create_tag("MONTO", "MONTO");
  t.create_tag("FECHA", "FECHA");
  t.create_tag("ACTIVO", "ACTIVO");
  struct Case {
    const char* order;
    xb::Value key;
    bool soft, last, found;
    std::uint32_t recno;  // 0: end of file
  };
  const xb::Date jan1 = xb::make_date(2024, 1, 1), jan2 = xb::make_date(2024, 1, 2),
                 jan4 = xb::make_date(2024, 1, 4);
  for (const Case& c : {Case{"MONTO", xb::Value(2), false, false, false, 0},
                        Case{"MONTO", xb::Value(3), false, false, false, 0},
                        Case{"MONTO", xb::Value(3), true, false, false, 1},
                        Case{"MONTO", xb::Value(3.5), false, false, true, 1},
                        Case{"MONTO", xb::Value(3.7), true, false, false, 2},
                        Case{"MONTO", xb::Value(256), false, true, true, 4},
                        Case{"MONTO", xb::Value(255), false, true, false, 0},
                        Case{"FECHA", xb::Value(jan1), false, false, false, 0},
                        Case{"FECHA", xb::Value(jan1), true, false, false, 1},
                        Case{"FECHA", xb::Value(jan2), false, true, true, 2},
                        Case{"FECHA", xb::Value(jan4), false, false, false, 0},
                        Case{"FECHA", xb::Value(jan4), true, false, false, 4},
                        Case{"ACTIVO", xb::Value(true), false, false, false, 0},
                        Case{"ACTIVO", xb::Value(false), false, true, true, 4}}) {
    SCOPED_TRACE(std::string(c.order) + " " + (c.key.is_number() ? xb::str(c.key.number()) : "date/logical") +
                 (c.soft ? " soft" : "") + (c.last ? " last" : ""));
    t.set_order(c.order);
    EXPECT_EQ(t.seek(c.key, c.soft, c.last), c.found);
    if (c.recno) EXPECT_EQ(t.recno(), c.recno);
    else EXPECT_TRUE(t.eof());
  }
  t.set_order("MONTO");
  t.set_scope_top(xb::Value(3));
  t.set_scope_bottom(xb::Value(3.5));
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{1}));
  t.set_scope_top(xb::Value(3.6));
  t.set_scope_bottom(xb::Value(20));
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{2, 3}));
  t.set_order("FECHA");
  t.set_scope_top(xb::Value(jan2));
  t.set_scope_bottom(xb::Value(jan2));
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{1, 2}));
}

// What a change waiting for another program's index lock left in the files, looked at on every
// retry of its wait.
struct WaitedFiles {
  std::string table, index;
  std::string table_before, index_before;
  int looks = 0;    // retries at which the files were read
  int changed = 0;  // of those, retries at which either file had changed
};
WaitedFiles* g_waited = nullptr;

void look_at_the_waited_files() {
  ++g_waited->looks;
  if (dbftest::read_all(g_waited->table) != g_waited->table_before ||
      dbftest::read_all(g_waited->index) != g_waited->index_before)
    ++g_waited->changed;
}

// Another program holds the index: the change is not written, stays pending and says so, and
// the record locks go all the same.
TEST_F(TableTest, AChangeWaitsForTheIndexLockAndLocksGoEvenWhenItFails) {
  ws_.use(path_, opening(true));
  dbf::Table& t = ws_.current();
  add(t, "A", 2024, 1, 1, 10, 1);
  t.unlock_all();
  t.create_tag("CTA", "CUENTA");
  ASSERT_TRUE(t.rlock(1));
  t.go_to(1);
  t.put("CUENTA", xb::Value("Q"));
  const std::string cdx = t.path().substr(0, t.path().size() - 3) + "CDX";
  WaitedFiles waited{t.path(), cdx, dbftest::read_all(t.path()), dbftest::read_all(cdx)};
  dbf::os::File other;
  ASSERT_EQ(other.open(cdx, true, false), 0);
  ASSERT_TRUE(other.lock(dbf::kLockBase, 1, true));
  g_waited = &waited;
  try {
    dbf::IndexWaitObserverScope during_the_wait(look_at_the_waited_files);
    t.unlock_all();
    ADD_FAILURE() << "the change was written under another program's index lock";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.gen_code, xb::EG_LOCK);
    EXPECT_NE(e.description.find("not written"), std::string::npos) << e.description;
  }
  g_waited = nullptr;
  // Read during the wait, while the other program held the index: neither file had the change.
  EXPECT_GT(waited.looks, 0);
  EXPECT_EQ(waited.changed, 0) << "of " << waited.looks << " looks";
  EXPECT_FALSE(t.is_locked(1));  // released although the write failed
  // And after it, while the other program still holds the index.
  EXPECT_EQ(dbftest::read_all(t.path()), waited.table_before);
  EXPECT_EQ(dbftest::read_all(cdx), waited.index_before);
  other.unlock(dbf::kLockBase, 1);
  ASSERT_TRUE(t.rlock(1));
  t.unlock_all();  // now it goes
  t.set_order("CTA");
  EXPECT_TRUE(t.seek(xb::Value("Q")));
  EXPECT_FALSE(t.seek(xb::Value("A")));
}

// Writes bytes over a file the table holds open, as another program's engine would.
void overwrite(const std::string& path, const std::string& bytes) {
  dbf::os::File f;
  ASSERT_EQ(f.open(path, true, false), 0);
  ASSERT_TRUE(f.write_at(0, bytes.data(), bytes.size()));
}

// Another program changed a key between two skips: the next skip reads the index again
// rather than the pages it read before.
TEST_F(TableTest, ASkipSeesTheKeysAnotherProgramChangedSinceTheLastMove) {
  const std::string cdx = path_.substr(0, path_.size() - 3) + "CDX";
  ws_.use(path_, opening(true));
  {
    accounts_with_tag(ws_.current(), {"A", "C", "Z"});
  }
  ws_.close_all();
  const std::string dbf_before = dbftest::read_all(path_), cdx_before = dbftest::read_all(cdx);
  ws_.use(path_, opening(true));
  {
    dbf::Table& t = ws_.current();
    ASSERT_TRUE(t.rlock(3));
    t.go_to(3);
    t.put("CUENTA", xb::Value("B"));  // A C Z becomes A B C
    t.unlock_all();
  }
  ws_.close_all();
  const std::string dbf_after = dbftest::read_all(path_), cdx_after = dbftest::read_all(cdx);
  struct Case {
    const char* what;
    const char* from;
    long step;
  } cases[] = {
      {"forward from A", "A", 1},
      {"backward from C", "C", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbftest::write_all(path_, dbf_before);
    dbftest::write_all(cdx, cdx_before);
    ws_.use(path_, opening(true));
    dbf::Table& t = ws_.current();
    t.set_order("CTA");
    ASSERT_TRUE(t.seek(xb::Value(c.from)));
    t.skip();  // a step from the pages already read
    t.skip(-1);
    ASSERT_EQ(t.get("CUENTA").text(), std::string(c.from) + "     ");
    overwrite(path_, dbf_after);
    overwrite(cdx, cdx_after);
    t.skip(c.step);
    EXPECT_EQ(t.recno(), 3u);
    EXPECT_EQ(t.get("CUENTA").text(), "B     ");
    ws_.close_all();
  }
}

// While another program holds the index lock a skip goes on from the pages it read, which
// are the index before that program's change; a record whose key no longer matches its entry
// is part of that change, and the skip waits for the index instead.
TEST_F(TableTest, ASkipUnderAnotherProgramsIndexLockWaitsForARecordWhoseKeyChanged) {
  struct Case {
    const char* what;
    bool key_changed;
  } cases[] = {
      {"record as its entry says", false},
      {"record's key changed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string path = (dir / "LIBRO.DBF").string();
    dbf::Workspace::create(path, dbftest::book_structure());
    ws_.use(path, opening(true));
    dbf::Table& t = ws_.current();
    accounts_with_tag(t, {"A", "B", "C"});
    t.set_order("CTA");
    t.go_top();
    ASSERT_EQ(t.recno(), 1u);
    dbf::os::File other;
    ASSERT_EQ(other.open(path.substr(0, path.size() - 3) + "CDX", true, false), 0);
    ASSERT_TRUE(other.lock(dbf::kLockBase, 1, true));
    if (c.key_changed) {
      const std::string head = dbftest::read_all(path);
      const std::size_t header = std::uint8_t(head[8]) | std::size_t(std::uint8_t(head[9])) << 8;
      const std::size_t size = std::uint8_t(head[10]) | std::size_t(std::uint8_t(head[11])) << 8;
      dbf::os::File table;
      ASSERT_EQ(table.open(path, true, false), 0);
      ASSERT_TRUE(table.write_at(header + size + std::size_t(t.field(2).offset), "Q", 1));
    }
    try {
      t.skip();
      EXPECT_FALSE(c.key_changed) << "landed on a record the index has not caught up with";
      EXPECT_EQ(t.recno(), 2u);
      EXPECT_EQ(t.get("CUENTA").text(), "B     ");
    } catch (const xb::Error& e) {
      EXPECT_TRUE(c.key_changed) << e.what();
      EXPECT_EQ(e.gen_code, xb::EG_LOCK);
    }
    other.unlock(dbf::kLockBase, 1);
    ws_.close_all();
  }
}

// The index lock another program holds, let go at the first retry of a wait for it.
dbf::os::File* g_held_index = nullptr;
int g_index_waits = 0;

void let_the_index_go() {
  if (g_index_waits++ == 0 && g_held_index) g_held_index->unlock(dbf::kLockBase, 1);
}

// Another program changed the table between two seeks of one key. The second seek answers from
// the pages the first one read only while the index is as they were, and lands only on a record
// that is visible and still carries the key; else it searches under the index lock, waiting for
// a change of the index that is under way.
TEST_F(TableTest, ASeekSeesWhatAnotherProgramChangedSinceThePagesItRead) {
  const std::string cdx = path_.substr(0, path_.size() - 3) + "CDX";
  ws_.use(path_, opening(true));
  accounts_with_tag(ws_.current(), {"A", "C", "Z"});
  ws_.close_all();
  const std::string dbf_before = dbftest::read_all(path_), cdx_before = dbftest::read_all(cdx);
  struct Case {
    const char* what;
    std::uint32_t record;  // changed by the other program
    const char* cuenta;    // its new account; empty: deleted
    bool index_behind;     // the other program holds the index, not changed yet
    bool found;
    std::uint32_t recno;
  } cases[] = {
      {"an earlier record took the key", 1, "C", false, true, 1},
      {"the record was deleted", 2, "", false, false, 4},
      {"the record's key changed before its entry", 2, "Q", true, true, 2},
  };
  xb::settings().deleted = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ws_.use(path_, opening(true));
    {
      dbf::Table& t = ws_.current();
      ASSERT_TRUE(t.rlock(c.record));
      t.go_to(c.record);
      if (*c.cuenta) t.put("CUENTA", xb::Value(c.cuenta));
      else t.delete_record();
      t.unlock_all();
    }
    ws_.close_all();
    const std::string dbf_after = dbftest::read_all(path_);
    const std::string cdx_after = c.index_behind ? cdx_before : dbftest::read_all(cdx);
    dbftest::write_all(path_, dbf_before);
    dbftest::write_all(cdx, cdx_before);
    ws_.use(path_, opening(true));
    dbf::Table& t = ws_.current();
    t.set_order("CTA");
    ASSERT_TRUE(t.seek(xb::Value("C")));  // reads the pages
    ASSERT_EQ(t.recno(), 2u);
    overwrite(path_, dbf_after);
    overwrite(cdx, cdx_after);
    dbf::os::File other;
    if (c.index_behind) {
      ASSERT_EQ(other.open(cdx, true, false), 0);
      ASSERT_TRUE(other.lock(dbf::kLockBase, 1, true));
      g_held_index = &other;
    }
    g_index_waits = 0;
    {
      dbf::IndexWaitObserverScope waiting(let_the_index_go);
      EXPECT_EQ(t.seek(xb::Value("C")), c.found);
    }
    g_held_index = nullptr;
    EXPECT_EQ(t.recno(), c.recno);
    EXPECT_EQ(g_index_waits > 0, c.index_behind) << g_index_waits << " waits";
    ws_.close_all();
    dbftest::write_all(path_, dbf_before);
    dbftest::write_all(cdx, cdx_before);
  }
}

TEST_F(TableTest, ARelationThatClosesACircleIsRefused) {
  std::string second = (dir_ / "SEGUNDA.DBF").string(), third = (dir_ / "TERCERA.DBF").string();
  dbf::Workspace::create(second, dbftest::book_structure());
  dbf::Workspace::create(third, dbftest::book_structure());
  ws_.use(path_, opening(false));
  ws_.use(second, opening(false));
  ws_.use(third, opening(false));
  dbf::Table& a = *ws_.table("LIBRO");
  dbf::Table& b = *ws_.table("SEGUNDA");
  dbf::Table& c = *ws_.table("TERCERA");
  a.set_relation(b, "RECNO()");
  b.set_relation(c, "RECNO()");
  EXPECT_THROW(b.set_relation(a, "RECNO()"), xb::Error);
  EXPECT_THROW(c.set_relation(a, "RECNO()"), xb::Error);
  a.set_relation(c, "RECNO()");  // two roads to one child close no circle
  a.go_top();
}

// A rebuild that fails half-way leaves the old tags as they were.
TEST_F(TableTest, AFailedRebuildLeavesTheOldIndex) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  add(t, "A", 2024, 1, 1, 10, 2);
  add(t, "B", 2024, 1, 1, 20, 4);
  t.create_tag("CTA", "CUENTA");
  t.create_tag("RAZON", "STR(100 / (MONTO + 1), 12, 2)");
  ws_.close_all();
  // A record the key cannot be evaluated for, written past the engine: MONTO -1.
  std::string bytes = dbftest::read_all(path_);
  const int header = std::uint8_t(bytes[8]) | std::uint8_t(bytes[9]) << 8;
  const int size = std::uint8_t(bytes[10]) | std::uint8_t(bytes[11]) << 8;
  int offset = 1;
  for (const dbf::FieldDef& f : dbftest::book_structure()) {
    if (f.name == "MONTO") break;
    offset += f.len;
  }
  bytes.replace(std::size_t(header + size + offset), 12, "       -1.00");
  dbftest::write_all(path_, bytes);
  for (const char* which : {"reindex", "pack"}) {
    SCOPED_TRACE(which);
    ws_.use(path_, opening(false));
    dbf::Table& again = ws_.current();
    try {
      std::string(which) == "reindex" ? again.reindex() : again.pack();
      ADD_FAILURE() << "the rebuild went through";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.gen_code, xb::EG_ZERODIV);
      EXPECT_NE(e.filename.find("LIBRO"), std::string::npos) << e.filename;  // the file is named
      EXPECT_NE(e.description.find("RAZON"), std::string::npos) << e.description;
    }
    ws_.close_all();
    ws_.use(path_, opening(false));  // what the index file holds now
    dbf::Table& reopened = ws_.current();
    EXPECT_EQ(reopened.order_count(), 2);
    EXPECT_TRUE(reopened.set_order("RAZON"));
    EXPECT_EQ(walk(reopened), (std::vector<std::uint32_t>{2, 1}));  // 100/21 before 100/11
    reopened.set_order("CTA");
    EXPECT_TRUE(reopened.seek(xb::Value("B")));
    EXPECT_EQ(reopened.recno(), 2u);
    ws_.close_all();
  }
}

// A rebuild whose keys pass the bound of memory sorts them in runs and merges them: the index
// it writes is the one a sort in memory writes, byte for byte, with equal keys, a descending
// tag, a unique tag and a condition; so is a tag made on its own.
TEST_F(TableTest, ARebuildInRunsWritesTheIndexOfASortInMemory) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  std::mt19937 rng(3);
  for (int i = 0; i < 3000; ++i)
    add(t, "C" + std::to_string(rng() % 40), 2020 + int(rng() % 4), 1 + int(rng() % 12),
        1 + int(rng() % 28), double(int(rng() % 20000) - 10000) / 100.0, int(rng() % 3));
  t.create_tag("CTA", "NEGOCIO + CUENTA + DTOS(FECHA)");
  t.create_tag("MONTO", "MONTO");
  t.create_tag("FECHAD", "DTOS(FECHA)", "", true);
  t.create_tag("CTAU", "CUENTA", "", false, true);
  t.create_tag("TIPO1", "CUENTA", "TIPO == 1");
  const std::string cdx = path_.substr(0, path_.size() - 3) + "CDX";
  auto rebuilt = [&](std::size_t bound) {
    dbf::SortBoundScope scope(bound);
    t.reindex();
    return dbftest::read_all(cdx);
  };
  const std::string in_memory = rebuilt(std::size_t(64) << 20);
  const std::string in_runs = rebuilt(2048);
  EXPECT_EQ(in_runs.size(), in_memory.size());
  EXPECT_TRUE(in_runs == in_memory) << "the two rebuilds differ";
  {
    dbf::SortBoundScope scope(2048);
    t.create_tag("CTA2", "NEGOCIO + CUENTA + DTOS(FECHA)");
  }
  ASSERT_TRUE(t.set_order("CTA"));
  const std::vector<std::uint32_t> made_in_memory = walk(t);
  ASSERT_TRUE(t.set_order("CTA2"));
  EXPECT_EQ(walk(t), made_in_memory) << "a tag made on its own in runs";
  ws_.close_all();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"LIBRO.CDX", "LIBRO.DBF", "LIBRO.FPT"})) << "no scratch file stays";
}

// A rebuilt tag holds what a tag built key by key holds: its walk is the same, and every key
// seeks its record, with keys that share most of their bytes with their neighbours and end in
// blanks, and with bounds that sort them in memory and in runs.
TEST_F(TableTest, ARebuiltTagSeeksEveryKeyAsATagBuiltKeyByKey) {
  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  t.create_tag("LARGA", "NEGOCIO + CUENTA + DTOS(FECHA) + CUENTA");
  const char* cuentas[] = {"1", "11", "111", "111111"};
  std::vector<std::string> keys;
  for (int i = 0; i < 1500; ++i) {
    const std::string cuenta = cuentas[i % 4];
    const xb::Date day = xb::add_days(xb::make_date(2021, 3, 1), i / 4);
    add(t, cuenta, 2021, 3, 1, 0, 0);
    t.put("FECHA", xb::Value(day));
    std::string c = cuenta;
    c.resize(6, ' ');
    keys.push_back("01  " + c + xb::dtos(day) + c);
  }
  t.commit();
  ASSERT_TRUE(t.set_order("LARGA"));
  const std::vector<std::uint32_t> key_by_key = walk(t);
  ASSERT_EQ(key_by_key.size(), keys.size());
  for (std::size_t bound : {std::size_t(64) << 20, std::size_t(2048)}) {
    SCOPED_TRACE(bound > 100000 ? "in memory" : "in runs");
    dbf::SortBoundScope scope(bound);
    t.reindex();
    ASSERT_TRUE(t.set_order("LARGA"));
    EXPECT_EQ(walk(t), key_by_key);
    int missed = 0;
    for (std::size_t r = 0; r < keys.size(); ++r)
      if (!t.seek(xb::Value(keys[r])) || t.recno() != r + 1) ++missed;
    EXPECT_EQ(missed, 0) << "keys that do not seek their record";
  }
}

// Dropping a structural index takes the file and the header's mark, so that the table opens
// without it; a table without the mark, or no table at all, only loses the index file.
TEST_F(TableTest, DroppingTheStructuralIndexLeavesATableThatOpens) {
  const std::string cdx = path_.substr(0, path_.size() - 3) + "CDX";
  struct Case {
    const char* name;
    bool tagged;  // a tag made, so the header asks for the index
    bool table;   // the table file is there
  };
  const Case cases[] = {{"tagged table", true, true}, {"index file beside a table without the mark", false, true},
                        {"index file without its table", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dbf::Workspace::create(path_, dbftest::book_structure());
    ws_.use(path_, opening(false));
    if (c.tagged) accounts_with_tag(ws_.current(), {"A", "B"});
    ws_.close_all();
    if (!c.tagged) dbftest::write_all(cdx, std::string(1024, '\0'));
    if (!c.table) std::filesystem::remove(path_);

    dbf::Workspace::drop_structural_index(path_, cdx);

    EXPECT_FALSE(std::filesystem::exists(cdx));
    if (!c.table) continue;
    ws_.use(path_, opening(true));
    EXPECT_EQ(ws_.current().order_count(), 0);
    EXPECT_EQ(ws_.current().record_count(), c.tagged ? 2u : 0u);
    ws_.close_all();
  }
}

// A key that fails when it is evaluated (a zero divisor) is reported with the table, the tag
// and the record it failed on, wherever it is evaluated.
TEST_F(TableTest, AKeyThatCannotBeEvaluatedNamesTheTableTagAndRecord) {
  enum class When { Made, Changed, Opened };
  struct Case {
    const char* what;
    const char* key;
    When when;
    const char* record;  // as the error names it
  } cases[] = {
      {"a constant key made over the records", "1/0", When::Made, "record 1"},
      {"a key whose kind needs a record", "STR(1/0)", When::Made, "a blank record"},
      {"a record changed", "STR(100 / (MONTO - 5), 12, 2)", When::Changed, "record 2"},
      // A key of no fixed kind is evaluated on a blank record when the table opens.
      {"a table opened", "IIF(.T., STR(100 / (MONTO + 1), 12, 2), 0)", When::Opened,
       "a blank record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string path = (dir / "LIBRO.DBF").string();
    dbf::Workspace::create(path, dbftest::book_structure());
    ws_.use(path, opening(false));
    dbf::Table& t = ws_.current();
    add(t, "A", 2024, 1, 1, 10, 1);
    add(t, "B", 2024, 1, 2, 20, 1);
    t.unlock_all();
    When reached = When::Made;
    try {
      t.create_tag("CERO", c.key);
      if (c.when == When::Changed) {
        reached = When::Changed;
        t.go_to(2);
        t.put("MONTO", xb::Value(5));
        t.unlock_all();
      }
      if (c.when == When::Opened) {
        // Another program's key, written into the tag's header: a zero divisor on every record.
        ws_.close_all();
        const std::string cdx = (dir / "LIBRO.CDX").string();
        std::string bytes = dbftest::read_all(cdx);
        const std::size_t at = bytes.find("MONTO + 1");
        ASSERT_NE(at, std::string::npos);
        bytes[at + 8] = '0';
        dbftest::write_all(cdx, bytes);
        reached = When::Opened;
        ws_.use(path, opening(false));
      }
      ADD_FAILURE() << "no error";
    } catch (const xb::Error& e) {
      EXPECT_TRUE(reached == c.when) << e.what();
      EXPECT_EQ(e.gen_code, xb::EG_ZERODIV) << e.what();
      EXPECT_NE(e.filename.find("LIBRO."), std::string::npos) << e.filename;  // the index, or
      // the table before it has one
      EXPECT_NE(e.description.find("tag CERO"), std::string::npos) << e.description;
      EXPECT_NE(e.description.find("table " + path), std::string::npos) << e.description;
      EXPECT_NE(e.description.find(c.record), std::string::npos) << e.description;
    }
    if (c.when == When::Changed) t.put("MONTO", xb::Value(20));  // the change stays pending
    ws_.close_all();
  }
}

// Under another program's file lock an append adds nothing; a copy that meets a value it cannot
// store adds no blank record.
TEST_F(TableTest, AppendsThatCannotCompleteAddNothing) {
  ws_.use(path_, opening(true));
  dbf::Table& t = ws_.current();
  add(t, "A", 2024, 1, 1, 10, 1);
  t.unlock_all();
  {
    // Another engine's file lock on a table without a structural index: every record's byte,
    // not the header's.
    dbf::os::File other;
    ASSERT_EQ(other.open(t.path(), true, false), 0);
    ASSERT_TRUE(other.lock(dbf::kPlainLockBase + 1, 0x3FFFFFFD, true));
    EXPECT_FALSE(t.append_blank());
    EXPECT_EQ(t.record_count(), 1u);
  }
  EXPECT_TRUE(t.append_blank());
  t.unlock_all();
  ws_.close_all();

  std::string wide = (dir_ / "ANCHA.DBF").string();
  dbf::Structure s = dbftest::book_structure();
  s[3].len = 16;  // MONTO N(16,2): more than LIBRO's N(12,2) holds
  dbf::Workspace::create(wide, s);
  ws_.use(wide, opening(false));
  add(ws_.current(), "W", 2024, 1, 1, 1e12, 1);
  ws_.use(path_, opening(false));
  dbf::Table& target = *ws_.table("LIBRO");
  EXPECT_THROW(target.append_from(*ws_.table("ANCHA")), xb::Error);
  EXPECT_EQ(target.record_count(), 2u);
}

}  // namespace

// Another engine writes a changed record before it changes the index: until it does, the index
// still holds the record's old key. A walk over a scope passes a record whose key on disk has
// left the scope, as if its entry were gone, in either direction and at either end; a record
// whose new key is still inside the scope stays in the walk.
// A key on DTOS of a date field is DTOS of the date the field holds, whatever text another
// program left in it: a date that does not exist, blanks, letters and zeros are an empty date.
TEST_F(TableTest, ADateKeyIsTheDateOfWhateverTheFieldHolds) {
  const char* texts[] = {"20240131", "20230229", "20240229", "        ", "2024AB01", "00000000", "99991231", "20241301"};
  ws_.use(path_, opening(false));
  for (std::size_t i = 0; i < std::size(texts); ++i) add(ws_.current(), "A", 2024, 1, 1, 1, 1);
  const std::size_t fecha = std::size_t(ws_.current().structure()[2].offset);
  ws_.close_all();
  std::string bytes = dbftest::read_all(path_);
  const std::size_t header = std::uint8_t(bytes[8]) | std::size_t(std::uint8_t(bytes[9])) << 8;
  const std::size_t size = std::uint8_t(bytes[10]) | std::size_t(std::uint8_t(bytes[11])) << 8;
  for (std::size_t i = 0; i < std::size(texts); ++i) bytes.replace(header + i * size + fecha, 8, texts[i]);
  dbftest::write_all(path_, bytes);

  ws_.use(path_, opening(false));
  dbf::Table& t = ws_.current();
  t.create_tag("FECHAD", "DTOS(FECHA)");
  t.set_order("FECHAD");
  std::vector<std::pair<std::string, std::uint32_t>> expected;
  for (std::uint32_t r = 1; r <= std::size(texts); ++r) {
    t.go_to(r);
    expected.emplace_back(xb::dtos(t.get("FECHA").date()), r);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::uint32_t> order;
  for (const auto& e : expected) order.push_back(e.second);
  EXPECT_EQ(walk(t), order);
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const bool held = std::any_of(expected.begin(), expected.end(), [&](const auto& e) { return e.first == text; });
    EXPECT_EQ(t.seek(xb::Value(text)), held);
  }
}

TEST_F(TableTest, AScopeWalkPassesARecordWhoseKeyLeftTheScopeBeforeItsIndexEntry) {
  ws_.use(path_, opening(true));
  dbf::Table& t = ws_.current();
  accounts_with_tag(t, {"A", "B1", "B2", "B3", "C"});
  ws_.close_all();
  const std::string head = dbftest::read_all(path_);
  const std::size_t header = std::uint8_t(head[8]) | std::size_t(std::uint8_t(head[9])) << 8;
  const std::size_t size = std::uint8_t(head[10]) | std::size_t(std::uint8_t(head[11])) << 8;
  struct Case {
    const char* what;
    std::uint32_t rewritten;  // the record written on disk behind the index
    const char* cuenta;       // its new account
    std::vector<std::uint32_t> forward;
  } cases[] = {
      {"key left the scope in the middle", 3, "X", {2, 4}},
      {"first key of the scope left it", 2, "A", {3, 4}},
      {"last key of the scope left it", 4, "Z", {2, 3}},
      {"new key still inside the scope", 3, "B9", {2, 3, 4}},
      {"every key of the scope left it", 0, "Q", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      dbf::os::File table;
      ASSERT_EQ(table.open(path_, true, false), 0);
      std::string cuenta = c.cuenta;
      cuenta.resize(6, ' ');
      const std::size_t at = std::size_t(dbftest::book_structure()[0].len) + 1;  // CUENTA
      for (std::uint32_t r : c.rewritten ? std::vector<std::uint32_t>{c.rewritten} : std::vector<std::uint32_t>{2, 3, 4})
        ASSERT_TRUE(table.write_at(header + (r - 1) * size + at, cuenta.data(), cuenta.size()));
    }
    ws_.use(path_, opening(true));
    dbf::Table& u = ws_.current();
    u.set_order("CTA");
    u.set_scope_top(xb::Value("B"));
    u.set_scope_bottom(xb::Value("B"));
    std::vector<std::uint32_t> forward, backward;
    for (u.go_top(); !u.eof(); u.skip()) forward.push_back(u.recno());
    for (u.go_bottom(); !u.bof(); u.skip(-1)) backward.push_back(u.recno());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, c.forward);
    EXPECT_EQ(backward, c.forward);
    ws_.close_all();
    dbftest::write_all(path_, head);  // the records as the index says, for the next case
  }
}
