#include "app/shell/error_handler.h"

#include <utility>

#include "app/shell/principal.h"
#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/winbridge/types.h"
#include "core/winbridge/binding.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error_context.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

// Codes answered quietly.
constexpr int kZeroDivisor = 5;          // division by zero: the result is 0
constexpr int kOpenFailure = 21;         // with a sharing violation: the caller's retry loop
constexpr int kCreateFailure = 2006;     // the same
constexpr int kSharingViolation = 32;    // operating-system code
constexpr int kServerCodes[] = {6313, 6102};  // table-server codes answered with 0
// The user closed the window without a choice (only after a roll-back): back to the posting.
constexpr int kInterrupted = 4;

ProcessEnd& process_end() {
  static ProcessEnd end;
  return end;
}

void end_program(int code) {
  data::workspace().close_all();
  if (process_end()) {
    process_end()(code);
    return;
  }
  ExitProcess(UINT(code));
}

std::string computer_name() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD n = sizeof name;
  return GetComputerNameA(name, &n) ? name : "";
}

std::string windows_user() {
  char name[256] = {};
  DWORD n = sizeof name;
  return GetUserNameA(name, &n) ? name : "";
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
    s.replace(p, from.size(), to);
  return s;
}

// Runs one write of the report; a write that fails has shown its own message (a missing
// table) and the report goes on with the next one.
template <class F>
void write_step(F&& f) {
  try {
    f();
  } catch (const xb::Break&) {
  }
}

// The session's row gets the time and the error: DESC_ERR is the message, "|" and the report
// on one line, "Called from" shortened to ">".
void mark_session_row(const std::string& message, const std::string& report) {
  if (!XREC_E_S || !session_log_row()) return;
  std::string line = replace_all(report, "\n", "");
  line = replace_all(line, "\r", " ");
  line = replace_all(line, "Called from", ">");
  const std::string desc = xb::alltrim(message) + "|" + line;
  const xb::Date fecha = XDATE();
  const std::string hora = XTIME();
  write_session_row(*session_log_row(), [&](const TableRef& log) {
    const dbf::Table& t = log->table();
    if (t.field_pos("FECHA_SAL")) log->FieldPut("FECHA_SAL", xb::Value(fecha));
    if (t.field_pos("HORA_SAL")) log->FieldPut("HORA_SAL", xb::Value(hora));
    if (t.field_pos("DESC_ERR")) log->FieldPut("DESC_ERR", xb::Value(desc));
    if (t.field_pos("ERR_CHECK")) log->FieldPut("ERR_CHECK", xb::Value("*"));
  });
}

void SAVE_ERROR(const std::string& message, const std::string& report) {
  data::KeepArea keep;
  write_step([&] {
    data::ScopedTable errors(USE(nullptr, "ERROR"));
    const TableRef& ref = errors;
    const data::NewRecord row(ref);
    errors->FieldPut("FECHA", xb::Value(XDATE()));
    errors->FieldPut("HORA", xb::Value(XTIME()));
    errors->FieldPut("DESCRIP", xb::Value(message));
    errors->FieldPut("DETALLE", xb::Value(report));
  });
  write_step([&] { mark_session_row(message, report); });
}

void GUARDAR(const std::string& body) {
  data::KeepArea keep;
  write_step([&] {
    data::ScopedTable mails(USE(nullptr, "E_MSGS"));
    const TableRef& ref = mails;
    const data::NewRecord row(ref);
    mails->FieldPut("FECHA", xb::Value(XDATE(true)));
    mails->FieldPut("HORA", xb::Value(XTIME(true)));
    mails->FieldPut("TO_USER", xb::Value(XEMAILDEST));
    mails->FieldPut("SUBJECT", xb::Value("Error: " + XEMAIL_ID));
    mails->FieldPut("BODY", xb::Value(body));
    mails->FieldPut("USERNAME", xb::Value(XEMAILNAME));
    mails->FieldPut("USERADDR", xb::Value(XEMAILADDR));
    mails->FieldPut("ENVIADO", xb::Value(0.0));
    mails->FieldPut("LISTO", xb::Value(1.0));
  });
}

// The window's open flag for the handler's life, whatever way it leaves.
class InErrorSys {
 public:
  InErrorSys() { XINERRORSYS = true; }
  ~InErrorSys() { XINERRORSYS = false; }
  InErrorSys(const InErrorSys&) = delete;
  InErrorSys& operator=(const InErrorSys&) = delete;
};

}  // namespace

ProcessEnd set_process_end(ProcessEnd end) { return std::exchange(process_end(), std::move(end)); }

// --- the window

ERROR_SPEC::ERROR_SPEC(HWND parent, const std::string& message, const std::string& report,
                       bool can_retry, bool can_default) {
  if (parent && !IsWindow(parent)) parent = nullptr;
  hwnd = CreateDialogParamA(GetModuleHandleA(nullptr), "ERROR_SPEC", parent, &ERROR_SPEC::DlgProc,
                            reinterpret_cast<LPARAM>(this));
  if (!hwnd) return;
  SetDlgItemTextA(hwnd, kMessage, message.c_str());
  SetDlgItemTextA(hwnd, kReport, report.c_str());
  EnableWindow(GetDlgItem(hwnd, kRetry), can_retry);
  EnableWindow(GetDlgItem(hwnd, kDefault), can_default);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
}

