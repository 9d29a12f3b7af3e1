/*
 * Exercises QZ_BROWSE over temporary tables built from arrays and over tables already open: file
 * names and clean-up, sort orders, selection and export. A test fills a browse with BrowseArray or
 * BrowseTable, acts on it, then checks the table behind it in the shared workspace, the files in
 * the TEMP folder or the bytes exported. The browse owns its temporary files, so several tests put
 * it in an inner block and look at the folder once it is destroyed.
 */
#include "core/framework/browse.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/framework/nettable.h"
#include "platform/dbf/workarea.h"
#include "platform/win32/windows.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/core/framework/table_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class BrowseTest : public fwtest::TableFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TableFixture::SetUp());
    // The browses put their temporary files in the TEMP folder below this path, which is where
    // temp() and temp_files() look.
    XTEMPPATH = {1, dir_.str()};
  }
  void TearDown() override {
    data::reset_session_globals();
    TableFixture::TearDown();
  }
  std::string temp(const std::string& file) const { return path("TEMP\\" + file); }
  // The files left in the TEMP folder.
  std::vector<std::string> temp_files() const {
    std::vector<std::string> out;
    WIN32_FIND_DATAA fd{};
    HANDLE h = FindFirstFileA(temp("*").c_str(), &fd);
    // A TEMP folder that was never made gives an empty list too, the same as one that has been
    // emptied.
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return out;
  }
  void put_file(const std::string& file) {
    // Fails without harm when the folder is already there, so the result is not looked at.
    CreateDirectoryA(path("TEMP").c_str(), nullptr);
    std::ofstream(temp(file)) << "x";
  }
  static std::string read(const std::string& file) {
    // Binary mode keeps each CR LF as written; text mode would turn it into a bare LF and the
    // export comparisons would fail.
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The values of field F<n> in the browse's active order.
  static std::vector<std::string> column(fw::QZ_BROWSE& b, int n) {
    // Walks the browse's own table, not a copy, so the record pointer is left at the end of file.
    dbf::Table& t = *data::workspace().table(b.Area());
    std::vector<std::string> out;
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(xb::rtrim(t.get(n).text_or("")));
    return out;
  }
};

// The first row holds the column widths, here 10 and 6, and is not data: these four rows make a
// table of three records.
const Rows kNames = {{"10", "6"}, {"Perez", "B"}, {"Alonso", ""}, {"Garcia", "A"}};

