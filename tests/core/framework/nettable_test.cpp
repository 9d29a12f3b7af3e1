/*
 * Exercises opening, registering, checking and closing tables through fw::QZ_NETTABLE and the free
 * functions around it. Tables are made in the fixture's folder and mostly opened through the open
 * helper, which turns error boxes off so that a failure shows in lOK and cError. With boxes on, a
 * failure throws xb::Break, and a thread hook answers the questions asked on the way. Open counts
 * are kept under the upper-cased path, and work areas and settings are shared state, so loops over
 * cases close what they opened before the next one.
 */
#include "core/framework/nettable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/tables.h"
#include "core/framework/index_rebuild.h"
#include "core/framework/inifiles.h"
#include "platform/dbf/workarea.h"
#include "platform/tableserver/client.h"
#include "platform/xbase/error.h"
#include "platform/xbase/error_context.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "platform/win32/windows.h"
#include "tests/core/framework/table_fixture.h"
#include "tests/core/framework/test_frame.h"

namespace {

class NetTableTest : public fwtest::TableFixture {
 protected:
  // A table NAME C(10), NUM N(5) with n records, a structural index on NAME.
  std::string make_table(const std::string& file, int n, bool with_index = true) {
    make_rows(file, n, [](dbf::Table& t, int i) {
      t.put("NAME", "N" + std::to_string(i));
      t.put("NUM", i);
    });
    if (with_index) add_tag(file, "NAME", "NAME");
    return path(file);
  }
  // The options come by value, so switching the boxes off leaves the caller's copy alone. The
  // reference returned need not be the object made here: for a path already open, Init answers the
  // registered one.
  fw::NetTableRef open(const std::string& path, fw::NetTableOptions o = {}) {
    o.show_error_box = false;
    return std::make_shared<fw::QZ_NETTABLE>()->Init(path, o);
  }
};

TEST_F(NetTableTest, ConvertArgs) {
  struct Case {
    const char* name;
    std::vector<xb::Value> args;
    const char* text;
  };
  // Whole numbers print bare while 2.5 gets two decimals. An empty list gives the word for none,
  // not empty braces.
  const Case cases[] = {
      {"mixed", {"a", 1, true, xb::Value()}, "{ a, 1, .T., NIL }"},
      {"none", {}, "<none>"},
      {"false and a decimal", {false, 2.5}, "{ .F., 2.50 }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fw::CONVERTARGS(c.args), c.text);
  }
}

TEST_F(NetTableTest, IfEmpty) {
  EXPECT_EQ(fw::IFEMPTY(""), "<none>");
  // Blanks alone count as empty; otherwise they are trimmed from both ends.
  EXPECT_EQ(fw::IFEMPTY("   "), "<none>");
  EXPECT_EQ(fw::IFEMPTY(xb::Value()), "<none>");
  EXPECT_EQ(fw::IFEMPTY("  DBUSEAREA "), "DBUSEAREA");
}

TEST_F(NetTableTest, ShortFileNames) {
  struct Case {
    const char* path;
    const char* dos;
    const char* open;
  };
  // In the DOS form a folder loses its blanks, and if it is still longer than eight characters it
  // keeps six plus ~1: ProgramFiles gives Progra~1, MyData stays whole. The open form cuts at
  // eight instead, giving ProgramF. The file name itself keeps its blank there, so Langer
  // Dateiname becomes "Langer D", eight characters.
  const Case cases[] = {
      {"C:\\Program Files\\My Data\\kunden.dbf", "C:\\Progra~1\\MyData\\kunden.dbf", "C:\\ProgramF\\MyData\\kunden.dbf"},
      {"C:\\A\\Langer Dateiname.dbf", "C:\\A\\Langer~1.dbf", "C:\\A\\Langer D.dbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fw::MAKEDOSFILENAME(c.path), c.dos);
    EXPECT_EQ(fw::MAKEOPENFILENAME(c.path), c.open);
  }
}

TEST_F(NetTableTest, AliasFromFileName) {
  const std::string other = make_table("KUNDEN.DBF", 1);
  dbf::OpenOptions o;
  o.alias = "KUNDEN";
  // Keeps the alias KUNDEN in use, so that the second case below has to find another.
  const int area = data::workspace().use(other, o);
  struct Case {
    const char* file;
    const char* alias;
  };
  // KUNDEN is taken, so its last letter moves on by one, from N to O. A leading digit is turned
  // into a letter (1 gives B), the tilde into 1 and a blank into an underscore.
  const Case cases[] = {
      {"C:\\DATA\\1KUNDEN.DBF", "BKUNDEN"},
      {"D:\\OTHER\\KUNDEN.DBF", "KUNDEO"},
      {"C:\\PROGRA~1.DBF", "PROGRA11"},
      {"C:\\MIS DATOS.DBF", "MIS_DATOS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(fw::nettable_alias(c.file), c.alias);
  }
  data::workspace().close(area);
}

TEST_F(NetTableTest, RegistryCountsOpens) {
  const std::string path = make_table("CUENTAS.DBF", 3);
  const std::string name = xb::upper(path);
  auto first = open(path);
  ASSERT_TRUE(first->lOK) << first->cError;
  auto second = open(path);
  EXPECT_EQ(second, first) << "a second open answers the registered object";
  EXPECT_EQ(fw::nettable_open_count(name), 2);
  EXPECT_EQ(data::workspace().current_area(), first->Area);
  // Axit answers null even while another open remains, so the result does not tell whether the
  // table was closed.
  EXPECT_EQ(first->Axit(), nullptr);
  EXPECT_EQ(fw::nettable_open_count(name), 1);
  EXPECT_NE(data::workspace().table(first->Area), nullptr) << "one reference left keeps it open";
  // The number is saved first because the last Axit sets Area back to 0.
  const int area = first->Area;
  first->Axit();
  EXPECT_EQ(fw::nettable_open_count(name), 0);
  EXPECT_EQ(data::workspace().table(area), nullptr);
  EXPECT_EQ(first->Area, 0);

  struct Case {
    const char* name;
    bool force, keep_one;
    int after;
  };
  // Force takes the count from 3 to 0 in one call. Keep one goes from 3 to 2 to 1, and the third
  // call leaves it at 1.
  const Case cases[] = {{"force closes at once", true, false, 0}, {"keep one", false, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = open(path);
    // The returned references can be dropped, since the registry does the counting.
    open(path);
    open(path);
    ASSERT_EQ(fw::nettable_open_count(name), 3);
    t->Axit(c.force, c.keep_one);
    if (c.keep_one) {
      t->Axit(false, true);
      t->Axit(false, true);
    }
    EXPECT_EQ(fw::nettable_open_count(name), c.after);
    // Releases the open that keep one leaves behind, so the next case counts from zero again.
    // After a forced close it is a second call on a closed table.
    t->Axit(true);
  }
}

TEST_F(NetTableTest, NameWithoutExtensionAndAlias) {
  const std::string path = make_table("BANCOS.DBF", 1);
  // Cuts off the four characters of ".DBF"; Init has to add them again.
  auto t = open(path.substr(0, path.size() - 4));
  ASSERT_TRUE(t->lOK) << t->cError;
  EXPECT_EQ(t->Dateiname(), xb::upper(path));
  EXPECT_EQ(t->Alias, "BANCOS");
  EXPECT_EQ(t->RDD, "DBFCDX") << "a CDX beside the table chooses the compound driver";
}

TEST_F(NetTableTest, LookupKeepsTheCallersExactSetting) {
  const std::string path = make_table("EXACTO.DBF", 1);
  // Both values are tried because code that always put back the same one would pass with just one
  // of them.
  for (bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "exact on" : "exact off");
    xb::settings().exact = exact;
    auto t = open(path);
    ASSERT_TRUE(t->lOK);
    EXPECT_EQ(xb::settings().exact, exact);
    t->Axit();
    EXPECT_EQ(xb::settings().exact, exact);
  }
}

TEST_F(NetTableTest, MissingTable) {
  data::MessageRecorder boxes;
  auto t = open((dir_ / "NOHAY.DBF").string());
  EXPECT_FALSE(t->lOK);
  EXPECT_TRUE(boxes.messages().empty()) << "boxes off show nothing";
  // A failed open must not be counted, or a later open would be answered with it.
  EXPECT_EQ(fw::nettable_open_count(xb::upper((dir_ / "NOHAY.DBF").string())), 0);

  fw::NetTableOptions shown;
  // Init is called directly here because the open helper would switch the boxes off.
  auto u = std::make_shared<fw::QZ_NETTABLE>();
  EXPECT_THROW(u->Init((dir_ / "NOHAY.DBF").string(), shown), xb::Break) << "boxes on end the task";
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_NE(boxes.messages()[0].text.find("NOHAY.DBF"), std::string::npos);
}

TEST_F(NetTableTest, UnsupportedDriverIsRefused) {
  const std::string path = make_table("SININDEX.DBF", 1, false);
  struct Case {
    const char* name;
    std::string driver;
  };
  // An empty driver name leaves the choice to Init. The table was made without an index, so there
  // is no CDX to lead it to the compound driver.
  const Case cases[] = {{"no CDX beside: the single-order driver", ""}, {"named", "DBFNTX"}, {"memo file", "FLEXFILE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::NetTableOptions o;
    o.driver = c.driver;
    auto t = open(path, o);
    EXPECT_FALSE(t->lOK);
    EXPECT_NE(t->cError.find("nicht unterstützt"), std::string::npos) << t->cError;
    EXPECT_EQ(fw::nettable_open_count(xb::upper(path)), 0);
  }
  // The same table opens once DBFCDX is named, which shows that the refusals came from the driver
  // and not from the file.
  fw::NetTableOptions cdx;
  cdx.driver = "DBFCDX";
  EXPECT_TRUE(open(path, cdx)->lOK);
}

// With an application object a table without memo or index files beside opens with the
// application's default driver, the runtime's.
TEST_F(NetTableTest, BareTableOpensWithTheApplicationsDriver) {
  const std::string path = make_table("SININDEX.DBF", 1, false);
  fwtest::TestFrame frame("QZNETTABLEFRAME", "Tablas");
  ASSERT_TRUE(frame.ok);
  auto t = open(path);
  EXPECT_TRUE(t->lOK) << t->cError;
  EXPECT_EQ(t->RDD, "DBFCDX");
}

TEST_F(NetTableTest, ExclusiveOpenOfASharedTable) {
  const std::string path = make_table("COMPARTE.DBF", 1);
  auto shared = open(path);
  ASSERT_TRUE(shared->lOK);
  fw::NetTableOptions exclusive;
  exclusive.shared = false;
  // A registered shared object does not satisfy an exclusive request, so this is a separate
  // attempt that fails. The count of 1 below belongs to the first holder alone.
  auto t = open(path, exclusive);
  EXPECT_FALSE(t->lOK);
  EXPECT_NE(t, shared);
  EXPECT_EQ(fw::nettable_open_count(xb::upper(path)), 1);
}

// Answers the thread's Yes/No message boxes as a user's click would, in the order given (No
// once they run out), and keeps their texts; `before` runs before each answer. A thread hook
// sees each box as it is activated.
class BoxAnswers {
 public:
  BoxAnswers(std::vector<int> answers, std::function<void()> before)
      : answers_(std::move(answers)), before_(std::move(before)) {
    // A quit message still in the queue would close a message box before it could be answered.
    fwtest::drop_pending_quit();
    // The hook procedure is static and reaches the object through self_, so one instance at a time
    // can be served.
    self_ = this;
  }
  ~BoxAnswers() { self_ = nullptr; }
  BoxAnswers(const BoxAnswers&) = delete;
  BoxAnswers& operator=(const BoxAnswers&) = delete;

  std::vector<std::string> texts;

 private:
  static LRESULT CALLBACK proc(int code, WPARAM w, LPARAM l) {
    HWND box = reinterpret_cast<HWND>(w);
    // Looking for both a Yes and a No button leaves other windows alone. Inserting the handle
    // succeeds once per box, so a box that is activated again does not get a second answer.
    if (code == HCBT_ACTIVATE && self_ && GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO) &&
        self_->answered_.insert(box).second)
      self_->answer(box);
    return CallNextHookEx(nullptr, code, w, l);
  }
  void answer(HWND box) {
    char text[1024] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    texts.push_back(text);
    if (before_) before_();
    // The text of this box is already stored, so its answer sits at size minus one. With the
    // single answer IDYES the first box gets Yes; at the second, size 2 exceeds 1 and it gets No.
    const int id = texts.size() <= answers_.size() ? answers_[texts.size() - 1] : IDNO;
    // Posted, not sent, because the box is still being activated inside the hook. Its own message
    // loop takes the click afterwards.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
  }
  static inline BoxAnswers* self_ = nullptr;
  std::vector<int> answers_;
  std::function<void()> before_;
  std::set<HWND> answered_;
  // Declared last so that it is built after the members proc uses and destroyed before them.
  fwtest::ThreadHook hook_{WH_CBT, &proc};
};

TEST_F(NetTableTest, ShareQuestionWithBoxesOn) {
  const std::string path = make_table("COMPARTE.DBF", 1);
  struct Case {
    const char* name;
    int answer;
    bool other_closes;  // the shared holder lets go before the answer
    bool opens;
  };
  const Case cases[] = {
      {"No ends the task", IDNO, false, false},
      {"Yes while it is still held asks again", IDYES, false, false},
      {"Yes once it is free opens it", IDYES, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shared = open(path);
    ASSERT_TRUE(shared->lOK);
    BoxAnswers boxes({c.answer}, [&] {
      // Axit answers null, which empties shared, so a second box would not release the table
      // twice.
      if (c.other_closes && shared) shared = shared->Axit();
    });
    fw::NetTableOptions exclusive;
    exclusive.shared = false;
    auto t = std::make_shared<fw::QZ_NETTABLE>();
    fw::NetTableRef answer;
    if (c.opens) {
      answer = t->Init(path, exclusive);
      EXPECT_TRUE(answer->lOK);
      EXPECT_FALSE(answer->lShared);
      EXPECT_EQ(boxes.texts.size(), 1u);
    } else {
      EXPECT_THROW(t->Init(path, exclusive), xb::Break) << "boxes on end the task";
      EXPECT_FALSE(t->lOK);
      // Yes while the table is held leads to a second question, which gets the default No and ends
      // the task. A first No ends it after one box.
      EXPECT_EQ(boxes.texts.size(), c.answer == IDYES ? 2u : 1u);
    }
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_NE(boxes.texts[0].find(xb::upper(path)), std::string::npos) << boxes.texts[0];
    // The one open left is the shared holder's after a failure and the exclusive one after a
    // success.
    EXPECT_EQ(fw::nettable_open_count(xb::upper(path)), 1);
    // Clears the registry whichever way the case ended; a holder left over would change the next
    // case.
    fw::NETTABLECLOSEALLDBFS();
  }
}

// An NTX header: signature, version, first page, item size, key length and key.
std::string ntx_header(std::uint16_t signature, std::uint16_t version, std::uint32_t first_page,
                       std::uint16_t item_size, std::uint16_t key_length, const std::string& key) {
  // Whatever is not written below stays zero, including the byte after the key, which ends its
  // text.
  std::string h(fw::kNtxHeaderSize, '\0');
  auto put16 = [&](int at, std::uint16_t v) {
    // The low byte goes first, so 1024 (0x0400) is stored as 0x00, 0x04.
    h[std::size_t(at)] = char(v & 0xFF);
    h[std::size_t(at + 1)] = char(v >> 8);
  };
  put16(0, signature);
  put16(2, version);
  // The 32-bit page offset is written as two 16-bit halves, the low one first.
  put16(4, std::uint16_t(first_page & 0xFFFF));
  put16(6, std::uint16_t(first_page >> 16));
  put16(12, item_size);
  put16(14, key_length);
  // Replaces as many bytes as the key has, so the header keeps its size as long as the key fits
  // behind position 22.
  h.replace(22, key.size(), key);
  return h;
}

TEST_F(NetTableTest, NtxHeaderCheck) {
  const std::string path = make_table("CLIENTES.DBF", 2);
  auto t = open(path);
  ASSERT_TRUE(t->lOK);
  struct Case {
    const char* name;
    std::string header;
    const char* error;
  };
  // Apart from the short file, each bad header differs from the good one in a single field, so the
  // expected text shows which check refused it. With key length 10, an item size of 18 is accepted
  // and 17 is not. The good header gets past these checks and then fails on the driver.
  const Case cases[] = {
      {"too small", std::string(100, 'x'), "Datei zu klein"},
      {"signature", ntx_header(0, 1, 1024, 18, 10, "NAME"), "Kennzeichnungstyp falsch"},
      {"version", ntx_header(6, 0, 1024, 18, 10, "NAME"), "Versionsnummer"},
      {"first page", ntx_header(6, 1, 512, 18, 10, "NAME"), "Offset der ersten Indexseite nicht möglich"},
      {"item size", ntx_header(6, 1, 1024, 17, 10, "NAME"), "Schlüssellänge nicht möglich"},
      {"key not of the table", ntx_header(6, 1, 1024, 18, 10, "NOSUCHFIELD"), "NOSUCHFIELD"},
      {"a good header: the driver is not there", ntx_header(6, 1, 1024, 18, 10, "NAME"), "nicht unterstützt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir_ / "CLIENTES.NTX").string();
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // TestIndex reads them. Opening it also empties the file left by the previous case.
    std::ofstream(file, std::ios::binary) << c.header;
    EXPECT_FALSE(t->TestIndex(file));
    EXPECT_NE(t->cError.find(c.error), std::string::npos) << t->cError;
  }
  EXPECT_FALSE(t->TestIndex((dir_ / "NOHAY.NTX").string()));
  EXPECT_NE(t->cError.find("nicht öffnen"), std::string::npos) << t->cError;
}

TEST_F(NetTableTest, FailedIndexLeavesNothingRegistered) {
  const std::string path = make_table("MOVIMIEN.DBF", 2);
  const std::string ntx = (dir_ / "MOVIMIEN.NTX").string();
  // This is the header that passes the field checks in NtxHeaderCheck, so its contents are not
  // what makes the open fail.
  std::ofstream(ntx, std::ios::binary) << ntx_header(6, 1, 1024, 18, 10, "NAME");
  ASSERT_TRUE(tableserver::server_loaded(dir_.str()));
  fw::NetTableOptions o;
  o.driver = "ADS";
  o.indexes = {ntx};
  auto t = open(path, o);
  EXPECT_FALSE(t->lOK);
  EXPECT_EQ(fw::nettable_open_count(xb::upper(path)), 0);
  EXPECT_EQ(t->Area, 0);
  fw::NetTableOptions again;
  again.driver = "ADS";
  again.indexes = {ntx};
  // Had the failed object stayed registered, this Init would find the path and answer it as an
  // open table, without the index.
  auto u = open(path, again);
  EXPECT_FALSE(u->lOK) << "the next Init does not answer success without the index";
}

TEST_F(NetTableTest, FastSkipHidesDeletedRecords) {
  const std::string path = make_table("BORRADOS.DBF", 400, false);
  {
    // A separate workspace opens the table exclusively to delete the records, and closes it before
    // the shared open below.
    dbf::Workspace w;
    dbf::OpenOptions ex;
    ex.shared = false;
    const int area = w.use(path, ex);
    dbf::Table& t = *w.table(area);
    for (std::uint32_t r : {151u, 152u, 153u, 250u, 251u, 30u}) {
      t.go_to(r);
      t.delete_record();
    }
    t.commit();
    w.close(area);
  }
  fw::NetTableOptions cdx;
  cdx.driver = "DBFCDX";
  auto tbl = open(path, cdx);
  ASSERT_TRUE(tbl->lOK) << tbl->cError;
  // A successful open leaves its table in the current area, which is also where FASTSKIP moves.
  dbf::Table& t = data::workspace().current();
  struct Case {
    const char* name;
    std::uint32_t from;
    long n;
    std::uint32_t lands;
  };
  // A long skip goes by record number: 1 + 150 is 151, and past the deleted 151 to 153 it lands on
  // 154, without making up for the hidden 30. Backward, 400 - 150 is 250, and the search for a
  // visible record still runs forward, past 251 to 252. The short skip counts visible records, so
  // passing 30 costs one more and 51 becomes 52.
  const Case cases[] = {
      {"forward onto a deleted run", 1, 150, 154},
      {"backward onto a deleted one", 400, -150, 252},
      {"a short skip is a plain one", 1, 50, 52},  // 30 is hidden
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.go_to(c.from);
    fw::FASTSKIP(c.n);
    EXPECT_FALSE(t.deleted());
    EXPECT_EQ(t.recno(), c.lands);
    // The setting that hides deleted records must still be on after the skip.
    EXPECT_TRUE(xb::settings().deleted);
  }
}

TEST_F(NetTableTest, StandardDbfDir) {
  EXPECT_EQ(fw::GETCSTANDARDDBFDIR(1), "") << "empty registry";
  const std::string path = make_table("CHEQUES.DBF", 1);
  fw::NetTableOptions o;
  // One index is a bare name and the other a full path, to show both ways of answering below.
  o.indexes = {"CHEQUES1", "C:\\X\\Y.IDX"};
  o.driver = "DBFCDX";
  auto t = std::make_shared<fw::QZ_NETTABLE>();
  o.show_error_box = false;
  t = t->Init(path, o);
  ASSERT_TRUE(t->lOK) << t->cError;
  const std::string folder = xb::upper(dir_.str());
  struct Case {
    int index;
    std::string answer;
  };
  // Index 0 asks for the table's folder and 1 onward for the indexes. The bare name gets that
  // folder and the extension NTX, even under DBFCDX; the full path comes back as given.
  const Case cases[] = {{0, folder}, {1, folder + "CHEQUES1.NTX"}, {2, "C:\\X\\Y.IDX"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(fw::GETCSTANDARDDBFDIR(t->Area, c.index), c.answer);
  }
  EXPECT_EQ(fw::GETCSTANDARDDBFDIR(t->Area + 1), "");
  // The shared open has to go first, or the exclusive one would be refused.
  t->Axit();
  fw::NetTableOptions ex;
  ex.shared = false;
  auto e = open(path, ex);
  ASSERT_TRUE(e->lOK);
  EXPECT_EQ(fw::GETCSTANDARDDBFDIR(e->Area), "") << "open exclusively";
}

TEST_F(NetTableTest, IsRddCdx) {
  struct Case {
    const char* driver;
    bool cdx;
  };
  // Case does not matter, and ADS without the CDX ending does not count.
  const Case cases[] = {{"DBFCDX", true}, {"ADSCDX", true}, {"dbfcdx", true}, {"DBFNTX", false}, {"ADS", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    EXPECT_EQ(fw::ISRDDCDX(c.driver), c.cdx);
  }
  // 2 * 60 + 30 = 150.
  EXPECT_EQ(fw::TIMETOMIN("02:30"), 150);
}

// The call chain of a failed open: one line per call level from the caller outward, each as
// routine + "(" + line + ")": the routine that failed, then the steps open around it. The steps
// an error handled earlier passed are no call levels.
TEST_F(NetTableTest, CallChainListsTheCallLevels) {
  const std::string path = make_table("SININDEX.DBF", 1, false);
  struct Case {
    const char* name;
    bool earlier_error;  // an error passed a step of its own and was handled before the open
  };
  const Case cases[] = {{"the open steps", false}, {"after an error handled", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The location is taken on a line of its own and handed to the step, so the expected line
    // number follows the source when lines move.
    const std::source_location window_at = std::source_location::current();
    xb::ErrorContext window("Ventana ", "CHEQUES1", window_at);
    const std::source_location posting_at = std::source_location::current();
    xb::ErrorContext posting("Transacción ", "4", posting_at);
    if (c.earlier_error) {
      try {
        // The exception destroys this step on its way out, so its text must not turn up among the
        // levels.
        xb::ErrorContext table("Tabla ", "CUEN_LIB");
        throw std::runtime_error("fails");
      } catch (const std::runtime_error&) {
      }
    }
    fw::NetTableOptions o;
    o.driver = "DBFNTX";
    auto t = open(path, o);
    ASSERT_FALSE(t->lOK);
    const std::string head = "\r\n   Aufgerufen von: \r\nfw::QZ_NETTABLE::Init2(";
    const std::size_t at = t->cError.find(head);
    ASSERT_NE(at, std::string::npos) << t->cError;
    const std::string levels = t->cError.substr(at + head.size());
    // The line within Init2 is not fixed here, so everything up to the first closing bracket is
    // skipped. The rest must match exactly, the inner step before the outer one.
    EXPECT_EQ(levels.substr(levels.find(')') + 1),
              "\r\nTransacción 4(" + std::to_string(posting_at.line()) + ")\r\nVentana CHEQUES1(" +
                  std::to_string(window_at.line()) + ")");
  }
}

}  // namespace
