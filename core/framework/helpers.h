// Helper programs: separate programs in the program folder that do work for this one and
// answer through window messages. A request travels over the clipboard (whose contents are
// put back in every format afterwards); answers come only from windows of the process this
// program has just started, and data travels as WM_COPYDATA, never as an address in another
// program's memory.
//
// The protocol: the requester puts its reply window's handle (for CALL32BITFUNC the whole
// request) followed by "!" on the clipboard and starts the helper by its full path. The helper
// announces itself by sending the registered message kHelperMessage with wParam
// kHelperAnnounce and its window in lParam; replies are WM_COPYDATA to the reply window,
// dwData kReplyNumber (a 32-bit number) or kReplyText (a text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace fw {

// The helper of STARTHELPER and the one of CALL32BITFUNC, in the program folder; the ".exe"
// variant is looked for first, then the ".dll" one.
inline constexpr char kHelperProgram[] = "QZHELPER";
inline constexpr char kCall32Program[] = "QZCALL32";
// The protocol's registered message; a helper function's message is this name, "_" and the
// function's name.
inline constexpr char kHelperMessage[] = "QZ_HELPER_PROTOCOL";
inline constexpr WPARAM kHelperAnnounce = 211;
inline constexpr ULONG_PTR kReplyNumber = 1;
inline constexpr ULONG_PTR kReplyText = 2;
// The window class and title of a running helper.
inline constexpr char kHelperClass[] = "HELPERCLASS";
inline constexpr char kHelperTitle[] = "Helper";

// Starts the helper for hOwner and waits, pumping messages, until it has announced its window,
// or it ended, or hOwner is gone. False when a helper of ours still runs, when there is no
// helper file or when it could not be started.
bool STARTHELPER(HWND hOwner);
// Sends xData (when given) as copied data, then the function's message with (0, lParam); the
// helper's answer, -1 without a live helper.
std::intptr_t EXECHELPERFUNCTION(const std::string& cFunction, LPARAM lParam = 0,
                                 const xb::Value& xData = xb::Value());
// Asks the helper to shut down and forgets it.
std::intptr_t STOPHELPER();
// The helper window announced by the process we started; 0 when none.
HWND helper_window();
// The process id of the helper started last; 0 when none.
DWORD helper_process_id();

// Runs one function of the second helper: "SHELLEXE", "CPFILE", "FILEDLG", "SAVEFILEDLG",
// "FILEATTR", "SYSPRN", "GETVOLUMEID", "GETSMTP" or "FINDFILE" (".EXE" dropped, any case).
// The reply as text; "" after a box or a log entry.
std::string CALL32BITFUNC(HWND hWnd, const std::string& cFunction, const std::vector<xb::Value>& aParams);
inline std::string EXEC32BITPROG(HWND hWnd, const std::string& cFunction,
                                 const std::vector<xb::Value>& aParams) {
  return CALL32BITFUNC(hWnd, cFunction, aParams);
}

// The mail servers the second helper finds ("getsmtp"), asked for from a hidden dialog of the
// resource module whose list 101 receives them; a one-entry list "Fehler: ..." after a box when
// the helper could not be asked, did not answer within three seconds or found none.
std::vector<std::string> GETSMPTARRAY();

// hOther is sent (nMsg, wParam, w) where w is a hidden window of the frame titled cText; 0.
int SENDTCMESSAGE(HWND hOther, UINT nMsg, WPARAM wParam, const std::string& cText);

// Opens "winexec.exe" of the program folder with cParams and pumps until its lock file
// "wd.lock" in the program folder has appeared and gone again, or the program has ended.
void WINEXECEX(const std::string& cParams, int nShow = SW_SHOWNORMAL);

}  // namespace fw
