/*
 * Checks the pieces a mail message is built from, mostly with tables of inputs and exact expected
 * outputs. The later tests go one level up: they fill a MessageSpec, ask check_message whether it
 * may go out (an empty string means yes) and search the text that compose returns. Nothing touches
 * the network and no state passes between tests. The comparisons are byte exact, so letters such
 * as ñ must reach the code as one byte.
 */
#include "platform/mail/mime.h"

#include <gtest/gtest.h>

namespace {

TEST(MimeTest, Base64MatchesTheStandardVectors) {
  // Lengths 0 to 6 pass through every padding. The last case has bytes above 127: FF FE 01 splits
  // into the 6-bit values 63, 63, 56 and 1, written //4B. The inputs are C strings, so a case with
  // a zero byte would be cut short there.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x01", "//4B"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(mail::base64_encode(c.in), c.out);
    EXPECT_EQ(mail::base64_decode(c.out), std::optional<std::string>(c.in));
  }
  // 60 bytes make 80 characters, more than one line of 76 holds, so the first break comes right
  // after 76.
  EXPECT_EQ(mail::base64_encode(std::string(60, 'a'), 76).find("\r\n"), 76u);
}

TEST(MimeTest, Base64DecodeRefusesWhatIsNoBase64) {
  // In order: a length that is no multiple of four, one digit before the padding (6 bits, less
  // than a byte), data after the padding twice, a control character, a space inside, and padding
  // at the front.
  for (const char* text : {"Zg=", "Z===", "Zg=a", "Zm9v=Zm9", "Zm9\x01", "Zm 9v", "=Zm9"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(mail::base64_decode(text), std::nullopt);
  }
}

TEST(MimeTest, HeaderValuesWithLettersBeyondAsciiBecomeEncodedWords) {
  // ASCII passes unchanged. With ñ as the byte F1, Año is 41 F1 6F, in base64 QfFv; the byte 80
  // picks windows-1252, where it is the euro sign.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Informe de caja", "Informe de caja"},
      {"Año", "=?ISO-8859-1?B?QfFv?="},
      {"\x80 cobrado", "=?windows-1252?B?gCBjb2JyYWRv?="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(mail::encode_header_value(c.in), c.out);
  }
  // A long subject is folded into words that each fit a header line.
  const std::string folded = mail::encode_header_value(std::string(100, '\xe9'));
  // The opening =?ISO-8859-1?B? takes 15 characters, so an end at 71 leaves 56 of base64, or 42
  // bytes, and a word of 73. Three bytes more would make 77, past the 75 an encoded word may have.
  EXPECT_EQ(folded.find("?=\r\n =?ISO-8859-1?B?"), 71u);
}

TEST(MimeTest, ContentTypesFollowTheFileNameEnding) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {{"informe.pdf", "application/pdf"}, {"nota.TXT", "text/plain"},
               {"logo.jpeg", "image/jpeg"},        {"a.html", "text/html"},
               {"datos.xls", "application/octet-stream"}, {"x", "application/octet-stream"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mail::content_type_for(c.name), c.type);
  }
}

TEST(MimeTest, LinesBeginningWithAPointAreDotStuffed) {
  // Only a point at the start of a line is doubled, and just one is added where two stand already.
  // A bare line feed starts a line too.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{".", ".."},
               {"a\r\n.\r\nb", "a\r\n..\r\nb"},
               {".x\r\n..y\r\n", "..x\r\n...y\r\n"},
               {"a.b\r\nc.", "a.b\r\nc."},
               {"a\n.b", "a\n..b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(mail::dot_stuff(c.in), c.out);
  }
}

TEST(MimeTest, QuotedPrintableEscapesWhatMailWouldAlter) {
  // The space after fin becomes =20 because it ends its line, where mail may strip it.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"a=b", "a=3Db"},
               {"Año", "A=F1o"},
               {"fin \r\nx", "fin=20\r\nx"},
               {"a\nb", "a\r\nb"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(mail::quoted_printable(c.in), c.out);
  }
  const std::string long_line = mail::quoted_printable(std::string(100, 'x'));
  // 75 letters and the = of the soft break fill the 76 characters allowed in a line.
  EXPECT_EQ(long_line.find("=\r\n"), 75u);
}

