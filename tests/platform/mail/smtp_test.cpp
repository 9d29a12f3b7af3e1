/*
 * Runs the SMTP client over loopback connections against one server that the whole suite shares
 * and that listens on a port for each kind of behaviour. Some tests walk the dialogue step by step
 * with SmtpClient: connect, ehlo, where offered starttls and ehlo again, then authentication and
 * commands. Others hand a composed message to mail::deliver and compare its result with what the
 * server recorded. As the server's records grow from test to test, a test notes their size first
 * and judges only what was added.
 */
#include "platform/mail/smtp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/mail/mime.h"
#include "tests/support/smtp_server.h"

namespace {

// The one login the server accepts. The trace test searches the dialogue for this password, so it
// must stay a text that no ordinary reply contains.
const char* const kUser = "cajero@hotel.test";
const char* const kPassword = "Clave-7Qx9";

// Holds the server for all tests of the suite. Its messages and transcripts are never cleared
// here, so a new test must compare with a size taken beforehand and not with a fixed number.
class SmtpTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<testsupport::LoopbackSmtpServer>(kUser, kPassword);
  }
  static void TearDownTestSuite() { server_.reset(); }

  // The kind decides only the port, and with it how the server behaves. User and password are left
  // unset, so a delivery with these settings alone goes without AUTH, as the recipient tests do.
  static mail::ServerSettings settings(const std::string& kind) {
    mail::ServerSettings s;
    s.host = "127.0.0.1";
    s.port = server_->port(kind);
    s.timeout_ms = 10000;
    return s;
  }
  static std::string message(const std::string& subject) {
    mail::MessageSpec spec;
    spec.from = "banco@hotel.test";
    spec.to = {"gerente@hotel.test"};
    spec.subject = subject;
    spec.text = "Saldo del día";
    return mail::compose(spec);
  }
  // A pointer, because the server may start only in SetUpTestSuite and must end in
  // TearDownTestSuite, not at program exit; inline lets the definition stand inside the class.
  static inline std::unique_ptr<testsupport::LoopbackSmtpServer> server_;
};

TEST_F(SmtpTest, AuthLoginAndPlainWithAndWithoutStarttls) {
  const struct {
    const char* kind;
    bool login;
    bool tls;
  } cases[] = {{"plain", true, false}, {"plain", false, false},
               {"tls", true, true},    {"tls", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.login ? " LOGIN" : " PLAIN"));
    mail::SmtpClient client;
    ASSERT_EQ(client.connect("127.0.0.1", server_->port(c.kind), 10000).code, 220);
    ASSERT_EQ(client.ehlo("SMTP32").code, 250);
    EXPECT_EQ(client.offers("STARTTLS"), c.tls);
    if (c.tls) {
      std::string why;
      ASSERT_TRUE(client.starttls("localhost", why)) << why;
      // What the server offered before TLS no longer counts, so the client must ask again before
      // it looks for AUTH.
      ASSERT_EQ(client.ehlo("SMTP32").code, 250);
    }
    EXPECT_TRUE(client.offers_auth("LOGIN"));
    EXPECT_TRUE(client.offers_auth("PLAIN"));
    const auto reply =
        c.login ? client.auth_login(kUser, kPassword) : client.auth_plain(kUser, kPassword);
    EXPECT_EQ(reply.code, 235) << reply.text();
    EXPECT_EQ(client.secure(), c.tls);
    client.command("QUIT");
  }
}

