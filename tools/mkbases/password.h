#pragma once
// Passwords of the demo users: the stored scrambled form, checks on a typed one, generation.

#include <string>
#include <string_view>

namespace mkbases {

// Stored width of USUARIOS.PASSWORD.
constexpr int kPasswordWidth = 10;
// The system never accepts a shorter password.
constexpr int kMinPasswordLength = 3;

// The scrambled form stored with ADASIPA = 1: the text padded (or cut) to width; with n its
// length without leading and trailing blanks, character i (1..n) becomes its code xor i.
// Applying it twice gives the padded text back.
std::string scramble_password(std::string_view text, int width = kPasswordWidth);

// Why a typed password cannot be stored (empty when it can). The system compares passwords in
// upper case as typed into its edit fields, so the text given here is already upper-cased.
// Blanks are refused (the stored form is blank-padded) and so is a character whose scrambled
// form would be a blank or a control character (it would not survive the padding).
std::string password_problem(std::string_view password, int min_length);

// A fresh random password of kPasswordWidth upper-case letters and digits, without the easily
// confused O/0 and I/1.
std::string generate_password();

// The demo rows besides the users' whose passwords are chosen when the data set is made: the
// cashiers' and the cash boxes', stored in the users' scrambled form. The login asked for is
// the label and the row's code ("cajero 01").
struct SecretField {
  const char* table;
  const char* field;
  const char* label;
};
// The table's password field; none for tables without one (and for USUARIOS, which has its own).
const SecretField* secret_field_of(const std::string& table);
// Whether a field of a demo row is a password chosen when the data set is made (the users', the
// cashiers', the cash boxes'): demo.txt never holds one.
bool is_secret_field(const std::string& table, const std::string& field);

}  // namespace mkbases
