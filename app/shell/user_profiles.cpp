/*
 * Runs the window that administers a company's users and profiles, and prints the user list. The
 * frame's own menu serves as the editor for rights: a load puts a stored design on it, capture
 * mode lets the marks be changed there, and a save reads them back through current_design. The
 * menu's state is therefore copied when the tables open and restored when they close. Most actions
 * start from the row selected in a grid, and reading that selection also moves the table to it.
 * The writing of users, profiles and designs is left to the functions of user_accounts.
 */
#include "app/shell/user_profiles.h"

#include <algorithm>

#include "app/shell/open_windows.h"
#include "app/shell/principal.h"
#include "app/shell/rights_tree.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "core/ui/msgbox.h"
#include "core/ui/wait.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

// Controls of "EDIT_USER".
enum UserEditControl : int {
  kFullName = 500, kLogin = 501, kPassword = 502, kConfirmation = 503, kAbbreviation = 504, kDays = 505,
  kMinLength = 506, kLastValid = 507, kLastLocked = 508, kLastChange = 509, kSubbase = 601, kLanguage = 602,
  kSupervisorBox = 1001, kMayChange = 1002, kLockedBox = 1003, kSpecialPrice = 1004, kNoExit = 1005, kChat = 1006,
};
// Controls of "EDIT_PERFIL" and "E_CLAVE".
constexpr int kProfileDescription = 502;
enum PasswordRuleControl : int { kRuleDays = 501, kRuleLength = 502, kRuleAttempts = 503 };

constexpr int kGroups = int(kLockGroups);

std::string text_of(HWND dialog, int id) { return wb::window_text(GetDlgItem(dialog, id)); }
bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// Empty or non-numeric text gives 0, as atoi does.
int number_of(HWND dialog, int id) { return std::atoi(text_of(dialog, id).c_str()); }

ui::grid::ColumnDesc column(std::function<xb::Value(dbf::Table*)> value, int width, const std::string& title,
                            const std::string& field = "") {
  ui::grid::ColumnDesc c;
  c.value = std::move(value);
  c.width = width;
  c.title = title;
  c.field = field;
  return c;
}
ui::grid::ColumnDesc field_column(const std::string& field, int width, const std::string& title) {
  // The name is captured by value because the column outlives this call.
  return column([field](dbf::Table* t) { return t->get(field); }, width, title, field);
}

std::size_t slot(int id) { return std::size_t(id - kFirstRightId); }

// The code a grid's current row holds (none without rows).
std::optional<int> code_at(ui::KX_BROWSE& grid, const TableRef& t) {
  // Moving the table to the grid's row is an effect callers count on: ASS_PERFIL, VER_DERECHOS and
  // others read more fields of the same row straight after. Record 0 means an empty grid, and the
  // table is left where it was.
  const std::uint32_t record = grid.current_record();
  if (record == 0) return std::nullopt;
  t->GoTo(record);
  if (t->Eof()) return std::nullopt;
  return int(data::field_number(t, "CODIGO"));
}

}  // namespace

USUARIOS::USUARIOS(Principal& frame, std::string company) : NEGOCIO(std::move(company)), frame_(frame) {
  nMenuContext = kRightUserProfiles;
  REGISTER_METHOD("OPTIMIZAR", [this] { OPTIMIZAR(); });
}

// The tables stay open for the window's lifetime. SAVE_CURRENT runs here, before any button can
// put a design on the frame's menu, so that CERRARBASES has the session's own rights to bring
// back.
void USUARIOS::ABRIRBASES() {
  USUARIOS_ = Use("USUARIOS", "USUARIOS");
  MENUS = Use("MENUS", "MENUS");
  PERFILES = Use("PERFILES", "PERFILES");
  DET_PERF = Use("DET_PERF", "DET_PERF");
  SUBBASES = Use("SUBBASES", "SUBBASES");
  data::workspace().select(USUARIOS_->Area);
  SAVE_CURRENT();
}

