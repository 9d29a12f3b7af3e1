/*
 * Drives the mail calls against SMTP and POP3 servers on the loopback address, checking both what
 * the caller gets back and what the server received. The SMTP tests store parameters on channel 0,
 * connect, send and close, then read the mail from the server's list. The POP3 tests use the calls
 * by message number and also the session-level connect, which reads its settings from globals.
 * Channels and settings outlive a single test, so both fixtures reset the session globals before a
 * test and free the channels after it.
 */
#include "core/data/see.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/data/session.h"
#include "core/data/messages.h"
#include "tests/support/pop3_server.h"
#include "tests/support/smtp_server.h"
#include "tests/support/win_test.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const kUser = "caja@hotel.test";
const char* const kPassword = "Vx-19pQe";

class SeeTest : public testing::Test {
 protected:
  // One SMTP server serves the whole suite, so its message list grows from test to test and a test
  // has to count from where it started.
  static void SetUpTestSuite() { server_ = std::make_unique<testsupport::LoopbackSmtpServer>(kUser, kPassword); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override { data::reset_session_globals(); }
  void TearDown() override { FREESEE(); }

  std::string write(const std::string& name, const std::string& content) {
    // Binary mode keeps the bytes as given, with no line-end translation. The temporary stream
    // closes at the end of this statement, so the file is complete before its path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  }
  // Channel 0 set up for the listener of the kind, authenticating when asked. The listeners
  // without TLS serve here: this program's TLS tests live with the queue's, whose server must be
  // the only one that trusts a test authority in the process.
  static int connect(const std::string& kind, bool auth, const std::string& password = kPassword,
                     bool auth_without_tls = true) {
    data::see_channel(0).allow_auth_without_tls = auth_without_tls;
    // The connect call receives just the host and the sender, so the rest must be stored first: 15
    // takes the port, 29 the authentication switch, 58 the user and 57 the password.
    SEEINTEGERPARAM(0, 15, server_->port(kind));
    SEEINTEGERPARAM(0, 29, auth ? 1 : 0);
    SEESTRINGPARAM(0, 58, kUser);
    SEESTRINGPARAM(0, 57, password);
    return SEESMTPCONNECT(0, "127.0.0.1", "<banco@hotel.test>");
  }

  static inline std::unique_ptr<testsupport::LoopbackSmtpServer> server_;
  testsupport::TempDir dir_;
};

TEST_F(SeeTest, SendMailSeeSendsAnHtmlMailWithTheParametersHeaderLines) {
  // The explicit length of 8 covers four bytes above 127 and the word "logo". Such bytes would
  // show damage if the attachment were treated as text.
  const std::string picture = write("LOGO.JPG", std::string("\xff\xd8\xff\xe0logo", 8));
  const std::string pdf = write("informe.pdf", "%PDF-1.4 informe");
  // The cid in the image tag equals the picture's file name.
  const std::string html = "<html><img src=\"cid:LOGO.JPG\">Informe</html>";
  const std::string body_file = write("cuerpo.htm", html);
  const struct {
    const char* name;
    const char* kind;
    bool auth;
    std::string message;  // the HTML, or "@" + its file
    const char* who;      // who authenticated
  } cases[] = {
      {"AUTH, body given", "plain", true, html, kUser},
      {"no AUTH, body from a file", "plain", false, "@" + body_file, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parameter 56 is set twice and both lines arrive, so a second value adds to the first instead
    // of replacing it. The second pass still expects one value per header, so lines from the first
    // must not carry over.
    SEESTRINGPARAM(0, 56, "X-Priority: Normal");
    SEESTRINGPARAM(0, 56, "X-Sender: KORVANEL Hotel Software");
    ASSERT_EQ(connect(c.kind, c.auth), 0) << SEEERRORTEXT(0);
    const auto before = server_->messages().size();
    EXPECT_EQ(SENDMAILSEE("gerente@hotel.test", "copia@hotel.test", "oculta@hotel.test", "Informe del día",
                          c.message, picture, "Informe", pdf),
              0)
        << SEEERRORTEXT(0);
    SEECLOSE(0);
    // Waits for one message more than before the send; without it, back() could still return the
    // previous mail.
    ASSERT_TRUE(server_->wait_for_messages(before + 1));
    const auto got = server_->messages().back();
    EXPECT_EQ(got.auth, c.who);
    EXPECT_EQ(got.from, "banco@hotel.test");
    // The envelope lists all three recipients, while the blind copy's address must not appear as a
    // header.
    EXPECT_EQ(got.recipients, (std::vector<std::string>{"gerente@hotel.test", "copia@hotel.test", "oculta@hotel.test"}));
    EXPECT_EQ(got.header("To"), std::vector<std::string>{"gerente@hotel.test"});
    EXPECT_EQ(got.header("Cc"), std::vector<std::string>{"copia@hotel.test"});
    EXPECT_TRUE(got.header("Bcc").empty());
    EXPECT_EQ(got.header("X-Priority"), std::vector<std::string>{"Normal"});
    EXPECT_EQ(got.header("X-Sender"), std::vector<std::string>{"KORVANEL Hotel Software"});
    EXPECT_EQ(got.header("Subject"), std::vector<std::string>{"Informe del día"});
    // The order is fixed: plain text, HTML, picture, PDF. The second case yields the same HTML
    // part because "@" makes the call read the body from the file.
    ASSERT_EQ(got.parts.size(), 4u);
    EXPECT_EQ(got.parts[0].data, "Informe");
    EXPECT_EQ(got.parts[1].data, html);
    EXPECT_EQ(got.parts[2].data, std::string("\xff\xd8\xff\xe0logo", 8));
    EXPECT_EQ(got.parts[3].data, "%PDF-1.4 informe");
  }
}

TEST_F(SeeTest, FailuresAreNegativeWithTheirText) {
  // A case fails either at the connect or at the send. When the connect fails, the send must
  // report kSeeNotConnected; otherwise it returns the case's own error. The recipient with a line
  // break is rejected as a bad value, since the break would end the RCPT line and start another
  // command.
  const struct {
    const char* name;
    const char* kind;
    const char* password;
    bool auth_without_tls;
    std::string to;
    std::string attachment;
    int connected;  // SEESMTPCONNECT's result
    int sent;       // SENDMAILSEE's result
    const char* text;
  } cases[] = {
      {"wrong password", "plain", "otra", true, "a@hotel.test", "", kSeeRefused, kSeeNotConnected, "535"},
      {"AUTH without TLS", "plainonly", kPassword, false, "a@hotel.test", "", kSeeRefused, kSeeNotConnected,
       "sin TLS"},
      {"line break in the recipient", "plain", kPassword, true, "a@hotel.test>\r\nRCPT TO:<e@evil.test", "",
       kSeeOk, kSeeBadValue, "Dirección inválida"},
      {"missing attachment", "plain", kPassword, true, "a@hotel.test", "C:\\no\\existe.pdf", kSeeOk,
       kSeeMissingFile, "existe.pdf"},
      {"4xx at RCPT", "plain", kPassword, true, "tempfail@hotel.test", "", kSeeOk, kSeeRefused, "450"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(connect(c.kind, true, c.password, c.auth_without_tls), c.connected) << SEEERRORTEXT(0);
    // A connect failure's text is read here, before the send below fails in its turn. For the
    // other cases the text is read after the send.
    if (c.connected < 0) {
      EXPECT_NE(SEEERRORTEXT(0).find(c.text), std::string::npos) << SEEERRORTEXT(0);
    }
    EXPECT_EQ(SENDMAILSEE(c.to, "", "", "x", "<p>x</p>", "", "", c.attachment), c.sent);
    if (c.connected == 0) {
      EXPECT_NE(SEEERRORTEXT(0).find(c.text), std::string::npos) << SEEERRORTEXT(0);
    }
    SEECLOSE(0);
  }
}

TEST_F(SeeTest, CommandsAbortAndFreeSee) {
  ASSERT_EQ(connect("plain", true), 0) << SEEERRORTEXT(0);
  EXPECT_EQ(SEECOMMAND(0, "NOOP"), 250);
  // A command holding a line break is refused whole. The 250 from the next NOOP shows that the
  // QUIT part did not end the session.
  EXPECT_EQ(SEECOMMAND(0, "NOOP\r\nQUIT"), kSeeRefused);
  EXPECT_EQ(SEECOMMAND(0, "NOOP"), 250);
  EXPECT_EQ(SEEABORT(0), 0);
  EXPECT_EQ(SEECOMMAND(0, "NOOP"), kSeeNotConnected);
  // Connects again because the abort dropped the connection, and FREESEE is to be tried on an open
  // channel.
  ASSERT_EQ(connect("plain", true), 0);
  FREESEE();
  // Every channel is gone with its parameters.
  EXPECT_EQ(SEECOMMAND(0, "NOOP"), kSeeNotConnected);
  EXPECT_TRUE(data::see_channel(0).integers.empty());
  EXPECT_TRUE(data::see_channel(0).strings.empty());
}

// The body line starting with a dot matters: POP3 doubles a leading dot in transit, and the client
// has to remove the added one.
const char* const kMessageOne = "From: a@hotel.test\r\nSubject: Uno\r\n\r\nlinea 1\r\n.punto\r\nlinea 3\r\n";
const char* const kMessageTwo = "From: b@hotel.test\r\nSubject: Dos\r\n\r\nx\r\n";

// A maildrop of two messages for the user "caja", new for each test.
class SeePop3Test : public testing::Test {
 protected:
  void SetUp() override { data::reset_session_globals(); }
  void TearDown() override {
    FREESEE();
    data::reset_session_globals();
  }
  testsupport::LoopbackPop3Server server_{"caja", kPassword, {kMessageOne, kMessageTwo}};
};

TEST_F(SeePop3Test, MessagesAreCountedReadAndDeleted) {
  // Parameter 16 takes the POP3 port, and it has to be stored before the connect, which has no
  // argument for it.
  SEEINTEGERPARAM(0, 16, server_.tls_port());
  ASSERT_EQ(SEEPOP3CONNECT(0, "127.0.0.1", "caja", kPassword), 0) << SEEERRORTEXT(0);
  EXPECT_EQ(SEEGETEMAILCOUNT(0), 2);
  // The line count applies to the body: message 1 with 2 lines returns the headers, the blank line
  // and two of its three lines. Message 2 is asked for 5 lines but has fewer, and the text comes
  // back with an extra line break at its end. Message 3 does not exist, giving a negative size and
  // an empty text.
  const struct {
    int n;
    int lines;
    int size;
    std::string text;
  } cases[] = {
      {1, 2, int(std::string(kMessageOne).size()), "From: a@hotel.test\r\nSubject: Uno\r\n\r\nlinea 1\r\n.punto\r\n"},
      {2, 5, int(std::string(kMessageTwo).size()), "From: b@hotel.test\r\nSubject: Dos\r\n\r\nx\r\n\r\n"},
      {3, 1, kSeeRefused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(SEEGETESIZE(0, c.n), c.size);
    EXPECT_EQ(SEEGETELINES(0, c.n, c.lines), c.text);
  }
  // Reads the error left by the loop's last case, message 3, so that case has to stay last.
  EXPECT_NE(SEEERRORTEXT(0).find("no existe"), std::string::npos) << SEEERRORTEXT(0);
  // The deletion counts at once for this channel: one message is left and a second deletion of
  // number 2 is refused.
  EXPECT_EQ(SEEDELETEEMAIL(0, 2), 0);
  EXPECT_EQ(SEEGETEMAILCOUNT(0), 1);
  EXPECT_EQ(SEEDELETEEMAIL(0, 2), kSeeRefused);
  EXPECT_EQ(server_.left(), 2u);  // until the channel closes
  SEECLOSE(0);
  // The server applies the deletion after the close in its own time, so the test polls for up to
  // five seconds.
  EXPECT_TRUE(testsupport::pump_until([&] { return server_.left() == 1; }, std::chrono::seconds(5)));
  EXPECT_EQ(SEEGETEMAILCOUNT(0), kSeeNotConnected);
}

TEST_F(SeePop3Test, ConnectPop3TakesTheSessionsSettings) {
  const struct {
    const char* name;
    std::string user, password;  // given; "" takes XPOP3_AU / XPOP3_AP
    std::string session_password;
    bool quiet;
    int result;
    bool message;
  } cases[] = {
      {"given user and password", "caja", kPassword, "otra", false, 0, false},
      {"the session's", "", "", kPassword, false, 0, false},
      {"wrong password", "caja", "otra", kPassword, false, kSeeRefused, true},
      {"wrong password, quiet", "", "", "otra", true, kSeeRefused, false},
  };
  data::MessageRecorder messages;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XEMAILHOST = "127.0.0.1";
    XEMAIL_POP3_PORT = server_.tls_port();
    XPOP3_AU = "caja";
    XPOP3_AP = c.session_password;
    // The recorder spans all the cases, so each pass compares against the count it found.
    const auto shown = messages.messages().size();
    EXPECT_EQ(CONNECTPOP3(true, c.quiet, c.user, c.password), c.result) << SEEERRORTEXT(0);
    if (c.result == 0) {
      EXPECT_EQ(SEEGETEMAILCOUNT(0), 2);
    }
    ASSERT_EQ(messages.messages().size(), shown + (c.message ? 1 : 0));
    if (c.message) {
      // A result of 0 from rfind with position 0 means the text starts with this prefix. What
      // follows the -2 is left unchecked.
      EXPECT_EQ(messages.messages().back().text.rfind("Error POP3 Connect, maybe bad authentication: -2 ", 0), 0u)
          << messages.messages().back().text;
    }
    SEECLOSE(0);
  }
}

// The POP3 login goes over TLS; on a server without it the credentials stay home unless the
// installation allows clear text, with the same setting as SMTP AUTH.
TEST_F(SeePop3Test, TheLoginGoesInClearTextOnlyWhereTheInstallationAllowsIt) {
  testsupport::TempDir folder;
  const struct {
    const char* name;
    bool tls_server;
    const char* ini;  // "" = no KORVANEL.INI
    int result;
  } cases[] = {
      {"TLS offered", true, "", 0},
      {"no TLS", false, "", kSeeRefused},
      {"no TLS, the setting off", false, "[MAIL]\r\nAUTH_SIN_TLS=0\r\n", kSeeRefused},
      {"no TLS, clear text allowed", false, "[MAIL]\r\nAUTH_SIN_TLS=1\r\n", 0},
      {"TLS offered, clear text allowed", true, "[MAIL]\r\nAUTH_SIN_TLS=1\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings file is looked for in the folder this global names, so it must be set before
    // the connect.
    PATH = folder.str();
    std::error_code ec;
    // Removes the previous case's file so that "" really means no file. The error code keeps an
    // absent file from throwing.
    std::filesystem::remove(folder / "KORVANEL.INI", ec);
    if (*c.ini) std::ofstream(folder / "KORVANEL.INI", std::ios::binary) << c.ini;
    XEMAILHOST = "127.0.0.1";
    XEMAIL_POP3_PORT = c.tls_server ? server_.tls_port() : server_.port();
    // The server's record of unencrypted traffic grows across the cases, so its length is kept in
    // order to look at this pass alone.
    const auto before = server_.received(false).size();
    EXPECT_EQ(CONNECTPOP3(true, true, "caja", kPassword), c.result) << SEEERRORTEXT(0);
    if (c.result == 0) {
      EXPECT_EQ(SEEGETEMAILCOUNT(0), 2);
    } else {
      // The refusal must name the lack of TLS, which tells it apart from a wrong password.
      EXPECT_NE(SEEERRORTEXT(0).find("sin TLS"), std::string::npos) << SEEERRORTEXT(0);
    }
    SEECLOSE(0);
    const std::string plain = server_.received(false).substr(before);
    // Over the server without TLS the password went only where clear text is allowed.
    EXPECT_EQ(plain.find(kPassword) != std::string::npos, !c.tls_server && c.result == 0) << plain;
  }
}

}  // namespace
