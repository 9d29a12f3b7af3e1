// The cheque entry form on the demo company, driven by messages: the refusals, the issue with
// its clearing, the pending save, the leave question, the next number and the rate fields.
#include "app/cheques/cheque_entry.h"
#include "app/cheques/cheque_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/data/company.h"
#include "core/data/locks.h"
#include "core/data/serials.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"
#include "tests/app/cheques/cheque_documents.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace {

using cheques::CHEQUES1;

// Works on a copy: cheque_tables returns a reference to one static list, and pushing onto that
// would change what its other callers get.
std::vector<std::string> entry_tables() {
  std::vector<std::string> t = cheque_test::cheque_tables();
  t.push_back("TMP_AS1");
  t.push_back("PREDET_P");
  // the approval of budget overruns
  for (const char* table : {"USR_REQ", "C_REMOTA", "C_REMOT2", "SOB_LOG", "TMP_CHK"}) t.push_back(table);
  return t;
}

// Rows of a table as texts, every field.
std::vector<std::string> rows_of(const std::string& table) {
  data::ScopedTable t(USE(nullptr, table));
  dbf::Table& e = t->table();
  // Order 0 is the natural record order, so the texts come by record number and two results can be
  // compared position by position.
  e.set_order(0);
  std::vector<std::string> out;
  for (e.go_top(); !e.eof(); e.skip(1)) {
    // A deleted row that the walk meets stays in the result with a leading asterisk, so a deletion
    // shows as a difference when two results are compared.
    std::string row = e.deleted() ? "*" : "";
    // Field numbers start at 1. The bar before each value keeps empty fields apart: "A" and blank
    // give "|A|", blank and "A" give "||A".
    for (int i = 1; i <= t->FCount(); ++i) row += "|" + xb::alltrim(xb::transform(e.get(t->FieldName(i)), ""));
    out.push_back(row);
  }
  return out;
}

