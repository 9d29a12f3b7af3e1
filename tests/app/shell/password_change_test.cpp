/*
 * Checks how passwords expire and how they are changed, both by calling Save directly and by
 * driving the real dialogs through ModalScript. Each route ends in the same places: the message
 * boxes shown, the user's stored PASSWORD and BLOQUEADO fields, and the ADASIPA log. Table-driven
 * tests call rebuild before each case, since a saved password, a lock or a log row would change
 * the next result. The last test runs the administration's user edit and the user's own change
 * through one table to hold them to common rules.
 */
#include "app/shell/password_change.h"

#include "app/shell/login.h"
#include "app/shell/passwords.h"
#include "app/shell/user_accounts.h"
#include "core/data/fields.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shelltest::ModalScript;
using shelltest::ShellTest;

class PasswordChangeTest : public ShellTest {
 public:
  // The session of the clerk AUXILIAR (user 2), password CLAVE1 changed `age` days ago.
  void as_clerk(int age) {
    // Sets the session globals directly, without a login. The change date goes both into
    // XFECHA_CLAVE and into the user's row, so the two agree whichever is consulted.
    XUSER_NUMBER = 2;
    XU_COMP = "DEMO           ";
    XUSER_ABREVIA = "AUX ";
    XFECHA_CLAVE = xb::add_days(xb::today(), -age);
    set_user("AUXILIAR", {{"F_CLAVE", xb::Value(XFECHA_CLAVE)}});
  }
};

