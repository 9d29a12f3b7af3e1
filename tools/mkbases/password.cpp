/*
 * Scrambles, checks and generates the demo passwords, and tells which demo fields hold one. The
 * scrambling xors each character with its position, so the check also has to look at the result
 * each character would give. The functions keep no state; the table of secret fields is constant.
 */
#include "tools/mkbases/password.h"

#include <random>

#include "platform/xbase/text.h"

namespace mkbases {

// "ABC" becomes "@@@" and seven blanks, as 0x41 xor 1, 0x42 xor 2 and 0x43 xor 3 all give 0x40.
std::string scramble_password(std::string_view text, int width) {
  std::string s(text.substr(0, static_cast<size_t>(width)));
  s.resize(static_cast<size_t>(width), ' ');
  size_t first = s.find_first_not_of(' ');
  // n counts the trimmed text, but the positions run from the start of the padded text.
  size_t n = first == std::string::npos ? 0 : s.find_last_not_of(' ') - first + 1;
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>(static_cast<unsigned char>(s[i]) ^ (i + 1));
  return s;
}

std::string password_problem(std::string_view password, int min_length) {
  if (min_length < kMinPasswordLength) min_length = kMinPasswordLength;
  if (static_cast<int>(password.size()) < min_length)
    return "la clave debe tener al menos " + std::to_string(min_length) + " caracteres";
  if (static_cast<int>(password.size()) > kPasswordWidth)
    return "la clave puede tener a lo sumo " + std::to_string(kPasswordWidth) + " caracteres";
  for (size_t i = 0; i < password.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(password[i]);
    unsigned char scrambled = static_cast<unsigned char>(c ^ (i + 1));
    if (c <= ' ' || c == 0x7F)
      return "la clave no puede contener espacios ni caracteres de control";
    // The position decides: "!" (0x21) is refused in position 1, where xor 1 gives a blank, but
    // accepted in position 2.
    if (scrambled <= ' ' || scrambled == 0x7F)
      return std::string("el caracter '") + static_cast<char>(c) + "' no puede ir en la posicion " +
             std::to_string(i + 1);
  }
  return "";
}

std::string generate_password() {
  static constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device rd;
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string s;
  // These letters and digits xor 1 to 10 stay within 0x30-0x5F, so a generated password passes
  // password_problem.
  for (int i = 0; i < kPasswordWidth; ++i) s += kAlphabet[pick(rd)];
  return s;
}

namespace {

constexpr SecretField kSecretFields[] = {
    {"DIGITA", "CLAVE", "cajero "},
    {"VCAJAS", "PASSWORD", "caja de punto de venta "},
    {"ENC_HCAJ", "PASSWORD", "caja de recepcion "},
    {"ENC_RCAJ", "PASSWORD", "caja de reservaciones "},
};

}  // namespace

// The pointer refers to the constant table and stays valid for the whole run.
const SecretField* secret_field_of(const std::string& table) {
  const std::string name = xb::upper(table);
  for (const SecretField& f : kSecretFields)
    if (name == f.table) return &f;
  return nullptr;
}

bool is_secret_field(const std::string& table, const std::string& field) {
  const std::string name = xb::upper(field);
  // Handled apart because this table has two such fields and no entry in kSecretFields.
  if (xb::upper(table) == "USUARIOS") return name == "PASSWORD" || name == "ADASIPA";
  const SecretField* secret = secret_field_of(table);
  return secret && name == secret->field;
}

}  // namespace mkbases
