/*
 * Runs SMTP sessions over `client_`, with a connection that Open or OpenSecure must have made
 * before anything is sent. A message goes out in one of two ways: Post composes it, checks it and
 * sends envelope and data itself, while Write starts an envelope from the server address on its
 * first call and Commit ends it. Server replies pass through verdict, which leaves the outcome in
 * `cStatus`, `aError` and `last_reply_`; refusals decided on this side go through refuse or Post's
 * own "501" answers. `lEscape` is the cancel flag that the longer steps poll between two pieces of
 * work.
 */
#include "core/framework/smtp32.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/data/email_address.h"
#include "core/data/mail_queue.h"
#include "core/data/session.h"
#include "core/data/waits.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace {

std::string greeting_name(const SmtpUrl& url) { return url.user.empty() ? "SMTP32" : url.user; }

// The comma added to the text closes the last item, so no extra step is needed after the loop.
// Items are trimmed and blank ones dropped: "a@x, ,b@y" gives "a@x" and "b@y", and an empty text
// gives an empty list.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  for (char c : text + ",") {
    if (c == ',') {
      if (!xb::alltrim(item).empty()) items.push_back(xb::alltrim(item));
      item.clear();
    } else {
      item += c;
    }
  }
  return items;
}

// A message with attachments waits in a file of the program's TEMP folder while it is sent, so
// that it is not held in memory; the file goes with the object, whichever way the send ends.
class MessageFile {
 public:
  // `path_` stays empty when no numbered file could be made; made() reports that, and the
  // destructor then removes nothing. A root of "C:\APP" gives the folder "C:\APP\TEMP\", an empty
  // root the relative "TEMP\".
  MessageFile() {
    const std::string root = XTEMPPATH.local == 1 ? XTEMPPATH.path : PATH;
    folder_ = root + (root.empty() || root.back() == '\\' ? "" : "\\") + "TEMP\\";
    const std::string name = data::create_numbered_file(folder_, ".TMP");
    if (!name.empty()) path_ = folder_ + name;
  }
  ~MessageFile() {
    // The reader is closed first, since Windows does not delete a file that this stream still
    // holds open. Passing an error code keeps remove from throwing out of a destructor.
    in_.close();
    if (!path_.empty()) std::filesystem::remove(path_, ignored_);
  }
  MessageFile(const MessageFile&) = delete;
  MessageFile& operator=(const MessageFile&) = delete;

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // Writes the text and opens the file for reading it back; false when either fails.
  bool hold(const std::string& text) {
    {
      // The inner block ends the writer's life, and with it flushes and closes the file, before
      // `in_` opens the same path.
      std::ofstream out(path_, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out) return false;
    }
    in_.open(path_, std::ios::binary);
    return bool(in_);
  }
  // The next block of at most n bytes; "" at the end.
  std::string next(std::size_t n) {
    std::string block(n, '\0');
    in_.read(block.data(), std::streamsize(n));
    // A short read at the end of the file is cut to the bytes really read. Further calls find the
    // stream failed, read nothing and give "".
    block.resize(std::size_t(in_.gcount()));
    return block;
  }

 private:
  std::string folder_, path_;
  std::ifstream in_;
  std::error_code ignored_;
};

// Dot-stuffing that holds across calls: `line_start` says whether the text continues a line.
std::string stuff_continued(const std::string& text, bool& line_start) {
  std::string out;
  for (char c : text) {
    // A line that begins with "." gets a second one, because a lone dot would end the message for
    // the server. With `line_start` true, ".a\n.b" becomes "..a\n..b"; when a call ends in "\n",
    // the flag carries over and a dot opening the next call is doubled too.
    if (line_start && c == '.') out += '.';
    out += c;
    line_start = c == '\n';
  }
  return out;
}

}  // namespace

