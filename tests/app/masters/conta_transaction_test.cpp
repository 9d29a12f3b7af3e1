// The journal-entry builder on the demo company's ledger tables.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/masters/conta_transaction.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"
#include "tests/app/masters/journal_fixture.h"
#include "tests/support/other_workstation.h"

namespace {

using journal_test::JournalTest;

// All builders of this suite post on this one day. That is what makes successive documents of one
// journal type meet on the same header.
const xb::Date kDay = xb::make_date(2026, 12, 5);

// A copy of one journal detail row, with the text trimmed so that the blanks of fixed-width fields
// do not enter the comparisons.
struct Line {
  std::string movimiento, cuenta, moneda, documento;
  double debito = 0, credito = 0, t_cambio2 = 0;
  int index_n = 0;
};

struct Header {
  std::string movimiento;
  int cierra = 0;
  // Empty on a header that has just been created and filled once a later document has reused it;
  // two tests below tell new from reused by it.
  xb::Date fecha_mod;
};

std::vector<Line> lines_of(const TableRef& det) {
  std::vector<Line> out;
  dbf::Table& t = det->table();
  // Order 0 is the order of the records themselves, so back() is the line written last and the
  // indexes follow the order of posting. The table is left at its end with no index order active;
  // callers that need a row must position it again.
  t.set_order(0);
  for (t.go_top(); !t.eof(); t.skip(1)) {
    out.push_back({xb::alltrim(t.get("MOVIMIENTO").text()), xb::alltrim(t.get("CUENTA").text()),
                   xb::alltrim(t.get("MONEDA").text()), xb::alltrim(t.get("DOCUMENTO").text()),
                   t.get("DEBITO").number(), t.get("CREDITO").number(),
                   t.get("T_CAMBIO2").number(), int(t.get("INDEX_N").number())});
  }
  return out;
}

std::vector<Header> headers_of(const TableRef& enc) {
  std::vector<Header> out;
  dbf::Table& t = enc->table();
  // Record order as in lines_of: element 0 is the oldest header.
  t.set_order(0);
  for (t.go_top(); !t.eof(); t.skip(1)) {
    out.push_back({xb::alltrim(t.get("MOVIMIENTO").text()), int(t.get("CIERRA").number()),
                   t.get("FECHA_MOD").date()});
  }
  return out;
}

// Every real posting on local tables runs inside a transaction; the builder must give the same
// entries both ways.
enum class Context { Outside, InsideTransaction };

const char* name_of(Context c) {
  return c == Context::Outside ? "outside a transaction" : "inside a transaction";
}

class ContaTransactionTest : public JournalTest {
 protected:
  // Day and document number are fixed, and the journal type is "07" unless a test gives another.
  // Each call makes a separate document.
  CONTA_TRANSACTION builder(const char* tipo = "07") {
    return CONTA_TRANSACTION(enc_as_, det_as_, det_as2_, negocios_, tipo, kDay, "DOC-1");
  }
  // Runs the posting in the context; inside a transaction it is committed afterwards.
  template <class F>
  void post(Context context, F&& posting) {
    // A failing ASSERT here leaves post alone, before the posting runs; the calling test goes on
    // to its own checks. A posting that throws skips the commit, so tests that expect an exception
    // handle the transaction themselves.
    if (context == Context::InsideTransaction) {
      ASSERT_TRUE(START_TRANSACTION(2, 7));
      ASSERT_EQ(XADSTRANS, 1);
    }
    posting();
    if (context == Context::InsideTransaction) {
      ASSERT_TRUE(END_TRANSACTION());
    }
  }
};

struct SignCase {
  double debit, credit;
  bool written;
  double debit_after, credit_after;
};

TEST_F(ContaTransactionTest, SignRuleAndRounding) {
  // A negative amount moves to the other side: a debit of -5 becomes a credit of 5, and 10 with a
  // credit of -5 becomes a debit of 15. Rounding to two decimals turns 0.004 into nothing, so no
  // line is written, and 12.345 into 12.35.
  const SignCase cases[] = {
      {-5, 0, true, 0, 5},
      {10, -5, true, 15, 0},
      {0.004, 0, false, 0, 0},
      {12.345, 0, true, 12.35, 0},
  };
  for (const Context context : {Context::Outside, Context::InsideTransaction}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << name_of(context) << ": " << c.debit << " / " << c.credit);
      // The tables are not reset between these cases, so the lines are counted before each posting
      // and the newest one is read from the back.
      const auto before = lines_of(det_as_).size();
      std::optional<int> index;
      post(context, [&] {
        // The builder is created and closed inside the posting, so that everything it writes falls
        // within the transaction when there is one.
        auto entry = builder();
        index = entry.PROC_DET1("50101", c.debit, c.credit, "01", 1, "linea");
        entry.CLOSE_TRANSACTION();
      });
      const auto lines = lines_of(det_as_);
      ASSERT_EQ(lines.size(), before + (c.written ? 1 : 0));
      // PROC_DET1 returns an index for a line it wrote and no value when the amount rounded to
      // zero.
      EXPECT_EQ(index.has_value(), c.written);
      if (c.written) {
        EXPECT_DOUBLE_EQ(lines.back().debito, c.debit_after);
        EXPECT_DOUBLE_EQ(lines.back().credito, c.credit_after);
        EXPECT_EQ(lines.back().documento, "DOC-1");
      }
    }
  }
}

