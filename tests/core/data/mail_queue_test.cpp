/*
 * Queues mails as E_MSGS rows with a body file in MAIL\SEND, sends them to a loopback SMTP server,
 * and checks the table, the files and what the server received. The queueing functions return a
 * record number, or 0 when they refuse, and send_queued_mail takes that number. A row starts with
 * LISTO 1 and ENVIADO 0; a send sets ENVIADO to 1, while a failure keeps it at 0 and records the
 * error. The server is shared by all the tests and keeps its messages, so checks compare with a
 * count taken before the send.
 */
#include "core/data/mail_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/text.h"
#include "tests/support/smtp_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"
#include "tests/tools/mkbases/data_files.h"
#include "tools/mkbases/builder.h"
#include "tools/mkbases/dbf_store.h"

namespace {

namespace fs = std::filesystem;

const char* const kUser = "banco@hotel.test";
// One test searches the raw bytes of the tables for this text, so it must be something the demo
// data would not contain.
const char* const kPassword = "Qm-44tRz";

// Binary mode keeps CR LF pairs and picture bytes as they are, so contents can be compared
// exactly.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates missing folders and replaces an existing file. The temporary stream closes at the end of
// the statement, so the text is on disk when the function returns.
void write_all(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A program folder of its own per test: the queue, the users, the template and its picture.
class MailQueueTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<testsupport::LoopbackSmtpServer>(kUser, kPassword);
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    // Has to come first: it would wipe the paths and mail settings assigned below.
    data::reset_session_globals();
    mkbases::BuildOptions options;
    options.program_folder = dir_.path().string();
    options.demo = true;
    // Just the queue and the users are built, so a test that needs another table must add it here.
    options.tables = {"E_MSGS", "USUARIOS"};
    options.password_for = [](const std::string&, int) { return std::string("CLAVE1"); };
    mkbases::DbfStore store;
    mkbases::build(mkbases_test::project_schema(), &mkbases_test::project_demo(), options, store);
    // PATH ends with a separator; the tests append folder names such as BASES straight to it.
    PATH = dir_.str();
    DEF_RDD = "DBFCDX";
    EXT_MODULO = "CHK";
    write_all(dir_ / "HTML" / "NOTIFICA.HTM",
              "<html><img src=\"cid:NOTIFICA.JPG\">XHOTEL XUSUARIO XTITULO1: XTEXTO1 "
              "XDETALLE0 XDETALLE1</html>");
    // The length is given because the data holds a zero byte. Without it the string would end
    // after JPEG and lose the last two of its ten bytes.
    write_all(dir_ / "HTML" / "NOTIFICA.JPG", std::string("\xff\xd8\xff\xe0JPEG\x00\x01", 10));
    XEMAILHOST = "127.0.0.1";
    // The server listens on two ports, one with TLS and one plain. Tests that need the plain one
    // change this global.
    XEMAIL_SMTP_PORT = server_->port("tls");
    XEMAILADDR = "banco@hotel.test";
    XEMAILNAME = "Bancos";
    XEMAILAUTH = 1;
    XEMAIL_AU = kUser;
    XEMAIL_AP = kPassword;
    messages_ = std::make_unique<data::MessageRecorder>();
  }
  // Tables are closed here, before the temporary folder is destroyed with the fixture, since open
  // files could not be deleted on Windows. The clock is global and would otherwise stay frozen for
  // the next test.
  void TearDown() override {
    data::workspace().close_all();
    data::set_mail_name_clock(nullptr);
    messages_.reset();
    data::reset_session_globals();
  }

  // A valid notification that tests copy and then alter. The blanks after the company name are
  // there to show that it is trimmed in the body. Index 0 of titles and texts fills the
  // placeholders numbered 1.
  static data::Notification notification() {
    data::Notification n;
    n.company = "DEMO";
    n.company_name = "Hotel Demo  ";
    n.recipient = "gerente@hotel.test";
    n.subject = "Informe de bancos";
    n.user_text = "Supervisor";
    n.titles[0] = "Cuenta";
    n.texts[0] = "Saldo 1.500,00";
    return n;
  }
  // Opens and closes the table on each call, so the value is the stored one and no area stays open
  // while a send runs. The value is taken before the table is closed.
  xb::Value field(std::uint32_t recno, const char* name) {
    TableRef t = USE(nullptr, "E_MSGS");
    t->GoTo(recno);
    const xb::Value v = t->FieldGet(name);
    KILLTABLA(t);
    return v;
  }

