/*
 * Tests DEFERROR, which turns a program error into an answer: substitute, default, retry,
 * interrupt or leave. Some codes are answered quietly; others are written to the tables and shown
 * in an error window that a script reads and closes. Two tests install the handler with ERRORSYS
 * and let an error escape from a window procedure, while the others call DEFERROR directly. The
 * end of the process is replaced by a hook that records the exit code, so a test can go on after
 * Salir.
 */
#include "app/shell/error_handler.h"

#include "core/data/fields.h"
#include "core/data/transactions.h"
#include "core/framework/dialog.h"
#include "core/winbridge/callbacks.h"
#include "core/winbridge/types.h"
#include "platform/xbase/error_context.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shell::ErrorAnswer;
using shelltest::ModalScript;

// The error window while it is open.
HWND find_error_window() {
  HWND h = FindWindowA("#32770", "ERROR DE SISTEMA");
  // FindWindow searches the whole desktop, so the thread check keeps out a window of the same
  // title that belongs to another running program.
  return h && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId() ? h : nullptr;
}

// Gives an empty string when the control does not exist, and cuts the text after 4095 characters.
std::string item_text(HWND dlg, int id) {
  char text[4096] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// What the error window showed when the script answered it.
struct Seen {
  bool opened = false;
  std::string message, report;
  bool retry = false, deflt = false;
  // The -1 tells a window that was never seen from one seen outside a transaction, which gives 0.
  int transaction = -1;          // XADSTRANS while the window is open
  std::uint32_t error_rows = 0;  // rows of ERROR written before the wait
};

class ErrorHandlerTest : public shelltest::ShellTest {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    // Salir would otherwise end the test program itself. The hook that was there before is kept
    // and put back in TearDown.
    previous_end_ = shell::set_process_end([this](int code) { ends.push_back(code); });
  }
  void TearDown() override {
    shell::set_process_end(previous_end_);
    // Clears the handler for errors in window procedures, so one installed during a test does not
    // answer for later tests.
    wb::set_dispatch_error_handler(nullptr);
    ShellTest::TearDown();
  }
  static std::uint32_t rows(const char* table) {
    data::ScopedTable t(USE(nullptr, table));
    // Counts records, deleted ones included, so a count of 0 means that the table holds no record
    // at all.
    return t->LastRec();
  }
  // Answers the window with button `id` and notes what it showed.
  ModalScript answer_window(Seen& seen, int id) {
    // Captures seen by reference, so the caller's Seen must outlive the script; id is copied
    // because the parameter is gone by the time the script runs.
    return ModalScript([&seen, id] {
      HWND dlg = find_error_window();
      if (!dlg) return false;
      seen.opened = true;
      seen.message = item_text(dlg, shell::ERROR_SPEC::kMessage);
      seen.report = item_text(dlg, shell::ERROR_SPEC::kReport);
      seen.retry = IsWindowEnabled(GetDlgItem(dlg, shell::ERROR_SPEC::kRetry));
      seen.deflt = IsWindowEnabled(GetDlgItem(dlg, shell::ERROR_SPEC::kDefault));
      seen.transaction = XADSTRANS;
      seen.error_rows = rows("ERROR");
      // Sent last: the button closes the window, and the texts, the button states and the row
      // count have to be taken while it is still open.
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      return true;
    });
  }
  std::vector<int> ends;

 private:
  shell::ProcessEnd previous_end_;
};

// Builds an open error in which only the codes and the default flag vary; the quiet cases are told
// apart by these.
xb::Error error_of(int gen, int os, int sub, bool can_default) {
  xb::Error e(gen, "DBFCDX", sub, "DBUSEAREA", "Open error");
  e.os_code = os;
  e.can_default = can_default;
  return e;
}

TEST_F(ErrorHandlerTest, QuietCodesOpenNoWindow) {
  struct Case {
    const char* name;
    xb::Error error;
    ErrorAnswer answer;
  };
  const Case cases[] = {
      {"division by zero", error_of(5, 0, 1340, false), ErrorAnswer::Substitute},
      {"sharing violation on open", error_of(21, 32, 1001, true), ErrorAnswer::Default},
      {"sharing violation on create", error_of(2006, 32, 1001, true), ErrorAnswer::Default},
      {"append lock", error_of(40, 0, 1024, true), ErrorAnswer::Default},
      {"server code 6313", error_of(1, 0, 6313, false), ErrorAnswer::Substitute},
      {"server code 6102", error_of(1, 0, 6102, false), ErrorAnswer::Substitute},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    // No window is expected, but the script stands ready: one opened by mistake is answered and
    // noted in seen instead of leaving the test waiting.
    auto script = answer_window(seen, IDOK);
    EXPECT_EQ(shell::DEFERROR(c.error), c.answer);
    EXPECT_FALSE(seen.opened);
    EXPECT_EQ(rows("ERROR"), 0u);
    EXPECT_EQ(rows("E_MSGS"), 0u);
  }
}