struct ClosingCase {
  const char* name;
  std::vector<std::pair<double, double>> lines;  // debit, credit, in the order written
  double last_debit, last_credit;                // the last line after closing
  // Expected state of the entry after closing: 1 for balanced, small differences included, 0 for
  // unbalanced.
  int cierra;
};

TEST_F(ContaTransactionTest, ClosingAbsorbsSmallDifferencesInTheLastLine) {
  // The difference is debits less credits. A last credit grows by it and a last debit shrinks by
  // it: 100.15 against 100.00 leaves 0.15, so the credit becomes 100.15. Differences of 0.15 and
  // 0.19 are absorbed, 0.20 is not. A debit of 0.05 less 0.15 would be -0.10 and is therefore
  // stored as a credit of 0.10; a debit of 0.15 less 0.15 stays as a line with zeros on both
  // sides.
  const ClosingCase cases[] = {
      {"credit line absorbs 0.15", {{100.15, 0}, {0, 100.00}}, 0, 100.15, 1},
      {"debit line absorbs 0.15", {{0, 100.00}, {60, 0}, {40.15, 0}}, 40.00, 0, 1},
      {"credits higher by 0.19", {{100, 0}, {0, 100.19}}, 0, 100.00, 1},
      {"0.20 is unbalanced", {{100.20, 0}, {0, 100.00}}, 0, 100.00, 0},
      {"balanced", {{55.5, 0}, {0, 55.5}}, 0, 55.5, 1},
      // A last line smaller than the difference changes side instead of going negative.
      {"debit 0.05 absorbs 0.15", {{100, 0}, {0, 99.90}, {0.05, 0}}, 0, 0.10, 1},
      {"credit 0.05 absorbs -0.15", {{0, 100}, {99.90, 0}, {0, 0.05}}, 0.10, 0, 1},
      {"debit 0.15 absorbs 0.15", {{100, 0}, {0, 100}, {0.15, 0}}, 0, 0, 1},
  };
  for (const Context context : {Context::Outside, Context::InsideTransaction}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name_of(context)) + ": " + c.name);
      // Each case needs fresh tables. Otherwise its document would join the header of the previous
      // case, and an unbalanced one would keep the header at 0 for all that follow. The last SetUp
      // is undone by the test framework as usual.
      TearDown();
      SetUp();
      // A value that closing does not give in any case, so a posting that did not run cannot pass.
      int cierra = -1;
      post(context, [&] {
        auto entry = builder();
        for (const auto& [debit, credit] : c.lines) {
          entry.PROC_DET1("50101", debit, credit, "01", 1, "x");
        }
        entry.CLOSE_TRANSACTION();
        // Read while the builder is still alive; the same state is then compared with the one
        // stored in the header.
        cierra = entry.cierra();
      });
      const auto lines = lines_of(det_as_);
      // Absorbing a difference changes the last line and adds none.
      ASSERT_EQ(lines.size(), c.lines.size());
      EXPECT_DOUBLE_EQ(lines.back().debito, c.last_debit);
      EXPECT_DOUBLE_EQ(lines.back().credito, c.last_credit);
      EXPECT_EQ(cierra, c.cierra);
      ASSERT_EQ(headers_of(enc_as_).size(), 1u);
      EXPECT_EQ(headers_of(enc_as_)[0].cierra, c.cierra);
    }
  }
}

