#include "platform/mail/pop3.h"

#include <gtest/gtest.h>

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
    ASSERT_TRUE(client.connect("127.0.0.1", server.port(), 5000).ok);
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

}  // namespace
