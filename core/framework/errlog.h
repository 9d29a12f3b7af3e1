// The framework's text log "Error.txt": one entry of three lines per distinct event and run,
// in the folder of the central settings file.
#pragma once

#include <functional>
#include <string>

#include "platform/xbase/value.h"

namespace fw {

// Called with "ADS-Fehler, vermutlich " when the logged text names the server's lock-table
// error (DosCode 6313 SubCode 6306).
using ErrLogNotify = std::function<void(const std::string&)>;

// Logs title and text once per run. The text may be any value: NIL "?", numbers and logicals
// as text, an array as "n: value | " per element, other kinds "??". While the application
// settings' lErrorLock is off nothing is written. A file that cannot be written is reported in a box.
void QZ_ERRLOG(const std::string& cTitle, const xb::Value& xText = xb::Value(),
               const ErrLogNotify& bNotify = nullptr);

// The user named in the entries' first line ("" = none).
void SET_CUSER(const std::string& cUser);

// The path of the log file for the central settings file in force.
std::string errlog_path();

// The framework's trace: discarded.
inline void O_S(const std::string&) {}
// Empties the text of the system debug viewer (a window of class "DBWin" titled "Debug
// Messages") and of its edit field; nothing when no viewer runs.
void CLEARO_S();

}  // namespace fw
