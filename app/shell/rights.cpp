/*
 * Fills the rights vector of one user in one company, which the menu queries then read by id.
 * Later steps override earlier ones: everything is cleared, a supervisor gets the whole range or
 * another user the rows of MENUS, and the fixed grants come last.
 */
#include "app/shell/rights.h"

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/tables.h"
#include "core/data/users.h"
#include "platform/xbase/numbers.h"

namespace shell {

void MenuRights::LOAD_DERECHOS(const std::string& company, const std::string& name,
                               const RightsOptions& options) {
  // Clears the previous user's rights, so that a load after a company switch cannot inherit them.
  MENU_VEC.assign(MENU_VEC.size(), false);
  MENU_CHK.assign(MENU_CHK.size(), false);
  user_code = -1;
  supervisor = false;
  bool own_password = false;
  {
    data::ScopedTable users(data::find_user(company, name));
    if (users) {
      user_code = int(data::field_number(users, "CODIGO"));
      supervisor = data::field_number(users, "SUPERVISOR") != 0;
      own_password = data::optional_field_number(users->table(), "PERMISO1") == 1;
    }
  }
  if (supervisor) {
    MENU_VEC.assign(MENU_VEC.size(), true);
  } else if (user_code >= 0) {
    data::ScopedTable menus(USE(nullptr, "MENUS", "MENUS"));
    // The code is padded to width 8 to match the index key; user 12 becomes six blanks and "12".
    const std::string key = data::company_key(company) + xb::str(double(user_code), 8);
    menus->Seek(xb::Value(key), true);
    for (; !menus->Eof() && data::field_text(menus, "NEGOCIO") == data::company_key(company) &&
           int(data::field_number(menus, "CODIGO")) == user_code;
         menus->Skip(1)) {
      const int id = int(data::field_number(menus, "ID"));
      // Rows of other modules' items outside the rights' range carry no right here.
      if (!in_range(id)) continue;
      MENU_VEC.at(slot(id)) = menus->FieldGet("CHECK_ID").logical();
    }
  }
  // Set after the MENUS rows, so a row that denies one of these ids has no effect.
  MENU_VEC[slot(kRightAlwaysAllowed)] = true;
  if (options.force_frame_ids)
    for (const int id : kFrameForcedRights) MENU_VEC[slot(id)] = true;
  if (supervisor) MENU_VEC[slot(kRightUserProfiles)] = true;
  if (own_password) MENU_VEC[slot(kRightOwnPassword)] = true;
}

bool MenuRights::allowed(int id) const { return !in_range(id) || MENU_VEC[slot(id)]; }

bool MenuRights::GET_CHECKS(int id) const { return in_range(id) && MENU_CHK[slot(id)]; }

void MenuRights::set_check(int id, bool checked) {
  if (in_range(id)) MENU_CHK[slot(id)] = checked;
}

}  // namespace shell
