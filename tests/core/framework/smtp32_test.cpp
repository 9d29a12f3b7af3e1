/*
 * Runs SMTP32 against a mail server on the loopback interface and checks both ends: what the
 * client returns or leaves in aError, and what the server received. One server lives for the whole
 * suite and offers each behaviour, such as TLS, plain or a broken dialogue, on a port picked by a
 * kind string. Its list of messages grows from test to test, so tests that send note its size
 * first and wait for one more. The global PATH points to a temporary folder whose TEMP holds a
 * message with attachments during the send; RecordingProgress looks into it while Post runs.
 */
#include "core/framework/smtp32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "core/data/mail_queue.h"
#include "core/data/session.h"
#include "core/data/table_names.h"
#include "platform/mail/mime.h"
#include "tests/support/smtp_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const kUser = "recepcion@hotel.test";
const char* const kPassword = "Pz-81kLm";

// A new fixture object is made for each test, so dir_ is fresh every time while the static server_
// stays. PATH is a global: SetUp has to set it before a message with attachments is sent, and
// TearDown gives it back so that it does not name a folder that is gone.
class Smtp32Test : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to happen before client(), which asks server_ for a port. The pair given here is the one
    // the login cases expect to be accepted.
    server_ = std::make_unique<testsupport::LoopbackSmtpServer>(kUser, kPassword);
  }
  static void TearDownTestSuite() { server_.reset(); }
  // Messages with attachments wait in the program's TEMP folder while they are sent.
  void SetUp() override {
    saved_path_ = PATH;
    PATH = dir_.str();
    fs::create_directories(dir_ / "TEMP");
  }
  void TearDown() override {
    // The mail name clock outlives a test. Resetting it here also works when the test that
    // replaced it stops at a failed ASSERT, which would skip a clean-up at its own end.
    data::set_mail_name_clock(nullptr);
    PATH = saved_path_;
  }
  // Gives bare file names in the order of the directory, which is not specified. A removed TEMP
  // gives an empty list, where directory_iterator would throw.
  std::vector<std::string> temp_files() const {
    std::vector<std::string> names;
    if (!fs::exists(dir_ / "TEMP")) return names;
    for (const auto& e : fs::directory_iterator(dir_ / "TEMP")) names.push_back(e.path().filename().string());
    return names;
  }

  // The kind picks the port and with it the server's behaviour. Tests give sender, recipient and
  // login in their own calls. The fixture's folder is also where the trace file goes.
  std::unique_ptr<SMTP32> client(const std::string& kind, bool trace = false) {
    return std::make_unique<SMTP32>(SmtpUrl{"127.0.0.1", server_->port(kind), "", ""},
                                    SmtpCredentials{}, trace, dir_.str());
  }
  // Binary mode keeps CR LF and odd bytes as they are; text mode on Windows would turn each \n
  // into \r\n, and the comparison with what arrived would fail. A subfolder in the name has to
  // exist already.
  void write_file(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::string path(const std::string& name) { return (dir_ / name).string(); }
  // A file that cannot be opened reads as an empty string.
  static std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static inline std::unique_ptr<testsupport::LoopbackSmtpServer> server_;
  testsupport::TempDir dir_;
  std::string saved_path_;
};

// Notes the total and every amount done, what the TEMP folder holds meanwhile, and cancels at
// the block asked for.
class RecordingProgress : public SmtpProgress {
 public:
  // The cancel pointer is borrowed and has to outlive this object. With cancel_at 0 nothing is
  // cancelled, since done already has one entry when the two are compared.
  RecordingProgress(std::function<std::vector<std::string>()> temp, SMTP32* cancel = nullptr, int cancel_at = 0)
      : temp_(std::move(temp)), cancel_(cancel), cancel_at_(cancel_at) {}
  void Progress(long d) override {
    // Stored before the comparison below, so cancel_at counts from 1: with 3, the third call finds
    // three entries and calls Escape while Post is still running.
    done.push_back(d);
    // Overwritten on each call, so after Post it shows the folder as it was at the last amount
    // reported.
    seen_in_temp = temp_();
    if (cancel_ && int(done.size()) == cancel_at_) cancel_->Escape();
  }
  std::vector<long> done;
  std::vector<std::string> seen_in_temp;

 private:
  std::function<std::vector<std::string>()> temp_;
  SMTP32* cancel_;
  int cancel_at_;
};

