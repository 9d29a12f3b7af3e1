// The recode service: one transaction for the whole change, a row held elsewhere undoing it all,
// the codes already given, one progress line per step.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/masters/cascades.h"
#include "app/masters/recode.h"
#include "core/data/locks.h"
#include "core/data/tables.h"
#include "tests/app/masters/masters_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/win_test.h"

namespace {

using masters_test::kCompany;
using masters_test::kOtherCompany;
using masters_test::MastersTest;
using masters_test::add;
using masters_test::deleted;
using masters_test::field;

// Runs whole recodes on the test tables and reads the fields back. A second process holds a row
// where a test needs another workstation.
class RecodeTest : public MastersTest {};

// The currency row's own write, as the currency window makes it inside the run.
std::function<void()> rename_currency(std::uint32_t recno, const std::string& code) {
  // The number and the code are captured by value, because the function runs later, inside
  // `RUN_RECODE`, when the arguments are gone.
  return [recno, code] {
    data::ScopedTable monedas(USE(nullptr, "MONEDAS", "MONEDAS"));
    monedas->table().go_to(recno);
    // The row is locked before the write. Being declared after the table, the lock is also
    // released before the table is closed.
    const data::RecordLock lock(monedas);
    monedas->table().put("CODIGO", xb::Value(code));
  };
}

TEST_F(RecodeTest, ARowHeldElsewhereUndoesEveryTable) {
  const std::uint32_t currency = add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", "02"}});
  const std::uint32_t cheque = add("ENC_CHEQ", {{"NEGOCIO", kCompany}, {"MONEDA", "02"}});
  const std::uint32_t pair = add("DET_MON", {{"NEGOCIO", kCompany}, {"MONEDA_1", "01"}, {"MONEDA_2", "02"}});
  add("T_CAMBIO", {{"NEGOCIO", kCompany}, {"MONEDA1", "01"}, {"MONEDA2", "02"}});
  // The second of two rates with the same codes is the one held. A run can therefore have changed
  // the first rate of the very same table before it fails.
  const std::uint32_t held = add("T_CAMBIO", {{"NEGOCIO", kCompany}, {"MONEDA1", "01"}, {"MONEDA2", "02"}});
  const std::uint32_t later = add("ENC_HLIB", {{"NEGOCIO", kCompany}, {"MONEDA", "02"}});

  const std::string held_file = folder_->str() + "held.txt";
  {
    // The child process locks the row and creates the file as its signal. Without the wait for
    // that file the recode could start before the lock is held and would succeed.
    testsupport::ChildProcess holder(testsupport::program_beside("dbf_worker"),
                                     {"holdlock", dbf("T_CAMBIO"), std::to_string(held), held_file});
    ASSERT_TRUE(testsupport::pump_until([&] { return std::filesystem::exists(held_file); }));

    EXPECT_FALSE(masters::RUN_RECODE({rename_currency(currency, "03"), masters::currency_recode(kCompany, "02", "03"), {}}));
    ASSERT_EQ(messages_->messages().size(), 1u);
    // The message names the table where the run got stuck, so the user can tell what the other
    // workstation is working on.
    EXPECT_EQ(messages_->messages()[0].text,
              std::string(masters::kRecodeLocked) + "T_CAMBIO" + masters::kRecodeUndone);
    // The currency row itself is checked too. Its write is the caller's own function, so it has to
    // take part in the same transaction as the tables of the recode.
    EXPECT_EQ(field("MONEDAS", currency, "CODIGO"), "02");
    EXPECT_EQ(field("ENC_CHEQ", cheque, "MONEDA"), "02");
    EXPECT_EQ(field("DET_MON", pair, "MONEDA_2"), "02");
    EXPECT_EQ(field("T_CAMBIO", held, "MONEDA2"), "02");
    EXPECT_EQ(field("ENC_HLIB", later, "MONEDA"), "02");
  }  // the other workstation lets go

  // The same call succeeds once the row is free, so the failed run left neither a half-done change
  // nor a lock that would block a second attempt.
  EXPECT_TRUE(masters::RUN_RECODE({rename_currency(currency, "03"), masters::currency_recode(kCompany, "02", "03"), {}}));
  EXPECT_EQ(field("MONEDAS", currency, "CODIGO"), "03");
  EXPECT_EQ(field("ENC_CHEQ", cheque, "MONEDA"), "03");
  EXPECT_EQ(field("T_CAMBIO", held, "MONEDA2"), "03");
  EXPECT_EQ(field("ENC_HLIB", later, "MONEDA"), "03");
  // No lock of the run is left behind.
  EXPECT_FALSE(data::ScopedTable(USE(nullptr, "T_CAMBIO"))->table().is_locked(held));
}

TEST_F(RecodeTest, CodeTakenByAnotherRowOfTheCompany) {
  const std::uint32_t b1 = add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "B1"}});
  const std::uint32_t b10 = add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "B10"}});
  add("ENTIDA", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "B2"}});
  struct Case {
    const char* code;
    // The record that may keep the code, 0 for none. With B1 the answer is "taken" for 0 and
    // "free" for b1; with B10 and b1 it is "taken", because another record holds it.
    std::uint32_t except;
    bool taken;
  } const cases[] = {
      {"B", 0, false},    // a shorter code of the same start is another code
      {"B1", 0, true},
      {"B1", b1, false},  // the row being edited keeps its own code
      {"B10", b1, true},  // renamed onto another bank
      {"B10", b10, false},
      {"B2", 0, false},   // another company's code
  };
  data::ScopedTable entida(USE(nullptr, "ENTIDA", "ENTIDA"));
  // The table is put on a known record so that the loop can check that the question leaves the
  // cursor there. A caller in the middle of an edit would otherwise write to another row.
  entida->table().go_to(b10);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " except " + std::to_string(c.except));
    EXPECT_EQ(masters::code_taken(entida->table(), "ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", c.code}}, c.except),
              c.taken);
    EXPECT_EQ(entida->table().recno(), b10);
  }
}

TEST_F(RecodeTest, OneProgressLinePerStep) {
  std::vector<std::string> lines;
  // The caller's own write may be null, and no rows were added for the flow. The lines come all
  // the same, so they follow the steps and not the number of rows changed.
  ASSERT_TRUE(masters::RUN_RECODE(
      {nullptr, masters::flow_recode(kCompany, "0001", "0002"), [&](const std::string& l) { lines.push_back(l); }}));
  EXPECT_EQ(lines, (std::vector<std::string>{"Recodificando Detalle CXP...", "Recodificando Detalle Libro Entida...",
                                             "Recodificando Detalle Cheques..."}));
}

}  // namespace
