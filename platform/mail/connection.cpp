/*
 * Carries a mail dialogue over one blocking TCP socket, in clear or through Schannel. Received
 * plain text gathers in pending_, from which read_line cuts lines; when no line is ready,
 * fill_plain adds more, either straight from receive_raw or by decrypting what receive_raw
 * appended to State::encrypted. open must succeed before anything else, and start_tls may then
 * switch the same socket over, after which send and fill_plain branch on State::tls. close brings
 * the object back to a state from which open can start again.
 */
#include "platform/mail/connection.h"

// The gateway keeps winsock.h out (WIN32_LEAN_AND_MEAN), so Winsock 2 may follow it.
#include "platform/win32/windows.h"
#include <winsock2.h>
#include <ws2tcpip.h>
#include <wincrypt.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace mail {

namespace {

// Winsock wants one start-up per process before any socket call.
bool winsock_ready() {
  // A static local is initialised once, even with several threads, so a failed start-up is
  // remembered too: later calls return false without trying again.
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// The cast to unsigned makes a negative status print as its eight hexadecimal digits, for example
// "(0x80090308)". Text beyond 95 characters is cut, and the code stands last, so `what` has to
// stay short for the code to survive.
std::string code_text(const char* what, long code) {
  char text[96];
  std::snprintf(text, sizeof text, "%s (0x%08lX)", what, (unsigned long)code);
  return text;
}

// Frees a buffer that the security package allocated for us.
struct SspiBuffer {
  // Starts as null so that the destructor does nothing when the package returned no token. It must
  // never point at memory of our own, because FreeContextBuffer would be called on it.
  SecBuffer buffer{0, SECBUFFER_TOKEN, nullptr};
  ~SspiBuffer() {
    if (buffer.pvBuffer) FreeContextBuffer(buffer.pvBuffer);
  }
};

struct CertificateFree {
  void operator()(PCCERT_CONTEXT c) const { CertFreeCertificateContext(c); }
};
struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT c) const { CertFreeCertificateChain(c); }
};

// Why the certificate the server presented does not prove it is `host`, or empty when it does:
// its chain must end at a root the system trusts, every link be valid today, and it must be
// issued for a server of the name or address the client connected to.
std::string certificate_problem(CtxtHandle& context, const std::string& host) {
  const std::string refused = "Certificado del servidor rechazado: ";
  PCCERT_CONTEXT presented = nullptr;
  if (QueryContextAttributesA(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &presented) != SEC_E_OK ||
      !presented) {
    return refused + "el servidor no presentó ninguno";
  }
  // The query hands over a reference to the certificate that we must release; the owner does so on
  // each return below.
  const std::unique_ptr<const CERT_CONTEXT, CertificateFree> certificate(presented);
  // Asks for a chain valid for server authentication: a certificate issued only for some other use
  // gets an error bit in the chain's TrustStatus and is refused below.
  char* server_auth[] = {const_cast<char*>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA wanted{};
  wanted.cbSize = sizeof wanted;
  wanted.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  wanted.RequestedUsage.Usage.cUsageIdentifier = 1;
  wanted.RequestedUsage.Usage.rgpszUsageIdentifier = server_auth;
  PCCERT_CHAIN_CONTEXT built = nullptr;
  // The server's own intermediate certificates come in the certificate's store.
  if (!CertGetCertificateChain(nullptr, certificate.get(), nullptr, certificate->hCertStore,
                               &wanted, 0, nullptr, &built)) {
    return code_text((refused + "no se pudo comprobar").c_str(), long(GetLastError()));
  }
  const std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(built);
  const std::string untrusted = refused + "no lo emitió una entidad de confianza";
  const std::string expired = refused + "caducado o todavía no válido";
  // The chain's own verdict first: Wine's policy check below passes a chain that stops short
  // of any root, as one from an unknown authority does when the server sends no more.
  const DWORD errors = chain->TrustStatus.dwErrorStatus;
  // Tested before the dates, so a certificate that is both untrusted and expired is reported as
  // untrusted.
  if (errors & (CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_UNTRUSTED_ROOT |
                CERT_TRUST_IS_NOT_SIGNATURE_VALID)) {
    return untrusted;
  }
  if (errors & CERT_TRUST_IS_NOT_TIME_VALID) return expired;
  // Whatever bit is left, such as a usage that does not match, still refuses the certificate; the
  // message then carries the raw bits.
  if (errors != CERT_TRUST_NO_ERROR) {
    return code_text((refused + "no es válido").c_str(), long(errors));
  }
  // The first call only measures and the second fills the string. The length is given explicitly,
  // so no terminator is converted; the wstring supplies its own for pwszServerName.
  const int length = MultiByteToWideChar(CP_ACP, 0, host.data(), int(host.size()), nullptr, 0);
  std::wstring name(std::size_t(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, host.data(), int(host.size()), name.data(), length);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA server{};
  server.cbSize = sizeof server;
  server.dwAuthType = AUTHTYPE_SERVER;
  server.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &server;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  // A false return means that the check could not be carried out. When it could, the verdict on
  // the certificate is in status.dwError, even though the call itself succeeded.
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status)) {
    return code_text((refused + "no se pudo comprobar").c_str(), long(GetLastError()));
  }
  // dwError is unsigned while the CERT_E constants are negative HRESULT values, hence the cast.
  // Zero is the one outcome of the whole function that accepts the certificate; an unknown code
  // refuses it.
  switch (HRESULT(status.dwError)) {
    case 0:
      return "";
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
      return untrusted;
    case CERT_E_EXPIRED:
      return expired;
    case CERT_E_CN_NO_MATCH:
      return refused + "no es para " + host;
    default:
      return code_text((refused + "no es válido").c_str(), long(status.dwError));
  }
}

}  // namespace

