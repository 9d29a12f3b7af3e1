/*
 * Builds the text of a mail message in MIME form, together with the encodings it needs. compose
 * writes the header lines and then nests the body from the inside out, with texts in
 * quoted-printable and files in Base64, adding a multipart layer only where the spec calls for
 * one. It does not look for line breaks in the values it puts into headers; check_message does
 * that and has to be asked beforehand. Texts are taken as single-byte characters, and charset_of
 * picks the label they are sent under.
 */
#include "platform/mail/mime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/xbase/text.h"

namespace mail {

namespace {

constexpr char base64_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool is_ascii(std::string_view text) {
  // Without the cast, bytes from 128 up would be negative where char is signed and would pass as
  // ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 128; });
}

// Bytes 128 to 159 are letters and signs of code page 1252 that ISO-8859-1 lacks.
const char* charset_of(std::string_view text) {
  // A text with the euro sign (byte 80 hex) is labelled windows-1252, one whose only special
  // letter is ñ (F1 hex) ISO-8859-1. Plain ASCII gets the latter too.
  const bool windows_only = std::any_of(text.begin(), text.end(), [](char c) {
    return (unsigned char)c >= 128 && (unsigned char)c < 160;
  });
  return windows_only ? "windows-1252" : "ISO-8859-1";
}

// `extra` must be whole header lines, each with its CR LF, because the CR LF added after it is the
// blank line that ends the headers.
std::string part_headers(const std::string& type, const char* encoding,
                         const std::string& extra = "") {
  return "Content-Type: " + type + "\r\nContent-Transfer-Encoding: " + encoding + "\r\n" + extra +
         "\r\n";
}

// The closing CR LF puts the boundary that follows on a line of its own, as multipart requires.
std::string text_part(const std::string& subtype, std::string_view text) {
  return part_headers("text/" + subtype + "; charset=" + charset_of(text), "quoted-printable") +
         quoted_printable(text) + "\r\n";
}

// Whether the text can stand in a quoted string as it is: printable ASCII only.
bool printable_ascii(std::string_view text) {
  // Bytes from 128 up fail either way: as negative values they are below 32, as unsigned ones
  // above 126.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c < 127; });
}

// The text as encoded words of the code page's charset in Base64, 42 bytes each, joined by the
// separator.
std::string encoded_words(std::string_view text, const char* separator) {
  const std::string prefix = std::string("=?") + charset_of(text) + "?B?";
  // 42 bytes give 56 Base64 characters: each word fits a header line of 76 with its folding.
  std::string out;
  // 42 is a multiple of 3, so only the last word can need padding: 100 bytes give words of 42, 42
  // and 16. With the longer charset a full word takes 17 + 56 + 2 = 75 characters, 76 with the
  // folding blank.
  for (std::size_t i = 0; i < text.size(); i += 42) {
    if (!out.empty()) out += separator;
    out += prefix + base64_encode(text.substr(i, 42)) + "?=";
  }
  return out;
}

// A parameter value in the extended form (charset''value, every byte but the plain signs as
// %XX), which carries any byte without quotes.
std::string extended_value(std::string_view text) {
  std::string out = std::string(charset_of(text)) + "''";
  for (const unsigned char c : text) {
    // isalnum depends on the locale and might accept accented letters, hence the second test. The
    // name "año.pdf" becomes ISO-8859-1''a%F1o.pdf; the percent sign and the apostrophe are
    // escaped as well, since both have a meaning in this form.
    if (std::isalnum(c) && c < 128) {
      out += char(c);
    } else if (std::string_view("!#$&+-.^_`|~").find(char(c)) != std::string_view::npos) {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string file_part(const MessagePart& part, const std::string& disposition) {
  // A name of printable ASCII goes as a quoted string. Any other goes as encoded words in the
  // type's name (where readers have long taken them) and in the extended form in the
  // disposition's filename, so that none of its bytes can end the header or the value early.
  const bool plain = printable_ascii(part.name);
  // Encoded words contain neither quotes nor backslashes, so quoting leaves them intact. They are
  // joined by a blank and not by a fold, which keeps the parameter on one line.
  const std::string name = quoted_string(plain ? part.name : encoded_words(part.name, " "));
  const std::string filename = plain ? "filename=" + name : "filename*=" + extended_value(part.name);
  std::string extra = "Content-Disposition: " + disposition + "; " + filename + "\r\n";
  // The HTML shows such a part by its Content-ID, so its reference must use the name exactly as
  // content_id writes it.
  if (disposition == "inline") extra = "Content-ID: <" + content_id(part.name) + ">\r\n" + extra;
  return part_headers(content_type_for(part.name) + "; name=" + name, "base64", extra) +
         base64_encode(part.content, 76) + "\r\n";
}

// A multipart entity of the given subtype around the parts (each ending in CR LF).
std::string multipart(const std::string& subtype, const std::string& boundary,
                      const std::vector<std::string>& parts) {
  // The boundary is used as given: it must be free of quotes, and no line of a part may begin with
  // it after two hyphens, or the part would end there.
  std::string out = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\r\n\r\n";
  for (const auto& part : parts) out += "--" + boundary + "\r\n" + part;
  return out + "--" + boundary + "--\r\n";
}

std::string join(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

}  // namespace

std::string content_id(std::string_view name) {
  std::string out;
  for (const unsigned char c : name) {
    // The percent sign is itself escaped, so two different names never give the same identifier.
    // "mi foto.png" becomes "mi%20foto.png".
    if (c > 32 && c < 127 && std::string_view("%()<>@,;:\\\"[]").find(char(c)) == std::string_view::npos) {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string base64_encode(std::string_view bytes, std::size_t line_length) {
  std::string out;
  out.reserve(bytes.size() * 4 / 3 + 4);
  std::size_t column = 0;
  auto put = [&](char c) {
    // The break goes in before the character that would overflow the line, so the result never
    // ends in one. A line_length of 0 means no breaks at all.
    if (line_length && column == line_length) {
      out += "\r\n";
      column = 0;
    }
    out += c;
    ++column;
  };
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Three bytes form 24 bits, read as four groups of six: "Man" is 4D616E hex, which gives 19,
    // 22, 5 and 46, that is "TWFu".
    const unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                       (unsigned char)bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) put(base64_alphabet[(n >> shift) & 63]);
  }
  // One or two bytes are left over. The missing bits count as zero and "=" fills the group: "M"
  // gives "TQ==" and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    unsigned n = (unsigned char)bytes[i] << 16;
    if (i + 1 < bytes.size()) n |= (unsigned char)bytes[i + 1] << 8;
    put(base64_alphabet[(n >> 18) & 63]);
    put(base64_alphabet[(n >> 12) & 63]);
    put(i + 1 < bytes.size() ? base64_alphabet[(n >> 6) & 63] : '=');
    put('=');
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // Strict decoding: line breaks and blanks are refused, so wrapped output of base64_encode cannot
  // be read back here. An empty text is valid and gives an empty string, not nullopt.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    unsigned n = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding only at the end, and at most two signs of it.
      if (c == '=' && i + 4 == text.size() && k >= 2 && (k == 3 || text[i + 3] == '=')) {
        ++padding;
        n <<= 6;
        continue;
      }
      const char* at = padding ? nullptr : std::strchr(base64_alphabet, c);
      // strchr also finds the terminator of the alphabet, so a zero byte would otherwise count as
      // the value 64.
      if (c == '\0' || !at) return std::nullopt;
      n = n << 6 | unsigned(at - base64_alphabet);
    }
    out += char(n >> 16 & 255);
    // Each padding sign takes away one byte: "TWE=" yields two bytes and "TQ==" one.
    if (padding < 2) out += char(n >> 8 & 255);
    if (padding < 1) out += char(n & 255);
  }
  return out;
}

std::string quoted_printable(std::string_view text) {
  std::string out, line;
  auto flush_line = [&](bool hard) {
    // A blank at a line's end would be dropped by the receiver.
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "=%02X", (unsigned char)line.back());
      line.back() = hex[0];
      line += hex + 1;
    }
    out += line;
    out += hard ? "\r\n" : "=\r\n";
    line.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    // CR LF and a lone LF both become a hard break. A lone CR is no line end and goes out as "=0D"
    // below.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      flush_line(true);
      ++i;
      continue;
    }
    if (c == '\n') {
      flush_line(true);
      continue;
    }
    std::string piece(1, char(c));
    if (c == '=' || c >= 127 || (c < 32 && c != '\t')) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "=%02X", c);
      piece = hex;
    }
    // A piece is added whole, so an escape is never split between lines: with 74 characters held,
    // "=F1" would make 77, and the soft break comes first.
    if (line.size() + piece.size() > 75) flush_line(false);
    line += piece;
  }
  out += line;
  return out;
}

