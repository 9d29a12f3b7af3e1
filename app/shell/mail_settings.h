#pragma once
// The installation's mail settings (table DEFMAIL, its first row): read into the session's mail
// globals when the frame starts and after they are saved, and edited in "Parámetros Globales
// Mail-Server", which can also send a test mail with the values typed. The SMTP password is kept
// sealed (core/data/mail_password.h) and never shown.

#include <optional>
#include <string>

#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace shell {

// DEFMAIL's first row into the mail globals, each only when the table has its field (otherwise
// ports none, texts "", switches 0); texts trimmed, the password opened from its stored form
// ("" when it cannot be). An empty table leaves the globals as they are.
void read_mail_settings();

class EMAIL6 : public ui::WDIAG {
 public:
  enum Control : int {
    kHost = 501, kPop3 = 502, kUser = 503, kAddress = 504, kDestination = 505, kClientId = 506,
    kScheduledCompany = 507, kRoomClass = 508, kRoomClass2 = 509, kLabel1 = 510, kLabel2 = 511,
    kAuthUser = 512, kAuthPassword = 513, kCopy1 = 514, kCopy2 = 515, kSmtpPort = 517, kPop3Port = 518,
    kSendErrors = 1001, kAuthenticate = 1002, kOk = 1, kTest = 201,
  };
  static constexpr char kTestSubject[] = "Confirmacion de Configuracion SMTP";
  static constexpr char kTestBody[] =
      "Si le llegó este mail, tiene correctamente definido los parámetros de envío de mails (SMTP)";

  explicit EMAIL6(std::string company) : Negocio(std::move(company)) {}

  void ABRIRBASES() override;
  void BindControls() override;
  // "OK": writes the row (the password only when one was typed), reloads the globals, closes.
  void SAVE_DATOS();
  // "Test": the typed values into the globals, without saving, and a test mail to the error
  // recipient; says whether the server took it, or what it answered.
  void TEST_IT();

  TableRef DEFMAIL;
  std::string Negocio;

 private:
  // The password to use: the one typed, else the stored one opened.
  std::string password_in_use() const;
  std::optional<ui::WPushButton> ok_, test_;
};

// The window as the menu opens it for the company (a child of the frame); null when not built.
EMAIL6* open_EMAIL6(const std::string& company);

}  // namespace shell
