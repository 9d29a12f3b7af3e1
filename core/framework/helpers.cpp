/*
 * Runs companion programs of the program folder and brings their answers back while this program
 * keeps handling its messages. STARTHELPER and CALL32BITFUNC share one path: write the request to
 * the clipboard, start the process, then pump in wait_pumping until a reply window has heard from
 * it, the process has ended or the owner window is gone. STARTHELPER leaves its helper in the
 * static session(), which EXECHELPERFUNCTION talks to and STOPHELPER empties; CALL32BITFUNC starts
 * a process per request and forgets it. GETSMPTARRAY runs such a request from inside a dialog
 * procedure, so its result can arrive before the request call has returned. WINEXECEX uses the
 * same wait with a lock file as its condition.
 */
#include "core/framework/helpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

#include <shellapi.h>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/framework/app.h"
#include "core/framework/clipboard.h"
#include "core/framework/errlog.h"
#include "core/framework/inifiles.h"
#include "core/framework/resources.h"
#include "core/winbridge/binding.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

// Gives 0 for a null window, a value from_helper does not accept, because it demands a nonzero
// expected id first.
DWORD pid_of(HWND h) {
  DWORD pid = 0;
  if (h) GetWindowThreadProcessId(h, &pid);
  return pid;
}

// A folder of that name counts as existing too, since having attributes is the whole test.
bool exists(const std::string& file) { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Windows hands out the same number for the same name to each program of the session, which is how
// both sides agree on the message without sharing a constant number.
UINT protocol_message() { return RegisterWindowMessageA(kHelperMessage); }

// The helper's file in the program folder, "" when there is none.
std::string find_program(const char* name) {
  for (const char* ext : {".EXE", ".DLL"}) {
    const std::string file = data::program_folder() + name + ext;
    if (exists(file)) return file;
  }
  return "";
}

// A program started by its full path; its process handle is closed with the object.
class StartedProgram {
 public:
  StartedProgram() = default;
  StartedProgram(const std::string& file, const std::string& arguments, int show) {
    // The quotes keep a program folder with blanks in its path together as the first argument of
    // the new program.
    std::string line = "\"" + file + "\"";
    if (!arguments.empty()) line += " " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = WORD(show);
    PROCESS_INFORMATION pi{};
    // The full path is given as application name, so Windows searches no folders for the file. The
    // program starts in the program folder and inherits no handles.
    if (!CreateProcessA(file.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        data::program_folder().c_str(), &si, &pi)) {
      // Read at once, before another API call can replace it. The object then tests false and
      // keeps the code for the caller's message box.
      error_ = GetLastError();
      return;
    }
    CloseHandle(pi.hThread);
    // While this handle stays open Windows does not give the process id to another process, so
    // comparing ids through pid_of remains meaningful even after the helper has ended.
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
  }
  ~StartedProgram() { close(); }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  // Closes the handle held so far and takes over the other's, leaving the source empty so that a
  // handle is closed once. The error code comes along, which lets a failed start be assigned from
  // a temporary and still be reported.
  StartedProgram& operator=(StartedProgram&& o) noexcept {
    if (this != &o) {
      close();
      process_ = std::exchange(o.process_, nullptr);
      pid_ = std::exchange(o.pid_, 0);
      error_ = o.error_;
    }
    return *this;
  }

  explicit operator bool() const { return process_ != nullptr; }
  HANDLE process() const { return process_; }
  DWORD pid() const { return pid_; }
  DWORD error() const { return error_; }
  // A wait of zero milliseconds is a plain query: a process handle is signalled once the process
  // has ended, so a timeout means it still runs.
  bool running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

 private:
  void close() {
    if (process_) CloseHandle(process_);
    process_ = nullptr;
    pid_ = 0;
  }
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  DWORD error_ = 0;
};

// Dispatches what is waiting; false once WM_QUIT came (it is posted again for the loop that
// owns the program).
bool pump_pending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

// Pumps in half-second steps until `done` holds or the process has ended.
void wait_pumping(const std::function<bool()>& done, HANDLE process) {
  // The condition is tested before the first wait, so one that already holds costs nothing. The
  // caller is not told which of the endings came (condition, process end or WM_QUIT) and must look
  // at its own state afterwards.
  while (!done()) {
    if (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
      pump_pending();  // what it sent before it ended
      return;
    }
    // New messages or the end of the process wake this early. The 500 ms limit is for conditions
    // that send no message, such as a lock file disappearing. Without a process the handle count
    // is 0 and the pointer is not used.
    MsgWaitForMultipleObjects(process ? 1 : 0, &process, FALSE, 500, QS_ALLINPUT);
    if (!pump_pending()) return;
  }
}

// A reply of a helper: a number or a text.
struct Reply {
  bool is_text = false;
  // Meaningful while is_text is false; a default Reply therefore reads as the number 0.
  std::int32_t number = 0;
  std::string text;
};

// The hidden window a helper answers to. It takes messages only from windows of the process
// it expects.
class ReplyTarget {
 public:
  explicit ReplyTarget(HWND parent) {
    hwnd_ = CreateWindowExA(0, "STATIC", "", parent ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, parent,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!hwnd_) return;
    // The binding comes before the change of window procedure, because ZIELPROC uses the bound
    // object without testing it for null.
    wb::bind_window(hwnd_, this);
    old_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, LONG_PTR(&ZIELPROC)));
  }
  ~ReplyTarget() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  ReplyTarget(const ReplyTarget&) = delete;
  ReplyTarget& operator=(const ReplyTarget&) = delete;

  explicit operator bool() const { return hwnd_ != nullptr; }
  HWND hwnd() const { return hwnd_; }
  // Until this is called the expected id is 0 and from_helper turns each sender down.
  void expect(DWORD pid) { pid_ = pid; }
  HWND announced() const { return announced_; }
  const std::optional<Reply>& reply() const { return reply_; }

 private:
  bool from_helper(HWND sender) const {
    return pid_ && sender && IsWindow(sender) && pid_of(sender) == pid_;
  }

  static LRESULT CALLBACK ZIELPROC(HWND h, UINT m, WPARAM w, LPARAM l) {
    const wb::BoundMessage<ReplyTarget> self(h, m, l);
    if (m == protocol_message() && w == kHelperAnnounce) {
      const HWND window = reinterpret_cast<HWND>(l);
      if (self->from_helper(window)) {
        self->announced_ = window;
        // An announcement also fills the reply, with the low 32 bits of the window handle, so a
        // wait that looks at reply() alone ends on it as well.
        self->reply_ = Reply{false, std::int32_t(l), {}};
      }
      return 0;
    }
    if (m == WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
      if (!self->from_helper(reinterpret_cast<HWND>(w)) || !cds) return FALSE;
      const char* data = static_cast<const char*>(cds->lpData);
      if (cds->dwData == kReplyNumber && cds->cbData >= sizeof(std::int32_t)) {
        std::int32_t n = 0;
        // Copied bytewise because the sender's data need not be aligned for a 32-bit read. The
        // size was tested before; surplus bytes are ignored.
        std::memcpy(&n, data, sizeof n);
        self->reply_ = Reply{false, n, {}};
      } else if (cds->dwData == kReplyText) {
        // The length is bounded by cbData, so a text without a closing zero is read correctly, and
        // one with a zero inside ends there: the five bytes "ab", zero, "cd" give "ab". It must be
        // copied, as WM_COPYDATA memory is valid only during the message.
        self->reply_ = Reply{true, 0, std::string(data, data ? strnlen(data, cds->cbData) : 0)};
      } else {
        return FALSE;
      }
      return TRUE;
    }
    return CallWindowProcA(self->old_, h, m, w, l);
  }

  HWND hwnd_ = nullptr;
  WNDPROC old_ = nullptr;
  DWORD pid_ = 0;
  HWND announced_ = nullptr;
  std::optional<Reply> reply_;
};

