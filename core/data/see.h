#pragma once
// The mail library's entry points by channel (the SEE* names the program calls), over our own
// SMTP client: integer and string parameters, the SMTP connection, sending a plain or an HTML
// mail, one command, abort, close, the last error's text, and FREESEE, which ends every
// channel. CONNECTSEE, SENDMAILKORVANEL and DISCONNECTSEE work on channel 0.
//
// Parameters the library reads (any other number is kept and has no effect):
//   integer 15  SMTP port (25 when 0 or unset)
//   integer 16  POP3 port (110 when 0 or unset)
//   integer 29  1 = authenticate with string 58 (user) and 57 (password)
//   string  56  one more header line for the messages of the next connection ("Name: value");
//               each call adds one, and closing the channel forgets them
// A result below 0 is a failure; SEEERRORTEXT tells why. A mail sent to some of its recipients
// only is sent (0): SEEERRORTEXT then names the refused ones.

#include <map>
#include <string>
#include <vector>

#include "platform/mail/pop3.h"
#include "platform/mail/smtp.h"

namespace data {

// One channel of the library.
struct SeeChannel {
  mail::SmtpClient client;
  bool open = false;
  mail::Pop3Client pop3;
  std::map<int, int> integers;
  std::map<int, std::string> strings;
  std::vector<std::string> headers;  // from string parameter 56
  std::string from;                  // the sender given at connection
  bool allow_auth_without_tls = false;  // the installation's choice (clear_text_auth_allowed)
  std::string error;                 // the last failure's text
};

// The channel (created on first use).
SeeChannel& see_channel(int channel);

// Whether the installation lets credentials go without TLS (SMTP AUTH and POP3 login alike):
// key AUTH_SIN_TLS = 1 of section [MAIL] in the program folder's "KORVANEL.INI".
bool clear_text_auth_allowed();

}  // namespace data

// Failure codes of the entry points.
enum SeeResult : int {
  kSeeOk = 0,
  kSeeNotConnected = -1,
  kSeeRefused = -2,     // the server refused, or the connection failed
  kSeeBadValue = -3,    // an address or header value that cannot be sent
  kSeeMissingFile = -4, // a body, picture or attachment file that is not there
};

int SEEINTEGERPARAM(int chan, int param, int value);
int SEESTRINGPARAM(int chan, int param, const std::string& text);
// Connects to the server (port, authentication as the parameters say), sender `from` ("<a@b>"
// or a bare address).
int SEESMTPCONNECT(int chan, const std::string& server, const std::string& from,
                   const std::string& reply_to = "");
// A plain-text mail; attachments: full paths joined by ";". Addresses may be in angle brackets
// and several joined by ";".
int SEESENDEMAIL(int chan, const std::string& to, const std::string& cc, const std::string& bcc,
                 const std::string& subject, const std::string& message,
                 const std::string& attachments);
// An HTML mail: message is the HTML text, or "@" + the path of a file holding it; embedded
// pictures and attachments are full paths joined by ";"; alternate is the plain-text version.
int SEESENDHTML(int chan, const std::string& to, const std::string& cc, const std::string& bcc,
                const std::string& subject, const std::string& message,
                const std::string& embedded, const std::string& alternate,
                const std::string& attachments);
// Sends one command line; the server's reply code.
int SEECOMMAND(int chan, const std::string& text);
// Drops the connection at once.
int SEEABORT(int chan);
// QUIT and close.
int SEECLOSE(int chan);
// The text of the channel's last failure.
std::string SEEERRORTEXT(int chan, int code = 0);
// POP3: connects and logs in (port: integer parameter 16).
int SEEPOP3CONNECT(int chan, const std::string& server, const std::string& user,
                   const std::string& password);
// Messages in the maildrop.
int SEEGETEMAILCOUNT(int chan);
// Size in bytes of message n (1-based).
int SEEGETESIZE(int chan, int n);
// The header and the first nLines body lines of message n; "" (and the error text set) when
// refused.
std::string SEEGETELINES(int chan, int n, int nLines);
// Marks message n deleted; the server removes it when the channel closes.
int SEEDELETEEMAIL(int chan, int n);

// Ends every channel and forgets its parameters.
void FREESEE();

// The POP3 connection of channel 0 with the session's settings: port XEMAIL_POP3_PORT, the user
// and password given or else XPOP3_AU and XPOP3_AP. 0, or a negative code with "Error POP3
// Connect, maybe bad authentication: " + code unless quiet.
int CONNECTPOP3(bool load = true, bool quiet = false, const std::string& user = "",
                const std::string& password = "", const std::string& server = "");

// One HTML mail on channel 0 with the addresses in angle brackets ("" stays "").
int SENDMAILSEE(const std::string& to, const std::string& cc = "", const std::string& bcc = "",
                const std::string& subject = "", const std::string& message = "",
                const std::string& embedded = "", const std::string& alternate = "",
                const std::string& attachments = "");