TEST_F(SmtpTest, DeliverySendsWhatTheServerAcceptsAndReportsEveryRefusal) {
  // Without TLS, a user and password are sent only when the caller allows it; otherwise the
  // delivery fails rather than go on without AUTH. The expired case has no credentials at all,
  // which shows that a bad certificate stops the message itself too.
  const struct {
    const char* name;
    const char* kind;
    const char* user;
    const char* password;
    bool allow_plain_auth;
    const char* recipient;
    bool sent;
    const char* error_part;  // part of the error text
  } cases[] = {
      {"TLS with AUTH", "tls", kUser, kPassword, false, "a@hotel.test", true, ""},
      {"no AUTH", "plain", "", "", false, "b@hotel.test", true, ""},
      {"AUTH allowed without TLS", "plain", kUser, kPassword, true, "c@hotel.test", true, ""},
      {"AUTH without TLS not allowed", "plain", kUser, kPassword, false, "d@hotel.test", false,
       "sin TLS"},
      {"wrong password", "tls", kUser, "otra", false, "e@hotel.test", false, "535"},
      {"4xx at RCPT", "tls", kUser, kPassword, false, "tempfail@hotel.test", false,
       "450 4.2.1 Mailbox busy"},
      {"4xx at DATA", "tls", kUser, kPassword, false, "datafail@hotel.test", false,
       "451 4.3.0 Queue full"},
      {"certificate of an unknown authority", "tls-unknown-ca", kUser, kPassword, false,
       "f@hotel.test", false, "STARTTLS: Certificado del servidor rechazado"},
      {"expired certificate", "tls-expired", "", "", false, "g@hotel.test", false,
       "STARTTLS: Certificado del servidor rechazado"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = server_->messages().size();
    auto s = settings(c.kind);
    s.user = c.user;
    s.password = c.password;
    s.allow_auth_without_tls = c.allow_plain_auth;
    // The case's name becomes the subject, so the check of the Subject header below proves that
    // the message read back is this case's own.
    const auto delivery = mail::deliver(s, {"banco@hotel.test", {c.recipient}}, message(c.name));
    EXPECT_EQ(delivery.sent, c.sent) << delivery.error;
    // An empty error_part is found in any text, so for the cases that are sent this line decides
    // nothing.
    EXPECT_NE(delivery.error.find(c.error_part), std::string::npos) << delivery.error;
    if (c.sent) {
      // The server records messages on its own side, so its list may lag behind the return of
      // deliver; reading back() without waiting could give the previous case's message.
      ASSERT_TRUE(server_->wait_for_messages(before + 1));
      const auto got = server_->messages().back();
      EXPECT_EQ(got.recipients, std::vector<std::string>{c.recipient});
      EXPECT_EQ(got.tls, std::string(c.kind) == "tls");
      // The server notes "-" for a session that never authenticated.
      EXPECT_EQ(got.auth, *c.user ? c.user : "-");
      EXPECT_EQ(got.header("Subject"), std::vector<std::string>{c.name});
    } else {
      EXPECT_EQ(server_->messages().size(), before);
    }
  }
}

// The certificate must chain to a trusted root, be in date and name the host the client asked
// for; a server whose certificate fails hears neither the credentials nor anything else.
TEST_F(SmtpTest, StarttlsGoesOnOnlyWithACertificateThatProvesTheServerName) {
  // AUTH PLAIN carries an empty identity, a zero byte, the user, a zero byte and the password. The
  // sum starts from a std::string of one zero byte because a literal beginning with one would
  // count as empty.
  const std::string plain_token =
      mail::base64_encode(std::string(1, '\0') + kUser + '\0' + kPassword);
  const struct {
    const char* kind;
    const char* host;  // the name the client connects to and asks the certificate for
    bool accepted;
    const char* why;   // part of the refusal
  } cases[] = {
      {"tls", "127.0.0.1", true, ""},
      {"tls", "localhost", true, ""},
      {"tls-unknown-ca", "127.0.0.1", false, "no lo emitió una entidad de confianza"},
      {"tls-self-signed", "localhost", false, "no lo emitió una entidad de confianza"},
      {"tls-wrong-name", "127.0.0.1", false, "no es para 127.0.0.1"},
      {"tls-wrong-name", "localhost", false, "no es para localhost"},
      {"tls-expired", "127.0.0.1", false, "caducado o todavía no válido"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " as " + c.host);
    const auto before = server_->received(c.kind).size();
    mail::SmtpClient client;
    ASSERT_EQ(client.connect(c.host, server_->port(c.kind), 10000).code, 220);
    ASSERT_EQ(client.ehlo("SMTP32").code, 250);
    std::string why;
    EXPECT_EQ(client.starttls(c.host, why), c.accepted) << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    // A refused certificate closes the connection, so there is no way back to clear text on it.
    EXPECT_EQ(client.is_open(), c.accepted);
    // A caller that goes on regardless reaches nobody with the credentials.
    client.ehlo("SMTP32");
    // Code 0 means that no reply came from a server, here because the connection is gone.
    EXPECT_EQ(client.auth_plain(kUser, kPassword).code, c.accepted ? 235 : 0);
    client.command("QUIT");
    const std::string got = server_->received(c.kind).substr(before);
    // STARTTLS must show up in every case; it proves that the transcript was recorded, so the
    // absence of AUTH and QUIT after a refusal means something.
    EXPECT_NE(got.find("STARTTLS"), std::string::npos) << got;
    EXPECT_EQ(got.find("AUTH PLAIN " + plain_token) != std::string::npos, c.accepted) << got;
    EXPECT_EQ(got.find("QUIT") != std::string::npos, c.accepted) << got;
  }
}

TEST_F(SmtpTest, TheTraceShowsNoCredentials) {
  for (const bool login : {true, false}) {
    SCOPED_TRACE(login ? "LOGIN" : "PLAIN");
    // The callback keeps a reference to this string, so it is declared before the client and
    // outlives it.
    std::string trace;
    mail::SmtpClient client;
    client.set_trace([&](char direction, std::string_view line) {
      trace += direction;
      trace += std::string(line) + "\n";
    });
    ASSERT_EQ(client.connect("127.0.0.1", server_->port("plain"), 10000).code, 220);
    client.ehlo("SMTP32");
    const auto reply =
        login ? client.auth_login(kUser, kPassword) : client.auth_plain(kUser, kPassword);
    ASSERT_EQ(reply.code, 235);
    client.command("QUIT");
    // Three forms are searched: clear text, the password encoded alone as LOGIN sends it, and the
    // whole PLAIN token. The second would not find a PLAIN leak: there the password starts at byte
    // 19 (1 + 17 + 1), which is not a multiple of 3, so base64 groups its bytes differently.
    EXPECT_EQ(trace.find(kPassword), std::string::npos) << trace;
    EXPECT_EQ(trace.find(mail::base64_encode(kPassword)), std::string::npos) << trace;
    EXPECT_EQ(trace.find(mail::base64_encode(std::string(1, '\0') + kUser + '\0' + kPassword)),
              std::string::npos)
        << trace;
    // The AUTH line itself must be there, with the PLAIN token masked; an empty trace would pass
    // the three searches above.
    EXPECT_NE(trace.find(login ? ">AUTH LOGIN\n" : ">AUTH PLAIN ****\n"), std::string::npos)
        << trace;
  }
}

TEST_F(SmtpTest, OneReplyPerCommandAlsoWhenItRunsOverManyLines) {
  mail::SmtpClient client;
  ASSERT_EQ(client.connect("127.0.0.1", server_->port("plain"), 10000).code, 220);
  const auto ehlo = client.ehlo("SMTP32");
  EXPECT_EQ(ehlo.code, 250);
  EXPECT_GT(ehlo.lines.size(), 3u);
  // Had the EHLO reply been read one line at a time, the next answers would lag behind.
  EXPECT_EQ(client.command("NOOP").code, 250);
  EXPECT_EQ(client.command("MAIL FROM:<banco@hotel.test>").code, 250);
  // This is the answer that exposes a lag: leftover EHLO lines also carry 250 and would satisfy
  // the two commands before it, but not a 450.
  EXPECT_EQ(client.command("RCPT TO:<tempfail@hotel.test>").code, 450);
  EXPECT_EQ(client.command("RCPT TO:<x@hotel.test>").code, 250);
  EXPECT_EQ(client.command("RSET").code, 250);
  EXPECT_EQ(client.command("QUIT").code, 221);
}

TEST_F(SmtpTest, ACommandWithALineBreakIsNotSent) {
  mail::SmtpClient client;
  ASSERT_EQ(client.connect("127.0.0.1", server_->port("plain"), 10000).code, 220);
  client.ehlo("SMTP32");
  // Opens the envelope first, so that the RCPT commands below are refused or accepted for their
  // own sake and not for coming out of order.
  EXPECT_EQ(client.command("MAIL FROM:<a@b.com>").code, 250);
  const auto refused = client.command("RCPT TO:<c@d.com>\r\nRCPT TO:<e@f.com>");
  EXPECT_EQ(refused.code, 0);
  EXPECT_FALSE(refused.error.empty());
  EXPECT_FALSE(client.send_line("DATA\r\nX"));
  // Nothing reached the server: the dialogue is where it was.
  EXPECT_EQ(client.command("RCPT TO:<c@d.com>").code, 250);
  client.command("QUIT");
}

// One server per way of breaking the rules: each is a failure, reached within the time-out,
// and neither the message nor the credentials go where they must not.
TEST_F(SmtpTest, AMisbehavingServerIsAFailureReachedWithinTheTimeOut) {
  // A positive code is not enough: 250 to DATA and 354 to MAIL FROM are failures because the step
  // expects another one. With credentials, neither a server without TLS nor one that answers
  // STARTTLS with 454 may lead to AUTH in clear. In the drip case not even EHLO goes out, as the
  // greeting never completes.
  const struct {
    const char* kind;
    bool credentials;
    const char* error_part;
    const char* never_sent;  // what the server must not have received
  } cases[] = {
      {"data250", false, "DATA sin invitación (354): 250", "Subject:"},
      {"endless", false, "demasiadas líneas", "MAIL FROM"},
      {"drip", false, "TimeOut", "EHLO"},
      {"plain", true, "sin TLS", "AUTH"},
      {"tls454", true, "STARTTLS: 454", "AUTH"},
      {"envelope354", false, "MAIL FROM: 354", "DATA"},
  };
  constexpr int kTimeoutMs = 2000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto s = settings(c.kind);
    s.timeout_ms = kTimeoutMs;
    if (c.credentials) {
      s.user = kUser;
      s.password = kPassword;
    }
    const auto heard_before = server_->received(c.kind).size();
    const auto began = std::chrono::steady_clock::now();
    const auto delivery = mail::deliver(s, {"banco@hotel.test", {"a@hotel.test"}}, message(c.kind));
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_FALSE(delivery.sent);
    EXPECT_NE(delivery.error.find(c.error_part), std::string::npos) << delivery.error;
    // Each wait is bounded by the time-out; a whole dialogue by a few of them.
    EXPECT_LT(took, std::chrono::milliseconds(4 * kTimeoutMs));
    // Only the part heard during this case counts; other tests also talk to the plain server, and
    // AUTH stands in its earlier transcript.
    const std::string heard = server_->received(c.kind).substr(heard_before);
    EXPECT_EQ(heard.find(c.never_sent), std::string::npos) << heard;
  }
}