ERROR_SPEC::~ERROR_SPEC() {
  if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
}

void ERROR_SPEC::choose(int result) {
  outResult = result;
  GoOut = true;
}

INT_PTR CALLBACK ERROR_SPEC::DlgProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  const wb::BoundMessage<ERROR_SPEC> self(h, msg, l, wb::BindFrom::DialogParam);
  if (msg == WM_INITDIALOG) return TRUE;
  if (!self || msg != WM_COMMAND || HIWORD(w) != BN_CLICKED) return FALSE;
  switch (LOWORD(w)) {
    case kRetry: self->choose(1); return TRUE;
    case kDefault: self->choose(2); return TRUE;
    case kLeave: self->choose(3); return TRUE;
    case IDCANCEL:
      // Escape: back to the failed step only when it has nothing left to retry or default.
      if (!IsWindowEnabled(GetDlgItem(h, kRetry)) && !IsWindowEnabled(GetDlgItem(h, kDefault)))
        self->choose(kInterrupted);
      return TRUE;
  }
  return FALSE;
}

void ERROR_SPEC::SLEEP() {
  MSG m;
  while (!GoOut && hwnd && IsWindow(hwnd)) {
    // GetMessage blocks until something arrives: the wait does not spin.
    const BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(int(m.wParam));
      return;
    }
    if (!IsDialogMessageA(hwnd, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
}

// --- the handler

std::string ERRORMESSAGE(const xb::Error& e) {
  std::string s = int(e.severity) > 1 ? "Error " : "Warning ";
  s += e.subsystem.empty() ? "???" : e.subsystem;
  s += e.sub_code ? "/" + std::to_string(e.sub_code) : "/???";
  if (!e.description.empty()) s += "  " + e.description;
  if (!e.filename.empty()) {
    s += ": " + e.filename;
  } else if (!e.operation.empty()) {
    s += ": " + e.operation;
  }
  return s;
}

std::string error_report(const xb::Error& e) {
  std::string r = "File: " + e.filename + " GenCode: " + std::to_string(e.gen_code) +
                  " OsCode: " + std::to_string(e.os_code) + "\r\n";
  for (const auto& step : xb::error_trace()) r += "Called from " + step + "\r\n";
  return r;
}

ErrorAnswer DEFERROR(const xb::Error& e) {
  if (e.gen_code == kZeroDivisor) return ErrorAnswer::Substitute;
  if ((e.gen_code == kOpenFailure || e.gen_code == kCreateFailure) &&
      e.os_code == kSharingViolation && e.can_default)
    return ErrorAnswer::Default;
  if (e.gen_code == xb::EG_APPENDLOCK && e.can_default) return ErrorAnswer::Default;
  for (const int code : kServerCodes)
    if (e.sub_code == code) return ErrorAnswer::Substitute;

  const std::string message = ERRORMESSAGE(e);
  const std::string report = error_report(e);
  // The transaction goes first, so that what follows is written outside it.
  bool rolled_back = false;
  if (XADSTRANS == 1) {
    XADS_T_ERR = message;
    ROLLBACK_TRANSACTION();
    XADSTRANS = 0;
    rolled_back = true;
  }
  // A further error while the window is open is answered at once.
  if (XINERRORSYS) return e.can_default && !rolled_back ? ErrorAnswer::Default : ErrorAnswer::Interrupt;
  InErrorSys open;

  const std::string header[] = {
      "Módulo  : " + EXT_MODULO,
      "Fecha/H.: " + xb::dtoc(XDATE(true)) + " " + XTIME(true),
      "Computer: " + computer_name(),
      "V32 WinUser : " + windows_user(),
  };
  std::string shown, body;
  for (const auto& line : header) {
    shown += line + "\r\n";
    body += line + "\r";
  }
  shown += "\r\n" + report;
  body += "\r" + report;
  SAVE_ERROR(message, shown);
  GUARDAR(body);

  ERROR_SPEC window(XAPPHANDLE, message, shown, e.can_retry && !rolled_back,
                    e.can_default && !rolled_back);
  if (!window.hwnd) return e.can_default && !rolled_back ? ErrorAnswer::Default : ErrorAnswer::Interrupt;
  window.SLEEP();
  switch (window.outResult) {
    case 1: return ErrorAnswer::Retry;
    case 2: return ErrorAnswer::Default;
    case kInterrupted: return ErrorAnswer::Interrupt;
    default: break;
  }
  if (!window.GoOut) return ErrorAnswer::Interrupt;  // the loop ended on a quit message
  mark_session_row(message, shown);
  end_program(1);
  return ErrorAnswer::Leave;
}

void ERRORSYS() {
  wb::set_dispatch_error_handler([](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const xb::Break&) {
      // A guarded sequence that was left: nothing failed.
    } catch (const xb::Error& e) {
      // The operation has unwound past this boundary: it cannot be retried any more.
      xb::Error copy = e;
      copy.can_retry = false;
      DEFERROR(copy);
    } catch (const std::exception& e) {
      xb::Error copy(0, "C++", 0, "", e.what());
      DEFERROR(copy);
    }
  });
}

}  // namespace shell
