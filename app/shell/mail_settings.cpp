/*
 * Moves the mail parameters between the first row of DEFMAIL, the session globals and the controls
 * of the settings window. The window opens its table, fills its controls from the row, and then
 * either saves them or tries them out. Saving writes the row and reloads the globals from it,
 * while a test puts the typed values straight into the globals. Field-to-control lists drive both
 * loading and saving, and the password follows a path of its own because it is stored sealed.
 */
#include "app/shell/mail_settings.h"

#include "app/shell/open_windows.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/mail_password.h"
#include "core/data/mail_queue.h"
#include "core/data/see.h"
#include "core/data/session.h"
#include "core/ui/wait.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

struct TextSetting {
  const char* field;
  int id;
};
// A pair added here is both shown and saved, but reaches the session globals only if
// read_mail_settings reads it too. AUTH_PASS is left out on purpose, as a plain copy of its
// control would bypass the sealing.
constexpr TextSetting kTexts[] = {
    {"HOST", EMAIL6::kHost},         {"POP3", EMAIL6::kPop3},           {"USERNAME", EMAIL6::kUser},
    {"USERADDR", EMAIL6::kAddress},  {"CC_CONF1", EMAIL6::kCopy1},      {"CC_CONF2", EMAIL6::kCopy2},
    {"AUTH_USER", EMAIL6::kAuthUser}, {"DESTINO", EMAIL6::kDestination}, {"ID_NAME", EMAIL6::kClientId},
    {"NEGOCIO_H", EMAIL6::kScheduledCompany}, {"CLASE_HOT", EMAIL6::kRoomClass}, {"CLASE_ROT1", EMAIL6::kLabel1},
    {"CLASE_HOT2", EMAIL6::kRoomClass2},      {"CLASE_ROT2", EMAIL6::kLabel2},
};
constexpr TextSetting kNumbers[] = {{"SMTP_PORT", EMAIL6::kSmtpPort}, {"POP3_PORT", EMAIL6::kPop3Port}};
constexpr TextSetting kChecks[] = {{"AUTORIZA", EMAIL6::kAuthenticate}, {"SENDMAIL", EMAIL6::kSendErrors}};

constexpr char kNotSealed[] =
    "La clave del servidor de correo no se puede guardar protegida (máximo 56 caracteres)";

bool has(const dbf::Table& t, const char* field) { return t.field_pos(field) > 0; }

std::string typed(HWND window, int id) { return xb::alltrim(wb::window_text(GetDlgItem(window, id))); }

// Text that does not start with a number counts as 0, so an emptied port box is saved as 0.
int typed_number(HWND window, int id) { return int(xb::val(typed(window, id)).number()); }

std::string stored_password(const TableRef& t) { return xb::alltrim(data::optional_field_text(t->table(), "AUTH_PASS")); }

}  // namespace

void read_mail_settings() {
  data::ScopedTable mail(USE(nullptr, "DEFMAIL", "DEFMAIL"));
  mail->GoTop();
  if (mail->Eof()) return;  // no settings yet: the defaults stay
  const dbf::Table& t = mail->table();
  auto text = [&](const char* field) { return xb::alltrim(data::optional_field_text(t, field)); };
  auto port = [&](const char* field) {
    // A missing field gives no port at all, whereas a field holding 0 gives port 0.
    return has(t, field) ? std::optional<int>(int(data::field_number(t, field))) : std::nullopt;
  };
  XEMAIL_SMTP_PORT = port("SMTP_PORT");
  XEMAIL_POP3_PORT = port("POP3_PORT");
  XEMAILHOST = text("HOST");
  XEMAILNAME = text("USERNAME");
  XEMAILADDR = text("USERADDR");
  XEMAIL_ID = text("ID_NAME");
  XEMAILDEST = text("DESTINO");
  XEMAILSEND = int(data::optional_field_number(t, "SENDMAIL"));
  XEMAILAUTH = int(data::optional_field_number(t, "AUTORIZA"));
  XEMAIL_AU = text("AUTH_USER");
  XEMAIL_AP = data::open_mail_password(text("AUTH_PASS")).value_or("");
}

// Must run before BindControls, which reads the row selected here.
void EMAIL6::ABRIRBASES() {
  DEFMAIL = Use("DEFMAIL", "DEFMAIL");
  DEFMAIL->GoTop();
}

void EMAIL6::BindControls() {
  const dbf::Table& t = DEFMAIL->table();
  for (const TextSetting& s : kTexts) {
    // Drops the blanks that pad a fixed-width field, so that typing at the end of the box
    // continues the text.
    SetDlgItemTextA(hwnd, s.id, xb::rtrim(data::optional_field_text(t, s.field)).c_str());
  }
  for (const TextSetting& s : kNumbers) {
    SetDlgItemTextA(hwnd, s.id, std::to_string(long(data::optional_field_number(t, s.field))).c_str());
  }
  for (const TextSetting& s : kChecks) {
    CheckDlgButton(hwnd, s.id, data::optional_field_number(t, s.field) == 1 ? BST_CHECKED : BST_UNCHECKED);
  }
  // An empty box later means "keep the stored password", both when saving and when testing.
  SetDlgItemTextA(hwnd, kAuthPassword, "");  // never shown
  bind_button(*this, ok_, kOk, &EMAIL6::SAVE_DATOS);
  bind_button(*this, test_, kTest, &EMAIL6::TEST_IT);
}

