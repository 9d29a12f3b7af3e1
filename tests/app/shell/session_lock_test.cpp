/*
 * Checks who may resume a locked session and what a wrong attempt leads to. Some tests call
 * Verif_Session on a logged-in frame and compare its outcome, the boxes shown and the user's
 * stored row. Others send the frame its lock message and drive the real dialog with a ModalScript,
 * which has to exist before the message is sent, since the send returns only after the dialog has
 * closed. The frame notes a program end in `ends` instead of ending the test.
 */
#include "app/shell/principal.h"

#include "app/shell/passwords.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shell::LoginCheck;
using shelltest::ModalScript;

class SessionLockTest : public shelltest::FrameTest {};

// One call of Verif_Session and its expected result. The attempts of a case run on the same frame,
// so failures add up.
struct Attempt {
  const char* name;
  const char* password;
  LoginCheck outcome;
};

TEST_F(SessionLockTest, OnlyTheSessionsOwnUnlockedUserGoesOn) {
  struct Case {
    const char* name;
    bool lock_account;  // a supervisor locked the account while the session ran
    std::vector<Attempt> attempts;
    std::vector<std::string> boxes;
  };
  // The name may be typed in any case, the password may not. The supervisor's own valid password
  // is refused as well, because the session belongs to AUXILIAR. The third wrong password shows
  // two boxes, the refusal and the limit, which makes four for that case.
  const Case cases[] = {
      {"the session's user", false, {{"auxiliar", "CLAVE1", LoginCheck::Ok}}, {}},
      {"the password in another case", false, {{"AUXILIAR", "clave1", LoginCheck::Retry}},
       {"Acceso Denegado"}},
      {"another user's right password", false, {{"SUPERVISOR", "CLAVE1", LoginCheck::Retry}},
       {"Acceso Denegado"}},
      {"a locked account", true, {{"AUXILIAR", "CLAVE1", LoginCheck::End}},
       {"Ud. tiene temporalmente bloqueado el Acceso al Sistema"}},
      {"the limit locks the clerk", false,
       {{"AUXILIAR", "MALA", LoginCheck::Retry}, {"AUXILIAR", "MALA", LoginCheck::Retry},
        {"AUXILIAR", "MALA", LoginCheck::End}},
       {"Acceso Denegado", "Acceso Denegado", "Acceso Denegado",
        "Se ha excedido el número máximo de Intentos permitidos"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case can leave the account locked in USUARIOS, so each one starts from a new company. This
    // comes before log_in, which hands the new ini path to the frame.
    rebuild();
    log_in("AUXILIAR");
    // Set after the login, so the case passes only if the check reads the stored row again.
    if (c.lock_account) set_user("AUXILIAR", {{"BLOQUEADO", xb::Value(1.0)}});
    for (const auto& a : c.attempts) {
      SCOPED_TRACE(std::string(a.name) + "/" + a.password);
      EXPECT_EQ(frame_->Verif_Session(a.name, a.password), a.outcome);
    }
    // log_in empties the list at its end, so these are the boxes of the attempts alone.
    EXPECT_EQ(box_texts(), c.boxes);
  }
}

TEST_F(SessionLockTest, TheLockDialogOpensOnItsMessageAndContinues) {
  log_in("AUXILIAR");
  std::string shown_name;
  int in_lock = -1;
  ModalScript script([&] {
    HWND dlg = FindWindowA("#32770", "SESSION BLOQUEADA");
    // The caption alone could match a window of another program, hence the thread check. Returning
    // false means the dialog isn't there yet and the script is to try again.
    if (!dlg || GetWindowThreadProcessId(dlg, nullptr) != GetCurrentThreadId()) return false;
    char name[64] = {};
    GetDlgItemTextA(dlg, 500, name, sizeof name);
    shown_name = name;
    // Read while the dialog is open: the flag must be 1 now and back at 0 once the session goes
    // on.
    in_lock = XAPP_IN_MESSAGETIME;
    SetDlgItemTextA(dlg, 501, "CLAVE1");
    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    return true;
  });
  SendMessageA(frame_->hwnd, shell::Principal::kMsgLockSession, 0, 0);
  EXPECT_EQ(shown_name, "AUXILIAR");
  EXPECT_EQ(in_lock, 1);
  EXPECT_EQ(XAPP_IN_MESSAGETIME, 0);
  EXPECT_TRUE(frame_->ends.empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SessionLockTest, WithoutTheTableOfFailedLoginsTheLimitStillLocksTheClerk) {
  log_in("AUXILIAR");
  // Done after the login, so the frame loses the table while it is running. The count of failures
  // must then come from somewhere other than INT_LOG.
  drop_failed_logins_table();
  EXPECT_EQ(frame_->Verif_Session("AUXILIAR", "MALA"), LoginCheck::Retry);
  EXPECT_EQ(frame_->Verif_Session("AUXILIAR", "MALA"), LoginCheck::Retry);
  EXPECT_EQ(frame_->Verif_Session("AUXILIAR", "MALA"), LoginCheck::End);
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Acceso Denegado", "Acceso Denegado", "Acceso Denegado",
                                                   "Se ha excedido el número máximo de Intentos permitidos"}));
  // The lock is written to the user's row, so it outlasts this session.
  EXPECT_EQ(user_field("AUXILIAR", "BLOQUEADO").number(), 1);
}

