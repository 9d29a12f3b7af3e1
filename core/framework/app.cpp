/*
 * Runs the application's main window: start-up, message loop, message dispatch, the list of open
 * dialogs and the orderly shutdown. Init must succeed first; it creates the frame and subclasses
 * it, so that messages reach WndProc, which hands them to the handlers here or on to the earlier
 * procedure. Closing goes through WM_CLOSE, CloseApp and DESTROY, which ends Exec. The dialog list
 * is shared by focus, edit-mode and colour handling, and a process started with a master window
 * mirrors its list there as copied text. Work areas are put back after messages are pumped in the
 * middle of other work.
 */
#include "core/framework/app.h"

#include <algorithm>
#include <cstdlib>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/framework/dialog.h"
#include "core/framework/dllcall.h"
#include "core/framework/errlog.h"
#include "core/framework/inifiles.h"
#include "core/framework/paths.h"
#include "core/framework/pump.h"
#include "core/framework/splash.h"
#include "core/framework/statusbar.h"
#include "core/framework/wheel.h"
#include "core/winbridge/callbacks.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/winbridge/handles.h"
#include "core/winbridge/placement.h"
#include "core/winbridge/system.h"
#include "core/winbridge/window.h"
#include "platform/resmodule/module.h"
#include "platform/tableserver/client.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"

namespace fw {

// Set near the end of Init, once the resources are found, so it stays null when Init fails before
// that. The destructor clears it only if it still points at the object being destroyed.
QZ_APP* oApp = nullptr;

namespace {

using wb::num;
HWND win(wb::Handle n) { return wb::hwnd_of(n); }

// A program's file by its full long name in upper case, so that two spellings of one path
// compare equal; "" when it cannot be read.
std::string program_identity(std::string path) {
  if (path.empty()) return {};
  char long_path[MAX_PATH];
  const DWORD n = GetLongPathNameA(path.c_str(), long_path, MAX_PATH);
  // A result of MAX_PATH or more is the size the call would have needed, not a length written. In
  // that case, as on failure, the path is compared as it was given, in upper case.
  if (n > 0 && n < MAX_PATH) path.assign(long_path, n);
  return xb::upper(path);
}

std::string own_program() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path that fills the buffer was cut off, so it counts as unknown rather than being compared
  // as if it were whole.
  return n > 0 && n < MAX_PATH ? program_identity(std::string(path, n)) : std::string();
}

// The file of the program that owns a window; "" when it cannot be told.
std::string program_of(HWND h) {
  DWORD pid = 0;
  if (!GetWindowThreadProcessId(h, &pid) || pid == 0) return {};
  if (pid == GetCurrentProcessId()) return own_program();
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return {};
  char path[MAX_PATH];
  // In and out value: the buffer's size going in, the length of the path coming out.
  DWORD n = MAX_PATH;
  const BOOL ok = QueryFullProcessImageNameA(process, 0, path, &n);
  CloseHandle(process);
  return ok ? program_identity(std::string(path, n)) : std::string();
}

// Whether a window is a frame of this very program: its class, and the file its process runs.
// A class name is anybody's to register; the program file is not.
bool same_program_frame(HWND h, const std::string& class_name) {
  if (wb::class_name(h) != class_name) return false;
  const std::string theirs = program_of(h);
  // Without the test for empty, two programs whose files could not be told would compare equal.
  return !theirs.empty() && theirs == own_program();
}

std::string upper_exe_ini() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = xb::upper(std::string(path, n));
  // Searching from the end changes the file's extension and not a folder that contains the same
  // letters: "C:\MY.EXE\SHOP.EXE" gives "C:\MY.EXE\SHOP.INI". Without an ".EXE" the path comes
  // back unchanged.
  const auto dot = p.rfind(".EXE");
  if (dot != std::string::npos) p.replace(dot, 4, ".INI");
  return p;
}

// Splits "a\b\c" at the separator.
std::vector<std::string> split(const std::string& s, char sep) {
  // Empty fields are kept, so positions stay fixed: "a;;b" gives three parts. An empty text still
  // gives one empty part, so the size of the result is at least 1.
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const auto at = s.find(sep, from);
    parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

std::string seconds_text() { return std::to_string(long(xb::seconds())); }

bool is_child(HWND h) { return (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) != 0; }

}  // namespace

// The hook holds this object's address, so it must not run after the object is gone; the
// destructor withdraws the settings when they are still the ones handed down.
QZ_APP::QZ_APP() { settings.at_exit = [this] { release_at_exit(); }; }

// The window goes first: destroying it sends WM_DESTROY through WndProc, which still needs the
// members. Windows also refuses to unregister a class while a window of it exists.
QZ_APP::~QZ_APP() {
  if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
  delete_pens();
  if (registered_) UnregisterClassA(cClassName.c_str(), GetModuleHandleA(nullptr));
  if (oApp == this) oApp = nullptr;
  if (&app_settings() == &settings) hand_down_settings(nullptr);
}

