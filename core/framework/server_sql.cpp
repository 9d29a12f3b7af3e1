/*
 * File functions turn a name into a path below the served folder and touch the disk only when that
 * path is accepted. The SQL functions are fixed answers and do nothing.
 */
#include "core/framework/server_sql.h"

#include "platform/tableserver/client.h"
#include "platform/win32/windows.h"

namespace fw {

namespace {

// The file's full path below the served folder; "" without a server or for a path outside it.
std::string served_file(const std::string& cName) {
  const std::string& root = tableserver::served_path();
  if (root.empty() || cName.empty()) return {};
  // A drive or a leading slash marks a full path; other names are joined to the root. Both kinds
  // then pass the same check.
  const bool absolute = (cName.size() > 1 && cName[1] == ':') || cName[0] == '\\' || cName[0] == '/';
  std::string path = absolute ? cName : root + (root.back() == '\\' ? "" : "\\") + cName;
  return tableserver::path_is_served(root, path) ? path : std::string();
}

bool is_file(const std::string& path) {
  // An empty path, as served_file gives on refusal, counts as no file, and so does a folder.
  const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool INITSQL(const std::string&, int) { return false; }
bool EXECSQL(const std::string&, int) { return false; }
bool OPENSQL(const std::string&, const std::string&, int) { return false; }
void CLOSESQL(const std::string&) {}

bool DDTABLEEXISTS(const std::string& cName) {
  const auto slash = cName.find_last_of("\\/");
  // The dot is sought from the last slash on, so A.B\KUNDEN still gets ".DBF".
  const bool has_extension = cName.find('.', slash == std::string::npos ? 0 : slash) != std::string::npos;
  return is_file(served_file(has_extension ? cName : cName + ".DBF"));
}

bool DDFILEEXISTS(const std::string& cName) { return is_file(served_file(cName)); }

bool DDREMOVEFILE(const std::string& cName) {
  const std::string path = served_file(cName);
  return is_file(path) && DeleteFileA(path.c_str()) != FALSE;
}

bool DDREMOVETABLE(const std::string&) { return false; }

}  // namespace fw
