/*
 * Starts table access for the session, on local files when load_ads_def finds no settings and on
 * the table server otherwise. Both ways set DEF_RDD and recover interrupted commits before
 * DUMMYADS is opened. The server way first sets up the client, checks that the server answers and
 * connects.
 */
#include "core/data/table_session.h"

#include "core/data/ads_def.h"
#include "core/data/date_time.h"
#include "core/data/messages.h"
#include "core/data/server_login.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/tableserver/client.h"
#include "platform/win32/windows.h"

namespace data {

namespace {

void hold_dummy_table() {
  // Without the file, XDUMMYADSTABLE stays as it was and no open is tried. The test looks under
  // PATH in server mode too.
  if (GetFileAttributesA((PATH + "BASES\\DUMMYADS.DBF").c_str()) == INVALID_FILE_ATTRIBUTES) return;
  XDUMMYADSTABLE = USE(nullptr, "DUMMYADS");
}

}  // namespace

TableSessionStart start_table_session(const std::string& login_ini) {
  const auto def = load_ads_def(PATH);
  if (!def) {
    DEF_RDD = "DBFCDX";
    recover_interrupted_commits(PATH + "BASES");
    hold_dummy_table();
    return TableSessionStart::Local;
  }
  tableserver::set_table_type(2);
  tableserver::set_rights_checking(rights_checking_on(*def));
  tableserver::set_char_type(1, true);
  tableserver::set_char_type(2, true);
  apply_ads_def(*def);
  if (def->locking_mode) tableserver::set_locking_mode(*def->locking_mode);

  int error = 0;
  // Returning here leaves DEF_RDD and XADSDIRECTORY untouched, since both are set only further
  // down.
  if (!tableserver::server_loaded(def->data_path, &error)) {
    show_message({"Servidor Advantage Database Server no localizable\rError: " +
                      std::to_string(error),
                  "", MessageIcon::None});
    return TableSessionStart::ServerNotFound;
  }
  ServerLogin login = read_server_login(login_ini);
  XADS_MYCONNECTION = tableserver::connect(
      "", tableserver::server_local | tableserver::server_remote | tableserver::server_internet,
      login.user, login.password);
  // The password is not needed once the connection is made.
  SecureZeroMemory(login.password.data(), login.password.size());
  if (!XADS_MYCONNECTION) {
    show_message({"No se pudo establecer ADSCONNECT60", "Atención", MessageIcon::Stop});
  }
  // The function captures nothing, so it stays valid after this one returns, and it asks the
  // server for the time at each call.
  set_server_clock([]() -> std::optional<ServerClock> {
    const tableserver::ServerTime t = tableserver::server_time();
    return ServerClock{t.date, t.milliseconds};
  });
  tableserver::management_info(def->data_path);
  DEF_RDD = "ADSCDX";
  tableserver::set_rights_checking(rights_checking_on(*def));
  tableserver::set_closed_table_cache(200);
  XADSDIRECTORY = def->data_path;
  // Uses the server's data path, where the local way uses BASES under the program folder.
  recover_interrupted_commits(def->data_path);
  hold_dummy_table();
  return TableSessionStart::Server;
}

}  // namespace data
