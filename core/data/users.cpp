/*
 * Finds a user's row by a fixed-width key of company and name, handing the open table to the
 * caller on a hit and closing it on a miss.
 */
#include "core/data/users.h"

#include "core/data/company.h"
#include "platform/xbase/text.h"

namespace data {

std::string user_name_key(const dbf::Table& users, std::string_view name) {
  return xb::padr(xb::upper(name), users.field(users.field_pos("NOMBRE")).len);
}

TableRef find_user(std::string_view company, std::string_view name) {
  ScopedTable users(USE(nullptr, "USUARIOS", "USUARIOS"));
  if (!users->Seek(xb::Value(company_key(company) + user_name_key(users->table(), name)))) {
    users.close();
    return nullptr;
  }
  return users.release();
}

}  // namespace data
