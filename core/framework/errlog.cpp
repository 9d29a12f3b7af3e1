/*
 * Turns an event's title and value into text, drops it if the same pair was seen before in this
 * run, and appends the rest to the log file. If the file cannot be written, the same facts go into
 * a message box. The user name and the set of events seen live as long as the process, so
 * SET_CUSER affects only entries made after it.
 */
#include "core/framework/errlog.h"

#include <cstdio>
#include <set>
#include <utility>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/framework/app_settings.h"
#include "core/framework/inifiles.h"
#include "core/winbridge/system.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

std::string current_user;
std::set<std::pair<std::string, std::string>> logged;

std::string as_text(const xb::Value& v) {
  if (v.is_nil()) return "?";
  if (v.is_text()) return v.text();
  if (v.is_logical()) return v.logical() ? ".T." : ".F.";
  if (v.is_number()) return xb::alltrim(xb::str(v));
  return "??";
}

// Inside an array an empty element reads "NIL", whereas a lone NIL value reads "?".
std::string element_text(const xb::Value& v) { return v.is_nil() ? "NIL" : as_text(v); }

// An array as its elements, each with its position; any other value as its text.
std::string CARRAY(const xb::Value& x) {
  if (!x.is_array()) return as_text(x);
  std::string out;
  std::size_t n = 0;
  for (const auto& e : *x.array()) {
    out += std::to_string(++n) + ": " + element_text(e) + " | ";
  }
  return out;
}

// The program's path with the date and time of its file.
std::string program_description() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // Built from the returned length, so a failed call, which returns 0, gives an empty path.
  std::string text(path, n);
  if (const auto stamp = wb::file_stamp(text)) text += " vom " + xb::dtoc(stamp->date) + " " + stamp->time;
  return text;
}

std::string first_line() {
  std::string line = "*** Programmereignis am: " + xb::dtoc(xb::today()) + " " +
                     xb::time_of_day() + " in " + program_description();
  if (!current_user.empty()) line += " User: " + current_user + " ";
  return line + " ***";
}

bool append(const std::string& file, const std::string& entry) {
  std::FILE* f = std::fopen(file.c_str(), "ab");
  if (!f) return false;
  const bool ok = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
  // The file is closed even after a short write. Buffered data may reach the disk only at this
  // point, so the close has to succeed as well for the entry to count as written.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

void SET_CUSER(const std::string& cUser) { current_user = cUser; }

std::string errlog_path() {
  std::string central = DLGGETCENTINIFILENAME();
  const auto slash = central.find_last_of("\\/");
  // Without a central file the log lies beside the program, never in the current folder.
  const std::string folder = slash == std::string::npos ? data::program_folder() : central.substr(0, slash + 1);
  // The folder keeps its final slash: "D:\data\set.ini" gives "D:\data\Error.txt".
  return folder + "Error.txt";
}

void QZ_ERRLOG(const std::string& cTitle, const xb::Value& xText, const ErrLogNotify& bNotify) {
  const std::string text = CARRAY(xText);
  O_S(cTitle + text);
  // The pair is remembered before the lErrorLock test. An event that arrives while logging is off
  // therefore counts as seen and is not written later in the run, and a failed write is not
  // repeated either.
  if (!logged.insert({cTitle, text}).second) return;
  if (!app_settings().lErrorLock) return;
  // Reached only for the first occurrence and with logging on; the caller is told before the entry
  // is written.
  if (bNotify && text.find("DosCode 6313 SubCode 6306") != std::string::npos) {
    bNotify("ADS-Fehler, vermutlich ");
  }
  const std::string head = first_line();
  // Line ends are spelled out as CR LF because append opens the file in binary mode, which
  // translates nothing.
  const std::string entry =
      head + "\r\nBeschreibung: " + cTitle + " , " + text + "\r\n" + std::string(68, '-') + "\r\n";
  if (append(errlog_path(), entry)) return;
  data::show_message({"Fehler, beim Versuch einer Fehlerprotokollierung\rPlattenzugriffsproblem?\r"
                      "Dies sollte protokolliert werden:\rProgrammereignis am: " +
                          xb::dtoc(xb::today()) + " " + xb::time_of_day() + " " +
                          program_description() + " " + current_user + "\rBeschreibung: " +
                          cTitle + "\r" + text,
                      "Fehler in QZ_ERRLOG", data::MessageIcon::Stop});
}

void CLEARO_S() {
  const HWND viewer = FindWindowA("DBWin", "Debug Messages");
  if (!viewer) return;
  for (HWND w : {viewer, FindWindowExA(viewer, nullptr, "Edit", nullptr)}) {
    if (!w) continue;
    // 0 to -1 selects the whole text, which the next message replaces with nothing; FALSE means
    // the change cannot be undone. Windows carries the string of this standard message over to the
    // viewer's process.
    SendMessageA(w, EM_SETSEL, 0, -1);
    SendMessageA(w, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
  }
}

}  // namespace fw