// Builds the frame in a fixed order: settings and folders, window class, window, resource module,
// and last the subclassing that brings messages to WndProc. On false the caller must not go on to
// Exec as if the application were ready; what was created by then is released by the destructor.
bool QZ_APP::Init(const AppOptions& options) {
  cClassName = options.class_name;
  cCaption = options.caption;
  aEVars = EVars{};
  aVars.help_context = 0;
  settings.lErrorLock = true;
  wb::SETSHORTIDS(true);

  // A running instance is recognised by class name and caption together, so two programs sharing a
  // class but not a title do not block one another. `multi` skips the test.
  if (!options.multi && FindWindowA(cClassName.c_str(), cCaption.c_str())) {
    data::show_message({"Anwendung \"" + cCaption + "\" läuft bereits!", "Hinweis",
                        data::MessageIcon::Information});
    return false;
  }
  aEVars.ctl3d = false;
  // A central INI file set beforehand is kept; otherwise the one named after the program is used.
  if (DLGGETCENTINIFILENAME().empty()) DLGSETCENTINIFILENAME(upper_exe_ini());
  hMasterWnd = options.master;
  TempDir = GETTMPPFAD(cClassName);
  settings.hLanguage = nullptr;
  lLocalInstallation = false;

  // The runtime's defaults; the shell's start-up sets its own date format and epoch afterwards.
  xb::Settings& s = xb::settings();
  s.deleted = true;
  s.date_format = "dd.mm.yy";
  s.century = true;
  s.epoch = 1920;

  settings.cBLINTEP = options.resource_module.empty() ? resmodule::kFileName : options.resource_module;
  // The runtime always names a default driver: none needs choosing here and making the default.
  cDBFNTX = data::default_driver();
  lDBFNTXAX = cDBFNTX == "ADS";
  lCutTextMode = false;
  // Needs TempDir, which was set above from the class name.
  Remove_Files();

  if (wb::SET_MESSAGEQUEUE(96) < 1) {
    data::show_message({"Error in MESSAGEQUEUE", "Fatal Error", data::MessageIcon::Stop});
    return false;
  }
  if (!_RegisterClass()) return false;
  // Noted at once, so that the destructor unregisters the class even when a later step fails.
  registered_ = true;
  hwnd = CreateWindowExA(0, cClassName.c_str(), cCaption.c_str(),
                         WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, options.width,
                         options.height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) return false;

  // Three places are tried in turn: the named module, the program's own resources, and the default
  // module file. When the program itself serves, module_ stays empty and the handle set here is
  // not overwritten below, nor is the program's own handle ever owned by module_.
  module_ = ResourceModule(settings.cBLINTEP);
  if (!module_) {
    // The program itself may carry the framework's resources.
    if (FindResourceA(nullptr, "STDICON", MAKEINTRESOURCEA(14))) {
      settings.hBLINTEP = GetModuleHandleA(nullptr);
    } else {
      module_ = ResourceModule(resmodule::kFileName);
    }
  }
  if (module_) settings.hBLINTEP = module_.handle();
  // Makes the block the subclassing calls for a message. It carries the index of the earlier
  // procedure, which WndProc needs to pass a message on, and turns the four untyped arguments into
  // window, message and parameters.
  const auto pass_on = [this](std::int32_t old) {
    return xb::Value(xb::Block([this, old](const xb::Args& a) -> xb::Value {
      return WndProc(old, win(wb::to_handle(a[0])), wb::to_uint32(a[1]), wb::to_wparam(a[2]),
                     wb::to_lparam(a[3]));
    }));
  };
  if (!settings.hBLINTEP) {
    const std::string name = settings.cBLINTEP;
    data::show_message({"     " + name + " not found !\r\n   Please install " + name +
                            "\r\nin your System. Some Functions may not be available without " +
                            name + ".",
                        "Warning", data::MessageIcon::Warning});
    // The chain entry below is the class procedure: index 1 after the first subclassing.
    wb::SUBCLASSWINDOW(num(hwnd), pass_on(1), xb::Value(-1));
    data::show_message({"     " + name + " not found !\r\n   Please install " + name + "\r\nin your System",
                        "Error", data::MessageIcon::Stop});
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    return false;
  }
  oApp = this;
  hand_down_settings(&settings);
  // The static makes the registration happen once per process, even if Init runs again or for a
  // second object.
  static const bool exit_registered = std::atexit(&exit_procedure) == 0;
  (void)exit_registered;
  // The text the status bar falls back to until a menu selection stores another one.
  aOldText = OldText{_T2(resmodule::kReady), -1, 0};
  aVars.accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), "ACCELERATORS_1");
  wb::SUBCLASSWINDOW(num(hwnd), pass_on(1), xb::Value(-1));
  // Creates the first set of pens and brushes; false because there is no older set to delete.
  OnSysColorChange(false);
  if (wb::SETHANDLECOUNT(200) < 200) {
    data::show_message({wb::ANSITOOEM("Low Filehandles ! Please do not open too many dialogs at the same time"),
                        "Info", data::MessageIcon::Information});
  }
  // A pseudo handle, which needs no CloseHandle.
  hTask = GetCurrentProcess();
  return true;
}

// The background is given in the form Windows expects for a system colour: its index plus 1, since
// index 0 would otherwise look like no brush at all.
bool QZ_APP::_RegisterClass() {
  return wb::REGISTERCLASS(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, num(reinterpret_cast<HWND>(GetModuleHandleA(nullptr))),
                           num(reinterpret_cast<HWND>(hStdIcon)),
                           num(reinterpret_cast<HWND>(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)))),
                           xb::Value(COLOR_APPWORKSPACE + 1), cClassName, {}, {}, {}, 0, 0, {});
}

// Looks in the program's folder before taking the name as it stands, and leaves cHelpFile empty
// when neither exists, which turns the help calls off. "default" derives the name from the first
// eight characters of the class name: "SHOPWINDOW" gives "SHOPWIND.HLP".
void QZ_APP::_Set_cHelpFile(const std::string& cFile) {
  const auto exists = [](const std::string& f) { return GetFileAttributesA(f.c_str()) != INVALID_FILE_ATTRIBUTES; };
  const std::string folder = data::program_folder();
  if (cFile == "default") {
    const std::string f = folder + xb::alltrim(cClassName.substr(0, 8)) + ".HLP";
    cHelpFile = exists(f) ? f : "";
  } else if (exists(folder + cFile)) {
    cHelpFile = folder + cFile;
  } else {
    cHelpFile = exists(cFile) ? cFile : "";
  }
}

void QZ_APP::_Set_CutTextMode(bool l) {
  lCutTextMode = l;
  for (const auto& e : aDlgWnd) SendMessageA(e.hwnd, kMsgCutTextMode, l ? 1 : 0, 0);
}

// Picks the first visible window in the order current global dialog, previous global dialog,
// listed dialogs; the frame is the fallback even when hidden.
HWND QZ_APP::GethLastFocusWnd() const {
  if (hglobal && IsWindowVisible(hglobal)) return hglobal;
  if (hglobalLast && IsWindowVisible(hglobalLast)) return hglobalLast;
  for (const auto& e : aDlgWnd) {
    if (IsWindowVisible(e.hwnd)) return e.hwnd;
  }
  return hwnd;
}

