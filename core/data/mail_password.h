#pragma once
// The SMTP password of the installation's mail settings (DEFMAIL.AUTH_PASS) as it is stored:
// sealed with AES-GCM through the Windows crypto API (BCrypt), so that the table, its backups
// and its copies do not give the password away and a changed stored value is refused instead of
// read as another password. The key is an installation setting beside the program, outside the
// data folder: key LLAVE_AP of section [MAIL] in the program folder's "KORVANEL.INI" (32 bytes
// in Base64), made on the first save. Every program of the suite that sends with these settings
// reads this form (data/README.md describes it).
//
// Stored form: "GCM1:" + Base64(nonce of 12 bytes, cipher text, tag of 16 bytes). A value
// without the marker is a password stored plain by an older program: it is read as it is and
// sealed the next time the settings are saved.

#include <cstddef>
#include <optional>
#include <string>

namespace data {

inline constexpr char kSealedMarker[] = "GCM1:";
// The longest password whose sealed form fits the field (120 characters).
inline constexpr std::size_t kMaxMailPassword = 56;

// The key file's path: the program folder's "KORVANEL.INI".
std::string mail_key_file();

// The sealed form of the password; none when it is too long, the key cannot be made or kept,
// or Windows refuses.
std::optional<std::string> seal_mail_password(const std::string& password,
                                              const std::string& key_file = mail_key_file());

// The password from its stored form: a sealed one opened with the installation's key, a plain
// one as it is; none when a sealed value cannot be opened (no key, another key, a changed value).
std::optional<std::string> open_mail_password(const std::string& stored,
                                              const std::string& key_file = mail_key_file());

// Whether the stored value is sealed (has the marker).
bool is_sealed(const std::string& stored);

}  // namespace data