void USUARIOS::BindControls() {
  const std::pair<int, void (USUARIOS::*)()> steps[] = {
      {kAddUser, &USUARIOS::ADD_USUARIO},       {kModifyUser, &USUARIOS::MOD_USUARIO},
      {kDeleteUser, &USUARIOS::DEL_USUARIO},    {kAssignProfile, &USUARIOS::ASS_PERFIL},
      {kLoadUser, &USUARIOS::LOAD_USUARIO},     {kSaveUser, &USUARIOS::SAVE_USUARIO},
      {kAddProfile, &USUARIOS::ADD_PERFIL},     {kModifyProfile, &USUARIOS::MOD_PERFIL},
      {kDeleteProfile, &USUARIOS::DEL_PERFIL},  {kLoadProfile, &USUARIOS::LOAD_PERFIL},
      {kSaveProfile, &USUARIOS::SAVE_PERFIL},   {kStartCapture, &USUARIOS::START_CAPTURA},
      {kClearCapture, &USUARIOS::CLEAR_CAPTURA}, {kFillCapture, &USUARIOS::FILL_CAPTURA},
      {kPasswordRules, &USUARIOS::E_CLAVE},     {kUserList, &USUARIOS::REP_USUARIOS},
      {kRightsTree, &USUARIOS::VER_DERECHOS},
  };
  // Step i takes buttons_[i], while the last element is kept for kOk. buttons_ must therefore have
  // more elements than `steps`; a new step needs a larger array.
  for (std::size_t i = 0; i < std::size(steps); ++i) bind_button(*this, buttons_[i], steps[i].first, steps[i].second);
  buttons_.back().emplace(this, kOk);
  Add(&*buttons_.back(), [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    TERMINAR();
    return 1;
  });
  // The global lock and the lock file as the window finds them.
  {
    data::ScopedTable sys(USE(nullptr, "F_SYS"));
    sys->GoTop();
    check(hwnd, kGlobalLock, data::optional_field_number(sys->table(), "BLOQUEADO") == 1);
  }
  // In the lock file the first character is "1" for everybody, and character i is the mark of
  // group i. "1010" thus selects everybody with group 2 ticked and groups 1 and 3 clear. No file
  // at all means free, which differs from a file starting with another character: that one spares
  // supervisors.
  const std::optional<std::string> flags = read_lock_file();
  CheckRadioButton(hwnd, kFree, kEverybody,
                   !flags ? kFree : (!flags->empty() && (*flags)[0] == '1') ? kEverybody : kAllButSupervisors);
  // Text shorter than the number of groups is allowed: a group without a character is shown clear.
  for (int i = 1; i <= kGroups; ++i)
    check(hwnd, kFirstGroup + i - 1, flags && flags->size() > std::size_t(i) && (*flags)[std::size_t(i)] == '1');
}

void USUARIOS::MONTARCOLUMNAS() {
  oBrowse0.Init(*this, kUsers, &USUARIOS_->table(),
                {field_column("ABREVIA", 40, "ID"), field_column("USUARIO", 150, "Usuario"),
                 field_column("NOMBRE", 100, "Identificación"),
                 column([](dbf::Table* t) { return xb::Value(t->get("SUPERVISOR").number() == 1 ? "X" : ""); }, 36,
                        "Super")},
                {.name = "USUARIOS"});
  oBrowse1.Init(*this, kProfiles, &PERFILES->table(), {field_column("DESCRIP", 300, "Descripción")},
                {.name = "USUARIOS1"});
  // Column widths and column order are fixed in both grids.
  for (ui::KX_BROWSE* grid : {&oBrowse0, &oBrowse1}) {
    grid->_Set_Col_Resize(false);
    grid->_Set_Col_Change(false);
  }
}

// Both grids are held to the rows of NEGOCIO. The profiles get the same company key as lower and
// upper end of their scope.
void USUARIOS::CONFIGBROW() {
  BrowMarksArgs args;
  args.orders = {{1, "USUARIOS"}};
  args.first_key = xb::Value(data::company_key(NEGOCIO));
  args.no_marks = true;
  BROWMARKS(oBrowse0, USUARIOS_->table(), args);
  oBrowse1.set_scope(xb::Value(data::company_key(NEGOCIO)), xb::Value(data::company_key(NEGOCIO)));
}

int USUARIOS::box(const std::string& text, const std::string& title, UINT flags) {
  return ui::XMESSAGE_BOX(hwnd, text, title, flags);
}

std::optional<int> USUARIOS::selected_user() { return code_at(oBrowse0, USUARIOS_); }
std::optional<int> USUARIOS::selected_profile() { return code_at(oBrowse1, PERFILES); }

// --- users