// The helper of STARTHELPER while it is known.
struct HelperSession {
  StartedProgram program;
  HWND window = nullptr;
  // The process is compared as well because Windows reuses window handles: after the helper has
  // gone, the same number may belong to another program's window.
  bool alive() const { return window && IsWindow(window) && pid_of(window) == program.pid(); }
};

HelperSession& session() {
  static HelperSession s;
  return s;
}

std::string to_text(const xb::Value& v) {
  if (v.is_text()) return v.text();
  if (v.is_number()) {
    const double n = v.number();
    if (n == double(static_cast<long long>(n))) return std::to_string(static_cast<long long>(n));
    return xb::alltrim(std::to_string(n));
  }
  return "";
}

void developer_notice(const std::string& text) {
  data::show_message({text, "Hinweis an den Entwickler", data::MessageIcon::Information});
}

}  // namespace

HWND helper_window() {
  const auto& s = session();
  return s.alive() ? s.window : nullptr;
}

DWORD helper_process_id() { return session().program.pid(); }

bool STARTHELPER(HWND hOwner) {
  HelperSession& s = session();
  if (s.alive() && s.program.running()) {
    O_S("Helper still running, do not invoke this function twice.");
    return false;
  }
  // A helper window counts only when it belongs to the process we started.
  HWND running = FindWindowA(kHelperClass, kHelperTitle);
  // Reached with a running process when the remembered window is gone or was never announced.
  // Class and title alone could match another program's window, hence the comparison of process
  // ids.
  if (running && s.program.running() && pid_of(running) == s.program.pid()) {
    s.window = running;
    O_S("Running Helper found.");
    return true;
  }
  const std::string file = find_program(kHelperProgram);
  if (file.empty()) {
    QZ_ERRLOG("Hinweis für den Entwickler",
              std::string(kHelperProgram) + ".EXE fehlt in " + data::program_folder());
    return false;
  }
  // The reply window has to exist before the start, since its handle is what the helper reads from
  // the clipboard.
  ReplyTarget target(hOwner);
  if (!target) {
    developer_notice("Das Zielfenster des Helpers konnte nicht erstellt werden");
    return false;
  }
  StartedProgram started;
  {
    ClipboardSnapshot saved(hOwner);
    put_clipboard_text(hOwner, std::to_string(std::uintptr_t(target.hwnd())) + "!");
    started = StartedProgram(file, "", SW_SHOWNORMAL);
    if (started) {
      // Early enough after the start: messages sent from another process are delivered when this
      // thread pumps, which first happens in the wait below.
      target.expect(started.pid());
      // The clipboard is put back only once the helper has read it (it announces afterwards).
      wait_pumping([&] { return target.announced() || !IsWindow(hOwner); }, started.process());
    }
  }
  // Tested outside the block above, so the clipboard is already restored when the message box
  // opens.
  if (!started) {
    data::show_message({std::to_string(started.error()), "Fehler", data::MessageIcon::Stop});
    return false;
  }
  // May be null when the helper ended or the owner window went away during the wait. STARTHELPER
  // still returns true, as the program did start; helper_window() then gives null and
  // EXECHELPERFUNCTION -1.
  s.window = target.announced();
  s.program = std::move(started);
  return true;
}