TEST(MimeTest, LineBreaksInAnyHeaderValueAreRefused) {
  auto good = [] {
    mail::MessageSpec spec;
    spec.from = "a@b.com";
    spec.to = {"c@d.com"};
    spec.subject = "Hola";
    return spec;
  };
  EXPECT_EQ(mail::check_message(good()), "");
  const struct {
    const char* name;
    // Each case spoils one field of a fresh message that passed the check above, so a refusal can
    // only come from that field. The lambdas must capture nothing, or they would not convert to
    // this function pointer.
    void (*spoil)(mail::MessageSpec&);
  } cases[] = {
      {"from", [](mail::MessageSpec& s) { s.from = "a@b.com\r\nBcc: x@y.com"; }},
      {"reply-to", [](mail::MessageSpec& s) { s.reply_to = "a@b.com\nX: 1"; }},
      {"to", [](mail::MessageSpec& s) { s.to.push_back("c@d.com\rRCPT TO:<x@y.com>"); }},
      {"cc", [](mail::MessageSpec& s) { s.cc = {"e@f.com\n"}; }},
      {"subject", [](mail::MessageSpec& s) { s.subject = "Hola\r\nBcc: x@y.com"; }},
      {"header", [](mail::MessageSpec& s) { s.headers = {"X-Priority: Normal\r\nX: 1"}; }},
      {"attachment", [](mail::MessageSpec& s) { s.attachments = {{"a\r\n.pdf", "x"}}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto spec = good();
    c.spoil(spec);
    EXPECT_NE(mail::check_message(spec), "");
  }
}

TEST(MimeTest, OneToAndOneCcLineHoldAllTheirAddresses) {
  mail::MessageSpec spec;
  spec.from = "a@b.com";
  spec.to = {"c@d.com", "e@f.com"};
  spec.cc = {"g@h.com", "i@j.com", "k@l.com"};
  const std::string text = mail::compose(spec);
  EXPECT_NE(text.find("To: c@d.com, e@f.com\r\n"), std::string::npos);
  EXPECT_NE(text.find("Cc: g@h.com, i@j.com, k@l.com\r\n"), std::string::npos);
  // With no To: after a line break, the one found above must open the message; a header placed
  // before it would fail here.
  EXPECT_EQ(text.find("\nTo: "), std::string::npos);
  EXPECT_EQ(text.find("\nCc: ", text.find("\nCc: ") + 1), std::string::npos);
}

}  // namespace

namespace {

// A file name is one quoted parameter value: its quotes and backslashes escaped, so that it
// can neither end the value early nor add parameters of its own. Beyond printable ASCII it goes
// as encoded words in name= and in the extended form in filename*=.
TEST(MimeTest, AttachmentNamesAreQuotedAndEscaped) {
  const auto word = [](const char* charset, const std::string& text) {
    return std::string("\"=?") + charset + "?B?" + mail::base64_encode(text) + "?=\"";
  };
  const struct {
    std::string name;
    std::string type_name;    // the value of name= in Content-Type
    std::string disposition;  // the parameter of Content-Disposition
  } cases[] = {
      {"informe.pdf", "\"informe.pdf\"", "filename=\"informe.pdf\""},
      {"a\"; name=\"x.exe", "\"a\\\"; name=\\\"x.exe\"", "filename=\"a\\\"; name=\\\"x.exe\""},
      {"c:\\dir\\b.txt", "\"c:\\\\dir\\\\b.txt\"", "filename=\"c:\\\\dir\\\\b.txt\""},
      {"a; size=1.pdf", "\"a; size=1.pdf\"", "filename=\"a; size=1.pdf\""},
      {"Año 2026.pdf", word("ISO-8859-1", "Año 2026.pdf"), "filename*=ISO-8859-1''A%F1o%202026.pdf"},
      {"\x80 caja.txt", word("windows-1252", "\x80 caja.txt"), "filename*=windows-1252''%80%20caja.txt"},
      {"a\tb\x01\";.pdf", word("ISO-8859-1", "a\tb\x01\";.pdf"), "filename*=ISO-8859-1''a%09b%01%22%3B.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mail::MessageSpec spec;
    spec.from = "a@b.test";
    spec.to = {"c@d.test"};
    spec.text = "x";
    spec.boundary = "B";
    spec.attachments = {{c.name, "data"}};
    const std::string message = mail::compose(spec);
    // The line break right after the value shows that the name added no parameter behind it.
    EXPECT_NE(message.find("; name=" + c.type_name + "\r\n"), std::string::npos) << message;
    EXPECT_NE(message.find("Content-Disposition: attachment; " + c.disposition + "\r\n"), std::string::npos)
        << message;
  }
  EXPECT_EQ(mail::quoted_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
}

// A picture's Content-ID holds its name as a "cid:" address writes it: a name cannot close the
// id, start a header line of its own or carry bytes a message id cannot hold.
TEST(MimeTest, PictureIdsHoldTheirNameAsACidAddressWritesIt) {
  const struct {
    std::string name;
    std::string id;
  } cases[] = {
      {"logo.bmp", "logo.bmp"},
      {"mi logo.bmp", "mi%20logo.bmp"},
      {"a>\r\nBcc: x@y.test", "a%3E%0D%0ABcc%3A%20x%40y.test"},
      {"A\xF1o<1>.bmp", "A%F1o%3C1%3E.bmp"},
      {"100%.bmp", "100%25.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared before compose is reached, so the id is tested even for a name that check_message
    // refuses.
    EXPECT_EQ(mail::content_id(c.name), c.id);
    mail::MessageSpec spec;
    spec.from = "a@b.test";
    spec.to = {"c@d.test"};
    spec.text = "x";
    spec.html = "<img src=\"cid:" + c.id + "\">";
    spec.boundary = "B";
    spec.inline_parts = {{c.name, "data"}};
    if (!mail::check_message(spec).empty()) continue;  // a name the message refuses as a whole
    const std::string message = mail::compose(spec);
    EXPECT_NE(message.find("\r\nContent-ID: <" + c.id + ">\r\n"), std::string::npos) << message;
    EXPECT_EQ(message.find("\r\nBcc:"), std::string::npos) << message;
  }
}

}  // namespace