void USUARIOS::ADD_USUARIO() { EDIT_USUARIO(true); }
void USUARIOS::MOD_USUARIO() { EDIT_USUARIO(false); }

// One dialog serves both new and existing users. `code` decides: empty makes save_user append and
// leaves the text fields blank, a number fills them from the row. The result is true just when
// save_user returned a number.
bool USUARIOS::EDIT_USUARIO(bool adding) {
  const std::optional<int> selected = selected_user();
  if (!adding && !selected) return false;
  // The combos start from the selected user, also for a new one.
  std::string subbase = "  ";
  int language = 0;
  if (selected) {
    subbase = data::field_text(USUARIOS_, "SUBBASE");
    language = int(data::field_number(USUARIOS_, "IDIOMA"));
  }
  // `names` and `subbases` run in parallel, so a combo index picks the code directly. Entry 0 is
  // the main database with its two-blank code and stays first, because just the rows read from
  // SUBBASES are sorted.
  std::vector<std::string> subbases = {"  "};
  std::vector<std::string> names = {"Base de Datos Principal"};
  {
    std::vector<std::pair<std::string, std::string>> rows;
    for (SUBBASES->GoTop(); !SUBBASES->Eof(); SUBBASES->Skip())
      rows.emplace_back(xb::rtrim(data::field_text(SUBBASES, "DESCRIP")), data::field_text(SUBBASES, "CODIGO"));
    std::sort(rows.begin(), rows.end());
    for (const auto& [description, code] : rows) {
      names.push_back(description);
      subbases.push_back(code);
    }
  }
  std::optional<int> saved;
  const std::optional<int> code = adding ? std::nullopt : selected;
  // The grid moves the table as it paints: the row is found again when the dialog fills.
  const std::uint32_t record = oBrowse0.current_record();
  ui::DIALOG_BOX(GetModuleHandleA(nullptr), "EDIT_USER", [&](HWND h, UINT msg, WPARAM w, LPARAM) -> std::int32_t {
    if (msg == WM_INITDIALOG) {
      SendDlgItemMessageA(h, kAbbreviation, EM_LIMITTEXT, 4, 0);
      // The login is limited to the width of NOMBRE, so that text typed here fits the field.
      SendDlgItemMessageA(h, kLogin, EM_LIMITTEXT, WPARAM(USUARIOS_->table().field(USUARIOS_->table().field_pos("NOMBRE")).len), 0);
      for (const char* l : {"Español", "2ª Idioma"})
        SendDlgItemMessageA(h, kLanguage, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l));
      SendDlgItemMessageA(h, kLanguage, CB_SETCURSEL, WPARAM(std::clamp(language, 0, 1)), 0);
      for (const std::string& n : names) SendDlgItemMessageA(h, kSubbase, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
      const auto at = std::find(subbases.begin(), subbases.end(), subbase);
      // A stored code that SUBBASES no longer holds falls back to entry 0, the main database.
      SendDlgItemMessageA(h, kSubbase, CB_SETCURSEL, WPARAM(at == subbases.end() ? 0 : at - subbases.begin()), 0);
      if (code) {
        USUARIOS_->GoTo(record);
        const dbf::Table& u = USUARIOS_->table();
        auto show = [&](int id, const char* field) {
          SetDlgItemTextA(h, id, xb::rtrim(data::optional_field_text(u, field)).c_str());
        };
        show(kFullName, "USUARIO");
        show(kLogin, "NOMBRE");
        show(kAbbreviation, "ABREVIA");
        show(kLastValid, "INFO_ENTER");
        show(kLastLocked, "INFO_BLOQ");
        show(kLastChange, "INFO_CLAVE");
        SetDlgItemInt(h, kDays, UINT(data::optional_field_number(u, "DIAS_CLAVE")), FALSE);
        SetDlgItemInt(h, kMinLength, UINT(data::optional_field_number(u, "SIZE_CLAVE")), FALSE);
        const std::pair<int, const char*> boxes[] = {{kSupervisorBox, "SUPERVISOR"}, {kMayChange, "PERMISO1"},
                                                     {kLockedBox, "BLOQUEADO"},      {kSpecialPrice, "PRECIO_ESP"},
                                                     {kNoExit, "NO_SALIR"},          {kChat, "NO_CHAT"}};
        for (const auto& [id, field] : boxes) check(h, id, data::optional_field_number(u, field) == 1);
      }
      // Returning 1 from WM_INITDIALOG lets Windows set the first focus.
      return 1;
    }
    if (msg != WM_COMMAND) return 0;
    if (LOWORD(w) == IDCANCEL) {
      EndDialog(h, 0);
      return 1;
    }
    if (LOWORD(w) != IDOK) return 0;
    UserForm form;
    form.full_name = xb::alltrim(text_of(h, kFullName));
    form.login = xb::upper(xb::alltrim(text_of(h, kLogin)));
    form.abbreviation = xb::upper(xb::alltrim(text_of(h, kAbbreviation)));
    // CB_GETCURSEL gives -1 when nothing is chosen; max turns that into language 0.
    form.language = int(std::max<LRESULT>(0, SendDlgItemMessageA(h, kLanguage, CB_GETCURSEL, 0, 0)));
    form.password = text_of(h, kPassword);
    form.confirmation = text_of(h, kConfirmation);
    form.days = number_of(h, kDays);
    form.min_length = number_of(h, kMinLength);
    form.supervisor = checked(h, kSupervisorBox);
    form.may_change = checked(h, kMayChange);
    form.locked = checked(h, kLockedBox);
    form.special_price = checked(h, kSpecialPrice);
    form.no_exit = checked(h, kNoExit);
    form.chat = checked(h, kChat);
    const LRESULT sub = SendDlgItemMessageA(h, kSubbase, CB_GETCURSEL, 0, 0);
    form.subbase = sub == CB_ERR ? "  " : subbases[std::size_t(sub)];
    saved = save_user(h, NEGOCIO, code, form);
    // The typed passwords are wiped from these two strings whether or not the save succeeded; on
    // another try they are read from the controls again.
    SecureZeroMemory(form.password.data(), form.password.size());
    SecureZeroMemory(form.confirmation.data(), form.confirmation.size());
    // The supervisor box ticked again when the company would lose its last supervisor.
    check(h, kSupervisorBox, form.supervisor);
    // Without a number the dialog stays open with the entries as typed, so that the user can
    // correct what the message named.
    if (saved) EndDialog(h, 1);
    return 1;
  });
  oBrowse0.REFRESHALL();
  return saved.has_value();
}

