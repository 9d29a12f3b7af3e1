/*
 * Takes a finished workbook to the mail queue. mail_workbook reads the mail program's heartbeat,
 * asks for the address with the user's own as proposal, and queues a notification that names the
 * file as attachment. With a live heartbeat it stops there and tells the user the mail is waiting;
 * with a stale one ENVIA_MAIL sends the queued row at once. The row is therefore written before
 * either ending.
 */
#include "core/print/mail_workbook.h"

#include "core/data/company.h"
#include "core/data/email_address.h"
#include "core/data/heartbeat.h"
#include "core/data/mail_queue.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/msgbox.h"
#include "core/ui/wait.h"
#include "core/ui/wdialog.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace prn {

namespace {

constexpr int kAddress = 501, kServerState = 502, kDirect = 503;
// Users' numbers in the order USUARIO3.
constexpr int kUserWidth = 4;
constexpr const char* kHeartbeat = "MAILSERV";

bool mail_program_silent() { return data::heartbeat_stale(GET_HEARTBEAT(kHeartbeat)); }

std::string dialog_text(HWND dlg, int id) {
  char text[512] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

}  // namespace

std::string user_email() {
  if (!XUSER_NUMBER) return "";
  data::ScopedTable users(USE(nullptr, "USUARIOS", "USUARIO3"));
  // The key is the company's part followed by the number at a fixed width of 4, as xBase's STR
  // gives it: user 7 is sought as three blanks and a 7. A number at another width would not match.
  if (!users || !users->Seek(data::company_key() + xb::str(double(*XUSER_NUMBER), kUserWidth))) return "";
  return xb::alltrim(users->FieldGet("EMAIL").text_or(""));
}

// The dialog procedure writes into address by reference, and does so just for a valid address
// confirmed with IDOK. Cancelling, or a dialog that could not be shown, therefore leaves the empty
// string that callers take as "do not send".
std::string LEE_EMAIL(const std::string& cProposed, bool silent) {
  std::string address;
  ui::DIALOG_BOX(GetModuleHandleA(nullptr), "LEE_EMAIL", [&](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> std::int32_t {
    if (msg == WM_INITDIALOG) {
      SetDlgItemTextA(dlg, kAddress, cProposed.c_str());
      SetDlgItemTextA(dlg, kServerState, silent ? "El MAILSERVER no se encuentra trabajando..." : "MAILSERVER OK...");
      SetDlgItemTextA(dlg, kDirect, silent ? "Se intentará enviar el mail directamente..." : "");
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wp) == IDCANCEL) {
      EndDialog(dlg, 0);
      return TRUE;
    }
    if (LOWORD(wp) != IDOK) return FALSE;
    const std::string typed = xb::alltrim(dialog_text(dlg, kAddress));
    if (!VALID_EMAIL(typed)) {
      ui::MESSAGE_BOX("email inválido", "Error", MB_ICONSTOP);
      // The dialog is not ended, so the user can correct what was typed; TRUE says the command was
      // handled.
      return TRUE;
    }
    address = typed;
    EndDialog(dlg, 1);
    return TRUE;
  });
  return address;
}

bool ENVIA_MAIL(std::uint32_t recno) {
  bool sent = false;
  {
    // The inner block lets go of the queue table and the wait window before the result is shown,
    // so neither is held while a message box waits for the user.
    data::ScopedTable queue(USE(nullptr, "E_MSGS", "E_MSGS1"));
    queue->GoTo(recno);
    const std::string to = xb::alltrim(queue->FieldGet("TO_USER").text_or(""));
    ui::WAIT wait;
    if (wait.NEW()) wait.PUT_TEXT("Un momento por favor...", "Enviando email a: " + to);
    sent = data::send_queued_mail(nullptr, recno);
  }
  if (sent) ui::MESSAGE_BOX("email enviado correctamente...", "Confirmación", MB_ICONINFORMATION);
  else ui::MESSAGE_BOX("Error enviando mail\r" + data::last_mail_error(), "Error", MB_ICONSTOP);
  return sent;
}

bool mail_workbook(const MailWorkbookOptions& o) {
  if (o.file.empty() || xb::alltrim(o.file).empty()) {
    ui::MESSAGE_BOX("No se puede enviar archivo XLS. Nombre erróneo: " + o.file, "Error", MB_ICONSTOP);
    return false;
  }
  // One look at the heartbeat: what the dialog says is what is done.
  const bool silent = mail_program_silent();
  const std::string address = LEE_EMAIL(user_email(), silent);
  // Nothing has been queued yet, so cancelling the dialog leaves no trace.
  if (address.empty()) return false;
  data::Notification n;
  n.company = XU_COMP;
  // When the company's record cannot be read, the mail still goes out, with company_name as the
  // notification began with it.
  if (auto company = data::read_company(XU_COMP)) n.company_name = xb::alltrim(company->descrip);
  n.recipient = address;
  n.subject = "KORVANEL Software ENVIO AUTOMATICO DE ARCHIVO";
  n.user_text = "Archivo " + o.file;
  n.texts[0] = o.info;
  n.titles[0] = "ENVIO AUTOMATICO";
  n.titles[1] = "Descripción:";
  n.attachments = o.file;
  n.attachment_folder = o.folder;
  // The workbook is the user's: the mail leaves it where it is.
  n.delete_attachments = 0;
  const std::uint32_t recno = SEND_NOTIFICATION(nullptr, n);
  // Row number 0 means nothing was queued, so there is no row to send or to announce.
  if (recno == 0) return false;
  // The answer is now whether the sending worked, while the ending below answers true as soon as
  // the mail is queued.
  if (silent) return ENVIA_MAIL(recno);
  ui::MESSAGE_BOX("Archivo guardado en Espera por enviar por MAILSERVER\rInfo: " + o.info + "\rDestino: " + address,
                  "Confirmación", MB_ICONINFORMATION);
  return true;
}

}  // namespace prn
