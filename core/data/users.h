#pragma once
// The users table (USUARIOS) as the login, the session lock and the frame seek it: one row per
// company and user name.

#include <string>
#include <string_view>

#include "core/data/tables.h"

namespace data {

// A user name as the table's key holds it: upper case, padded (or cut) to the width of NOMBRE.
std::string user_name_key(const dbf::Table& users, std::string_view name);

// Opens USUARIOS (order USUARIOS: company + name) on the row of user `name` of `company`; null
// when the company has no such user.
TableRef find_user(std::string_view company, std::string_view name);

}  // namespace data
