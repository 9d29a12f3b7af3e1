#pragma once
// USUARIOS.PASSWORD: 10 characters, plain (ADASIPA 0) or scrambled (ADASIPA 1). Sibling programs
// read the same rows, so the stored form stays as it is; what changes here is how a typed
// password is compared with it and which passwords may be stored at all.

#include <string>
#include <string_view>

namespace shell {

// Stored width of USUARIOS.PASSWORD; only the first 10 characters typed count.
inline constexpr std::size_t kPasswordWidth = 10;

// A typed password as it is compared: cut to the first 10 characters and padded with blanks.
std::string typed_password(std::string_view typed);

// Whether the typed password is the one stored in `stored` (scrambled when `scrambled`). A
// scrambled row is compared in its scrambled form: the typed text is scrambled and compared,
// so that a row whose unscrambled form would lose characters (a last character that scrambles
// to a blank) still lets its owner in.
bool password_matches(std::string_view typed, std::string_view stored, bool scrambled);

// Why `password` cannot be stored (empty when it can): a leading blank, or a character whose
// scrambled form is a blank or a control character, would not survive the trimming and padding
// of the stored form.
std::string password_problem(std::string_view password);

}  // namespace shell

// The scramble of stored passwords: character i (1..n, n the length without leading and trailing
// blanks) xor i, padded with blanks to the text's length. With nMode 0 the text is unchanged.
// The operation is its own inverse.
std::string ENCRYPT_STRING(std::string_view cText, int nMode = 1);
std::string DECRYPT_STRING(std::string_view cText, int nMode = 1);
