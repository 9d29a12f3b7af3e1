/*
 * Runs a mailbox session as strict question and answer: a command goes out as one line, and
 * read_reply turns the one line that comes back into ok and text. The callers parse that text for
 * numbers, and top alone reads on past the reply. When a reading fails or exceeds its bound the
 * connection is closed, because nobody could tell where the next answer begins. connect comes
 * first, then start_tls if wanted, then login.
 */
#include "platform/mail/pop3.h"

#include <cstdlib>

#include "platform/mail/mime.h"

namespace mail {

Pop3Reply Pop3Client::connect(const std::string& host, int port, int timeout_ms) {
  connection_.close();
  if (!connection_.open(host, port, timeout_ms)) return {false, connection_.error()};
  return read_reply();
}

Pop3Reply Pop3Client::read_reply() {
  const WaitBound bound(connection_, connection_.timeout());
  std::string line;
  if (!connection_.read_line(line, kMaxPop3Line + 1)) {
    const std::string why = connection_.error();
    connection_.close();
    return {false, why};
  }
  // The rest of a longer line would be read as the next reply: the dialogue ends here.
  if (line.size() > kMaxPop3Line) {
    connection_.close();
    return {false, "Respuesta del servidor demasiado larga"};
  }
  // "+OK 2 320" gives "2 320"; a bare "+OK" has only three characters and gives an empty text.
  if (line.rfind("+OK", 0) == 0) return {true, line.size() > 4 ? line.substr(4) : ""};
  return {false, line.rfind("-ERR", 0) == 0 && line.size() > 5 ? line.substr(5) : line};
}

Pop3Reply Pop3Client::command(std::string_view line) {
  if (has_line_break(line)) return {false, "línea con salto de línea rechazada"};
  if (!connection_.send(std::string(line) + "\r\n")) return {false, connection_.error()};
  return read_reply();
}

bool Pop3Client::start_tls(const std::string& host, std::string& why) {
  const Pop3Reply reply = command("STLS");
  if (!reply.ok) {
    why = "STLS: " + reply.text;
    return false;
  }
  if (!connection_.start_tls(host)) {
    why = connection_.error();
    return false;
  }
  return true;
}

Pop3Reply Pop3Client::login(std::string_view user, std::string_view password, bool allow_clear_text) {
  // Tested before USER goes out, since command would refuse a bad password only after the name had
  // been sent.
  if (has_line_break(user) || has_line_break(password)) return {false, "credenciales con salto de línea rechazadas"};
  if (!connection_.secure() && !allow_clear_text) return {false, "sin TLS no se envían las credenciales"};
  Pop3Reply reply = command("USER " + std::string(user));
  if (!reply.ok) return reply;
  return command("PASS " + std::string(password));
}

long Pop3Client::count() {
  const Pop3Reply reply = command("STAT");
  return reply.ok ? std::strtol(reply.text.c_str(), nullptr, 10) : -1;
}

long Pop3Client::size(long n) {
  const Pop3Reply reply = command("LIST " + std::to_string(n));
  if (!reply.ok) return -1;
  // "+OK n size"
  const auto blank = reply.text.find(' ');
  // For "+OK 3 1200" the text is "3 1200", and the number after the blank, 1200, is the size.
  return blank == std::string::npos ? -1 : std::strtol(reply.text.c_str() + blank + 1, nullptr, 10);
}

Pop3Reply Pop3Client::top(long n, long lines) {
  // The whole answer, its text too, must come within the time-out and stay within its bound;
  // otherwise the dialogue is out of step and ends.
  const WaitBound bound(connection_, connection_.timeout());
  Pop3Reply reply = command("TOP " + std::to_string(n) + " " + std::to_string(lines));
  if (!reply.ok) return reply;
  std::string text;
  for (std::string line;;) {
    if (!connection_.read_line(line)) {
      const std::string why = connection_.error();
      connection_.close();
      return {false, why};
    }
    if (line == ".") break;
    // Comes after the test for the end: ".." is a stuffed "." of the message, and stripped earlier
    // it would end the text too soon.
    if (!line.empty() && line[0] == '.') line.erase(0, 1);
    text += line + "\r\n";
    if (text.size() > kMaxTopText) {
      connection_.close();
      return {false, "Respuesta del servidor demasiado larga"};
    }
  }
  return {true, text};
}

Pop3Reply Pop3Client::remove(long n) { return command("DELE " + std::to_string(n)); }

void Pop3Client::quit() {
  // The answer is ignored, as the connection closes either way; close() alone skips QUIT, so
  // messages marked by remove would stay.
  if (connection_.is_open()) command("QUIT");
  connection_.close();
}

}  // namespace mail
