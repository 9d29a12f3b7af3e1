#pragma once
// "Definición de Usuarios y Perfiles": the users of a company and the rights profiles, the
// rights of each user per menu item designed on the frame's own menu, the company's password
// rules, the temporary global lock of the system and the lock file that forces users out.
//
// Designing rights: a user's or a profile's design is loaded into the frame's check vector and
// menu, "Comenzar Diseño de Perfil" puts the frame into capture mode (every click on an item
// marks it and runs nothing) and the window is minimised; the design is saved back from the
// vector. The menu states the window found are put back when it closes.

#include <optional>
#include <string>
#include <vector>

#include "app/shell/lock_file.h"
#include "app/shell/user_accounts.h"
#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/wdiag.h"

namespace prn {
class PrinterFunction;
}

namespace shell {

class Principal;

// The user list "REPORTE DE USUARIOS" of the company on a started print run.
void print_user_list(prn::PrinterFunction& p, const std::string& company);

class USUARIOS : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  enum Control : int {
    kUsers = 700, kProfiles = 701,
    kAddUser = 201, kModifyUser = 202, kDeleteUser = 203, kAssignProfile = 204, kSaveUser = 205,
    kAddProfile = 206, kModifyProfile = 207, kDeleteProfile = 208, kLoadProfile = 209, kSaveProfile = 210,
    kStartCapture = 211, kClearCapture = 212, kFillCapture = 213, kLoadUser = 214, kPasswordRules = 215,
    kRightsTree = 220, kUserList = 221, kOk = 1,
    kGlobalLock = 1004, kFree = 1001, kAllButSupervisors = 1002, kEverybody = 1003, kFirstGroup = 1011,
  };

  USUARIOS(Principal& frame, std::string company);

  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void CERRARBASES() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The buttons.
  void ADD_USUARIO();
  void MOD_USUARIO();
  void DEL_USUARIO();
  void ASS_PERFIL();
  void LOAD_USUARIO();
  void SAVE_USUARIO();
  void ADD_PERFIL();
  void MOD_PERFIL();
  void DEL_PERFIL();
  void LOAD_PERFIL();
  void SAVE_PERFIL();
  void START_CAPTURA();
  void CLEAR_CAPTURA();
  void FILL_CAPTURA();
  void E_CLAVE();
  void VER_DERECHOS();
  // The window's "Editar" entry "Optimizar Archivos": packs the users' tables, then closes.
  void OPTIMIZAR();
  void REP_USUARIOS();
  // The global lock (box 1004) and the lock file (the radio buttons and the groups' boxes).
  void BLOQUEO();
  void F_BLOQ1();
  // The lock file's text the boxes give.
  std::string GET_MODS() const;

  // The user (USUARIOS.CODIGO) and the profile selected in the grids; none without rows.
  std::optional<int> selected_user();
  std::optional<int> selected_profile();

  ui::KX_BROWSE oBrowse0, oBrowse1;
  TableRef USUARIOS_, MENUS, PERFILES, DET_PERF, SUBBASES;
  std::optional<int> Usuario;  // the user whose design is loaded
  std::string NEGOCIO;
  bool Have_Loaded = false;

 private:
  // The user edit; whether it saved.
  bool EDIT_USUARIO(bool adding);
  bool EDIT_PERFIL(bool adding);
  // The frame's menu item states of ids 2000 to 7000 as the window found them, and back.
  void SAVE_CURRENT();
  void RESTORE_CURRENT();
  // Shows a loaded design on the frame's menu and in its check vector.
  void show_design(const StoredDesign& design);
  // Every id's mark in the vector and on the menu.
  void mark_all(bool granted);
  std::vector<bool> current_design() const;
  void end_capture();
  int box(const std::string& text, const std::string& title, UINT flags = MB_ICONSTOP);

  struct ItemState {
    int id;
    UINT state;  // GetMenuState's answer
  };
  Principal& frame_;
  std::vector<ItemState> _Save_Current;
  std::vector<bool> saved_checks_;
  std::vector<std::optional<ui::WPushButton>> buttons_ = std::vector<std::optional<ui::WPushButton>>(19);
};

// The window as the menu opens it (a child of the frame); null when not built.
USUARIOS* open_USUARIOS(Principal& frame, const std::string& company);

}  // namespace shell