std::string quoted_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// ASCII passes unchanged, while a single other byte turns the whole text into encoded words. Each
// further word starts on a folded line, and readers drop the space between adjacent words.
std::string encode_header_value(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  return encoded_words(text, "\r\n ");
}

std::string content_type_for(std::string_view file_name) {
  static const struct {
    const char* ending;
    const char* type;
  } types[] = {
      {".HTM", "text/html"},     {"HTML", "text/html"},
      {".TXT", "text/plain"},    {".XML", "text/xml"},
      {".RTF", "text/rtf"},      {".GIF", "image/gif"},
      {".JPG", "image/jpeg"},    {"JPEG", "image/jpeg"},
      {".JPE", "image/jpeg"},    {".PNG", "image/png"},
      {".ICO", "image/x-icon"},  {".MCF", "image/vasa"},
      {".IEF", "image/ief"},     {".WAV", "audio/x-wav"},
      {".AVI", "video/x-msvideo"}, {"MPEG", "video/mpeg"},
      {".MPG", "video/mpeg"},    {".MPE", "video/mpeg"},
      {".ZIP", "application/x-zip-compressed"}, {".PDF", "application/pdf"},
      {".PPT", "application/mspowerpoint"}, {".PPZ", "application/mspowerpoint"},
      {".PPS", "application/mspowerpoint"}, {".POT", "application/mspowerpoint"},
      {".DOC", "application/msword"}, {".DOT", "application/msword"},
  };
  // Only the last four characters count, in capitals, which is why four-letter endings stand in
  // the table without their dot: "foto.jpeg" is looked up as "JPEG". An ending outside the table,
  // such as "DOCX", falls through to the general type.
  const std::string ending =
      xb::upper(file_name.size() > 4 ? file_name.substr(file_name.size() - 4) : file_name);
  for (const auto& t : types) {
    if (ending == t.ending) return t.type;
  }
  return "application/octet-stream";
}

