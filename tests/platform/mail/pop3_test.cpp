#include "platform/mail/pop3.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/pop3_server.h"

namespace {

const char* const kPassword = "Hn-52wTy";

TEST(Pop3Test, TheDialogueLogsInCountsReadsAndRefusesLineBreaks) {
  testsupport::LoopbackPop3Server server("recepcion", kPassword, {"Subject: A\r\n\r\n..dos puntos\r\nfin\r\n"});
  const struct {
    const char* name;
    std::string user, password;
    bool ok;
  } cases[] = {
      {"right", "recepcion", kPassword, true},
      {"wrong password", "recepcion", "otra", false},
      {"line break in the user", "recepcion\r\nDELE 1", kPassword, false},
      {"line break in the password", "recepcion", std::string(kPassword) + "\nDELE 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mail::Pop3Client client;
    ASSERT_TRUE(client.connect("127.0.0.1", server.tls_port(), 5000).ok);
    std::string why;
    ASSERT_TRUE(client.start_tls("127.0.0.1", why)) << why;
    EXPECT_EQ(client.login(c.user, c.password).ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(client.count(), 1);
      const auto top = client.top(1, 9);
      EXPECT_TRUE(top.ok);
      // The content as it is: the server doubled the leading dot and the client took one away.
      EXPECT_EQ(top.text, "Subject: A\r\n\r\n..dos puntos\r\nfin\r\n\r\n");
    }
    EXPECT_FALSE(client.command("NOOP\r\nDELE 1").ok);
    client.quit();
  }
  EXPECT_EQ(server.left(), 1u);
}

// The credentials go only over TLS: on a server without it they are not sent unless the caller
// allows clear text.
TEST(Pop3Test, TheLoginNeedsTlsUnlessClearTextIsAllowed) {
  testsupport::LoopbackPop3Server server("recepcion", kPassword, {"Subject: A\r\n\r\nx\r\n"});
  const struct {
    const char* name;
    bool tls_server;
    bool allow_clear_text;
    bool logged_in;
  } cases[] = {
      {"TLS", true, false, true},
      {"no TLS", false, false, false},
      {"no TLS, clear text allowed", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = server.received(false).size();
    mail::Pop3Client client;
    ASSERT_TRUE(client.connect("127.0.0.1", c.tls_server ? server.tls_port() : server.port(), 5000).ok);
    std::string why;
    EXPECT_EQ(client.start_tls("127.0.0.1", why), c.tls_server) << why;
    EXPECT_EQ(client.secure(), c.tls_server);
    const auto reply = client.login("recepcion", kPassword, c.allow_clear_text);
    EXPECT_EQ(reply.ok, c.logged_in) << reply.text;
    if (!c.logged_in) {
      EXPECT_EQ(reply.text, "sin TLS no se envían las credenciales");
    }
    client.quit();
    const std::string plain = server.received(false).substr(before);
    EXPECT_EQ(plain.find(kPassword) != std::string::npos, !c.tls_server && c.logged_in) << plain;
  }
}

// One server per way of breaking the rules: each is a failure, reached within the time-out,
// and the connection ends rather than read the rest as the next answers.
TEST(Pop3Test, AMisbehavingServerIsAFailureReachedWithinTheTimeOut) {
  testsupport::LoopbackPop3Server server("recepcion", kPassword, {});
  const struct {
    const char* kind;
    bool top;  // the failure comes at TOP, after a login
    const char* error_part;
  } cases[] = {
      {"endless", true, "TimeOut"},
      {"drip", false, "TimeOut"},
      {"longline", false, "demasiado larga"},
  };
  constexpr int kTimeoutMs = 2000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    mail::Pop3Client client;
    const auto began = std::chrono::steady_clock::now();
    auto reply = client.connect("127.0.0.1", server.port(c.kind), kTimeoutMs);
    if (c.top) {
      ASSERT_TRUE(reply.ok) << reply.text;
      ASSERT_TRUE(client.login("recepcion", kPassword, true).ok);
      reply = client.top(1, 5);
    }
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.text.find(c.error_part), std::string::npos) << reply.text;
    EXPECT_FALSE(client.is_open());
    EXPECT_LT(took, std::chrono::milliseconds(2 * kTimeoutMs));
  }
}

}  // namespace