// The open tables, record locks and deferred unlocks of the session after a posting.
struct Held {
  std::vector<OpenTableEntry> tables;
  std::vector<std::pair<int, std::uint32_t>> locks;  // area, record (0: the whole file)
  std::vector<DeferredUnlock> deferred;
  std::vector<FileBagEntry> parked;
  bool operator==(const Held&) const = default;
};

Held held_now() {
  // The session's lists are copied, so a snapshot keeps its contents while a posting opens, locks
  // and releases things after it.
  Held h{XFILES_AREA, {}, XA_RECORDS, XADSFILEBAG};
  for (const auto& e : XFILES_AREA) {
    const dbf::Table* t = data::workspace().table(e.area);
    // An area may be listed without a table open in it; it has no locks to collect.
    if (!t) continue;
    for (std::uint32_t r : t->locked_records()) h.locks.emplace_back(e.area, r);
    if (t->file_locked()) h.locks.emplace_back(e.area, 0);
  }
  return h;
}

// An amount that does not fit its field fails the write while the row is locked; the entry
// tables stay open with the posting window, and another workstation can lock the row after.
TEST_F(ContaTransactionTest, AWriteThatFailsLeavesNoRowLocked) {
  constexpr double kTooLarge = 1e15;       // beyond N 16,2
  // Thirteen digits, the point and two decimals fill the 16 characters of the field. Adding 0.15
  // gives 10000000000000.14, one character too many.
  constexpr double kLargest = 9999999999999.99;
  struct Case {
    const char* name;
    TableRef journal_table;  // the failed write's row is its current one
    std::function<void(CONTA_TRANSACTION&)> fail;
  } cases[] = {
      {"a journal line", det_as_, [](CONTA_TRANSACTION& e) { e.PROC_DET1("50101", kTooLarge, 0, "01", 1, "x"); }},
      {"an analysis split", det_as2_, [](CONTA_TRANSACTION& e) { e.PROC_DET2("01", "A1", kTooLarge, 0, 1); }},
      // The closing adds the difference of 0.15 to the last line, a credit already at the largest.
      {"the closing's last line", det_as_,
       [](CONTA_TRANSACTION& e) {
         e.PROC_DET1("50101", kLargest, 0, "01", 1, "x");
         e.PROC_DET1("50101", 0.15, 0, "01", 1, "x");
         e.PROC_DET1("50102", 0, kLargest, "01", 1, "x");
         e.CLOSE_TRANSACTION();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool failed = false;
    // The builder lives inside the try block, so it is already destroyed when the lock is tested.
    // The check covers the failed write and the clean-up during unwinding together.
    try {
      auto entry = builder();
      c.fail(entry);
    } catch (const xb::Error&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
    ASSERT_FALSE(c.journal_table->Eof());
    // The lock is tried from another workstation's side, on the very row where the write failed.
    // The table is still open here, so closing it cannot be what released the row.
    EXPECT_TRUE(testsupport::locks_elsewhere(c.journal_table->table().path(), c.journal_table->RecNo()))
        << "row " << c.journal_table->RecNo() << " of " << c.journal_table->Alias << " stayed locked";
  }
}

TEST_F(ContaTransactionTest, APostingLetsGoOfWhatItTookOnEveryPath) {
  struct Case {
    Context context;
    bool interrupted;
  } cases[] = {
      {Context::Outside, false},
      {Context::Outside, true},
      {Context::InsideTransaction, false},
      {Context::InsideTransaction, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.context)) + (c.interrupted ? ", interrupted" : ""));
    TearDown();
    SetUp();
    // Taken after SetUp, because the fixture's own open tables belong to the state that must be
    // found again.
    const Held before = held_now();
    const bool inside = c.context == Context::InsideTransaction;
    try {
      // The transaction is started here and not through post, since the interrupted case must
      // reach a rollback instead of the commit.
      if (inside) {
        ASSERT_TRUE(START_TRANSACTION(2, 7));
      }
      {
        auto entry = builder();
        // BN-DEB posts a debit of 250 and the next call a credit of 250, so an uninterrupted entry
        // balances with two lines.
        entry.PROC_LIGA("BN-DEB", 250, "01", 1, "x");
        entry.PROC_DET1("50101", 0, 250, "01", 1, "x");
        // Thrown before CLOSE_TRANSACTION, so the builder is destroyed with its entry unfinished.
        // Unwinding does this before the handler runs, hence before the rollback.
        if (c.interrupted) throw xb::Break();  // as a lock that waits too long does
        entry.CLOSE_TRANSACTION();
      }
      if (inside) {
        EXPECT_TRUE(END_TRANSACTION());
      }
    } catch (const xb::Break&) {
      if (inside) ROLLBACK_TRANSACTION();
    }
    const Held after = held_now();
    // Compared with the snapshot and not with empty lists, because the fixture keeps its tables
    // open throughout.
    EXPECT_EQ(after.tables, before.tables) << "a table stayed open";
    EXPECT_EQ(after.locks, before.locks) << "a lock stayed";
    EXPECT_TRUE(after.deferred.empty());
    EXPECT_TRUE(after.parked.empty());
    // A rollback takes back the header and both lines. Outside a transaction there is nothing to
    // undo them, so the interrupted posting leaves the same one header and two lines as a finished
    // one.
    if (inside && c.interrupted) {
      EXPECT_TRUE(headers_of(enc_as_).empty());
      EXPECT_TRUE(lines_of(det_as_).empty());
    } else {
      EXPECT_EQ(headers_of(enc_as_).size(), 1u);
      EXPECT_EQ(lines_of(det_as_).size(), 2u);
    }
  }
}

TEST_F(ContaTransactionTest, TwoCurrenciesBalanceEachOnItsOwn) {
  auto entry = builder();
  entry.PROC_DET1("10102", 1000.10, 0, "01", 1, "colones");
  entry.PROC_DET1("10103", 20.00, 0, "02", 510, "dolares");
  entry.PROC_DET1("20101", 0, 1000.00, "01", 1, "colones");
  entry.PROC_DET1("20102", 0, 19.50, "02", 510, "dolares");
  // One total per currency, in the order in which the currencies first appeared: "01", then "02".
  ASSERT_EQ(entry.totals().size(), 2u);
  EXPECT_EQ(entry.totals()[0].moneda, "01");
  entry.CLOSE_TRANSACTION();
  const auto lines = lines_of(det_as_);
  // The "01" lines differ by 1000.10 - 1000.00 = 0.10, which goes into the last line of that
  // currency although it is not the last of the entry. The "02" lines differ by 20.00 - 19.50 =
  // 0.50, too much to absorb, and this alone makes the whole entry unbalanced.
  EXPECT_DOUBLE_EQ(lines[2].credito, 1000.10);  // colones absorbed
  EXPECT_DOUBLE_EQ(lines[3].credito, 19.50);    // dollars left as written
  EXPECT_EQ(headers_of(enc_as_)[0].cierra, 0);
  // A later balanced document of the day does not set the shared header back to balanced.
  auto next = builder();
  next.PROC_DET1("10102", 5, 0, "01", 1, "x");
  next.PROC_DET1("20101", 0, 5, "01", 1, "x");
  next.CLOSE_TRANSACTION();
  ASSERT_EQ(headers_of(enc_as_).size(), 1u);
  EXPECT_EQ(headers_of(enc_as_)[0].cierra, 0);
}

TEST_F(ContaTransactionTest, OneOpenEntryPerDayUnlessEveryDocumentGetsItsOwn) {
  auto first = builder();
  first.PROC_DET1("10102", 1, 0, "01", 1, "x");
  first.CLOSE_TRANSACTION();
  auto second = builder();
  // The first document is already closed when the second starts, yet the second gets the same
  // number: closing a document does not close the day's header.
  EXPECT_EQ(second.GET_ASIENTO(), first.GET_ASIENTO());
  second.CLOSE_TRANSACTION();
  auto headers = headers_of(enc_as_);
  ASSERT_EQ(headers.size(), 1u);
  // The date was filled when the second document took over the header.
  EXPECT_FALSE(headers[0].fecha_mod.empty());

  // Another journal type or date opens its own entry.
  auto cheques = builder("04");
  EXPECT_NE(cheques.GET_ASIENTO(), first.GET_ASIENTO());
  EXPECT_EQ(cheques.GET_TIPO(), "04");
  cheques.CLOSE_TRANSACTION();

  // A header that the ledger closed is skipped.
  dbf::Table& enc = enc_as_->table();
  // In record order the top row is the header made first, the one of type "07" that the next
  // builder would otherwise reuse.
  enc.set_order(0);
  enc.go_top();
  data::workspace().select(enc_as_->Area);
  LOCK_FOR_MODIFY(enc_as_);
  enc.put("CERRADO", xb::Value(1));
  UNLOCK_FOR_MODIFY(enc_as_);
  auto after_close = builder();
  EXPECT_NE(after_close.GET_ASIENTO(), first.GET_ASIENTO());
  after_close.CLOSE_TRANSACTION();
  // The first "07", the "04", and the new "07" opened because the first was closed. A document
  // without lines still has its header.
  EXPECT_EQ(headers_of(enc_as_).size(), 3u);

  // With MAYORIZA at 1 a header is not shared even when day and type agree, so the two documents
  // below add two headers to the three.
  set_company("MAYORIZA", xb::Value(1));
  auto own1 = builder();
  own1.CLOSE_TRANSACTION();
  auto own2 = builder();
  own2.CLOSE_TRANSACTION();
  EXPECT_NE(own1.GET_ASIENTO(), after_close.GET_ASIENTO());
  EXPECT_NE(own1.GET_ASIENTO(), own2.GET_ASIENTO());
  EXPECT_EQ(headers_of(enc_as_).size(), 5u);
}

bool exists(const std::string& path) {
  // Asks for the name's attributes without opening the file, so the check does not get in the way
  // of the process that is writing it.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Another workstation opens the day's header inside its transaction and holds it. This posting
// finds that header and waits for its lock; once it has waited 5 s (its first busy message), the
// other workstation rolls back, which leaves the header deleted and blank. The posting must open
// a header of its own rather than write its lines under the vanished one.
TEST_F(ContaTransactionTest, AHeaderCancelledElsewhereIsNotReused) {
  // Two files serve as signals between the processes: `ready` says that the other workstation
  // holds its header, `go` tells it to cancel.
  const std::string ready = PATH + "TEMP\\other.ready", go = PATH + "TEMP\\other.go";
  // PATH ends with a backslash, which is dropped for the argument.
  ASSERT_TRUE(start_other_workstation({"header", PATH.substr(0, PATH.size() - 1), ready, go}));
  // A limit on the wait, so that a workstation that fails to start ends in a failed check and not
  // in a test that hangs.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!exists(ready) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(exists(ready)) << "the other workstation did not post";
  ASSERT_EQ(headers_of(enc_as_).size(), 1u) << "its header is not visible here";

  std::vector<data::Message> shown;
  std::string asiento;
  {
    // The sink is called from inside the posting while it waits for the lock. That is the one
    // moment at which the test can let the other side go on, as this thread is busy in the
    // builder.
    data::ScopedMessageSink sink([&](const data::Message& m) {
      shown.push_back(m);
      std::ofstream(go) << "go";  // the other workstation may cancel its document now
    });
    auto entry = builder();
    asiento = xb::alltrim(entry.GET_ASIENTO());
    entry.PROC_DET1("50101", 40, 0, "01", 1, "x");
    entry.PROC_DET1("20101", 0, 40, "01", 1, "x");
    entry.CLOSE_TRANSACTION();
  }
  // From here on the posting is over, so any further message counts as a failure.
  data::ScopedMessageSink no_more_messages([](const data::Message& m) { ADD_FAILURE() << m.text; });
  EXPECT_EQ(end_other_workstation(), 0);
  ASSERT_FALSE(shown.empty()) << "the header was not waited for";
  // rfind with position 0 tests whether the text starts with this phrase; what follows it is left
  // open.
  EXPECT_EQ(shown[0].text.rfind("El dato se encuentra bloqueado: ", 0), 0u) << shown[0].text;

  const auto headers = headers_of(enc_as_);
  // Only the new header is counted: the cancelled one is no longer visible, and the posting did
  // not bring it back.
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].movimiento, asiento);
  EXPECT_TRUE(headers[0].fecha_mod.empty()) << "a reused header, not a new one";
  const auto lines = lines_of(det_as_);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) EXPECT_EQ(l.movimiento, asiento) << l.cuenta;
}