TEST_F(BrowseTest, TempTableTakesAFreeNameInTheProgramsTempFolder) {
  struct Case {
    const char* name;
    const char* present;  // a file another workstation has there; "" = none
    const char* expected;
  };
  // A name counts as taken if any one of its table, index or memo files exists, since a new table
  // would otherwise share a companion file with another's. With _BAAAAAA.CDX alone in the folder,
  // the browse moves on to _CAAAAAA.
  const Case cases[] = {
      {"an empty folder", "", "_BAAAAAA"},
      {"another's table", "_BAAAAAA.DBF", "_CAAAAAA"},
      {"another's index, its table not there", "_BAAAAAA.CDX", "_CAAAAAA"},
      {"another's memo file", "_BAAAAAA.FPT", "_CAAAAAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.present) put_file(c.present);
    {
      fw::QZ_BROWSE b;
      ASSERT_TRUE(b.BrowseArray(kNames));
      EXPECT_EQ(xb::upper(b.TempName()), xb::upper(temp(c.expected)));
      EXPECT_TRUE(fw::EXISTFILE(b.TempName() + ".DBF"));
      // Opened while the first browse is still alive, so the name that one holds must be passed
      // over as well.
      fw::QZ_BROWSE second;
      ASSERT_TRUE(second.BrowseArray(kNames));
      EXPECT_NE(second.TempName(), b.TempName()) << "two browses at once";
    }
    // The browses are gone by now and took their own files along; removing the planted one gives
    // the next case an empty folder.
    if (*c.present) std::remove(temp(c.present).c_str());
  }
}

TEST_F(BrowseTest, TempFilesGoOnEveryWayOut) {
  struct Case {
    const char* name;
    void (*step)(fw::QZ_BROWSE&);
  };
  const Case cases[] = {
      {"the browse closes", [](fw::QZ_BROWSE&) {}},
      {"with its sort orders", [](fw::QZ_BROWSE& b) { b._Set_aColSort({{1, {1, 2}}, {2, {3}}}); }},
      {"a new array", [](fw::QZ_BROWSE& b) { b.BrowseArray(kNames, true); }},
      {"a table browse instead", [](fw::QZ_BROWSE& b) { b.BrowseTable(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      fw::QZ_BROWSE b;
      b.aTitles = {"Nombre", "Letra"};
      ASSERT_TRUE(b.BrowseArray(kNames, true));
      c.step(b);
      // Checked while the browse is still alive: switching to a table must drop the temporary
      // files at once, not leave them to the destructor. The check after the block covers the
      // other ways out.
      if (std::string(c.name) == "a table browse instead") {
        EXPECT_TRUE(temp_files().empty());
      }
    }
    EXPECT_TRUE(temp_files().empty()) << (temp_files().empty() ? "" : temp_files()[0]);
  }
  {
    // A table that cannot be made leaves nothing behind either.
    fw::QZ_BROWSE b;
    // The column widths of 0 and 300 make the creation fail.
    EXPECT_FALSE(b.BrowseArray({{"10", "0", "300"}, {"a", "b", "c"}}));
    EXPECT_TRUE(temp_files().empty()) << (temp_files().empty() ? "" : temp_files()[0]);
  }
}

TEST_F(BrowseTest, ArrayComesBack) {
  fw::QZ_BROWSE b;
  ASSERT_TRUE(b.BrowseArray(kNames));
  const Rows back = b.GetArray();
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(xb::rtrim(back[0][0]), "Perez");
  EXPECT_EQ(xb::rtrim(back[1][1]), "");
  fw::QZ_BROWSE single;
  ASSERT_TRUE(single.BrowseArray({{"5"}, {"uno"}}));
  EXPECT_EQ(data::workspace().table(single.Area())->record_count(), 2u) << "a single row gets an empty second";
  // The added empty record exists in the table only: GetArray gives back the one row that was
  // passed in.
  EXPECT_EQ(single.GetArray().size(), 1u);
}

TEST_F(BrowseTest, TitleClicksCycleTheColumnsOrders) {
  fw::QZ_BROWSE b;
  b.aTitles = {"Nombre", " * Letra"};
  ASSERT_TRUE(b.BrowseArray(kNames, true));
  // Without sort descriptors the records stand in the order of the array.
  EXPECT_EQ(column(b, 1), (std::vector<std::string>{"Perez", "Alonso", "Garcia"}));
  // Each descriptor pairs a column with its order numbers: column 1 has order 1, ascending, and
  // order 2, descending; column 2 has order 3 alone.
  b._Set_aColSort({{1, {1, 2}}, {2, {3}}});
  // The mark is put before the title of a sortable column, but not a second time where the title
  // already carries it.
  EXPECT_EQ(b.aTitles, (std::vector<std::string>{" * Nombre", " * Letra"}));
  struct Case {
    int click;  // 0: none, the first descriptor's order is active
    std::vector<std::string> names;
  };
  // The cases run in sequence on one browse, each starting from the order the last one left.
  // Column 1 goes from ascending to descending and back; column 2 has a single order, so a second
  // click changes nothing.
  const Case cases[] = {
      {0, {"Alonso", "Garcia", "Perez"}},
      {1, {"Perez", "Garcia", "Alonso"}},
      {1, {"Alonso", "Garcia", "Perez"}},
      {2, {"Garcia", "Perez", "Alonso"}},  // empty letters last
      {2, {"Garcia", "Perez", "Alonso"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.click);
    if (c.click) {
      EXPECT_TRUE(b.SetIndexOrder(c.click));
    }
    EXPECT_EQ(column(b, 1), c.names);
  }
}

TEST_F(BrowseTest, TitleClicksCycleATablesOrders) {
  make_rows("CUENTAS.DBF", 3, [](dbf::Table& t, int i) {
    t.put("NAME", std::string(1, char('A' + i)));
    t.put("NUM", 10 - i);
  });
  add_tag("CUENTAS.DBF", "NOMBRE", "NAME");
  add_tag("CUENTAS.DBF", "NOMBRED", "NAME");
  add_tag("CUENTAS.DBF", "NUMERO", "NUM");
  dbf::Table& t = *data::workspace().table(data::workspace().use(path("CUENTAS.DBF")));
  fw::QZ_BROWSE b;
  b.aTitles = {"Nombre", "Numero"};
  b.BrowseTable(t.area());
  // Column 1 gets orders 1 and 3 so that its cycle has to skip 2: a click steps through the
  // column's own list, not through the table's order numbers.
  b._Set_aColSort({{1, {1, 3}}, {2, {2}}});
  struct Case {
    int click;
    int order;
  };
  // Coming from another column, a click takes the first order of the list: after order 2, a click
  // on column 1 gives 1, not 3.
  const Case cases[] = {{0, 1}, {1, 3}, {1, 1}, {2, 2}, {2, 2}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.click);
    if (c.click) {
      EXPECT_TRUE(b.SetIndexOrder(c.click));
    }
    EXPECT_EQ(t.order_number(), c.order);
  }
  EXPECT_FALSE(b.SetIndexOrder(3)) << "a column without orders";
}

TEST_F(BrowseTest, SelectAllHasNoCap) {
  Rows rows = {{"6"}};
  for (int i = 0; i < 5000; ++i) rows.push_back({std::to_string(i)});
  fw::QZ_BROWSE b;
  ASSERT_TRUE(b.BrowseArray(rows));
  int told = 0;
  b.bSelectChange = [&] { ++told; };
  b.SelectAll();
  EXPECT_EQ(b.SelectedRecords().size(), 5000u);
  // One notice for the whole selection, not one for each of the 5000 records.
  EXPECT_EQ(told, 1);
  b.SelectNone();
  EXPECT_TRUE(b.SelectedRecords().empty());
}

TEST_F(BrowseTest, ExportWritesTheScope) {
  fw::QZ_BROWSE b;
  ASSERT_TRUE(b.BrowseArray({{"20", "5"},
                             {"Plain", "1"},
                             {"Uno;dos", "2"},
                             {"Dice \"hola\"", "3"},
                             {"Linea\r\notra", "4"},
                             {"100 €", "5"},
                             {"Borrado", "6"}}));
  // Deleted records are hidden: the export leaves them out.
  xb::settings().deleted = true;
  dbf::Table& browsed = *data::workspace().table(b.Area());
  // The row of widths is not a record, so record 6 is "Borrado" and five of the six remain to be
  // exported.
  browsed.go_to(6);
  browsed.delete_record();
  browsed.commit();
  // The semicolon in the second title shows that the header line is quoted by the same rule as the
  // data.
  const std::vector<fw::ExportColumn> defs = {{"Texto", "F1", 'C', 20, 0}, {"Nr;", "F2", 'C', 5, 0}};
  struct Case {
    const char* file;
    std::string first;
  };
  const Case cases[] = {{"OUT.CSV", ""}, {"OUT.XLS", "!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fw::ExportOptions o;
    o.target = path(c.file);
    EXPECT_EQ(b.DBF_EXPORT(defs, o), 5);
    // Fields holding a semicolon, a quote or a line break are quoted, with inner quotes doubled,
    // and the euro sign is written as (EUR). The XLS target gets the same text after a leading
    // exclamation mark.
    EXPECT_EQ(read(path(c.file)), c.first +
                                      "Texto;\"Nr;\"\r\n"
                                      "Plain;1\r\n"
                                      "\"Uno;dos\";2\r\n"
                                      "\"Dice \"\"hola\"\"\";3\r\n"
                                      "\"Linea\r\notra\";4\r\n"
                                      "100 (EUR);5\r\n");
  }
  fw::ExportOptions table;
  table.target = path("OUT.DBF");
  EXPECT_EQ(b.DBF_EXPORT(defs, table), 5);
  // A workspace of its own reads the result back, apart from the shared one that holds the browse.
  dbf::Workspace w;
  dbf::Table& t = *w.table(w.use(path("OUT.DBF")));
  ASSERT_EQ(t.record_count(), 5u);
  t.go_to(3);
  // A DBF target stores the text unchanged: the quotes are neither doubled nor wrapped.
  EXPECT_EQ(xb::rtrim(t.get("F1").text_or("")), "Dice \"hola\"");
}

// Names typed by anyone reach the export: a text that a spreadsheet would evaluate is written
// so that it shows as text, in the CSV and in the XLS text file; numbers stay numbers.
TEST_F(BrowseTest, ExportedTextsNeverBecomeFormulas) {
  const std::string table = path("NOMBRES.DBF");
  dbf::Workspace::create(table, {{"NOMBRE", 'C', 30, 0, 0}, {"SALDO", 'N', 10, 2, 0}});
  struct Case {
    const char* name;
    std::string typed;    // the text field
    std::string written;  // as the line shows it
  };
  // An apostrophe goes in front when the first character is =, +, -, @, a tab or a carriage
  // return; the quoting of separators, quotes and line breaks comes after it, so the apostrophe
  // ends up inside the quotes. The same signs further inside a text change nothing.
  const Case cases[] = {
      {"formula", "=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
      {"plus", "+1+2", "'+1+2"},
      {"minus", "-2+3", "'-2+3"},
      {"at", "@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"tab", "\t=1", "'\t=1"},
      {"carriage return", "\r=1", "\"'\r=1\""},
      {"inside only", "Perez-Soto = socio", "Perez-Soto = socio"},
  };
  {
    dbf::Workspace w;
    dbf::Table& t = *w.table(w.use(table));
    for (const auto& c : cases) {
      t.append_blank();
      t.put("NOMBRE", xb::Value(c.typed));
      // Negative on purpose: in a numeric column the leading minus gets no apostrophe, and the two
      // decimals make it -12.50.
      t.put("SALDO", xb::Value(-12.5));
    }
    t.commit();
  }
  const int area = data::workspace().use(table);
  fw::QZ_BROWSE b;
  b.BrowseTable(area);
  // The first title starts with a minus to show that headers are treated like text fields.
  const std::vector<fw::ExportColumn> defs = {{"-Nombre", "NOMBRE", 'C', 30, 0}, {"Saldo", "SALDO", 'N', 10, 2}};
  for (const char* file : {"NOMBRES.CSV", "NOMBRES.XLS"}) {
    SCOPED_TRACE(file);
    fw::ExportOptions o;
    o.target = path(file);
    ASSERT_EQ(b.DBF_EXPORT(defs, o), long(std::size(cases)));
    std::string expected = std::string(xb::upper(xb::right(file, 4)) == ".XLS" ? "!" : "") + "'-Nombre;Saldo\r\n";
    for (const auto& c : cases) expected += c.written + ";-12.50\r\n";
    EXPECT_EQ(read(path(file)), expected);
  }
  data::workspace().close(area);
}

TEST_F(BrowseTest, ExportStopsWhenTheProgressCancels) {
  Rows rows = {{"6"}};
  for (int i = 0; i < 250; ++i) rows.push_back({std::to_string(i)});
  fw::QZ_BROWSE b;
  ASSERT_TRUE(b.BrowseArray(rows));
  std::vector<long> told;
  fw::ExportOptions o;
  o.target = path("OUT.CSV");
  o.progress = [&](long n) {
    told.push_back(n);
    return n < 200;
  };
  // Progress is told at every hundredth record. It returns true at 100 and false at 200, so the
  // export stops there and returns the 200 records written, not -1 and not 250.
  EXPECT_EQ(b.DBF_EXPORT({{"N", "F1", 'C', 6, 0}}, o), 200);
  EXPECT_EQ(told, (std::vector<long>{100, 200}));
}

TEST_F(BrowseTest, ExportFailures) {
  fw::QZ_BROWSE b;
  ASSERT_TRUE(b.BrowseArray(kNames));
  data::MessageRecorder boxes;
  struct Case {
    const char* name;
    std::string target;
    std::vector<fw::ExportColumn> defs;
    const char* box;  // "" = none
  };
  const Case cases[] = {
      {"no definitions", path("OUT.CSV"), {}, ""},
      {"no such folder", path("NOHAY\\OUT.CSV"), {{"N", "F1", 'C', 10, 0}}, "Pfad: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder keeps the boxes of earlier cases, so each case is measured against the count
    // before it.
    const std::size_t before = boxes.messages().size();
    fw::ExportOptions o;
    o.target = c.target;
    // Both failures return -1, but only the missing folder shows a box; an empty column list is
    // refused silently.
    EXPECT_EQ(b.DBF_EXPORT(c.defs, o), -1);
    if (*c.box) {
      ASSERT_EQ(boxes.messages().size(), before + 1);
      EXPECT_NE(boxes.messages().back().text.find(c.box), std::string::npos) << boxes.messages().back().text;
    } else {
      EXPECT_EQ(boxes.messages().size(), before);
    }
  }
  // A target another program holds open.
  HANDLE held = CreateFileA(path("HELD.CSV").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  fw::ExportOptions o;
  o.target = path("HELD.CSV");
  // The handle was opened with no sharing, so the export cannot open the file until it is closed.
  EXPECT_EQ(b.DBF_EXPORT({{"N", "F1", 'C', 10, 0}}, o), -1);
  CloseHandle(held);
  ASSERT_FALSE(boxes.messages().empty());
  EXPECT_NE(boxes.messages().back().text.find("ist geöffnet"), std::string::npos) << boxes.messages().back().text;
}

}  // namespace
