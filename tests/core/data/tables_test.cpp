// Opening and closing tables: names and aliases, the sub-base, temporary copies, the file bag
// and transactions that leave nothing half-written.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/tableserver/client.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"
#include "platform/xbase/value.h"
#include "tests/core/data/set_up.h"
#include "tests/core/data/tables_fixture.h"

namespace fs = std::filesystem;

namespace {

using data_test::rows_of;

using TablesTest = data_test::DataSetTest;

// Paths are compared in capitals, since Windows file names do not tell case apart.
std::string upper_path(std::string_view p) { return xb::upper(p); }

TEST_F(TablesTest, SharedTableGetsTheAliasOfItsAreaAndIsListedWhileOpen) {
  TableRef t = USE(nullptr, "CUEN_LIBRO_LARGO", "CUEN_LIB");  // cut to CUEN_LIB
  EXPECT_EQ(t->Name, "CUEN_LIB");
  char digits[8];
  // The area number depends on what is open, so the expected alias is built from it: area 1 gives
  // CUEN_LI001.
  std::snprintf(digits, sizeof digits, "%03d", t->Area);
  EXPECT_EQ(t->Alias, std::string("CUEN_LI") + digits);
  EXPECT_EQ(data::workspace().current_area(), t->Area);
  EXPECT_EQ(t->table().order_name(), "CUEN_LIB");
  ASSERT_EQ(XFILES_AREA.size(), 1u);
  EXPECT_EQ(XFILES_AREA[0], (OpenTableEntry{t->Area, "CUEN_LIB"}));
  const int area = t->Area;
  KILLTABLA(t);
  // KILLTABLA clears the caller's reference too, which is what makes the second call below
  // harmless.
  EXPECT_FALSE(t);
  EXPECT_TRUE(XFILES_AREA.empty());
  EXPECT_EQ(data::workspace().table(area), nullptr);
  KILLTABLA(t);  // null: nothing happens
}

TEST_F(TablesTest, SubBaseOverridesTableByTable) {
  const fs::path sub = fs::path(PATH) / "BASES" / "SUB1";
  fs::create_directories(sub);
  // Only TEST is copied into the sub-base. CUEN_LIB has no file there and has to come from BASES,
  // as the choice is made for each table on its own.
  fs::copy_file(fs::path(PATH) / "BASES" / "TEST.DBF", sub / "TEST.DBF",
                fs::copy_options::overwrite_existing);
  XDBACCESS[1] = xb::Value("SUB1");
  TableRef test = USE(nullptr, "TEST");
  TableRef cuen = USE(nullptr, "CUEN_LIB");
  EXPECT_NE(upper_path(test->table().path()).find("\\SUB1\\TEST.DBF"), std::string::npos);
  EXPECT_EQ(upper_path(cuen->table().path()).find("SUB1"), std::string::npos);
  KILLTABLA(test);
  KILLTABLA(cuen);

  // Several of these spell a way to the existing SUB1 folder, so a check that merely looked for
  // the folder would let them through. A refused name does not stop the work: the shared table is
  // opened, and the user sees no message.
  for (const char* bad : {"..\\SUB1", "SUB1\\..\\..", "C:SUB1", "..", "SUB1/"}) {
    log_.clear();
    XDBACCESS[1] = xb::Value(bad);
    TableRef t = USE(nullptr, "TEST");
    EXPECT_EQ(upper_path(t->table().path()).find("SUB1"), std::string::npos) << bad;
    KILLTABLA(t);
  }
  EXPECT_TRUE(messages_->messages().empty());
}

TEST_F(TablesTest, IgnoredSubBaseIsLogged) {
  XDBACCESS[1] = xb::Value("..\\OTRA");
  TableRef t = USE(nullptr, "TEST");
  KILLTABLA(t);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("..\\OTRA"), std::string::npos);
}

// A sink that records, and ends the opening after a second message: a retried missing file would
// otherwise keep the test waiting for ever.
class OneMessageOnly {
 public:
  std::vector<data::Message> messages;

 private:
  // The sink is declared after the list it fills, so it is destroyed first and no message can
  // reach a list that is gone. While it lives, the messages come here and not to the fixture's
  // recorder.
  data::ScopedMessageSink sink_{[this](const data::Message& m) {
    messages.push_back(m);
    // Another type than xb::Break, so the EXPECT_THROW of the test cannot mistake this emergency
    // exit for the expected end.
    if (messages.size() > 1) throw std::runtime_error("a second message: " + m.text);
  }};
};