// hIsInEditModus serves as a letter box: it is emptied, the question is sent, and a dialog in edit
// mode answers by a message that fills it before SendMessage returns. Posting the question instead
// would read the box too early. With a master, the master asks its own list, which mirrors the
// dialogs here, and sends the answer back while this call waits.
bool QZ_APP::IsAnyDlgInEditModus() {
  hIsInEditModus = nullptr;
  if (hMasterWnd) {
    send_to_peer(kMsgEditModeQuery, "-1");
    return hIsInEditModus != nullptr;
  }
  for (const auto& e : aDlgWnd) {
    if (e.kind != 1) continue;
    SendMessageA(e.hwnd, kMsgEditModeQuery, 0, 0);
    if (hIsInEditModus) break;
  }
  return hIsInEditModus != nullptr;
}

// The text's field order is a contract with on_copydata: handle, kind, name, active, as in
// "1234;1;Orders;0". The name must hold no ";" because that would shift the fields after it.
void QZ_APP::AddDlgHandle(const DlgEntry& entry) {
  aDlgWnd.push_back(entry);
  if (hMasterWnd) {
    send_to_peer(kMsgAddDialog, std::to_string(num(entry.hwnd)) + ";" + std::to_string(entry.kind) +
                                    ";" + xb::alltrim(entry.name) + ";" + (entry.active ? "1" : "0"));
  }
}

// Also runs in the master when a slave reports a closed dialog. A handle that is not listed
// changes nothing in the list. When the last entry goes, the focus returns to the frame so that
// the keyboard still has a target.
void QZ_APP::DeleteDlgHandle(HWND h) {
  const auto it = std::find_if(aDlgWnd.begin(), aDlgWnd.end(), [h](const DlgEntry& e) { return e.hwnd == h; });
  if (it != aDlgWnd.end()) aDlgWnd.erase(it);
  if (hMasterWnd) send_to_peer(kMsgRemoveDialog, std::to_string(num(h)));
  if (aDlgWnd.empty() && hwnd) SetFocus(hwnd);
}

bool QZ_APP::is_peer(HWND sender) const {
  // The mode's peer is a frame of the same class in another process of this program (the same
  // program file); a slave hears only its master. Nothing else may drive the dialog list.
  if (!sender || sender == hwnd || !IsWindow(sender)) return false;
  if (!same_program_frame(sender, cClassName)) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(sender, &pid);
  // A slave accepts its master alone. A master keeps no list of its slaves, so it accepts a frame
  // of the program from another process.
  if (hMasterWnd) return sender == hMasterWnd;
  return pid != GetCurrentProcessId();
}

// The inter-program messages travel as copied data (dwData = the message, the text its values),
// never as addresses in the sender's memory.
void QZ_APP::send_to_peer(UINT message, const std::string& text) const {
  if (!hMasterWnd || !IsWindow(hMasterWnd)) return;
  // A local copy gives a writable buffer with a closing zero, which cbData counts. It lives long
  // enough because SendMessage returns only after the receiver is done with the data.
  std::string data = text;
  data.push_back('\0');
  COPYDATASTRUCT cds{};
  cds.dwData = message;
  cds.cbData = DWORD(data.size());
  cds.lpData = data.data();
  SendMessageA(hMasterWnd, WM_COPYDATA, WPARAM(hwnd), reinterpret_cast<LPARAM>(&cds));
}

void QZ_APP::on_copydata(HWND sender, const COPYDATASTRUCT& data) {
  if (!is_peer(sender)) return;
  // The length is bounded by cbData, so a text that arrives without its closing zero is not read
  // past the block.
  const std::string text(static_cast<const char*>(data.lpData),
                         strnlen(static_cast<const char*>(data.lpData), data.cbData));
  const auto fields = split(text, ';');
  switch (data.dwData) {
    case kMsgActiveDialog:
      hActive = wb::hwnd_from_text(text);
      break;
    case kMsgAddDialog:
      if (fields.size() >= 4) {
        // Added directly, not through AddDlgHandle, which would report the entry onward to a
        // master.
        aDlgWnd.push_back(DlgEntry{wb::hwnd_from_text(fields[0]),
                                   std::atoi(fields[1].c_str()), fields[2], fields[3] == "1"});
      }
      break;
    case kMsgRemoveDialog:
      DeleteDlgHandle(wb::hwnd_from_text(text));
      break;
    case kMsgEditModeQuery:
      // "-1" is the question, other text is the handle given as an answer. With no dialog in edit
      // mode nothing is sent back, and the asker reads the null it set beforehand.
      if (text == "-1") {
        // The peer asks: our kind-1 dialogs answer, the answer goes back.
        hIsInEditModus = nullptr;
        for (const auto& e : aDlgWnd) {
          if (e.kind != 1) continue;
          SendMessageA(e.hwnd, kMsgEditModeQuery, 0, 0);
          if (hIsInEditModus) break;
        }
        if (hIsInEditModus) {
          const std::string answer = std::to_string(num(hIsInEditModus));
          std::string bytes = answer;
          bytes.push_back('\0');
          COPYDATASTRUCT cds{kMsgEditModeQuery, DWORD(bytes.size()), bytes.data()};
          SendMessageA(sender, WM_COPYDATA, WPARAM(hwnd), reinterpret_cast<LPARAM>(&cds));
        }
      } else {
        hIsInEditModus = wb::hwnd_from_text(text);
      }
      break;
    default:
      break;
  }
}

