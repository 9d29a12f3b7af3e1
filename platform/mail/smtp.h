#pragma once
// The SMTP dialogue over one connection: one complete reply per command (a reply goes on while
// the fourth character of its line is "-"), the capabilities of EHLO, STARTTLS, AUTH LOGIN and
// AUTH PLAIN, and the envelope and data of one message. A reply of 4xx or 5xx is a refusal at
// every step.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mail/connection.h"

namespace mail {

// One reply of the server.
struct Reply {
  int code = 0;                     // 0 when none arrived (time-out, closed connection)
  std::vector<std::string> lines;   // every line as received
  std::string error;                // the connection's failure when code is 0

  // Accepted: 2xx, or 3xx where the server waits for more.
  bool ok() const { return code >= 200 && code < 400; }
  // Done: 2xx, what a command that expects no continuation must get (MAIL FROM, RCPT TO, the
  // end of the message).
  bool completed() const { return code >= 200 && code < 300; }
  // The server's text (every line joined by blanks), or the failure.
  std::string text() const;
};

// Bounds of one reply: longer lines or more lines are a failure, not an answer. The whole
// reply must also arrive within the connection's time-out.
inline constexpr std::size_t kMaxReplyLine = 1000;
inline constexpr std::size_t kMaxReplyLines = 100;

// Writes one line of the dialogue: ">" for what was sent, "<" for what was received.
using TraceSink = std::function<void(char direction, std::string_view line)>;

class SmtpClient {
 public:
  // Connects and reads the greeting; the greeting reply (code 0 when not connected).
  Reply connect(const std::string& host, int port, int timeout_ms);
  void set_timeout(int timeout_ms) { connection_.set_timeout(timeout_ms); }
  void set_trace(TraceSink trace) { trace_ = std::move(trace); }

  // Sends the line + CR LF and reads the reply. A line holding CR or LF is not sent (it would be
  // more than one command): code 0 and the refusal as the error.
  Reply command(std::string_view line);
  // The same for a line with credentials: the trace shows `shown` in its place.
  Reply command_secret(std::string_view line, std::string_view shown);
  // Sends a line + CR LF without waiting for a reply.
  bool send_line(std::string_view line);
  // Sends bytes as they are.
  bool send_raw(std::string_view bytes);
  // Reads one complete reply.
  Reply read_reply();

  // EHLO with the name; on success the capability lines are kept.
  Reply ehlo(std::string_view name);
  // Whether the last EHLO offered the keyword (first word of a capability line, any case).
  bool offers(std::string_view keyword) const;
  // Whether the last EHLO offered the AUTH mechanism.
  bool offers_auth(std::string_view mechanism) const;
  // STARTTLS and the TLS handshake; false with `why` set.
  bool starttls(const std::string& host, std::string& why);
  bool secure() const { return connection_.secure(); }

  // AUTH LOGIN with user and password; the last reply.
  Reply auth_login(std::string_view user, std::string_view password);
  // AUTH PLAIN with user and password.
  Reply auth_plain(std::string_view user, std::string_view password);

  // DATA alone: its reply when it is the 354 that invites the message; any other answer is a
  // refusal (a 2xx or 3xx one as code 0 with the answer in the error, the connection closed,
  // since the dialogue is out of step with such a server).
  Reply start_data();
  // DATA, then the message dot-stuffed and ended by "." on a line of its own; the reply to the
  // message, or the refusal of DATA: any answer to DATA but 354 is one (code 0, the answer in
  // the error, the connection closed).
  Reply data(std::string_view message);

  void close() { connection_.close(); }
  bool is_open() const { return connection_.is_open(); }
  const Connection& connection() const { return connection_; }
  Connection& connection() { return connection_; }

 private:
  void trace(char direction, std::string_view line);
  Connection connection_;
  TraceSink trace_;
  std::vector<std::string> capabilities_;
};

// Where and how one message is delivered.
struct ServerSettings {
  std::string host;
  int port = 25;
  std::string helo_name = "SMTP32";  // name given in EHLO
  std::string user;                  // authenticate when not empty
  std::string password;
  // AUTH on a connection without TLS sends the credentials readable by anyone on the way; only
  // an explicit installation setting allows it.
  bool allow_auth_without_tls = false;
  int timeout_ms = 30000;
  TraceSink trace;
};

struct Envelope {
  std::string from;
  std::vector<std::string> recipients;  // to, copies and blind copies
};

// What became of one delivery.
struct Delivery {
  bool sent = false;      // the server accepted the message for at least one recipient
  std::string error;      // why not: the server's reply or the connection's failure
  std::vector<std::string> refused;  // recipients the server refused, each with its reply
};

// Connects, greets (EHLO), switches to TLS when the server offers it and authenticates when
// asked; on failure the client is closed.
Delivery open_session(SmtpClient& client, const ServerSettings& settings);
// Sends one message (composed, not dot-stuffed) on an open session: every recipient the server
// accepts gets it and the refused ones are listed; with none accepted, or a refusal of the
// message itself, nothing is sent. The session stays usable after a refusal.
Delivery send_message(SmtpClient& client, const Envelope& envelope, std::string_view message);
// Both, then QUIT.
Delivery deliver(const ServerSettings& settings, const Envelope& envelope, std::string_view message);

}  // namespace mail
