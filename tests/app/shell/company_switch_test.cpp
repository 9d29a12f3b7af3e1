/*
 * Tests the check of name and password made when a user switches company. Most cases call
 * Verif_CHANGE directly on a CHANGE_NEGOCIO object and compare its answer, the message boxes and
 * the clerk's stored lock. The last test runs the real dialog with CHANGE_USER and looks for the
 * message posted to the frame. Failed attempts are counted over more than one dialog, so the cases
 * say for each attempt whether it starts a new one.
 */
#include "app/shell/company_switch.h"

#include <gtest/gtest.h>

#include "app/shell/passwords.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using namespace shelltest;
using CompanySwitchTest = ShellTest;

constexpr const char* kDenied = "Acceso Denegado";
constexpr const char* kLimit = "Se ha excedido el número máximo de Intentos permitidos";
constexpr const char* kLocked = "Ud. tiene temporalmente bloqueado el Acceso al Sistema";

// One attempt of a switch: in a new dialog (a fresh count) or in the dialog before.
struct Attempt {
  const char* name;
  const char* password;
  bool new_dialog;
  shell::LoginCheck expected;
};

TEST_F(CompanySwitchTest, OutcomesFollowTheLogin) {
  struct Case {
    const char* name;
    // Left empty when the case needs no change to the user's row; the loop tests it first, since
    // calling an empty std::function throws.
    std::function<void(ShellTest&)> prepare;
    std::vector<Attempt> attempts;
    std::vector<std::string> boxes;
    double locked;  // AUXILIAR's BLOQUEADO afterwards
  };
  const Case cases[] = {
      {"a name typed in lower case", {}, {{"auxiliar", "CLAVE1", true, shell::LoginCheck::Ok}}, {}, 0},
      {"a wrong password", {}, {{"AUXILIAR", "CLAVE9", true, shell::LoginCheck::Retry}}, {kDenied}, 0},
      {"an unknown name three times only closes the dialog",
       {},
       {{"NADIE", "CLAVE1", true, shell::LoginCheck::Retry},
        {"NADIE", "CLAVE1", false, shell::LoginCheck::Retry},
        {"NADIE", "CLAVE1", false, shell::LoginCheck::End}},
       {kDenied, kDenied, kDenied, kLimit},
       0},
      {"the third wrong password over two dialogs locks the clerk",
       {},
       {{"AUXILIAR", "CLAVE9", true, shell::LoginCheck::Retry},
        {"AUXILIAR", "CLAVE9", false, shell::LoginCheck::Retry},
        {"AUXILIAR", "CLAVE9", true, shell::LoginCheck::End}},
       {kDenied, kDenied, kDenied, kLimit},
       1},
      {"a locked clerk is refused",
       [](ShellTest& t) { t.set_user("AUXILIAR", {{"BLOQUEADO", xb::Value(1.0)}}); },
       {{"AUXILIAR", "CLAVE1", true, shell::LoginCheck::End}},
       {kLocked},
       1},
      {"the password compared in its stored form",
       [](ShellTest& t) {
         // The stored form is made from the password padded to ten characters, here six letters
         // and four blanks. The attempt with "clave1" fails against it, so case matters in the
         // password although the name may be typed in lower case.
         t.set_user("AUXILIAR", {{"PASSWORD", xb::Value(ENCRYPT_STRING("CLAVE1    "))}});
       },
       {{"AUXILIAR", "clave1", true, shell::LoginCheck::Retry}},
       {kDenied},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a new start the lock set by the third wrong password would carry over and turn the
    // next case's answer into End.
    rebuild();
    if (c.prepare) c.prepare(*this);
    std::unique_ptr<shell::CHANGE_NEGOCIO> change;
    for (const Attempt& a : c.attempts) {
      SCOPED_TRACE(std::string(a.name) + " " + a.password);
      // AUXILIAR fails twice in one dialog and once in the next and is still locked, so a new
      // dialog does not clear a clerk's count. NADIE makes all three attempts in the same dialog.
      if (a.new_dialog || !change) change = std::make_unique<shell::CHANGE_NEGOCIO>(nullptr, "DEMO");
      EXPECT_EQ(change->Verif_CHANGE(a.name, a.password), a.expected);
    }
    // The order counts: the third failure shows the denial first and the limit after it, which
    // makes four boxes for three attempts.
    EXPECT_EQ(box_texts(), c.boxes);
    EXPECT_EQ(user_field("AUXILIAR", "BLOQUEADO").number(), c.locked);
  }
}

TEST_F(CompanySwitchTest, SuccessSetsTheUsersGlobalsAndScramblesAPlainPassword) {
  set_user("AUXILIAR", {{"PASSWORD", xb::Value("CLAVE1")}, {"ADASIPA", xb::Value(0.0)}});
  // These values belong to another user, so the checks below show that a successful switch
  // overwrites them.
  XSUPERACCESS = 1;
  XUSER_ABREVIA = "SUP";
  shell::CHANGE_NEGOCIO change(nullptr, "DEMO");
  ASSERT_EQ(change.Verif_CHANGE("AUXILIAR", "CLAVE1"), shell::LoginCheck::Ok);
  EXPECT_EQ(user_field("AUXILIAR", "ADASIPA").number(), 1);
  EXPECT_EQ(user_field("AUXILIAR", "PASSWORD").text(), ENCRYPT_STRING("CLAVE1    "));
  EXPECT_EQ(XSUPERACCESS, 0);
  EXPECT_EQ(XUSER_NUMBER, 2);
  EXPECT_EQ(xb::rtrim(XUSER_ABREVIA), "AUX");
}

// The real dialog, driven as the keyboard does: Enter in the name moves to the password, Enter
// there checks; a success posts 2220 to the frame.
TEST_F(CompanySwitchTest, DialogChecksOnEnterAndTellsTheFrame) {
  ui::MDIFrame frame;
  ui::MDIFrameOptions o;
  o.class_name = "SWITCHTEST";
  ASSERT_TRUE(frame.Init(o));
  struct Case {
    const char* name;
    const char* password;
    bool cancel;
    std::optional<std::string> accepted;
  };
  const Case cases[] = {{"accepted", "CLAVE1", false, "AUXILIAR"},
                        {"cancelled", "CLAVE1", true, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell::CHANGE_NEGOCIO change(frame.hwnd, "DEMO");
    bool focus_moved = false;
    // Set up before CHANGE_USER, which does not return until the dialog closes. The script returns
    // false as long as the dialog is not yet visible.
    ModalScript script([&] {
      HWND dlg = FindWindowA("#32770", "Acceso a Compañía");
      if (!dlg || !IsWindowVisible(dlg)) return false;
      type_into(GetDlgItem(dlg, shell::CHANGE_NEGOCIO::kName), "auxiliar");
      SetFocus(GetDlgItem(dlg, shell::CHANGE_NEGOCIO::kName));
      // IDOK is what Enter sends, and the focus decides its meaning: in the name it moves on, in
      // the password it checks. That is why the focus is set first.
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      focus_moved = GetFocus() == GetDlgItem(dlg, shell::CHANGE_NEGOCIO::kPassword);
      type_into(GetDlgItem(dlg, shell::CHANGE_NEGOCIO::kPassword), c.password);
      SendMessageA(dlg, WM_COMMAND, c.cancel ? IDCANCEL : IDOK, 0);
      return true;
    });
    EXPECT_EQ(change.CHANGE_USER(), c.accepted);
    EXPECT_TRUE(focus_moved);
    MSG m;
    // The filter takes message 2220 alone, and PM_REMOVE takes it off the queue; the frame is
    // shared, so a message left behind would make the cancelled case look accepted.
    EXPECT_EQ(PeekMessageA(&m, frame.hwnd, 2220, 2220, PM_REMOVE) != 0, c.accepted.has_value());
  }
}

}  // namespace
