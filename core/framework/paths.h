// Folders for per-user files: the temporary folder and the settings folder.
#pragma once

#include <string>

namespace fw {

// On Windows of major version 5 only: APPDATA ending in "\" (its short form unless lLong);
// "" elsewhere and when the variable is empty (logged).
std::string GETSHELLFOLDER(bool lLong = false);
// The program's temporary folder, ending in "\": below HOMESHARE (or GETSHELLFOLDER) as
// cName\TEMP\, both created; without such a base, the system's temporary folder.
std::string GETTMPPFAD(const std::string& cName);
// On Windows 5 with lUser: GETSHELLFOLDER + cName, created, short form with "\"; else "".
std::string GETINIPFAD(const std::string& cName, bool lUser = true);

}  // namespace fw