std::string dot_stuff(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool line_start = true;
  for (char c : text) {
    // In SMTP a line with a single dot ends the message, so a dot that opens a line is doubled and
    // the server removes it again. The closing dot line is not added here.
    if (line_start && c == '.') out += '.';
    out += c;
    line_start = c == '\n';
  }
  return out;
}

// Returns the first value with a CR or LF, which could otherwise start a header of its own. Such a
// value is never empty, so "" clearly means that none was found. Texts and file contents are not
// examined, since they go out encoded.
std::string check_message(const MessageSpec& spec) {
  std::vector<std::string> values = {spec.from, spec.reply_to, spec.subject};
  values.insert(values.end(), spec.to.begin(), spec.to.end());
  values.insert(values.end(), spec.cc.begin(), spec.cc.end());
  values.insert(values.end(), spec.headers.begin(), spec.headers.end());
  for (const auto& part : spec.inline_parts) values.push_back(part.name);
  for (const auto& part : spec.attachments) values.push_back(part.name);
  for (const auto& value : values) {
    if (has_line_break(value)) return value;
  }
  return "";
}

std::string compose(const MessageSpec& spec) {
  std::string head;
  if (!spec.to.empty()) head += "To: " + join(spec.to, ", ") + "\r\n";
  if (!spec.cc.empty()) head += "Cc: " + join(spec.cc, ", ") + "\r\n";
  head += "From: " + spec.from + "\r\n";
  head += "Reply-To: " + (spec.reply_to.empty() ? spec.from : spec.reply_to) + "\r\n";
  head += "Subject: " + encode_header_value(spec.subject) + "\r\n";
  // Each entry must be a complete header line without its CR LF; an empty one would end the
  // headers early.
  for (const auto& line : spec.headers) head += line + "\r\n";
  head += "MIME-Version: 1.0\r\n";

  // Innermost first: the text (with its HTML alternative), the pictures it shows, the files.
  std::string body;
  if (spec.html.empty()) {
    body = text_part("plain", spec.text);
  } else {
    // The ALT_, REL_ and MIX_ prefixes keep the boundaries of nested layers apart, so an inner
    // closing line cannot end an outer layer.
    body = multipart("alternative", "ALT_" + spec.boundary,
                     {text_part("plain", spec.text), text_part("html", spec.html)});
    // Inline parts go out only along with an HTML text, and the alternative block must come first
    // among the related parts as the one that is shown.
    if (!spec.inline_parts.empty()) {
      std::vector<std::string> parts = {body};
      for (const auto& part : spec.inline_parts) parts.push_back(file_part(part, "inline"));
      body = multipart("related", "REL_" + spec.boundary, parts);
    }
  }
  if (!spec.attachments.empty()) {
    std::vector<std::string> parts = {body};
    for (const auto& part : spec.attachments) parts.push_back(file_part(part, "attachment"));
    body = multipart("mixed", "MIX_" + spec.boundary, parts);
  }
  // No blank line goes between the two: body starts with its own Content-Type line, which
  // continues the message headers, and brings the blank line itself.
  return head + body;
}

}  // namespace mail