// What the connection holds from Windows, kept behind a pointer so that the header needs no
// Windows types. Its destructor releases only the TLS handles; the socket is closed by
// Connection::close.
struct Connection::State {
  SOCKET socket = INVALID_SOCKET;
  int timeout_ms = 5000;
  bool tls = false;
  CredHandle credentials{};
  CtxtHandle context{};
  // Tell which of the two handles above must be released. They are separate from tls because a
  // handshake can stop with the credentials acquired but no context, or with both and no secured
  // channel yet.
  bool have_credentials = false;
  bool have_context = false;
  // Filled once the handshake is done; send needs it to lay out each record.
  SecPkgContext_StreamSizes sizes{};
  std::string encrypted;  // received bytes of the secured channel not yet decrypted

  ~State() { release_tls(); }
  // Deletes the context before the credentials it was made from. The cleared flags make a second
  // call harmless, as happens when close and then the destructor run it.
  void release_tls() {
    if (have_context) DeleteSecurityContext(&context);
    if (have_credentials) FreeCredentialsHandle(&credentials);
    have_context = have_credentials = tls = false;
  }
};

Connection::Connection() : state_(std::make_unique<State>()) {}

Connection::~Connection() { close(); }

// Returns false so that callers can fail in one statement. A code of 0 adds no number, while 10061
// gives "text (10061)". timed_out_ is left alone: the place that notices a time-out sets it first.
bool Connection::fail(const std::string& text, int code) {
  error_ = code ? text + " (" + std::to_string(code) + ")" : text;
  return false;
}

bool Connection::is_open() const { return state_->socket != INVALID_SOCKET; }

bool Connection::secure() const { return state_->tls; }

void Connection::set_timeout(int timeout_ms) { state_->timeout_ms = timeout_ms; }

int Connection::timeout() const { return state_->timeout_ms; }

// Drops any earlier connection first. The new socket goes into state_ only once it is connected,
// so after a failure is_open() stays false and each early return has to close the socket itself.
bool Connection::open(const std::string& host, int port, int timeout_ms) {
  close();
  timed_out_ = false;
  state_->timeout_ms = timeout_ms;
  if (!winsock_ready()) return fail("Winsock no disponible", WSAGetLastError());
  addrinfo hints{};
  // IPv4 only, and of the addresses found just the first is tried.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    return fail("Servidor desconocido: " + host, WSAGetLastError());
  }
  const SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (s == INVALID_SOCKET) {
    freeaddrinfo(found);
    return fail("No se pudo crear el socket", WSAGetLastError());
  }
  // Connect without blocking, so that an unreachable server costs no more than the time-out.
  u_long non_blocking = 1;
  ioctlsocket(s, FIONBIO, &non_blocking);
  int rc = connect(s, found->ai_addr, int(found->ai_addrlen));
  freeaddrinfo(found);
  // WSAEWOULDBLOCK means that the connection is under way. Winsock then reports success in the
  // writable set and failure in the exception set, so select has to watch both.
  if (rc == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    // Splits milliseconds into seconds and microseconds: 5300 gives 5 and 300000.
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    rc = select(0, nullptr, &writable, &failed, &tv);
    int error = 0;
    int length = sizeof error;
    // The reason for a failed connect is kept on the socket, not in the last error, and must be
    // fetched before the socket is closed.
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
    if (rc == 0) {
      closesocket(s);
      timed_out_ = true;
      return fail("TimeOut al conectar con " + host, 0);
    }
    if (rc < 0 || error != 0 || !FD_ISSET(s, &writable)) {
      closesocket(s);
      return fail("No se pudo conectar con " + host, error ? error : WSAGetLastError());
    }
  } else if (rc == SOCKET_ERROR) {
    // Saved first, because closesocket may replace the last error.
    const int error = WSAGetLastError();
    closesocket(s);
    return fail("No se pudo conectar con " + host, error);
  }
  // Back to blocking mode, on which send_all relies: otherwise a full send buffer would make
  // ::send fail with WSAEWOULDBLOCK and be taken for a broken connection.
  non_blocking = 0;
  ioctlsocket(s, FIONBIO, &non_blocking);
  state_->socket = s;
  pending_.clear();
  return true;
}