// Answers a message here or passes it to procedure `nOld` of the chain. Cases that return a number
// end the message; those that return pass() let the earlier procedure work too, and those that
// break ask HandleMessage first.
LRESULT QZ_APP::WndProc(std::int32_t nOld, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  std::optional<LRESULT> kept;
  // A value in `kept` is the final answer and the earlier procedure is not called; an empty one
  // means no handler claimed the message.
  const auto pass = [&]() -> LRESULT {
    if (kept) return *kept;
    return wb::CALLWINDOWPROC(nOld, num(h), nMsg, wParam, lParam);
  };
  // While the application is busy the handlers below are skipped altogether, closing and painting
  // included; the earlier procedure alone sees the message.
  if (aEVars.busy) {
    WAITC();
    return pass();
  }
  // Runs ahead of the switch and does not end the message. Moving and sizing hand over the
  // rectangle Windows passed by address, so a change the manager makes to it takes effect on the
  // drag.
  if (h == hwnd && lSticky && stickyManager) {
    if (nMsg == WM_NCLBUTTONDOWN) {
      // The casts to short keep negative coordinates, which occur on a monitor left of or above
      // the main one; a plain LOWORD would turn -10 into 65526.
      stickyManager->OnNcLButtonDown(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))}, hwnd, snap_candidates());
    } else if (nMsg == WM_MOVING) {
      stickyManager->OnMoving(*reinterpret_cast<RECT*>(lParam));
    } else if (nMsg == WM_SIZING) {
      stickyManager->OnSizing(*reinterpret_cast<RECT*>(lParam));
    }
  }
  switch (nMsg) {
    case WM_RBUTTONDOWN:
      RBUTTONDOWN(wParam, lParam);
      return pass();
    case WM_SETCURSOR:
      if (lLockApplication) {
        WAITC();
        // Answering 1 ends the cursor handling, so the earlier procedure cannot put its own cursor
        // back.
        return 1;
      }
      return pass();
    case WM_MENUSELECT:
      MENUSELECT(wParam, lParam);
      return pass();
    case WM_SETFOCUS:
      // For WM_SETFOCUS, wParam is the window that lost the focus.
      aVars.last_focus = reinterpret_cast<HWND>(wParam);
      kept = OnSetfocus();
      return pass();
    case WM_ACTIVATEAPP:
      aEVars.app_active = wParam != 0;
      return pass();
    case kMsgRepaintFrame:
      InvalidateRect(hwnd, nullptr, TRUE);
      return pass();
    case WM_ERASEBKGND:
      if (lAppReady) ERASEBKGND(reinterpret_cast<HDC>(wParam));
      return pass();
    case WM_PAINT:
      PAINT(wParam, lParam);
      return 0;
    case WM_QUERYENDSESSION:
      return OnQueryEndSession().value_or(0);
    case WM_ENDSESSION:
      OnEndSession();
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off before
      // comparing.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        const auto answer = HandleMessage(nMsg, wParam, lParam);
        // No answer or a positive one turns the command into a posted WM_CLOSE, so this way of
        // closing meets the same checks in CloseApp.
        if (!answer || *answer > 0) {
          PostMessageA(hwnd, WM_CLOSE, 0, 0);
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      // A negative code is remembered for later attempts. If -1 arrives while a dialog is open,
      // this round only asks the dialog to close; a following WM_CLOSE without a code still counts
      // as -1.
      if (std::int32_t(lParam) < 0) close_code_ = std::int32_t(lParam);
      // 0 means that something still has to be closed or that closing was refused; the frame then
      // stays.
      if (CloseApp(wParam, close_code_) == 0) return 0;
      DestroyWindow(hwnd);
      return 1;
    case WM_DESTROY:
      DESTROY(wParam, lParam);
      return 0;
    case WM_MOVE:
      OnMove();
      return 0;
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_COPYDATA:
      // The sender is checked inside on_copydata; the answer is 1 even for a message it dropped.
      on_copydata(reinterpret_cast<HWND>(wParam), *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return 1;
    case kMsgActiveDialog:
    case kMsgAddDialog:
    case kMsgRemoveDialog:
      // Only as copied data from the peer (see on_copydata): a bare message could come from
      // any program, and its lParam would be an address in someone else's memory.
      return pass();
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Commands 1 to 99 also go to the frame's child window of that same number, if there is one.
      // They are posted, so OnCommand runs before the child sees them.
      if (id >= 1 && id <= 99) {
        if (HWND child = GetDlgItem(hwnd, id)) PostMessageA(child, kMsgFrameCommand, id, 0);
      }
      kept = OnCommand(wParam, lParam);
      return pass();
    }
    case WM_CREATE:
      OnCreate();
      return pass();
    case WM_SYSCOLORCHANGE:
      OnSysColorChange(true);
      return 0;
    case WM_TIMECHANGE:
      OnTimeChange();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove();
      return 0;
    case kMsgHelp:
      if (!cHelpFile.empty()) {
        // A positive context opens that topic, otherwise the help's search window appears.
        WinHelpA(hwnd, cHelpFile.c_str(), aVars.help_context > 0 ? HELP_CONTEXT : HELP_FINDER,
                 DWORD(aVars.help_context));
      }
      return pass();
    case kMsgNextDialog:
      SHIFTDLG();
      return 0;
    case kMsgEditModeQuery:
      ISINEDITMODUS(wParam, lParam);
      return 0;
    case WM_TIMER:
      // Goes on to HandleMessage afterwards, like the other timers.
      if (wParam == kRecordChangeTimer) TIMER();
      break;
    default:
      break;
  }
  kept = HandleMessage(nMsg, wParam, lParam);
  return pass();
}

// Fills the letter box that IsAnyDlgInEditModus and on_copydata read. A handle that is not in the
// dialog list is ignored, so a stray message cannot report an edit that no listed dialog is doing.
void QZ_APP::ISINEDITMODUS(WPARAM wParam, LPARAM lParam) {
  // A query from another program comes only as copied data from the peer; here only the
  // answers of our own dialogs are taken.
  if (std::int32_t(wParam) == -1) return;
  HWND answer = reinterpret_cast<HWND>(lParam);
  const bool ours = std::any_of(aDlgWnd.begin(), aDlgWnd.end(), [answer](const DlgEntry& e) { return e.hwnd == answer; });
  if (ours) hIsInEditModus = answer;
}

void QZ_APP::RBUTTONDOWN(WPARAM, LPARAM lParam) {
  POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
  HWND under = WindowFromPoint(p);
  SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
  if (under == hwnd) return;
  for (const auto& e : aDlgWnd) {
    // The window under the mouse may be a control, so its direct parent is compared as well;
    // deeper nesting is not followed.
    if (e.hwnd != under && e.hwnd != GetParent(under)) continue;
    hActive = e.hwnd;
    // Other kinds become hActive but get neither the focus nor the click.
    if (e.kind == 1) {
      POINT c = p;
      ScreenToClient(e.hwnd, &c);
      if (c.x > 0 && c.y > 0) {
        SetFocus(e.hwnd);
        PostMessageA(e.hwnd, WM_RBUTTONDOWN, 0, MAKELPARAM(c.x, c.y));
      }
    }
    break;
  }
}

