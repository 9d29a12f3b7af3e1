/*
 * Sends mail over SMTP and reads a maildrop over POP3, with all state held per numbered channel.
 * Parameters are stored first and read when a connection is made; SEESMTPCONNECT then fixes the
 * sender, and both send functions build a message and pass it to send, which checks it, adds the
 * channel's headers and transmits it. The POP3 calls need a successful SEEPOP3CONNECT before them.
 * Failures go through fail, which leaves the reason on the channel for SEEERRORTEXT. SEECLOSE and
 * SEEABORT end one channel's connections, FREESEE those of all channels.
 */
#include "core/data/see.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/data/date_time.h"
#include "core/data/email_address.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/mail/mime.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace data {

namespace {

constexpr int kPortParam = 15;
constexpr int kPop3PortParam = 16;
constexpr int kPop3Port = 110;
constexpr int kAuthParam = 29;
constexpr int kHeaderParam = 56;
constexpr int kPasswordParam = 57;
constexpr int kUserParam = 58;

// A std::map keeps its elements in place when others are added, so a SeeChannel reference stays
// valid until FREESEE clears the map.
std::map<int, SeeChannel>& channels() {
  static std::map<int, SeeChannel> all;
  return all;
}

// Returns the code it is given, so a caller can record the reason and leave in one statement.
// Apart from send, which rewrites the text on success, a later success leaves the old text
// standing.
int fail(SeeChannel& c, int code, const std::string& text) {
  c.error = text;
  return code;
}

// The items of a list joined by ";", trimmed, empty ones left out.
std::vector<std::string> paths(const std::string& text) {
  std::vector<std::string> list;
  std::string item;
  // The added ";" closes the last item, so the list needs no special step after the loop: "a; ;b"
  // gives {"a", "b"}.
  for (char ch : text + ";") {
    if (ch != ';') {
      item += ch;
    } else {
      if (!xb::alltrim(item).empty()) list.push_back(xb::alltrim(item));
      item.clear();
    }
  }
  return list;
}

// "a@b; <c@d>" → {"a@b", "c@d"}.
std::vector<std::string> addresses(const std::string& text) {
  std::vector<std::string> list = paths(text);
  for (auto& a : list) {
    if (a.size() >= 2 && a.front() == '<' && a.back() == '>') a = xb::alltrim(a.substr(1, a.size() - 2));
  }
  // Runs after the brackets are removed because "<>" becomes empty only then.
  std::erase_if(list, [](const std::string& a) { return a.empty(); });
  return list;
}

bool read_whole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The files of a list as message parts named by their file name; false naming the first missing.
bool parts_of(const std::string& list, std::vector<mail::MessagePart>& parts, std::string& missing) {
  for (const auto& path : paths(list)) {
    mail::MessagePart part;
    part.name = std::filesystem::path(path).filename().string();
    if (!read_whole(path, part.content)) {
      missing = path;
      return false;
    }
    parts.push_back(std::move(part));
  }
  return true;
}

// Every check comes before the first byte goes to the server, so a rejected value stops the whole
// mail and not just one recipient. The message parts must already be loaded; the sender and extra
// headers come from the channel.
int send(int chan, mail::MessageSpec spec, const std::string& bcc) {
  SeeChannel& c = see_channel(chan);
  if (!c.open) return fail(c, kSeeNotConnected, "Sin conexión SMTP");
  spec.from = c.from;
  spec.headers.insert(spec.headers.end(), c.headers.begin(), c.headers.end());
  std::vector<std::string> blind = addresses(bcc);
  // Blind recipients are checked like the visible ones, since they reach the server through the
  // envelope.
  for (const std::vector<std::string>* list : {&spec.to, &spec.cc, &blind}) {
    for (const auto& a : *list) {
      if (!VALID_EMAIL(a) || mail::has_line_break(a)) return fail(c, kSeeBadValue, "Dirección inválida: " + a);
    }
  }
  // Copies alone are not enough: a mail with only cc or bcc recipients is refused.
  if (spec.to.empty()) return fail(c, kSeeBadValue, "Sin destinatario");
  if (!mail::check_message(spec).empty()) return fail(c, kSeeBadValue, "Valor con salto de línea rechazado");
  // The colons are dropped from the time, so 10:15:30 on 5 March 2024 gives
  // NEXT_PART_101530_20240305.
  spec.boundary = "NEXT_PART_" + xb::strtran(XTIME(), ":", "") + "_" + xb::dtos(XDATE());
  mail::Envelope envelope{spec.from, spec.to};
  envelope.recipients.insert(envelope.recipients.end(), spec.cc.begin(), spec.cc.end());
  // The blind addresses are put into the envelope only and never into spec, so the composed
  // message has no knowledge of them.
  envelope.recipients.insert(envelope.recipients.end(), blind.begin(), blind.end());
  const auto sent = mail::send_message(c.client, envelope, mail::compose(spec));
  if (!sent.sent) return fail(c, kSeeRefused, sent.error);
  // Sent to the accepted recipients; the error text names the refused ones.
  std::string refused;
  for (const auto& r : sent.refused) refused += (refused.empty() ? "" : "; ") + r;
  c.error = refused.empty() ? "" : "Destinatarios rechazados: " + refused;
  return kSeeOk;
}

}  // namespace