SMTP32::SMTP32(SmtpUrl oUrl, SmtpCredentials oCredentials, bool lTrace, std::string trace_folder)
    : url_(std::move(oUrl)), credentials_(std::move(oCredentials)) {
  if (lTrace) {
    namespace fs = std::filesystem;
    const fs::path folder = trace_folder.empty() ? fs::path(data::program_folder()) : fs::path(trace_folder);
    fs::path path = folder / "sendmail.log";
    for (int n = 1; fs::exists(path); ++n) path = folder / ("sendmail" + std::to_string(n) + ".log");
    // Binary mode, because the trace callback writes CR LF itself and text mode would add another
    // CR. If the file cannot be opened, `trace_` stays null, `trace_path_` stays empty and the
    // session runs without a trace.
    trace_ = std::fopen(path.string().c_str(), "wb");
    if (trace_) trace_path_ = path.string();
  }
  // The callback tests `trace_` for each line rather than once, because Close ends the trace while
  // the client lives on. It captures `this`, which holds because the class cannot be copied.
  client_.set_trace([this](char direction, std::string_view line) {
    if (!trace_) return;
    std::fprintf(trace_, "%c %.*s\r\n", direction, int(line.size()), line.data());
    // Flushed line by line, so that the dialogue is on disk up to its last line if the program
    // ends abruptly.
    std::fflush(trace_);
  });
}

SMTP32::~SMTP32() {
  // The connection closes before the trace file: `trace_` is not set to null here, so a line
  // traced after fclose would go to a closed file.
  client_.close();
  if (trace_) std::fclose(trace_);
}

// Returns false so that a caller can refuse and leave in one statement. The text is appended to
// `cStatus`, and `last_reply_` keeps the server's last answer, since no reply was involved.
bool SMTP32::refuse(const std::string& text) {
  aError.push_back(text);
  cStatus += "NOTOK: " + text + "\r\n";
  return false;
}

// A reply code of 0 means that no reply came; the connection's error text, or "TimeOut", then
// takes its place. A time-out adds two entries to `aError`, the time-out text and the "NOTOK: "
// line. Of a reply with several lines, `cStatus` starts with the last one, while `last_reply_`
// keeps the full text.
bool SMTP32::verdict(const mail::Reply& reply, Expect expect) {
  last_reply_ = reply.text();
  const std::string text = reply.code ? (reply.lines.empty() ? "" : reply.lines.back()) : reply.error;
  cStatus = reply.code ? text : (client_.connection().timed_out() ? "TimeOut" : text);
  if (reply.code == 0 && client_.connection().timed_out()) aError.push_back("TimeOut bei InetRecvLine");
  if (expect == Expect::Completed ? !reply.completed() : !reply.ok()) {
    aError.push_back("NOTOK: " + reply.text());
    cStatus += "NOTOK: " + reply.text() + "\r\n";
    return false;
  }
  cStatus += "OK: " + reply.text() + "\r\n";
  return true;
}

bool SMTP32::Open(const std::string& cUser, const std::string& cPassword) {
  // With only one of user and password given, the session opens with a plain HELO, without TLS or
  // AUTH.
  if (!cUser.empty() && !cPassword.empty()) {
    // AUTH needs the extended greeting, and TLS first when the server offers it.
    return OpenSecure() && AUTH(cUser, cPassword);
  }
  if (!verdict(client_.connect(url_.host, url_.port, timeout_ms_))) return false;
  return verdict(client_.command("HELO " + greeting_name(url_)));
}

bool SMTP32::secure_greeting() {
  if (!verdict(client_.ehlo(greeting_name(url_)))) return false;
  if (!client_.offers("STARTTLS")) return true;
  std::string why;
  // A failed switch to TLS ends the greeting instead of going on in clear text, so AUTH is not
  // reached by that route.
  if (!client_.starttls(url_.host, why)) return refuse("STARTTLS: " + why);
  // The second EHLO is needed because what the server offered before TLS no longer counts; the
  // AUTH mechanisms read later come from this reply.
  return verdict(client_.ehlo(greeting_name(url_)));
}

