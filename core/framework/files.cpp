/*
 * Checks drives, folders and file names by trying them, and creates or patches table files. The
 * probes remove what they made and leave existing files untouched. DBCREATELOCAL, by contrast,
 * deletes an existing file of the same name before it creates the new table.
 */
#include "core/framework/files.h"

#include <cctype>
#include <fstream>

#include "core/framework/pump.h"
#include "core/winbridge/system.h"
#include "platform/win32/windows.h"
#include "platform/dbf/workarea.h"

namespace fw {

namespace {

// True for a folder as well as for a file.
bool exists(const std::string& f) { return GetFileAttributesA(f.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool DISKSPACEOK(const std::string& cDrive) {
  // Drives are numbered from A as 1, so "c:\" gives 3; an empty name gives 0.
  const int drive = cDrive.empty() ? 0 : std::toupper(static_cast<unsigned char>(cDrive[0])) - 'A' + 1;
  return wb::ENOUGHSPACE(drive);
}

bool DRIVEOK(const std::string& cPath) {
  if (cPath.size() < 2 || cPath[1] != ':' || !std::isalpha(static_cast<unsigned char>(cPath[0]))) return false;
  const char drive = char(std::toupper(static_cast<unsigned char>(cPath[0])));
  // Only A and B are really tried; any other letter passes on its form alone. The error mode is
  // changed around the probe so that an empty drive raises no system box.
  if (drive != 'A' && drive != 'B') return true;
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const bool ok = can_make_file(std::string(1, drive) + ":\\");
  SetErrorMode(previous);
  return ok;
}

bool can_make_file(const std::string& cFolder) {
  // A name of its own, made new: a file of the user's that happens to bear the probe's name is
  // neither emptied nor deleted.
  char probe[MAX_PATH] = {};
  // With 0 as the number, Windows picks an unused name and creates the file itself. Success thus
  // proves that the folder can be written to, and leaves a file to delete.
  if (!GetTempFileNameA(cFolder.c_str(), "BCO", 0, probe)) return false;
  DeleteFileA(probe);
  return true;
}

bool ISFILENAME(const std::string& cFile) {
  if (cFile.empty()) return false;
  // OPEN_EXISTING leaves the contents alone. A file that exists but cannot be opened for writing
  // falls through to CREATE_NEW, which fails on it, so the answer is false.
  const HANDLE existing = CreateFileA(cFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing != INVALID_HANDLE_VALUE) {
    CloseHandle(existing);
    return true;
  }
  // CREATE_NEW never takes over an existing file, so the deletion below can only hit the file made
  // here.
  const HANDLE made = CreateFileA(cFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (made == INVALID_HANDLE_VALUE) return false;
  CloseHandle(made);
  DeleteFileA(cFile.c_str());
  return true;
}

bool CREATEDIRECTORY(const std::string& cPath) { return wb::_CREATEDIRECTORY(cPath); }

bool WRITE_PVPROFINT(const std::string& cSection, const std::string& cKey, long long n,
                     const std::string& cFile) {
  return wb::WRITEPVPROFSTRING(xb::Value(cSection), xb::Value(cKey), xb::Value(std::to_string(n)), xb::Value(cFile));
}

int DBCREATELOCAL(const std::string& cFile, const dbf::Structure& aStruct) {
  std::string file = cFile;
  const auto slash = file.find_last_of("\\/");
  // The dot is looked for from the last slash on, so one in a folder name does not count:
  // "d:\v1.2\tmp" becomes "d:\v1.2\tmp.dbf".
  if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) file += ".dbf";
  // Another program may still hold the old file, so deletion is tried up to 20 times with a wait
  // after each failure.
  for (int attempt = 0; exists(file) && attempt < 20; ++attempt) {
    if (DeleteFileA(file.c_str())) break;
    WAITMODELESS(0.5);
  }
  // 1 means the old file could not be removed, 2 that no new file appeared, 0 success.
  if (exists(file)) return 1;
  dbf::Workspace::create(file, aStruct);
  return exists(file) ? 0 : 2;
}

bool V_SERVERFIX(const std::string& cFile, const dbf::Structure& aStruct) {
  // Opening for both reading and writing neither creates nor empties the file; a missing one gives
  // false.
  std::fstream f(cFile, std::ios::in | std::ios::out | std::ios::binary);
  if (!f) return false;
  for (std::size_t i = 0; i < aStruct.size(); ++i) {
    if (aStruct[i].type != 'M') continue;
    // A DBF header has 32 bytes, followed by 32 for each field with the type at offset 11. For the
    // third field, i = 2, that is 32 + 64 + 11 = 107. The structure must list the fields in the
    // file's order.
    f.seekp(std::streamoff(32 + 32 * i + 11));
    f.put('M');
  }
  return bool(f);
}

}  // namespace fw