TEST_F(TablesTest, MissingTableIndexOrMemoIsReportedOnceAndEndsTheStep) {
  struct Case {
    const char* name;
    const char* removed;  // file of LOG_ROLL removed from the copy; null: no table at all
    const char* text;
  } cases[] = {
      {"table", ".DBF", "No existe el archivo: "},
      {"structural index", ".CDX", "No existe el índice del archivo: "},
      {"memo", ".FPT", "No existe el archivo memo: "},
  };
  const fs::path folder = fs::path(PATH) / "BASES" / "FALTA";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(folder);
    for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
      fs::copy_file(fs::path(PATH) / "BASES" / (std::string("LOG_ROLL") + ext),
                    folder / (std::string("LOG_ROLL") + ext), fs::copy_options::overwrite_existing);
    }
    // Each round starts from a complete copy and loses one file, so the message can only be about
    // that one. The copy lies in a folder of its own and the real LOG_ROLL stays whole.
    fs::remove(folder / (std::string("LOG_ROLL") + c.removed));
    OneMessageOnly shown;
    // The folder is given explicitly as the last argument, so the sub-base plays no part in
    // finding the table.
    EXPECT_THROW(USE(nullptr, "LOG_ROLL", "", true, false, "BASES\\FALTA\\"), xb::Break);
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].title, "Error");
    const std::string& text = shown.messages[0].text;
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    EXPECT_NE(upper_path(text).find(upper_path("FALTA\\LOG_ROLL" + std::string(c.removed))),
              std::string::npos)
        << text;
    EXPECT_TRUE(XFILES_AREA.empty());
    fs::remove_all(folder);
  }
  EXPECT_TRUE(messages_->messages().empty()) << "a message outside the opening";
}

// A table another program holds exclusively is waited for: after 5 s every attempt says so.
TEST_F(TablesTest, TableHeldElsewhereIsRetriedUntilFree) {
  // Another program holds the table exclusively.
  const std::string release = data_test::hold_table_elsewhere(PATH + "BASES\\TEST.DBF");
  ASSERT_FALSE(release.empty());
  TableRef t;
  {
    // The warning itself frees the table: the sink creates the release file, and a later attempt
    // of the same USE succeeds. The test therefore lasts at least as long as the wait before the
    // first warning.
    data::ScopedMessageSink warned([&](const data::Message& m) {
      EXPECT_EQ(m.title, "Alerta");
      EXPECT_NE(upper_path(m.text).find("TEST.DBF"), std::string::npos) << m.text;
      std::ofstream(release) << "go";  // the other program lets go after the first warning
    });
    t = USE(nullptr, "TEST");
    EXPECT_EQ(data_test::wait_helper(), 0);
  }
  EXPECT_TRUE(t->Used());
  // The attempts that failed are counted in the session; the reset before each test makes any
  // count here come from this opening.
  EXPECT_GE(XRETRIES[0], 1);
  KILLTABLA(t);
  EXPECT_TRUE(messages_->messages().empty()) << "a message once the table was open";
}


TEST_F(TablesTest, TemporaryCopiesInOneHundredthGetDifferentNamesAndLeaveNoFiles) {
  // The clock stands still for the first two readings.
  double ticks[] = {3451.27, 3451.27, 3451.27, 3451.28};
  int reading = 0;
  // The first copy takes 3451.27. The second one gets the same time again and has to keep reading
  // the clock until 3451.28 gives a free name. The index stops at 3, so further readings repeat
  // the last time and stay inside the array.
  data::ScopedTemporaryNameClock clock([&] { return ticks[std::min(reading++, 3)]; });
  TableRef a = USE(nullptr, "TMP_AS1.DBF");
  TableRef b = USE(nullptr, "TMP_AS1.DBF");
  EXPECT_EQ(a->Name, "T0345127.CHK");
  EXPECT_EQ(b->Name, "T0345128.CHK");
  const fs::path temp = fs::path(PATH) / "TEMP";
  ASSERT_TRUE(a->Cargo.is_text());
  EXPECT_EQ(a->Cargo.text().rfind("BORRAR", 0), 0u);
  EXPECT_TRUE(fs::exists(temp / "T0345127.CHK"));

  // Exclusive and writable: rows can go in without locks.
  data::workspace().select(a->Area);
  ADD_NEW_REC(a);
  a->FieldPut("DESCRIP", xb::Value("LINEA"));
  EXPECT_EQ(a->RecCount(), 1u);

  // An index is optional for a template: the copy has one exactly when the template in PROFILE
  // has.
  const bool has_cdx = fs::exists(fs::path(PATH) / "PROFILE" / "TMP_AS1.CDX");
  EXPECT_EQ(fs::exists(temp / "T0345127.CDX"), has_cdx);
  KILLTABLA(a);
  KILLTABLA(b);
  for (const char* f : {"T0345127.CHK", "T0345127.CDX", "T0345127.FPT", "T0345128.CHK"}) {
    EXPECT_FALSE(fs::exists(temp / f)) << f;
  }
  EXPECT_TRUE(fs::exists(fs::path(PATH) / "PROFILE" / "TMP_AS1.DBF"));
  EXPECT_TRUE(XFILES_AREA.empty());
}