TEST_F(Smtp32Test, PostSendsAnHtmlBodyWithItsPictureAndTwoAttachments) {
  const std::string picture("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x02\x03\r\n.\x80", 20);
  const std::string pdf = "%PDF-1.4\r\n.hidden line\r\n%%EOF\r\n";
  const std::string text = "Saldo: 1.500,00\r\n.punto al principio\r\nfin";
  write_file("NOTIFICA.JPG", picture);
  write_file("informe.pdf", pdf);
  write_file("nota.txt", text);
  const std::string html = "<html><body><img src=\"cid:NOTIFICA.JPG\"><p>Año 2026</p></body></html>";
  auto smtp = client("tls");
  ASSERT_TRUE(smtp->Open(kUser, kPassword)) << smtp->cStatus;
  const auto before = server_->messages().size();
  // falta.doc was never written. The message is still accepted, and the five expected parts below
  // have no place for it: a missing attachment is left out without failing Post.
  const auto answer = smtp->Post("banco@hotel.test", "", {"gerente@hotel.test", "conta@hotel.test"},
                                 "Informe del día", "Año 2026", {"auditor@hotel.test"},
                                 {path("informe.pdf"), path("nota.txt"), path("falta.doc")}, "",
                                 nullptr, html, {path("NOTIFICA.JPG")});
  EXPECT_EQ(answer.substr(0, 3), "250") << answer;
  smtp->Close();
  // An ASSERT, because without a new message back() would show an earlier test's mail, or be
  // undefined on an empty list.
  ASSERT_TRUE(server_->wait_for_messages(before + 1));
  const auto got = server_->messages().back();
  EXPECT_TRUE(got.tls);
  EXPECT_EQ(got.auth, kUser);
  EXPECT_EQ(got.from, "banco@hotel.test");
  // The envelope has To and Cc together, one entry for each address and in that order, while the
  // headers keep them apart and join the To addresses on one line.
  EXPECT_EQ(got.recipients, (std::vector<std::string>{"gerente@hotel.test", "conta@hotel.test",
                                                      "auditor@hotel.test"}));
  EXPECT_EQ(got.header("To"), std::vector<std::string>{"gerente@hotel.test, conta@hotel.test"});
  EXPECT_EQ(got.header("Cc"), std::vector<std::string>{"auditor@hotel.test"});
  EXPECT_EQ(got.header("Subject"), std::vector<std::string>{"Informe del día"});
  EXPECT_EQ(got.header("X-Mailer"), std::vector<std::string>{"VELQUIST Software (SMTP32-Class)"});
  // One row for each MIME part in the order sent: plain body, HTML, the picture, then the
  // attachments. The picture's Content-ID is its file name in angle brackets, which is what lets
  // cid:NOTIFICA.JPG in the HTML find it.
  const struct {
    const char* type;
    const char* disposition;
    const char* filename;
    const char* content_id;
    std::string data;
  } parts[] = {
      {"text/plain", "", "", "", "Año 2026"},
      {"text/html", "", "", "", html},
      {"image/jpeg", "inline", "NOTIFICA.JPG", "<NOTIFICA.JPG>", picture},
      {"application/pdf", "attachment", "informe.pdf", "", pdf},
      {"text/plain", "attachment", "nota.txt", "", text},
  };
  // Checked first, because the loop would index past the end of a shorter got.parts.
  ASSERT_EQ(got.parts.size(), std::size(parts));
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    SCOPED_TRACE(i);
    const auto& part = got.parts[i];
    EXPECT_EQ(part.info.at("Content-Type"), parts[i].type);
    EXPECT_EQ(part.info.at("Disposition"), parts[i].disposition);
    EXPECT_EQ(part.info.at("Filename"), parts[i].filename);
    EXPECT_EQ(part.info.at("Content-ID"), parts[i].content_id);
    // Compared byte by byte with what was written to disk, so line ends, zero bytes and lines that
    // begin with a point must survive the encoding and its way back.
    EXPECT_EQ(part.data, parts[i].data);
  }
}

