// A POP3 server on the loopback address for the mail tests: tests/support/pop3_server.py on a
// free port, serving the messages given to one user, stopped by its process id, or by itself
// when the test program ends in any other way (Lifeline).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/lifeline.h"
#include "tests/support/test_certificates.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

class LoopbackPop3Server {
 public:
  // Serves the messages (CR LF lines) in order on two ports: port() without TLS, tls_port()
  // offering STLS with a certificate for localhost and 127.0.0.1 whose authority is trusted
  // while the test program runs (with `trust_authority`, TestCertificates). Throws std::runtime_error when it does not
  // start.
  LoopbackPop3Server(const std::string& user, const std::string& password,
                     const std::vector<std::string>& messages, bool trust_authority = true);
  ~LoopbackPop3Server();
  LoopbackPop3Server(const LoopbackPop3Server&) = delete;
  LoopbackPop3Server& operator=(const LoopbackPop3Server&) = delete;

  int port() const { return port_; }
  int tls_port() const { return tls_port_; }
  // The ports that misbehave on purpose, anybody logged in: "endless" (a TOP text that never
  // ends), "drip" (a greeting sent a byte at a time, never ended), "longline" (a greeting of
  // 5000 characters); 0 for another kind.
  int port(const std::string& kind) const;
  // Every line clients sent to the port so far (after STLS as decrypted).
  std::string received(bool tls) const;
  // How many messages the maildrop still holds (deletions take effect at QUIT).
  std::size_t left() const;
  // The server's process id on the host.
  const std::string& host_pid() const { return pid_; }

 private:
  TempDir dir_;
  Lifeline lifeline_;
  int port_ = 0;
  int tls_port_ = 0;
  std::map<std::string, int> ports_;
  std::string pid_;
};

}  // namespace testsupport
