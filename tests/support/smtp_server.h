// The loopback SMTP server of the mail tests (tests/support/smtp_server.py), started on free
// ports for one test program and stopped by its process id, or by itself when that program
// ends in any other way (Lifeline); and what it received, read back.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/lifeline.h"
#include "tests/support/test_certificates.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

// One leaf part of a received message, its transfer encoding undone.
struct ReceivedPart {
  std::map<std::string, std::string> info;  // Content-Type, Charset, Content-ID, Disposition, Filename, Name
  std::string data;
};

// One message as the server accepted it.
struct ReceivedMessage {
  std::string from;
  std::vector<std::string> recipients;
  std::string auth;  // the user that authenticated, "-" for none
  bool tls = false;
  std::vector<std::pair<std::string, std::string>> headers;  // decoded
  std::string raw;
  std::vector<ReceivedPart> parts;

  // Every value of the header (any case of the name), in order.
  std::vector<std::string> header(const std::string& name) const;
};

class LoopbackSmtpServer {
 public:
  // Kinds of listeners: "plain" (AUTH allowed without TLS), "tls" (STARTTLS, AUTH after it),
  // "plainonly" (no TLS, AUTH PLAIN only), and as "tls" but with a certificate a client must
  // refuse: "tls-unknown-ca", "tls-self-signed", "tls-wrong-name", "tls-expired"; and servers
  // that misbehave on purpose: "data250" (250 instead of 354 to DATA), "endless" (an EHLO reply
  // that never ends), "drip" (a greeting sent a byte at a time, never ended), "tls454" (454 to
  // the STARTTLS it offers), "envelope354" (354 to MAIL FROM and RCPT TO). With
  // `trust_authority` the authority behind the "tls" certificate (for localhost and 127.0.0.1)
  // is trusted in the current user's root store while the test program runs
  // (TestCertificates). Throws std::runtime_error when it does not start.
  LoopbackSmtpServer(const std::string& user, const std::string& password,
                     bool trust_authority = true);
  ~LoopbackSmtpServer();
  LoopbackSmtpServer(const LoopbackSmtpServer&) = delete;
  LoopbackSmtpServer& operator=(const LoopbackSmtpServer&) = delete;

  int port(const std::string& kind) const;
  // Everything clients sent to the listener of the kind so far, decrypted after STARTTLS.
  std::string received(const std::string& kind) const;
  // Messages received so far, oldest first.
  std::vector<ReceivedMessage> messages() const;
  // Waits, pumping messages, until at least n messages arrived.
  bool wait_for_messages(std::size_t n,
                         std::chrono::milliseconds bound = std::chrono::seconds(10)) const;
  // The server's process id on the host.
  const std::string& host_pid() const { return pid_; }

 private:
  TempDir dir_;
  Lifeline lifeline_;
  std::map<std::string, int> ports_;
  std::string pid_;
};

}  // namespace testsupport