TEST_F(ContaTransactionTest, OverrideTypeAndTypesOfTheJournalTable) {
  // A type outside the usual ones needs a row here that names its number series; without one the
  // entry gets no number, as the next test shows for "55".
  add_row("CLAS_CON", {{"NEGOCIO", xb::Value("DEMO")}, {"TIPO", xb::Value("12")},
                       {"SERIAL", xb::Value("AS01")}});
  // The last argument takes precedence over the type "09" given before it, so the entry is opened
  // as "12". The document number may be empty.
  CONTA_TRANSACTION entry(enc_as_, det_as_, det_as2_, negocios_, "09", kDay, "", "12");
  EXPECT_EQ(entry.GET_TIPO(), "12");
  EXPECT_FALSE(xb::alltrim(entry.GET_ASIENTO()).empty());
  entry.CLOSE_TRANSACTION();
  EXPECT_TRUE(messages_->messages().empty());
}

TEST_F(ContaTransactionTest, AnEntryWithoutNumberStopsThePosting) {
  const auto no_number = [&](const char* tipo) {
    SCOPED_TRACE(tipo);
    // The number is drawn in the constructor, so the exception comes before any line can be posted
    // and no header is left behind.
    EXPECT_THROW(builder(tipo), xb::Break);
    ASSERT_EQ(messages_->messages().size(), 1u);
    EXPECT_EQ(messages_->messages()[0].text, "Error de Transacción Contable: No Movimiento.");
    EXPECT_EQ(messages_->messages()[0].title, "Error");
    EXPECT_TRUE(headers_of(enc_as_).empty());
  };
  no_number("55");  // not defined in CLAS_CON
  // Starts the second case with an empty message list; the lambda expects exactly one message each
  // time.
  TearDown();
  SetUp();
  set_company("DIARIO7", xb::Value("NOSUCH"));  // a missing series
  no_number("07");
}