TEST_F(ErrorHandlerTest, ErrorInAWindowProcedureReachesTheErrorWindowAndSalirEndsTheProgram) {
  // Held by a pointer so that the frame can be destroyed inside the test, before the message queue
  // is emptied at its end.
  auto owned = std::make_unique<shelltest::TestFrame>();
  shelltest::TestFrame& frame = *owned;
  frame.ini_file = ini_;
  {
    // Init runs the login dialog and returns only after it, so the script that fills it in has to
    // exist first. The braces end it before the error window's script is made.
    ModalScript login([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (!dlg) return false;
      SetDlgItemTextA(dlg, 500, "SUPERVISOR");
      SetDlgItemTextA(dlg, 501, "CLAVE1");
      SetFocus(GetDlgItem(dlg, 501));
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return true;
    });
    ASSERT_TRUE(frame.Init());
  }
  shell::ERRORSYS();
  HWND window = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, frame.hwnd, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  const UINT kFailing = WM_USER + 5;
  wb::SUBCLASSWINDOW(wb::Handle(reinterpret_cast<std::uintptr_t>(window)),
                     xb::Value(xb::Block([](const xb::Args&) -> xb::Value {
                       // Names the step under way. The throw unwinds this object, yet the report
                       // must still show its name.
                       xb::ErrorContext step("Cheque::Procesar");
                       xb::Error e(xb::EG_ARG, "BASE", 1081, "+", "Argument error");
                       e.can_retry = true;
                       throw e;
                     })),
                     xb::Value::new_array({int(kFailing)}));
  Seen seen;
  {
    auto script = answer_window(seen, IDOK);
    // SendMessage calls the window procedure directly, so the throw, the error window and its
    // answer are all over when it returns.
    SendMessageA(window, kFailing, 0, 0);
  }
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(seen.message, "Error BASE/1081  Argument error: +");
  EXPECT_NE(seen.report.find("Módulo  : CHK\r\n"), std::string::npos);
  EXPECT_NE(seen.report.find("Called from Cheque::Procesar\r\n"), std::string::npos);
  EXPECT_FALSE(seen.retry);  // unwound past the window procedure: nothing left to retry
  EXPECT_FALSE(seen.deflt);
  EXPECT_EQ(seen.error_rows, 1u);  // written before the wait
  EXPECT_EQ(ends, std::vector<int>{1});
  // The flag marks an error being handled; left set, it would have the next error answered at once
  // without a window.
  EXPECT_FALSE(XINERRORSYS);

  data::ScopedTable errors(USE(nullptr, "ERROR"));
  errors->GoTo(1);
  EXPECT_EQ(xb::rtrim(data::field_text(errors, "DESCRIP")), seen.message);
  data::ScopedTable log(USE(nullptr, "LOG_E_S"));
  log->GoTo(1);
  EXPECT_EQ(data::field_text(log, "ERR_CHECK"), "*");
  EXPECT_FALSE(log->FieldGet("FECHA_SAL").date().empty());
  const std::string desc = log->FieldGet("DESC_ERR").text();
  // rfind from position 0 finds the text only at the very start, so this checks that DESC_ERR
  // begins with the message and a bar.
  EXPECT_EQ(desc.rfind(seen.message + "|", 0), 0u) << desc;
  EXPECT_NE(desc.find("> Cheque::Procesar"), std::string::npos) << desc;
  EXPECT_EQ(desc.find('\n'), std::string::npos);
  data::ScopedTable mails(USE(nullptr, "E_MSGS"));
  ASSERT_EQ(mails->LastRec(), 1u);
  mails->GoTo(1);
  EXPECT_EQ(xb::rtrim(data::field_text(mails, "SUBJECT")), "Error: Desconocido");
  // The mail is queued as ready but not yet sent.
  EXPECT_EQ(data::field_number(mails, "LISTO"), 1);
  EXPECT_EQ(data::field_number(mails, "ENVIADO"), 0);
  DestroyWindow(window);
  owned.reset();  // its end posts the quit message, which would end the next test's wait
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// Here DEFERROR is called where the error arises, with nothing unwound, so the Retry and Default
// buttons follow the error's own two flags. Leave is the one answer that also ends the process,
// with code 1.
TEST_F(ErrorHandlerTest, ChoicesAnswerTheFailedOperation) {
  struct Case {
    const char* name;
    bool can_retry, can_default;
    int button;
    ErrorAnswer answer;
  };
  const Case cases[] = {
      {"Reintentar", true, true, shell::ERROR_SPEC::kRetry, ErrorAnswer::Retry},
      {"Ignorar", true, true, shell::ERROR_SPEC::kDefault, ErrorAnswer::Default},
      {"only Salir when neither is allowed", false, false, shell::ERROR_SPEC::kLeave, ErrorAnswer::Leave},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    xb::Error e(xb::EG_ARG, "BASE", 1081, "+", "Argument error");
    e.can_retry = c.can_retry;
    e.can_default = c.can_default;
    Seen seen;
    auto script = answer_window(seen, c.button);
    EXPECT_EQ(shell::DEFERROR(e), c.answer);
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.retry, c.can_retry);
    EXPECT_EQ(seen.deflt, c.can_default);
    EXPECT_EQ(ends, c.answer == ErrorAnswer::Leave ? std::vector<int>{1} : std::vector<int>{});
  }
}

