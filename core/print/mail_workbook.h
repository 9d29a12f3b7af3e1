// The mail ending of a workbook (a report's "Excel && mail", the grid's "Exportar && enviar
// email"): the user confirms the address in "Envío de Archivo ", the workbook is queued for the
// suite's mail program with a notification, and sent at once when that program shows no
// heartbeat.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/windows.h"

namespace prn {

struct MailWorkbookOptions {
  std::string folder;  // the workbook's folder, with a trailing backslash
  std::string file;    // its name, with ".XLS"
  std::string info;    // what the mail says it is (the report's title, "Grid")
};

// The whole ending; true when the workbook was sent or queued.
bool mail_workbook(const MailWorkbookOptions& options);

// "Envío de Archivo ": the address the user confirms or types, proposed as cProposed; "" when
// cancelled. "Enviar" takes only a valid address (one line, VALID_EMAIL). The dialog says
// whether the mail program is running (lSilent: no heartbeat for more than 300 seconds).
std::string LEE_EMAIL(const std::string& cProposed, bool lSilent);

// Sends the queued row now: "email enviado correctamente..." or "Error enviando mail" with the
// server's reason; the row records either. True when sent.
bool ENVIA_MAIL(std::uint32_t recno);

// The user's stored address (USUARIOS.EMAIL of the session's company and user), "" when none.
std::string user_email();

}  // namespace prn