SeeChannel& see_channel(int channel) { return channels()[channel]; }

bool clear_text_auth_allowed() {
  // A missing file or key yields the default 0, and any value other than 1 also counts as no. PATH
  // is joined without a separator, so it has to end in one.
  return GetPrivateProfileIntA("MAIL", "AUTH_SIN_TLS", 0, (PATH + "KORVANEL.INI").c_str()) == 1;
}

}  // namespace data

// The value is only stored; a port or authentication setting changed after connecting takes effect
// at the next connection.
int SEEINTEGERPARAM(int chan, int param, int value) {
  data::see_channel(chan).integers[param] = value;
  return kSeeOk;
}

int SEESTRINGPARAM(int chan, int param, const std::string& text) {
  auto& c = data::see_channel(chan);
  // A line break would split a header value into two lines, so it is refused before anything is
  // stored.
  if (mail::has_line_break(text)) return data::fail(c, kSeeBadValue, "Valor con salto de línea rechazado");
  c.strings[param] = text;
  // The strings map keeps just the latest text for a number, while several header lines must
  // coexist; hence the separate list.
  if (param == data::kHeaderParam) c.headers.push_back(text);
  return kSeeOk;
}

int SEESMTPCONNECT(int chan, const std::string& server, const std::string& from, const std::string&) {
  auto& c = data::see_channel(chan);
  // The old connection is dropped before the new values are checked, so any failure below leaves
  // the channel unconnected and send refuses to work.
  c.client.close();
  c.open = false;
  const auto sender = data::addresses(from);
  // Exactly one sender is accepted: an empty text or "a@b;c@d" fails here.
  if (sender.size() != 1 || !VALID_EMAIL(sender[0])) return data::fail(c, kSeeBadValue, "Remitente inválido: " + from);
  mail::ServerSettings settings;
  settings.host = xb::alltrim(server);
  // Reading an unset parameter yields 0, which leaves the default port of the settings in place.
  if (c.integers[data::kPortParam] != 0) settings.port = c.integers[data::kPortParam];
  if (c.integers[data::kAuthParam] == 1) {
    settings.user = c.strings[data::kUserParam];
    settings.password = c.strings[data::kPasswordParam];
  }
  settings.allow_auth_without_tls = c.allow_auth_without_tls;
  const auto opened = mail::open_session(c.client, settings);
  if (!opened.sent) return data::fail(c, kSeeRefused, opened.error);
  c.from = sender[0];
  c.open = true;
  return kSeeOk;
}

