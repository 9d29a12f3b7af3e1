/*
 * Builds the fixed-width form of a typed password, compares it with the stored one, and names the
 * reason when a password cannot be stored. Scrambling, comparison and validation rest on the same
 * trimming and the same numbering of characters from 1, so a change to one has to be made in all.
 */
#include "app/shell/passwords.h"

namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string ENCRYPT_STRING(std::string_view cText, int nMode) {
  if (nMode == 0) return std::string(cText);
  // Positions count from the first non-blank, so "AB" with eight blanks becomes "@@" with eight
  // blanks: 65 xor 1 and 66 xor 2 are both 64.
  const std::string_view core = trim(cText);
  std::string out(core);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ static_cast<unsigned char>(i + 1));
  if (out.size() < cText.size()) out.append(cText.size() - out.size(), ' ');
  return out;
}

std::string DECRYPT_STRING(std::string_view cText, int nMode) { return ENCRYPT_STRING(cText, nMode); }

namespace shell {

std::string typed_password(std::string_view typed) {
  std::string t(typed.substr(0, kPasswordWidth));
  t.resize(kPasswordWidth, ' ');
  return t;
}

bool password_matches(std::string_view typed, std::string_view stored, bool scrambled) {
  std::string s(stored.substr(0, kPasswordWidth));
  s.resize(kPasswordWidth, ' ');
  const std::string t = typed_password(typed);
  return scrambled ? ENCRYPT_STRING(t) == s : t == s;
}

std::string password_problem(std::string_view password) {
  const std::string_view p = password.substr(0, kPasswordWidth);
  if (!p.empty() && p.front() == ' ')
    return "La Clave de Acceso no puede comenzar con un espacio en blanco";
  const std::string_view core = trim(p);
  for (std::size_t i = 0; i < core.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(core[i]) ^ static_cast<unsigned char>(i + 1);
    // '!' is refused in position 1, where 33 xor 1 is 32, a blank; in position 2 it gives 35 and
    // passes.
    if (c <= ' ' || c == 127)
      return "La Clave de Acceso no puede contener el carácter \"" + std::string(1, core[i]) +
             "\" en la posición " + std::to_string(i + 1);
  }
  return {};
}

}  // namespace shell