// Post examines its arguments before it speaks to the server. A line break let through in an
// address or a subject would start a header line or an SMTP command of its own, like the Bcc and
// RCPT TO in the table.
TEST_F(Smtp32Test, PostRefusesMissingAndHostileValuesBeforeSending) {
  const struct {
    const char* name;
    std::string from;
    std::vector<std::string> to;
    std::string subject;
    std::vector<std::string> cc;
  } cases[] = {
      {"no sender", "", {"a@hotel.test"}, "x", {}},
      {"no recipient", "banco@hotel.test", {}, "x", {}},
      {"CR LF in the subject", "banco@hotel.test", {"a@hotel.test"}, "x\r\nBcc: e@evil.test", {}},
      {"LF in a recipient", "banco@hotel.test", {"a@hotel.test\nRCPT TO:<e@evil.test>"}, "x", {}},
      {"CR in the sender", "banco@hotel.test\rX: 1", {"a@hotel.test"}, "x", {}},
      {"CR LF in a copy", "banco@hotel.test", {"a@hotel.test"}, "x", {"c@hotel.test\r\n"}},
      {"invalid recipient", "banco@hotel.test", {"sin arroba"}, "x", {}},
      {"invalid copy", "banco@hotel.test", {"a@hotel.test"}, "x", {"a b@c.d"}},
  };
  auto smtp = client("plain");
  ASSERT_TRUE(smtp->Open());
  const auto before = server_->messages().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one client, so the list is emptied to count this case alone: one error for
    // each refusal.
    smtp->aError.clear();
    // The whole answer is the bare code 501. A refusal by the server comes back with its text,
    // such as 450 4.2.1 Mailbox busy.
    EXPECT_EQ(smtp->Post(c.from, "", c.to, c.subject, "cuerpo", c.cc), "501");
    EXPECT_EQ(smtp->aError.size(), 1u);
  }
  // The session is still usable: nothing of the refused messages reached the server.
  EXPECT_EQ(smtp->Post("banco@hotel.test", "", {"a@hotel.test"}, "ok", "cuerpo").substr(0, 3), "250");
  smtp->Close();
  ASSERT_TRUE(server_->wait_for_messages(before + 1));
  // Had one of the eight refused messages gone out as well, the count would be higher.
  EXPECT_EQ(server_->messages().size(), before + 1);
  EXPECT_EQ(server_->messages().back().header("Subject"), std::vector<std::string>{"ok"});
}

// In SMTP a line holding a single point ends the data, so the sender doubles a point that begins a
// line and the receiver takes one off. A sender that looked at each block alone would miss a line
// start that falls on a block's edge.
TEST_F(Smtp32Test, BodyLinesBeginningWithAPointArriveWhole) {
  // Line starts on both sides of the 512-byte blocks the data goes out in.
  std::string body;
  // Lengths step by 7 modulo 50, so the line starts drift across the block edges, and from the
  // first on every third line begins with two points. For i = 8 the line is one point and 56 % 50
  // = 6 x's. The 40 lines make 1094 bytes, more than two blocks.
  for (int i = 0; i < 40; ++i) body += (i % 3 ? "." : "..") + std::string(i * 7 % 50, 'x') + "\r\n";
  // A lone point as the last line: sent undoubled, it would end the data early.
  body += ".";
  auto smtp = client("plain");
  ASSERT_TRUE(smtp->Open());
  const auto before = server_->messages().size();
  EXPECT_EQ(smtp->Post("banco@hotel.test", "", {"a@hotel.test"}, "puntos", body).substr(0, 3), "250");
  smtp->Close();
  ASSERT_TRUE(server_->wait_for_messages(before + 1));
  // A message's body ends with a line end of its own.
  EXPECT_EQ(server_->messages().back().parts.at(0).data, body + "\r\n");
}