TEST_F(ErrorHandlerTest, AnErrorInsideATransactionRollsItBackBeforeAnythingIsWritten) {
  ASSERT_TRUE(START_TRANSACTION(2));
  ASSERT_EQ(XADSTRANS, 1);
  add_row("INT_LOG", {{"NEGOCIO", xb::Value("DEMO")}, {"NOMBRE", xb::Value("NADIE")}});
  xb::Error e(xb::EG_ARG, "BASE", 1081, "+", "Argument error");
  // The error allows both retry and default, yet both buttons must be disabled: the operation's
  // transaction has been rolled back, so there is nothing to carry on with.
  e.can_retry = true;
  e.can_default = true;
  Seen seen;
  ErrorAnswer answer;
  {
    auto script = answer_window(seen, IDCANCEL);
    answer = shell::DEFERROR(e);
  }
  // Closing the window here gives Interrupt and not Leave: the failed work is given up, but the
  // program goes on, so ends stays empty.
  EXPECT_EQ(answer, ErrorAnswer::Interrupt);
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(seen.transaction, 0);
  EXPECT_FALSE(seen.retry);
  EXPECT_FALSE(seen.deflt);
  EXPECT_EQ(seen.error_rows, 1u);  // written outside the rolled-back transaction
  EXPECT_EQ(XADS_T_ERR, seen.message);
  // The posting's own row is gone with the roll-back, while the LOG_ROLL and ERROR rows stay
  // because they are written outside it.
  EXPECT_EQ(rows("INT_LOG"), 0u);
  EXPECT_EQ(rows("LOG_ROLL"), 1u);
  EXPECT_EQ(rows("ERROR"), 1u);
  EXPECT_TRUE(ends.empty());
}

TEST_F(ErrorHandlerTest, AFurtherErrorWhileTheWindowIsOpenIsAnsweredAtOnce) {
  struct Case {
    const char* name;
    bool can_default;
    ErrorAnswer answer;
  };
  const Case cases[] = {
      {"default allowed", true, ErrorAnswer::Default},
      {"no default", false, ErrorAnswer::Interrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set by hand to stand for an error window already open. The second error must then open no
    // window and add no ERROR row; the flag alone decides, and can_default picks between Default
    // and Interrupt.
    XINERRORSYS = true;
    xb::Error e(xb::EG_ARG, "BASE", 1081, "+", "Argument error");
    e.can_default = c.can_default;
    Seen seen;
    auto script = answer_window(seen, IDOK);
    EXPECT_EQ(shell::DEFERROR(e), c.answer);
    EXPECT_FALSE(seen.opened);
    EXPECT_EQ(rows("ERROR"), 0u);
    XINERRORSYS = false;
  }
}

// A framework dialog whose message runs a posting that fails on a table.
class PostingDialog : public fw::QZ_WDIALOG {
 public:
  static constexpr UINT kPost = WM_USER + 7;
  std::optional<LRESULT> HandleMessage(UINT nMsg, WPARAM, LPARAM) override {
    if (nMsg != kPost) return std::nullopt;
    // The 9 is the number that the report later shows as "Transacción 9".
    if (!START_TRANSACTION(2, 9)) return 0;
    data::ScopedTable log(USE(nullptr, "INT_LOG"));
    // INT_LOG has no such field, so this raises the error and END_TRANSACTION is not reached; the
    // open transaction is left for the handler to roll back.
    log->FieldGet("NO_EXISTE");
    END_TRANSACTION();
    return 0;
  }
};

// The report carries, in place of source lines, what the program was doing: the table worked
// on, the posting under way and the window whose message ran it, innermost first; the ERROR row
// keeps the same.
TEST_F(ErrorHandlerTest, TheReportNamesTheTableThePostingAndTheWindow) {
  shell::ERRORSYS();
  PostingDialog dialog;
  ASSERT_TRUE(dialog.Init(nullptr, "ACERCA_DE"));
  Seen seen;
  {
    auto script = answer_window(seen, IDOK);
    SendMessageA(dialog.hwnd, PostingDialog::kPost, 0, 0);
  }
  ASSERT_TRUE(seen.opened);
  const std::string trace =
      "Called from Tabla INT_LOG\r\nCalled from Transacción 9\r\nCalled from Ventana ACERCA_DE\r\n";
  EXPECT_NE(seen.report.find(trace), std::string::npos) << seen.report;
  EXPECT_EQ(seen.transaction, 0) << "rolled back first";
  EXPECT_EQ(ends, std::vector<int>{1});
  data::ScopedTable errors(USE(nullptr, "ERROR"));
  ASSERT_EQ(errors->LastRec(), 1u);
  errors->GoTo(1);
  EXPECT_NE(errors->FieldGet("DETALLE").text().find(trace), std::string::npos);
  // The posting's step ended with its roll-back.
  xb::ErrorContext later("después");
  // A step left over from the posting would be listed here beside the new one.
  EXPECT_EQ(xb::error_trace(), (std::vector<std::string>{"después"}));
}

}  // namespace