// Sends raw bytes on the socket, all of them.
static bool send_all(SOCKET s, const char* data, std::size_t n) {
  // ::send may take only part of the data: if 4096 of 10000 bytes go out, the next turn starts at
  // byte 4096 with 5904 left. A result of zero counts as failure, so the loop cannot spin.
  while (n > 0) {
    const int sent = ::send(s, data, int(n), 0);
    if (sent == SOCKET_ERROR || sent == 0) return false;
    data += sent;
    n -= std::size_t(sent);
  }
  return true;
}

bool Connection::send(std::string_view bytes) {
  if (!is_open()) return fail("Sin conexión", 0);
  if (!state_->tls) {
    if (!send_all(state_->socket, bytes.data(), bytes.size())) {
      return fail("Error al enviar", WSAGetLastError());
    }
    return true;
  }
  const auto& sizes = state_->sizes;
  std::vector<char> record;
  while (!bytes.empty()) {
    // One record carries at most cbMaximumMessage bytes. If that were 16384, a text of 40000 bytes
    // would go out as 16384, 16384 and 7232.
    const std::size_t n = std::min<std::size_t>(bytes.size(), sizes.cbMaximumMessage);
    record.assign(sizes.cbHeader + n + sizes.cbTrailer, 0);
    // EncryptMessage works in place, so the caller's read-only bytes are copied between the room
    // for the header and the room for the trailer.
    std::memcpy(record.data() + sizes.cbHeader, bytes.data(), n);
    SecBuffer buffers[4] = {
        {sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
        {ULONG(n), SECBUFFER_DATA, record.data() + sizes.cbHeader},
        {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes.cbHeader + n},
        {0, SECBUFFER_EMPTY, nullptr},
    };
    SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = EncryptMessage(&state_->context, 0, &description, 0);
    if (status != SEC_E_OK) return fail(code_text("Error de cifrado", status), 0);
    // The trailer may turn out shorter than the room reserved for it, so the length comes from the
    // buffers as EncryptMessage updated them, not from record.size().
    const std::size_t total = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
    if (!send_all(state_->socket, record.data(), total)) {
      return fail("Error al enviar", WSAGetLastError());
    }
    bytes.remove_prefix(n);
  }
  return true;
}

// Does one wait and one read of up to 4096 bytes, appended to `into`; what was there before stays,
// also on failure. Callers loop when they need more.
bool Connection::receive_raw(std::string& into) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(state_->socket, &readable);
  long long wait_ms = state_->timeout_ms;
  if (deadline_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          *deadline_ - std::chrono::steady_clock::now())
                          .count();
    // The nearer limit wins: with a time-out of 5000 ms and a deadline 1200 ms away, the wait is
    // 1200 ms. A deadline already past gives 0, with which select merely polls, so bytes that have
    // already arrived are still read.
    wait_ms = std::max<long long>(0, std::min<long long>(wait_ms, left));
  }
  timeval tv{long(wait_ms / 1000), long((wait_ms % 1000) * 1000)};
  const int rc = select(0, &readable, nullptr, nullptr, &tv);
  if (rc == 0) {
    timed_out_ = true;
    return fail("TimeOut", 0);
  }
  if (rc < 0) return fail("Error al recibir", WSAGetLastError());
  char buffer[4096];
  const int n = recv(state_->socket, buffer, sizeof buffer, 0);
  if (n == 0) return fail("El servidor cerró la conexión", 0);
  if (n < 0) return fail("Error al recibir", WSAGetLastError());
  into.append(buffer, std::size_t(n));
  return true;
}

