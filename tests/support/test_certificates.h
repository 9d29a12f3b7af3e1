// Throw-away certificates for the loopback mail servers (tests/support/smtp_server_certs.sh
// names them and says what each is for).
#pragma once

#include <filesystem>
#include <memory>

#include "tests/support/temp_dir.h"

namespace testsupport {

class TestCertificates {
 public:
  // The certificates of this test program, made at the first call and kept until it ends; with
  // `trust_authority` the authority behind "tls.pem" is trusted in the current user's root
  // store meanwhile. One set for every server of the program: the system reads the trusted
  // roots once for its chain checks, so an authority trusted later is not seen. Throws
  // std::runtime_error when they cannot be made or trusted.
  static const TestCertificates& of_this_program(bool trust_authority = true);

  // The folder holding them (see smtp_server_certs.sh for the files).
  const std::filesystem::path& folder() const { return folder_; }

  explicit TestCertificates(bool trust_authority);
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

 private:
  struct TrustedRoot;
  TempDir dir_;
  std::filesystem::path folder_;
  std::unique_ptr<TrustedRoot> root_;
};

}  // namespace testsupport
