#pragma once
// The POP3 dialogue over one connection: greeting, STLS, USER and PASS, STAT, LIST, TOP, DELE
// and QUIT. The credentials go only over TLS, unless the caller allows clear text. A reply is
// one line beginning "+OK" or "-ERR"; TOP's text follows until a line of its own ".", with the
// leading dot of stuffed lines removed.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/mail/connection.h"

namespace mail {

// Bounds of the server's answers: a reply line (longer is a failure, not an answer), and the
// text TOP brings. Each answer, TOP's text too, must also arrive within the time-out.
inline constexpr std::size_t kMaxPop3Line = 1000;
inline constexpr std::size_t kMaxTopText = 4 * 1024 * 1024;

struct Pop3Reply {
  bool ok = false;
  std::string text;  // the line after "+OK " / "-ERR ", or the connection's failure
};

class Pop3Client {
 public:
  // Connects and reads the greeting.
  Pop3Reply connect(const std::string& host, int port, int timeout_ms);
  // STLS and the TLS handshake, the server's certificate checked as for SMTP; false with `why`
  // (the server's refusal, or why its certificate was refused, and then the connection closed).
  bool start_tls(const std::string& host, std::string& why);
  bool secure() const { return connection_.secure(); }
  // USER, then PASS when the user was accepted; the last reply. Neither goes out with a line
  // break, nor on a connection without TLS unless `allow_clear_text`.
  Pop3Reply login(std::string_view user, std::string_view password, bool allow_clear_text = false);
  // Sends the line and reads one reply line (a line with CR or LF is not sent).
  Pop3Reply command(std::string_view line);
  // Messages in the maildrop, -1 when STAT failed.
  long count();
  // Size in bytes of message n (1-based), -1 when refused.
  long size(long n);
  // The header and the first `lines` lines of the body of message n; ok false when refused.
  Pop3Reply top(long n, long lines);
  // Marks message n deleted (the server removes it at QUIT).
  Pop3Reply remove(long n);
  // QUIT and close.
  void quit();
  void close() { connection_.close(); }
  bool is_open() const { return connection_.is_open(); }

 private:
  Pop3Reply read_reply();
  Connection connection_;
};

}  // namespace mail
