#pragma once
// The table-server client. No remote server is connected: the "server" is this layer over the
// table engine. Its driver opens tables below the server's data path, its transactions are the
// engine's journal, its clock is the workstation's, and its management answers come from here.
// A data path that does not exist is a server that does not answer.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dbf/workarea.h"
#include "platform/xbase/value.h"

namespace tableserver {

// Error number of a server that cannot be found at its path.
inline constexpr int server_not_found = 6420;
// Error number of a table asked of the server outside its data path.
inline constexpr int table_not_served = 5004;
// Server types a connection may use (they may be combined).
inline constexpr unsigned server_local = 1, server_remote = 2, server_internet = 4;
// The version the management connection reports.
inline constexpr const char* server_version = "6.0 (tabla local)";

// Whether the server at the data path answers; the error number of the failure when not.
bool server_loaded(const std::string& data_path, int* last_error = nullptr);

// A connection of this process to the server.
class Connection : public xb::Object {
 public:
  Connection(std::string data_path, std::string user);
  ~Connection() override;
  std::string class_name() const override { return "ADSCONNECTION"; }
  const std::string& data_path() const { return data_path_; }
  const std::string& user() const { return user_; }

 private:
  std::string data_path_;
  std::string user_;
};

// Connects to the server at the data path (empty: the data path of the last answering probe)
// as the given user; null, with the error number, when the server does not answer, no server
// type is allowed or no user is given. The password only passes through: it is never kept.
std::shared_ptr<Connection> connect(const std::string& data_path, unsigned server_types,
                                    const std::string& user, const std::string& password,
                                    int* last_error = nullptr);

// What the management connection answers.
struct ManagementInfo {
  int sessions = 0;             // connections open now
  std::string version;          // server version text
  bool proprietary_locking = false;
};
// Opens a management connection at the data path, reads its answers and closes it; nothing when
// the server does not answer.
std::optional<ManagementInfo> management_info(const std::string& data_path);

// Settings passed at start-up and answered back.
void set_table_type(int type);          // 2: compound (CDX) indexes
int table_type();
void set_char_type(int type, bool translate);  // 1 ANSI, 2 OEM
int char_type();
void set_rights_checking(bool on);
bool rights_checking();
void set_closed_table_cache(int tables);
int closed_table_cache();
void set_locking_mode(int mode);        // 0 compatible, 1 proprietary
int locking_mode();
bool proprietary_locking();
// The data path of the last probe that answered ("" before any).
const std::string& served_path();

// Whether a table path lies below the data path (names compared without regard to case or to
// the kind of slash).
bool path_is_served(const std::string& data_path, const std::string& table_path);

// Opens a table through the server driver: the path must lie below the data path of the last
// answering probe; the area gets the record-cache size. Returns the area; throws xb::Error
// (EG_OPEN) when the server does not serve the path, or the engine's error.
int open_table(dbf::Workspace& ws, const std::string& path, const dbf::OpenOptions& options,
               int record_cache);

// Transactions over the engine's journal: every change of the workspace's tables after begin
// is kept or undone together. Each answers whether it succeeded; begin fails when one is
// already open or the server does not answer, commit when the changes cannot be written.
bool begin_transaction(dbf::Workspace& ws);
bool commit_transaction(dbf::Workspace& ws, std::string* error_text = nullptr);
bool rollback_transaction(dbf::Workspace& ws);

// Releases one record lock of a table. Inside a transaction the lock stays until commit or roll
// back, as a server keeps the locks of changed records: another workstation must not change a
// record that a roll-back may still restore.
void unlock_record(dbf::Workspace& ws, dbf::Table& table, std::uint32_t recno);
// Releases every record lock of a table.
void unlock_all_records(dbf::Table& table);

// The server's clock: the workstation's date and milliseconds since midnight.
struct ServerTime {
  xb::Date date;
  long milliseconds = 0;
};
ServerTime server_time();

}  // namespace tableserver
