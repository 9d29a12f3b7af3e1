#pragma once
// The table server's administrative login: an installation setting, never built into the
// program. The password is kept protected by Windows for the workstation (DPAPI, machine scope)
// and exists in clear only in memory while the connection is made; it is never logged or shown.

#include <optional>
#include <string>

namespace data {

struct ServerLogin {
  std::string user = "ADSSYS";
  std::string password;  // empty when none is configured
};

// The login kept in the settings file (section "ADS", keys "USUARIO" and "CLAVE"); a missing user
// is "ADSSYS", a missing or unreadable password is empty.
ServerLogin read_server_login(const std::string& ini_file);

// Keeps the login in the settings file, the password protected; false when it cannot be written.
bool write_server_login(const std::string& ini_file, const ServerLogin& login);

// The secret protected for this workstation, as hexadecimal text; nothing when Windows refuses.
std::optional<std::string> protect_secret(const std::string& secret);
// The secret back from protect_secret's text; nothing when it is not such a text of this
// workstation.
std::optional<std::string> unprotect_secret(const std::string& protected_text);

}  // namespace data