 public:
  // Public because the setup lambdas, written inside derived test classes, call it through a
  // MailQueueTest reference, which protected access would not allow. It also lets a test store
  // values that the queueing functions would refuse.
  void put_field(std::uint32_t recno, const char* name, const xb::Value& value) {
    TableRef t = USE(nullptr, "E_MSGS");
    t->GoTo(recno);
    LOCK_FOR_MODIFY(t);
    t->FieldPut(name, value);
    UNLOCK_FOR_MODIFY(t);
    KILLTABLA(t);
  }

 protected:
  // LastRec counts deleted records as well, so a row that was appended and then deleted would
  // still show up as a difference.
  std::uint32_t rows() {
    TableRef t = USE(nullptr, "E_MSGS");
    const auto n = t->LastRec();
    KILLTABLA(t);
    return n;
  }
  // The queueing answers 0 after one error message, and neither a row nor a body file is left.
  void expect_refused(const std::function<std::uint32_t()>& queue) {
    const auto before_rows = rows();
    const auto before_messages = messages_->messages().size();
    EXPECT_EQ(queue(), 0u);
    EXPECT_EQ(rows(), before_rows);
    // A failed ASSERT leaves just this helper; the calling test goes on with its next case.
    ASSERT_EQ(messages_->messages().size(), before_messages + 1);
    EXPECT_EQ(messages_->messages().back().title, "Error");
    // The folder may be absent or empty. is_empty is asked only when it exists, because it throws
    // on a missing path. A test that has already queued a mail cannot use this helper, as that
    // body file would be found.
    EXPECT_FALSE(fs::exists(dir_ / "MAIL" / "SEND") && !fs::is_empty(dir_ / "MAIL" / "SEND"));
  }
  // Character fields come back padded with blanks, which must go before the name is used in a
  // path.
  std::string body_file(std::uint32_t recno) {
    return (dir_ / "MAIL" / "SEND" / xb::alltrim(field(recno, "HTML_FILE").text())).string();
  }

  static inline std::unique_ptr<testsupport::LoopbackSmtpServer> server_;
  testsupport::TempDir dir_;
  std::unique_ptr<data::MessageRecorder> messages_;
};