std::intptr_t EXECHELPERFUNCTION(const std::string& cFunction, LPARAM lParam, const xb::Value& xData) {
  const HelperSession& s = session();
  if (!s.alive()) {
    O_S("Helper is not a valid window");
    return -1;
  }
  if (!xData.is_nil()) {
    std::string bytes = to_text(xData);
    // The size leaves out the closing zero, so the receiver has to go by cbData. SendMessageA
    // returns after the helper has handled the data, which keeps the local string alive long
    // enough.
    COPYDATASTRUCT cds{kReplyText, DWORD(bytes.size()), bytes.data()};
    SendMessageA(s.window, WM_COPYDATA, WPARAM(oApp ? oApp->hwnd : nullptr), reinterpret_cast<LPARAM>(&cds));
  }
  const UINT message = RegisterWindowMessageA((std::string(kHelperMessage) + "_" + xb::lower(cFunction)).c_str());
  return SendMessageA(s.window, message, 0, lParam);
}

std::intptr_t STOPHELPER() {
  const std::intptr_t answer = EXECHELPERFUNCTION("shutdown");
  // A helper asked to stop is forgotten with its window: while it is still on its way out, the
  // next STARTHELPER must start a new one instead of taking the ending one for running.
  session().window = nullptr;
  // Closes our handle without ending the process. The id becomes 0 with it.
  session().program = StartedProgram();
  return answer;
}