// Another program's files under the name the clock gives (a table, an index or a memo file,
// as another workstation sharing TEMP\ leaves them) are never emptied, overwritten or deleted:
// the temporary copy takes the next name, and its own files go when it is closed.
TEST_F(TablesTest, TemporaryCopyNeverTouchesFilesOfAnotherProgram) {
  const fs::path profile = fs::path(PATH) / "PROFILE";
  // LOG_ROLL has a memo field and an index, so a template made from it needs all three file names,
  // and each of them can collide.
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    fs::copy_file(fs::path(PATH) / "BASES" / (std::string("LOG_ROLL") + ext),
                  profile / (std::string("MEMOS") + ext), fs::copy_options::overwrite_existing);
  }
  const fs::path temp = fs::path(PATH) / "TEMP";
  fs::create_directories(temp);
  // One file is planted at a time. With only T0345127.FPT there, the .CHK name is still free, yet
  // the whole base name has to be passed over, or the memo of the copy would overwrite the other
  // program's file.
  for (const char* planted : {"T0345127.CHK", "T0345127.CDX", "T0345127.FPT"}) {
    SCOPED_TRACE(planted);
    double ticks[] = {3451.27, 3451.28, 3451.29, 3451.30};
    int reading = 0;
    data::ScopedTemporaryNameClock clock([&] { return ticks[std::min(reading++, 3)]; });
    std::ofstream(temp / planted, std::ios::binary) << "ajeno";
    TableRef t = USE(nullptr, "MEMOS.DBF");
    const std::string own = t->Name.substr(0, t->Name.find('.'));
    EXPECT_NE(own, fs::path(planted).stem().string());
    ADD_NEW_REC(t);
    t->FieldPut("MOTIVO", xb::Value("nota"));
    // The memo text is written out before the close, so the closing has real files to delete.
    t->Commit();
    KILLTABLA(t);
    std::ifstream in(temp / planted, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "ajeno");
    // Windows does not delete a file that this stream still holds open, so it is closed first.
    in.close();
    fs::remove(temp / planted);
    for (const std::string& f : {own + ".CHK", own + ".CDX", own + ".FPT"}) {
      EXPECT_FALSE(fs::exists(temp / f)) << f << ": the copy's own files went";
    }
  }
  // The template goes again, as later tests work on the same PROFILE folder.
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) fs::remove(profile / (std::string("MEMOS") + ext));
}

// A step that selects the table's area and sets an order gives both back, whether it ends
// normally or by an exception.
TEST_F(TablesTest, KeepAreaAndKeepOrderGiveBackWhatTheStepChanged) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "ended by an exception" : "ended normally");
    TableRef accounts = USE(nullptr, "CUEN_LIB");
    const int natural = accounts->table().order_number();
    // Opening a second table moves the current area away from accounts, so that KeepArea has a
    // different area to give back.
    TableRef other = USE(nullptr, "TEST");
    try {
      const data::KeepArea keep(accounts);
      EXPECT_EQ(data::workspace().current_area(), accounts->Area);
      // Objects of a block are destroyed in reverse: the order is given back first, then the area.
      // The same happens while an exception leaves the block, which is why no catch has to restore
      // anything.
      const data::KeepOrder order(accounts->table(), "CUEN_LIB");
      EXPECT_NE(accounts->table().order_number(), natural);
      {
        // Without an order name the object only remembers the present one. The nested pair shows
        // that the inner end gives back CUEN_LIB, not the natural order from before the outer one.
        const data::KeepOrder inner(accounts->table());
        accounts->table().set_order(natural);
      }
      EXPECT_EQ(accounts->table().order_name(), "CUEN_LIB");
      if (throws) throw xb::Break();
    } catch (const xb::Break&) {
    }
    EXPECT_EQ(data::workspace().current_area(), other->Area);
    EXPECT_EQ(accounts->table().order_number(), natural);
    KILLTABLA(other);
    KILLTABLA(accounts);
  }
}

