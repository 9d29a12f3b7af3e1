// The bank-book movement form on the demo company, driven by messages: a deposit posted with the
// voucher question and the form cleared, the refusals that write nothing, the pending save, the
// stored movements opened read-only or for a change, the reconciliation's posting, the leave
// question, the next number and the rate fields.
#include "app/bankbook/movement_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/data/company.h"
#include "core/data/serials.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace {

using bankbook::LIB_BAN;
using bankbook::MovementMode;

// SetUp hands these names to DemoCompany. Whatever table the helpers below open by name, such as
// the nine in written() or CONCEPT5 in SetUp, has its name here.
std::vector<std::string> form_tables() {
  return {"NEGOCIOS", "F_CHEQUE", "ENTIDA",   "CUEN_LIB", "HECHOPOR", "CONCEPT5", "LIGAS",    "DET_LIGA",
          "CUENTAS",  "PARTIDAS", "DET_PAR2", "FLUJOS",   "DET_CC",   "PENC_LI",  "PDET_LI",  "PDET_LI2",
          "ENC_LIB",  "DET_LIB",  "DET_LIB2", "DET_LIB3", "DET_LIB4", "MES_LIB4", "ENC_AS",   "DET_AS",
          "DET_AS2",  "CLAS_CON", "T_CAMBIO", "MONEDAS",  "SERIALES", "BAD_SRLS", "LOG_ROLL", "SALDOS",
          "DET_PRES", "FAC_PRES", "DET_PRE3", "ENC_PRES", "F_INV",    "DET_AS4",  "TMP_AS1",  "PREDET_P"};
}

// Rows of a table as texts, every field.
std::vector<std::string> rows_of(const std::string& table) {
  // The table is opened afresh for each call and released at the end of the scope, so a snapshot
  // does not disturb the record the form's own tables stand on.
  data::ScopedTable t(USE(nullptr, table));
  dbf::Table& e = t->table();
  // Order 0 is the natural record order. Two snapshots of the same table therefore line up row by
  // row, whatever index the table would otherwise follow.
  e.set_order(0);
  std::vector<std::string> out;
  for (e.go_top(); !e.eof(); e.skip(1)) {
    // A deleted row met on the walk stays in the list with a "*" in front. Marking a row as
    // deleted thus changes the snapshot but not its size, which the row counts in the tests rely
    // on.
    std::string row = e.deleted() ? "*" : "";
    // Field numbers start at 1. Values are trimmed, so padding does not count: fields holding "DP
    // " and "BNCR " give "|DP|BNCR".
    for (int i = 1; i <= t->FCount(); ++i) row += "|" + xb::alltrim(xb::transform(e.get(t->FieldName(i)), ""));
    out.push_back(row);
  }
  return out;
}

// The record and a field of the last live row of `table`.
std::pair<std::uint32_t, std::string> last_row(const std::string& table, const char* field) {
  data::ScopedTable t(USE(nullptr, table));
  dbf::Table& e = t->table();
  e.set_order(0);
  // Record numbers start at 1, so a 0 tells the caller that the table has no live row.
  std::pair<std::uint32_t, std::string> out{0, ""};
  // Each live row overwrites the one before, so the highest live record number wins. That is the
  // row just written as long as new rows are appended at the end.
  for (e.go_top(); !e.eof(); e.skip(1))
    if (!e.deleted()) out = {e.recno(), xb::alltrim(e.get(field).text_or(""))};
  return out;
}

// A plain window standing for the list or the reconciliation that opens the form; it notes
// the messages the form sends it.
std::vector<UINT>& parent_messages() {
  // A window procedure is a plain function without access to the fixture, so the notes live in a
  // static vector. It outlasts a single test, which is why SetUp clears it.
  static std::vector<UINT> m;
  return m;
}
LRESULT CALLBACK parent_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Only these two messages are noted. Activation, enabling and painting messages stay out, so a
  // test can compare the whole vector with what it expects.
  if (msg == bankbook::kMsgListRefresh || msg == bankbook::kMsgReconciliationPosted) parent_messages().push_back(msg);
  return DefWindowProcA(h, msg, w, l);
}

