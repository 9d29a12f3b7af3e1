/*
 * Answers for a table server by way of folders: a server counts as present when its data folder
 * exists, and the last folder that answered becomes the served path. connect and server_loaded set
 * that path; open_table then accepts only tables below it and opens them in the workspace passed
 * in. The settings, the served path and the count of live connections are shared by the whole
 * program. Transactions are handed on to the workspace, where a failing begin or commit is turned
 * into false.
 */
#include "platform/tableserver/client.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"

namespace tableserver {

namespace {

struct Settings {
  int table_type = 1;
  int char_type = 1;
  bool translate = false;
  bool rights_checking = true;
  int closed_table_cache = 0;
  int locking_mode = 1;
  std::string served_path;
  int connections = 0;
};

// Created on first use and shared by every caller, so a setter changes the state for all
// connections at once.
Settings& settings() {
  static Settings s;
  return s;
}

// The path as compared: backslashes, upper case, no trailing separator.
std::string comparable(const std::string& path) {
  // "c:/data/" becomes "C:\DATA". Only the letters a to z are raised; other bytes stay as they
  // are, whatever the locale.
  std::string p;
  p.reserve(path.size());
  for (char c : path) {
    c = c == '/' ? '\\' : c;
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    p += c;
  }
  while (!p.empty() && p.back() == '\\') p.pop_back();
  return p;
}

bool folder_answers(const std::string& data_path) {
  if (data_path.empty()) return false;
  // With the error code, an unreachable path gives false instead of an exception.
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(data_path), ec);
}

[[noreturn]] void not_served(const std::string& path) {
  xb::Error e(xb::EG_OPEN, "ADSCDX", table_not_served, "DBUSEAREA",
              "Tabla fuera de la ruta del servidor");
  e.filename = path;
  e.os_code = table_not_served;
  throw e;
}

}  // namespace

bool server_loaded(const std::string& data_path, int* last_error) {
  const bool answers = folder_answers(data_path);
  // A failed probe leaves the earlier served path in force.
  if (answers) settings().served_path = data_path;
  if (last_error) *last_error = answers ? 0 : server_not_found;
  return answers;
}

Connection::Connection(std::string data_path, std::string user)
    : data_path_(std::move(data_path)), user_(std::move(user)) {
  ++settings().connections;
}

Connection::~Connection() { --settings().connections; }

std::shared_ptr<Connection> connect(const std::string& data_path, unsigned server_types,
                                    const std::string& user, const std::string& /*password*/,
                                    int* last_error) {
  // An empty path means the folder served so far; if there is none yet, the probe fails.
  const std::string path = data_path.empty() ? settings().served_path : data_path;
  int error = 0;
  if ((server_types & (server_local | server_remote | server_internet)) == 0 || user.empty()) {
    error = server_not_found;
  } else if (!server_loaded(path, &error)) {
    // error set by the probe
  }
  if (last_error) *last_error = error;
  if (error != 0) return nullptr;
  return std::make_shared<Connection>(path, user);
}

std::optional<ManagementInfo> management_info(const std::string& data_path) {
  if (!folder_answers(data_path)) return std::nullopt;
  return ManagementInfo{settings().connections, server_version, proprietary_locking()};
}

void set_table_type(int type) { settings().table_type = type; }
int table_type() { return settings().table_type; }
void set_char_type(int type, bool translate) {
  settings().char_type = type;
  settings().translate = translate;
}
int char_type() { return settings().char_type; }
void set_rights_checking(bool on) { settings().rights_checking = on; }
bool rights_checking() { return settings().rights_checking; }
void set_closed_table_cache(int tables) { settings().closed_table_cache = tables < 0 ? 0 : tables; }
int closed_table_cache() { return settings().closed_table_cache; }
// Any value but 0 counts as 1, the mode proprietary_locking reports as true.
void set_locking_mode(int mode) { settings().locking_mode = mode == 0 ? 0 : 1; }
int locking_mode() { return settings().locking_mode; }
bool proprietary_locking() { return settings().locking_mode == 1; }
const std::string& served_path() { return settings().served_path; }

bool path_is_served(const std::string& data_path, const std::string& table_path) {
  const std::string root = comparable(data_path);
  const std::string path = comparable(table_path);
  if (root.empty() || path.size() <= root.size() + 1) return false;
  // The byte after the root must be a separator: with root "C:\DATA", "C:\DATA\X.DBF" passes and
  // "C:\DATA2\X.DBF" does not.
  if (path.compare(0, root.size(), root) != 0 || path[root.size()] != '\\') return false;
  // ".." would climb out of the served folder again.
  return path.find("\\..\\", root.size()) == std::string::npos &&
         path.compare(path.size() - 3, 3, "\\..") != 0;
}

int open_table(dbf::Workspace& ws, const std::string& path, const dbf::OpenOptions& options,
               int record_cache) {
  // The folder is tested at each opening, as it may have gone since connect; a refusal is thrown,
  // not returned.
  if (!folder_answers(settings().served_path) || !path_is_served(settings().served_path, path)) {
    not_served(path);
  }
  const int area = ws.use(path, options);
  ws.table(area)->set_record_cache(record_cache);
  return area;
}

bool begin_transaction(dbf::Workspace& ws) {
  // Transactions do not nest: a second begin gives false and leaves the running one alone.
  if (ws.in_transaction() || !folder_answers(settings().served_path)) return false;
  try {
    ws.begin_transaction();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool commit_transaction(dbf::Workspace& ws, std::string* error_text) {
  // Without a transaction the result is false and error_text stays untouched.
  if (!ws.in_transaction()) return false;
  try {
    ws.commit_transaction();
  } catch (const std::exception& e) {
    if (error_text) *error_text = e.what();
    return false;
  }
  return true;
}

bool rollback_transaction(dbf::Workspace& ws) {
  if (!ws.in_transaction()) return false;
  ws.rollback_transaction();
  return true;
}

void unlock_record(dbf::Workspace& ws, dbf::Table& table, std::uint32_t recno) {
  // Inside a transaction the call does nothing, so that the record stays locked while its changes
  // are still pending.
  if (!ws.in_transaction()) table.unlock(recno);
}

void unlock_all_records(dbf::Table& table) { table.unlock_all(); }

ServerTime server_time() {
  // Rounded, since a product just below a whole number would otherwise lose a millisecond.
  const long ms = std::lround(xb::seconds() * 1000.0);
  return {xb::today(), ms};
}

}  // namespace tableserver