void USUARIOS::DEL_USUARIO() {
  const std::optional<int> code = selected_user();
  if (!code) return;
  if (box("Desea borrar el Usuario?", "Advertencia", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  // Checked after the confirmation and before delete_user, which itself does not look at
  // supervisors.
  if (only_supervisor(NEGOCIO, *code)) {
    box("Debe haber al menos un Usuario Supervisor.\r\n"
        "En vista de que Ud. esta tratando de borrar\r\n"
        "al unico Supervisor presente, NO se permite\r\n"
        "elimiar al usuario.",
        "ERROR");
    return;
  }
  delete_user(NEGOCIO, *code);
  oBrowse0.REFRESHALL();
}

void USUARIOS::ASS_PERFIL() {
  const std::optional<int> user = selected_user();
  if (!user) return;
  // Readable here because selected_user has just moved USUARIOS_ to the chosen row; the same holds
  // for PERFILES after selected_profile below.
  const std::string login = xb::rtrim(data::field_text(USUARIOS_, "NOMBRE"));
  const std::optional<int> profile = selected_profile();
  if (!profile) return;
  const std::string description = xb::rtrim(data::field_text(PERFILES, "DESCRIP"));
  if (box("Se asignará el Perfil " + description + "\r\nal Usuario " + login, "Advertencia",
          MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  if (assign_profile(NEGOCIO, *user, *profile)) box("Perfil asignado!", "Confirmación", MB_ICONINFORMATION);
}

// --- designs on the frame's menu

void USUARIOS::show_design(const StoredDesign& design) {
  // The whole id range is walked, so no mark from an earlier design is left on the menu.
  for (int id = kFirstRightId; id <= kLastRightId; ++id) {
    const std::optional<bool>& mark = design[slot(id)];
    if (mark) frame_.Sombrear(id, false);
    // An id without a row is not granted: its mark goes too, so that the menu shows what a
    // save would store.
    frame_.Chequear(id, mark.value_or(false));
  }
  // START_CAPTURA looks at this flag and skips its warning once a design has been loaded.
  Have_Loaded = true;
}

void USUARIOS::LOAD_USUARIO() {
  const std::optional<int> code = selected_user();
  if (!code) return;
  ui::WAIT wait;
  wait.NEW();
  wait.PUT_TEXT("Cargando Derechos...");
  // Remembers whose design is on the menu, so that SAVE_USUARIO writes to this user even if the
  // grid has moved to another row since.
  Usuario = code;
  show_design(read_design({"MENUS", NEGOCIO, *code}));
}

void USUARIOS::LOAD_PERFIL() {
  const std::optional<int> code = selected_profile();
  if (!code) return;
  ui::WAIT wait;
  wait.NEW();
  wait.PUT_TEXT("Cargando Derechos de Perfil...");
  // `Usuario` is not touched: after loading user 3 and then a profile, SAVE_USUARIO stores the
  // profile's marks for user 3.
  show_design(read_design({"DET_PERF", NEGOCIO, *code}));
}

// Reads all ids, granted or not, so a save through save_design leaves a row for each of them.
std::vector<bool> USUARIOS::current_design() const {
  std::vector<bool> design(kDesignSize);
  for (int id = kFirstRightId; id <= kLastRightId; ++id) design[slot(id)] = frame_.GET_CHECKS(id);
  return design;
}

void USUARIOS::SAVE_USUARIO() {
  const std::optional<int> code = Usuario ? Usuario : selected_user();
  if (!code) return;
  save_design({"MENUS", NEGOCIO, *code}, current_design());
  // Forgotten after the save: a second save without a load goes to whichever user is selected
  // then.
  Usuario.reset();
  end_capture();
}

void USUARIOS::SAVE_PERFIL() {
  const std::optional<int> code = selected_profile();
  if (!code) return;
  save_design({"DET_PERF", NEGOCIO, *code}, current_design());
}

void USUARIOS::START_CAPTURA() {
  if (!Have_Loaded &&
      box("No se ha cargado ningún Diseño previo de Usuario o Perfil.\r"
          "Para modificar el Acceso a un Usuario, debería primero cargar su Diseño.\r\r"
          "Desea continuar?",
          "Advertencia", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  // Covers also the ids without a row, which show_design leaves out of its Sombrear call.
  for (int id = kFirstRightId; id <= kLastRightId; ++id) frame_.Sombrear(id, false);
  SendMessageA(frame_.hwnd, Principal::kMsgCaptureOn, 0, Principal::kCaptureParam);
  // Minimized so that the frame's menu can be reached while the marks are changed.
  ShowWindow(hwnd, SW_MINIMIZE);
}

void USUARIOS::end_capture() {
  // Sent after a user save and on closing, whether or not capture was on; a frame without a window
  // gets nothing.
  if (frame_.hwnd) SendMessageA(frame_.hwnd, Principal::kMsgCaptureOff, 0, Principal::kCaptureParam);
}

void USUARIOS::mark_all(bool granted) {
  for (int id = kFirstRightId; id <= kLastRightId; ++id) frame_.Chequear(id, granted);
  // Filling counts as a loaded design and clearing does not, so START_CAPTURA asks for
  // confirmation after CLEAR_CAPTURA but not after FILL_CAPTURA.
  Have_Loaded = granted;
}

void USUARIOS::CLEAR_CAPTURA() { mark_all(false); }
void USUARIOS::FILL_CAPTURA() { mark_all(true); }

// Takes two copies: the marks as the frame gives them for every id, and the check and enable state
// of the items that exist in the Windows menu. RESTORE_CURRENT needs both.
void USUARIOS::SAVE_CURRENT() {
  _Save_Current.clear();
  saved_checks_.assign(kDesignSize, false);
  HMENU menu = frame_.hwnd ? GetMenu(frame_.hwnd) : nullptr;
  for (int id = kFirstRightId; id <= kLastRightId; ++id) {
    saved_checks_[slot(id)] = frame_.GET_CHECKS(id);
    // GetMenuState returns -1 for an id that is not in the menu; such ids are left out, so
    // restoring does not address items that are not there.
    const UINT state = menu ? GetMenuState(menu, UINT(id), MF_BYCOMMAND) : UINT(-1);
    if (state != UINT(-1)) _Save_Current.push_back({id, state});
  }
}

void USUARIOS::RESTORE_CURRENT() {
  for (int id = kFirstRightId; id <= kLastRightId; ++id) frame_.rights.set_check(id, saved_checks_[slot(id)]);
  HMENU menu = frame_.hwnd ? GetMenu(frame_.hwnd) : nullptr;
  if (!menu) return;
  for (const ItemState& s : _Save_Current) {
    CheckMenuItem(menu, UINT(s.id), MF_BYCOMMAND | ((s.state & MF_CHECKED) ? MF_CHECKED : MF_UNCHECKED));
    // With neither bit set the value is 0, which is MF_ENABLED, so the same call both greys and
    // enables.
    EnableMenuItem(menu, UINT(s.id), MF_BYCOMMAND | (s.state & (MF_GRAYED | MF_DISABLED)));
  }
}

void USUARIOS::CERRARBASES() {
  // Capture ends first, while the frame may still be showing the edited design; the session's own
  // marks are put back after that.
  end_capture();
  WDIAG::CERRARBASES();
  if (!saved_checks_.empty()) RESTORE_CURRENT();
  // An empty copy marks the restoring as done, so a second call does not repeat it.
  saved_checks_.clear();
}

// --- profiles

void USUARIOS::ADD_PERFIL() { EDIT_PERFIL(true); }
void USUARIOS::MOD_PERFIL() { EDIT_PERFIL(false); }

bool USUARIOS::EDIT_PERFIL(bool adding) {
  const std::optional<int> code = adding ? std::nullopt : selected_profile();
  if (!adding && !code) return false;
  // selected_profile has moved PERFILES to the chosen row, so DESCRIP is that profile's; a new
  // profile starts with an empty text.
  const std::string current = code ? xb::rtrim(data::field_text(PERFILES, "DESCRIP")) : "";
  bool saved = false;
  std::optional<int> added;
  ui::DIALOG_BOX(GetModuleHandleA(nullptr), "EDIT_PERFIL", [&](HWND h, UINT msg, WPARAM w, LPARAM) -> std::int32_t {
    if (msg == WM_INITDIALOG) {
      SetDlgItemTextA(h, kProfileDescription, current.c_str());
      return 1;
    }
    if (msg != WM_COMMAND || (LOWORD(w) != IDOK && LOWORD(w) != IDCANCEL)) return 0;
    if (LOWORD(w) == IDOK) {
      const std::string description = xb::alltrim(text_of(h, kProfileDescription));
      if (code) {
        saved = rename_profile(NEGOCIO, *code, description);
      } else {
        added = add_profile(NEGOCIO, description);
        saved = added.has_value();
      }
    }
    // OK and Cancel both close the dialog; `saved` carries the outcome.
    EndDialog(h, saved ? 1 : 0);
    return 1;
  });
  oBrowse1.REFRESHALL();
  // A new profile is the one the grid shows next.
  if (added && PERFILES->Seek(xb::Value(code_key(NEGOCIO, *added)))) oBrowse1.show_current();
  return saved;
}

void USUARIOS::DEL_PERFIL() {
  const std::optional<int> code = selected_profile();
  if (!code) return;
  if (box("Desea borrar el Perfil de Usuario?", "Advertencia", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  delete_profile(NEGOCIO, *code);
  oBrowse1.REFRESHALL();
}

// --- password rules, locks

void USUARIOS::E_CLAVE() {
  data::ScopedTable opened(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  const TableRef& companies = opened;
  if (!companies->Seek(xb::Value(data::company_key(NEGOCIO)))) return;
  ui::DIALOG_BOX(GetModuleHandleA(nullptr), "E_CLAVE", [&](HWND h, UINT msg, WPARAM w, LPARAM) -> std::int32_t {
    // One table of control and field pairs drives both filling and saving, so a new rule needs one
    // entry here and its control in the dialog.
    const std::pair<int, const char*> fields[] = {
        {kRuleDays, "DIAS_CLAVE"}, {kRuleLength, "SIZE_CLAVE"}, {kRuleAttempts, "INTENTOS"}};
    if (msg == WM_INITDIALOG) {
      for (const auto& [id, field] : fields)
        SetDlgItemInt(h, id, UINT(data::optional_field_number(companies->table(), field)), FALSE);
      return 1;
    }
    if (msg != WM_COMMAND || (LOWORD(w) != IDOK && LOWORD(w) != IDCANCEL)) return 0;
    if (LOWORD(w) == IDOK) {
      data::KeepArea keep(companies);
      const data::RecordLock lock(companies);
      if (lock.ok())
        for (const auto& [id, field] : fields) companies->FieldPut(field, xb::Value(double(number_of(h, id))));
    }
    EndDialog(h, LOWORD(w) == IDOK ? 1 : 0);
    return 1;
  });
}

// The click toggles the stored value, not the box's state: 1 becomes 0 and anything else becomes
// 1. The box is then set from the table, so it shows what is stored even when the lock was
// refused. Nothing happens if F_SYS is empty or lacks the field.
void USUARIOS::BLOQUEO() {
  data::ScopedTable opened(USE(nullptr, "F_SYS"));
  const TableRef& sys = opened;
  sys->GoTop();
  if (sys->Eof() || sys->table().field_pos("BLOQUEADO") == 0) return;
  {
    data::KeepArea keep(sys);
    const data::RecordLock lock(sys);
    if (lock.ok())
      sys->FieldPut("BLOQUEADO", xb::Value(data::field_number(sys, "BLOQUEADO") == 1 ? 0.0 : 1.0));
  }
  check(hwnd, kGlobalLock, data::field_number(sys, "BLOQUEADO") == 1);
}

// Builds the text that BindControls takes apart, from the everybody button and the group boxes as
// they stand on screen.
std::string USUARIOS::GET_MODS() const {
  LockGroups groups{};
  for (int i = 0; i < kGroups; ++i) groups[std::size_t(i)] = checked(hwnd, kFirstGroup + i);
  return lock_file_text(checked(hwnd, kEverybody), groups);
}

void USUARIOS::F_BLOQ1() {
  // Every click rewrites the file whole from the controls. With kFree selected, a click on a group
  // box only removes the file, so ticked groups are stored once one of the two locking buttons is
  // chosen.
  if (checked(hwnd, kAllButSupervisors) || checked(hwnd, kEverybody)) {
    if (!write_lock_file(GET_MODS())) box("No se pudo crear el archivo BLOQUEAD.!", "Error");
  } else if (checked(hwnd, kFree)) {
    remove_lock_file();
  }
}

std::optional<LRESULT> USUARIOS::HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return std::nullopt;
  const int id = LOWORD(wParam);
  if (id == kGlobalLock) {
    BLOQUEO();
    return 0;
  }
  // The range tests rely on consecutive control ids: kFree to kEverybody inclusive, and kGroups
  // ids from kFirstGroup on. A new control inside either range would trigger F_BLOQ1.
  if ((id >= kFree && id <= kEverybody) || (id >= kFirstGroup && id < kFirstGroup + kGroups)) {
    F_BLOQ1();
    return 0;
  }
  return std::nullopt;
}

void USUARIOS::OPTIMIZAR() {
  if (box("Desea optimizar los archivos de Usuarios?", "Advertencia", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  // The grids stop drawing their tables before the tables go.
  oBrowse0.VLShow(0);
  oBrowse1.VLShow(0);
  // The base version is named explicitly so that the tables are closed for packing while the saved
  // menu state is kept.
  WDIAG::CERRARBASES();
  std::vector<std::string> not_packed;
  {
    // The inner block takes the wait window down before an error box can appear.
    ui::WAIT wait;
    wait.NEW();
    wait.PUT_TEXT("Un momento por favor...");
    const std::pair<const char*, const char*> steps[] = {
        {"USUARIOS", "Usuarios..."}, {"MENUS", "Accesos..."}, {"PERFILES", "Perfiles..."},
        {"DET_PERF", "Detalle Perfiles..."}};
    for (const auto& [table, step] : steps) {
      wait.PUT_TEXT(std::nullopt, step);
      // One failure does not stop the run; names are gathered and reported together afterwards.
      if (!SAVE_PACK(nullptr, table)) not_packed.push_back(table);
    }
  }
  if (!not_packed.empty()) {
    std::string list;
    for (const std::string& name : not_packed) list += (list.empty() ? "" : ", ") + name;
    box("No se pudieron optimizar las tablas:\r" + list, "Error");
  }
  // The window's tables are closed by now, so it ends instead of going back to its grids.
  TERMINAR();
}

// --- the rights tree, the user list

void USUARIOS::VER_DERECHOS() {
  const std::optional<int> code = selected_user();
  if (!code) return;
  // SUPERVISOR and NOMBRE come from the row that selected_user has just moved to.
  open_V_DERECHOS(NEGOCIO, data::field_number(USUARIOS_, "SUPERVISOR") == 1, data::field_text(USUARIOS_, "NOMBRE"),
                  *code);
}

void print_user_list(prn::PrinterFunction& p, const std::string& company) {
  // Stays 0 when the company has no row, which then leaves each user's own period to apply.
  int company_days = 0;
  {
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    if (companies->Seek(xb::Value(data::company_key(company))))
      company_days = int(data::optional_field_number(companies->table(), "DIAS_CLAVE"));
  }
  p._TITLE2("REPORTE DE USUARIOS");
  p._TITLE3("Fecha Generación: " + xb::dtoc(XDATE()) + " / " + XTIME());
  // The list's 96 columns take the small font.
  const auto head = [](prn::PrinterFunction& q) {
    q.LETRAP();
    q.HEADER();
    q.LETRAPB();
    const double row = q.PRow + 1;
    const std::pair<double, const char*> heads[] = {{0, "Usuario"}, {20, "Nombre Usuario"}, {50, "Abrevia"},
                                                    {60, "S"},      {62, "A"},              {65, "Renov"},
                                                    {72, "Ultimo Cambio"}};
    for (const auto& [col, text] : heads) q.PRINTOUT(row, col, xb::Value(text));
    q.SUBRAYA(row, 0, 96);
    q.LETRAP();
  };
  // The same lambda prints the first heading and is handed to NEXT_PAGE, so later pages get
  // identical columns.
  head(p);
  data::ScopedTable users(USE(nullptr, "USUARIOS", "USUARIOS"));
  data::walk_key_prefix(users->table(), data::company_key(company), [&] {
    const dbf::Table& u = users->table();
    const int own = int(data::optional_field_number(u, "DIAS_CLAVE"));
    // The shorter period wins when both are set: 30 and 45 give 30. If one is 0 the other applies,
    // so 0 and 45 give 45, and two zeros give 0.
    const int renewal = company_days > 0 && own > 0 ? std::min(company_days, own) : std::max({company_days, own, 0});
    // The row is worked out once, so that all columns of a user land on the same line even if
    // printing moves PRow.
    const double row = p.PRow + 1;
    p.PRINTOUT(row, 0, xb::Value(xb::rtrim(data::field_text(u, "NOMBRE"))));
    p.PRINTOUT(row, 20, xb::Value(xb::rtrim(data::field_text(u, "USUARIO"))));
    p.PRINTOUT(row, 50, xb::Value(xb::rtrim(data::field_text(u, "ABREVIA"))));
    if (data::field_number(u, "SUPERVISOR") == 1) p.PRINTOUT(row, 60, xb::Value("X"));
    // Column A is marked for users who are not locked, the reverse of the field.
    if (data::optional_field_number(u, "BLOQUEADO") != 1) p.PRINTOUT(row, 62, xb::Value("X"));
    p.PRINTOUT(row, 65, xb::Value(xb::str(double(renewal), 5)));
    // Tables without F_CLAVE print an empty date instead of failing on the missing field.
    const xb::Date changed = u.field_pos("F_CLAVE") > 0 ? u.get("F_CLAVE").date() : xb::Date();
    p.PRINTOUT(row, 72, xb::Value(xb::dtoc(changed) + " " + xb::rtrim(data::optional_field_text(u, "H_CLAVE"))));
    p.NEXT_PAGE(head);
    return true;
  });
  p.SUBRAYA(p.PRow + 1, 0, 96);
}

void USUARIOS::REP_USUARIOS() {
  prn::PrinterFunction p(hwnd);
  // Leaving the printer setup or failing to start the document returns before anything is printed;
  // RESETPRINT runs only after a started one.
  if (!prn::SETUPPRINTER(p)) return;
  if (!p.START_DOC("Reporte de Usuarios")) return;
  print_user_list(p, NEGOCIO);
  p.RESETPRINT();
}

USUARIOS* open_USUARIOS(Principal& frame, const std::string& company) {
  return ui::open_kept_window<USUARIOS>("USUARIOS", {}, frame, company);
}

}  // namespace shell