bool SMTP32::OpenSecure() {
  if (!verdict(client_.connect(url_.host, url_.port, timeout_ms_))) return false;
  return secure_greeting();
}

bool SMTP32::GetOK() { return verdict(client_.read_reply()); }

std::string SMTP32::Inet_RecvLine() {
  std::string line;
  // The connection reads whole lines; a longer one is cut to the 256 characters kept. The
  // whole line must come within the time-out, however slowly the server drips it.
  const mail::WaitBound bound(client_.connection(), client_.connection().timeout());
  if (client_.connection().read_line(line, 256)) {
    cStatus = line;
  } else {
    cStatus = "TimeOut";
    aError.push_back("TimeOut bei InetRecvLine");
  }
  // A cancel does not break off the wait above; it is only noted once the read has returned, and
  // its text is then added to the line or to "TimeOut".
  if (lEscape) {
    cStatus += " 919 Abgebrochen durch Anwender";
    aError.push_back(cStatus);
  }
  return cStatus;
}

bool SMTP32::SendLine(const std::string& cText) {
  // A break inside the text would make the server read the rest as a further command:
  // "NOOP\r\nQUIT" would be two.
  if (mail::has_line_break(cText)) return refuse("Línea con salto de línea rechazada");
  return client_.send_line(cText);
}

// Dots are not doubled and `line_start_` is not updated, so a caller that mixes this with Write
// must know that Commit picks its ending from Write's data alone.
bool SMTP32::Transmit(const std::string& cData) { return client_.send_raw(cData); }

bool SMTP32::Mail(const std::string& cFrom) {
  if (mail::has_line_break(cFrom)) return refuse("Remitente con salto de línea rechazado");
  return verdict(client_.command("MAIL FROM:<" + cFrom + ">"), Expect::Completed);
}

bool SMTP32::Rcpt(const std::string& cTo) {
  if (mail::has_line_break(cTo)) return refuse("Destinatario con salto de línea rechazado");
  return verdict(client_.command("RCPT TO:<" + cTo + ">"), Expect::Completed);
}

bool SMTP32::Data(const std::string& cText) { return verdict(client_.data(cText), Expect::Completed); }

bool SMTP32::Commit() {
  // The dot must stand on its own line. After Write("Hi") the missing line end is sent first,
  // after Write("Hi\r\n") it is not, so both reach the server as "Hi", CR LF, ".", CR LF.
  const bool sent = client_.send_raw(line_start_ ? ".\r\n" : "\r\n.\r\n");
  line_start_ = true;
  // Cleared even when sending fails, so the next Write starts with a new envelope.
  initialised_ = false;
  return sent && verdict(client_.read_reply(), Expect::Completed);
}

bool SMTP32::Quit() { return verdict(client_.command("QUIT")); }

void SMTP32::Close() {
  client_.set_timeout(timeout_ms_);
  // The trace ends before QUIT, so neither QUIT nor its reply is in the file, and a session opened
  // later with the same object is not traced. Quit still runs through verdict, so after Close
  // `cStatus` tells about QUIT, not about the command before it.
  if (trace_) {
    std::fclose(trace_);
    trace_ = nullptr;
  }
  if (client_.is_open()) Quit();
  client_.close();
}

bool SMTP32::AUTH(const std::string& cUser, const std::string& cPassword) {
  if (!client_.secure() && !allow_auth_without_tls) {
    return refuse("AUTH sin TLS rechazado: el servidor no ofrece STARTTLS");
  }
  const std::string user = xb::alltrim(xb::strtran(cUser, "&at;", "@"));
  return verdict(client_.auth_login(user, xb::alltrim(cPassword)));
}

bool SMTP32::AUTHplain(const std::string& cUser, const std::string& cPassword) {
  if (!client_.secure() && !allow_auth_without_tls) {
    return refuse("AUTH sin TLS rechazado: el servidor no ofrece STARTTLS");
  }
  return verdict(client_.auth_plain(cUser, cPassword));
}

