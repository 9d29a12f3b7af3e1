#pragma once
// One TCP connection to a mail server over Winsock, with a time-out on every wait, read by
// lines, and switched to TLS through the system's Schannel when the dialogue asks for it.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mail {

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects to the host (a name or a dotted address) and port; false with error() set.
  bool open(const std::string& host, int port, int timeout_ms);
  // The time-out of every later wait for the server.
  void set_timeout(int timeout_ms);
  int timeout() const;
  // Sends the bytes (encrypted once TLS is on); false with error() set.
  bool send(std::string_view bytes);
  // Reads one line without its CR LF, at most `limit` characters (the rest of a longer line
  // follows as the next line); false on time-out or a closed connection, with error() set.
  bool read_line(std::string& line, std::size_t limit = 1000);
  // Runs the TLS handshake (within the time-out as a whole) for the server's name and verifies
  // the certificate it presents
  // (a trusted root, valid today, issued for that name or address); false with error() set,
  // saying why a certificate was refused, and the connection closed. Afterwards every send and
  // read goes through the secured channel.
  bool start_tls(const std::string& host);
  // Closes the connection (TLS first); nothing when closed.
  void close();

  bool is_open() const;
  bool secure() const;
  // Every wait for the server ends by this moment, however it drips its bytes (none: only the
  // time-out of each wait). WaitBound sets it for one command.
  void set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
    deadline_ = deadline;
  }
  std::optional<std::chrono::steady_clock::time_point> deadline() const { return deadline_; }
  // Whether the last failure was a time-out.
  bool timed_out() const { return timed_out_; }
  // Text of the last failure.
  const std::string& error() const { return error_; }

 private:
  struct State;
  bool fail(const std::string& text, int code);
  bool receive_raw(std::string& into);
  bool fill_plain();
  std::unique_ptr<State> state_;
  std::string pending_;   // received plain text not yet handed out
  std::string error_;
  bool timed_out_ = false;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// One command's reply must arrive whole within the connection's time-out: a server that sends
// a byte now and then, or line after line, cannot hold the client longer than that. Bounds
// nest: an inner one (a reply line) never reaches past the outer one (the whole command), and
// the outer one holds again when the inner one ends.
class WaitBound {
 public:
  WaitBound(Connection& connection, int bound_ms)
      : connection_(connection), outer_(connection.deadline()) {
    const auto own = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    connection_.set_deadline(outer_ && *outer_ < own ? *outer_ : own);
  }
  ~WaitBound() { connection_.set_deadline(outer_); }
  WaitBound(const WaitBound&) = delete;
  WaitBound& operator=(const WaitBound&) = delete;

 private:
  Connection& connection_;
  std::optional<std::chrono::steady_clock::time_point> outer_;
};

}  // namespace mail