// XDETALLE0 becomes the heading and XDETALLE1 the trimmed text. With a blank detail both become
// empty, but the blanks around them in the template stay, which is why two spaces stand before the
// closing tag in the second case.
TEST_F(MailQueueTest, TheNotificationBodyReplacesEveryPlaceholder) {
  const struct {
    const char* name;
    std::string detail;
    std::string body;
  } cases[] = {
      {"with detail", "  Cheque 77 ",
       "<html><img src=\"cid:NOTIFICA.JPG\">Hotel Demo Supervisor Cuenta: Saldo 1.500,00 "
       "DETALLE: Cheque 77</html>"},
      {"blank detail", "   ",
       "<html><img src=\"cid:NOTIFICA.JPG\">Hotel Demo Supervisor Cuenta: Saldo 1.500,00  </html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = notification();
    n.detail = c.detail;
    const auto recno = SEND_NOTIFICATION(nullptr, n);
    ASSERT_NE(recno, 0u);
    EXPECT_EQ(read_all(body_file(recno)), c.body);
    EXPECT_EQ(xb::alltrim(field(recno, "TO_USER").text()), "gerente@hotel.test");
    EXPECT_EQ(field(recno, "HTML").number(), 1);
    EXPECT_EQ(field(recno, "LISTO").number(), 1);
    EXPECT_EQ(field(recno, "ENVIADO").number(), 0);
    // The picture's name is filled in by the queueing; the notification does not set it.
    EXPECT_EQ(xb::alltrim(field(recno, "HTML_EMBED").text()), "NOTIFICA.JPG");
  }
}

TEST_F(MailQueueTest, APlaceholderAcrossTheBlockBoundaryIsReplaced) {
  const std::vector<std::pair<std::string, std::string>> subs = {{"XHOTEL", "Hotel Demo"},
                                                                 {"XTEXTO1", "uno"}};
  // XHOTEL is six characters long. At 4994 it ends just before offset 5000, at 4995 and 4999 it
  // straddles it, at 5000 it starts on it, and 9997 does the same around 10000. The replacement is
  // longer than the placeholder, and the second placeholder shows that the text after it is
  // neither lost nor shifted.
  for (const std::size_t at : {4990u, 4994u, 4995u, 4999u, 5000u, 9997u}) {
    SCOPED_TRACE(at);
    const std::string before(at, 'a');
    write_all(dir_ / "in.htm", before + "XHOTEL" + std::string(6000, 'b') + "XTEXTO1");
    ASSERT_EQ(TRANS_FILE((dir_ / "in.htm").string(), (dir_ / "out.htm").string(), subs), 0);
    EXPECT_EQ(read_all(dir_ / "out.htm"), before + "Hotel Demo" + std::string(6000, 'b') + "uno");
  }
  // 0 means done; 3 is the answer for an input file that does not exist.
  EXPECT_EQ(TRANS_FILE((dir_ / "none.htm").string(), (dir_ / "out.htm").string(), subs), 3);
}

TEST_F(MailQueueTest, BodyNamesAreUniqueWithinOneHundredth) {
  // The clock is frozen at 36000 seconds, or 3600000 hundredths, which gives T3600000.HTM. The
  // second mail finds that name taken and moves on to 3600001.
  data::set_mail_name_clock([] { return 36000.0; });
  const auto first = SEND_NOTIFICATION(nullptr, notification());
  const auto second = SEND_NOTIFICATION(nullptr, notification());
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(xb::alltrim(field(first, "HTML_FILE").text()), "T3600000.HTM");
  EXPECT_EQ(xb::alltrim(field(second, "HTML_FILE").text()), "T3600001.HTM");
  // Both files must exist, since a reused name would overwrite the body of the first mail.
  EXPECT_TRUE(fs::exists(body_file(first)));
  EXPECT_TRUE(fs::exists(body_file(second)));
}

TEST_F(MailQueueTest, NothingIsQueuedForAMissingTemplateOrHostileValues) {
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and receive the folder as an
    // argument.
    void (*spoil)(data::Notification&, const fs::path&);
  } cases[] = {
      {"missing template", [](data::Notification&, const fs::path& dir) {
         fs::remove(dir / "HTML" / "NOTIFICA.HTM");
       }},
      {"CR LF in the subject", [](data::Notification& n, const fs::path&) {
         // A line break would start a new header in the mail. The value is refused as a whole, not
         // cut or cleaned.
         n.subject = "Informe\r\nBcc: otro@evil.test";
       }},
      {"LF in the recipient", [](data::Notification& n, const fs::path&) {
         n.recipient = "gerente@hotel.test\nRCPT TO:<otro@evil.test>";
       }},
      {"invalid recipient", [](data::Notification& n, const fs::path&) { n.recipient = "gerente"; }},
      {"attachment with a folder", [](data::Notification& n, const fs::path&) {
         // One bad name in the comma-separated list refuses the mail, although the first name is a
         // plain one.
         n.attachments = "a.pdf,..\\BASES\\USUARIOS.DBF";
       }},
      {"attachment with a slash", [](data::Notification& n, const fs::path&) { n.attachments = "x/a.pdf"; }},
      {"attachment with a drive", [](data::Notification& n, const fs::path&) { n.attachments = "C:a.pdf"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = notification();
    c.spoil(n, dir_.path());
    expect_refused([&] { return SEND_NOTIFICATION(nullptr, n); });
    // Puts back the template removed by the first case. Otherwise the later cases would be refused
    // for the missing file and not for the value under test.
    write_all(dir_ / "HTML" / "NOTIFICA.HTM", "XHOTEL");
  }
}

// A valid rule mail for the tests to alter. Titles and labels go in pairs: the first of each fills
// XTITULO1 and XROTULO1, the second XTITULO2 and XROTULO2. SetUp does not write REGLAS.HTM, so a
// test has to create it before queueing.
data::RuleMail rule_mail() {
  data::RuleMail r;
  r.company = "DEMO";
  r.company_name = " Hotel Demo ";
  r.recipient = "reservas@hotel.test";
  r.subject = "Regla de tarifas";
  r.user_text = "Supervisor";
  r.titles = {"Regla", "Habitación"};
  r.labels = {"Tarifa alta", "101A"};
  r.template_name = "REGLAS.HTM";
  r.cc1 = "gerente@hotel.test";
  r.cc2 = "ventas@hotel.test";
  r.reservation_code = "R-0042";
  r.reservation_kind = 3;
  return r;
}

TEST_F(MailQueueTest, ARuleMailIsQueuedFromItsTemplateWithItsCopiesAndReservation) {
  // XTEXTO1 belongs to notifications; a rule mail does not replace it, and it stays in the body as
  // written.
  write_all(dir_ / "HTML" / "REGLAS.HTM", "XHOTEL|XUSUARIO|XTITULO1=XROTULO1|XTITULO2=XROTULO2|XTEXTO1");
  const struct {
    const char* name;
    std::string embedded;
  } cases[] = {{"default picture", "NOTIFICA.JPG"}, {"own picture", "REGLAS.PNG"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = rule_mail();
    r.embedded = c.embedded;
    const auto recno = SEND_REGLAS(nullptr, r);
    ASSERT_NE(recno, 0u);
    EXPECT_EQ(read_all(body_file(recno)), "Hotel Demo|Supervisor|Regla=Tarifa alta|Habitación=101A|XTEXTO1");
    EXPECT_EQ(xb::alltrim(field(recno, "TO_USER").text()), "reservas@hotel.test");
    EXPECT_EQ(xb::alltrim(field(recno, "CC1").text()), "gerente@hotel.test");
    EXPECT_EQ(xb::alltrim(field(recno, "CC2").text()), "ventas@hotel.test");
    EXPECT_EQ(xb::alltrim(field(recno, "COD_RES").text()), "R-0042");
    EXPECT_EQ(field(recno, "CR_TIPO").number(), 3);
    EXPECT_EQ(xb::alltrim(field(recno, "HTML_EMBED").text()), c.embedded);
    EXPECT_EQ(field(recno, "HTML_DEL_A").number(), 0);
    EXPECT_EQ(field(recno, "HTML").number(), 1);
    EXPECT_EQ(field(recno, "LISTO").number(), 1);
    EXPECT_EQ(xb::alltrim(field(recno, "NEGOCIO").text()), "DEMO");
  }
}

TEST_F(MailQueueTest, NothingIsQueuedForARuleMailWithAMissingTemplateOrHostileValues) {
  // The template is valid and present, so each refusal comes from the one value its case changes.
  write_all(dir_ / "HTML" / "REGLAS.HTM", "XHOTEL");
  const struct {
    const char* name;
    void (*spoil)(data::RuleMail&);
  } cases[] = {
      {"missing template", [](data::RuleMail& r) { r.template_name = "OTRA.HTM"; }},
      {"no template named", [](data::RuleMail& r) { r.template_name = ""; }},
      {"template outside HTML", [](data::RuleMail& r) { r.template_name = "..\\BASES\\USUARIOS.DBF"; }},
      {"picture outside HTML", [](data::RuleMail& r) { r.embedded = "..\\BASES\\USUARIOS.DBF"; }},
      {"CR LF in a copy", [](data::RuleMail& r) { r.cc1 = "gerente@hotel.test\r\nBcc: otro@evil.test"; }},
      {"invalid copy", [](data::RuleMail& r) { r.cc2 = "ventas"; }},
      {"LF in the subject", [](data::RuleMail& r) { r.subject = "Regla\nBcc: otro@evil.test"; }},
      {"invalid recipient", [](data::RuleMail& r) { r.recipient = "reservas"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = rule_mail();
    c.spoil(r);
    expect_refused([&] { return SEND_REGLAS(nullptr, r); });
  }
}

// An attachment is deleted after the send when it lay in TEMP or under MAIL, and kept when it came
// from the HTML folder. The body file goes in all three cases, and the template's picture stays.
TEST_F(MailQueueTest, ADirectSendDeliversTheRowAndDeletesOnlyItsOwnFiles) {
  const struct {
    const char* name;
    std::string folder;  // "" = the HTML folder
    bool deleted;
  } cases[] = {{"temporary folder", "TEMP", true},
               {"mail folder", "MAIL\\ADJUNTOS", true},
               {"HTML folder", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = c.folder.empty() ? dir_ / "HTML" : dir_ / c.folder;
    write_all(folder / "informe.pdf", "%PDF-1.4 informe");
    // A line that begins with a dot has to be doubled on the SMTP wire and restored by the
    // receiver. The comparison of part 4 shows that it arrives unchanged.
    write_all(folder / "saldos.txt", "Saldo\r\n.final");
    auto n = notification();
    n.attachments = "informe.pdf,saldos.txt";
    // An empty folder makes the names refer to the HTML folder.
    n.attachment_folder = c.folder.empty() ? "" : (folder.string() + "\\");
    const auto recno = SEND_NOTIFICATION(nullptr, n);
    ASSERT_NE(recno, 0u);
    // Read before the send, because a successful send deletes the body file.
    const std::string body = read_all(body_file(recno));
    const auto before = server_->messages().size();
    EXPECT_TRUE(data::send_queued_mail(nullptr, recno)) << data::last_mail_error();
    // The message may be recorded a little after the client returns, so the test waits for it
    // before reading the list.
    ASSERT_TRUE(server_->wait_for_messages(before + 1));
    const auto got = server_->messages().back();
    EXPECT_TRUE(got.tls);
    EXPECT_EQ(got.auth, kUser);
    EXPECT_EQ(got.recipients, std::vector<std::string>{"gerente@hotel.test"});
    EXPECT_EQ(got.header("Subject"), std::vector<std::string>{"Informe de bancos"});
    EXPECT_EQ(got.header("X-Priority"), std::vector<std::string>{"Normal"});
    // Part 1 is the body, part 2 the picture, and parts 3 and 4 the attachments in the order of
    // the list.
    ASSERT_EQ(got.parts.size(), 5u);
    EXPECT_EQ(got.parts[1].info.at("Content-Type"), "text/html");
    EXPECT_EQ(got.parts[1].data, body);
    EXPECT_EQ(got.parts[2].info.at("Content-ID"), "<NOTIFICA.JPG>");
    EXPECT_EQ(got.parts[2].data, read_all(dir_ / "HTML" / "NOTIFICA.JPG"));
    EXPECT_EQ(got.parts[3].info.at("Filename"), "informe.pdf");
    EXPECT_EQ(got.parts[3].data, "%PDF-1.4 informe");
    EXPECT_EQ(got.parts[4].data, "Saldo\r\n.final");
    EXPECT_EQ(field(recno, "ENVIADO").number(), 1);
    // The sending date is filled in together with ENVIADO.
    EXPECT_FALSE(field(recno, "F_ENVIO").date().empty());
    EXPECT_FALSE(fs::exists(body_file(recno)));
    EXPECT_EQ(fs::exists(folder / "informe.pdf"), !c.deleted);
    EXPECT_EQ(fs::exists(folder / "saldos.txt"), !c.deleted);
    EXPECT_TRUE(fs::exists(dir_ / "HTML" / "NOTIFICA.JPG"));
  }
}

TEST_F(MailQueueTest, AFailedSendKeepsTheRowQueuedWithItsErrorCount) {
  const struct {
    const char* name;
    // Runs after the mail is queued, because values such as a body or attachment path with ..
    // would not get through the queueing.
    void (*setup)(MailQueueTest&, std::uint32_t);
    const char* error_part;
  } cases[] = {
      {"4xx at RCPT", [](MailQueueTest& t, std::uint32_t r) {
         t.put_field(r, "TO_USER", "tempfail@hotel.test");
       }, "450 4.2.1 Mailbox busy"},
      {"4xx at DATA", [](MailQueueTest& t, std::uint32_t r) {
         t.put_field(r, "TO_USER", "datafail@hotel.test");
       }, "451 4.3.0 Queue full"},
      {"refused AUTH", [](MailQueueTest&, std::uint32_t) { XEMAIL_AP = "otra-clave"; }, "535"},
      {"AUTH without TLS", [](MailQueueTest&, std::uint32_t) {
         // server_ is static, so a lambda without captures can use it.
         XEMAIL_SMTP_PORT = server_->port("plain");
       }, "sin TLS"},
      {"body outside MAIL\\SEND", [](MailQueueTest& t, std::uint32_t r) {
         t.put_field(r, "HTML_FILE", "..\\..\\BASES\\E_MSGS.DBF");
       }, "no permitido"},
      {"attachment outside its folder", [](MailQueueTest& t, std::uint32_t r) {
         t.put_field(r, "HTML_ATTCH", "..\\BASES\\USUARIOS.DBF");
         t.put_field(r, "HTML_D_ATT", PATH + "HTML\\");
       }, "no permitido"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two of the setups change these globals, so both are set again before each case.
    XEMAIL_AP = kPassword;
    XEMAIL_SMTP_PORT = server_->port("tls");
    const auto recno = SEND_NOTIFICATION(nullptr, notification());
    ASSERT_NE(recno, 0u);
    c.setup(*this, recno);
    const auto before = server_->messages().size();
    // The second attempt shows that a failed row can still be sent again and that its error count
    // adds up, 1 and then 2.
    for (int attempt = 1; attempt <= 2; ++attempt) {
      EXPECT_FALSE(data::send_queued_mail(nullptr, recno));
      EXPECT_EQ(field(recno, "ENVIADO").number(), 0);
      EXPECT_EQ(field(recno, "ERR_COUNT").number(), attempt);
      EXPECT_NE(field(recno, "ERR_TEXT").text().find(c.error_part), std::string::npos)
          << field(recno, "ERR_TEXT").text();
    }
    EXPECT_EQ(server_->messages().size(), before);
    // Two cases point the row at these tables; a failed send must not delete them as if they were
    // its own files.
    EXPECT_TRUE(fs::exists(dir_ / "BASES" / "USUARIOS.DBF"));
    EXPECT_TRUE(fs::exists(dir_ / "BASES" / "E_MSGS.DBF"));
  }
  // The password is in no table, in the clear or as it goes over the wire.
  data::workspace().close_all();
  for (const auto& entry : fs::directory_iterator(dir_ / "BASES")) {
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = read_all(entry.path());
    EXPECT_EQ(bytes.find(kPassword), std::string::npos);
    // This is the wrong password of the refused AUTH case, whose error text was stored in the row.
    EXPECT_EQ(bytes.find("otra-clave"), std::string::npos);
  }
}

// Rows of the shared queue as another program, or anybody who can write the table, leaves
// them: the direct send carries files only from this program's mail and temporary folders, and
// deletes only what this program made for the mail.
TEST_F(MailQueueTest, ACraftedRowNeitherSendsNorDeletesFilesOutsideTheProgramsOwn) {
  write_all(dir_ / "TEMP" / "informe.pdf", "%PDF-1.4 informe");
  fs::create_directories(dir_ / "MAIL" / "SEND");
  // Links to the users table, made on the host as a user could, in every folder a row's names
  // are looked up in.
  for (const fs::path& link : {dir_ / "TEMP" / "enlace.dbf", dir_ / "HTML" / "enlace.jpg",
                               dir_ / "MAIL" / "SEND" / "T0000002.HTM"}) {
    // The paths are translated for the host, which runs the command, and quoted in case they
    // contain blanks.
    ASSERT_EQ(testsupport::run_host_program("ln -s '" +
                                            testsupport::host_path(dir_ / "BASES" / "USUARIOS.DBF") +
                                            "' '" + testsupport::host_path(link) + "'"),
              0);
  }
  const struct {
    const char* name;
    std::string folder;
    std::string attachments;
    bool sent;
    const char* error_part;
    // Most cases use this ordinary body and no picture, so they leave out the last two values.
    std::string body = "T0000001.HTM";
    std::string embedded = "";
  } cases[] = {
      {"the users table", PATH + "BASES\\", "USUARIOS.DBF,USUARIOS.CDX", false, "fuera de las carpetas"},
      {"the users table through ..", PATH + "TEMP\\..\\BASES", "USUARIOS.DBF", false,
       "fuera de las carpetas"},
      {"a link in TEMP", PATH + "TEMP\\", "enlace.dbf", false, "fuera de las carpetas"},
      {"a link in HTML, no folder", "", "enlace.jpg", false, "Adjunto fuera de HTML"},
      {"a link in HTML as the picture", "", "", false, "Imagen fuera de HTML", "T0000001.HTM",
       "enlace.jpg"},
      {"a link in MAIL\\SEND as the body", "", "", false, "Cuerpo fuera de MAIL\\SEND", "T0000002.HTM"},
      {"a file of TEMP this program did not make for the mail", PATH + "TEMP", "informe.pdf", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, so a missing body cannot be the reason for a refusal.
    write_all(dir_ / "MAIL" / "SEND" / "T0000001.HTM", "<html>cuerpo</html>");
    TableRef t = USE(nullptr, "E_MSGS");
    ADD_NEW_REC(t);
    t->FieldPut("TO_USER", "fuera@evil.test");
    t->FieldPut("SUBJECT", "Copia");
    t->FieldPut("HTML", 1);
    t->FieldPut("LISTO", 1);
    t->FieldPut("HTML_FILE", c.body);
    t->FieldPut("HTML_EMBED", c.embedded);
    t->FieldPut("HTML_ATTCH", c.attachments);
    t->FieldPut("HTML_D_ATT", c.folder);
    // The row asks for its attachments to be deleted. Even when the mail is sent, informe.pdf must
    // survive, since the request in the row is not enough.
    t->FieldPut("HTML_DEL_A", 1);
    // Taken while the table still stands on the new record; after closing there is no position to
    // ask.
    const std::uint32_t recno = t->RecNo();
    UNLOCK_NEW_REC(t);
    KILLTABLA(t);
    const auto before = server_->messages().size();
    const auto heard_before = server_->received("tls").size();
    EXPECT_EQ(data::send_queued_mail(nullptr, recno), c.sent) << data::last_mail_error();
    EXPECT_EQ(field(recno, "ENVIADO").number(), c.sent ? 1 : 0);
    if (c.sent) {
      ASSERT_TRUE(server_->wait_for_messages(before + 1));
      // The attachment is the last part of the mail.
      EXPECT_EQ(server_->messages().back().parts.back().data, "%PDF-1.4 informe");
    } else {
      EXPECT_NE(field(recno, "ERR_TEXT").text().find(c.error_part), std::string::npos)
          << field(recno, "ERR_TEXT").text();
      // Each case adds its own row, so one attempt gives a count of 1.
      EXPECT_EQ(field(recno, "ERR_COUNT").number(), 1);
      EXPECT_EQ(server_->messages().size(), before);
      // Refused before connecting: the server heard nothing of this row.
      EXPECT_EQ(server_->received("tls").size(), heard_before);
    }
    EXPECT_TRUE(fs::exists(dir_ / "BASES" / "USUARIOS.DBF"));
    EXPECT_TRUE(fs::exists(dir_ / "BASES" / "USUARIOS.CDX"));
    EXPECT_TRUE(fs::exists(dir_ / "TEMP" / "informe.pdf"));
    // Not this program's body either: it stays for whoever made it.
    EXPECT_TRUE(fs::exists(dir_ / "MAIL" / "SEND" / "T0000001.HTM"));
  }
}

TEST_F(MailQueueTest, NothingIsQueuedWithAnAttachmentOutsideTheProgramsFolders) {
  // The file exists, so its case is refused for the folder: ADJUNTOS directly under the program
  // folder is not accepted, while MAIL\ADJUNTOS is.
  write_all(dir_ / "ADJUNTOS" / "informe.pdf", "%PDF-1.4 informe");
  const struct {
    const char* name;
    std::string folder;
    std::string attachments;
  } cases[] = {
      {"the tables' folder", PATH + "BASES", "USUARIOS.DBF"},
      {"a folder of its own", PATH + "ADJUNTOS\\", "informe.pdf"},
      {"TEMP and ..", PATH + "TEMP\\..\\BASES\\", "USUARIOS.CDX"},
      {"a file that is not there", PATH + "TEMP\\", "nada.pdf"},
  };
  // TEMP has to exist, so that the last case fails for the missing file and not for a missing
  // folder.
  fs::create_directories(dir_ / "TEMP");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto n = notification();
    n.attachments = c.attachments;
    n.attachment_folder = c.folder;
    expect_refused([&] { return SEND_NOTIFICATION(nullptr, n); });
  }
}

// The recipients the server accepts get the mail and the refused ones are named in the row; a
// mail nobody accepts is not sent.
TEST_F(MailQueueTest, ARefusedRecipientIsReportedAndTheOthersGetTheMail) {
  const struct {
    const char* name;
    const char* to;
    const char* cc;
    bool sent;
    std::vector<std::string> received_by;
  } cases[] = {
      {"one copy refused", "gerente@hotel.test", "refused@hotel.test", true, {"gerente@hotel.test"}},
      {"the recipient refused", "refused@hotel.test", "ventas@hotel.test", true, {"ventas@hotel.test"}},
      {"every one refused", "refused@hotel.test", "tempfail@hotel.test", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto recno = SEND_NOTIFICATION(nullptr, notification());
    ASSERT_NE(recno, 0u);
    // The mail is queued with a good address first, and the addresses are then replaced in the
    // stored row.
    put_field(recno, "TO_USER", c.to);
    put_field(recno, "CC1", c.cc);
    const auto before = server_->messages().size();
    EXPECT_EQ(data::send_queued_mail(nullptr, recno), c.sent) << data::last_mail_error();
    EXPECT_EQ(field(recno, "ENVIADO").number(), c.sent ? 1 : 0);
    const std::string error = field(recno, "ERR_TEXT").text();
    // The refused address is named even when the mail went out to somebody else, so ERR_TEXT alone
    // does not mean that the send failed.
    EXPECT_NE(error.find("refused@hotel.test"), std::string::npos) << error;
    if (c.sent) {
      ASSERT_TRUE(server_->wait_for_messages(before + 1));
      EXPECT_EQ(server_->messages().back().recipients, c.received_by);
      // A partial delivery counts as sent: ENVIADO is 1 and no error is counted. Retrying it would
      // send a second copy to those who already have the mail.
      EXPECT_EQ(field(recno, "ERR_COUNT").number(), 0);
    } else {
      EXPECT_EQ(server_->messages().size(), before);
      EXPECT_EQ(field(recno, "ERR_COUNT").number(), 1);
    }
  }
}

TEST_F(MailQueueTest, AuthWithoutTlsOnlyWhenTheInstallationAllowsIt) {
  XEMAIL_SMTP_PORT = server_->port("plain");
  const auto refused = SEND_NOTIFICATION(nullptr, notification());
  // With no INI file the login is refused on a connection without TLS.
  EXPECT_FALSE(data::send_queued_mail(nullptr, refused));
  // Written between two sends of the same session: the setting takes effect on the next send
  // without a restart.
  write_all(dir_ / "KORVANEL.INI", "[MAIL]\r\nAUTH_SIN_TLS=1\r\n");
  const auto allowed = SEND_NOTIFICATION(nullptr, notification());
  const auto before = server_->messages().size();
  EXPECT_TRUE(data::send_queued_mail(nullptr, allowed)) << data::last_mail_error();
  ASSERT_TRUE(server_->wait_for_messages(before + 1));
  EXPECT_FALSE(server_->messages().back().tls);
  // The login is still performed on the plain connection; it is not skipped.
  EXPECT_EQ(server_->messages().back().auth, kUser);
}

TEST_F(MailQueueTest, TheUsersAddressIsStoredOnlyWhenValid) {
  const struct {
    const char* address;
    bool stored;
  } cases[] = {{"  cajero@hotel.test ", true}, {"cajero", false}, {"a b@hotel.test", false},
               {"cajero@hotel.test\r\nX", false}, {"a@b.", false}, {"a@b.c", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto before = messages_->messages().size();
    EXPECT_EQ(data::store_user_email(nullptr, "DEMO", 1, c.address), c.stored);
    TableRef users = USE(nullptr, "USUARIOS", "USUARIO3");
    // The key is the company padded to 15 characters followed by the user number right-aligned in
    // four, so user 1 is three blanks and the digit.
    ASSERT_TRUE(users->Seek(xb::padr("DEMO", 15) + "   1"));
    const std::string stored = xb::alltrim(users->FieldGet("EMAIL").text());
    KILLTABLA(users);
    if (c.stored) {
      // The address is stored without its outer blanks.
      EXPECT_EQ(stored, xb::alltrim(c.address));
    } else {
      EXPECT_NE(stored, c.address);
      // A refused address gives exactly one message to the user; the return value alone is not the
      // only sign.
      ASSERT_EQ(messages_->messages().size(), before + 1);
      EXPECT_EQ(messages_->messages().back().text, "email inválido");
    }
  }
}

}  // namespace
