#pragma once
// Outgoing mail: notifications queued in E_MSGS for the suite's mail program (their HTML body
// built from the template "HTML\NOTIFICA.HTM" into "MAIL\SEND\"), and the direct sending of a
// queued row through the mail library when that program shows no heartbeat.
//
// File names taken from a row (body, pictures, attachments) are bare names, and each must
// resolve (links and ".." followed) inside the folder it belongs to; anything else is refused.
// An attachment folder named by a row must resolve into this program's own "MAIL\" or "TEMP\"
// folders, so that a row of the shared queue cannot mail the tables away. After a send only what this program
// recorded as made for that mail when it queued it is deleted: its body file, and the
// attachments it was asked to delete; whatever else a row names stays.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xbase/value.h"

namespace data {

// What one notification says.
struct Notification {
  std::string company;
  std::string company_name;
  std::string recipient;
  std::string subject;
  std::string user_text;
  std::array<std::string, 6> texts;
  std::array<std::string, 6> titles;
  std::string attachments;        // comma-separated bare file names
  std::string attachment_folder;  // "" = the "HTML\" folder
  int delete_attachments = 1;     // 1 = delete them after sending
  std::string detail;
};

// What one rule mail says (the suite's rule notices; a caller-given template).
struct RuleMail {
  std::string company;
  std::string company_name;
  std::string recipient;
  std::string subject;
  std::string user_text;
  std::array<std::string, 2> titles;
  std::array<std::string, 2> labels;
  std::string template_name;               // bare file name in the "HTML\" folder
  std::string embedded = "NOTIFICA.JPG";   // picture in the "HTML\" folder
  std::string cc1, cc2;                    // copy addresses ("" none)
  std::string reservation_code;            // COD_RES
  int reservation_kind = 0;                // CR_TIPO
};

// The clock of body-file names (seconds since midnight); tests fix it. Empty restores the
// workstation clock.
void set_mail_name_clock(std::function<double()> clock);

// Creates a new empty file in the folder named "T" + the time of day in hundredths of a second
// (7 digits) + extension, taking the next hundredth while a name is taken; created exclusively,
// so that two programs never share one. Its name, or "" when none could be made.
std::string create_numbered_file(const std::string& folder, const std::string& extension);

// Whether a name from a queue row is a bare file name: not empty, no folder, drive or "..".
bool bare_file_name(std::string_view name);

// The text of the last failed direct send (the server's reply or the reason), for ERR_TEXT.
const std::string& last_mail_error();

// Sends the queued row of E_MSGS now (the callers' sequence when the mail program is silent):
// marks it sent (ENVIADO, F_ENVIO, H_ENVIO) only when the server accepted it, else counts the
// failure (ERR_COUNT + 1, ERR_TEXT). A row naming a file it may not carry is refused so, before
// connecting. True when sent.
bool send_queued_mail(xb::ObjectRef owner, std::uint32_t recno);

// The user e-mail window's write: checks the address with VALID_EMAIL ("email inválido"
// otherwise) and stores it in the user's USUARIOS row under a record lock. True when stored.
bool store_user_email(xb::ObjectRef owner, std::string_view company, int user,
                      std::string_view address);

}  // namespace data

// Queues one HTML notification; its record number, or 0 when nothing was queued (a missing
// template, an invalid recipient, a value with a line break, an attachment name that is not
// bare, or an attachment missing or outside the program's mail and temporary folders, each
// reported with a message).
std::uint32_t SEND_NOTIFICATION(xb::ObjectRef owner, const data::Notification& notification);

// Queues one HTML rule mail built from its template with the placeholders XHOTEL, XUSUARIO,
// XFECHA, XTITULO1, XTITULO2, XROTULO1 and XROTULO2; its attachments are never deleted. Its
// record number, or 0 when nothing was queued (as SEND_NOTIFICATION, and also for an invalid
// copy address or a template or picture name that is not bare).
std::uint32_t SEND_REGLAS(xb::ObjectRef owner, const data::RuleMail& mail);

// Copies the file replacing each {from, to} in order, in blocks of at least 5000 bytes; a
// placeholder split between two blocks is still replaced. The target is replaced only by a
// complete copy. 0 done, 1 target not creatable, 3 source not openable.
int TRANS_FILE(const std::string& source, const std::string& target,
               const std::vector<std::pair<std::string, std::string>>& substitutions);

// Direct sending through the mail library, with the session's mail settings. CONNECTSEE opens
// the session (greeting, TLS when offered, AUTH when XEMAILAUTH is 1): 0, or a negative code
// with "Error SMTP Connect, maybe bad authentication: " + code unless quiet.
int CONNECTSEE(bool load = true, bool quiet = false);
// Sends one HTML mail on the open session: a body "@" + name is the file of that name in
// "MAIL\SEND\"; embedded pictures come from "HTML\", attachments from their folder, which must
// lie in the program's mail or temporary folders (without one from "HTML\", and then they are
// never deleted); each file must resolve, links followed, inside its folder. 0 when the server accepted it for at least one recipient (last_mail_error
// then names the refused ones), else negative. After a send the body file is deleted, and with
// the flag each attachment, when this program made them for that mail.
int SENDMAILKORVANEL(const std::string& to, const std::string& cc, const std::string& bcc,
                     const std::string& subject, const std::string& body,
                     const std::string& embedded, const std::string& alternate,
                     const std::string& attachments, const std::string& folder,
                     int delete_attachments = 1);
// Closes the session.
void DISCONNECTSEE(bool unload = true);
