// "Definición de Usuarios y Perfiles" as a supervisor uses it on the logged-in frame: rights
// designed on the frame's real menu, the users' deletion, the lock file and the global lock,
// the user list on the "PDF" printer; and the users' own password change from the menu.
#include "app/shell/user_profiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/shell/menu_bar.h"
#include "app/shell/password_change.h"
#include "core/data/fields.h"
#include "core/print/printer.h"
#include "core/print/printers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/numbers.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shelltest::FrameTest;
using shelltest::ModalScript;
using shell::USUARIOS;

// Fixture for tests that drive the frame and its windows by sending the messages a user's click
// would cause. Checks then read the menu marks, the tables and the lock file directly.
class UserProfilesTest : public FrameTest {
 public:
  // Kept windows outlive the test body, so they are closed here first, before the base fixture
  // takes down what they belong to.
  void TearDown() override {
    ui::close_kept_windows();
    FrameTest::TearDown();
  }
  // The window opened as the supervisor opens it from the menu (the menu's own opener, kept
  // here to reach its object).
  USUARIOS* open() {
    // Stays null when the command does not reach the opener, so callers assert on the result
    // before using it.
    USUARIOS* opened = nullptr;
    const shell::OpenerScope keep("USUARIOS", [&](const shell::OpenArgs& a) {
      opened = shell::open_USUARIOS(a.frame, a.company);
    });
    // SendMessageA returns only after the command is handled, so the opener has already filled the
    // pointer. A posted message would leave it null here.
    SendMessageA(frame_->hwnd, WM_COMMAND, shell::kRightUserProfiles, 0);
    return opened;
  }
  // Sends only the notification; the control's own mark does not change. Where a handler reads the
  // mark, use tick() instead.
  static void click(HWND window, int id) {
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
  }
  // A box or radio button set as a click sets it, then the click.
  static void tick(HWND window, int id, bool on = true) {
    // The mark is set before the notification because CheckDlgButton itself notifies nobody, and a
    // handler reading the box must find the new state.
    CheckDlgButton(window, id, on ? BST_CHECKED : BST_UNCHECKED);
    click(window, id);
  }
  // MF_BYCOMMAND also searches the submenus. For an id that is not in the menu the result is
  // UINT(-1), which has the MF_CHECKED bit set, so checked() is meaningful only for ids the menu
  // holds.
  UINT state(int id) const { return GetMenuState(GetMenu(frame_->hwnd), UINT(id), MF_BYCOMMAND); }
  bool checked(int id) const { return (state(id) & MF_CHECKED) != 0; }
  // Reads one right straight from the table. The key is the company padded to 15, then user and id
  // right-aligned in 8 each: user 2 and id 2915 give "DEMO" and 11 blanks, 7 blanks and "2", 4
  // blanks and "2915".
  bool granted(int user, int id) {
    data::ScopedTable t(USE(nullptr, "MENUS", "MENUS"));
    EXPECT_TRUE(t->Seek(xb::Value(xb::padr("DEMO", 15) + xb::str(double(user), 8) + xb::str(double(id), 8))));
    return t->FieldGet("CHECK_ID").logical();
  }
  std::filesystem::path lock_file() const { return folder_->path() / "BLOQUEAD.!"; }
  // Binary mode keeps the bytes as written, so a stray line end would show up in the comparison. A
  // missing file reads as an empty string.
  std::string lock_text() const {
    std::ifstream in(lock_file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Load, capture and save on the real menu: every click on an item, left or right, marks it and
// runs nothing; the design goes to the loaded user's rows; closing puts the menu back.
TEST_F(UserProfilesTest, RightsAreDesignedOnTheFramesMenu) {
  log_in("SUPERVISOR");
  int opened = 0;
  // Stands in for the window behind item 2915, so the count tells whether a click on that item ran
  // it.
  const shell::OpenerScope counting("ED_M_ACT", [&](const shell::OpenArgs&) { ++opened; });
  // The whole state words are kept, not just the check marks, so the comparison after closing also
  // covers bits such as greyed or disabled.
  const UINT before_2000 = state(2000), before_2915 = state(2915), before_2152 = state(2152);
  ASSERT_FALSE(checked(2915));
  USUARIOS* w = open();
  ASSERT_TRUE(w);
  // The clerk's design: every id but 2000.
  w->oBrowse0.SatzNr(0);
  // Rows count from 0 in order of login name: AUXILIAR, user 2, comes before SUPERVISOR, user 1.
  ASSERT_EQ(w->selected_user(), 2);
  click(w->hwnd, USUARIOS::kLoadUser);
  // Loading alone already shows the design as check marks on the frame's menu, before any capture
  // starts.
  EXPECT_FALSE(checked(2000));
  EXPECT_TRUE(checked(2915));
  EXPECT_TRUE(checked(2152));
  click(w->hwnd, USUARIOS::kStartCapture);
  EXPECT_TRUE(boxes.empty()) << "a loaded design asks nothing";
  EXPECT_TRUE(frame_->capture);
  // The window is minimised during the capture and has to be restored before the save.
  EXPECT_TRUE(IsIconic(w->hwnd));
  // Left clicks: the menu's commands.
  SendMessageA(frame_->hwnd, WM_COMMAND, MAKEWPARAM(2915, 0), 0);
  // Each click flips the loaded mark: 2915 goes from on to off, 2000 from off to on.
  SendMessageA(frame_->hwnd, WM_COMMAND, MAKEWPARAM(2000, 0), 0);
  // A right click on a highlighted item.
  SendMessageA(frame_->hwnd, WM_MENUSELECT, MAKEWPARAM(2152, MF_STRING), 0);
  // The button message carries no item id, so the item must come from the WM_MENUSELECT sent just
  // before. Without that order there is nothing to flip.
  SendMessageA(frame_->hwnd, WM_RBUTTONDOWN, 0, 0);
  // The right click may take effect later than its message returns, so messages are pumped until
  // the mark is gone, for two seconds at most.
  testsupport::pump_until([&] { return !checked(2152); }, std::chrono::seconds(2));
  EXPECT_FALSE(checked(2915));
  EXPECT_TRUE(checked(2000));
  EXPECT_FALSE(checked(2152));
  EXPECT_EQ(opened, 0) << "a click while capturing ran the item";
  // The one window counted is the user window itself.
  EXPECT_EQ(ui::kept_window_count(), 1u) << "a click while capturing opened a window";

  ShowWindow(w->hwnd, SW_RESTORE);
  // Saving also ends the capture; no separate step is needed.
  click(w->hwnd, USUARIOS::kSaveUser);
  EXPECT_FALSE(frame_->capture);
  EXPECT_TRUE(granted(2, 2000));
  EXPECT_FALSE(granted(2, 2915));
  EXPECT_FALSE(granted(2, 2152));
  // Item 2153 was not clicked, so it keeps the right it had in the loaded design.
  EXPECT_TRUE(granted(2, 2153));
  // The supervisor's rows stay.
  EXPECT_TRUE(granted(1, 2915));

  // Out of capture a click runs the item again.
  SendMessageA(frame_->hwnd, WM_COMMAND, MAKEWPARAM(2915, 0), 0);
  EXPECT_EQ(opened, 1);

  click(w->hwnd, USUARIOS::kOk);
  // The window may go only after the click has returned, so the menu is compared once no kept
  // window is left.
  testsupport::pump_until([&] { return ui::kept_window_count() == 0; }, std::chrono::seconds(2));
  EXPECT_EQ(state(2000), before_2000);
  EXPECT_EQ(state(2915), before_2915);
  EXPECT_EQ(state(2152), before_2152);
  // The frame's own record must be cleared along with the menu marks. Item 2000 was just saved as
  // granted to the clerk, yet it must not stay set for the supervisor's session.
  EXPECT_FALSE(frame_->GET_CHECKS(2000));
  EXPECT_FALSE(frame_->GET_CHECKS(2915));
}

// Covers both replies to the warning, then closes the window in mid-capture without saving.
TEST_F(UserProfilesTest, CaptureWithoutADesignAsksFirstAndClosingEndsIt) {
  log_in("SUPERVISOR");
  USUARIOS* w = open();
  ASSERT_TRUE(w);
  // The reply the next message boxes get; their texts are collected in boxes.
  answer = IDCANCEL;
  click(w->hwnd, USUARIOS::kStartCapture);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "No se ha cargado ningún Diseño previo de Usuario o Perfil.\rPara modificar el Acceso a un Usuario, "
            "debería primero cargar su Diseño.\r\rDesea continuar?");
  EXPECT_FALSE(frame_->capture);
  answer = IDOK;
  click(w->hwnd, USUARIOS::kStartCapture);
  EXPECT_TRUE(frame_->capture);
  // Closing has to switch the capture off, or later clicks on the menu would go on marking items.
  click(w->hwnd, USUARIOS::kOk);
  testsupport::pump_until([&] { return ui::kept_window_count() == 0; }, std::chrono::seconds(2));
  EXPECT_FALSE(frame_->capture);
}

TEST_F(UserProfilesTest, TheLastSupervisorIsNotDeleted) {
  log_in("SUPERVISOR");
  USUARIOS* w = open();
  ASSERT_TRUE(w);
  w->oBrowse0.SatzNr(1);
  ASSERT_EQ(w->selected_user(), 1);
  click(w->hwnd, USUARIOS::kDeleteUser);
  // The question comes first and the refusal only after it was accepted, so both texts are
  // expected in this order.
  ASSERT_EQ(box_texts(), (std::vector<std::string>{"Desea borrar el Usuario?",
                                                   "Debe haber al menos un Usuario Supervisor.\r\n"
                                                   "En vista de que Ud. esta tratando de borrar\r\n"
                                                   "al unico Supervisor presente, NO se permite\r\n"
                                                   "elimiar al usuario."}));
  EXPECT_EQ(user_field("SUPERVISOR", "CODIGO").number(), 1);
  // The recorded boxes add up over a test; without this the next comparison would still hold the
  // two earlier texts.
  boxes.clear();
  w->oBrowse0.SatzNr(0);
  ASSERT_EQ(w->selected_user(), 2);
  click(w->hwnd, USUARIOS::kDeleteUser);
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Desea borrar el Usuario?"});
  // With a supervisor left, the same button asks once and the clerk's row is no longer found.
  data::ScopedTable users(USE(nullptr, "USUARIOS", "USUARIOS"));
  EXPECT_FALSE(users->Seek(xb::Value(user_key("AUXILIAR"))));
}

TEST_F(UserProfilesTest, TheLockFileFollowsTheButtons) {
  log_in("SUPERVISOR");
  struct Case {
    const char* name;
    // Control id and its new mark, applied in this order, so a later click may undo an earlier
    // one.
    std::vector<std::pair<int, bool>> clicks;
    std::optional<std::string> file;  // none: no file
  };
  // The file is 16 characters. The first is 1 for everybody and 0 for all but supervisors;
  // character i after it belongs to box 1010 + i. With everybody, 1013 and 1014 set, positions 0,
  // 3 and 4 are 1, which gives 1001100000000000.
  const Case cases[] = {
      {"everybody out of CxC and Entida", {{1013, true}, {1014, true}, {USUARIOS::kEverybody, true}},
       "1001100000000000"},
      {"all but supervisors, every module", {{USUARIOS::kAllButSupervisors, true}}, "0000000000000000"},
      {"a box unticked rewrites it", {{USUARIOS::kEverybody, true}, {1025, true}, {1025, false}}, "1000000000000000"},
      {"free access deletes it", {{USUARIOS::kEverybody, true}, {USUARIOS::kFree, true}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts without a file, which is why the window must first show free access.
    std::filesystem::remove(lock_file());
    USUARIOS* w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(IsDlgButtonChecked(w->hwnd, USUARIOS::kFree));
    for (const auto& [id, on] : c.clicks) {
      // CheckRadioButton clears the other buttons of the range. tick() sets just its own, so alone
      // it would leave two radio buttons marked.
      if (id >= USUARIOS::kFree && id <= USUARIOS::kEverybody) CheckRadioButton(w->hwnd, USUARIOS::kFree, USUARIOS::kEverybody, id);
      tick(w->hwnd, id, on);
    }
    EXPECT_EQ(std::filesystem::exists(lock_file()), c.file.has_value());
    if (c.file) {
      EXPECT_EQ(lock_text(), *c.file);
    }
    EXPECT_TRUE(boxes.empty());
    // Opened again, the window shows the file.
    ui::close_kept_windows();
    w = open();
    ASSERT_TRUE(w);
    if (c.file) {
      EXPECT_TRUE(IsDlgButtonChecked(w->hwnd, (*c.file)[0] == '1' ? USUARIOS::kEverybody : USUARIOS::kAllButSupervisors));
      // The reverse of the writing: each box must agree with its character, unticked ones
      // included. In the first case only 1013 and 1014 are ticked.
      for (int i = 1; i <= 15; ++i) EXPECT_EQ(IsDlgButtonChecked(w->hwnd, 1010 + i) == BST_CHECKED, (*c.file)[i] == '1') << i;
    }
    ui::close_kept_windows();
  }
}

TEST_F(UserProfilesTest, ALockFileThatCannotBeWrittenIsReportedAndTheOldOneStays) {
  log_in("SUPERVISOR");
  write_lock_file("0100000000000000");
  USUARIOS* w = open();
  ASSERT_TRUE(w);
  {
    // Another program holds the file open, sharing nothing.
    const std::string path = PATH + "BLOQUEAD.!";
    // A share mode of 0 makes other attempts to open the file fail while this handle is open, even
    // from the same process.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CheckRadioButton(w->hwnd, USUARIOS::kFree, USUARIOS::kEverybody, USUARIOS::kEverybody);
    tick(w->hwnd, USUARIOS::kEverybody);
    // Released before the checks below, since lock_text() could not open the file either.
    CloseHandle(held);
  }
  EXPECT_EQ(box_texts(), std::vector<std::string>{"No se pudo crear el archivo BLOQUEAD.!"});
  EXPECT_EQ(lock_text(), "0100000000000000");
  std::error_code ignored;
  // A failed write must leave no half-finished neighbour behind. The error_code overload keeps a
  // file system error from throwing.
  EXPECT_FALSE(std::filesystem::exists(PATH + "BLOQUEAD.!.new", ignored));
}

TEST_F(UserProfilesTest, TheGlobalLockToggles) {
  log_in("SUPERVISOR");
  USUARIOS* w = open();
  ASSERT_TRUE(w);
  EXPECT_FALSE(IsDlgButtonChecked(w->hwnd, USUARIOS::kGlobalLock));
  // The first click locks and the second unlocks. Each round reads the table and the box, so the
  // two cannot drift apart.
  for (const double expected : {1.0, 0.0}) {
    SCOPED_TRACE(expected);
    // click() leaves the box alone, so the mark checked below was set by the window itself.
    click(w->hwnd, USUARIOS::kGlobalLock);
    data::ScopedTable sys(USE(nullptr, "F_SYS"));
    sys->GoTop();
    EXPECT_EQ(data::field_number(sys, "BLOQUEADO"), expected);
    EXPECT_EQ(IsDlgButtonChecked(w->hwnd, USUARIOS::kGlobalLock) == BST_CHECKED, expected == 1);
  }
}

TEST_F(UserProfilesTest, TheUserListPrints) {
  // The company allows 30 days and the clerk 10, so the clerk's line must show 10 while the
  // supervisor's shows 30.
  set_row("NEGOCIOS", "NEGOCIOS", "DEMO", {{"DIAS_CLAVE", xb::Value(30.0)}});
  set_user("AUXILIAR", {{"DIAS_CLAVE", xb::Value(10.0)}, {"BLOQUEADO", xb::Value(1.0)}});
  // Taken before printing, so that the new file can be told from those already there.
  const auto before = testsupport::printed_files();
  {
    prn::PrinterFunction p;
    p.b_cSelPrinter = prn::GETDEFPRINTER();
    ASSERT_TRUE(p.START_DOC("Reporte de Usuarios", false));
    shell::print_user_list(p, "DEMO");
    p.RESETPRINT();
  }
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  // The extracted text is UTF-8, hence the two bytes for the accented letter.
  for (const char* s : {"REPORTE DE USUARIOS", "Fecha Generaci\xC3\xB3n:", "Nombre Usuario", "Ultimo Cambio"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  std::istringstream lines(text);
  std::string clerk, supervisor;
  // Lines are picked by full name. A user missing from the list leaves the string empty, and the
  // pattern below then fails.
  for (std::string l; std::getline(lines, l);) {
    if (l.find("Auxiliar de Bancos") != std::string::npos) clerk = l;
    if (l.find("Supervisor del Sistema") != std::string::npos) supervisor = l;
  }
  // Name, full name, abbreviation, "S" for a supervisor, "A" for an open account, the renewal
  // days (the smaller of the company's and the user's).
  EXPECT_TRUE(std::regex_search(clerk, std::regex("AUXILIAR +Auxiliar de Bancos +AUX +10 ")) ) << clerk;
  EXPECT_TRUE(std::regex_search(supervisor, std::regex("SUPERVISOR +Supervisor del Sistema +SUP +X +X +30 ")))
      << supervisor;
  EXPECT_EQ(text.find("PLAYA"), std::string::npos);
}

// A modal dialog of this thread while it is open.
HWND modal(const char* caption) {
  // #32770 is the window class of standard dialogs. The search covers the whole desktop, so the
  // thread check keeps out a dialog of another process with the same caption. A dialog disabled by
  // a message box on top of it is not returned either, so a script waits until it can be used
  // again.
  HWND h = FindWindowA("#32770", caption);
  return h && IsWindowVisible(h) && IsWindowEnabled(h) && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()
             ? h
             : nullptr;
}

// The edit dialogs as a user fills them: a refused "Aceptar" keeps the dialog with its input,
// an accepted one saves; a profile made and assigned through the buttons; the password rules.
TEST_F(UserProfilesTest, TheEditDialogsSaveThroughTheWindow) {
  log_in("SUPERVISOR");
  USUARIOS* w = open();
  ASSERT_TRUE(w);
  std::vector<std::string> kept_login;  // what the dialog held after a refusal
  {
    // Step 0 fills the dialog with two different passwords and is refused. Step 1 reads the login
    // still in it, corrects the confirmation and is accepted.
    int step = 0;
    ModalScript script([&] {
      HWND dlg = modal("Edición de Usuario");
      if (!dlg) return false;
      if (step == 0) {
        SetDlgItemTextA(dlg, 500, "Cajero Nocturno");
        SetDlgItemTextA(dlg, 501, "CAJERO");
        SetDlgItemTextA(dlg, 504, "CAJ");
        SetDlgItemTextA(dlg, 502, "CAJA01");
        SetDlgItemTextA(dlg, 503, "CAJA02");
      } else {
        char login[32] = {};
        GetDlgItemTextA(dlg, 501, login, sizeof login);
        kept_login.push_back(login);
        SetDlgItemTextA(dlg, 503, "CAJA01");
        CheckDlgButton(dlg, 1002, BST_CHECKED);
      }
      // Raised before IDOK is sent, so a call arriving while that message is still being handled
      // finds the next step.
      ++step;
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return step == 2;
    });
    // The click returns only once the modal dialog has closed, so the script must exist before it.
    click(w->hwnd, USUARIOS::kAddUser);
  }
  EXPECT_EQ(kept_login, std::vector<std::string>{"CAJERO"});
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Clave distinta a Confirmación"});
  // Codes 1 and 2 are taken by the supervisor and the clerk, so the new user gets 3.
  EXPECT_EQ(user_field("CAJERO", "CODIGO").number(), 3);
  EXPECT_EQ(user_field("CAJERO", "PERMISO1").number(), 1);
  EXPECT_EQ(xb::rtrim(user_field("CAJERO", "USUARIO").text()), "Cajero Nocturno");

  // A profile, its design saved from the menu's marks, assigned to the new user. The grid moves
  // to each new profile.
  const auto add_profile = [&](const char* description) {
    // Returning false while the dialog is not there yet keeps the script waiting; true ends it
    // after one entry.
    ModalScript script([&] {
      HWND dlg = modal("Edicion de Perfil");
      if (!dlg) return false;
      SetDlgItemTextA(dlg, 502, description);
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return true;
    });
    click(w->hwnd, USUARIOS::kAddProfile);
  };
  add_profile("Cajeros");
  ASSERT_EQ(w->selected_profile(), 1);
  add_profile("Auditores");
  EXPECT_EQ(w->selected_profile(), 2);
  w->oBrowse1.SatzNr(0);
  // Row 0 is Cajeros with code 1, although Auditores comes first by name: this grid is not in
  // order of description.
  ASSERT_EQ(w->selected_profile(), 1);
  click(w->hwnd, USUARIOS::kClearCapture);
  // With all marks cleared, this one is the whole design. It is set on the frame directly, without
  // a capture.
  frame_->Chequear(2915, true);
  click(w->hwnd, USUARIOS::kSaveProfile);
  w->oBrowse0.SatzNr(1);  // AUXILIAR, CAJERO, SUPERVISOR
  ASSERT_EQ(w->selected_user(), 3);
  boxes.clear();
  click(w->hwnd, USUARIOS::kAssignProfile);
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Se asignará el Perfil Cajeros\r\nal Usuario CAJERO", "Perfil asignado!"}));
  // Assigning copies the profile's rights to the user's own rows: the one marked item is granted
  // and another is not.
  EXPECT_TRUE(granted(3, 2915));
  EXPECT_FALSE(granted(3, 2152));

  // The company's password rules.
  {
    ModalScript script([&] {
      HWND dlg = modal("Parámetros Globales de Claves");
      if (!dlg) return false;
      SetDlgItemTextA(dlg, 501, "45");
      SetDlgItemTextA(dlg, 502, "8");
      SetDlgItemTextA(dlg, 503, "0");
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return true;
    });
    click(w->hwnd, USUARIOS::kPasswordRules);
  }
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  ASSERT_TRUE(companies->Seek(xb::Value(xb::padr("DEMO", 15))));
  EXPECT_EQ(data::field_number(companies, "DIAS_CLAVE"), 45);
  EXPECT_EQ(data::field_number(companies, "SIZE_CLAVE"), 8);
  // Zero is a valid entry and must be stored as such, not refused or replaced.
  EXPECT_EQ(data::field_number(companies, "INTENTOS"), 0);
}

// "Optimizar Archivos" of the window's "Editar" popup packs the users' tables and closes it.
TEST_F(UserProfilesTest, OptimisingPacksTheUsersTablesAndCloses) {
  log_in("SUPERVISOR");
  // Gives the clerk a full set of rows in MENUS, which the deletion then only marks as deleted.
  ASSERT_TRUE(shell::save_design({"MENUS", "DEMO", 2}, std::vector<bool>(shell::kDesignSize, true)));
  ASSERT_TRUE(shell::delete_user("DEMO", 2));
  // No table may stay open from the preparation when the files are packed.
  data::workspace().close_all();
  // LastRec() counts records marked as deleted too, so the number falls only when the file is
  // packed.
  const auto records = [] {
    data::ScopedTable t(USE(nullptr, "MENUS"));
    return t->LastRec();
  };
  const std::uint32_t before = records();
  USUARIOS* w = open();
  ASSERT_TRUE(w);
  // Looked up by name as the popup does it; an unknown name would give an empty action.
  const ui::MenuAction optimise = w->METHOD("OPTIMIZAR");
  ASSERT_TRUE(optimise);
  optimise();
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Desea optimizar los archivos de Usuarios?"});
  testsupport::pump_until([&] { return ui::kept_window_count() == 0; }, std::chrono::seconds(2));
  EXPECT_EQ(ui::kept_window_count(), 0u);
  // The count was taken after the deletion, so these 5001 records were still in the file and went
  // with the pack.
  EXPECT_EQ(records(), before - 5001);
}

// The clerk's own change from the menu: at the company's third miss the account is locked and
// the session ends as a normal exit ends it, with its logout written.
TEST_F(UserProfilesTest, TheOwnChangeEndsTheSessionAtTheLimit) {
  log_in("auxiliar");
  int tries = 0;
  // Enters the same wrong current password each time the dialog is ready and stops after the third
  // try. The new password and its repetition match, so the current one is what fails.
  ModalScript script([&] {
    HWND dlg = FindWindowA("#32770", "Cambio de Clave de Acceso");
    if (!dlg || !IsWindowVisible(dlg) || GetWindowThreadProcessId(dlg, nullptr) != GetCurrentThreadId() ||
        !IsWindowEnabled(dlg))
      return false;
    SetDlgItemTextA(dlg, shell::CH_PASSWD::kCurrent, "MALA99");
    SetDlgItemTextA(dlg, shell::CH_PASSWD::kNew, "NUEVA1");
    SetDlgItemTextA(dlg, shell::CH_PASSWD::kVerify, "NUEVA1");
    SetFocus(GetDlgItem(dlg, IDOK));
    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    return ++tries == 3;
  });
  SendMessageA(frame_->hwnd, WM_COMMAND, shell::kRightOwnPassword, 0);
  EXPECT_EQ(tries, 3);
  const auto said = box_texts();
  ASSERT_FALSE(said.empty());
  // Only the last box is compared; the earlier misses may say something of their own.
  EXPECT_EQ(said.back(), shell::CH_PASSWD::kLockedOut);
  // The session must end exactly once, with exit code 0.
  EXPECT_EQ(frame_->ends, std::vector<int>{0});
  EXPECT_EQ(user_field("AUXILIAR", "BLOQUEADO").number(), 1);
  data::ScopedTable log(USE(nullptr, "LOG_E_S"));
  // The last record belongs to the session just ended, since its login was the latest one written.
  log->GoTo(log->LastRec());
  EXPECT_FALSE(log->FieldGet("FECHA_SAL").date().empty()) << "no logout written";
}

TEST_F(UserProfilesTest, TheOwnChangeIsRefusedToAUserWhoMayNot) {
  struct Case {
    const char* name;
    const char* user;
    std::string box;
  };
  const Case cases[] = {{"unknown", "NADIE", "Usuario desconocido..."},
                        {"without PERMISO1", "AUXILIAR", "No es permitido el Cambio de Clave..."}};
  log_in("SUPERVISOR");
  // The clerk exists but lacks the permission, so the two cases fail for different reasons.
  set_user("AUXILIAR", {{"PERMISO1", xb::Value(0.0)}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    // Built directly, not through the menu, so the user can differ from the one logged in. No
    // script is waiting for a dialog, so the refusal has to come before one opens.
    shell::CH_PASSWD change(*frame_, "DEMO", c.user);
    EXPECT_FALSE(change.Run());
    EXPECT_EQ(box_texts(), std::vector<std::string>{c.box});
  }
}

}  // namespace