// A step that sets another order and moves gives back the order and the record, the end of the
// file included, whether it ends normally or by an exception.
TEST_F(TablesTest, KeepPlaceGivesBackTheOrderAndTheRecord) {
  struct Case {
    const char* name;
    bool at_end, throws;
  } const cases[] = {
      {"on a record", false, false},
      {"on a record, ended by an exception", false, true},
      {"at the end of the file", true, false},
      {"at the end of the file, ended by an exception", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
    dbf::Table& t = accounts->table();
    ASSERT_GE(t.record_count(), 2u);
    const int order = t.order_number();
    t.go_top();
    t.skip(1);
    // From the second record, a skip by the full record count goes past the last one in any case
    // and sets the end of the file.
    if (c.at_end) t.skip(int(t.record_count()));
    const std::uint32_t recno = t.recno();
    ASSERT_EQ(t.eof(), c.at_end);
    try {
      const data::KeepPlace place(accounts);
      t.set_order(0);
      // The step has to end on another record than the one kept, or a place that was not given
      // back would go unnoticed.
      t.go_to(recno == 1 ? 2 : 1);
      if (c.throws) throw xb::Break();
    } catch (const xb::Break&) {
    }
    EXPECT_EQ(t.order_number(), order);
    EXPECT_EQ(t.eof(), c.at_end);
    // At the end of the file there is no record to return to, so only the end state is compared.
    if (!c.at_end) {
      EXPECT_EQ(t.recno(), recno);
    }
  }
}

// A table held for a step is closed however the step ends, unless it was handed over; inside a
// transaction it waits for the transaction's end unless its close is forced.
TEST_F(TablesTest, ScopedTableClosesOnEveryPathUnlessReleased) {
  using Close = data::ScopedTable::Close;
  // The table is looked up by its area twice: when the scope has ended, and again after the
  // transaction. A normal close inside a transaction is open at the first look and closed at the
  // second; the forced one is closed at both.
  struct Case {
    const char* name;
    bool throws, release, in_transaction;
    Close close;
    bool open_after;  // when the scope has ended
  } cases[] = {
      {"normal end", false, false, false, Close::Normal, false},
      {"exception", true, false, false, Close::Normal, false},
      {"released", false, true, false, Close::Normal, true},
      {"inside a transaction", false, false, true, Close::Normal, true},
      {"inside a transaction, forced", false, false, true, Close::Forced, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableRef kept;
    int area = 0;
    if (c.in_transaction) {
      ASSERT_TRUE(START_TRANSACTION());
    }
    try {
      data::ScopedTable t(USE(nullptr, "CUEN_LIB"), c.close);
      area = t->Area;
      // After release the holder no longer closes anything; the table belongs to kept and has to
      // be closed by hand.
      if (c.release) kept = t.release();
      if (c.throws) throw xb::Break();
    } catch (const xb::Break&) {
    }
    EXPECT_EQ(data::workspace().table(area) != nullptr, c.open_after);
    if (c.in_transaction) {
      EXPECT_TRUE(END_TRANSACTION());
    }
    EXPECT_EQ(data::workspace().table(area) != nullptr, c.release);
    // In the cases without a release kept is null, and the call does nothing.
    KILLTABLA(kept);
    EXPECT_TRUE(XFILES_AREA.empty());
  }
}

TEST_F(TablesTest, FileBagReturnsTheParkedAreaOnTheFirstRecordWithoutScope) {
  ASSERT_NO_FATAL_FAILURE(data_test::use_table_server());
  // The bag is used only with the server driver, inside a transaction and with these settings on;
  // they have to be set before the transaction starts.
  XADSPARAMS[1] = "1";  // every posting in a transaction
  XADSPARAMS[2] = "1";  // file bag
  ASSERT_TRUE(START_TRANSACTION());
  TableRef t = USE(nullptr, "CUEN_LIB", "CUEN_LIB");
  const int area = t->Area;
  const std::string alias = t->Alias;
  // Scope and position are changed on purpose before the close. A table taken from the bag must
  // not show either to its next user, who expects a freshly opened one.
  t->table().set_scope_top(xb::Value("ZZZ"));
  t->GoBottom();
  KILLTABLA(t);
  // The close has only parked the table: the entry keeps its name and area until the next USE of
  // that name.
  ASSERT_EQ(XADSFILEBAG.size(), 1u);
  EXPECT_EQ(XADSFILEBAG[0], (FileBagEntry{"CUEN_LIB", area}));

  // The same area and alias show that the parked table came back and was not opened a second time;
  // its entry leaves the bag.
  TableRef again = USE(nullptr, "CUEN_LIB");
  EXPECT_EQ(again->Area, area);
  EXPECT_EQ(again->Alias, alias);
  EXPECT_TRUE(XADSFILEBAG.empty());
  EXPECT_FALSE(again->Eof()) << "the scope stayed on";
  dbf::Table& engine = again->table();
  const std::uint32_t here = engine.recno();
  // The first record is not assumed to be number 1, as an order may put another one first: the
  // position found is compared with where go_top leads.
  engine.go_top();
  EXPECT_EQ(here, engine.recno());

  KILLTABLA(again, true);  // forced: closed even now
  EXPECT_TRUE(XADSFILEBAG.empty());
  EXPECT_EQ(data::workspace().table(area), nullptr);
  EXPECT_TRUE(END_TRANSACTION());
}

}  // namespace

namespace {

// Packing waits for nobody: a table another program holds is left as it is, the packing error
// says why and the caller hears that nothing was packed.
TEST_F(TablesTest, PackOfATableHeldElsewhereAnswersFalse) {
  {
    // A deleted row is added first, so the file has something to lose and its size tells whether
    // it was packed.
    TableRef t = USE(nullptr, "TEST");
    ADD_NEW_REC(t);
    t->FieldPut("DUMMY", xb::Value("Z"));
    t->Delete();
    UNLOCK_NEW_REC(t);
    KILLTABLA(t);
  }
  const auto size_before = fs::file_size(fs::path(PATH) / "BASES" / "TEST.DBF");
  const std::string release = data_test::hold_table_elsewhere(PATH + "BASES\\TEST.DBF");
  ASSERT_FALSE(release.empty());
  // The answer is only stored here. The helper is let go and collected before the first check, so
  // a failed one does not leave the table held for the following tests.
  const bool packed = SAVE_PACK(nullptr, "TEST");
  std::ofstream(release) << "go";
  EXPECT_EQ(data_test::wait_helper(), 0);
  EXPECT_FALSE(packed);
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].text, "Archivo en Uso por otro Usuario");
  EXPECT_EQ(fs::file_size(fs::path(PATH) / "BASES" / "TEST.DBF"), size_before);
  EXPECT_TRUE(XFILES_AREA.empty());
  // Free again, it packs.
  EXPECT_TRUE(SAVE_PACK(nullptr, "TEST"));
  EXPECT_LT(fs::file_size(fs::path(PATH) / "BASES" / "TEST.DBF"), size_before);
}