TEST_F(SessionLockTest, AnUnlockScramblesAPlainStoredPassword) {
  log_in("AUXILIAR");
  // ADASIPA 0 goes with a password stored as plain text; the successful unlock scrambles it and
  // sets the flag to 1.
  set_user("AUXILIAR", {{"PASSWORD", xb::Value("CLAVE1")}, {"ADASIPA", xb::Value(0.0)}});
  EXPECT_EQ(frame_->Verif_Session("AUXILIAR", "CLAVE1"), LoginCheck::Ok);
  EXPECT_EQ(user_field("AUXILIAR", "ADASIPA").number(), 1);
  // The password is scrambled with its padding, 10 characters in all, so the expected value must
  // be padded the same way.
  EXPECT_EQ(user_field("AUXILIAR", "PASSWORD").text(), ENCRYPT_STRING("CLAVE1    "));
  // And the owner still gets in.
  EXPECT_EQ(frame_->Verif_Session("AUXILIAR", "CLAVE1"), LoginCheck::Ok);
}

// What is typed in the lock's password field is checked as typed, as at the login: a user who
// logged in with the stored case is not locked out at the idle lock, and another case fails
// in both.
TEST_F(SessionLockTest, ThePasswordTypedInTheLockIsCheckedAsTyped) {
  const struct {
    const char* typed;
    bool unlocks;
  } cases[] = {{"clave1", false}, {"CLAVE1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // No rebuild is needed between these cases: the single refusal stays below the limit of three
    // and locks nobody.
    log_in("AUXILIAR");
    std::string held;
    int attempts = 0;
    ModalScript script([&] {
      HWND dlg = FindWindowA("#32770", "SESSION BLOQUEADA");
      // Waits until the dialog is visible as well, because the text is typed into the field rather
      // than set.
      if (!dlg || !IsWindowVisible(dlg) || GetWindowThreadProcessId(dlg, nullptr) != GetCurrentThreadId())
        return false;
      // First what the case types, then (when refused) the password as stored.
      const std::string typed = attempts == 0 ? c.typed : "CLAVE1";
      const std::string got = shelltest::type_into(GetDlgItem(dlg, 501), typed);
      // What the field held after the first typing, to show that it doesn't change the case of the
      // letters.
      if (attempts == 0) held = got;
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      ++attempts;
      // A refused password leaves the dialog open, so the script asks to run again until the
      // window is gone. For "clave1" that takes two rounds, for "CLAVE1" one.
      return !IsWindow(dlg);
    });
    SendMessageA(frame_->hwnd, shell::Principal::kMsgLockSession, 0, 0);
    EXPECT_EQ(held, c.typed);
    EXPECT_EQ(attempts, c.unlocks ? 1 : 2);
    EXPECT_EQ(box_texts(), c.unlocks ? std::vector<std::string>{} : std::vector<std::string>{"Acceso Denegado"});
    EXPECT_TRUE(frame_->ends.empty());
  }
}

}  // namespace