// Tests open the form with open(), drive it with type(), press() and fill(), and read the result
// from the tables and the controls. Message boxes end in boxes_ and are answered with answer_;
// vouchers end in printed_. Once the form may have closed, tests ask about form_window_ with
// IsWindow instead of using form_.
class MovementFormTest : public uitest::FrameTest {
 public:
  void SetUp() override {
    uitest::FrameTest::SetUp();
    folder_ = std::make_unique<testsupport::DemoCompany>(form_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    // DP and TR are the concepts these tests type, so only their rows are changed.
    for (const char* code : {"DP", "TR"}) {
      set_field("CONCEPT5", "CONCEPTO", code, "R_INICIO", xb::Value(9999));
      set_field("CONCEPT5", "CONCEPTO", code, "R_FINAL", xb::Value(9999));
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = parent_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MOVFORMPARENT";
    // The class stays registered for the life of the process. From the second test on this call
    // fails because the name is taken, and the result is ignored since the first registration
    // still serves.
    RegisterClassA(&wc);
    // The window is created without WS_VISIBLE and stays hidden. Its enabled state, which the
    // tests look at, works all the same.
    parent_ = CreateWindowExA(0, "MOVFORMPARENT", "Lista", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              wc.hInstance, nullptr);
    parent_messages().clear();
  }
  // The order matters: the form goes first, while the parent that it notifies still exists, and
  // the drain delivers what it posted. Tables are closed before folder_ is released, because
  // Windows does not delete a file that is still open.
  void TearDown() override {
    if (IsWindow(form_window_)) DestroyWindow(form_window_);
    drain();
    if (IsWindow(parent_)) DestroyWindow(parent_);
    ui::forget_closed_windows();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }
  // Writes `value` into each row whose trimmed key equals `key`; the loop does not stop at the
  // first match. When no row matches, nothing is written and no failure is raised.
  static void set_field(const std::string& table, const std::string& key_field, const std::string& key,
                        const std::string& field, const xb::Value& value) {
    data::ScopedTable t(USE(nullptr, table));
    dbf::Table& e = t->table();
    // Natural order keeps the walk steady: under an index, writing a field that belongs to the key
    // could move the row and make the loop skip or repeat others.
    e.set_order(0);
    for (e.go_top(); !e.eof(); e.skip(1)) {
      if (xb::alltrim(e.get(key_field).text_or("")) != key) continue;
      // The record is locked before the write, and the commit comes before the unlock, so the
      // value is written out by the time another handle can lock the row.
      e.rlock(e.recno());
      e.put(field, value);
      e.commit();
      e.unlock(e.recno());
    }
  }
  // The condition is never true, so messages are pumped for the full 30 ms. This lets posted
  // messages arrive before a test checks their effect.
  void drain() { testsupport::pump_until([] { return false; }, std::chrono::milliseconds(30)); }
  // Opens the form over `parent`, or over the frame when none is given. The window handle is kept
  // apart from the pointer so that closing can be checked later. The form may close itself during
  // the drain, for example when its stored row is gone, so a non-null result alone does not prove
  // that the window is still there.
  LIB_BAN* open(HWND parent = nullptr, bankbook::MovementFormOptions o = {}) {
    form_ = ui::open_kept_window<LIB_BAN>(bankbook::kMovementDialog, {}, parent ? parent : frame_.hwnd, "DEMO", o);
    form_window_ = form_ ? form_->hwnd : nullptr;
    if (form_) {
      // Stands in for the voucher's printing: the company and the record numbers are noted.
      form_->set_voucher([this](HWND, const std::string& company, const std::vector<std::uint32_t>& records) {
        printed_.push_back({company, records});
      });
    }
    drain();
    return form_;
  }
  HWND item(int id) const { return GetDlgItem(form_window_, id); }
  std::string text(int id) const { return masters::item_text(form_window_, id); }
  // IsWindowEnabled returns FALSE for a null handle as well, so a control that does not exist
  // reads as disabled. Tests that care about existence compare item() with nullptr.
  bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
  // A field typed and left with Enter.
  void type(int id, const std::string& t) {
    // Enter in a dialog reaches the form as an IDOK command that names no field, so the focus has
    // to be on the field before the command is sent.
    SetWindowTextA(item(id), t.c_str());
    SetFocus(item(id));
    SendMessageA(form_window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    drain();
  }
  // The command is sent, not posted: the handler, with any message box answered by the hook, has
  // finished when SendMessageA returns. The drain then covers what the handler posted.
  void press(int id) {
    SetFocus(item(id));
    SendMessageA(form_window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)));
    drain();
  }
  // The demo deposit: 100 000 colones over two income lines of 60 000 and 40 000.
  void fill(const std::string& concept_code = "DP", double amount = 100000) {
    type(LIB_BAN::kConcept, concept_code);
    SetWindowTextA(item(LIB_BAN::kDate), xb::dtoc(xb::make_date(2026, 12, 20)).c_str());
    type(LIB_BAN::kDocument, "DEP-2001");
    type(LIB_BAN::kBank, "BNCR");
    type(LIB_BAN::kAccount, "CC-200-001");
    // xb::str pads to 14 places on the left and alltrim removes the padding, so 100000 is typed as
    // "100000.00".
    type(LIB_BAN::kAmount, xb::alltrim(xb::str(amount, 14, 2)));
    type(LIB_BAN::kTypist, "01");
    SetWindowTextA(item(LIB_BAN::kDescription), "Depósito de eventos");
    dbf::Table& w = form_->work();
    // The credits do not depend on `amount`: 60000 + 40000 = 100000. Any other amount leaves the
    // sums different, and the posting is then refused.
    const std::pair<const char*, double> lines[] = {{"40101", 60000}, {"40101", 40000}};
    std::uint32_t rec = 1;
    for (const auto& [account, credit] : lines) {
      // Goes to records 1 and 2 of the work table, which must already exist, because nothing is
      // appended here.
      w.go_to(rec++);
      w.rlock(w.recno());
      w.put("CUENTA_CON", xb::Value(account));
      w.put("CREDITO", xb::Value(credit));
      w.put("FLUJO", xb::Value("OPE1"));
      w.put("MONEDA", xb::Value("01"));
      w.commit();
      w.unlock(w.recno());
    }
    // The rows were written straight into the table, past the grid's editing, so the lines have to
    // be counted again before the form is used.
    form_->lines().recount();
  }
  // Streamed into assertions, so that a failed posting shows the reason the form gave. Empty when
  // there was no message.
  std::string last_message() const {
    return messages_.messages().empty() ? "" : messages_.messages().back().text;
  }
  // Snapshot of the tables compared before and after a refusal. SERIALES is among them, so a
  // refused posting must leave its rows unchanged too.
  std::map<std::string, std::vector<std::string>> written() {
    std::map<std::string, std::vector<std::string>> out;
    for (const char* t : {"ENC_LIB", "DET_LIB", "DET_LIB3", "MES_LIB4", "PENC_LI", "PDET_LI", "CUEN_LIB", "ENC_AS",
                          "SERIALES"})
      out[t] = rows_of(t);
    return out;
  }
  // The index key has parts of constant width, so "BNCR" gets 11 blanks and "CC-200-001" gets 5 to
  // reach 15 each. The seek is checked with EXPECT because an ASSERT needs a function returning
  // void.
  double balance() {
    data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
    EXPECT_TRUE(accounts->table().seek(
        xb::Value(data::company_key("DEMO") + xb::padr("BNCR", 15) + xb::padr("CC-200-001", 15))));
    return accounts->table().get("SALDO").number_or(0);
  }
  // Looks for the exact text among the boxes since boxes_ was last cleared, not just in the latest
  // one.
  bool asked(const std::string& question) const {
    return std::any_of(boxes_.begin(), boxes_.end(), [&](const uitest::Box& b) { return b.text == question; });
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  HWND parent_ = nullptr;
  LIB_BAN* form_ = nullptr;
  HWND form_window_ = nullptr;
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> printed_;
  // Reply given to each message box. A test that changes it sets it back to IDOK, so that boxes
  // shown later are accepted.
  int answer_ = IDOK;
  std::vector<uitest::Box> boxes_;
  // Declared last on purpose of lifetime: boxes_ and answer_ exist before the hook is installed,
  // and the hook is removed before they are destroyed. With it in place no real box opens, so the
  // test does not stop in a modal loop.
  ui::ScopedMessageBoxHook answering_{[this](HWND owner, const std::string& t, const std::string& title, UINT type) {
    boxes_.push_back(uitest::Box{owner, t, title, type});
    return answer_;
  }};
};

TEST_F(MovementFormTest, DepositPostsOffersTheVoucherAndClearsTheForm) {
  const struct {
    const char* name;
    std::function<void(MovementFormTest&)> post;
    int answer;  // to the voucher question
    bool printed;
  } cases[] = {
      {"F12 in the amount field, voucher printed",
       [](MovementFormTest& t) {
         SendMessageA(t.item(LIB_BAN::kAmount), WM_KEYDOWN, VK_F12, 1);
         t.drain();
       },
       IDOK, true},
      {"the button, no voucher", [](MovementFormTest& t) { t.press(LIB_BAN::kProcess); }, IDCANCEL, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(open(), nullptr);
    fill();
    // Taken anew in each pass, because the second deposit is posted on top of the first one's row
    // and balance.
    const std::size_t posted = rows_of("ENC_LIB").size();
    const double before = balance();
    boxes_.clear();
    printed_.clear();
    answer_ = c.answer;
    c.post(*this);
    // Set back before the checks, so that a box shown while the window closes is not cancelled.
    answer_ = IDOK;
    ASSERT_EQ(rows_of("ENC_LIB").size(), posted + 1) << last_message();
    EXPECT_DOUBLE_EQ(balance(), before + 100000);
    EXPECT_TRUE(asked(bankbook::kPrintQuestion));
    // The voucher has to receive exactly the record that the posting just added, so its number is
    // read from the table and compared below.
    const auto [record, document] = last_row("ENC_LIB", "DOCUMENTO");
    EXPECT_EQ(document, "DEP-2001");
    if (c.printed) {
      ASSERT_EQ(printed_.size(), 1u);
      EXPECT_EQ(printed_[0].first, "DEMO");
      EXPECT_EQ(printed_[0].second, std::vector<std::uint32_t>{record});
    } else {
      EXPECT_TRUE(printed_.empty());
    }
    EXPECT_EQ(text(LIB_BAN::kAmount), "0.00");
    for (int id : {LIB_BAN::kConcept, LIB_BAN::kDocument, LIB_BAN::kTypist, LIB_BAN::kDescription})
      EXPECT_EQ(text(id), "") << id;
    EXPECT_EQ(text(LIB_BAN::kBank), "BNCR") << "bank and account stay";
    EXPECT_EQ(text(LIB_BAN::kAccount), "CC-200-001");
    // The form shows the new balance without reopening. With 1942000 before, the text would be
    // "2,042,000.00"; alltrim drops the blanks with which the picture fills the unused places.
    EXPECT_EQ(text(LIB_BAN::kBalance), xb::alltrim(xb::transform(xb::Value(before + 100000), "999,999,999.99")));
    EXPECT_EQ(text(LIB_BAN::kCredit), "0.00");
    // Clearing the form leaves the work table with its 1000 rows, ready for the lines of the next
    // movement.
    EXPECT_EQ(form_->work().record_count(), 1000u);
    EXPECT_EQ(GetFocus(), item(LIB_BAN::kConcept));
    DestroyWindow(form_window_);
    drain();
  }
}

TEST_F(MovementFormTest, RefusalsLeaveTablesAndFormAsTheyWere) {
  struct Case {
    const char* name;
    // Runs after fill(), so each case differs from a valid deposit in one respect.
    std::function<void(MovementFormTest&)> change;
    std::string message;
    int focus;  // 0: not looked at
  } cases[] = {
      {"no concept",
       [](MovementFormTest& t) {
         // The concept has an edit field and a combo. Both are emptied, the combo with index -1,
         // which removes its selection, so neither still holds a concept.
         SetWindowTextA(t.item(LIB_BAN::kConcept), "");
         SendMessageA(t.item(LIB_BAN::kConceptCombo), CB_SETCURSEL, WPARAM(-1), 0);
       },
       "Verifique el código del Concepto", LIB_BAN::kConcept},
      {"no typist", [](MovementFormTest& t) { t.type(LIB_BAN::kTypist, "99"); },
       "Verifique el código del Campo Hecho por", LIB_BAN::kTypist},
      {"no document", [](MovementFormTest& t) { SetWindowTextA(t.item(LIB_BAN::kDocument), ""); },
       "Falta definir el # de documento", 0},
      {"a cent short", [](MovementFormTest& t) { t.type(LIB_BAN::kAmount, "99999.99"); },
       bankbook::kMovementSumsDiffer, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(open(), nullptr);
    fill();
    c.change(*this);
    const auto before = written();
    const std::string amount = text(LIB_BAN::kAmount), document = text(LIB_BAN::kDocument);
    // Counted after the change, because typing a wrong code may already bring a message of its
    // own. The message at index `shown` is then the first one caused by the button.
    const std::size_t shown = messages_.messages().size();
    press(LIB_BAN::kProcess);
    ASSERT_GT(messages_.messages().size(), shown);
    EXPECT_EQ(messages_.messages()[shown].text, c.message);
    if (c.focus) {
      EXPECT_EQ(GetFocus(), item(c.focus));
    }
    EXPECT_EQ(written(), before);
    EXPECT_EQ(text(LIB_BAN::kAmount), amount) << "the form stays as it was";
    EXPECT_EQ(text(LIB_BAN::kDocument), document);
    // boxes_ is not cleared between the passes, so this covers the earlier cases as well.
    EXPECT_FALSE(asked(bankbook::kPrintQuestion));
    DestroyWindow(form_window_);
    drain();
  }
}

TEST_F(MovementFormTest, PendingSaveKeepsTheMovementPending) {
  ASSERT_NE(open(), nullptr);
  fill();
  // Both tables are counted, since the save must add a row to PENC_LI and leave ENC_LIB alone.
  const std::size_t pending = rows_of("PENC_LI").size(), posted = rows_of("ENC_LIB").size();
  const double before = balance();
  press(LIB_BAN::kPending);
  EXPECT_EQ(rows_of("PENC_LI").size(), pending + 1) << last_message();
  EXPECT_EQ(rows_of("ENC_LIB").size(), posted);
  EXPECT_DOUBLE_EQ(balance(), before) << "a pending movement moves no balance";
  EXPECT_EQ(last_row("PENC_LI", "DOCUMENTO").second, "DEP-2001");
  EXPECT_EQ(text(LIB_BAN::kAmount), "0.00");
  EXPECT_TRUE(IsWindow(form_window_)) << "a new movement's form stays open";
}

TEST_F(MovementFormTest, StoredMovementsOpenInTheirModes) {
  // A pending movement saved by the form itself.
  ASSERT_NE(open(), nullptr);
  fill();
  press(LIB_BAN::kPending);
  // Record number and movement number are both needed to open the movement again: they become
  // n_rec and pend_mov below.
  const auto [pending_rec, pending_number] = last_row("PENC_LI", "MOVIMIENTO");
  ASSERT_NE(pending_rec, 0u) << last_message();
  DestroyWindow(form_window_);
  drain();
  const struct {
    const char* name;
    MovementMode mode;
    std::uint32_t rec;
    std::string number, title, amount, line_account;
    bool pending_button, process_button, enabled;
  } cases[] = {
      {"a posted movement, read-only", MovementMode::View, 1, "LB000001", "Movimiento Bancario Histórico",
       "2,500,000.00", "40101", false, false, false},
      {"a pending movement", MovementMode::Pending, pending_rec, pending_number, "Movimiento Bancario Pendiente ",
       "100,000.00", "40101", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    parent_messages().clear();
    bankbook::MovementFormOptions o;
    o.mode = c.mode;
    o.pend_mov = c.number;
    o.n_rec = c.rec;
    ASSERT_NE(open(parent_, o), nullptr);
    char title[64] = {};
    GetWindowTextA(form_window_, title, sizeof title);
    // The comparison is exact, including the blank at the end of the pending title.
    EXPECT_EQ(std::string(title), c.title);
    EXPECT_EQ(text(LIB_BAN::kNumber), c.number);
    EXPECT_EQ(text(LIB_BAN::kAmount), c.amount);
    EXPECT_EQ(text(LIB_BAN::kBank), "BNCR");
    EXPECT_EQ(text(LIB_BAN::kAccount), "CC-200-001");
    EXPECT_EQ(text(LIB_BAN::kConcept), "DP");
    // The buttons are tested for existence, not for being enabled: the read-only form has neither,
    // and the pending one has the pending button but no process button.
    EXPECT_EQ(item(LIB_BAN::kPending) != nullptr, c.pending_button);
    EXPECT_EQ(item(LIB_BAN::kProcess) != nullptr, c.process_button);
    EXPECT_EQ(enabled(LIB_BAN::kAmount), c.enabled);
    EXPECT_EQ(enabled(LIB_BAN::kDescription), c.enabled);
    form_->work().go_to(1);
    EXPECT_EQ(xb::alltrim(form_->work().get("CUENTA_CON").text_or("")), c.line_account);
    EXPECT_NE(text(LIB_BAN::kCredit), "0.00") << "the lines' totals";
    EXPECT_FALSE(IsWindowEnabled(parent_)) << "the list that opened it waits";
    // The timer's message leaves the shown number alone.
    PostMessageA(form_window_, bankbook::kMsgNextMovement, 0, 0);
    drain();
    EXPECT_EQ(text(LIB_BAN::kNumber), c.number);
    DestroyWindow(form_window_);
    drain();
    EXPECT_TRUE(IsWindowEnabled(parent_));
    // Closing sends one refresh, even from the read-only form where nothing was changed.
    EXPECT_EQ(parent_messages(), std::vector<UINT>{bankbook::kMsgListRefresh});
  }
  // A row that is gone.
  bankbook::MovementFormOptions gone;
  gone.mode = MovementMode::Pending;
  gone.pend_mov = "PLB099";
  gone.n_rec = 99;
  // Earlier steps may have left boxes in the vector, so only a growing count shows that this
  // opening complained.
  const std::size_t shown = boxes_.size();
  // The returned pointer is not used: the form may have closed before open() comes back.
  open(parent_, gone);
  drain();
  ASSERT_GT(boxes_.size(), shown);
  EXPECT_EQ(boxes_.back().text, "Error cargando cheque Pendiente");
  EXPECT_FALSE(IsWindow(form_window_)) << "the form closed";
}

TEST_F(MovementFormTest, ChangedPendingMovementIsSavedAndTheFormCloses) {
  ASSERT_NE(open(), nullptr);
  fill();
  press(LIB_BAN::kPending);
  const auto [rec, number] = last_row("PENC_LI", "MOVIMIENTO");
  ASSERT_NE(rec, 0u) << last_message();
  DestroyWindow(form_window_);
  drain();
  parent_messages().clear();
  bankbook::MovementFormOptions o;
  o.mode = MovementMode::Pending;
  o.pend_mov = number;
  o.n_rec = rec;
  ASSERT_NE(open(parent_, o), nullptr);
  // Counted after the first save. rows_of also lists deleted rows, so replacing the movement by
  // deleting and appending would show up as one row more.
  const std::size_t pending = rows_of("PENC_LI").size();
  SetWindowTextA(item(LIB_BAN::kDescription), "Depósito corregido");
  press(LIB_BAN::kPending);
  EXPECT_EQ(rows_of("PENC_LI").size(), pending) << "changed in place; " << last_message();
  data::ScopedTable t(USE(nullptr, "PENC_LI"));
  // Goes to the original record number, which shows that the change landed in that same row.
  t->table().go_to(rec);
  EXPECT_EQ(xb::rtrim(t->table().get("DESCRIP").text_or("")), "Depósito corregido");
  EXPECT_FALSE(IsWindow(form_window_)) << "mode 2 closes after its save";
  EXPECT_EQ(parent_messages(), std::vector<UINT>{bankbook::kMsgListRefresh});
}

TEST_F(MovementFormTest, ReconciliationPostsForItsAccountAndCloses) {
  bankbook::MovementFormOptions o;
  o.conciliar = true;
  o.banco = "BNCR";
  o.cuenta = "CC-200-001";
  o.fecha = xb::make_date(2026, 12, 2);
  ASSERT_NE(open(parent_, o), nullptr);
  EXPECT_EQ(text(LIB_BAN::kBank), "BNCR");
  EXPECT_EQ(text(LIB_BAN::kAccount), "CC-200-001");
  EXPECT_EQ(text(LIB_BAN::kDate), xb::dtoc(xb::make_date(2026, 12, 2)));
  for (int id : {LIB_BAN::kBank, LIB_BAN::kBankCombo, LIB_BAN::kAccount, LIB_BAN::kAccountCombo})
    EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(LIB_BAN::kDate));
  EXPECT_EQ(GetFocus(), item(LIB_BAN::kDate));
  EXPECT_EQ(item(LIB_BAN::kPending), nullptr) << "the reconciliation only posts";
  type(LIB_BAN::kConcept, "DP");
  type(LIB_BAN::kDocument, "DEP-2002");
  type(LIB_BAN::kAmount, "100000");
  type(LIB_BAN::kTypist, "01");
  SetWindowTextA(item(LIB_BAN::kDate), xb::dtoc(xb::make_date(2026, 12, 2)).c_str());
  dbf::Table& w = form_->work();
  for (std::uint32_t rec : {1u, 2u}) {
    w.go_to(rec);
    w.rlock(rec);
    w.put("CUENTA_CON", xb::Value("40101"));
    // Two lines of 50000 make up the 100000 typed as the amount.
    w.put("CREDITO", xb::Value(50000.0));
    w.put("FLUJO", xb::Value("OPE1"));
    w.put("MONEDA", xb::Value("01"));
    w.commit();
    w.unlock(rec);
  }
  form_->lines().recount();
  const std::size_t posted = rows_of("ENC_LIB").size();
  press(LIB_BAN::kProcess);
  ASSERT_EQ(rows_of("ENC_LIB").size(), posted + 1) << last_message();
  EXPECT_EQ(last_row("ENC_LIB", "DOCUMENTO").second, "DEP-2002");
  EXPECT_TRUE(asked(bankbook::kPrintQuestion));
  EXPECT_FALSE(IsWindow(form_window_)) << "the form closes after its posting";
  // The reconciliation gets its own message and no list refresh beside it.
  EXPECT_EQ(parent_messages(), std::vector<UINT>{bankbook::kMsgReconciliationPosted});
}

TEST_F(MovementFormTest, EscAndSalirAskBeforeLeaving) {
  const struct {
    const char* name;
    int answer;
    bool open_after;
  } cases[] = {{"Cancel", IDCANCEL, true}, {"OK", IDOK, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(open(), nullptr);
    HWND h = form_window_;
    answer_ = c.answer;
    boxes_.clear();
    press(LIB_BAN::kLeave);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, bankbook::kMovementLeaveQuestion);
    EXPECT_EQ(boxes_.back().title, "Advertencia");
    EXPECT_EQ(IsWindow(h) != FALSE, c.open_after);
    // After Cancel the form is still open. DestroyWindow removes it without WM_CLOSE, so the leave
    // question is not put again.
    if (IsWindow(h)) DestroyWindow(h);
    drain();
    answer_ = IDOK;
  }
}

TEST_F(MovementFormTest, TimerShowsTheNextMovementNumber) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(GetFocus(), item(LIB_BAN::kConcept)) << "a new movement starts at its concept";
  // The tick itself posts the message that refreshes the number.
  SendMessageA(form_window_, WM_TIMER, bankbook::kMovementTimer, 0);
  drain();
  EXPECT_EQ(text(LIB_BAN::kNumber), "") << "no account chosen yet";
  type(LIB_BAN::kBank, "BNCR");
  type(LIB_BAN::kAccount, "CC-200-001");
  SendMessageA(form_window_, WM_TIMER, bankbook::kMovementTimer, 0);
  // The handler posts another message to refresh the number, so the test pumps until the text
  // appears, for at most five seconds.
  ASSERT_TRUE(testsupport::pump_until([&] { return !text(LIB_BAN::kNumber).empty(); }, std::chrono::seconds(5)));
  EXPECT_EQ(text(LIB_BAN::kNumber), xb::alltrim(GET_CURRENTSERIAL(nullptr, "DEMO", "LIB-BN")));
}

TEST_F(MovementFormTest, RateFieldsFollowTheConceptAndTheAccountsCurrency) {
  const struct {
    const char* name;
    std::string concept_code, bank, account;
    bool open;           // "T.C.:" to type
    std::string shown;   // what it shows; "*" any rate of the day
    // Where the focus lands when the account is left. With TR it is the rate field if the rate is
    // to be typed and kRate2 if not; in the DP case it is the concept.
    int focus_after_account;
  } cases[] = {
      {"the accounting currency: the current rate", "TR", "BNCR", "CC-200-001", false, "1.00", LIB_BAN::kRate2},
      {"another currency, the concept reads no rate", "DP", "BCR", "CD-300-045", false, "*", LIB_BAN::kConcept},
      {"another currency, the concept reads it", "TR", "BCR", "CD-300-045", true, "", LIB_BAN::kRate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(open(), nullptr);
    type(LIB_BAN::kConcept, c.concept_code);
    type(LIB_BAN::kBank, c.bank);
    type(LIB_BAN::kAccount, c.account);
    EXPECT_EQ(enabled(LIB_BAN::kRate), c.open);
    if (c.shown == "*") {
      EXPECT_FALSE(text(LIB_BAN::kRate).empty());
    } else {
      EXPECT_EQ(text(LIB_BAN::kRate), c.shown);
    }
    EXPECT_EQ(GetFocus(), item(c.focus_after_account));
    DestroyWindow(form_window_);
    drain();
  }
}

// The account picker the lines opened goes with the form.
TEST_F(MovementFormTest, ClosingTheFormClosesItsAccountPicker) {
  ASSERT_NE(open(), nullptr);
  type(LIB_BAN::kBank, "BNCR");
  type(LIB_BAN::kAccount, "CC-200-001");
  // Row 0 is the first line; enter() acts on the current cell, so row and column are set before
  // it.
  form_->grid().SatzNr(0);
  form_->grid().set_cell_column(1);
  drain();
  SetFocus(form_->grid().hWnd());
  form_->lines().enter();
  drain();
  // The handle is taken while the form still exists, because the lines cannot be asked once the
  // window is destroyed.
  const HWND picker = form_->lines().account_picker();
  ASSERT_NE(picker, nullptr);
  DestroyWindow(form_window_);
  drain();
  EXPECT_FALSE(IsWindow(picker));
}

// The form on the demo deposit, written as a picture to look at after a run.
TEST_F(MovementFormTest, PictureOfTheForm) {
  // The whole form on the screen, on top: what lies off it or under another window is not taken.
  SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_SHOWWINDOW);
  ASSERT_NE(open(), nullptr);
  fill();
  // fill() wrote the lines past the grid, so it has to read them again before it is painted.
  form_->grid().REFRESHALL();
  SetWindowPos(form_window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // RDW_UPDATENOW paints before the call returns, and RDW_ALLCHILDREN includes the controls, so
  // the picture does not catch a half-drawn form.
  RedrawWindow(form_window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  drain();
  // Placed under the directory the test runs in. A folder left by an earlier run is no error for
  // create_directories, and the file name does not change between runs.
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "LIB_BAN.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(form_window_, file));
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  std::cout << "picture: " << file.string() << "\n";
}

}  // namespace
