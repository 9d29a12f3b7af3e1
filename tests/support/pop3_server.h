// A POP3 server on the loopback address for the mail tests: tests/support/pop3_server.py on a
// free port, serving the messages given to one user, stopped by its process id.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testsupport {

class LoopbackPop3Server {
 public:
  // Serves the messages (CR LF lines) in order; throws std::runtime_error when it does not start.
  LoopbackPop3Server(const std::string& user, const std::string& password,
                     const std::vector<std::string>& messages);
  ~LoopbackPop3Server();
  LoopbackPop3Server(const LoopbackPop3Server&) = delete;
  LoopbackPop3Server& operator=(const LoopbackPop3Server&) = delete;

  int port() const { return port_; }
  // How many messages the maildrop still holds (deletions take effect at QUIT).
  std::size_t left() const;

 private:
  TempDir dir_;
  int port_ = 0;
  std::string pid_;
};

}  // namespace testsupport
