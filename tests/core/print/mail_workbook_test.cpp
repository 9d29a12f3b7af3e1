// The mail ending of a workbook: "Envío de Archivo ", the queue row, and the direct send to the
// loopback SMTP server when the mail program shows no heartbeat.
#include "core/print/mail_workbook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "core/data/date_time.h"
#include "core/data/heartbeat.h"
#include "core/data/locks.h"
#include "core/data/mail_queue.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/smtp_server.h"

namespace {

namespace fs = std::filesystem;

// The loopback server is built with this login and SetUp puts the same pair in the session's mail
// settings, so both ends must change together.
constexpr const char* kUser = "banco";
constexpr const char* kPassword = "clave-smtp";

void write_all(const fs::path& file, const std::string& text) {
  // The folder comes first because an ofstream does not create missing folders; binary mode keeps
  // the bytes as given.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The mail program's heartbeat written `age` seconds before now (none when not given).
void heartbeat_aged(std::optional<int> age) {
  if (!age) return;
  xb::Date date = XDATE();
  long seconds = TIME_TO_S(XTIME()) - *age;
  // An age that reaches back past midnight belongs to the day before: at 00:02:00 with age 301,
  // 120 - 301 = -181 becomes 86219, which is 23:56:59 of the previous date.
  if (seconds < 0) {
    seconds += 24 * 3600;
    date = xb::Date(date.day - 1);
  }
  HEARTBEAT("MAILSERV", date, data::time_from_milliseconds(seconds * 1000));
}

class MailWorkbookTest : public printtest::FrameTest {
 protected:
  // One server serves the whole suite, so its message list grows from case to case and a test has
  // to compare it with the count taken before its own send.
  static void SetUpTestSuite() { server_ = std::make_unique<testsupport::LoopbackSmtpServer>(kUser, kPassword); }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    // A skip in the base SetUp returns only from that function, so this one has to stop by itself.
    if (IsSkipped()) return;
    company_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{"E_MSGS", "USUARIOS", "NEGOCIOS"});
    testsupport::use_demo_company(*company_);
    XAPPHANDLE = frame_.hwnd;
    XU_COMP = "DEMO";
    XUSER_NUMBER = 1;
    ASSERT_TRUE(data::store_user_email(nullptr, "DEMO", 1, "jefe@hotel.test"));
    write_all(company_->path() / "HTML" / "NOTIFICA.HTM", "<html>XHOTEL XTITULO1 XTEXTO1</html>");
    // The length is given because the text holds a zero byte, where a plain C string would end: 4
    // + 4 + 2 = 10 bytes.
    write_all(company_->path() / "HTML" / "NOTIFICA.JPG", std::string("\xff\xd8\xff\xe0JPEG\x00\x01", 10));
    write_all(company_->path() / "TEMP" / "Informe.XLS", "libro");
    XEMAILHOST = "127.0.0.1";
    XEMAIL_SMTP_PORT = server_->port("tls");
    XEMAILADDR = "banco@hotel.test";
    XEMAILNAME = "Bancos";
    XEMAILAUTH = 1;
    XEMAIL_AU = kUser;
    XEMAIL_AP = kPassword;
  }
  void TearDown() override {
    // The tables are closed while the company's folder is still there; after a skipped SetUp
    // company_ is null and the reset does nothing.
    data::workspace().close_all();
    company_.reset();
    printtest::FrameTest::TearDown();
  }
  xb::Value field(std::uint32_t recno, const char* name) {
    data::ScopedTable t(USE(nullptr, "E_MSGS"));
    t->GoTo(recno);
    return t->FieldGet(name);
  }
  // The last record number, which serves both as the row count and as the number of the newest
  // row.
  std::uint32_t rows() {
    data::ScopedTable t(USE(nullptr, "E_MSGS"));
    return t->LastRec();
  }
  prn::MailWorkbookOptions workbook() const {
    return {.folder = company_->str() + "TEMP\\", .file = "Informe.XLS", .info = "Informe"};
  }

  static inline std::unique_ptr<testsupport::LoopbackSmtpServer> server_;
  std::unique_ptr<testsupport::DemoCompany> company_;
};

