/*
 * Checks the mail settings from table row to session variables and through the EMAIL6 window, with
 * a loopback SMTP server standing in for the real one. Each test prepares the DEFMAIL row, then
 * either calls read_mail_settings or opens the window, fills its controls and clicks a button. The
 * results are read from three places: the XEMAIL session variables, the table opened afresh, and
 * the message boxes collected in shown. The server is shared by the whole suite, so its message
 * count carries over from test to test.
 */
#include "app/shell/mail_settings.h"

#include <gtest/gtest.h>

#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/mail_password.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/admin_fixture.h"
#include "tests/support/smtp_server.h"

namespace {

// The login the loopback server is built with. A test that expects a mail to be accepted must
// store or type exactly this pair.
const char* const kUser = "banco@hotel.test";
const char* const kPassword = "Qm-44tRz";

class MailSettingsTest : public shelltest::AdminTest {
 public:
  MailSettingsTest() : AdminTest({"NEGOCIOS", "DEFMAIL"}) {}

  static void SetUpTestSuite() { server_ = std::make_unique<testsupport::LoopbackSmtpServer>(kUser, kPassword); }
  static void TearDownTestSuite() { server_.reset(); }

  static void set_mail(std::initializer_list<std::pair<const char*, xb::Value>> fields) { set_first("DEFMAIL", fields); }
  // Reads the first row through its own table handle, so it sees what was written rather than what
  // the session holds. Only trailing blanks are trimmed; a leading blank left by a save would
  // still show.
  static std::string mail_text(const char* field) {
    data::ScopedTable t(USE(nullptr, "DEFMAIL"));
    t->GoTop();
    return xb::rtrim(data::field_text(t, field));
  }
  static std::size_t mail_rows() {
    data::ScopedTable t(USE(nullptr, "DEFMAIL"));
    std::size_t n = 0;
    for (t->GoTop(); !t->Eof(); t->Skip()) ++n;
    return n;
  }
  // Settings that reach the loopback server with the password given.
  void set_server(const std::string& stored_password) {
    // The port is known only once the server runs, so it is asked for here. USERNAME is the
    // sender's display name, while AUTH_USER is the login the server checks.
    set_mail({{"HOST", xb::Value("127.0.0.1")}, {"SMTP_PORT", xb::Value(double(server_->port("tls")))},
              {"USERNAME", xb::Value("Bancos")}, {"USERADDR", xb::Value("banco@hotel.test")},
              {"AUTORIZA", xb::Value(1.0)}, {"AUTH_USER", xb::Value(kUser)},
              {"AUTH_PASS", xb::Value(stored_password)}, {"DESTINO", xb::Value("soporte@hotel.test")},
              {"ID_NAME", xb::Value("Hotel Demo")}});
  }