// Adds received plain text to pending_: straight from the socket, or decrypted from the
// secured channel (reading more while a record is incomplete).
bool Connection::fill_plain() {
  if (!state_->tls) return receive_raw(pending_);
  auto& encrypted = state_->encrypted;
  for (;;) {
    // Decrypts what is already held before waiting on the socket: one read may bring several
    // records, and waiting for more while a whole one lies here could end in a time-out.
    if (!encrypted.empty()) {
      SecBuffer buffers[4] = {
          {ULONG(encrypted.size()), SECBUFFER_DATA, encrypted.data()},
          {0, SECBUFFER_EMPTY, nullptr},
          {0, SECBUFFER_EMPTY, nullptr},
          {0, SECBUFFER_EMPTY, nullptr},
      };
      SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS status = DecryptMessage(&state_->context, &description, 0, nullptr);
      if (status == SEC_E_OK) {
        // Decryption happens inside `encrypted`, and the returned buffers point into it. The
        // surplus is therefore copied out before that string is replaced: of 100 bytes with a
        // first record of 60, the last 40 are kept for the next turn.
        std::string extra;
        bool got = false;
        for (const auto& b : buffers) {
          if (b.BufferType == SECBUFFER_DATA && b.cbBuffer) {
            pending_.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
            got = true;
          }
          if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer) {
            extra.assign(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
          }
        }
        encrypted = extra;
        // A record can be valid and yet carry no text. Then the loop goes on, since returning true
        // promises that pending_ has grown.
        if (got) return true;
        continue;
      }
      // This status is the server's close_notify, an orderly end of the channel.
      if (status == SEC_I_CONTEXT_EXPIRED) return fail("El servidor cerró la conexión", 0);
      if (status != SEC_E_INCOMPLETE_MESSAGE) return fail(code_text("Error de descifrado", status), 0);
    }
    if (!receive_raw(encrypted)) return false;
  }
}

bool Connection::read_line(std::string& line, std::size_t limit) {
  timed_out_ = false;
  if (!is_open()) return fail("Sin conexión", 0);
  for (;;) {
    const std::size_t end = pending_.find('\n');
    // With a limit of 5 and "abcdefg\n" in pending_, the line end at 7 is too far: this call
    // returns "abcde" and the next one "fg".
    if (end != std::string::npos && end <= limit) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (pending_.size() >= limit) {
      line = pending_.substr(0, limit);
      pending_.erase(0, limit);
      return true;
    }
    // On failure `line` is untouched and the part already received stays in pending_, so a later
    // call can carry on from it.
    if (!fill_plain()) return false;
  }
}