bool SMTP32::ServerSuportSecure(bool& lPlain, bool& lLogin) {
  lPlain = lLogin = false;
  if (OpenSecure()) {
    // The offers must be read before Close, while the EHLO reply of this session is the current
    // one. Both stay false when opening fails.
    lPlain = client_.offers_auth("PLAIN");
    lLogin = client_.offers_auth("LOGIN");
  }
  Close();
  return lLogin || lPlain;
}

long SMTP32::Write(const std::string& cData) {
  if (!initialised_) {
    const auto recipients = split_list(url_.path);
    // Without a sender or a recipient nothing has been sent yet, so the connection is as it was
    // before the call.
    if (url_.user.empty() || recipients.empty()) return -1;
    if (!Mail(url_.user)) return -1;
    for (const auto& to : recipients) {
      if (!Rcpt(to)) return -1;
    }
    if (!verdict(client_.start_data())) return -1;
    initialised_ = true;
    // The message starts at the beginning of a line, so a dot as its very first character is
    // doubled as well.
    line_start_ = true;
  }
  // The length returned is that of the data handed in, not of the bytes sent: ".a" goes out as
  // "..a" and gives 2.
  return client_.send_raw(stuff_continued(cData, line_start_)) ? long(cData.size()) : -1;
}

std::vector<mail::MessagePart> SMTP32::MultiPart(const std::vector<std::string>& aFiles) {
  std::vector<mail::MessagePart> parts;
  for (const auto& file : aFiles) {
    if (lEscape) break;
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened is left out without an entry in `aError`, so the result can be
    // shorter than the list; its order is kept.
    if (!in) continue;
    mail::MessagePart part;
    // Only the name goes into the message, not the folder the file came from.
    part.name = std::filesystem::path(file).filename().string();
    part.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    parts.push_back(std::move(part));
  }
  return parts;
}

