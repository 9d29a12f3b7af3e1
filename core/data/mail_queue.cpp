#include "core/data/mail_queue.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/email_address.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/see.h"
#include "core/data/session.h"
#include "core/data/table_names.h"
#include "core/data/tables.h"
#include "core/data/text_files.h"
#include "platform/win32/windows.h"
#include "platform/mail/mime.h"
#include "platform/mail/smtp.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace fs = std::filesystem;

namespace data {

namespace {

std::function<double()>& name_clock() {
  static std::function<double()> clock;
  return clock;
}

double seconds_now() {
  if (name_clock()) return name_clock()();
  SYSTEMTIME t;
  GetLocalTime(&t);
  return t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0;
}

std::string& mail_error() {
  static std::string text;
  return text;
}

void report(const std::string& text) { show_message({text, "Error", MessageIcon::Stop}); }

// The wait cursor while a notification is built.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

std::vector<std::string> split_names(const std::string& text, char separator = ',') {
  std::vector<std::string> names;
  std::string name;
  for (char c : text + separator) {
    if (c == separator) {
      if (!xb::alltrim(name).empty()) names.push_back(xb::alltrim(name));
      name.clear();
    } else {
      name += c;
    }
  }
  return names;
}

// The first name of the list that is not bare; "" when all are.
std::string first_unsafe(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (!bare_file_name(name)) return name.empty() ? "(vacío)" : name;
  }
  return "";
}

std::string folder_path(const std::string& folder) {
  std::string f = folder;
  if (!f.empty() && f.back() != '\\') f += '\\';
  return f;
}


std::string new_body_file(const std::string& folder) { return create_numbered_file(folder, ".HTM"); }

// The path of an existing file or folder as the system resolves it (links, "." and ".."
// followed, no trailing backslash); "" when it cannot be opened. Compared in upper case.
std::string canonical_path(const std::string& path) {
  const HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleA(h, buffer, DWORD(sizeof buffer),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  if (n == 0 || n >= sizeof buffer) return "";
  std::string out(buffer, n);
  if (out.rfind("\\\\?\\", 0) == 0) out.erase(0, 4);
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// The folders whose files a mail may carry and, when this program made them for it, delete:
// the program's own mail folder and its temporary folders, resolved.
std::vector<std::string> attachment_roots() {
  std::vector<std::string> roots;
  for (const std::string& folder : {PATH + "MAIL", PATH + "TEMP",
                                    XTEMPPATH.local == 1 ? folder_path(XTEMPPATH.path) + "TEMP" : std::string()}) {
    if (folder.empty()) continue;
    if (const std::string c = canonical_path(folder); !c.empty()) roots.push_back(xb::upper(c));
  }
  return roots;
}

// The resolved path of an attachment that lies in one of the roots; "" otherwise.
std::string owned_attachment(const std::string& path, const std::vector<std::string>& roots) {
  const std::string c = canonical_path(path);
  const std::string key = xb::upper(c);
  for (const auto& root : roots) {
    if (key.size() > root.size() + 1 && key.compare(0, root.size(), root) == 0 && key[root.size()] == '\\')
      return c;
  }
  return "";
}

// The one resolved folder a row's bare names are looked up in (its body's MAIL\SEND\, the
// pictures' HTML\); empty when the folder is not there.
std::vector<std::string> root_of(const std::string& folder) {
  const std::string c = canonical_path(folder);
  if (c.empty()) return {};
  return {xb::upper(c)};
}

// The mails this program queued, by the resolved path of the body file it made for each (upper
// case), with the attachments it was asked to delete after the send. Only these files are
// ever deleted, whatever a row of the shared queue names.
std::map<std::string, std::set<std::string>>& made_for_mail() {
  static std::map<std::string, std::set<std::string>> made;
  return made;
}

}  // namespace

void set_mail_name_clock(std::function<double()> clock) { name_clock() = std::move(clock); }

std::string create_numbered_file(const std::string& folder, const std::string& extension) {
  const auto start = std::llround(seconds_now() * 100);
  for (long long n = 0; n < 10'000'000; ++n) {
    const std::string name = temporary_base_name(double(start + n) / 100) + extension;
    const HANDLE h = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return name;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return "";
  }
  return "";
}

bool bare_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (unsigned char c : name) {
    if (c < 32 || std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

const std::string& last_mail_error() { return mail_error(); }

}  // namespace data

int TRANS_FILE(const std::string& source, const std::string& target,
               const std::vector<std::pair<std::string, std::string>>& substitutions) {
  constexpr std::size_t kBlock = 5000;
  return int(data::copy_substituting(source, target, substitutions, kBlock));
}

namespace data {

namespace {

// One HTML mail to queue: its row's own fields and the body's substitutions.
struct QueuedHtml {
  std::string company, recipient, subject;
  std::string cc1, cc2;
  std::string embedded;
  std::string attachments, attachment_folder;
  int delete_attachments = 0;
  std::string reservation_code;
  int reservation_kind = 0;
  std::string template_name;  // in "HTML\"
  std::vector<std::pair<std::string, std::string>> substitutions;
};

// The substitutions every HTML mail starts with.
std::vector<std::pair<std::string, std::string>> common_substitutions(const std::string& company_name,
                                                                     const std::string& user_text) {
  return {{"XHOTEL", xb::alltrim(company_name)},
          {"XUSUARIO", xb::alltrim(user_text)},
          {"XFECHA", xb::dtoc(XDATE()) + "/" + XTIME()}};
}

// Checks the mail, writes its body into "MAIL\SEND\" and appends its row; 0 with a message when
// anything is wrong.
std::uint32_t queue_html(xb::ObjectRef owner, const QueuedHtml& m) {
  WaitCursor wait;
  const std::string recipient = xb::alltrim(m.recipient);
  for (const auto* value : {&m.recipient, &m.subject, &m.cc1, &m.cc2}) {
    if (mail::has_line_break(*value)) {
      report("El correo no se guardó: el destinatario o el asunto tiene un salto de línea");
      return 0;
    }
  }
  if (!VALID_EMAIL(recipient)) {
    report("email inválido: " + recipient);
    return 0;
  }
  for (const auto* cc : {&m.cc1, &m.cc2}) {
    if (!xb::alltrim(*cc).empty() && !VALID_EMAIL(xb::alltrim(*cc))) {
      report("email inválido: " + xb::alltrim(*cc));
      return 0;
    }
  }
  if (const auto bad = first_unsafe(split_names(m.attachments)); !bad.empty()) {
    report("Nombre de archivo adjunto no permitido: " + bad);
    return 0;
  }
  if (const auto bad = first_unsafe(split_names(m.embedded + "," + m.template_name)); !bad.empty() ||
      m.template_name.empty()) {
    report("Nombre de archivo no permitido: " + (bad.empty() ? std::string("(vacío)") : bad));
    return 0;
  }
  // Attachments come only from this program's own folders.
  std::vector<std::string> attachment_paths;
  if (!m.attachment_folder.empty()) {
    const auto roots = attachment_roots();
    for (const auto& name : split_names(m.attachments)) {
      const std::string path = folder_path(m.attachment_folder) + name;
      const std::string owned = owned_attachment(path, roots);
      if (owned.empty()) {
        report("Adjunto inexistente o fuera de las carpetas del programa: " + path);
        return 0;
      }
      attachment_paths.push_back(owned);
    }
  }
  const std::string template_path = PATH + "HTML\\" + m.template_name;
  if (!fs::exists(template_path)) {
    report("No se encontró la plantilla " + template_path + "; el correo no se guardó");
    return 0;
  }

  std::error_code ec;
  fs::create_directories(fs::path(PATH + "MAIL\\SEND"), ec);
  fs::create_directories(fs::path(PATH + "MAIL\\RECEIVE"), ec);
  const std::string send_folder = PATH + "MAIL\\SEND\\";
  const std::string body = new_body_file(send_folder);
  if (body.empty() || TRANS_FILE(template_path, send_folder + body, m.substitutions) != 0) {
    report("No se pudo escribir el cuerpo del correo en " + send_folder);
    if (!body.empty()) fs::remove(send_folder + body, ec);
    return 0;
  }

  ScopedTable queue(USE(std::move(owner), "E_MSGS", "E_MSGS1"));
  NewRecord row(queue);
  char ticks[16];
  std::snprintf(ticks, sizeof ticks, "%010lu", (unsigned long)GetTickCount());
  queue->FieldPut("FECHA", XDATE());
  queue->FieldPut("HORA", XTIME());
  queue->FieldPut("MAIL", xb::dtos(XDATE()) + ticks);
  queue->FieldPut("NEGOCIO", m.company);
  queue->FieldPut("TO_USER", recipient);
  queue->FieldPut("CC1", xb::alltrim(m.cc1));
  queue->FieldPut("CC2", xb::alltrim(m.cc2));
  queue->FieldPut("SUBJECT", m.subject);
  queue->FieldPut("BODY", "");
  queue->FieldPut("USERNAME", XEMAILNAME);
  queue->FieldPut("USERADDR", XEMAILADDR);
  queue->FieldPut("COD_RES", m.reservation_code);
  queue->FieldPut("CR_TIPO", m.reservation_kind);
  queue->FieldPut("HTML", 1);
  queue->FieldPut("LISTO", 1);
  queue->FieldPut("HTML_FILE", body);
  queue->FieldPut("HTML_EMBED", m.embedded);
  queue->FieldPut("HTML_ATTCH", m.attachments);
  queue->FieldPut("HTML_D_ATT", m.attachment_folder);
  queue->FieldPut("HTML_DEL_A", m.delete_attachments);
  const std::uint32_t recno = queue->RecNo();
  row.release();
  auto& made = made_for_mail()[xb::upper(canonical_path(send_folder + body))];
  if (m.delete_attachments == 1) {
    for (const auto& path : attachment_paths) made.insert(xb::upper(path));
  }
  return recno;
}

}  // namespace

}  // namespace data

std::uint32_t SEND_NOTIFICATION(xb::ObjectRef owner, const data::Notification& n) {
  data::QueuedHtml m;
  m.company = n.company;
  m.recipient = n.recipient;
  m.subject = n.subject;
  m.embedded = "NOTIFICA.JPG";
  m.attachments = n.attachments;
  m.attachment_folder = n.attachment_folder;
  m.delete_attachments = n.delete_attachments;
  m.template_name = "NOTIFICA.HTM";
  m.substitutions = data::common_substitutions(n.company_name, n.user_text);
  for (int i = 0; i < 6; ++i) {
    m.substitutions.push_back({"XTITULO" + std::to_string(i + 1), xb::alltrim(n.titles[i])});
  }
  for (int i = 0; i < 6; ++i) {
    m.substitutions.push_back({"XTEXTO" + std::to_string(i + 1), xb::alltrim(n.texts[i])});
  }
  m.substitutions.push_back({"XDETALLE1", xb::alltrim(n.detail)});
  m.substitutions.push_back({"XDETALLE0", xb::alltrim(n.detail).empty() ? "" : "DETALLE:"});
  return data::queue_html(std::move(owner), m);
}

std::uint32_t SEND_REGLAS(xb::ObjectRef owner, const data::RuleMail& r) {
  data::QueuedHtml m;
  m.company = r.company;
  m.recipient = r.recipient;
  m.subject = r.subject;
  m.cc1 = r.cc1;
  m.cc2 = r.cc2;
  m.embedded = r.embedded;
  m.reservation_code = r.reservation_code;
  m.reservation_kind = r.reservation_kind;
  m.template_name = r.template_name;
  m.substitutions = data::common_substitutions(r.company_name, r.user_text);
  for (int i = 0; i < 2; ++i) {
    m.substitutions.push_back({"XTITULO" + std::to_string(i + 1), xb::alltrim(r.titles[i])});
  }
  for (int i = 0; i < 2; ++i) {
    m.substitutions.push_back({"XROTULO" + std::to_string(i + 1), xb::alltrim(r.labels[i])});
  }
  return data::queue_html(std::move(owner), m);
}

int CONNECTSEE(bool, bool quiet) {
  constexpr int chan = 0;
  SEECLOSE(chan);
  SEEINTEGERPARAM(chan, 15, XEMAIL_SMTP_PORT ? *XEMAIL_SMTP_PORT : 0);
  SEESTRINGPARAM(chan, 56, "X-Priority: Normal");
  SEESTRINGPARAM(chan, 56, "X-Sender: KORVANEL Hotel Software");
  SEEINTEGERPARAM(chan, 29, XEMAILAUTH == 1 ? 1 : 0);
  if (XEMAILAUTH == 1) {
    SEESTRINGPARAM(chan, 58, xb::alltrim(XEMAIL_AU));
    SEESTRINGPARAM(chan, 57, xb::alltrim(XEMAIL_AP));
  }
  // An installation may accept credentials over a server without TLS, and must say so.
  data::see_channel(chan).allow_auth_without_tls = data::clear_text_auth_allowed();
  const int result = SEESMTPCONNECT(chan, XEMAILHOST, "<" + xb::alltrim(XEMAILADDR) + ">");
  if (result < 0) {
    data::mail_error() = SEEERRORTEXT(chan);
    if (!quiet) {
      data::report("Error SMTP Connect, maybe bad authentication: " + std::to_string(result) + " " +
                   data::mail_error());
    }
    return result;
  }
  return 0;
}

namespace data {

namespace {

// The files one mail carries, each resolved (links and ".." followed) inside the folder it
// must come from: the body in "MAIL\SEND\", pictures in "HTML\", attachments in the folder
// given, which must lie in the program's mail or temporary folders, or else in "HTML\".
struct MailFiles {
  std::string body;                      // "" for a body given as text
  std::vector<std::string> embedded;
  std::vector<std::string> attachments;
  int result = kSeeOk;                   // else the failure, with mail_error() saying why
};

MailFiles resolve_mail_files(const std::string& body, const std::string& embedded,
                             const std::string& attachments, const std::string& folder) {
  MailFiles files;
  const auto embedded_names = split_names(embedded);
  const auto attachment_names = split_names(attachments);
  const bool body_file = !body.empty() && body[0] == '@';
  std::vector<std::string> names = embedded_names;
  names.insert(names.end(), attachment_names.begin(), attachment_names.end());
  if (body_file) names.push_back(body.substr(1));
  auto refuse = [&files](int code, const std::string& text) {
    mail_error() = text;
    files.result = code;
    return files;
  };
  if (const auto bad = first_unsafe(names); !bad.empty()) {
    return refuse(kSeeBadValue, "Nombre de archivo no permitido: " + bad);
  }
  // One bare name in its folder; the resolved path, or "" after refusing it.
  const auto inside = [&](const std::string& dir, const std::string& name,
                          const std::vector<std::string>& roots, const std::string& what,
                          const std::string& outside) -> std::string {
    const std::string path = folder_path(dir) + name;
    if (canonical_path(path).empty()) {
      refuse(kSeeMissingFile, "No se encontró " + what + " " + name);
      return "";
    }
    const std::string owned = owned_attachment(path, roots);
    if (owned.empty()) refuse(kSeeBadValue, outside + name);
    return owned;
  };
  const std::string html_folder = PATH + "HTML\\";
  const auto html_root = root_of(html_folder);
  if (body_file) {
    const std::string send_folder = PATH + "MAIL\\SEND\\";
    files.body = inside(send_folder, body.substr(1), root_of(send_folder), "el cuerpo",
                        "Cuerpo fuera de MAIL\\SEND: ");
    if (files.body.empty()) return files;
  }
  for (const auto& name : embedded_names) {
    files.embedded.push_back(inside(html_folder, name, html_root, "la imagen", "Imagen fuera de HTML\\: "));
    if (files.embedded.back().empty()) return files;
  }
  // A folder given by the row must resolve into this program's own folders; without one they
  // are the installation's files in "HTML\".
  const bool own_folder = !folder.empty();
  const auto roots = own_folder ? attachment_roots() : html_root;
  for (const auto& name : attachment_names) {
    files.attachments.push_back(inside(own_folder ? folder : html_folder, name, roots, "el adjunto",
                                       own_folder ? "Adjunto fuera de las carpetas del programa: "
                                                  : "Adjunto fuera de HTML\\: "));
    if (files.attachments.back().empty()) return files;
  }
  return files;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& path : list) out += (out.empty() ? "" : ";") + path;
  return out;
}

}  // namespace

}  // namespace data

int SENDMAILKORVANEL(const std::string& to, const std::string& cc, const std::string& bcc,
                     const std::string& subject, const std::string& body,
                     const std::string& embedded, const std::string& alternate,
                     const std::string& attachments, const std::string& folder,
                     int delete_attachments) {
  const auto files = data::resolve_mail_files(body, embedded, attachments, folder);
  if (files.result != kSeeOk) return files.result;
  const int result = !files.body.empty()
                         ? SEESENDHTML(0, to, cc, bcc, subject, "@" + files.body, data::joined(files.embedded),
                                       alternate, data::joined(files.attachments))
                         : SEESENDEMAIL(0, to, cc, bcc, subject, body, data::joined(files.attachments));
  data::mail_error() = SEEERRORTEXT(0);
  if (result < 0) return result;
  // Only what this program made for the mail goes: its body, and the attachments it was asked
  // to delete when it queued it.
  const auto made = !files.body.empty() ? data::made_for_mail().find(xb::upper(files.body))
                                        : data::made_for_mail().end();
  if (made != data::made_for_mail().end()) {
    std::error_code ec;
    fs::remove(files.body, ec);
    if (delete_attachments == 1 && !folder.empty()) {
      for (const auto& path : files.attachments) {
        if (made->second.count(xb::upper(path))) fs::remove(path, ec);
      }
    }
    data::made_for_mail().erase(made);
  }
  return 0;
}

void DISCONNECTSEE(bool unload) {
  SEECLOSE(0);
  if (unload) FREESEE();
}

namespace data {

bool send_queued_mail(xb::ObjectRef owner, std::uint32_t recno) {
  ScopedTable queue(USE(std::move(owner), "E_MSGS", "E_MSGS1"));
  queue->GoTo(recno);
  auto text = [&](const char* field) { return xb::alltrim(queue->FieldGet(field).text()); };
  mail_error().clear();
  const bool html = queue->FieldGet("HTML").number() == 1;
  const std::string body = html ? "@" + text("HTML_FILE") : queue->FieldGet("BODY").text();
  // A row naming files it may not carry is refused before any server hears of it.
  int result = resolve_mail_files(body, text("HTML_EMBED"), text("HTML_ATTCH"), text("HTML_D_ATT")).result;
  if (result == 0) result = CONNECTSEE(true, true);
  if (result == 0) {
    const std::string cc = text("CC1") + (text("CC2").empty() ? "" : ";" + text("CC2"));
    result = SENDMAILKORVANEL(text("TO_USER"), cc, "", text("SUBJECT"), body, text("HTML_EMBED"), "",
                              text("HTML_ATTCH"), text("HTML_D_ATT"),
                              int(queue->FieldGet("HTML_DEL_A").number()));
    DISCONNECTSEE();
  }
  const RecordLock lock(queue);
  if (result == 0) {
    queue->FieldPut("ENVIADO", 1);
    queue->FieldPut("F_ENVIO", XDATE());
    queue->FieldPut("H_ENVIO", XTIME());
    // Sent to the accepted recipients; the refused ones are named here.
    if (!last_mail_error().empty()) queue->FieldPut("ERR_TEXT", xb::left(last_mail_error(), 60));
  } else {
    queue->FieldPut("ERR_COUNT", queue->FieldGet("ERR_COUNT").number() + 1);
    queue->FieldPut("ERR_TEXT", xb::left(last_mail_error(), 60));
  }
  return result == 0;
}

bool store_user_email(xb::ObjectRef owner, std::string_view company, int user,
                      std::string_view address) {
  const std::string email = xb::alltrim(address);
  if (!VALID_EMAIL(email)) {
    show_message({"email inválido", "Error", MessageIcon::Stop});
    return false;
  }
  ScopedTable users(USE(std::move(owner), "USUARIOS", "USUARIO3"));
  if (!users->Seek(data::company_key(company) + xb::str(double(user), 4))) return false;
  const RecordLock lock(users);
  users->FieldPut("EMAIL", email);
  return true;
}

}  // namespace data
