#pragma once
// The framework's mail sender: the SMTP dialogue over the mail library's connection (greeting,
// STARTTLS, AUTH LOGIN and AUTH PLAIN, envelope, data), a message composer (Post) with an HTML
// body, pictures inside it and attachments, a capability probe, a cancel flag and the error
// texts of the session. XSMTP is the data library's variant of it.
//
// Every command reads one complete reply, within the time-out; a reply of 4xx or 5xx, a time-out
// or a socket error is a refusal, and so is anything but 2xx to MAIL FROM, RCPT TO and the end
// of the message, and anything but 354 to DATA. Commands and header values holding CR or LF are refused before anything is sent.
// AUTH is only sent on a TLS connection unless `allow_auth_without_tls` is set.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/mail/mime.h"
#include "platform/mail/smtp.h"
#include "platform/xbase/value.h"

// The server address: host, port, the user part (the greeting's name and Write's sender) and the
// path part (Write's recipients, separated by ",").
struct SmtpUrl {
  std::string host;
  int port = 25;
  std::string user;
  std::string path;
};

struct SmtpCredentials {
  std::string user;
  std::string password;
};

// What Post reports its progress to: the total first, then the amount done.
class SmtpProgress {
 public:
  virtual ~SmtpProgress() = default;
  long SET_NGESAMT = 0;
  virtual void Progress(long done) = 0;
};

class SMTP32 : public xb::Object {
 public:
  bool lEscape = false;          // cancel requested (Escape)
  bool lMime = true;             // compose MIME messages
  SmtpProgress* oProgress = nullptr;
  std::string cStatus;           // the last reply, then "OK: " / "NOTOK: " + reply + CR LF
  std::vector<std::string> aError;  // error texts of the session, oldest first

  // Credentials go over a connection without TLS only with this set (an installation setting).
  bool allow_auth_without_tls = false;

  // With `lTrace`, the dialogue is written to "sendmail.log" in `trace_folder` (the program
  // folder when empty), or "sendmail" + n + ".log" for the first n whose file does not exist.
  // Passwords never appear in it.
  SMTP32(SmtpUrl oUrl, SmtpCredentials oCredentials = {}, bool lTrace = false,
         std::string trace_folder = "");
  ~SMTP32() override;
  SMTP32(const SMTP32&) = delete;
  SMTP32& operator=(const SMTP32&) = delete;
  std::string class_name() const override { return "SMTP32"; }

  // Connects, reads the greeting and greets with "HELO " + user part ("HELO SMTP32" without
  // one); with user and password it greets as OpenSecure does and then authenticates (AUTH).
  bool Open(const std::string& cUser = "", const std::string& cPassword = "");
  // Connects and greets with "EHLO"; switches to TLS when the server offers it.
  bool OpenSecure();
  // Reads one complete reply: false for a 4xx or 5xx reply, a time-out or a socket error.
  bool GetOK();
  // Receives one line of at most 256 characters into cStatus ("TimeOut" when none arrives).
  std::string Inet_RecvLine();
  // Sends the text + CR LF (false, and nothing sent, when it holds a CR or LF).
  bool SendLine(const std::string& cText);
  // Sends the data unchanged.
  bool Transmit(const std::string& cData);
  bool Mail(const std::string& cFrom);
  bool Rcpt(const std::string& cTo);
  // "DATA", then the text dot-stuffed and ended by "." on a line of its own.
  bool Data(const std::string& cText);
  // Ends data sent with Write: "." on a line of its own.
  bool Commit();
  bool Quit();
  void Close();
  // AUTH LOGIN; "&at;" in the user stands for "@". The verdict of the last step sent.
  bool AUTH(const std::string& cUser, const std::string& cPassword);
  bool AUTHplain(const std::string& cUser, const std::string& cPassword);
  // Opens with OpenSecure and reads the AUTH mechanisms of its EHLO reply, then closes.
  bool ServerSuportSecure(bool& lPlain, bool& lLogin);
  // First call: envelope from the server address (sender = user part, recipients = path part)
  // and DATA; -1 when that fails. Every call sends the data (dot-stuffed); its length.
  long Write(const std::string& cData);
  // Composes and sends one message. The server's reply that decided it ("250 ..." when
  // accepted), or "501" for a missing or invalid sender or recipient or a value with a line
  // break; a refused recipient ends the message before DATA. Attachment files that do not
  // exist are left out. `cHtml`, when given, is the body shown, `cBody` its plain-text
  // alternative, and `xEmbed` the picture files it shows as "cid:" + file name.
  std::string Post(const std::string& cFrom, const std::string& cReplyTo,
                   const std::vector<std::string>& xTo, const std::string& cSubject,
                   const std::string& cBody, const std::vector<std::string>& xCc = {},
                   const std::vector<std::string>& xAttach = {}, const std::string& cXMailer = "",
                   SmtpProgress* progress = nullptr, const std::string& cHtml = "",
                   const std::vector<std::string>& xEmbed = {});
  // The files of the list that exist, read for a message (a cancel stops the list).
  std::vector<mail::MessagePart> MultiPart(const std::vector<std::string>& aFiles);
  SMTP32& Escape();

  // The trace file's path ("" without tracing).
  const std::string& trace_path() const { return trace_path_; }

 protected:
  // What a reply must be to be an acceptance: 2xx or 3xx (the server waits for more), or 2xx
  // only where nothing more may follow (envelope, end of the message).
  enum class Expect { Accepted, Completed };
  bool verdict(const mail::Reply& reply, Expect expect = Expect::Accepted);
  bool secure_greeting();
  bool refuse(const std::string& text);

  SmtpUrl url_;
  SmtpCredentials credentials_;
  mail::SmtpClient client_;
  bool initialised_ = false;
  bool line_start_ = true;   // Write's data stands at the beginning of a line
  int timeout_ms_ = 5000;
  std::string last_reply_;   // the server's text of the last verdict
  std::string trace_path_;
  std::FILE* trace_ = nullptr;
};

// The data library's SMTP client: the greeting names the server address's user id.
class XSMTP : public SMTP32 {
 public:
  // `trace` false when not given.
  XSMTP(SmtpUrl server, int port, bool trace = false, std::string trace_folder = "");
  std::string class_name() const override { return "XSMTP"; }
};