TEST_F(Smtp32Test, SubjectsBeyondAsciiAreEncodedWords) {
  // Plain ASCII goes out as it is. The ü is one byte in ISO-8859-1, so Müller zahlt has 12 bytes
  // and base64 makes 16 characters of them, without padding. The decoded header is compared too,
  // which covers the way back.
  const struct {
    std::string subject;
    std::string raw;  // how the subject line goes out
  } cases[] = {
      {"Caja cerrada", "Subject: Caja cerrada\r\n"},
      {"Müller zahlt", "Subject: =?ISO-8859-1?B?TfxsbGVyIHphaGx0?=\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject);
    auto smtp = client("plain");
    ASSERT_TRUE(smtp->Open());
    const auto before = server_->messages().size();
    EXPECT_EQ(smtp->Post("banco@hotel.test", "", {"a@hotel.test"}, c.subject, "x").substr(0, 3), "250");
    smtp->Close();
    ASSERT_TRUE(server_->wait_for_messages(before + 1));
    const auto got = server_->messages().back();
    EXPECT_NE(got.raw.find(c.raw), std::string::npos) << got.raw;
    EXPECT_EQ(got.header("Subject"), std::vector<std::string>{c.subject});
  }
}

TEST_F(Smtp32Test, TheDialogueAuthenticatesWithLoginAndPlain) {
  // The kind decides whether STARTTLS is offered, and plain chooses AUTHplain instead of AUTH.
  // Without TLS both refuse to log in unless allow_auth_without_tls is set. The user written with
  // &at; has to be accepted as the same account, so AUTH must turn it into @.
  const struct {
    const char* name;
    const char* kind;
    bool plain;
    bool allow_without_tls;
    std::string user;
    std::string password;
    bool accepted;
    const char* error_part;
  } cases[] = {
      {"LOGIN after STARTTLS", "tls", false, false, kUser, kPassword, true, ""},
      {"PLAIN after STARTTLS", "tls", true, false, kUser, kPassword, true, ""},
      {"LOGIN with &at;", "tls", false, false, "recepcion&at;hotel.test", kPassword, true, ""},
      {"LOGIN without TLS, allowed", "plain", false, true, kUser, kPassword, true, ""},
      {"PLAIN without TLS, allowed", "plain", true, true, kUser, kPassword, true, ""},
      {"LOGIN without TLS", "plain", false, false, kUser, kPassword, false, "sin TLS"},
      {"PLAIN without TLS", "plain", true, false, kUser, kPassword, false, "sin TLS"},
      {"refused LOGIN", "tls", false, false, kUser, "mala", false, "535"},
      {"refused PLAIN", "tls", true, false, kUser, "mala", false, "535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto smtp = client(c.kind);
    smtp->allow_auth_without_tls = c.allow_without_tls;
    // Succeeds on the plain port too: OpenSecure does not insist on TLS, and the refusal for want
    // of it comes from the login call.
    ASSERT_TRUE(smtp->OpenSecure()) << smtp->cStatus;
    EXPECT_EQ(c.plain ? smtp->AUTHplain(c.user, c.password) : smtp->AUTH(c.user, c.password),
              c.accepted);
    std::string errors;
    for (const auto& e : smtp->aError) errors += e + "|";
    EXPECT_NE(errors.find(c.error_part), std::string::npos) << errors;
    // The dialogue stays in step after a refusal: the next command gets its own answer.
    EXPECT_TRUE(smtp->Mail("banco@hotel.test")) << smtp->cStatus;
    smtp->Close();
  }
}

// Open with a user and password does everything up to the login in one call. Whether TLS was used
// and who logged in is read from the server's record of the message.
TEST_F(Smtp32Test, OpenWithCredentialsUsesTlsWhenOffered) {
  auto smtp = client("tls");
  ASSERT_TRUE(smtp->Open(kUser, kPassword)) << smtp->cStatus;
  const auto before = server_->messages().size();
  EXPECT_EQ(smtp->Post("banco@hotel.test", "", {"a@hotel.test"}, "tls", "x").substr(0, 3), "250");
  smtp->Close();
  ASSERT_TRUE(server_->wait_for_messages(before + 1));
  EXPECT_TRUE(server_->messages().back().tls);
  EXPECT_EQ(server_->messages().back().auth, kUser);
}

TEST_F(Smtp32Test, TheCapabilityProbeReadsTheAuthMechanisms) {
  const struct {
    const char* kind;
    bool plain;
    bool login;
  } cases[] = {{"plainonly", true, false}, {"tls", true, true}, {"plain", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto smtp = client(c.kind);
    // Both start as false, so a true must come from the probe.
    bool plain = false, login = false;
    // The client was never opened here: the probe makes its own connection.
    EXPECT_TRUE(smtp->ServerSuportSecure(plain, login));
    EXPECT_EQ(plain, c.plain);
    EXPECT_EQ(login, c.login);
  }
}

TEST_F(Smtp32Test, ARefusalAtRcptOrDataIsAFailureWithTheServersText) {
  const struct {
    const char* name;
    std::vector<std::string> to;
    const char* answer;
  } cases[] = {
      {"4xx at RCPT", {"tempfail@hotel.test"}, "450 4.2.1 Mailbox busy, try later"},
      {"4xx at RCPT after a good one", {"a@hotel.test", "tempfail@hotel.test"},
       "450 4.2.1 Mailbox busy, try later"},
      {"4xx at DATA", {"datafail@hotel.test"}, "451 4.3.0 Queue full, try later"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto smtp = client("plain");
    ASSERT_TRUE(smtp->Open());
    const auto before = server_->messages().size();
    EXPECT_EQ(smtp->Post("banco@hotel.test", "", c.to, "x", "y"), c.answer);
    std::string errors;
    for (const auto& e : smtp->aError) errors += e + "|";
    EXPECT_NE(errors.find(c.answer), std::string::npos) << errors;
    // The session can go on: the next message is accepted.
    EXPECT_EQ(smtp->Post("banco@hotel.test", "", {"b@hotel.test"}, "x", "y").substr(0, 3), "250");
    smtp->Close();
    ASSERT_TRUE(server_->wait_for_messages(before + 1));
    EXPECT_EQ(server_->messages().size(), before + 1);
    // Comparing the whole list shows that a recipient accepted before the refusal did not linger
    // in the session and slip into the next message.
    EXPECT_EQ(server_->messages().back().recipients, std::vector<std::string>{"b@hotel.test"});
  }
}

TEST_F(Smtp32Test, TheTraceFileShowsTheDialogueWithoutPasswords) {
  // Has to exist before the client is made: with this name taken, the new trace gets the number 1.
  write_file("sendmail.log", "older run");
  auto smtp = client("plain", true);
  smtp->allow_auth_without_tls = true;
  EXPECT_EQ(fs::path(smtp->trace_path()).filename(), "sendmail1.log");
  ASSERT_TRUE(smtp->OpenSecure());
  EXPECT_TRUE(smtp->AUTH(kUser, kPassword));
  smtp->AUTHplain(kUser, kPassword);  // refused once authenticated; its line is traced
  smtp->Close();
  std::ifstream in(smtp->trace_path(), std::ios::binary);
  // The extra parentheses keep this from being read as the declaration of a function.
  const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(trace.find("> EHLO SMTP32"), std::string::npos) << trace;
  EXPECT_NE(trace.find("> AUTH LOGIN"), std::string::npos) << trace;
  EXPECT_NE(trace.find("> AUTH PLAIN ****"), std::string::npos) << trace;
  EXPECT_EQ(trace.find(kPassword), std::string::npos) << trace;
  // AUTH LOGIN sends the password as a base64 line of its own, so that form must be absent too.
  EXPECT_EQ(trace.find(mail::base64_encode(kPassword)), std::string::npos) << trace;
  // AUTH PLAIN sends NUL, user, NUL and password as one token. The 22 bytes ahead of the password
  // shift it against base64's groups of three (22 % 3 = 1), so its separate encoding would not
  // show up inside the token and the whole token is looked for. The second NUL is added as a char;
  // as a string literal it would append nothing.
  EXPECT_EQ(trace.find(mail::base64_encode(std::string(1, '\0') + kUser + '\0' + kPassword)),
            std::string::npos)
      << trace;
}

TEST_F(Smtp32Test, AMessageWithAttachmentsWaitsInATemporaryFileThatGoes) {
  write_file("informe.pdf", std::string(3000, 'x') + "\r\n.final\r\n");
  // A fixed clock makes the temporary name predictable, so the second case can occupy it
  // beforehand and force the client to find another.
  data::set_mail_name_clock([] { return 3600.0; });
  const std::string clock_name = data::temporary_base_name(3600.0) + ".TMP";
  const struct {
    const char* name;
    bool taken;  // another file already has the clock's name
  } cases[] = {{"free name", false}, {"name taken", true}};
  auto smtp = client("plain");
  ASSERT_TRUE(smtp->Open());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases need an empty TEMP, since a leftover would be counted among the files seen during
    // the send.
    fs::remove_all(dir_ / "TEMP");
    fs::create_directories(dir_ / "TEMP");
    if (c.taken) write_file("TEMP/" + clock_name, "de otro");
    RecordingProgress progress([this] { return temp_files(); });
    const auto before = server_->messages().size();
    const auto answer = smtp->Post("banco@hotel.test", "", {"a@hotel.test"}, "Con adjunto", "cuerpo", {},
                                   {path("informe.pdf")}, "", &progress);
    EXPECT_EQ(answer.substr(0, 3), "250") << answer;
    ASSERT_TRUE(server_->wait_for_messages(before + 1));
    // While it was sent the message was one file of TEMP\, besides the other one's.
    std::vector<std::string> expected_while;
    if (c.taken) expected_while.push_back(clock_name);
    const auto& seen = progress.seen_in_temp;
    // One file with a free name, two with the name taken. Two prove that the client chose another
    // name instead of writing over the file already there.
    ASSERT_EQ(seen.size(), expected_while.size() + 1);
    for (const auto& name : seen) {
      // Eight characters, a point and TMP make 12.
      EXPECT_EQ(name.size(), 12u) << name;
      EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
    }
    if (c.taken) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), clock_name), seen.end());
    }
    // Once Post is back its own file is gone and the other one stays, with its content untouched
    // as checked below.
    EXPECT_EQ(temp_files(), expected_while);
    if (c.taken) {
      EXPECT_EQ(read_all(dir_ / "TEMP" / clock_name), "de otro");
    }
    // Part 0 is the text body and part 1 the attachment, whose line .final must come back with a
    // single point.
    const auto parts = server_->messages().back().parts;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].data, std::string(3000, 'x') + "\r\n.final\r\n");
  }
  smtp->Close();
}