std::string SMTP32::Post(const std::string& cFrom, const std::string& cReplyTo,
                         const std::vector<std::string>& xTo, const std::string& cSubject,
                         const std::string& cBody, const std::vector<std::string>& xCc,
                         const std::vector<std::string>& xAttach, const std::string& cXMailer,
                         SmtpProgress* progress, const std::string& cHtml,
                         const std::vector<std::string>& xEmbed) {
  oProgress = progress;
  auto answer_501 = [this](const std::string& text) {
    aError.push_back(text);
    cStatus = "501";
    return std::string("501");
  };
  if (xb::alltrim(cFrom).empty()) return answer_501("Mailabsender From fehlt");
  if (xTo.empty()) return answer_501("Mailempfaenger To fehlt");

  mail::MessageSpec spec;
  spec.from = xb::alltrim(cFrom);
  spec.reply_to = xb::alltrim(cReplyTo).empty() ? spec.from : xb::alltrim(cReplyTo);
  for (const auto& to : xTo) spec.to.push_back(xb::alltrim(to));
  for (const auto& cc : xCc) spec.cc.push_back(xb::alltrim(cc));
  spec.subject = cSubject;
  spec.headers = {"X-Mailer: " + (cXMailer.empty() ? std::string("VELQUIST Software (SMTP32-Class)") : cXMailer)};
  spec.text = cBody;
  spec.html = cHtml;
  // Checked before any attachment is read and before the first command, so a refused message costs
  // the session nothing.
  const std::string refused = mail::check_message(spec);
  // The refused value contains the line break itself; blanks replace it so that the error text
  // stays on one line.
  if (!refused.empty()) return answer_501("Valor con salto de línea rechazado: " + xb::strtran(xb::strtran(refused, "\r", " "), "\n", " "));
  for (const auto* list : {&spec.to, &spec.cc}) {
    for (const auto& address : *list) {
      if (!VALID_EMAIL(address)) return answer_501("Dirección inválida: " + address);
    }
  }
  if (!VALID_EMAIL(spec.from)) return answer_501("Dirección inválida: " + spec.from);
  if (!cHtml.empty()) spec.inline_parts = MultiPart(xEmbed);
  spec.attachments = MultiPart(xAttach);
  const auto now = xb::time_of_day();
  spec.boundary = "NEXT_PART_" + now + "_" + xb::dtos(xb::today());

  // Stuffing the whole text before it is cut into blocks means that a block boundary cannot hide a
  // dot at a line start; Write needs `line_start_` for that, Post does not.
  std::string text = mail::dot_stuff(mail::compose(spec));
  // The final ".\r\n" relies on the text ending in CR LF; without it the dot would join the last
  // line and the server would go on waiting.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
  const std::size_t total = text.size();
  std::optional<MessageFile> file;
  if (!spec.attachments.empty()) {
    file.emplace();
    if (!file->made() || !file->hold(text)) {
      aError.push_back("MultiPart MIME: Fehler bei Create File. nHandle: -1");
      cStatus = aError.back();
      return cStatus;
    }
    // From here the file holds the message. clear alone would keep the memory, so shrink_to_fit
    // asks for its release.
    text.clear();
    text.shrink_to_fit();
  }
  // The next 512 bytes of the message, from the file when it is in one.
  std::size_t done = 0;
  auto next_block = [&]() -> std::string {
    std::string block = file ? file->next(512) : text.substr(done, 512);
    // `done` counts stuffed bytes, as `total` does, so both meet exactly at the end: 1200 bytes go
    // out as blocks of 512, 512 and 176.
    done += block.size();
    return block;
  };

  // The envelope: every recipient must be accepted, or nothing is sent.
  if (!Mail(spec.from)) return last_reply_;
  auto envelope = [this](const std::vector<std::string>& list, const char* kind) -> bool {
    for (const auto& address : list) {
      if (lEscape) {
        aError.push_back("Abgebrochen durch Anwender(1)");
        cStatus = "Abgebrochen durch Anwender(1)";
        return false;
      }
      if (!Rcpt(address)) {
        aError.push_back(std::string(kind) + ", failed: " + address);
        return false;
      }
    }
    return true;
  };
  auto reset = [this] {
    // RSET is sent without verdict, so the refusal stays in `cStatus` and `last_reply_` for the
    // caller. It drops the half-made envelope, and the connection can take another message.
    const std::string refusal = last_reply_;
    client_.command("RSET");
    return refusal;
  };
  if (!envelope(spec.to, "To") || !envelope(spec.cc, "Cc")) return reset();
  if (!verdict(client_.start_data())) return last_reply_;
  if (oProgress) oProgress->SET_NGESAMT = long(total);
  // In blocks, so that a window can cancel a long send and the progress moves.
  while (done < total) {
    if (lEscape) {
      // The server drops a message whose data ends with the connection.
      client_.close();
      aError.push_back("Abgebrochen durch Anwender(2)");
      cStatus = "Abgebrochen durch Anwender(2)";
      return cStatus;
    }
    const std::string block = next_block();
    if (block.empty()) break;  // the file ended early: the server's verdict tells
    if (!client_.send_raw(block)) {
      refuse(client_.connection().error());
      return client_.connection().error();
    }
    if (oProgress) oProgress->Progress(long(done));
    // Window messages are handled between blocks, which is how a cancel button can set `lEscape`
    // for the test at the top of the loop.
    data::dispatch_pending_messages();
  }
  client_.send_raw(".\r\n");
  verdict(client_.read_reply(), Expect::Completed);
  return last_reply_;
}

SMTP32& SMTP32::Escape() {
  // Nothing in this class sets the flag back; the owner clears `lEscape` before using the object
  // for another message.
  lEscape = true;
  return *this;
}

// The base class is built before the constructor body runs, so the port is put into the address
// inside the initialiser. `port` replaces whatever port the address held.
XSMTP::XSMTP(SmtpUrl server, int port, bool trace, std::string trace_folder)
    : SMTP32([&] {
        server.port = port;
        return server;
      }(), {}, trace, std::move(trace_folder)) {}
