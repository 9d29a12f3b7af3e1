#pragma once
// The run-time error handler: a few kinds of error are answered quietly; every other one rolls
// back an open transaction, is written to the table ERROR and to the session's LOG_E_S row,
// queued as an error mail in E_MSGS, and shown in the window "ERROR DE SISTEMA", from which the
// user leaves the program or, where the failed operation allows it, retries it or lets it take
// its default result. ERRORSYS puts it behind the bridge's dispatch boundary, so an error that
// escapes a window procedure or a callback reaches it.

#include <exception>
#include <functional>
#include <string>

#include "core/ui/msgbox.h"
#include "platform/win32/windows.h"
#include "platform/xbase/error.h"

namespace shell {

// The handler's answer to the failed operation.
enum class ErrorAnswer {
  Retry,       // try the operation again
  Default,     // go on with the operation's default result
  Substitute,  // go on with the value 0
  Interrupt,   // leave the guarded sequence (the transaction was rolled back)
  Leave,       // the user chose "Salir": the program ends
};

// What the window offers and what the user chose (1 retry, 2 default, 3 leave).
class ERROR_SPEC {
 public:
  static constexpr int kMessage = 501, kReport = 502, kFree = 503;
  static constexpr int kRetry = 201, kDefault = 202, kLeave = IDOK;

  // Opens the window over `parent` (the desktop when it is gone) with the message and the
  // report; "Reintentar" and "Ignorar" only where allowed.
  ERROR_SPEC(HWND parent, const std::string& message, const std::string& report, bool can_retry,
             bool can_default);
  ~ERROR_SPEC();
  ERROR_SPEC(const ERROR_SPEC&) = delete;
  ERROR_SPEC& operator=(const ERROR_SPEC&) = delete;

  // Waits for the choice, dispatching the thread's messages; a quit message ends the wait.
  void SLEEP();

  HWND hwnd = nullptr;
  bool GoOut = false;
  int outResult = 3;

 private:
  static INT_PTR CALLBACK DlgProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  void choose(int result);
};

// The one-line message of an error.
std::string ERRORMESSAGE(const xb::Error& error);
// The report: file and codes, then the steps the error passed through (innermost first).
std::string error_report(const xb::Error& error);

// The handler.
ErrorAnswer DEFERROR(const xb::Error& error);

// Installs the handler at the bridge's dispatch boundary (start-up, before anything else).
void ERRORSYS();

// How the program ends after "Salir" (tests record it instead); the previous one.
using ProcessEnd = std::function<void(int code)>;
ProcessEnd set_process_end(ProcessEnd end);

}  // namespace shell