int SEESENDEMAIL(int chan, const std::string& to, const std::string& cc, const std::string& bcc,
                 const std::string& subject, const std::string& message, const std::string& attachments) {
  mail::MessageSpec spec;
  spec.to = data::addresses(to);
  spec.cc = data::addresses(cc);
  spec.subject = subject;
  spec.text = message;
  std::string missing;
  // Files are read whole before send looks at the connection, so a missing file is reported as
  // kSeeMissingFile even on an unconnected channel.
  if (!data::parts_of(attachments, spec.attachments, missing))
    return data::fail(data::see_channel(chan), kSeeMissingFile, "No se encontró " + missing);
  return data::send(chan, std::move(spec), bcc);
}

int SEESENDHTML(int chan, const std::string& to, const std::string& cc, const std::string& bcc,
                const std::string& subject, const std::string& message, const std::string& embedded,
                const std::string& alternate, const std::string& attachments) {
  auto& c = data::see_channel(chan);
  mail::MessageSpec spec;
  spec.to = data::addresses(to);
  spec.cc = data::addresses(cc);
  spec.subject = subject;
  spec.text = alternate;
  // Only a leading "@" marks a path; the rest of the text is used as the file name untouched.
  if (!message.empty() && message[0] == '@') {
    if (!data::read_whole(message.substr(1), spec.html))
      return data::fail(c, kSeeMissingFile, "No se encontró el cuerpo " + message.substr(1));
  } else {
    spec.html = message;
  }
  std::string missing;
  if (!data::parts_of(embedded, spec.inline_parts, missing) || !data::parts_of(attachments, spec.attachments, missing))
    return data::fail(c, kSeeMissingFile, "No se encontró " + missing);
  return data::send(chan, std::move(spec), bcc);
}

int SEECOMMAND(int chan, const std::string& text) {
  auto& c = data::see_channel(chan);
  if (!c.open) return data::fail(c, kSeeNotConnected, "Sin conexión SMTP");
  const auto reply = c.client.command(text);
  // Code 0 means no usable reply and becomes a failure. A refusal by the server, such as 550, is
  // returned as that positive number, so callers must look at the code and not just its sign.
  if (reply.code == 0) return data::fail(c, kSeeRefused, reply.text());
  return reply.code;
}

int SEEPOP3CONNECT(int chan, const std::string& server, const std::string& user, const std::string& password) {
  auto& c = data::see_channel(chan);
  const int port = c.integers[data::kPop3PortParam] != 0 ? c.integers[data::kPop3PortParam] : data::kPop3Port;
  const std::string host = xb::alltrim(server);
  auto reply = c.pop3.connect(host, port, 30000);
  // TLS whenever the server offers it; credentials in clear text only where the installation
  // allows it.
  if (std::string why; reply.ok && !c.pop3.start_tls(host, why) &&
                       (!c.pop3.is_open() || !c.allow_auth_without_tls)) {
    reply = {false, c.pop3.is_open() ? "sin TLS no se envían las credenciales: " + why : why};
  }
  if (reply.ok) reply = c.pop3.login(user, password, c.allow_auth_without_tls);
  if (!reply.ok) {
    // Closing here makes the later POP3 calls answer kSeeNotConnected instead of working on a
    // session without login.
    c.pop3.close();
    return data::fail(c, kSeeRefused, reply.text);
  }
  return kSeeOk;
}

int SEEGETEMAILCOUNT(int chan) {
  auto& c = data::see_channel(chan);
  if (!c.pop3.is_open()) return data::fail(c, kSeeNotConnected, "Sin conexión POP3");
  const long n = c.pop3.count();
  // An empty maildrop answers 0, so only a negative count is a failure.
  return n < 0 ? data::fail(c, kSeeRefused, "STAT rechazado") : int(n);
}