std::string CALL32BITFUNC(HWND hWnd, const std::string& cFunction, const std::vector<xb::Value>& aParams) {
  if (!IsWindow(hWnd)) {
    data::show_message({"1.Parameter (hwnd) ist kein Fenster", "Fehler", data::MessageIcon::Stop});
    return "";
  }
  std::string name = xb::lower(xb::alltrim(cFunction));
  // "cpfile.exe" becomes "cpfile"; a bare ".exe" is left as it is and then fails the test against
  // the known names.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  static const std::set<std::string> known = {"shellexe", "cpfile",      "filedlg", "savefiledlg", "fileattr",
                                              "sysprn",   "getvolumeid", "getsmtp", "findfile"};
  if (name == "shellexe" && aParams.size() >= 2 && aParams[1].is_text()) {
    // The program's folder, never the current one: a file planted there must not be found.
    const std::string folder = data::program_folder();
    const auto r = std::uintptr_t(
        ShellExecuteA(hWnd, "open", aParams[1].text().c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL));
    // ShellExecute reports success with a value above 32. On anything lower the request goes on to
    // the helper program below.
    if (r > 32) return std::to_string(r);
  }
  if (!known.count(name)) {
    developer_notice("Funktion " + name + " ist nicht verfügbar!");
    return "";
  }
  // For these three the helper gets the caller's own window and no reply is collected here: the
  // wait lasts until the process ends or that window is gone.
  const bool into_caller = name == "shellexe" || name == "sysprn" || name == "getsmtp";
  std::optional<ReplyTarget> target;
  HWND reply_window = hWnd;
  if (!into_caller) {
    target.emplace(hWnd);
    reply_window = target->hwnd();
  }
  // The request is one line of tab-separated fields, such as "1234", "fileattr" and a file name,
  // with the window handle written in decimal. The items of an array parameter share one field and
  // have their own separator, because a tab would start the next parameter.
  std::string request = std::to_string(std::uintptr_t(reply_window)) + "\t" + name;
  for (std::size_t i = 0; i < aParams.size(); ++i) {
    const xb::Value& p = aParams[i];
    std::string text;
    if (p.is_array()) {
      const xb::Array& items = *p.array();
      for (std::size_t j = 0; j < items.size(); ++j) text += (j ? "Þ" : "") + to_text(items[j]);
    } else {
      text = to_text(p);
    }
    // An empty parameter is sent as one blank, which keeps its field from being empty. The first
    // one of filedlg becomes the pattern for all files instead.
    if (text.empty()) text = (i == 0 && name == "filedlg") ? "*.*" : " ";
    // Reduces a path to the root of its drive: "D:" and "D:\DATA" both become "D:\".
    if (i == 0 && name == "getvolumeid" && text.size() >= 2 && text[1] == ':') text = text.substr(0, 2) + "\\";
    request += "\t" + text;
  }
  const std::string file = find_program(kCall32Program);
  if (file.empty()) {
    QZ_ERRLOG("Hinweis für den Entwickler", std::string(kCall32Program) + ".EXE fehlt in " + data::program_folder());
    return "";
  }
  StartedProgram started;
  {
    ClipboardSnapshot saved(hWnd);
    put_clipboard_text(hWnd, request + "!");
    started = StartedProgram(file, "", SW_SHOWNORMAL);
    if (started) {
      if (target) target->expect(started.pid());
      wait_pumping([&] { return (target && target->reply()) || !IsWindow(hWnd); }, started.process());
      // With the owner gone nobody waits for the file dialog any more, so it is asked to close if
      // it belongs to the process just started. Posting keeps this program from hanging on it.
      if (!IsWindow(hWnd) && name == "filedlg") {
        HWND chooser = FindWindowA(nullptr, "Dateiwahl");
        if (chooser && pid_of(chooser) == started.pid()) PostMessageA(chooser, WM_CLOSE, 0, 0);
      }
    }
  }
  if (!started) {
    data::show_message({std::to_string(started.error()), "Fehler", data::MessageIcon::Stop});
    return "";
  }
  // The fixed "100" says no more than that the helper was started; EV_GETSMPTARRAY relies on it
  // being at least 32. A helper that ended without replying counts as having sent the number 0.
  const Reply reply = into_caller ? Reply{true, 0, "100"} : target->reply().value_or(Reply{});
  if (reply.is_text) return reply.text;
  // For these names 1 means success, and 0 from findfile is a plain answer without a log entry.
  // Other numbers are taken as failures: 0 is logged, while a 5 from cpfile is shown in the box as
  // an error number.
  const bool counts = name == "cpfile" || name == "fileattr" || name == "findfile";
  if (reply.number == 1 && counts) return "1";
  if (reply.number == 0 && name == "findfile") return "0";
  const bool system_source = name == "getvolumeid" || name == "filedlg" || name == "savefiledlg";
  if (reply.number == 0) {
    QZ_ERRLOG(system_source ? "32-Bit-Funktion abgebrochen" : "xRet == 0", name);
    return "";
  }
  const std::string source = name == "getvolumeid" ? "GetLastError()"
                             : system_source        ? "CommDlgExtendedError()"
                                                    : "dieser Funktion";
  data::show_message({"Fehler bei Funktion: " + xb::upper(name) + "\r\nFehlerNr aus " + source + ": " +
                          std::to_string(reply.number),
                      "Fehler", data::MessageIcon::Stop});
  return "";
}