TEST_F(PasswordChangeTest, AgeingForcesTheChange) {
  struct Case {
    const char* name;
    int company_days, user_days, age;
    bool expired;
  };
  // A limit of 0 means none, and the smaller non-zero one counts. The age must exceed it: with 30
  // days, 31 is expired and 30 is not; with 30 and 10, the limit is 10 and 11 is expired.
  const Case cases[] = {
      {"company 30, user 0, 31 days old", 30, 0, 31, true},
      {"company 30, user 0, 30 days old", 30, 0, 30, false},
      {"the smaller of both", 30, 10, 11, true},
      {"user only", 0, 10, 11, true},
      {"no limit", 0, 0, 400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    as_clerk(c.age);
    set_row("NEGOCIOS", "NEGOCIOS", "DEMO", {{"DIAS_CLAVE", xb::Value(double(c.company_days))}});
    set_user("AUXILIAR", {{"DIAS_CLAVE", xb::Value(double(c.user_days))}});
    EXPECT_EQ(shell::password_expired("DEMO", xb::today()), c.expired);
  }
}

TEST_F(PasswordChangeTest, SaveChecksTheThreeTexts) {
  struct Case {
    const char* name;
    const char* current;
    const char* fresh;
    const char* verify;
    int result;
    std::string box;
    // Default for the refused cases: the old password must still be there, padded to ten
    // characters.
    const char* stored = "CLAVE1    ";  // the password stored afterwards
  };
  // Each refused row has one thing wrong. "NUEVA" is one short of six characters, and the two rows
  // differing in case show that neither the current password nor the confirmation is folded to
  // upper case.
  const Case cases[] = {
      {"too short", "CLAVE1", "NUEVA", "NUEVA", 0, "La Clave Nueva debe tener al menos 6 dígitos"},
      {"wrong current", "CLAVE9", "NUEVA1", "NUEVA1", 0,
       "La Clave de Acceso Actual no coincide con la verificación"},
      {"the current in another case", "clave1", "NUEVA1", "NUEVA1", 0,
       "La Clave de Acceso Actual no coincide con la verificación"},
      {"verification differs", "CLAVE1", "NUEVA1", "NUEVA2", 0,
       "La Clave de Acceso Nueva no coincide con la verificación"},
      {"verification in another case", "CLAVE1", "nueva1", "NUEVA1", 0,
       "La Clave de Acceso Nueva no coincide con la verificación"},
      {"same as the current", "CLAVE1", "CLAVE1", "CLAVE1", 0,
       "La Clave de Acceso Nueva no puede ser igual a la actual"},
      {"a password the stored form would cut", "CLAVE1", "ABCDEFGHI*", "ABCDEFGHI*", 0,
       "La Clave de Acceso no puede contener el carácter \"*\" en la posición 10"},
      {"saved", "CLAVE1", "NUEVA1", "NUEVA1", 1, "La Clave fue actualizada con Éxito", "NUEVA1    "},
      {"saved as typed", "CLAVE1", "Nueva1", "Nueva1", 1, "La Clave fue actualizada con Éxito", "Nueva1    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    as_clerk(40);
    shell::ACT_CLAVE change("DEMO");
    EXPECT_EQ(change.Save(c.current, c.fresh, c.verify), c.result);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front().text, c.box);
    const std::string stored = user_field("AUXILIAR", "PASSWORD").text();
    // Compared in stored form, so the expected text is padded to ten and encrypted instead of
    // decrypting the field.
    EXPECT_EQ(stored, ENCRYPT_STRING(c.stored));
    data::ScopedTable log(USE(nullptr, "ADASIPA"));
    // A refused change leaves the log empty; a saved one adds exactly one row.
    EXPECT_EQ(log->LastRec(), c.result == 1 ? 1u : 0u);
    if (c.result == 1) {
      log->GoTo(1);
      // Logged without the passwords.
      EXPECT_EQ(xb::alltrim(data::field_text(log, "P1")), "");
      EXPECT_EQ(xb::alltrim(data::field_text(log, "P2")), "");
      EXPECT_EQ(user_field("AUXILIAR", "F_CLAVE").date(), xb::today());
      // The 40-day-old password has been replaced, so its age counts from today.
      EXPECT_FALSE(shell::password_expired("DEMO", xb::today()));
    }
  }
}

TEST_F(PasswordChangeTest, AnExpiredPasswordAtLoginOpensTheChangeAndCancelEndsWithLogout) {
  // A limit of 30 days against a password 31 days old: one day past, just enough to expire.
  set_row("NEGOCIOS", "NEGOCIOS", "DEMO", {{"DIAS_CLAVE", xb::Value(30.0)}});
  set_user("AUXILIAR", {{"F_CLAVE", xb::Value(xb::add_days(xb::today(), -31))}});
  bool change_opened = false;
  // Kept on the heap so that it can be destroyed before the message queue is drained at the end.
  auto frame = std::make_unique<shelltest::TestFrame>();
  frame->ini_file = ini_;
  // One script serves two dialogs in turn: it fills in the login and returns false to stay active,
  // then waits for the password change and cancels it.
  ModalScript script([&] {
    if (HWND dlg = shelltest::find_login_dialog()) {
      SetDlgItemTextA(dlg, 500, "AUXILIAR");
      SetDlgItemTextA(dlg, 501, "CLAVE1");
      SetFocus(GetDlgItem(dlg, 501));
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return false;
    }
    HWND change = FindWindowA("#32770", "Cambio de Clave de Acceso");
    // FindWindow searches the whole desktop, so a dialog of the same title from another thread or
    // process must be ruled out.
    if (!change || GetWindowThreadProcessId(change, nullptr) != GetCurrentThreadId()) return false;
    change_opened = true;
    SendMessageA(change, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_FALSE(frame->Init());
  EXPECT_TRUE(change_opened);
  // Cancelling ends the session once, with code 0.
  EXPECT_EQ(frame->ends, std::vector<int>{0});
  data::ScopedTable log(USE(nullptr, "LOG_E_S"));
  ASSERT_EQ(log->LastRec(), 1u);
  log->GoTo(1);
  // The exit date is filled in, so the login row does not look like a session still open.
  EXPECT_FALSE(log->FieldGet("FECHA_SAL").date().empty());
  log.close();
  frame.reset();
  MSG m;
  // A WM_QUIT left in the thread's queue would end the message loop of a later test.
  while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// The misses are still counted without the table: with one change object, the first two return 0
// and the third returns -1 and locks the user.
TEST_F(PasswordChangeTest, WithoutTheTableOfFailedLoginsTheLimitStillHolds) {
  as_clerk(40);
  drop_failed_logins_table();
  shell::ACT_CLAVE change("DEMO");
  EXPECT_EQ(change.Save("MALA", "NUEVA1", "NUEVA1"), 0);
  EXPECT_EQ(change.Save("MALA", "NUEVA1", "NUEVA1"), 0);
  EXPECT_EQ(change.Save("MALA", "NUEVA1", "NUEVA1"), -1);
  EXPECT_EQ(boxes.back().text, "Se ha excedido el número máximo de Intentos permitidos");
  EXPECT_EQ(user_field("AUXILIAR", "BLOQUEADO").number(), 1);
}

// The three fields keep what is typed, case included, and the new password is stored so; the
// login then takes it exactly as typed.
TEST_F(PasswordChangeTest, TheDialogTakesThePasswordsAsTyped) {
  as_clerk(40);
  std::vector<std::string> held;
  ModalScript script([&] {
    HWND dlg = FindWindowA("#32770", "Cambio de Clave de Acceso");
    if (!dlg || !IsWindowVisible(dlg) || GetWindowThreadProcessId(dlg, nullptr) != GetCurrentThreadId())
      return false;
    // held doubles as the progress flag: it is empty until the fields have been typed. Finding the
    // dialog again after that means Save refused, and cancelling keeps the test from hanging.
    if (!held.empty()) {  // refused: the dialog stays, and is cancelled
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return true;
    }
    // type_into returns what the field holds after typing, which is how a field that forced upper
    // case would be noticed.
    held.push_back(shelltest::type_into(GetDlgItem(dlg, shell::ACT_CLAVE::kCurrent), "CLAVE1"));
    held.push_back(shelltest::type_into(GetDlgItem(dlg, shell::ACT_CLAVE::kNew), "Nueva1"));
    held.push_back(shelltest::type_into(GetDlgItem(dlg, shell::ACT_CLAVE::kVerify), "Nueva1"));
    SetFocus(GetDlgItem(dlg, IDOK));
    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    return false;
  });
  shell::ACT_CLAVE change("DEMO");
  EXPECT_EQ(change.Run(), 1);
  EXPECT_EQ(held, (std::vector<std::string>{"CLAVE1", "Nueva1", "Nueva1"}));
  EXPECT_EQ(user_field("AUXILIAR", "PASSWORD").text(), ENCRYPT_STRING("Nueva1    "));
  shell::UserLogin login;
  login.ini_file = ini_;
  // The same letters in upper case are refused, so the comparison at login respects case.
  EXPECT_EQ(login.Verificar("DEMO", "AUXILIAR", "NUEVA1"), shell::LoginCheck::Retry);
  EXPECT_EQ(login.Verificar("DEMO", "AUXILIAR", "Nueva1"), shell::LoginCheck::Ok);
}

}  // namespace

namespace {

// The rules every password writer applies, through the user edit of the administration and
// through the user's own change: the length, the confirmation, the same password, a password
// the stored form would cut, the attempt limit, and the log row each change leaves.
class PasswordChangeRulesTest : public ShellTest {};

// Runs the same faults through save_user and through CH_PASSWD::Save and compares box, stored
// password, lock and log row. The wording may differ between the two routes, but the outcome may
// not.
TEST_F(PasswordChangeRulesTest, TheUserEditAndTheOwnChangeFollowOneSetOfRules) {
  enum class Via { Edit, Own };
  struct Case {
    const char* name;
    Via via;
    int intentos;
    int attempts;  // times "Aceptar" is pressed
    const char* current;  // the own change only
    const char* fresh;
    const char* verify;
    int user_minimum;  // SIZE_CLAVE of the user edit's form
    std::string first_box;
    bool saved;
    int origin;  // of the one log row; -1 none
    bool locked;
    const char* stored = "CLAVE1    ";
  };
  const std::string lossy = "La Clave de Acceso no puede contener el carácter \"*\" en la posición 10";
  // The minimum is the larger of the company's and the user's: "ABCDEF1" has seven characters,
  // enough for 6 but refused when the user's minimum is 8, while a user minimum of 0 leaves 6. In
  // the edit, an empty or unchanged password counts as saved without a log row; in the own change,
  // an unchanged one is refused.
  const Case cases[] = {
      {"edit: shorter than the company's minimum", Via::Edit, 3, 1, "", "ABC12", "ABC12", 0,
       "La Clave debe tener al menos 6 dígitos", false, -1, false},
      {"edit: the user's minimum above the company's", Via::Edit, 3, 1, "", "ABCDEF1", "ABCDEF1", 8,
       "La Clave debe tener al menos 8 dígitos", false, -1, false},
      {"edit: confirmation differs", Via::Edit, 3, 1, "", "NUEVA1", "NUEVA2", 0, "Clave distinta a Confirmación",
       false, -1, false},
      {"edit: a password the stored form would cut", Via::Edit, 3, 1, "", "ABCDEFGHI*", "ABCDEFGHI*", 0, lossy,
       false, -1, false},
      {"edit: no password typed keeps it and logs nothing", Via::Edit, 3, 1, "", "", "", 0, "", true, -1, false},
      {"edit: the same password again logs nothing", Via::Edit, 3, 1, "", "CLAVE1", "CLAVE1", 0, "", true, -1,
       false},
      {"edit: a new password, logged from the administration", Via::Edit, 3, 1, "", "NUEVA1", "NUEVA1", 0, "", true,
       3, false, "NUEVA1    "},
      {"own: shorter than the minimum", Via::Own, 3, 1, "CLAVE1", "NUEVA", "NUEVA", 0,
       "La Clave Nueva debe tener al menos 6 dígitos", false, -1, false},
      {"own: verification differs", Via::Own, 3, 1, "CLAVE1", "NUEVA1", "NUEVA2", 0,
       "La Clave de Acceso Nueva no coincide con la verificación", false, -1, false},
      {"own: the same password", Via::Own, 3, 1, "CLAVE1", "CLAVE1", "CLAVE1", 0,
       "La Clave de Acceso Nueva no puede ser igual a la actual", false, -1, false},
      {"own: a password the stored form would cut", Via::Own, 3, 1, "CLAVE1", "ABCDEFGHI*", "ABCDEFGHI*", 0, lossy,
       false, -1, false},
      {"own: INTENTOS 0 never locks", Via::Own, 0, 5, "MALA99", "NUEVA1", "NUEVA1", 0,
       "La Clave de Acceso Actual no coincide con la verificación", false, -1, false},
      {"own: INTENTOS 3, the third miss locks", Via::Own, 3, 3, "MALA99", "NUEVA1", "NUEVA1", 0,
       "La Clave de Acceso Actual no coincide con la verificación", false, -1, true},
      {"own: saved, logged as the own change", Via::Own, 3, 1, "CLAVE1", "NUEVA1", "NUEVA1", 0,
       "La Clave fue actualizada con Éxito", true, 2, false, "NUEVA1    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    // Must follow rebuild, which would otherwise discard the limit.
    set_row("NEGOCIOS", "NEGOCIOS", "DEMO", {{"INTENTOS", xb::Value(double(c.intentos))}});
    XU_COMP = "DEMO           ";
    XUSER_ABREVIA = "SUP ";
    // Created anew for each case, so its ends list starts empty.
    shelltest::TestFrame frame;
    bool saved = false;
    if (c.via == Via::Edit) {
      // The supervisor's session edits the clerk.
      XUSER_NUMBER = 1;
      shell::UserForm form{.full_name = "Auxiliar de Bancos", .login = "AUXILIAR", .abbreviation = "AUX",
                           .password = c.fresh, .confirmation = c.verify, .min_length = c.user_minimum,
                           .may_change = true};
      // save_user signals success by returning a value; user 2 is the clerk being edited.
      saved = shell::save_user(nullptr, "DEMO", 2, form).has_value();
    } else {
      XUSER_NUMBER = 2;
      shell::CH_PASSWD change(frame, "DEMO", "AUXILIAR");
      // All attempts go to the same object, and saved keeps the last result. With INTENTOS 0 five
      // misses lock nothing; with 3 the third one does.
      for (int i = 0; i < c.attempts; ++i) saved = change.Save(c.current, c.fresh, c.verify) == 1;
    }
    EXPECT_EQ(saved, c.saved);
    if (c.first_box.empty()) {
      EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    } else {
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.front().text, c.first_box);
    }
    const auto said = box_texts();
    // The limit message appears exactly once when the user is locked. It is counted over all boxes
    // because the first box shown is still the one for the wrong password.
    EXPECT_EQ(std::count(said.begin(), said.end(), "Se ha excedido el número máximo de Intentos permitidos"),
              c.locked ? 1 : 0);
    EXPECT_EQ(user_field("AUXILIAR", "BLOQUEADO").number(), c.locked ? 1 : 0);
    EXPECT_EQ(user_field("AUXILIAR", "PASSWORD").text(), ENCRYPT_STRING(c.stored));
    // A clerk who ran out of attempts leaves the session through the frame's normal exit.
    EXPECT_EQ(frame.ends, c.locked ? std::vector<int>{0} : std::vector<int>{});
    data::ScopedTable log(USE(nullptr, "ADASIPA"));
    ASSERT_EQ(log->LastRec(), c.origin < 0 ? 0u : 1u);
    if (c.origin >= 0) {
      log->GoTo(1);
      // ORIGEN tells the two routes apart: 3 for the administration's edit, 2 for the user's own
      // change.
      EXPECT_EQ(data::field_number(log, "ORIGEN"), c.origin);
      EXPECT_EQ(xb::rtrim(data::field_text(log, "NOMBRE")), "AUXILIAR");
      // USUARIO takes the session's abbreviation, set to "SUP " above for both routes, while
      // NOMBRE names the user whose password changed.
      EXPECT_EQ(xb::rtrim(data::field_text(log, "USUARIO")), "SUP");
      EXPECT_EQ(xb::alltrim(data::field_text(log, "P1")), "");
      EXPECT_EQ(xb::alltrim(data::field_text(log, "P2")), "");
    }
  }
}

}  // namespace
