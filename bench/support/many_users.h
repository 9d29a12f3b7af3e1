#pragma once
// The benchmarks' users: clerks of the demo company, each with a MENUS row for every id from
// 2000 to 7000, granted for every second id.

#include <string>

#include "app/shell/rights.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"

namespace bench {

// Users "USUARIO0" to "USUARIO<count - 1>", numbered from 100.
inline void add_users(int count) {
  TableRef users = USE(nullptr, "USUARIOS");
  TableRef menus = USE(nullptr, "MENUS");
  for (int u = 0; u < count; ++u) {
    const int code = 100 + u;
    data::workspace().select(users->Area);
    ADD_NEW_REC(users);
    users->FieldPut("NEGOCIO", xb::Value("DEMO"));
    users->FieldPut("CODIGO", xb::Value(double(code)));
    users->FieldPut("NOMBRE", xb::Value("USUARIO" + std::to_string(u)));
    users->FieldPut("SUPERVISOR", xb::Value(0.0));
    UNLOCK_NEW_REC(users);
    data::workspace().select(menus->Area);
    for (int id = shell::kFirstRightId; id <= shell::kLastRightId; ++id) {
      ADD_NEW_REC(menus);
      menus->FieldPut("NEGOCIO", xb::Value("DEMO"));
      menus->FieldPut("CODIGO", xb::Value(double(code)));
      menus->FieldPut("ID", xb::Value(double(id)));
      menus->FieldPut("CHECK_ID", xb::Value(id % 2 == 0));
      UNLOCK_NEW_REC(menus);
    }
  }
  KILLTABLA(menus);
  KILLTABLA(users);
}

}  // namespace bench