bool Connection::start_tls(const std::string& host) {
  if (!is_open()) return fail("Sin conexión", 0);
  // The whole handshake is one exchange: a server that drips it is cut off at the time-out.
  const WaitBound bound(*this, state_->timeout_ms);
  auto& st = *state_;
  // Releases what an earlier handshake left, or the new handles would overwrite live ones.
  st.release_tls();
  SCHANNEL_CRED settings{};
  settings.dwVersion = SCHANNEL_CRED_VERSION;
  // No client certificate. The server's certificate is checked below, after the handshake and
  // before anything is sent: Wine's Schannel lets any certificate through, also when asked to
  // validate it itself.
  settings.dwFlags = SCH_CRED_NO_DEFAULT_CREDS | SCH_CRED_MANUAL_CRED_VALIDATION;
  TimeStamp expiry;
  SECURITY_STATUS status =
      AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND,
                                nullptr, &settings, nullptr, nullptr, &st.credentials, &expiry);
  if (status != SEC_E_OK) return fail(code_text("Schannel no disponible", status), 0);
  // Set at once, so that release_tls frees the credentials on any later failure.
  st.have_credentials = true;

  // ISC_REQ_ALLOCATE_MEMORY makes the package allocate each outgoing token, which is what
  // SspiBuffer expects to free.
  const ULONG wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                       ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
  ULONG granted = 0;
  std::string target = host;
  // Taken out of pending_ so that bytes received in clear can never be read later as lines of the
  // secured dialogue.
  std::string received = pending_;  // anything the server sent after its STARTTLS answer
  pending_.clear();
  bool first = true;
  bool need_more = false;
  for (;;) {
    // The client speaks first, so nothing is read before the first token has gone out. After that
    // a read is needed only when the held message is incomplete or nothing is left over.
    if (!first && (need_more || received.empty())) {
      if (!receive_raw(received)) {
        st.release_tls();
        return false;
      }
    }
    SspiBuffer out;
    SecBufferDesc out_description{SECBUFFER_VERSION, 1, &out.buffer};
    SecBuffer in[2] = {{ULONG(received.size()), SECBUFFER_TOKEN, received.data()},
                       {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc in_description{SECBUFFER_VERSION, 2, in};
    status = InitializeSecurityContextA(
        &st.credentials, first ? nullptr : &st.context, target.data(), wanted, 0, 0,
        first ? nullptr : &in_description, 0, first ? &st.context : nullptr, &out_description,
        &granted, &expiry);
    // The context exists only if the first call succeeded; release_tls must not delete a handle
    // that was never filled.
    if (first) st.have_context = status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK;
    first = false;
    // An incomplete message consumes nothing: `received` is kept whole, the next read appends to
    // it, and the same bytes are offered again.
    need_more = status == SEC_E_INCOMPLETE_MESSAGE;
    if (need_more) continue;
    // Sent before the status is judged: the last token of a successful handshake must still go
    // out, and a failed one may leave an alert for the server.
    if (out.buffer.cbBuffer && out.buffer.pvBuffer &&
        !send_all(st.socket, static_cast<const char*>(out.buffer.pvBuffer), out.buffer.cbBuffer)) {
      st.release_tls();
      return fail("Error al enviar", WSAGetLastError());
    }
    // The unused bytes are the last cbBuffer ones: of 1500 received with 200 extra, those from
    // offset 1300 on are kept for the next turn or, after the last one, for st.encrypted.
    if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer) {
      received = received.substr(received.size() - in[1].cbBuffer);
    } else {
      received.clear();
    }
    if (status == SEC_E_OK) break;
    if (status != SEC_I_CONTINUE_NEEDED) {
      st.release_tls();
      return fail(code_text("Falló el saludo TLS", status), 0);
    }
  }
  // A server that cannot prove who it is hears nothing more: the connection ends here.
  if (const std::string problem = certificate_problem(st.context, host); !problem.empty()) {
    // tls is still false here, so close drops the socket without a close_notify. It leaves error_
    // alone, and fail sets the reason afterwards.
    close();
    return fail(problem, 0);
  }
  status = QueryContextAttributesA(&st.context, SECPKG_ATTR_STREAM_SIZES, &st.sizes);
  if (status != SEC_E_OK) {
    st.release_tls();
    return fail(code_text("Falló el saludo TLS", status), 0);
  }
  // Bytes that came behind the handshake already belong to encrypted records, so fill_plain must
  // see them first. tls is set last, once the certificate has passed and the sizes are known.
  st.encrypted = received;
  st.tls = true;
  return true;
}

// The order matters: the close_notify needs both the context and the socket, so these go
// afterwards. The error text and the time-out setting survive, and a second call finds nothing to
// do.
void Connection::close() {
  auto& st = *state_;
  if (st.tls) {
    // Tell the server the secured channel ends (close_notify) before the socket goes.
    DWORD shutdown_token = SCHANNEL_SHUTDOWN;
    // Points at a local variable, hence a plain SecBuffer and not an SspiBuffer, which would try
    // to free it.
    SecBuffer token{sizeof shutdown_token, SECBUFFER_TOKEN, &shutdown_token};
    SecBufferDesc description{SECBUFFER_VERSION, 1, &token};
    if (ApplyControlToken(&st.context, &description) == SEC_E_OK) {
      SspiBuffer out;
      SecBufferDesc out_description{SECBUFFER_VERSION, 1, &out.buffer};
      ULONG granted = 0;
      TimeStamp expiry;
      // ApplyControlToken only marks the context for shutdown; this call produces the bytes to
      // send.
      if (InitializeSecurityContextA(&st.credentials, &st.context, nullptr,
                                     ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM, 0, 0, nullptr, 0,
                                     nullptr, &out_description, &granted, &expiry) == SEC_E_OK &&
          out.buffer.pvBuffer && out.buffer.cbBuffer) {
        send_all(st.socket, static_cast<const char*>(out.buffer.pvBuffer), out.buffer.cbBuffer);
      }
    }
  }
  st.release_tls();
  st.encrypted.clear();
  if (st.socket != INVALID_SOCKET) {
    closesocket(st.socket);
    st.socket = INVALID_SOCKET;
  }
  pending_.clear();
}

}  // namespace mail