TEST_F(TablesTest, PackRemovesDeletedRowsAndFileHelpers) {
  TableRef t = USE(nullptr, "TEST");
  ADD_NEW_REC(t);
  t->FieldPut("DUMMY", xb::Value("B"));
  t->Delete();
  UNLOCK_NEW_REC(t);
  unsigned live = 0;
  // The walk counts the rows a user sees, while rows_of below counts deleted ones too. Equal
  // numbers after the packing mean that the deleted rows have left the file.
  for (t->GoTop(); !t->Eof(); t->Skip()) ++live;
  KILLTABLA(t);
  EXPECT_TRUE(SAVE_PACK(nullptr, "TEST"));
  EXPECT_EQ(rows_of("TEST"), live);
  EXPECT_TRUE(XFILES_AREA.empty());

  EXPECT_TRUE(IS_FILE(nullptr, "TEST"));
  EXPECT_TRUE(IS_FILE(nullptr, "TMP_AS1", "PROFILE"));
  EXPECT_FALSE(IS_FILE(nullptr, "NO_HAY"));
  const std::string source = PATH + "BASES\\CUEN_LIB.DBF", copy = PATH + "TEMP\\COPIA.DBF";
  // The answer is 0 for a copy made, 3 when the source is missing and 1 when the target folder is.
  // The last two have to stay distinct, as they tell the caller which side failed.
  EXPECT_EQ(COPY_BFILE(source, copy), 0);
  EXPECT_EQ(fs::file_size(copy), fs::file_size(source));
  EXPECT_EQ(COPY_BFILE(PATH + "NO_HAY.DBF", copy), 3);
  EXPECT_EQ(COPY_BFILE(source, PATH + "NO_HAY\\COPIA.DBF"), 1);
  fs::remove(copy);
}