namespace {

// The getsmtp helper fills list kSmtpList and then posts kSmtpListed (wParam kSmtpList) to its
// dialog.
constexpr int kSmtpList = 101;
constexpr UINT kSmtpListed = 35272;
constexpr UINT_PTR kSmtpTimer = 11123;
constexpr UINT kSmtpTimeoutMs = 3000;

// The entry is stored before the box opens, because the box handles messages and other code then
// already finds a result. Destroying the dialog is what ends the loop in GETSMPTARRAY.
void smtp_failure(HWND dlg, std::vector<std::string>& result, const std::string& entry, const std::string& text) {
  result = {entry};
  data::show_message({text, "Fehler", data::MessageIcon::Stop});
  DestroyWindow(dlg);
}

INT_PTR CALLBACK EV_GETSMPTARRAY(HWND h, UINT m, WPARAM w, LPARAM l) {
  const wb::BoundMessage<std::vector<std::string>> bound_result(h, m, l, wb::BindFrom::DialogParam);
  std::vector<std::string>* result = bound_result.get();
  switch (m) {
    case WM_INITDIALOG: {
      // The list box is passed as the window, so its handle is the one in the request. The call
      // pumps messages, so the kSmtpListed case below can run, and destroy the dialog, before it
      // returns.
      const std::string answer = CALL32BITFUNC(GetDlgItem(h, kSmtpList), "getsmtp", {});
      // The helper may have listed its servers, and the dialog closed, while it was waited for.
      if (!IsWindow(h) || !result->empty()) return TRUE;
      const int n = std::atoi(answer.c_str());
      // An empty answer reads as 0 and is reported as a failure as well.
      if (n < 32) {
        smtp_failure(h, *result, "Fehler: " + std::to_string(n),
                     "Fehler beim Lesen der Registry, FehlerNr: " + std::to_string(n));
        return TRUE;
      }
      ShowWindow(h, SW_HIDE);
      // The three seconds start after the request call has returned, so the time the helper itself
      // ran is not part of them.
      SetTimer(h, kSmtpTimer, kSmtpTimeoutMs, nullptr);
      return TRUE;
    }
    case WM_TIMER:
      if (w != kSmtpTimer) return FALSE;
      // Stopped before the box opens; otherwise the timer would fire again while the box is up and
      // open a second one.
      KillTimer(h, kSmtpTimer);
      smtp_failure(h, *result, "Fehler: Timeout", "Timeout beim Lesen der Registry erreicht");
      return TRUE;
    case kSmtpListed: {
      if (w != WPARAM(kSmtpList)) return FALSE;
      KillTimer(h, kSmtpTimer);
      HWND list = GetDlgItem(h, kSmtpList);
      const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
      result->clear();
      for (LRESULT i = 0; i < count; ++i) {
        // A failed length query returns a negative number and is raised to 0. LB_GETTEXT also
        // writes a closing zero, which lands on the terminator that std::string keeps behind its
        // characters.
        std::string text(std::size_t(std::max<LRESULT>(SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0), 0)), '\0');
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
        result->push_back(text.c_str());
      }
      if (result->empty()) result->push_back("Fehler: Keine Einträge gefunden");
      DestroyWindow(h);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

std::vector<std::string> GETSMPTARRAY() {
  std::vector<std::string> result;
  HMODULE module = resource_module();
  HRSRC found = module ? FindResourceA(module, "SPALTENDLG32", MAKEINTRESOURCEA(5)) : nullptr;
  const auto* tmpl = found ? static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found))) : nullptr;
  // Without the template the caller gets an empty list, not a "Fehler" entry.
  if (!tmpl) return result;
  // The module is loaded as data: the program's instance owns the dialog.
  HWND dlg = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), tmpl, oApp ? oApp->hwnd : nullptr,
                                        &EV_GETSMPTARRAY, reinterpret_cast<LPARAM>(&result));
  // The dialog may already be destroyed when its creation returns, since WM_INITDIALOG does the
  // whole request; the loop is then skipped and the result is complete.
  while (dlg && IsWindow(dlg)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    if (!pump_pending()) {
      // After WM_QUIT the dialog must go before this function returns, because it holds a pointer
      // to the local result.
      DestroyWindow(dlg);
      break;
    }
  }
  return result;
}