void QZ_APP::MENUSELECT(WPARAM wParam, LPARAM) {
  const UINT item = LOWORD(wParam);
  const UINT flags = HIWORD(wParam);
  if (!oStatusBar) return;
  if (!(flags & MF_POPUP) && !(flags & MF_SYSMENU) && !(flags & MF_MOUSESELECT) &&
      !aEVars.menu_help.empty()) {
    for (const auto& e : aEVars.menu_help) {
      if (e.id != item) continue;
      std::string text = e.text;
      // A help text of its own wins; the string table is read only when that is empty, from the
      // entry's module or else from the program. A failed load leaves the text empty.
      if (text.empty() && e.string_id) {
        char buffer[1024];
        const int n = LoadStringA(e.module ? e.module : GetModuleHandleA(nullptr), e.string_id, buffer, sizeof buffer);
        text.assign(buffer, n > 0 ? std::size_t(n) : 0);
      }
      const auto previous = oStatusBar->SetText(1, text, -1, 32);
      aOldText = OldText{previous.text(), previous.width, previous.flags};
      return;
    }
    oStatusBar->SetText(1, _T2(resmodule::kReady), aOldText.width, aOldText.style);
    return;
  }
  oStatusBar->SetText(1, aOldText.text, aOldText.width, aOldText.style);
}

// Keeps the erase away from the panel strip, which PAINT fills by itself, so that the strip does
// not flicker. panel_size packs the width in the low word and the height in the high word: 200 by
// 30 without style bit 4 leaves out 201 by 29 pixels. With bit 4 the strip spans the window.
void QZ_APP::ERASEBKGND(HDC hDC) {
  if (!aEVars.skip_panel_exclusion && aEVars.panel_size) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const int w = LOWORD(aEVars.panel_size), ht = HIWORD(aEVars.panel_size);
    const int right = (aEVars.frame_style & 4) ? client.right - 2 : w + 1;
    ExcludeClipRect(hDC, 0, 0, right, ht - 1);
  }
  // The skip holds for one erase and is then withdrawn.
  aEVars.skip_panel_exclusion = false;
  OnEraseBkgnd();
}

void QZ_APP::PAINT(WPARAM wParam, LPARAM lParam) {
  wb::PaintScope paint(hwnd);
  HDC dc = paint.dc();
  // OnPaint draws first, so the panel lies over whatever it put in that area.
  OnPaint(dc, wParam, lParam);
  if (aEVars.panel_size) {
    const int style = aEVars.frame_style;
    // Style bit 16 without bit 2 means that no panel is drawn. Otherwise bit 2 chooses a raised
    // edge over a sunken one.
    if (!((style & 16) && !(style & 2))) {
      RECT client{};
      GetClientRect(hwnd, &client);
      RECT box{0, 0, (style & 4) ? client.right - 1 : int(LOWORD(aEVars.panel_size)), int(HIWORD(aEVars.panel_size))};
      FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &box, (style & 2) ? EDGE_RAISED : EDGE_SUNKEN, BF_RECT);
      for (const auto& d : aEVars.dividers) {
        // Two lines side by side make a groove: a divider at 50 gets the shadow pen at 50 and the
        // light pen at 51.
        for (int i = 0; i < 2; ++i) {
          SelectObject(dc, i ? GetLightPen() : GetShadowPen());
          MoveToEx(dc, d.x + i, d.top, nullptr);
          LineTo(dc, d.x + i, d.bottom);
        }
      }
    }
  }
}

// Returning true lets CloseApp go on. The window's place is saved here, while the window still
// exists, and not by a slave.
bool QZ_APP::OnClose() {
  if (!hMasterWnd) GetWnd();
  delete_pens();
  return true;
}

// Called at closing, on a colour change and from the destructor, so it has to bear being run on
// pens that are already gone.
void QZ_APP::delete_pens() {
  aVars.grey_pen.reset();
  aVars.highlight_brush.reset();
  aVars.light_grey_brush.reset();
  aVars.shadow_pen.reset();
  aVars.light_pen.reset();
}

// The windows a dragged frame may snap to. Child dialogs are left out because they move along with
// the frame. The list is built afresh at the start of a drag.
std::vector<HWND> QZ_APP::snap_candidates() const {
  std::vector<HWND> windows{hwnd};
  for (const auto& e : aDlgWnd) {
    if (!is_child(e.hwnd)) windows.push_back(e.hwnd);
  }
  return windows;
}

// Starts with a new manager, so an earlier docker setting is lost; SetDocker has to be called
// after this, as it does nothing without a manager.
void QZ_APP::SetSticky() {
  stickyManager = std::make_unique<wb::CStickyDragManager>();
  lSticky = true;
}

void QZ_APP::SetDocker(bool l) {
  if (stickyManager) stickyManager->SetDocker(l);
}

void QZ_APP::_CTL3D(bool l) {
  aEVars.ctl3d = l;
  CheckCTL3D();
}

// Closes before opening again, so the library is not opened twice. Afterwards the flag tells
// whether the styling is really on, not merely wanted: a missing file or a failed open turns it
// off.
void QZ_APP::CheckCTL3D() {
  CTL3DCLOSE();
  if (!aEVars.ctl3d) return;
  // Only the system folder's copy counts; without one the styling stays off.
  char system_dir[MAX_PATH] = {};
  GetSystemDirectoryA(system_dir, MAX_PATH);
  const std::string file = std::string(system_dir) + "\\ctl3d.dll";
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES || !CTL3DOPEN()) aEVars.ctl3d = false;
}

// Keeps the values in the object so that Reconnect can later work without arguments. lRepository
// is set even when this first attempt fails.
bool QZ_APP::Connect(const std::string& cPath, const std::string& cUser, const std::string& cPassword, bool lLocal) {
  adsRepPath = cPath;
  adsUser = cUser;
  adsPwd = cPassword;
  adsLocal = lLocal;
  lRepository = true;
  return Reconnect();
}