TEST_F(TablesTest, EmptySharedTableEmptiesTheFileUseOpensOrNothingWhileHeld) {
  auto add_row = [] {
    TableRef t = USE(nullptr, "TEST");
    ADD_NEW_REC(t);
    t->FieldPut("DUMMY", xb::Value("X"));
    UNLOCK_NEW_REC(t);
    KILLTABLA(t);
  };
  // This count goes through USE and follows the sub-base set in XDBACCESS, whereas rows_of reads
  // the file in BASES whatever the sub-base is. The second case needs both views.
  auto rows_use_sees = [] {
    TableRef t = USE(nullptr, "TEST");
    const std::uint32_t n = t->LastRec();
    KILLTABLA(t);
    return n;
  };
  const fs::path sub = fs::path(PATH) / "BASES" / "SUB2";
  fs::create_directories(sub);
  fs::copy_file(fs::path(PATH) / "BASES" / "TEST.DBF", sub / "TEST.DBF", fs::copy_options::overwrite_existing);
  struct Case {
    const char* name;
    const char* sub_base;
    bool held;
    bool emptied;
  };
  const Case cases[] = {
      {"the table of BASES", "", false, true},
      {"the user's sub-base copy, the shared one kept", "SUB2", false, true},
      {"held by another program: left as it is", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XDBACCESS[1] = xb::Value(c.sub_base);
    // Every round gets a row of its own, since the round before may have left the table empty, and
    // emptying an empty table would show nothing.
    add_row();
    const unsigned shared_before = rows_of("TEST");
    ASSERT_GT(rows_use_sees(), 0u);
    std::string release;
    if (c.held) {
      release = data_test::hold_table_elsewhere(PATH + "BASES\\TEST.DBF");
      ASSERT_FALSE(release.empty());
    }
    const int area = data::workspace().current_area();
    EXPECT_EQ(data::empty_shared_table("TEST"), c.emptied);
    // The table is opened and closed inside the call, which must not move the caller's current
    // area.
    EXPECT_EQ(data::workspace().current_area(), area);
    if (c.held) {
      // Let go before the rows are counted, because USE would wait for a table that is still held.
      std::ofstream(release) << "go";
      EXPECT_EQ(data_test::wait_helper(), 0);
    }
    EXPECT_EQ(rows_use_sees() == 0, c.emptied);
    if (c.sub_base[0] != 0) {
      EXPECT_EQ(rows_of("TEST"), shared_before) << "the shared table was touched";
    }
    EXPECT_TRUE(XFILES_AREA.empty());
    EXPECT_TRUE(messages_->messages().empty());
  }
}

TEST_F(TablesTest, RecordValuesCopiedOutAndBack) {
  TableRef t = USE(nullptr, "TMP_AS1.DBF");
  ADD_NEW_REC(t);
  t->FieldPut("CUENTA_CON", xb::Value("10102"));
  t->FieldPut("DEBITO", xb::Value(125.5));
  t->FieldPut("MONEDA", xb::Value("01"));
  ADD_NEW_REC(t);  // a second, blank row
  t->GoTo(1);
  // The array needs one place for each field and is indexed by FieldPos, both counting from 1.
  xb::Value values = xb::Value::new_array(std::size_t(t->FCount()));
  // COPY_REC1 and COPY_REC2 are given no table: they work on the current record of the current
  // area, which USE made this one. That is why the GoTo before each call decides the row read or
  // written.
  COPY_REC1(values);
  struct Field {
    const char* name;
    // Text is read back at the full width of the field, blanks included, and exact_equal does not
    // overlook them: 10102 comes back with ten blanks after it.
    xb::Value read, written;
  } fields[] = {
      {"CUENTA_CON", xb::Value("10102          "), xb::Value("20101          ")},
      {"DEBITO", xb::Value(125.5), xb::Value(0)},
      {"CREDITO", xb::Value(0), xb::Value(77.25)},
      {"MONEDA", xb::Value("01"), xb::Value("02")},
  };
  for (auto& f : fields) {
    SCOPED_TRACE(f.name);
    const int n = t->FieldPos(f.name);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(xb::exact_equal(values[std::size_t(n)], f.read)) << xb::to_display(values[std::size_t(n)]);
    values[std::size_t(n)] = f.written;
  }
  t->GoTo(2);
  // The values go into the second, blank row, so each one found there must have come from the
  // array.
  COPY_REC2(values);
  for (auto& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(xb::exact_equal(t->FieldGet(f.name), f.written)) << xb::to_display(t->FieldGet(f.name));
  }
  t->GoTo(1);
  EXPECT_EQ(t->FieldGet("CUENTA_CON").text(), "10102          ") << "the source row changed";
  KILLTABLA(t);
}

// A template with a memo field: LOG_ROLL's files copied into PROFILE\ as MEMOS.
TEST_F(TablesTest, TemporaryCopyWithAMemoLeavesNoFiles) {
  const fs::path profile = fs::path(PATH) / "PROFILE";
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    fs::copy_file(fs::path(PATH) / "BASES" / (std::string("LOG_ROLL") + ext),
                  profile / (std::string("MEMOS") + ext), fs::copy_options::overwrite_existing);
  }
  TableRef t = USE(nullptr, "MEMOS.DBF");
  const fs::path temp = fs::path(PATH) / "TEMP";
  const std::string base = t->Name.substr(0, t->Name.find('.'));
  ADD_NEW_REC(t);
  // The line break inside the text has to survive the way through the memo file unchanged.
  t->FieldPut("MOTIVO", xb::Value("una nota\r\nde dos lineas"));
  t->Commit();
  EXPECT_EQ(t->FieldGet("MOTIVO").text(), "una nota\r\nde dos lineas");
  // Seen while open, the three files prove that the check after the close is about files that did
  // exist.
  for (const std::string& f : {t->Name, base + ".FPT", base + ".CDX"}) {
    EXPECT_TRUE(fs::exists(temp / f)) << f << " while open";
  }
  KILLTABLA(t);
  for (const std::string& f : {base + ".CHK", base + ".FPT", base + ".CDX"}) {
    EXPECT_FALSE(fs::exists(temp / f)) << f << " left behind";
  }
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) fs::remove(profile / (std::string("MEMOS") + ext));
}

}  // namespace

