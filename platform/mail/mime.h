#pragma once
// Composing Internet messages: Base64 and quoted-printable, encoded words for header values,
// content types by file name, dot-stuffing for the DATA phase, and the whole message with an
// HTML body, pictures shown inside it (by Content-ID) and attachments.
//
// Text is code page 1252 throughout; header values and addresses with CR or LF are refused,
// since they would end the header (or the SMTP command) early and let the rest be read as more.

#include <string>
#include <optional>
#include <string_view>
#include <vector>

namespace mail {

// Base64 of the bytes; with `line_length` > 0 the result is broken into lines of that many
// characters joined by CR LF (no line break at the end).
std::string base64_encode(std::string_view bytes, std::size_t line_length = 0);
// The bytes of an unbroken Base64 text (padded to a multiple of four); none for any other text.
std::optional<std::string> base64_decode(std::string_view text);
// Quoted-printable (lines of at most 76 characters, CR LF kept as line ends).
std::string quoted_printable(std::string_view text);

// A parameter value as a quoted string: in double quotes, every '"' and '\' escaped by a '\',
// so that a file name ends where its quotes say and adds no parameter of its own. The message
// composer gives a file name beyond printable ASCII (letters of the code page, control bytes)
// as encoded words in "name=" and in the extended form (charset''%XX) in "filename*=".
std::string quoted_string(std::string_view text);

// Whether the text holds a CR or an LF.
bool has_line_break(std::string_view text);
// A header value as it goes out: unchanged when plain ASCII, else encoded words of the code
// page's charset in Base64, each short enough for one header line, folded onto further lines.
std::string encode_header_value(std::string_view text);

// The MIME type of a file by the last four characters of its name, in upper case;
// "application/octet-stream" for anything unknown.
std::string content_type_for(std::string_view file_name);

// The message text as it is sent after DATA: every line that begins with "." gets one more in
// front. Line ends are CR LF; a lone LF also ends a line for this rule.
std::string dot_stuff(std::string_view text);

// A file carried by a message: its name as the receiver sees it (no folder) and its contents.
struct MessagePart {
  std::string name;
  std::string content;
};

// Everything one message holds.
struct MessageSpec {
  std::string from;                   // sender address, without angle brackets
  std::string reply_to;               // "" = the sender
  std::vector<std::string> to;        // recipient addresses
  std::vector<std::string> cc;        // copy addresses (blind copies never appear here)
  std::string subject;
  std::vector<std::string> headers;   // further header lines, "Name: value"
  std::string text;                   // plain-text body (or the HTML body's alternative)
  std::string html;                   // HTML body; "" = a plain-text message
  std::vector<MessagePart> inline_parts;  // pictures of the HTML body, Content-ID = their name
  std::vector<MessagePart> attachments;
  std::string boundary;               // distinct text for the part boundaries
};

// The Content-ID of a picture of the HTML body named `name`: the name with every byte that a
// message id cannot hold (beyond printable ASCII, blanks, "%" and ()<>@,;:\"[]) written as %XX,
// the form a "cid:" address in the HTML gives it, so that no name can end the header early.
std::string content_id(std::string_view name);

// The first value of a message that cannot be sent as given; "" when all are fine.
std::string check_message(const MessageSpec& spec);

// Headers and body, lines ending in CR LF, not yet dot-stuffed. check_message must answer "".
std::string compose(const MessageSpec& spec);

}  // namespace mail