std::string EMAIL6::password_in_use() const {
  const std::string password = typed(hwnd, kAuthPassword);
  if (!password.empty()) return password;
  DEFMAIL->GoTop();
  return data::open_mail_password(stored_password(DEFMAIL)).value_or("");
}

void EMAIL6::SAVE_DATOS() {
  // After this, Eof can only mean an empty table, which decides below between a new row and a
  // change of the first one.
  DEFMAIL->GoTop();
  // The stored form first: a password that cannot be sealed writes nothing. A password an older
  // program left plain is sealed now.
  std::string password = typed(hwnd, kAuthPassword);
  // Stays empty when nothing was typed and the stored password is already sealed; AUTH_PASS is
  // then not written.
  std::optional<std::string> sealed;
  // If the stored password is empty too, `password` remains empty and the sealing is skipped.
  if (password.empty() && !DEFMAIL->Eof() && !data::is_sealed(stored_password(DEFMAIL))) {
    password = stored_password(DEFMAIL);
  }
  if (!password.empty()) {
    sealed = data::seal_mail_password(password);
    // Wiped before the result is tested, so the failing path clears the plain text as well.
    SecureZeroMemory(password.data(), password.size());
    if (!sealed) {
      MSGBOX(kNotSealed, "Error");
      return;
    }
  }
  {
    data::KeepArea keep(DEFMAIL);
    // Exactly one of the two is filled, and being declared outside the branches it lasts until all
    // fields are written.
    std::optional<data::NewRecord> added;
    std::optional<data::RecordLock> locked;
    if (DEFMAIL->Eof()) {
      added.emplace(DEFMAIL);
      // Only a new row gets the company; an existing one keeps its own.
      DEFMAIL->FieldPut("NEGOCIO", xb::Value(Negocio));
    } else {
      locked.emplace(DEFMAIL);
    }
    const dbf::Table& t = DEFMAIL->table();
    for (const TextSetting& s : kTexts) {
      if (has(t, s.field)) DEFMAIL->FieldPut(s.field, xb::Value(typed(hwnd, s.id)));
    }
    for (const TextSetting& s : kNumbers) {
      if (has(t, s.field)) DEFMAIL->FieldPut(s.field, xb::Value(double(typed_number(hwnd, s.id))));
    }
    for (const TextSetting& s : kChecks) {
      if (has(t, s.field)) DEFMAIL->FieldPut(s.field, xb::Value(IsDlgButtonChecked(hwnd, s.id) == BST_CHECKED ? 1.0 : 0.0));
    }
    if (sealed && has(t, "AUTH_PASS")) DEFMAIL->FieldPut("AUTH_PASS", xb::Value(*sealed));
  }
  // Comes after the block, when the lock or the new record has been released, so the globals are
  // read from the finished row. This also replaces values left there by a test.
  read_mail_settings();
  TERMINAR();
}

// The mail routines take their parameters from the session globals, so the typed values are placed
// there first; they remain until read_mail_settings runs again.
void EMAIL6::TEST_IT() {
  std::string error;
  int result = 0;
  const std::string destination = typed(hwnd, kDestination);
  {
    // The wait window lives only in this block, so it is gone before the result message appears.
    ui::WAIT wait;
    wait.NEW();
    wait.PUT_TEXT("Programando Parámetros...");
    XEMAILAUTH = IsDlgButtonChecked(hwnd, kAuthenticate) == BST_CHECKED ? 1 : 0;
    XEMAIL_AU = typed(hwnd, kAuthUser);
    XEMAIL_AP = password_in_use();
    XEMAIL_ID = typed(hwnd, kClientId);
    XEMAILHOST = typed(hwnd, kHost);
    XEMAILNAME = typed(hwnd, kUser);
    XEMAILADDR = typed(hwnd, kAddress);
    XEMAILDEST = destination;
    XEMAIL_SMTP_PORT = typed_number(hwnd, kSmtpPort);
    XEMAIL_POP3_PORT = typed_number(hwnd, kPop3Port);
    wait.PUT_TEXT("Conectando a: " + destination);
    result = CONNECTSEE(true, true);
    // A negative result means failure; nothing is sent without a connection, and the same variable
    // then carries the outcome of the sending.
    if (result >= 0) {
      wait.PUT_TEXT("Enviando email a: " + destination);
      result = SENDMAILKORVANEL(destination, "", "", kTestSubject, kTestBody, "", "", "", "");
    }
    // Fetched before disconnecting, so that closing the connection cannot replace the error to be
    // shown.
    error = data::last_mail_error();
    DISCONNECTSEE();
  }
  if (result >= 0) {
    MSGBOX("El servidor aceptó el mail de prueba para: " + destination, "Informe");
  } else {
    MSGBOX("El servidor no aceptó el mail de prueba:\r" + error, "Error");
  }
}

EMAIL6* open_EMAIL6(const std::string& company) {
  // The company becomes Negocio, which SAVE_DATOS writes into a newly added row.
  return ui::open_kept_window<EMAIL6>("F_MAIL", {}, company);
}

}  // namespace shell
