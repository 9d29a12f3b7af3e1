#pragma once
// The start-up choice between local tables and the table server, from "ADS.DEF" in the program
// folder: settings applied, server probed, connection made, driver chosen, and the table
// "DUMMYADS" held open for the session when it exists.

#include <string>

namespace data {

enum class TableSessionStart {
  Local,           // no ADS.DEF: local DBF/CDX/FPT files
  Server,          // the table server answers (with or without a connection)
  ServerNotFound,  // the server does not answer: start-up must end now
};

// Configures the session's tables for the program folder PATH. A server that does not answer
// shows "Servidor Advantage Database Server no localizable" with its error number; a refused
// connection shows "No se pudo establecer ADSCONNECT60" and the session goes on with the
// workstation clock. The administrative login is read from `login_ini` (see server_login.h).
TableSessionStart start_table_session(const std::string& login_ini);

}  // namespace data
