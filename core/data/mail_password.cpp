/*
 * Turns a mail password into authenticated AES-GCM text and back, using a key kept in an INI file.
 * Sealing fetches or makes the key, draws a nonce, encrypts, and joins nonce, cipher text and tag
 * behind the marker; opening cuts the same parts out by their fixed lengths, so both directions
 * must agree on order and sizes. The BCrypt handles live in scoped objects, with the provider
 * declared before the key so that it is closed last. A step that fails yields no value instead of
 * a partial one.
 */
#include "core/data/mail_password.h"

#include <vector>

#include "core/data/session.h"
#include "core/winbridge/system.h"
#include "platform/mail/mime.h"
#include "platform/win32/windows.h"
// bcrypt.h needs windows.h first.
#include <bcrypt.h>

namespace data {

namespace {

constexpr char kSection[] = "MAIL";
constexpr char kKeyName[] = "LLAVE_AP";
// These lengths are part of the stored form: changing one would make values sealed earlier
// unreadable.
constexpr std::size_t kKeyBytes = 32, kNonceBytes = 12, kTagBytes = 16;

// NTSTATUS is signed: zero and positive values report success or information, negative ones
// warnings and errors.
bool succeeded(NTSTATUS status) { return status >= 0; }

// The AES-GCM provider, closed with the scope.
class GcmProvider {
 public:
  GcmProvider() {
    if (!succeeded(BCryptOpenAlgorithmProvider(&handle_, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
      handle_ = nullptr;
      return;
    }
    static const wchar_t mode[] = BCRYPT_CHAIN_MODE_GCM;
    // The mode has to be set before a key is made from the provider. If that fails the provider is
    // closed and the handle left null, since without GCM there would be no tag.
    if (!succeeded(BCryptSetProperty(handle_, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(mode)),
                                     sizeof mode, 0))) {
      BCryptCloseAlgorithmProvider(handle_, 0);
      handle_ = nullptr;
    }
  }
  ~GcmProvider() {
    if (handle_) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  GcmProvider(const GcmProvider&) = delete;
  GcmProvider& operator=(const GcmProvider&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// A key of the provider, destroyed with the scope.
class GcmKey {
 public:
  // A provider that failed leaves the key null too, so callers need to test only the key's handle.
  GcmKey(const GcmProvider& provider, std::string& bytes) {
    if (!provider.get() ||
        !succeeded(BCryptGenerateSymmetricKey(provider.get(), &handle_, nullptr, 0,
                                              reinterpret_cast<PUCHAR>(bytes.data()), ULONG(bytes.size()), 0)))
      handle_ = nullptr;
  }
  ~GcmKey() {
    if (handle_) BCryptDestroyKey(handle_);
  }
  GcmKey(const GcmKey&) = delete;
  GcmKey& operator=(const GcmKey&) = delete;
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// SecureZeroMemory is used because the compiler may drop an ordinary clearing of memory that is
// not read again. The string keeps its length.
void wipe(std::string& s) {
  if (!s.empty()) SecureZeroMemory(s.data(), s.size());
}

std::optional<std::string> random_bytes(std::size_t n) {
  std::string bytes(n, '\0');
  // The null algorithm handle is valid only together with the system-preferred generator flag.
  if (!succeeded(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), ULONG(n),
                                 BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return std::nullopt;
  return bytes;
}

std::string key_text(const std::string& key_file) {
  return wb::GETPVPROFSTRING(xb::Value(kSection), xb::Value(kKeyName), xb::Value(""), xb::Value(key_file));
}

// Absent text fails here as well as damaged text, because neither yields exactly 32 bytes;
// key_to_seal tells the two apart by looking at the raw text.
std::optional<std::string> stored_key(const std::string& key_file) {
  std::optional<std::string> key = mail::base64_decode(key_text(key_file));
  if (!key || key->size() != kKeyBytes) return std::nullopt;
  return key;
}

// The installation's key; made and kept when there is none. A damaged one is not replaced:
// the passwords sealed with it would be lost.
std::optional<std::string> key_to_seal(const std::string& key_file) {
  if (auto key = stored_key(key_file)) return key;
  if (!key_text(key_file).empty()) return std::nullopt;
  auto key = random_bytes(kKeyBytes);
  if (!key || !wb::WRITEPVPROFSTRING(xb::Value(kSection), xb::Value(kKeyName), xb::Value(mail::base64_encode(*key)),
                                     xb::Value(key_file)))
    return std::nullopt;
  // What was kept is what is used: a file that took the key but gives it back otherwise would
  // seal a password nobody can open.
  return stored_key(key_file);
}

// The structure points into both strings, so they must outlive the BCrypt call and not be resized
// before it. Encryption writes the tag there; decryption reads the expected one.
BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO mode_info(std::string& nonce, std::string& tag) {
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
  BCRYPT_INIT_AUTH_MODE_INFO(info);
  info.pbNonce = reinterpret_cast<PUCHAR>(nonce.data());
  info.cbNonce = ULONG(nonce.size());
  info.pbTag = reinterpret_cast<PUCHAR>(tag.data());
  info.cbTag = ULONG(tag.size());
  return info;
}

}  // namespace

std::string mail_key_file() { return PATH + "KORVANEL.INI"; }

bool is_sealed(const std::string& stored) { return stored.rfind(kSealedMarker, 0) == 0; }

std::optional<std::string> seal_mail_password(const std::string& password, const std::string& key_file) {
  // At 56 characters the sealed bytes are 12 + 56 + 16 = 84, or 112 in Base64, and 117 with the
  // marker. One more character would give 121, over the field's 120.
  if (password.size() > kMaxMailPassword) return std::nullopt;
  std::optional<std::string> key = key_to_seal(key_file);
  // GCM must not reuse a nonce under the same key, so each sealing draws a new one; the same
  // password sealed twice gives different texts.
  std::optional<std::string> nonce = random_bytes(kNonceBytes);
  if (!key || !nonce) return std::nullopt;
  const GcmProvider provider;
  const GcmKey handle(provider, *key);
  // The key object has its own copy by now, so the raw bytes are cleared at once, also when
  // creating it failed.
  wipe(*key);
  if (!handle.get()) return std::nullopt;
  // GCM adds no padding, so the cipher text is exactly as long as the password.
  std::string plain = password, cipher(password.size(), '\0'), tag(kTagBytes, '\0');
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = mode_info(*nonce, tag);
  ULONG written = 0;
  const bool ok = succeeded(BCryptEncrypt(handle.get(), reinterpret_cast<PUCHAR>(plain.data()), ULONG(plain.size()),
                                          &info, nullptr, 0, reinterpret_cast<PUCHAR>(cipher.data()),
                                          ULONG(cipher.size()), &written, 0));
  wipe(plain);
  if (!ok || written != cipher.size()) return std::nullopt;
  return kSealedMarker + mail::base64_encode(*nonce + cipher + tag);
}

std::optional<std::string> open_mail_password(const std::string& stored, const std::string& key_file) {
  if (!is_sealed(stored)) return stored;
  // sizeof counts the terminating zero, hence the 1: 5 characters are skipped.
  std::optional<std::string> bytes = mail::base64_decode(stored.substr(sizeof kSealedMarker - 1));
  std::optional<std::string> key = stored_key(key_file);
  // Fewer than 28 bytes cannot hold nonce and tag, and the length subtraction below would wrap
  // around. Exactly 28 is an empty password.
  if (!bytes || !key || bytes->size() < kNonceBytes + kTagBytes) return std::nullopt;
  std::string nonce = bytes->substr(0, kNonceBytes);
  std::string tag = bytes->substr(bytes->size() - kTagBytes);
  std::string cipher = bytes->substr(kNonceBytes, bytes->size() - kNonceBytes - kTagBytes);
  const GcmProvider provider;
  const GcmKey handle(provider, *key);
  wipe(*key);
  if (!handle.get()) return std::nullopt;
  std::string plain(cipher.size(), '\0');
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = mode_info(nonce, tag);
  ULONG written = 0;
  // The tag is verified within this call, so another key or one changed byte fails the whole
  // decryption; the output buffer is then cleared and not returned.
  if (!succeeded(BCryptDecrypt(handle.get(), reinterpret_cast<PUCHAR>(cipher.data()), ULONG(cipher.size()), &info,
                               nullptr, 0, reinterpret_cast<PUCHAR>(plain.data()), ULONG(plain.size()), &written, 0)) ||
      written != plain.size()) {
    wipe(plain);
    return std::nullopt;
  }
  return plain;
}

}  // namespace data
