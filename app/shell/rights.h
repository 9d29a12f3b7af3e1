#pragma once
// The user's rights on the menu items of one company: ids 2000 to 7000 are granted per user and
// company in MENUS (a row with CHECK_ID .T. grants), every other id needs no right. A supervisor
// has all of them. A few ids are always granted, and the check marks the rights administration
// sets by clicking items start cleared for every id.

#include <string>
#include <vector>

namespace shell {

inline constexpr int kFirstRightId = 2000;
inline constexpr int kLastRightId = 7000;

// Ids granted to everybody or by the user's row instead of MENUS.
inline constexpr int kRightUserProfiles = 2000;   // "Perfiles de Usuario": supervisors only
inline constexpr int kRightAlwaysAllowed = 2009;
inline constexpr int kRightOwnPassword = 2904;    // "Cambio de Clave de Acceso": PERMISO1 = 1
inline constexpr int kFrameForcedRights[] = {3232, 3386};

// How the rights are loaded: the frame's load at login and the toolbar's after a company switch
// differ only in this.
struct RightsOptions {
  // 3232 and 3386 are granted whatever MENUS says (the frame's load; a company switch leaves
  // them to MENUS).
  bool force_frame_ids = true;
};

class MenuRights {
 public:
  // Loads the rights of user `name` in `company` from USUARIOS and MENUS. A MENUS row whose id
  // lies outside 2000 to 7000 is ignored. A user the company does not have gets only the ids
  // granted to everybody.
  void LOAD_DERECHOS(const std::string& company, const std::string& name,
                     const RightsOptions& options = {});

  // Whether the item `id` may run: ids outside 2000 to 7000 always may.
  bool allowed(int id) const;
  // Whether the item must be greyed (the negation of allowed).
  bool GET_RIGHTS(int id) const { return !allowed(id); }
  // The check mark of ids 2000 to 7000 (the rights administration's), false elsewhere.
  bool GET_CHECKS(int id) const;
  void set_check(int id, bool checked);

  // The user found by the last load: USUARIOS.CODIGO (-1 without one) and SUPERVISOR.
  int user_code = -1;
  bool supervisor = false;

 private:
  static bool in_range(int id) { return id >= kFirstRightId && id <= kLastRightId; }
  static std::size_t slot(int id) { return std::size_t(id - kFirstRightId); }
  // MENU_VEC and MENU_CHK: entry n for id 2000 + n.
  std::vector<bool> MENU_VEC = std::vector<bool>(kLastRightId - kFirstRightId + 1, false);
  std::vector<bool> MENU_CHK = std::vector<bool>(kLastRightId - kFirstRightId + 1, false);
};

}  // namespace shell