// Gives each test its own demo company and drives the real form by window messages. open() sets
// form_ and form_window_, which the helpers then act on, so it comes before type, press and fill.
// Questions land in boxes_ and are answered with answer_, while plain messages are read from
// messages_ of the base fixture. A test that opens several forms destroys each one before opening
// the next.
class ChequeEntryTest : public uitest::FrameTest {
 public:
  void SetUp() override {
    // The base comes first because it provides the frame that open() uses as parent. The demo
    // company must be in use before the set_field calls below, since those open its tables by
    // name.
    uitest::FrameTest::SetUp();
    folder_ = std::make_unique<testsupport::DemoCompany>(entry_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    set_field("CONCEPT5", "CONCEPTO", "CH", "R_INICIO", xb::Value(9999));
    set_field("CONCEPT5", "CONCEPTO", "CH", "R_FINAL", xb::Value(9999));
    set_field("CONCEPT5", "CONCEPTO", "CH", "LEE_FECHA", xb::Value(1));
    // The voucher's printer dialog would wait for a person; the voucher is printed elsewhere.
    set_field("CUEN_LIB", "CUENTA", "CC-200-001", "PRINT_COMP", xb::Value(0));
  }
  void TearDown() override {
    // The order matters: the window goes first, while its tables are still there, then the
    // messages it left are handled, then the tables are closed, and last the folder object is
    // released. IsWindow is false for a null handle and for a form the test has already destroyed,
    // so both are skipped here.
    if (IsWindow(form_window_)) DestroyWindow(form_window_);
    drain();
    ui::forget_closed_windows();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }
  // Writes one field in every row whose trimmed key equals the given one, not just in the first.
  // When no row matches, nothing is written and nothing is reported, so a mistyped key shows only
  // in what the test expects later.
  static void set_field(const std::string& table, const std::string& key_field, const std::string& key,
                        const std::string& field, const xb::Value& value) {
    data::ScopedTable t(USE(nullptr, table));
    dbf::Table& e = t->table();
    e.set_order(0);
    for (e.go_top(); !e.eof(); e.skip(1)) {
      if (xb::alltrim(e.get(key_field).text_or("")) != key) continue;
      // The row is locked around the write because the tables are shared, and committed before the
      // lock is given back.
      e.rlock(e.recno());
      e.put(field, value);
      e.commit();
      e.unlock(e.recno());
    }
  }
  // The condition is never true, so the pump runs for its whole 30 ms and handles what was posted
  // meanwhile. Every helper that calls it costs that much time.
  void drain() { testsupport::pump_until([] { return false; }, std::chrono::milliseconds(30)); }
  // Stores the form and its window for the other helpers, both null if no form came back. The
  // drain may already close the form, as with a stored cheque whose row is gone, so a caller
  // expecting that checks form_window_ with IsWindow and leaves the pointer alone.
  CHEQUES1* open(cheques::Mode mode = cheques::Mode::New, std::uint32_t rec = 0, std::string number = "") {
    form_ = ui::open_kept_window<CHEQUES1>(cheques::kEntryDialog, {}, frame_.hwnd, "DEMO", mode, number, false, rec);
    form_window_ = form_ ? form_->hwnd : nullptr;
    drain();
    return form_;
  }
  HWND item(int id) const { return GetDlgItem(form_window_, id); }
  std::string text(int id) const { return masters::item_text(form_window_, id); }
  // A field typed and left with Enter.
  void type(int id, const std::string& t) {
    // Enter in a dialog arrives as the IDOK command and the form acts on the field that has the
    // focus, so the focus must be set before the command is sent.
    SetWindowTextA(item(id), t.c_str());
    SetFocus(item(id));
    SendMessageA(form_window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    drain();
  }
  void press(int id) {
    // Sends the form the command that a click on the button would send. SendMessage returns once
    // the form has handled it, so a modal window opened by the button is over before press
    // returns.
    SendMessageA(form_window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)));
    drain();
  }
  // The demo cheque: two lines of 100 000 and 50 000 on the colones account.
  void fill(double amount = 150000) {
    // The account is typed after its bank. The default amount equals the debits below, 100 000 +
    // 50 000 = 150 000; any other amount gives a cheque whose sums differ.
    type(CHEQUES1::kBank, "BNCR");
    type(CHEQUES1::kAccount, "CC-200-001");
    type(CHEQUES1::kSupplier, "P001");
    // str pads the number to 14 characters with two decimals, so 150000 becomes "150000.00" once
    // the blanks are trimmed.
    type(CHEQUES1::kAmount, xb::alltrim(xb::str(amount, 14, 2)));
    type(CHEQUES1::kTypist, "01");
    SetWindowTextA(item(CHEQUES1::kDescription), "Compra de suministros");
    dbf::Table& w = form_->work();
    const std::pair<const char*, double> lines[] = {{"50101", 100000}, {"50102", 50000}};
    std::uint32_t rec = 1;
    for (const auto& [account, debit] : lines) {
      // The lines go straight into records 1 and 2 of the form's work table instead of through the
      // grid. Those records already exist, so they are filled in, not appended.
      w.go_to(rec++);
      w.rlock(w.recno());
      w.put("CUENTA_CON", xb::Value(account));
      w.put("DEBITO", xb::Value(debit));
      w.put("FLUJO", xb::Value("OPE3"));
      w.put("MONEDA", xb::Value("01"));
      w.commit();
      w.unlock(w.recno());
    }
    // Writing to the work table behind the grid leaves the form's running totals as they were.
    // Without the recount the issue would compare the amount with old sums.
    form_->lines().recount();
  }
  std::string last_message() const {
    return messages_.messages().empty() ? "" : messages_.messages().back().text;
  }
  // A snapshot of issued and pending cheques, bank book, accounts and serials. Taken before and
  // after a refused issue, it also shows a number that was used up or an account row that was
  // changed.
  std::map<std::string, std::vector<std::string>> written() {
    std::map<std::string, std::vector<std::string>> out;
    for (const char* t : {"ENC_CHEQ", "DET_CHEQ", "PENC_CHE", "PDET_CHE", "ENC_LIB", "CUEN_LIB", "SERIALES"})
      out[t] = rows_of(t);
    return out;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  CHEQUES1* form_ = nullptr;
  HWND form_window_ = nullptr;
  // Read at the moment a box is shown, so a test can change it while the form is open. It must be
  // set before the message that raises the box.
  int answer_ = IDOK;
  std::vector<uitest::Box> boxes_;
  // Declared after boxes_ and answer_, which it uses through this: members are destroyed in
  // reverse order, so the hook is gone before they are.
  ui::ScopedMessageBoxHook answering_{[this](HWND owner, const std::string& t, const std::string& title, UINT type) {
    boxes_.push_back(uitest::Box{owner, t, title, type});
    return answer_;
  }};
};

// Each case starts from a complete cheque on a new form and spoils one thing, so the first message
// can be put down to that one change.
TEST_F(ChequeEntryTest, RefusalsLeaveTablesAndFormAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void(ChequeEntryTest&)> change;
    std::string message;
    int focus;  // 0: not looked at
  } cases[] = {
      {"no supplier", [](ChequeEntryTest& t) { t.type(CHEQUES1::kSupplier, ""); }, "Verifique el código del Proveedor",
       CHEQUES1::kSupplier},
      {"no typist", [](ChequeEntryTest& t) { t.type(CHEQUES1::kTypist, "99"); },
       "Verifique el código del Campo Hecho por", CHEQUES1::kTypist},
      {"no date", [](ChequeEntryTest& t) { SetWindowTextA(t.item(CHEQUES1::kDate), ""); },
       "Falta digitar la fecha de emisión del documento", CHEQUES1::kDate},
      {"a cent short", [](ChequeEntryTest& t) { t.type(CHEQUES1::kAmount, "149999.99"); }, cheques::kSumsDiffer, 0},
      {"a line without its flow",
       [](ChequeEntryTest& t) {
         dbf::Table& w = t.form_->work();
         w.go_to(2);
         w.rlock(2);
         w.put("FLUJO", xb::Value(""));
         w.commit();
         w.unlock(2);
       },
       "Código de Flujo de Caja en blanco.\rLínea: 2\rCuenta: 50102", CHEQUES1::kGrid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(open(), nullptr);
    // A fixed date keeps the result independent of the day the test runs.
    SetWindowTextA(item(CHEQUES1::kDate), xb::dtoc(xb::make_date(2026, 12, 20)).c_str());
    fill();
    c.change(*this);
    // Taken after the change and before the issue, so the comparison covers the issue alone. The
    // amount is read here too: in the cent case the form must still show what was typed, not the
    // 150 000 of fill.
    const auto before = written();
    const std::string amount = text(CHEQUES1::kAmount);
    // The count before the press is also the index of the first message the press adds. The
    // assertion after it makes sure that the index exists.
    const std::size_t shown = messages_.messages().size();
    press(CHEQUES1::kIssue);
    // The first message the issue shows (a refused line is followed by the sums' refusal).
    ASSERT_GT(messages_.messages().size(), shown);
    EXPECT_EQ(messages_.messages()[shown].text, c.message);
    if (c.focus) {
      EXPECT_EQ(GetFocus(), item(c.focus));
    }
    EXPECT_EQ(written(), before);
    EXPECT_EQ(text(CHEQUES1::kAmount), amount) << "the form stays as it was";
    // The next case needs a new form without this one's fields and lines. If an assertion leaves
    // the test early, TearDown destroys the window instead.
    DestroyWindow(form_window_);
    drain();
  }
}

TEST_F(ChequeEntryTest, F12IssuesAndClearsTheFormForTheNextCheque) {
  const struct {
    const char* name;
    // A function and not a handle, because the windows exist only once the case has opened its
    // form.
    std::function<HWND(ChequeEntryTest&)> where;
  } cases[] = {
      {"from the grid", [](ChequeEntryTest& t) { return t.form_->grid().hWnd(); }},
      {"from the amount field", [](ChequeEntryTest& t) { return t.item(CHEQUES1::kAmount); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(open(), nullptr);
    SetWindowTextA(item(CHEQUES1::kDate), xb::dtoc(xb::make_date(2026, 12, 20)).c_str());
    fill();
    const std::size_t issued = rows_of("ENC_CHEQ").size();
    // The key goes straight to the child window, as it would with the focus there, so both the
    // grid and an edit field have to pass F12 on to the form.
    SendMessageA(c.where(*this), WM_KEYDOWN, VK_F12, 1);
    drain();
    ASSERT_EQ(rows_of("ENC_CHEQ").size(), issued + 1) << last_message();
    EXPECT_EQ(text(CHEQUES1::kAmount), "0.00");
    EXPECT_EQ(text(CHEQUES1::kSupplier), "");
    EXPECT_EQ(text(CHEQUES1::kTypist), "");
    EXPECT_EQ(text(CHEQUES1::kDescription), "");
    EXPECT_EQ(text(CHEQUES1::kBank), "BNCR") << "bank, account and date stay";
    EXPECT_EQ(text(CHEQUES1::kAccount), "CC-200-001");
    EXPECT_EQ(text(CHEQUES1::kDate), xb::dtoc(xb::make_date(2026, 12, 20)));
    // CB_ERR means that no entry is selected, so the supplier's combo is cleared along with its
    // code.
    EXPECT_EQ(SendMessageA(item(CHEQUES1::kSupplierCombo), CB_GETCURSEL, 0, 0), CB_ERR);
    // The cleared lines must also be out of the totals, or the next cheque would start with 150
    // 000 of debit in currency 01.
    EXPECT_DOUBLE_EQ(form_->lines().debit("01"), 0);
    // Clearing empties the lines but keeps the work table at its full number of records, ready for
    // the next cheque.
    EXPECT_EQ(form_->work().record_count(), 400u);
    DestroyWindow(form_window_);
    drain();
  }
}

// With budgets checked for cheques, an overrun opens "Sobregiros por Cuenta" over the disabled
// form; closed without an approval, no cheque is issued.
TEST_F(ChequeEntryTest, AnOverrunWaitsForTheApprovalWindow) {
  {
    // The inner block ends before the form opens, so the record lock and this use of the table are
    // released by then.
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    ASSERT_TRUE(companies->table().seek(xb::Value(data::company_key("DEMO"))));
    const data::RecordLock lock(companies);
    companies->table().put("P_CHEQUES", xb::Value(1));
  }
  // The budget of 50101 for December 2026 is 50 000 and fill debits it with 100 000, an overrun of
  // 50 000. Year and month must match the cheque's date for the budget to apply.
  testsupport::add_row("DET_PRES", {{"NEGOCIO", xb::Value("DEMO")}, {"ANO", xb::Value(2026)}, {"MES", xb::Value(12)},
                                    {"CUENTA", xb::Value("50101")}, {"MONTO", xb::Value(50000.0)}});
  ASSERT_NE(open(), nullptr);
  SetWindowTextA(item(CHEQUES1::kDate), xb::dtoc(xb::make_date(2026, 12, 20)).c_str());
  fill();
  const std::size_t issued = rows_of("ENC_CHEQ").size();
  bool seen = false, form_disabled = false;
  // Must be in place before the press, which does not return while the approval window is open.
  // The script answers false until it finds that window and true once it has dealt with it.
  testsupport::ModalScript script([&] {
    const HWND approval = testsupport::find_shown_window("Sobregiros por Cuenta");
    if (!approval) return false;
    seen = true;
    // Read before Cancel is clicked, because the form is enabled again once the approval window
    // closes.
    form_disabled = !IsWindowEnabled(form_window_);
    SendMessageA(GetDlgItem(approval, IDCANCEL), BM_CLICK, 0, 0);
    return true;
  });
  press(CHEQUES1::kIssue);
  // Without this check, a form that issued nothing for some other reason would look like a refused
  // overrun.
  EXPECT_TRUE(seen);
  EXPECT_TRUE(form_disabled);
  EXPECT_EQ(rows_of("ENC_CHEQ").size(), issued);
  EXPECT_TRUE(IsWindowEnabled(form_window_));
}

// The pending save adds one row to PENC_CHE, leaves ENC_CHEQ alone and clears the form as an issue
// does.
TEST_F(ChequeEntryTest, PendingSaveKeepsTheChequePending) {
  ASSERT_NE(open(), nullptr);
  SetWindowTextA(item(CHEQUES1::kDate), xb::dtoc(xb::make_date(2026, 12, 20)).c_str());
  fill();
  const std::size_t pending = rows_of("PENC_CHE").size(), issued = rows_of("ENC_CHEQ").size();
  press(CHEQUES1::kPending);
  EXPECT_EQ(rows_of("PENC_CHE").size(), pending + 1) << last_message();
  EXPECT_EQ(rows_of("ENC_CHEQ").size(), issued);
  EXPECT_EQ(text(CHEQUES1::kAmount), "0.00");
}

TEST_F(ChequeEntryTest, EscAsksBeforeLeaving) {
  const struct {
    int answer;
    bool open_after;
  } cases[] = {{IDCANCEL, true}, {IDOK, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_NE(open(), nullptr);
    // Esc reaches a dialog as the IDCANCEL command. The handle is kept to ask afterwards whether
    // that window still exists.
    HWND h = form_window_;
    answer_ = c.answer;
    boxes_.clear();
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    drain();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, cheques::kLeaveQuestion);
    EXPECT_EQ(boxes_.back().title, "Advertencia");
    EXPECT_EQ(IsWindow(h) != FALSE, c.open_after);
    // After Cancel the form is still open and has to go before the next case; after OK it has
    // closed itself.
    if (IsWindow(h)) DestroyWindow(h);
    drain();
    answer_ = IDOK;
  }
}

TEST_F(ChequeEntryTest, TimerMessageShowsTheNextNumber) {
  ASSERT_NE(open(), nullptr);
  // Posted, not sent, so the form handles it during the drain.
  PostMessageA(form_window_, cheques::kMsgNextNumber, 0, 0);
  drain();
  EXPECT_EQ(text(CHEQUES1::kNumber), "") << "no account chosen yet";
  type(CHEQUES1::kBank, "BNCR");
  type(CHEQUES1::kAccount, "CC-200-001");
  PostMessageA(form_window_, cheques::kMsgNextNumber, 0, 0);
  drain();
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  // The key is the company followed by bank and account, each padded to 15: "BNCR" gets 11 blanks
  // and "CC-200-001" gets 5. With other widths the seek would miss the row.
  ASSERT_TRUE(accounts->table().seek(xb::Value(data::company_key("DEMO") + xb::padr("BNCR", 15) +
                                                xb::padr("CC-200-001", 15))));
  const std::string series = xb::rtrim(accounts->table().get("SERIAL_IMP").text_or(""));
  EXPECT_EQ(text(CHEQUES1::kNumber), xb::alltrim(GET_CURRENTSERIAL(nullptr, "DEMO", series)));
  // Two empty texts would satisfy the comparison above, so the number must also be there.
  EXPECT_FALSE(text(CHEQUES1::kNumber).empty());
}

// The cheque is dated 30 November 2026, outside the active month. With OBLIGA_MES 0 the user is
// asked and the answer decides; with 1 the cheque is refused with a message even though the answer
// stands at OK.
TEST_F(ChequeEntryTest, ActivePeriodAsksOrRefuses) {
  const struct {
    const char* name;
    int obliga_mes;
    int answer;
    bool issued;
    std::string box;      // the last box shown
    std::string message;  // the last message, "" none
  } cases[] = {
      {"not enforced, Cancel", 0, IDCANCEL, false,
       "El cheque a procesar se encuentra fuera del mes activo del módulo\r¿Desea Procesarlo?", ""},
      // Issued, then printing says the demo's printer code is mapped to no printer.
      {"not enforced, OK", 0, IDOK, true,
       "El cheque a procesar se encuentra fuera del mes activo del módulo\r¿Desea Procesarlo?", cheques::kBadPrinter},
      {"enforced", 1, IDOK, false, "", "El cheque a procesar se encuentra fuera del mes activo del módulo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_field("F_CHEQUE", "NEGOCIO", "DEMO", "OBLIGA_MES", xb::Value(c.obliga_mes));
    ASSERT_NE(open(), nullptr);
    SetWindowTextA(item(CHEQUES1::kDate), xb::dtoc(xb::make_date(2026, 11, 30)).c_str());
    fill();
    const std::size_t issued = rows_of("ENC_CHEQ").size(), shown = messages_.messages().size();
    boxes_.clear();
    // Set after fill and put back right after the press, so the case's answer applies to the issue
    // alone.
    answer_ = c.answer;
    press(CHEQUES1::kIssue);
    answer_ = IDOK;
    EXPECT_EQ(rows_of("ENC_CHEQ").size(), issued + (c.issued ? 1 : 0));
    // Looks through all the boxes since the press, as the issue may show others besides this
    // question. A case with an empty box text does not check the boxes.
    const bool asked = std::any_of(boxes_.begin(), boxes_.end(), [&](const uitest::Box& b) { return b.text == c.box; });
    EXPECT_TRUE(c.box.empty() || asked) << "the question";
    // A message from an earlier case would still be the last one, so it counts only if the press
    // added one; otherwise the text compared is empty.
    EXPECT_EQ(messages_.messages().size() > shown ? last_message() : "", c.message);
    if (!c.message.empty()) {
      EXPECT_EQ(GetFocus(), item(CHEQUES1::kDate));
    }
    DestroyWindow(form_window_);
    drain();
  }
}

// Enter on "TC:" goes on to "TC2:" while the company keeps a second currency that is not the
// account's own, else to the supplier.
TEST_F(ChequeEntryTest, EnterOnTheRateGoesToTheSecondRateOrTheSupplier) {
  const struct {
    const char* name;
    std::string bank, account;
    int doble_mon;
    int next;
  } cases[] = {
      {"colones, the second currency is dollars", "BNCR", "CC-200-001", 1, CHEQUES1::kRate2},
      {"dollars, the second currency itself", "BCR", "CD-300-045", 1, CHEQUES1::kSupplier},
      {"no second currency", "BNCR", "CC-200-001", 0, CHEQUES1::kSupplier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_field("NEGOCIOS", "CODIGO", "DEMO", "DOBLE_MON", xb::Value(c.doble_mon));
    ASSERT_NE(open(), nullptr);
    type(CHEQUES1::kBank, c.bank);
    type(CHEQUES1::kAccount, c.account);
    // The rate is not typed, only given the focus, so what is tested is where Enter leads.
    SetFocus(item(CHEQUES1::kRate));
    SendMessageA(form_window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    drain();
    EXPECT_EQ(GetFocus(), item(c.next));
    DestroyWindow(form_window_);
    drain();
  }
}

// Two settings are varied: LEE_CAMBIO of the concept decides whether the rate of a foreign account
// can be typed, and NEGATIVO of currency 02 whether a minus stays. Typing "-512.5" shows "512.5"
// with NEGATIVO 0 and "-512.5" with 1.
TEST_F(ChequeEntryTest, RateFieldsFollowTheAccountsCurrency) {
  const struct {
    const char* name;
    std::string bank, account;
    int lee_cambio, negativo;
    bool read_only;
    std::string typed, shown;  // typed into "TC:" when it is open; what it then shows
  } cases[] = {
      {"the accounting currency: the current rate", "BNCR", "CC-200-001", 1, 0, true, "", "1.00"},
      {"another currency, the concept reads no rates", "BCR", "CD-300-045", 0, 0, true, "", ""},
      {"another currency, typed", "BCR", "CD-300-045", 1, 0, false, "-512.5", "512.5"},
      {"a currency with negative rates keeps the minus", "BCR", "CD-300-045", 1, 1, false, "-512.5", "-512.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_field("CONCEPT5", "CONCEPTO", "CH", "LEE_CAMBIO", xb::Value(c.lee_cambio));
    set_field("MONEDAS", "CODIGO", "02", "NEGATIVO", xb::Value(c.negativo));
    ASSERT_NE(open(), nullptr);
    type(CHEQUES1::kBank, c.bank);
    type(CHEQUES1::kAccount, c.account);
    const bool read_only = (GetWindowLongPtrA(item(CHEQUES1::kRate), GWL_STYLE) & ES_READONLY) != 0;
    EXPECT_EQ(read_only, c.read_only);
    if (!c.read_only) {
      EXPECT_EQ(text(CHEQUES1::kRate), "") << "cleared for typing";
      // No Enter and no drain follow, so the sign must already be right when the text is read back
      // below.
      SetWindowTextA(item(CHEQUES1::kRate), c.typed.c_str());
    }
    if (!c.shown.empty()) {
      EXPECT_EQ(text(CHEQUES1::kRate), c.shown);
    } else {
      // The day's rate comes from the demo data, so the case asks only that some rate is shown.
      EXPECT_FALSE(text(CHEQUES1::kRate).empty()) << "the rate of the day";
    }
    DestroyWindow(form_window_);
    drain();
  }
}

TEST_F(ChequeEntryTest, StoredChequesOpenInTheirModes) {
  const auto t = [](const char* v) { return xb::Value(v); };
  // The record number returned here opens the template in the last case. Header and line belong
  // together through the same company, bank, account and cheque number, so those four values must
  // agree in both rows.
  const std::uint32_t regular = testsupport::add_row(
      "XENC_CHE", {{"NEGOCIO", t("DEMO")}, {"BANCO", t("BNCR")}, {"CUENTA", t("CC-200-001")}, {"CHEQUE", t("R00009")},
                   {"FECHA", xb::Value(xb::make_date(2026, 12, 1))}, {"MONTO", xb::Value(8000.0)},
                   {"PROVEEDOR", t("P001")}, {"HECHO_POR", t("01")}, {"CONJUNTO", t("MENS")}});
  testsupport::add_row("XDET_CHE", {{"NEGOCIO", t("DEMO")}, {"BANCO", t("BNCR")}, {"CUENTA", t("CC-200-001")},
                                    {"CHEQUE", t("R00009")}, {"CUENTA_CON", t("50102")},
                                    {"DEBITO", xb::Value(8000.0)}, {"INDEX_N", xb::Value(1.0)}});
  const struct {
    const char* name;
    cheques::Mode mode;
    std::uint32_t rec;
    std::string title, number, amount, line_account;
    bool pending_button, issue_button, enabled;
  } cases[] = {
      {"an issued cheque, read-only", cheques::Mode::View, 1, "Cheque Histórico", "000001", "350,000.00", "20101",
       false, false, false},
      {"a pending cheque", cheques::Mode::Pending, 1, "Cheque Pendiente ", "P00001", "45,000.00", "50101", true,
       false, true},
      {"a recurring template", cheques::Mode::Recurring, regular, "Cheque Regular", "R00009", "8,000.00", "50102",
       false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(open(c.mode, c.rec, c.number), nullptr);
    char title[64] = {};
    GetWindowTextA(form_window_, title, sizeof title);
    // The comparison is exact, including the blank at the end of the pending cheque's title.
    EXPECT_EQ(std::string(title), c.title);
    EXPECT_EQ(text(CHEQUES1::kNumber), c.number);
    EXPECT_EQ(text(CHEQUES1::kAmount), c.amount);
    EXPECT_EQ(text(CHEQUES1::kBank), "BNCR");
    EXPECT_EQ(text(CHEQUES1::kAccount), "CC-200-001");
    // GetDlgItem gives null for a control that does not exist, so these two lines expect the
    // unused buttons to be absent, not merely disabled.
    EXPECT_EQ(item(CHEQUES1::kPending) != nullptr, c.pending_button);
    EXPECT_EQ(item(CHEQUES1::kIssue) != nullptr, c.issue_button);
    EXPECT_EQ(IsWindowEnabled(item(CHEQUES1::kAmount)) != FALSE, c.enabled);
    // The first work record must hold the stored cheque's first line, which shows that the details
    // were loaded along with the header.
    form_->work().go_to(1);
    EXPECT_EQ(xb::alltrim(form_->work().get("CUENTA_CON").text_or("")), c.line_account)
        << form_->work().record_count() << " rows, " << rows_of(c.mode == cheques::Mode::Recurring ? "XDET_CHE" : "PDET_CHE").size();
    EXPECT_FALSE(IsWindowEnabled(frame_.hwnd)) << "the list that opened it waits";
    DestroyWindow(form_window_);
    drain();
    EXPECT_TRUE(IsWindowEnabled(frame_.hwnd));
  }
  // A row that is gone.
  const std::size_t shown = boxes_.size();
  // The result is not asserted, since the form closes itself when record 99 cannot be loaded. The
  // box count taken before proves that the error came from this call.
  open(cheques::Mode::Pending, 99, "P00099");
  drain();
  ASSERT_GT(boxes_.size(), shown);
  EXPECT_EQ(boxes_.back().text, "Error cargando cheque Pendiente");
  EXPECT_FALSE(IsWindow(form_window_)) << "the form closed";
}

// The form on the demo cheque, written as a picture to look at after a run.
TEST_F(ChequeEntryTest, PictureOfTheForm) {
  ASSERT_NE(open(), nullptr);
  SetWindowTextA(item(CHEQUES1::kDate), xb::dtoc(xb::make_date(2026, 12, 20)).c_str());
  fill();
  // The test frame stands in a corner of the screen, smaller than the form: the frame is made
  // big enough at the screen's top left so the whole form is on the screen to be taken.
  SetWindowPos(frame_.hwnd, HWND_TOP, 0, 0, 1100, 800, 0);
  // SWP_NOSIZE makes the two zeros for width and height ignored, so the form only moves.
  SetWindowPos(form_window_, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  // fill wrote the lines directly to the work table, so the grid has to read them again before it
  // is painted.
  form_->grid().REFRESHALL();
  // RDW_UPDATENOW paints the form and its children before the call returns, so the picture does
  // not catch a half-drawn window.
  RedrawWindow(form_window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  drain();
  // The folder is made under the directory the test runs in; one left by an earlier run is no
  // error.
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "CHEQUES1.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(form_window_, file));
  // Rules out an empty or cut-off file only. What the picture shows is left to the person who
  // opens it.
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  std::cout << "picture: " << file.string() << "\n";
}

}  // namespace
