/*
 * Carries a message to a mail server. deliver opens a session, sends one message and ends the
 * session; open_session and send_message can also be called apart to send several over one
 * connection. Commands go through command_secret and read_reply, which pair one sent line with one
 * complete answer. Code 0 stands for a failure without a usable answer, and the callers test it to
 * decide whether to speak to the server again. The capability list kept by ehlo steers the choice
 * of TLS and of the login method.
 */
#include "platform/mail/smtp.h"

#include <cctype>

#include "platform/mail/mime.h"
#include "platform/xbase/text.h"

namespace mail {

namespace {

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

int reply_code(std::string_view line) {
  if (line.size() < 3) return -1;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    // The cast keeps bytes above 127 from reaching isdigit as negative values, which is undefined.
    if (!std::isdigit((unsigned char)line[i])) return -1;
    code = code * 10 + (line[i] - '0');
  }
  return code;
}

}  // namespace

std::string Reply::text() const {
  if (code == 0) return error;
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : " ") + line;
  return out;
}

void SmtpClient::trace(char direction, std::string_view line) {
  if (trace_) trace_(direction, line);
}

Reply SmtpClient::connect(const std::string& host, int port, int timeout_ms) {
  capabilities_.clear();
  if (!connection_.open(host, port, timeout_ms)) return Reply{0, {}, connection_.error()};
  return read_reply();
}

Reply SmtpClient::read_reply() {
  Reply reply;
  const WaitBound bound(connection_, connection_.timeout());
  for (;;) {
    std::string line;
    // One more than the bound is asked for, so that an overlong line can be told from one of
    // exactly 1000 characters.
    if (!connection_.read_line(line, kMaxReplyLine + 1)) {
      reply.code = 0;
      reply.error = connection_.error();
      return reply;
    }
    // Neither an endless line nor endless continuation lines are read as an answer.
    if (line.size() > kMaxReplyLine || reply.lines.size() == kMaxReplyLines) {
      reply.code = 0;
      reply.error = line.size() > kMaxReplyLine ? "Respuesta del servidor demasiado larga"
                                                : "Respuesta del servidor con demasiadas líneas";
      return reply;
    }
    trace('<', line);
    reply.lines.push_back(line);
    const int code = reply_code(line);
    // A line without a code cannot be read as an answer; it is a failure, not an acceptance.
    if (code < 0) {
      reply.code = 0;
      reply.error = "Respuesta inválida del servidor: " + line;
      return reply;
    }
    // "250-SIZE" announces another line, "250 OK" or a bare "250" ends the reply; the code kept is
    // that of the last line.
    if (line.size() < 4 || line[3] != '-') {
      reply.code = code;
      return reply;
    }
  }
}

bool SmtpClient::send_raw(std::string_view bytes) { return connection_.send(bytes); }

bool SmtpClient::send_line(std::string_view line) {
  if (has_line_break(line)) return false;
  trace('>', line);
  return connection_.send(std::string(line) + "\r\n");
}

Reply SmtpClient::command(std::string_view line) { return command_secret(line, line); }

Reply SmtpClient::command_secret(std::string_view line, std::string_view shown) {
  if (has_line_break(line)) return Reply{0, {}, "Comando con salto de línea rechazado"};
  trace('>', shown);
  if (!connection_.send(std::string(line) + "\r\n")) return Reply{0, {}, connection_.error()};
  return read_reply();
}

Reply SmtpClient::ehlo(std::string_view name) {
  Reply reply = command("EHLO " + std::string(name));
  capabilities_.clear();
  if (reply.code >= 200 && reply.code < 300) {
    for (std::size_t i = 1; i < reply.lines.size(); ++i) {
      capabilities_.push_back(xb::upper(reply.lines[i].substr(4)));
    }
  }
  return reply;
}

bool SmtpClient::offers(std::string_view keyword) const {
  const std::string wanted = xb::upper(keyword);
  for (const auto& line : capabilities_) {
    const auto w = words(line);
    if (!w.empty() && w[0] == wanted) return true;
  }
  return false;
}

bool SmtpClient::offers_auth(std::string_view mechanism) const {
  const std::string wanted = xb::upper(mechanism);
  for (const auto& line : capabilities_) {
    const auto w = words(line);
    if (w.empty() || (w[0] != "AUTH" && w[0].rfind("AUTH=", 0) != 0)) continue;
    for (std::size_t i = 0; i < w.size(); ++i) {
      // "AUTH=PLAIN LOGIN" yields "PLAIN" from its first word, while a plain "AUTH" yields an
      // empty text and the mechanisms follow as further words.
      const std::string item = i == 0 ? w[0].substr(w[0].size() > 4 ? 5 : 4) : w[i];
      if (item == wanted) return true;
    }
  }
  return false;
}

// After success the capability list is empty, so the caller must send EHLO again before asking
// what is offered.
bool SmtpClient::starttls(const std::string& host, std::string& why) {
  const Reply reply = command("STARTTLS");
  if (reply.code != 220) {
    why = reply.text();
    return false;
  }
  if (!connection_.start_tls(host)) {
    why = connection_.error();
    return false;
  }
  trace('=', "TLS");
  capabilities_.clear();  // what was offered before TLS no longer holds
  return true;
}

