/*
 * Keeps the table server's login in a settings file, with the password encrypted by Windows and
 * written as hexadecimal text because the file holds text only. Writing goes through
 * protect_secret and to_hex, reading through from_hex and unprotect_secret. A password that cannot
 * be decoded or decrypted is read as empty, so a file copied from another computer yields no
 * password.
 */
#include "core/data/server_login.h"

#include <vector>

#include "core/winbridge/system.h"
#include "platform/win32/windows.h"
// wincrypt.h needs windows.h first.
#include <wincrypt.h>

namespace data {

namespace {

constexpr const char* section = "ADS";

// A missing file, section or key gives "", the same as an empty value. Longer values are cut to
// 4095 characters.
std::string profile_text(const std::string& ini_file, const char* key) {
  std::vector<char> buffer(4096);
  const DWORD n = GetPrivateProfileStringA(section, key, "", buffer.data(), DWORD(buffer.size()),
                                           ini_file.c_str());
  return std::string(buffer.data(), n);
}

std::string to_hex(const BYTE* data, DWORD size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(std::size_t(size) * 2);
  for (DWORD i = 0; i < size; ++i) {
    hex += digits[data[i] >> 4];
    hex += digits[data[i] & 15];
  }
  return hex;
}

// One wrong character or an odd length refuses the whole text. Empty text gives an empty list, not
// nothing, so unprotect_secret tests for both.
std::optional<std::vector<BYTE>> from_hex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<BYTE> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(BYTE(hi * 16 + lo));
  }
  return bytes;
}

// Clears a buffer that held a secret (a plain loop could be optimised away).
void wipe(void* p, std::size_t n) { SecureZeroMemory(p, n); }

}  // namespace

std::optional<std::string> protect_secret(const std::string& secret) {
  std::vector<BYTE> plain(secret.begin(), secret.end());
  DATA_BLOB in{DWORD(plain.size()), plain.data()};
  DATA_BLOB out{};
  // Machine scope lets the text be read back under another Windows account of this computer; the
  // second flag makes the call fail rather than show a prompt.
  const BOOL ok = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                   CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &out);
  // Done before the result is checked, so the copy is cleared on failure too.
  if (!plain.empty()) wipe(plain.data(), plain.size());
  if (!ok) return std::nullopt;
  std::string hex = to_hex(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return hex;
}

std::optional<std::string> unprotect_secret(const std::string& protected_text) {
  auto bytes = from_hex(protected_text);
  if (!bytes || bytes->empty()) return std::nullopt;
  DATA_BLOB in{DWORD(bytes->size()), bytes->data()};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    return std::nullopt;
  }
  std::string secret(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // Windows allocated this block: it is cleared first, then released with LocalFree.
  wipe(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return secret;
}

ServerLogin read_server_login(const std::string& ini_file) {
  ServerLogin login;
  if (std::string user = profile_text(ini_file, "USUARIO"); !user.empty()) login.user = user;
  const std::string stored = profile_text(ini_file, "CLAVE");
  if (!stored.empty()) login.password = unprotect_secret(stored).value_or("");
  return login;
}

bool write_server_login(const std::string& ini_file, const ServerLogin& login) {
  std::string stored;
  if (!login.password.empty()) {
    const auto protected_text = protect_secret(login.password);
    // Leaves before either key is written, so the stored login stays unchanged.
    if (!protected_text) return false;
    stored = *protected_text;
  }
  return wb::WRITEPVPROFSTRING(section, "USUARIO", login.user, ini_file) &&
         wb::WRITEPVPROFSTRING(section, "CLAVE", stored, ini_file);
}

}  // namespace data