struct LinkCase {
  int tipo;
  bool invert;
  bool debit_side;
};

TEST_F(ContaTransactionTest, LinksPostToTheirSideAndSplitByPercentage) {
  // A link of TIPO 1 posts to the debit and one of TIPO 0 to the credit; `invert` swaps the side.
  // So 250 on TIPO 1 inverted is a credit, and on TIPO 0 inverted a debit.
  const LinkCase cases[] = {{1, false, true}, {1, true, false}, {0, false, false}, {0, true, true}};
  add_row("LIGAS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("GASTO-MANT")},
                    {"CUENTA", xb::Value("50101")}, {"TIPO", xb::Value(1)}});
  add_row("DET_LIGA", {{"NEGOCIO", xb::Value("DEMO")}, {"LIGA", xb::Value("GASTO-MANT")},
                       {"C_ANALIZA", xb::Value("CC")}, {"CODIGO", xb::Value("COCINA")},
                       {"PORCENT", xb::Value(60)}});
  add_row("DET_LIGA", {{"NEGOCIO", xb::Value("DEMO")}, {"LIGA", xb::Value("GASTO-MANT")},
                       {"C_ANALIZA", xb::Value("CC")}, {"CODIGO", xb::Value("LAVANDERIA")},
                       {"PORCENT", xb::Value(40)}});
  // A share of 0 percent, which must produce no split at all.
  add_row("DET_LIGA", {{"NEGOCIO", xb::Value("DEMO")}, {"LIGA", xb::Value("GASTO-MANT")},
                       {"C_ANALIZA", xb::Value("CC")}, {"CODIGO", xb::Value("NADA")},
                       {"PORCENT", xb::Value(0)}});
  // The demo's links: BN-DEB is TIPO 1, BN-CRED TIPO 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "TIPO " << c.tipo << " invert " << c.invert);
    auto entry = builder();
    entry.PROC_LIGA(c.tipo == 1 ? "BN-DEB" : "BN-CRED", 250, "01", 1, "x", c.invert);
    entry.CLOSE_TRANSACTION();
    // The cases add to the same tables, so the line of the current one is at the back.
    const auto line = lines_of(det_as_).back();
    EXPECT_EQ(line.cuenta, "10102");
    EXPECT_DOUBLE_EQ(line.debito, c.debit_side ? 250 : 0);
    EXPECT_DOUBLE_EQ(line.credito, c.debit_side ? 0 : 250);
  }

  // Splits are written when this setting is on. It is switched on after the loop, so the splits
  // read below belong to the one link that follows.
  set_company("LEE_C_ANA", xb::Value(1));
  auto entry = builder();
  // TIPO 1 inverted: the 100 goes to the credit, and its splits of 60 and 40 follow it to that
  // side.
  entry.PROC_LIGA("GASTO-MANT", 100, "01", 1, "mantenimiento", true);
  entry.PROC_LIGA("NO-EXISTE", 7.5, "01", 1, "sin liga", true);
  entry.CLOSE_TRANSACTION();
  const auto lines = lines_of(det_as_);
  // The line before the last, since the unknown link was posted after it. The two sides differ by
  // 92.50, too much for closing to change either amount.
  const Line& linked = lines[lines.size() - 2];
  EXPECT_EQ(linked.cuenta, "50101");
  EXPECT_DOUBLE_EQ(linked.credito, 100);
  EXPECT_EQ(lines.back().cuenta, "????");
  EXPECT_DOUBLE_EQ(lines.back().debito, 7.5);

  dbf::Table& splits = det_as2_->table();
  std::vector<std::pair<std::string, double>> seen;
  for (splits.go_top(); !splits.eof(); splits.skip(1)) {
    // A split finds its line by the entry number together with INDEX_N, so both must agree with
    // the linked line.
    EXPECT_EQ(int(splits.get("INDEX_N").number()), linked.index_n);
    EXPECT_EQ(xb::alltrim(splits.get("MOVIMIENTO").text()), linked.movimiento);
    EXPECT_DOUBLE_EQ(splits.get("DEBITO").number(), 0);
    seen.emplace_back(xb::alltrim(splits.get("CODIGO").text()), splits.get("CREDITO").number());
  }
  const std::vector<std::pair<std::string, double>> expected = {{"COCINA", 60}, {"LAVANDERIA", 40}};
  EXPECT_EQ(seen, expected);
}