TEST_F(MailWorkbookTest, SentAtOnceOrQueuedByTheHeartbeat) {
  struct Case {
    const char* name;
    std::optional<int> heartbeat_age;
    const char* listener;
    bool sent;
    std::string state, box;
  };
  // The ages 301 and 299 stand on either side of 300 s; 300 itself is not tried. The box text is
  // only the expected beginning of the message.
  const Case cases[] = {
      {"no heartbeat: sent at once", std::nullopt, "tls", true, "El MAILSERVER no se encuentra trabajando...",
       "email enviado correctamente..."},
      {"301 s: sent at once", 301, "tls", true, "El MAILSERVER no se encuentra trabajando...",
       "email enviado correctamente..."},
      {"299 s: queued for the mail program", 299, "tls", false, "MAILSERVER OK...",
       "Archivo guardado en Espera por enviar por MAILSERVER\rInfo: Informe\rDestino: jefe@hotel.test"},
      {"a refused send is counted", std::nullopt, "data250", false, "El MAILSERVER no se encuentra trabajando...",
       "Error enviando mail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Clears the heartbeat an earlier case may have left, since heartbeat_aged writes nothing for
    // an empty age. With ec a failure does not throw.
    fs::remove_all(company_->path() / "HBEAT", ec);
    heartbeat_aged(c.heartbeat_age);
    XEMAIL_SMTP_PORT = server_->port(c.listener);
    boxes_.clear();
    const std::size_t before = server_->messages().size();
    std::string proposed, state;
    bool answered = false;
    {
      // The hand has to exist before the call: mail_workbook returns only once its dialog is
      // closed, and the hand's timer reads both fields and presses the button meanwhile.
      printtest::DialogHand hand("Envío de Archivo ", [&](HWND dlg) {
        char text[256] = {};
        GetDlgItemTextA(dlg, 501, text, sizeof text);
        proposed = text;
        GetDlgItemTextA(dlg, 502, text, sizeof text);
        state = text;
        printtest::press(dlg, IDOK);
      });
      answered = prn::mail_workbook(workbook());
      EXPECT_TRUE(hand.acted);
    }
    EXPECT_EQ(proposed, "jefe@hotel.test");
    EXPECT_EQ(state, c.state);
    // Even a direct send leaves a row in the queue table, so the newest row is the one this case
    // added.
    const std::uint32_t recno = rows();
    ASSERT_GT(recno, 0u);
    EXPECT_EQ(xb::alltrim(field(recno, "TO_USER").text()), "jefe@hotel.test");
    EXPECT_EQ(xb::alltrim(field(recno, "SUBJECT").text()), "KORVANEL Software ENVIO AUTOMATICO DE ARCHIVO");
    EXPECT_EQ(field(recno, "ENVIADO").number(), c.sent ? 1 : 0);
    EXPECT_EQ(field(recno, "F_ENVIO").is_date() && !field(recno, "F_ENVIO").date().empty(), c.sent);
    EXPECT_EQ(!xb::alltrim(field(recno, "H_ENVIO").text_or("")).empty(), c.sent);
    // Taken from the listener and not from `sent`: the queued case is unsent too, yet it must show
    // no error.
    const bool refused = std::string(c.listener) != "tls";
    EXPECT_EQ(field(recno, "ERR_COUNT").number(), refused ? 1 : 0);
    EXPECT_EQ(!xb::alltrim(field(recno, "ERR_TEXT").text_or("")).empty(), refused);
    // Queuing counts as success as well. In the refused case the age is empty, an empty optional
    // never equals 299, and false is expected.
    EXPECT_EQ(answered, c.sent || c.heartbeat_age == 299);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind(c.box, 0), 0u) << boxes_[0];
    const auto messages = server_->messages();
    // Stops the test on a wrong count, because back() below needs at least one message.
    ASSERT_EQ(messages.size(), before + (c.sent ? 1 : 0));
    if (c.sent) {
      bool attached = false;
      for (const auto& part : messages.back().parts) attached |= part.data == "libro";
      EXPECT_TRUE(attached);
      EXPECT_TRUE(fs::exists(company_->path() / "TEMP" / "Informe.XLS"));  // the user's file stays
    }
  }
}

// An address with a line break could carry headers of its own: "Enviar" refuses it and the
// dialog stays; "Cancelar" then queues nothing. The address may come from the user's row of
// the shared table as well as from the keyboard.
TEST_F(MailWorkbookTest, AnAddressWithALineBreakIsRefused) {
  struct Case {
    const char* name;
    std::string stored;
    // When empty, the address proposed from the user's row is left as it stands.
    std::optional<std::string> typed;
  };
  const Case cases[] = {
      {"stored with CR LF", "jefe@hotel.test\r\nBcc: otro@fuera.test", std::nullopt},
      {"stored with LF", "jefe@hotel.test\nBcc: otro@fuera.test", std::nullopt},
      {"stored with CR", "jefe@hotel.test\rBcc: otro@fuera.test", std::nullopt},
      {"typed with CR LF", "jefe@hotel.test", "jefe@hotel.test\r\nBcc: otro@fuera.test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      TableRef users = USE(nullptr, "USUARIOS", "USUARIO3");
      // The key is the company padded to 15 characters followed by the user number in 4.
      const bool found = users->Seek(xb::padr("DEMO", 15) + xb::str(1.0, 4));
      if (found) {
        LOCK_FOR_MODIFY(users);
        users->FieldPut("EMAIL", xb::Value(c.stored));
        UNLOCK_FOR_MODIFY(users);
      }
      KILLTABLA(users);
      // Checked only after the table is closed, since a failed ASSERT leaves the test at once.
      ASSERT_TRUE(found);
    }
    boxes_.clear();
    bool stayed = false;
    std::string shown;
    const std::uint32_t before = rows();
    {
      printtest::DialogHand hand("Envío de Archivo ", [&](HWND dlg) {
        if (c.typed) SendDlgItemMessageA(dlg, 501, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed->c_str()));
        char text[256] = {};
        GetDlgItemTextA(dlg, 501, text, sizeof text);
        shown = text;
        // The press is sent, not posted, so the refusal and its box are over before the next line
        // looks at the dialog.
        printtest::press(dlg, IDOK);
        stayed = IsWindowVisible(dlg) != FALSE;  // EndDialog hides it at once
        // The hand acts only once, so without this the refused dialog would stay open and
        // mail_workbook would not return.
        printtest::press(dlg, IDCANCEL);
      });
      EXPECT_FALSE(prn::mail_workbook(workbook()));
    }
    // Guards the case itself: had the edit dropped the break, the refusal would not have been
    // tried.
    EXPECT_NE(shown.find_first_of("\r\n"), std::string::npos) << "the edit kept the line break";
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxes_, std::vector<std::string>{"email inválido"});
    EXPECT_EQ(rows(), before);
  }
}

// No hand waits here, as the empty name has to be refused before the dialog opens. The message
// ends with the name, so nothing follows its colon and space.
TEST_F(MailWorkbookTest, AWorkbookWithoutANameIsNotMailed) {
  prn::MailWorkbookOptions o = workbook();
  o.file = "";
  EXPECT_FALSE(prn::mail_workbook(o));
  EXPECT_EQ(boxes_, std::vector<std::string>{"No se puede enviar archivo XLS. Nombre erróneo: "});
  EXPECT_EQ(rows(), 0u);
}

}  // namespace
