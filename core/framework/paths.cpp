/*
 * Per-user folder paths are built from environment variables, and the folders below them are
 * created on the way. The settings path rests on GETSHELLFOLDER alone, so it is empty outside
 * Windows 5. The temporary path tries HOMESHARE first, then GETSHELLFOLDER, then the system's
 * temporary folder.
 */
#include "core/framework/paths.h"

#include <cstdlib>

#include "core/framework/desktop.h"
#include "core/framework/errlog.h"
#include "core/winbridge/system.h"
#include "platform/win32/windows.h"

namespace fw {

namespace {

std::string env(const char* name) {
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string with_slash(std::string p) {
  if (!p.empty() && p.back() != '\\') p += '\\';
  return p;
}

}  // namespace

std::string GETSHELLFOLDER(bool lLong) {
  if (!ISWIN5X()) return "";
  std::string folder = env("APPDATA");
  if (folder.empty()) {
    QZ_ERRLOG("Fehler bei _ShellFolder", "Userpfad konnte nicht ermittelt werden.");
    return "";
  }
  if (!lLong) folder = wb::LONG2SHORT(folder);
  return with_slash(folder);
}

std::string GETTMPPFAD(const std::string& cName) {
  std::string base = env("HOMESHARE");
  if (base.empty()) base = GETSHELLFOLDER(true);
  if (!base.empty()) {
    base = with_slash(base);
    wb::_CREATEDIRECTORY(base + cName);
    wb::_CREATEDIRECTORY(base + cName + "\\TEMP");
    std::string path = wb::LONG2SHORT(base + cName + "\\TEMP") + "\\";
    if (path.size() > 2 && path[1] == ':') {
      for (std::size_t i; (i = path.find("\\\\")) != std::string::npos;) path.erase(i, 1);
    }
    return path;
  }
  // The folder of a system temporary file name; the file itself goes again.
  const std::string file = wb::GETTEMPFILENAME(0, "_", 0);
  if (!file.empty()) DeleteFileA(file.c_str());
  // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the result is "".
  return file.substr(0, file.find_last_of('\\') + 1);
}

std::string GETINIPFAD(const std::string& cName, bool lUser) {
  if (!ISWIN5X() || !lUser) return "";
  const std::string path = GETSHELLFOLDER(true) + cName;
  wb::_CREATEDIRECTORY(path);
  const std::string shorter = wb::LONG2SHORT(path);
  if (shorter.empty()) {
    QZ_ERRLOG(std::string("Fehler in GetIniPfad, Long2Short() liefert NIL") + "\r\n" +
                  "vermutlich konnte der Unterpfad \"" + cName + "\" nicht erstellt werden.",
              path);
    return "";
  }
  return shorter + "\\";
}

}  // namespace fw