namespace {

TEST_F(TablesTest, OpenRefusedInsideATransactionWarnsThenEndsTheSequence) {
  // Another program holds the table exclusively.
  const std::string release = data_test::hold_table_elsewhere(PATH + "BASES\\TEST.DBF");
  ASSERT_FALSE(release.empty());
  bool interrupted = false;
  // Outside a transaction this USE would wait for the table. Inside one, waiting would keep the
  // transaction's locks from other users, so a single warning is followed by a Break.
  ASSERT_TRUE(START_TRANSACTION());
  try {
    USE(nullptr, "TEST");
  } catch (const xb::Break&) {
    interrupted = true;
  }
  // The Break only leaves the sequence; the transaction is still open and has to be rolled back by
  // whoever started it.
  ROLLBACK_TRANSACTION();
  std::ofstream(release) << "go";
  EXPECT_EQ(data_test::wait_helper(), 0);
  EXPECT_TRUE(interrupted);
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].text, "No se puede abrir archivo: " + PATH + "BASES\\TEST.DBF");
  EXPECT_EQ(messages_->messages()[0].title, "Alerta");
  EXPECT_TRUE(XFILES_AREA.empty());
}

TEST_F(TablesTest, TableOutsideTheServedPathIsAnErrorNotAnEndlessRetry) {
  testsupport::TempDir served;
  // The server answers for a folder other than PATH, so the table exists but lies outside what is
  // served. Waiting cannot change that, hence an xb::Error for the caller and no warning.
  ASSERT_TRUE(tableserver::server_loaded(served.str()));
  DEF_RDD = "ADSCDX";
  try {
    USE(nullptr, "TEST");
    FAIL() << "opened outside the served path";
  } catch (const xb::Error& e) {
    EXPECT_EQ(e.sub_code, tableserver::table_not_served);
  }
  EXPECT_TRUE(messages_->messages().empty());
  // A failed opening must leave no entry behind, or the list would name an area without a table.
  EXPECT_TRUE(XFILES_AREA.empty());
}

}  // namespace