bool QZ_APP::Reconnect() {
  // The old connection is given up before the new one is asked for, so after a failure there is
  // none.
  connection_.reset();
  // A doubled backslash marks a network path: "\\server\data" allows local, remote and internet
  // servers, "C:\data" the local one alone. adsLocal forces local whatever the path looks like.
  const bool network = !adsLocal && adsRepPath.find("\\\\") != std::string::npos;
  const unsigned types = network ? (tableserver::server_local | tableserver::server_remote | tableserver::server_internet)
                                 : tableserver::server_local;
  connection_ = tableserver::connect(adsRepPath, types, adsUser, adsPwd);
  return connection_ != nullptr;
}

// Clearing the handles makes a second call harmless, which matters because both OnDestroy and
// release_at_exit come here.
void QZ_APP::close_lock_files() {
  for (HANDLE* h : {&hNetLock, &hDefaultLock}) {
    if (*h && *h != INVALID_HANDLE_VALUE) CloseHandle(*h);
    *h = nullptr;
  }
}

void QZ_APP::release_at_exit() {
  // Replacing the module by an empty one lets go of it, so the handle kept in the settings must be
  // cleared too or it would point at an unloaded module.
  module_ = ResourceModule();
  settings.hBLINTEP = nullptr;
  close_lock_files();
}

void QZ_APP::OnDestroy() {
  stickyManager.reset();
  close_lock_files();
  KillTimer(hwnd, kRecordChangeTimer);
  if (hStdIcon) {
    DestroyIcon(hStdIcon);
    hStdIcon = nullptr;
  }
}

void QZ_APP::OnMouseMove() {
  if (aEVars.focus_return[0] || aEVars.focus_return[1]) {
    // Both requests are cleared before the focus moves, so one mouse move answers them once.
    aEVars.focus_return[0] = aEVars.focus_return[1] = false;
    SetFocus(hwnd);
  }
}

void QZ_APP::OnCreate() {
  aVars.frame_maximized =
      wb::GETPVPROFSTRING("FRAME", "Maximized", "", DLGGETCENTINIFILENAME()) == "J";
}