TEST_F(Smtp32Test, WithoutTheTemporaryFileNothingIsSent) {
  write_file("informe.pdf", "%PDF-1.4");
  // SetUp made this folder. Post does not create it again: the file cannot be made and the send is
  // given up.
  fs::remove_all(dir_ / "TEMP");
  auto smtp = client("plain");
  ASSERT_TRUE(smtp->Open());
  const auto before = server_->messages().size();
  const auto answer = smtp->Post("banco@hotel.test", "", {"a@hotel.test"}, "Perdido", "cuerpo", {},
                                 {path("informe.pdf")});
  EXPECT_EQ(answer, "MultiPart MIME: Fehler bei Create File. nHandle: -1");
  ASSERT_FALSE(smtp->aError.empty());
  // The text returned is also the last entry in aError, so a caller can take it from either.
  EXPECT_EQ(smtp->aError.back(), answer);
  // A message without attachments needs no file; it is the only one the server gets.
  EXPECT_EQ(smtp->Post("banco@hotel.test", "", {"a@hotel.test"}, "Sin adjunto", "cuerpo").substr(0, 3), "250");
  smtp->Close();
  ASSERT_TRUE(server_->wait_for_messages(before + 1));
  EXPECT_EQ(server_->messages().size(), before + 1);
  EXPECT_EQ(server_->messages().back().header("Subject"), std::vector<std::string>{"Sin adjunto"});
}