TEST_F(ContaTransactionTest, LineIndexesWithAndWithoutAnalysis) {
  set_company("LEE_C_ANA", xb::Value(1));
  auto first = builder();
  // With analysis on, lines are numbered 1, 2, 3 through the entry. An index argument of 0 asks
  // for an unnumbered line and uses up no number; another value, such as 7, is not taken over, and
  // the line gets the next number, 2.
  EXPECT_EQ(first.PROC_DET1("1", 1, 0, "01", 1, "x"), 1);
  EXPECT_EQ(first.PROC_DET1("2", 1, 0, "01", 1, "x", 0), 0);
  EXPECT_EQ(first.PROC_DET1("3", 0, 2, "01", 1, "x", 7), 2);
  first.CLOSE_TRANSACTION();
  auto second = builder();  // same header: counting goes on
  EXPECT_EQ(second.PROC_DET1("4", 1, 0, "01", 1, "x"), 3);
  second.CLOSE_TRANSACTION();

  set_company("LEE_C_ANA", xb::Value(0));
  auto plain = builder();
  // With analysis off the count is not kept: a line gets 1 even though the day's header already
  // has lines up to 3, and the next one gets 1 again. An argument of 0 still gives 0.
  EXPECT_EQ(plain.PROC_DET1("5", 1, 0, "01", 1, "x"), 1);
  EXPECT_EQ(plain.PROC_DET1("6", 0, 1, "01", 1, "x"), 1);
  EXPECT_EQ(plain.PROC_DET1("7", 0, 1, "01", 1, "x", 0), 0);
  plain.CLOSE_TRANSACTION();
}