  static std::unique_ptr<testsupport::LoopbackSmtpServer> server_;
};
std::unique_ptr<testsupport::LoopbackSmtpServer> MailSettingsTest::server_;

TEST_F(MailSettingsTest, StartUpReadsTheSettingsAndOpensThePassword) {
  struct Case {
    const char* name;
    // Called inside the loop, so each value is made just before it is stored.
    std::function<std::string()> stored;
    std::string session_password;
  };
  const Case cases[] = {
      {"a sealed password", [] { return *data::seal_mail_password("s3llada"); }, "s3llada"},
      {"a legacy plain value", [] { return std::string("vieja"); }, "vieja"},
      {"a sealed value of another installation", [] {
         // Sealed against a different INI file, so this installation cannot open it. The session
         // must then get an empty password, not the sealed text.
         const std::string other = PATH + "OTRA.INI";
         return *data::seal_mail_password("ajena", other);
       }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_server(c.stored());
    testsupport::use_demo_company(*company_);
    shell::read_mail_settings();
    EXPECT_EQ(XEMAILHOST, "127.0.0.1");
    EXPECT_EQ(XEMAIL_SMTP_PORT, server_->port("tls"));
    // set_server stores no POP3 port, so zero is what the session must show.
    EXPECT_EQ(XEMAIL_POP3_PORT, 0);
    EXPECT_EQ(XEMAILNAME, "Bancos");
    EXPECT_EQ(XEMAILADDR, "banco@hotel.test");
    EXPECT_EQ(XEMAIL_ID, "Hotel Demo");
    EXPECT_EQ(XEMAILDEST, "soporte@hotel.test");
    EXPECT_EQ(XEMAILAUTH, 1);
    EXPECT_EQ(XEMAIL_AU, kUser);
    EXPECT_EQ(XEMAIL_AP, c.session_password);
  }
}

TEST_F(MailSettingsTest, TheFirstOkAppendsTheRowWithThePasswordSealed) {
  // The table must start empty, or OK would update a row instead of appending one.
  ASSERT_EQ(mail_rows(), 0u);
  shell::EMAIL6* w = shell::open_EMAIL6("DEMO");
  ASSERT_NE(w, nullptr);
  // The handle is copied so that IsWindow can be asked after OK without touching w again.
  const HWND h = w->hwnd;
  // The blanks on both sides are deliberate: the table and the session must both end up with the
  // bare host name.
  SetDlgItemTextA(h, shell::EMAIL6::kHost, " smtp.hotel.test ");
  SetDlgItemTextA(h, shell::EMAIL6::kSmtpPort, "587");
  SetDlgItemTextA(h, shell::EMAIL6::kAuthUser, kUser);
  SetDlgItemTextA(h, shell::EMAIL6::kAuthPassword, kPassword);
  CheckDlgButton(h, shell::EMAIL6::kAuthenticate, BST_CHECKED);
  click(h, shell::EMAIL6::kOk);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(mail_rows(), 1u);
  EXPECT_EQ(mail_text("NEGOCIO"), "DEMO");
  EXPECT_EQ(mail_text("HOST"), "smtp.hotel.test");
  const std::string stored = mail_text("AUTH_PASS");
  EXPECT_TRUE(data::is_sealed(stored)) << stored;
  EXPECT_EQ(stored.find(kPassword), std::string::npos);
  // The session has the settings saved.
  EXPECT_EQ(XEMAILHOST, "smtp.hotel.test");
  EXPECT_EQ(XEMAIL_SMTP_PORT, 587);
  EXPECT_EQ(XEMAIL_AP, kPassword);
  EXPECT_EQ(XEMAILAUTH, 1);
}

TEST_F(MailSettingsTest, ThePasswordIsNeverShownAndAnEmptyFieldKeepsIt) {
  struct Case {
    const char* name;
    std::string stored;
    const char* typed;
    std::string session_password;
  };
  const Case cases[] = {
      {"a sealed password, nothing typed", *data::seal_mail_password("guardada"), "", "guardada"},
      {"a legacy plain value, nothing typed: sealed now", "vieja", "", "vieja"},
      {"a new password typed", *data::seal_mail_password("guardada"), "nueva", "nueva"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every pass rewrites the same row, which is why the count below stays at 1.
    set_mail({{"AUTH_PASS", xb::Value(c.stored)}, {"SMTP_PORT", xb::Value(25.0)}});
    shell::EMAIL6* w = shell::open_EMAIL6("DEMO");
    ASSERT_NE(w, nullptr);
    const HWND h = w->hwnd;
    // The field comes up blank even though a password is stored, so blank on OK has to mean "keep
    // it", not "erase it".
    EXPECT_EQ(text_of(h, shell::EMAIL6::kAuthPassword), "");
    EXPECT_EQ(text_of(h, shell::EMAIL6::kSmtpPort), "25");
    SetDlgItemTextA(h, shell::EMAIL6::kAuthPassword, c.typed);
    click(h, shell::EMAIL6::kOk);
    EXPECT_FALSE(IsWindow(h));
    const std::string stored = mail_text("AUTH_PASS");
    // Holds for the plain "vieja" too: saving without typing turns it into a sealed value that
    // still opens to "vieja".
    EXPECT_TRUE(data::is_sealed(stored)) << stored;
    EXPECT_EQ(data::open_mail_password(stored), c.session_password);
    EXPECT_EQ(XEMAIL_AP, c.session_password);
    EXPECT_EQ(mail_rows(), 1u);
  }
}

TEST_F(MailSettingsTest, APasswordThatCannotBeSealedWritesNothing) {
  set_mail({{"HOST", xb::Value("antes")}});
  shell::EMAIL6* w = shell::open_EMAIL6("DEMO");
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  SetDlgItemTextA(h, shell::EMAIL6::kHost, "despues");
  // One character over the limit, the shortest password that sealing must refuse.
  SetDlgItemTextA(h, shell::EMAIL6::kAuthPassword, std::string(data::kMaxMailPassword + 1, 'x').c_str());
  click(h, shell::EMAIL6::kOk);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Error");
  EXPECT_TRUE(IsWindow(h)) << "the window stays";
  // The host was changed in the same window, so finding "antes" shows that the failed password
  // held back the whole row.
  EXPECT_EQ(mail_text("HOST"), "antes");
  EXPECT_EQ(mail_text("AUTH_PASS"), "");
}

TEST_F(MailSettingsTest, TestSaysWhetherTheServerTookTheMail) {
  struct Case {
    const char* name;
    const char* typed_password;  // "" keeps the stored one
    bool accepted;
  };
  const Case cases[] = {
      {"the stored password", "", true},
      {"a typed password the server refuses", "otra-clave", false},
  };
  // Counts are relative to this start: with 3 messages already received, the accepted case waits
  // for a fourth and the refused case must still find 4.
  std::size_t received = server_->messages().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_server(*data::seal_mail_password(kPassword));
    // Boxes pile up across passes, and the checks below expect exactly one.
    shown.clear();
    shell::EMAIL6* w = shell::open_EMAIL6("DEMO");
    ASSERT_NE(w, nullptr);
    const HWND h = w->hwnd;
    SetDlgItemTextA(h, shell::EMAIL6::kAuthPassword, c.typed_password);
    SetDlgItemTextA(h, shell::EMAIL6::kDestination, "prueba@hotel.test");
    click(h, shell::EMAIL6::kTest);
    ASSERT_EQ(shown.size(), 1u);
    if (c.accepted) {
      EXPECT_EQ(shown[0].text, "El servidor aceptó el mail de prueba para: prueba@hotel.test");
      ASSERT_TRUE(server_->wait_for_messages(received + 1));
      const auto messages = server_->messages();
      EXPECT_EQ(messages.back().recipients, std::vector<std::string>{"prueba@hotel.test"});
      EXPECT_EQ(messages.back().header("Subject"), std::vector<std::string>{shell::EMAIL6::kTestSubject});
      ++received;
    } else {
      EXPECT_EQ(shown[0].text.rfind("El servidor no aceptó el mail de prueba:\r", 0), 0u) << shown[0].text;
      // 535 is the SMTP reply for failed authentication, so the server's own answer must reach the
      // user.
      EXPECT_NE(shown[0].text.find("535"), std::string::npos) << shown[0].text;
      EXPECT_EQ(server_->messages().size(), received);
    }
    // Tested, not saved: the session has the typed values, the table the old ones.
    EXPECT_EQ(XEMAILDEST, "prueba@hotel.test");
    click(h, IDCANCEL);
    EXPECT_EQ(mail_text("DESTINO"), "soporte@hotel.test");
  }
}

}  // namespace