// Refusals at RCPT are collected per address, a temporary 450 like a final 550, and the message
// still goes out if one recipient is left. A refusal at DATA hits the whole message: datafail
// passes RCPT, so that case has no refused address and yet is not sent.
TEST_F(SmtpTest, ARefusedRecipientDoesNotStopTheMessageForTheOthers) {
  const struct {
    const char* name;
    std::vector<std::string> recipients;
    bool sent;
    std::vector<std::string> received_by;
    std::size_t refused;
  } cases[] = {
      {"all accepted", {"a@hotel.test", "b@hotel.test"}, true, {"a@hotel.test", "b@hotel.test"}, 0},
      {"one refused", {"a@hotel.test", "refused@hotel.test", "tempfail@hotel.test", "b@hotel.test"},
       true, {"a@hotel.test", "b@hotel.test"}, 2},
      {"all refused", {"refused@hotel.test", "tempfail@hotel.test"}, false, {}, 2},
      {"accepted, the message refused", {"a@hotel.test", "datafail@hotel.test"}, false, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = server_->messages().size();
    const auto delivery = mail::deliver(settings("plain"), {"banco@hotel.test", c.recipients}, message(c.name));
    EXPECT_EQ(delivery.sent, c.sent) << delivery.error;
    EXPECT_EQ(delivery.refused.size(), c.refused);
    for (const auto& r : delivery.refused) {
      // rfind with position 0 tests the beginning only: each entry must open with the address and
      // the server's code.
      EXPECT_TRUE(r.rfind("refused@hotel.test: 550", 0) == 0 || r.rfind("tempfail@hotel.test: 450", 0) == 0) << r;
    }
    if (c.sent) {
      ASSERT_TRUE(server_->wait_for_messages(before + 1));
      EXPECT_EQ(server_->messages().back().recipients, c.received_by);
    } else {
      EXPECT_EQ(server_->messages().size(), before);
    }
  }
}

// What a receiver reads as the attachment's name is the name given, whatever quotes,
// backslashes, separators or letters beyond ASCII it holds, and it adds no parameter.
TEST_F(SmtpTest, AttachmentNamesArriveAsGiven) {
  const std::vector<std::string> names = {"informe.pdf", "a\"; name=\"x.exe", "c:\\dir\\b.txt",
                                          "Año 2026.pdf", "\x80 caja.txt", "a\tb\";.pdf"};
  mail::MessageSpec spec;
  spec.from = "banco@hotel.test";
  spec.to = {"gerente@hotel.test"};
  spec.text = "x";
  spec.boundary = "B";
  // Each attachment's data contains its own name, so swapped or merged parts would show up in the
  // comparison below.
  for (const auto& name : names) spec.attachments.push_back({name, "data of " + name});
  const auto before = server_->messages().size();
  const auto delivery = mail::deliver(settings("plain"), {spec.from, spec.to}, mail::compose(spec));
  ASSERT_TRUE(delivery.sent) << delivery.error;
  ASSERT_TRUE(server_->wait_for_messages(before + 1));
  const auto got = server_->messages().back();
  // The text is part 0 and the attachments follow in the order given: 6 names make 7 parts, and
  // name i is in part i + 1.
  ASSERT_EQ(got.parts.size(), names.size() + 1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const auto& part = got.parts[i + 1];
    EXPECT_EQ(part.info.at("Filename"), names[i]);
    EXPECT_EQ(part.info.at("Name"), names[i]);
    EXPECT_EQ(part.info.at("Disposition"), "attachment");
    EXPECT_EQ(part.data, "data of " + names[i]);
  }
}

}  // namespace