int SENDTCMESSAGE(HWND hOther, UINT nMsg, WPARAM wParam, const std::string& cText) {
  // One window serves successive calls. As a child of the frame it is destroyed with the frame,
  // and the next call then makes a new one.
  static HWND carrier = nullptr;
  if (!carrier || !IsWindow(carrier)) {
    HWND frame = oApp ? oApp->hwnd : nullptr;
    carrier = CreateWindowExA(0, "STATIC", "", frame ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, frame, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  }
  SetWindowTextA(carrier, cText.c_str());
  // Sent, not posted, so the title stays in place until the receiver has handled the message; the
  // next call overwrites it.
  SendMessageA(hOther, nMsg, wParam, reinterpret_cast<LPARAM>(carrier));
  return 0;
}

void WINEXECEX(const std::string& cParams, int nShow) {
  const std::string file = data::program_folder() + "winexec.exe";
  const std::string lock = data::program_folder() + "wd.lock";
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // Asks for the process handle, which this function must close itself. It can be null even after
  // success, for example when the request went to a program already running.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = file.c_str();
  info.lpParameters = cParams.c_str();
  info.lpDirectory = nullptr;
  info.nShow = nShow;
  if (!ShellExecuteExA(&info)) return;
  // The program's lock file says it is at work; without a process handle only the file counts.
  bool seen = false;
  // The absence of the lock file counts only after it has been seen once; otherwise the wait would
  // end before the program had created it.
  wait_pumping(
      [&] {
        if (exists(lock)) {
          seen = true;
          return false;
        }
        return seen;
      },
      info.hProcess);
  if (info.hProcess) CloseHandle(info.hProcess);
}

}  // namespace fw