TEST_F(Smtp32Test, TheProgressReachesTheTotalAndEscapeStopsTheSend) {
  write_file("informe.pdf", std::string(5000, 'y'));
  const struct {
    const char* name;
    int cancel_at;  // 0: never
  } cases[] = {{"whole", 0}, {"cancelled after the first block", 1}, {"cancelled after the third", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto smtp = client("plain");
    ASSERT_TRUE(smtp->Open());
    // smtp is declared earlier and so destroyed later, which keeps the pointer valid as long as
    // progress lives.
    RecordingProgress progress([this] { return temp_files(); }, smtp.get(), c.cancel_at);
    const auto before = server_->messages().size();
    const auto answer = smtp->Post("banco@hotel.test", "", {"a@hotel.test"}, c.name, "cuerpo", {},
                                   {path("informe.pdf")}, "", &progress);
    ASSERT_FALSE(progress.done.empty());
    EXPECT_TRUE(std::is_sorted(progress.done.begin(), progress.done.end()));
    // The total covers the headers and the text body too, so it lies above the attachment's 5000
    // bytes.
    EXPECT_GT(progress.SET_NGESAMT, 5000);
    // Holds for the cancelled cases as well: the temporary file goes however the send ends.
    EXPECT_TRUE(temp_files().empty());
    if (c.cancel_at == 0) {
      EXPECT_EQ(answer.substr(0, 3), "250") << answer;
      EXPECT_EQ(progress.done.back(), progress.SET_NGESAMT);
      // In blocks of 512 bytes the attachment alone fills nine and begins a tenth (5000 / 512 =
      // 9.8), and the rest of the message comes on top.
      EXPECT_GT(progress.done.size(), 10u);
      smtp->Close();
      ASSERT_TRUE(server_->wait_for_messages(before + 1));
    } else {
      EXPECT_EQ(answer, "Abgebrochen durch Anwender(2)");
      EXPECT_EQ(smtp->cStatus, "Abgebrochen durch Anwender(2)");
      // No report follows the one that called Escape, so Post notices it before reporting another
      // block.
      EXPECT_EQ(progress.done.size(), std::size_t(c.cancel_at));
      EXPECT_LT(progress.done.back(), progress.SET_NGESAMT);
      // Nothing arrived: the next message is the server's next one.
      auto other = client("plain");
      ASSERT_TRUE(other->Open());
      EXPECT_EQ(other->Post("banco@hotel.test", "", {"a@hotel.test"}, "siguiente", "x").substr(0, 3), "250");
      other->Close();
      ASSERT_TRUE(server_->wait_for_messages(before + 1));
      EXPECT_EQ(server_->messages().size(), before + 1);
      EXPECT_EQ(server_->messages().back().header("Subject"), std::vector<std::string>{"siguiente"});
    }
  }
}

// One server per way of breaking the rules: each is a failure of the step it breaks, reached
// within the connection's time-out, and the message never goes after a DATA it was not invited
// to.
TEST_F(Smtp32Test, AMisbehavingServerIsAFailureWithinTheTimeOut) {
  // A false from run can also mean that Open failed, so error_part has to show that the failure
  // came at the step meant.
  const struct {
    const char* name;
    const char* kind;
    std::function<bool(SMTP32&)> run;  // true when the client took the server's word as success
    const char* error_part;            // part of the session's error texts
  } cases[] = {
      {"250 to DATA in Post", "data250", [](SMTP32& s) {
         return s.Open() && s.Post("banco@hotel.test", "", {"a@hotel.test"}, "x", "y").substr(0, 3) == "250";
       }, "DATA sin invitación (354): 250"},
      {"250 to DATA in Write", "data250", [](SMTP32& s) { return s.Open() && s.Write("Subject: x\r\n") >= 0; },
       "DATA sin invitación (354): 250"},
      {"250 to DATA in Data", "data250", [](SMTP32& s) {
         return s.Open() && s.Mail("banco@hotel.test") && s.Rcpt("a@hotel.test") && s.Data("Subject: x");
       }, "DATA sin invitación (354): 250"},
      {"354 to MAIL FROM", "envelope354", [](SMTP32& s) {
         return s.Open() && s.Post("banco@hotel.test", "", {"a@hotel.test"}, "x", "y").substr(0, 3) == "250";
       }, "NOTOK: 354"},
      {"354 to RCPT TO", "envelope354", [](SMTP32& s) { return s.Open() && s.Rcpt("a@hotel.test"); },
       "NOTOK: 354"},
      {"endless EHLO reply", "endless", [](SMTP32& s) { return s.OpenSecure(); }, "demasiadas líneas"},
      {"greeting dripped", "drip", [](SMTP32& s) { return s.Open(); }, "TimeOut"},
      {"a line dripped", "drip", [](SMTP32& s) {
         // The result of Open is left aside: this case is about the next read, which has to run
         // into the time-out by itself.
         s.Open();
         return s.Inet_RecvLine() != "TimeOut";
       }, "TimeOut bei InetRecvLine"},
      {"454 to STARTTLS", "tls454", [](SMTP32& s) { return s.OpenSecure(); }, "STARTTLS: 454"},
  };
  // SMTP32 waits 5 s for each reply; no case may take more than two of them.
  constexpr auto kBound = std::chrono::milliseconds(2 * 5000 + 2000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record of a kind keeps growing, for instance over the three data250 cases, so just what
    // follows this mark belongs to the case.
    const auto heard_before = server_->received(c.kind).size();
    // Built without client(), because Write takes no addresses and needs the sender and recipient
    // given in the URL.
    SMTP32 smtp(SmtpUrl{"127.0.0.1", server_->port(c.kind), "banco@hotel.test", "a@hotel.test"});
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.run(smtp));
    EXPECT_LT(std::chrono::steady_clock::now() - began, kBound);
    std::string errors;
    for (const auto& e : smtp.aError) errors += e + "|";
    EXPECT_NE(errors.find(c.error_part), std::string::npos) << errors;
    smtp.Close();
    const std::string heard = server_->received(c.kind).substr(heard_before);
    // The messages carry a Subject line, so finding none in what the server heard shows that no
    // message followed the DATA.
    EXPECT_EQ(heard.find("Subject:"), std::string::npos) << heard;
  }
}

}  // namespace