int SEEGETESIZE(int chan, int n) {
  auto& c = data::see_channel(chan);
  if (!c.pop3.is_open()) return data::fail(c, kSeeNotConnected, "Sin conexión POP3");
  const long size = c.pop3.size(n);
  return size < 0 ? data::fail(c, kSeeRefused, "LIST " + std::to_string(n) + " rechazado") : int(size);
}

std::string SEEGETELINES(int chan, int n, int nLines) {
  auto& c = data::see_channel(chan);
  if (!c.pop3.is_open()) {
    data::fail(c, kSeeNotConnected, "Sin conexión POP3");
    return "";
  }
  const auto reply = c.pop3.top(n, nLines);
  if (!reply.ok) {
    data::fail(c, kSeeRefused, reply.text);
    return "";
  }
  return reply.text;
}

int SEEDELETEEMAIL(int chan, int n) {
  auto& c = data::see_channel(chan);
  if (!c.pop3.is_open()) return data::fail(c, kSeeNotConnected, "Sin conexión POP3");
  // The deletion is a mark within the session; POP3 servers carry it out after QUIT, which
  // SEECLOSE and FREESEE send.
  const auto reply = c.pop3.remove(n);
  return reply.ok ? kSeeOk : data::fail(c, kSeeRefused, reply.text);
}

int CONNECTPOP3(bool, bool quiet, const std::string& user, const std::string& password, const std::string& server) {
  constexpr int chan = 0;
  // Port and clear-text choice must be on the channel before SEEPOP3CONNECT, which reads both from
  // there. An unset XEMAIL_POP3_PORT is stored as 0 and so selects 110.
  SEEINTEGERPARAM(chan, data::kPop3PortParam, XEMAIL_POP3_PORT ? *XEMAIL_POP3_PORT : 0);
  data::see_channel(chan).allow_auth_without_tls = data::clear_text_auth_allowed();
  const int result = SEEPOP3CONNECT(chan, server.empty() ? XEMAILHOST : server,
                                    user.empty() ? XPOP3_AU.value_or("") : user,
                                    password.empty() ? XPOP3_AP.value_or("") : password);
  if (result < 0 && !quiet) {
    data::show_message({"Error POP3 Connect, maybe bad authentication: " + std::to_string(result) + " " + SEEERRORTEXT(chan),
                        "Error", data::MessageIcon::Stop});
  }
  return result;
}

// Header lines are forgotten, but the integer and string parameters, the sender and the last error
// stay for the next connection.
int SEEABORT(int chan) {
  auto& c = data::see_channel(chan);
  c.pop3.close();
  c.client.close();
  c.open = false;
  c.headers.clear();
  return kSeeOk;
}

int SEECLOSE(int chan) {
  auto& c = data::see_channel(chan);
  // QUIT has to go out while the connections are still up, so SEEABORT comes last.
  if (c.client.is_open()) c.client.command("QUIT");
  c.pop3.quit();
  return SEEABORT(chan);
}

std::string SEEERRORTEXT(int chan, int) { return data::see_channel(chan).error; }

void FREESEE() {
  for (auto& [number, c] : data::channels()) {
    if (c.client.is_open()) c.client.command("QUIT");
    c.client.close();
    c.pop3.quit();
  }
  // Destroys the channels, so no SeeChannel reference may be used afterwards; the next call with a
  // number starts from an empty channel.
  data::channels().clear();
}

// Makes no connection itself: channel 0 must have been opened with SEESMTPCONNECT, or the result
// is kSeeNotConnected.
int SENDMAILSEE(const std::string& to, const std::string& cc, const std::string& bcc,
                const std::string& subject, const std::string& message, const std::string& embedded,
                const std::string& alternate, const std::string& attachments) {
  const auto bracketed = [](const std::string& a) { return xb::alltrim(a).empty() ? std::string() : "<" + xb::alltrim(a) + ">"; };
  return SEESENDHTML(0, bracketed(to), bracketed(cc), bracketed(bcc), subject, message, embedded, alternate,
                     attachments);
}