// Builds the whole set of pens and brushes from the current system colours, then tells the toolbar
// and the dialogs. Windows sends this message to top-level windows, so child dialogs depend on
// being told here.
void QZ_APP::OnSysColorChange(bool lRecreate) {
  if (lRecreate) delete_pens();
  aVars.grey_pen.reset(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT)));
  // The inverse of the highlight colour; the mask clears the top byte, which must be 0 in a plain
  // colour value. A highlight of 0xD77800 gives 0x2887FF.
  aVars.highlight_brush.reset(CreateSolidBrush(~GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF));
  aVars.light_grey_brush.reset(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
  aVars.shadow_pen.reset(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
  aVars.light_pen.reset(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
  // The toolbar's buttons paint their faces, and the clear parts of their pictures, in the
  // button colour of the moment: painted again, they show the new one.
  if (oToolBar && oToolBar->hwnd)
    RedrawWindow(oToolBar->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (const auto& e : aDlgWnd) SendMessageA(e.hwnd, WM_SYSCOLORCHANGE, 0, 0);
  if (aEVars.ctl3d) _CTL3DCOLORCHANGE();
}

void QZ_APP::OnTimeChange() {
  for (const auto& e : aDlgWnd) {
    if (IsWindow(e.hwnd)) SendMessageA(e.hwnd, WM_TIMECHANGE, 0, 0);
  }
}

void QZ_APP::Show(int nShow) {
  if (!settings.hBLINTEP) SetWnd(nShow);
  UpdateWindow(hwnd);
}

// Places and shows the frame from the values GetWnd saved. The keys join class name, field and
// `cExtra`, so "SHOP" with "2" reads "SHOP_X2", and different extras keep separate places. A
// missing key or INI file gives -1.
void QZ_APP::SetWnd(int nShow, const std::string& cExtra) {
  const std::string ini = DLGGETINIFILENAME();
  const auto read = [&](const char* key) {
    return ini.empty() ? -1 : wb::GETPVPROFINT("Fenster", cClassName + key + cExtra, -1, ini);
  };
  // A nonzero argument beats the saved state; anything below 1 that remains becomes SW_SHOW.
  int show = nShow ? nShow : read("_SHOW");
  if (show < 1) show = SW_SHOW;
  const int x = read("_X"), y = read("_Y"), cx = read("_CX"), cy = read("_CY");
  // A width or height below 2 means there is no usable saved place, so the window keeps its
  // present size.
  if (cx < 2 || cy < 2) {
    if (lSavePos) wb::CLIPORCENTERWINDOWTOMONITOR(num(hwnd), xb::Value(1));
    ShowWindow(hwnd, show);
    return;
  }
  int left = x, top = y, width = cx, height = cy;
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  // With one monitor at least a 100 pixel strip must stay reachable. On a 1920 wide screen, a left
  // edge of 1900 with width 800 becomes 1820 with width 720. With more monitors this is skipped,
  // since such a position may lie on the second one.
  if (GetSystemMetrics(SM_CMONITORS) < 2) {
    if (left > screen_w - 100) {
      width -= left - (screen_w - 100);
      left = screen_w - 100;
    }
    if (top > screen_h - 100) {
      height -= top - (screen_h - 100);
      top = screen_h - 100;
    }
  }
  if (lSavePos) wb::SETMULTIWINCLIPPOS(num(hwnd), 0, left, top, width, height, SWP_NOZORDER, xb::Value(2));
  ShowWindow(hwnd, show);
}

void QZ_APP::GetWnd(const std::string& cExtra) {
  const std::string ini = DLGGETINIFILENAME();
  if (!lSavePos || ini.empty() || !IsWindow(hwnd)) return;
  WINDOWPLACEMENT wp{};
  // The call fails unless the structure's size is filled in beforehand.
  wp.length = sizeof wp;
  GetWindowPlacement(hwnd, &wp);
  // The place of the window in its restored state, so closing it maximized or minimized does not
  // save that size as the normal one.
  const RECT& r = wp.rcNormalPosition;
  const auto put = [&](const char* key, long v) {
    wb::WRITEPVPROFSTRING("Fenster", cClassName + key + cExtra, std::to_string(v), ini);
  };
  put("_SHOW", long(wp.showCmd));
  put("_X", r.left);
  put("_Y", r.top);
  put("_CX", r.right - r.left);
  put("_CY", r.bottom - r.top);
}

void QZ_APP::SetActiveDlg(HWND h) {
  if (!h) return;
  // Clears the old mark in the same pass. A handle that is not listed leaves no entry marked, and
  // GetActiveDlg then answers the frame although hActive holds the handle.
  for (auto& e : aDlgWnd) e.active = e.hwnd == h;
  hActive = h;
  if (hMasterWnd) send_to_peer(kMsgActiveDialog, std::to_string(num(h)));
}

HWND QZ_APP::GetActiveDlg() const {
  for (const auto& e : aDlgWnd) {
    if (e.active) return e.hwnd;
  }
  return hwnd;
}

// Waits for messages and gives them in turn to the wheel handling, the accelerators, the global
// dialog and last the normal dispatch; the first taker ends the round.
int QZ_APP::Exec() {
  MSG msg{};
  for (;;) {
    // Looks without removing, so that a wheel message can be picked out below before GetMessageA
    // takes it.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // Covers a WM_QUIT already removed by another pump such as dispatch_pending_messages;
      // without the flag the loop would wait here for good.
      if (quit_) break;
      WaitMessage();
      continue;
    }
    if (msg.message == WM_MOUSEWHEEL) {
      // Removed by its own filter, so that the message just seen does not turn up again in the
      // next round.
      PeekMessageA(&msg, nullptr, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE);
      if (HWND grid = WHEELMESSAGE(msg, aEVars.wheel_probe_offset)) scrolled_grid_ = grid;
      continue;
    }
    // 0 is WM_QUIT and -1 an error; both end the loop.
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
    end_wheel_scroll(msg);
    // Dropped because Windows would otherwise activate the menu bar on F10.
    if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F10) continue;
    if (aVars.accelerators && TranslateAcceleratorA(hwnd, aVars.accelerators, &msg)) continue;
    if (hglobal && IsDialogMessageA(hglobal, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (aEVars.ctl3d) CTL3DCLOSE();
  return int(msg.wParam);
}

void QZ_APP::end_wheel_scroll(const MSG& msg) {
  // A grid scrolled by the wheel hears the end of the scroll with the next timer tick.
  if (msg.message != WM_TIMER || !scrolled_grid_) return;
  PostMessageA(scrolled_grid_, WM_VSCROLL, SB_ENDSCROLL, 0);
  scrolled_grid_ = nullptr;
}

namespace {

// Where a work area stood before messages were dispatched: the handlers may select other areas,
// set other orders and move, and the waiting code goes on where it was.
class AreaPlace {
 public:
  explicit AreaPlace(int nArea) {
    dbf::Workspace& ws = data::workspace();
    // Zero or a negative number stands for the area selected at the moment. An area without a
    // table leaves the alias empty, and restore then does nothing.
    area_ = nArea > 0 ? nArea : ws.current_area();
    if (const dbf::Table* t = ws.table(area_)) {
      alias_ = t->alias();
      order_ = t->order_number();
      // At the end of file the record number is one past the last record, which an append
      // would turn into a real record.
      recno_ = t->eof() ? 0 : t->recno();
    }
  }
  // Back to the area, its order and its record, when the area still holds the same alias.
  void restore() const {
    dbf::Workspace& ws = data::workspace();
    dbf::Table* t = ws.table(area_);
    // A handler may have closed the table or opened another one in the same area; moving in that
    // one would disturb a stranger's position.
    if (alias_.empty() || !t || t->alias() != alias_) return;
    ws.select(area_);
    // The order comes before the record, so the move is made under the order that was in force.
    if (t->order_number() != order_) t->set_order(order_);
    t->go_to(recno_);
  }

 private:
  int area_ = 0;
  std::string alias_;
  int order_ = 0;
  std::uint32_t recno_ = 0;
};

}  // namespace

// Empties the queue in the middle of other work and then puts the work area back. Unlike Exec it
// translates no accelerators, and it takes wheel messages for the grids only with `lWheel`;
// otherwise they are dispatched like the rest.
void QZ_APP::LocalExec(int nArea, bool lWheel) {
  const AreaPlace place(nArea);
  bool handled = false;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Taking WM_QUIT from the queue uses it up, so it is posted again for the outer loop, and
      // this loop stops at once to leave it there.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    handled = true;
    if (lWheel && msg.message == WM_MOUSEWHEEL) {
      if (HWND grid = WHEELMESSAGE(msg, aEVars.wheel_probe_offset)) scrolled_grid_ = grid;
      continue;
    }
    end_wheel_scroll(msg);
    if (hglobal && IsDialogMessageA(hglobal, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // With no message handled nothing can have moved, so the table is left untouched.
  if (handled) place.restore();
}

bool QZ_APP::RegDropClient(HWND h) {
  auto& list = aEVars.drop_clients;
  // False for a window that is gone or already listed, which keeps the list free of duplicates.
  if (!IsWindow(h) || std::find(list.begin(), list.end(), h) != list.end()) return false;
  list.push_back(h);
  return true;
}

bool QZ_APP::UnRegDropClient(HWND h) {
  auto& list = aEVars.drop_clients;
  const auto it = std::find(list.begin(), list.end(), h);
  if (!IsWindow(h) || it == list.end()) return false;
  list.erase(it);
  return true;
}

void QZ_APP::Remove_Files() {
  // With an empty folder the patterns below would match files in the current directory.
  if (TempDir.empty()) return;
  DeleteFileA((TempDir + "_Dummy.bbb").c_str());
  for (const char* pattern : {"_???????.NTX", "_???????.DBF"}) {
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((TempDir + pattern).c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      const std::string file = TempDir + fd.cFileName;
      // Files another instance still holds stay.
      HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      // In a do-while loop `continue` goes to the condition, so the search still moves on to the
      // next file.
      if (h == INVALID_HANDLE_VALUE) continue;
      // Opened without sharing, the file must be closed before it can be deleted.
      CloseHandle(h);
      DeleteFileA(file.c_str());
    } while (FindNextFileA(find, &fd));
    FindClose(find);
  }
}

// Answers 1 when the frame may be destroyed and 0 when it must stay. One open kind-1 dialog is
// asked to close per call, so with two of them open more than one WM_CLOSE is needed before the
// frame goes.
int QZ_APP::CloseApp(WPARAM, int nCode) {
  hActive = nullptr;
  for (const auto& e : aDlgWnd) {
    if (e.kind == 1 && IsWindow(e.hwnd)) {
      hActive = e.hwnd;
      break;
    }
  }
  // In learn mode closing ends the mode at most: after Yes the application still stays open and
  // has to be closed again. Code -1 skips the question.
  if (aVars.learn_mode && nCode != -1) {
    if (MessageBoxA(hwnd, _T2(resmodule::kLeaveLearnMode).c_str(),
                    _T2(resmodule::kLearnModeTitle).c_str(), MB_YESNO) == IDYES) {
      aVars.learn_mode = false;
      oTip.reset();
      lShowTip = false;
    }
    return 0;
  }
  if (hActive) {
    // The code picks the command the dialog receives: -1 gives 1106, -2 gives 1104, and the rest
    // 1002.
    const WPARAM command = nCode == -1 ? 1106 : nCode == -2 ? 1104 : 1002;
    SendMessageA(hActive, kMsgCloseRequest, command, 2);
    return 0;
  }
  if (!OnClose()) return 0;
  // Drops a pending repaint, since OnClose has already deleted the pens.
  ValidateRect(hwnd, nullptr);
  if (!cHelpFile.empty()) WinHelpA(hwnd, cHelpFile.c_str(), HELP_QUIT, 0);
  return 1;
}

void QZ_APP::DESTROY(WPARAM, LPARAM) {
  OnDestroy();
  // An exception must not leave a window procedure, and the quit message below has to be posted
  // even when closing the tables fails; so errors are only logged.
  try {
    data::workspace().close_all();
  } catch (const std::exception& e) {
    std::string text = e.what();
    if (text.empty()) text = "unbekannt?";
    QZ_ERRLOG("Fehler in QZ_APP in WndProc() bei DBCLOSEALL()", text);
  } catch (...) {
    QZ_ERRLOG("Fehler in QZ_APP in WndProc() bei DBCLOSEALL()", "unbekannt?");
  }
  PostQuitMessage(0);
  quit_ = true;
}

// Moves the focus round the ring: from the frame to the first visible top-level dialog, then along
// the list, and from the last entry back to the frame. With dialogs A, B and C visible, the order
// is frame, A, B, C, frame. A slave leaves the step to its master, but OnShiftDlg runs in both
// cases.
void QZ_APP::SHIFTDLG() {
  if (hMasterWnd) {
    PostMessageA(hMasterWnd, kMsgNextDialog, 0, 0);
  } else if (!aDlgWnd.empty()) {
    HWND active = GetActiveWindow();
    if (active == hwnd) {
      for (const auto& e : aDlgWnd) {
        if (IsWindowVisible(e.hwnd) && !is_child(e.hwnd)) {
          SetFocus(e.hwnd);
          break;
        }
      }
    } else {
      for (std::size_t i = 0; i < aDlgWnd.size(); ++i) {
        if (aDlgWnd[i].hwnd != active) continue;
        if (i + 1 == aDlgWnd.size()) SetFocus(hwnd);
        else if (IsWindowVisible(active) && !is_child(active)) SetFocus(aDlgWnd[i + 1].hwnd);
        break;
      }
    }
  }
  OnShiftDlg();
}

void QZ_APP::_NetworkRefresh(bool lOn) {
  if (lOn) {
    // The stamp marks this instance's own change notices, which TIMER then skips; the timer looks
    // every 12 seconds.
    aEVars.instance_stamp = seconds_text();
    SetTimer(hwnd, kRecordChangeTimer, 12000, nullptr);
  } else {
    aEVars.instance_stamp.clear();
    KillTimer(hwnd, kRecordChangeTimer);
  }
}

// Reads the latest change notice from the central INI file and tells the dialogs. Its fields are
// the writer's stamp, counter, alias, record number and kind: "41200\41350\CUSTOMER\17\1001" sends
// kMsgRecordDeleted with the area of CUSTOMER and record 17.
void QZ_APP::TIMER() {
  const std::string notice =
      wb::GETPVPROFSTRING("DBF_Rec_Change", "Change", "", DLGGETCENTINIFILENAME());
  const auto fields = split(notice, '\\');
  if (!notice.empty() && fields.size() >= 5 && fields[0] != aEVars.instance_stamp) {
    // Any pair other than the last one is a new notice: the counter is the writer's seconds
    // since midnight and starts again from 0 every day.
    const std::pair<std::string, std::string> pair{fields[0], fields[1]};
    if (pair != aEVars.last_change) {
      // Remembered before the area is looked up, so a notice for a table not open here is not
      // examined again.
      aEVars.last_change = pair;
      const int kind = std::atoi(fields[4].c_str());
      // Kind 1009 has its own message only while deleted records are shown; with them hidden it
      // counts as an ordinary change.
      const UINT message = (kind == 1009 && !xb::settings().deleted) ? kMsgRecordDeletedShown
                           : kind == 1001                            ? kMsgRecordDeleted
                                                                     : kMsgRecordChanged;
      if (const int area = data::workspace().area_of(fields[2])) {
        const LPARAM recno = LPARAM(std::strtoul(fields[3].c_str(), nullptr, 10));
        // Runs over a copy, because a dialog may open or close others while handling the message
        // and so change the list.
        for (const auto& e : std::vector<DlgEntry>(aDlgWnd)) SendMessageA(e.hwnd, message, area, recno);
      }
    }
  }
  // Windows may give a dead window's handle to another program, so a live handle is not enough: it
  // must still be a frame of this program.
  if (hMasterWnd && (!IsWindow(hMasterWnd) || !same_program_frame(hMasterWnd, cClassName))) {
    QZ_ERRLOG("Masterprozess ist nicht mehr vorhanden", "Slaveprozess wird deshalb beendet");
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
}

}  // namespace fw
