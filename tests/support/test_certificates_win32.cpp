#include "tests/support/test_certificates.h"

#include "platform/win32/windows.h"
#include <wincrypt.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

// A certificate authority trusted in the current user's root store for as long as this lives,
// so that the client's real verification runs against the test's own server certificates.
// Windows would ask the user to confirm the addition; Wine adds it without asking.
struct TestCertificates::TrustedRoot {
  std::string der;

  // The registry part of the store, where the change is written when the store closes: Wine
  // does not pass a removal through the whole system store on to the registry.
  static HCERTSTORE open_store() {
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER,
                         "Root");
  }

  explicit TrustedRoot(std::string encoded) : der(std::move(encoded)) {
    HCERTSTORE store = open_store();
    if (!store) throw std::runtime_error("the root store did not open");
    const BOOL added = CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), DWORD(der.size()),
        CERT_STORE_ADD_NEW, nullptr);
    const DWORD error = GetLastError();
    CertCloseStore(store, 0);
    if (!added) {
      throw std::runtime_error("the test authority was not trusted: " + std::to_string(error));
    }
  }
  ~TrustedRoot() {
    HCERTSTORE store = open_store();
    if (!store) return;
    PCCERT_CONTEXT wanted = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), DWORD(der.size()));
    PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                      CERT_FIND_EXISTING, wanted, nullptr);
    CertFreeCertificateContext(wanted);
    if (found) CertDeleteCertificateFromStore(found);  // frees the context too
    CertCloseStore(store, 0);
  }
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;
};

TestCertificates::TestCertificates(bool trust_authority) : folder_(dir_ / "certs") {
  fs::create_directories(folder_);
  const fs::path script = fixtures_dir().parent_path() / "support" / "smtp_server_certs.sh";
  if (run_host_program("cd " + quoted(host_path(dir_.path())) + " && /bin/sh " +
                       quoted(host_path(script)) + " certs >cert.log 2>&1") != 0) {
    throw std::runtime_error("the test certificates were not made: " + read_all(dir_ / "cert.log"));
  }
  if (trust_authority) root_ = std::make_unique<TrustedRoot>(read_all(folder_ / "ca.der"));
}

const TestCertificates& TestCertificates::of_this_program(bool trust_authority) {
  static std::unique_ptr<TestCertificates> trusted, untrusted;
  auto& kept = trust_authority ? trusted : untrusted;
  if (!kept) kept = std::make_unique<TestCertificates>(trust_authority);
  return *kept;
}

TestCertificates::~TestCertificates() = default;

}  // namespace testsupport