Reply SmtpClient::auth_login(std::string_view user, std::string_view password) {
  Reply reply = command("AUTH LOGIN");
  if (reply.code != 334) return reply;
  // Base64 without a line length holds no line break, so whatever the user name contains stays one
  // command line.
  reply = command_secret(base64_encode(user), "****");
  if (reply.code != 334) return reply;
  return command_secret(base64_encode(password), "****");
}

Reply SmtpClient::auth_plain(std::string_view user, std::string_view password) {
  // Three fields parted by NUL, the first empty: user "ana" with password "x" gives 6 bytes. The
  // leading NUL needs the counted constructor, as a literal would end at it.
  const std::string token = std::string(1, '\0') + std::string(user) + '\0' + std::string(password);
  return command_secret("AUTH PLAIN " + base64_encode(token), "AUTH PLAIN ****");
}

Reply SmtpClient::start_data() {
  Reply reply = command("DATA");
  // Only 354 invites the message; any other answer, also a 2xx, means it was not taken.
  if (reply.code != 354 && reply.ok()) {
    // The text is taken before the code becomes 0, because text() then returns only error.
    reply.error = "DATA sin invitación (354): " + reply.text();
    reply.code = 0;
    close();
  }
  return reply;
}

Reply SmtpClient::data(std::string_view message) {
  Reply reply = start_data();
  if (reply.code != 354) return reply;
  std::string text = dot_stuff(message);
  // The end mark must stand on its own line, so a missing CR LF is added, also to an empty
  // message. The mark is appended after dot_stuff, which would otherwise double its dot.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
  trace('>', "(" + std::to_string(text.size()) + " bytes)");
  if (!connection_.send(text + ".\r\n")) return Reply{0, {}, connection_.error()};
  return read_reply();
}

namespace {

Delivery refused(SmtpClient& client, const std::string& step, const Reply& reply) {
  // QUIT goes out only when the failed step did bring an answer; after code 0 there may be nobody
  // to reply.
  if (client.is_open() && reply.code != 0) client.command("QUIT");
  client.close();
  return Delivery{false, step + ": " + reply.text(), {}};
}

}  // namespace

Delivery open_session(SmtpClient& client, const ServerSettings& settings) {
  client.set_trace(settings.trace);
  Reply reply = client.connect(settings.host, settings.port, settings.timeout_ms);
  if (reply.code != 220) return refused(client, "Conexión", reply);
  reply = client.ehlo(settings.helo_name);
  if (!reply.completed()) return refused(client, "EHLO", reply);
  if (client.offers("STARTTLS")) {
    std::string why;
    // A failed switch ends the session instead of going on in clear text.
    if (!client.starttls(settings.host, why)) {
      client.close();
      return Delivery{false, "STARTTLS: " + why, {}};
    }
    reply = client.ehlo(settings.helo_name);
    if (!reply.completed()) return refused(client, "EHLO", reply);
  }
  if (!settings.user.empty()) {
    if (!client.secure() && !settings.allow_auth_without_tls) {
      return refused(client, "AUTH",
                     Reply{0, {}, "sin TLS no se envían las credenciales"});
    }
    // PLAIN is used when listed and also when neither is; LOGIN only when it is listed and PLAIN
    // is not.
    reply = client.offers_auth("PLAIN") || !client.offers_auth("LOGIN")
                ? client.auth_plain(settings.user, settings.password)
                : client.auth_login(settings.user, settings.password);
    if (!reply.completed()) return refused(client, "AUTH", reply);
  }
  return Delivery{true, "", {}};
}

Delivery send_message(SmtpClient& client, const Envelope& envelope, std::string_view message) {
  auto failed = [&client](const std::string& step, const Reply& reply) {
    // RSET drops the sender and recipients already given, so the next message on this session
    // starts afresh.
    if (client.is_open() && reply.code != 0) client.command("RSET");
    return Delivery{false, step + ": " + reply.text(), {}};
  };
  if (envelope.recipients.empty()) return failed("RCPT TO", Reply{0, {}, "sin destinatario"});
  Reply reply = client.command("MAIL FROM:<" + envelope.from + ">");
  if (!reply.completed()) return failed("MAIL FROM", reply);
  // A refused recipient is reported; the others still get the message.
  std::vector<std::string> refused;
  std::size_t taken = 0;
  for (const auto& to : envelope.recipients) {
    reply = client.command("RCPT TO:<" + to + ">");
    // Code 0 is no refusal of this one recipient but a failed dialogue, so the whole message is
    // given up.
    if (reply.code == 0) return failed("RCPT TO " + to, reply);
    if (reply.completed()) {
      ++taken;
    } else {
      refused.push_back(to + ": " + reply.text());
    }
  }
  // With recipients answered 250, 550 and 250, taken is 2 and the message goes out; DATA is
  // skipped only when it is 0.
  if (taken == 0) {
    std::string all;
    for (const auto& r : refused) all += (all.empty() ? "" : "; ") + r;
    if (client.is_open()) client.command("RSET");
    return Delivery{false, "RCPT TO: " + all, refused};
  }
  reply = client.data(message);
  if (!reply.completed()) return failed("DATA", reply);
  return Delivery{true, "", refused};
}

Delivery deliver(const ServerSettings& settings, const Envelope& envelope,
                 std::string_view message) {
  SmtpClient client;
  Delivery d = open_session(client, settings);
  if (!d.sent) return d;
  d = send_message(client, envelope, message);
  // The answer to QUIT does not change the result, since the message was accepted or refused
  // before.
  if (client.is_open()) client.command("QUIT");
  client.close();
  return d;
}

}  // namespace mail