TEST_F(ContaTransactionTest, SecondCurrencyRate) {
  auto entry = builder();
  // A line already in the second currency has a rate of 1 towards it, whatever its own rate of 510
  // says.
  entry.PROC_DET1("1", 1, 0, "02", 510, "dolares");
  entry.PROC_DET1("2", 510, 0, "01", 1, "colones");  // 02->01 is 510: the reciprocal
  // The last argument gives the second rate outright, and it replaces the one that would be looked
  // up.
  entry.PROC_DET1("3", 1, 0, "01", 1, "dado", -1, std::nullopt, "", "", "", 0.5);
  entry.CLOSE_TRANSACTION();
  // Without a second currency the rate is stored as 0.
  set_company("DOBLE_MON", xb::Value(0));
  auto single = builder();
  single.PROC_DET1("4", 1, 0, "02", 510, "dolares");
  single.CLOSE_TRANSACTION();
  const auto lines = lines_of(det_as_);
  EXPECT_DOUBLE_EQ(lines[0].t_cambio2, 1);
  // 1/510 is about 0.00196. The tight tolerance fails if the rate was rounded to four decimals on
  // its way into the row.
  EXPECT_NEAR(lines[1].t_cambio2, 1.0 / 510, 1e-12);  // kept whole, not 0.0020
  EXPECT_DOUBLE_EQ(lines[2].t_cambio2, 0.5);
  EXPECT_DOUBLE_EQ(lines[3].t_cambio2, 0);
}

}  // namespace
