/*
 * Starts a Python SMTP server through the host's shell and turns the files it leaves in a
 * temporary folder into ports, transcripts and parsed messages. The constructor returns once the
 * port list exists, so port() answers from a map filled once, while received() and messages() go
 * back to the files on each call. Waiting for mail is therefore repeated parsing of the output
 * folder until enough messages are there.
 */
#include "tests/support/smtp_server.h"

#include "platform/win32/windows.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty and so gives no lines; callers need no check of
// their own.
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_all(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The cast keeps bytes above 127 from reaching tolower as negative numbers, which it does not
// accept.
std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower((unsigned char)c));
  return text;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

// Both names are lowered for the comparison; a header that occurs twice gives two values, and one
// that is absent gives an empty vector.
std::vector<std::string> ReceivedMessage::header(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [n, v] : headers) {
    if (lower(n) == lower(name)) values.push_back(v);
  }
  return values;
}

LoopbackSmtpServer::LoopbackSmtpServer(const std::string& user, const std::string& password,
                                       bool trust_authority) {
  const std::string dir = host_path(dir_.path());
  const fs::path support = fixtures_dir().parent_path() / "support";
  const std::string script = host_path(support / "smtp_server.py");
  fs::create_directories(dir_ / "out");
  const std::string certs = host_path(TestCertificates::of_this_program(trust_authority).folder());
  // Without the braces the cd would go to the background too, and $! would name a subshell instead
  // of the server. Output goes to server.log, which the exceptions below quote.
  const std::string command = "cd " + quoted(dir) + " && { /usr/bin/python3 " + quoted(script) +
                              " --out out --certs " + quoted(certs) + " --user " + quoted(user) + " --password " +
                              quoted(password) + " --lifeline " + std::to_string(lifeline_.port()) +
                              " >server.log 2>&1 </dev/null & echo $! >pid; }";
  if (run_host_program(command) != 0) {
    throw std::runtime_error("the SMTP server could not be started: " +
                             read_all(dir_ / "server.log"));
  }
  const auto ports = dir_ / "out" / "ports.txt";
  if (!pump_until([&] { return fs::exists(ports); }, std::chrono::seconds(20))) {
    pid_ = read_all(dir_ / "pid");
    throw std::runtime_error("the SMTP server did not listen: " + read_all(dir_ / "server.log"));
  }
  pid_ = read_all(dir_ / "pid");
  while (!pid_.empty() && !std::isdigit((unsigned char)pid_.back())) pid_.pop_back();
  // Each line holds a kind and its port; one without a readable number is stored as 0, which
  // port() also answers for an unknown kind.
  for (const auto& line : lines_of(ports)) {
    std::istringstream in(line);
    std::string kind;
    int port = 0;
    in >> kind >> port;
    ports_[kind] = port;
  }
}

LoopbackSmtpServer::~LoopbackSmtpServer() {
  if (!pid_.empty()) run_host_program("kill " + pid_);
}

int LoopbackSmtpServer::port(const std::string& kind) const {
  const auto it = ports_.find(kind);
  return it == ports_.end() ? 0 : it->second;
}

std::string LoopbackSmtpServer::received(const std::string& kind) const {
  return read_all(dir_ / "out" / ("received-" + kind + ".txt"));
}

std::vector<ReceivedMessage> LoopbackSmtpServer::messages() const {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    // The folder also holds plain files such as ports.txt, and folders ending in .part; neither is
    // taken as a message.
    if (entry.is_directory() && entry.path().extension() != ".part") folders.push_back(entry.path());
  }
  // Directory iteration has no set order, so the order of the messages comes from sorting the
  // folder names.
  std::sort(folders.begin(), folders.end());
  std::vector<ReceivedMessage> messages;
  for (const auto& folder : folders) {
    ReceivedMessage m;
    for (const auto& line : lines_of(folder / "envelope.txt")) {
      // Split at the first blank: "RCPT a@b" gives the key RCPT and the value a@b. Without a blank
      // the whole line is the key and the value is empty. RCPT may repeat; for the other keys the
      // last line wins.
      const auto blank = line.find(' ');
      const std::string key = line.substr(0, blank);
      const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
      if (key == "FROM") m.from = value;
      if (key == "RCPT") m.recipients.push_back(value);
      if (key == "AUTH") m.auth = value;
      if (key == "TLS") m.tls = value == "1";
    }
    for (const auto& line : lines_of(folder / "headers.txt")) {
      // Only the first ": " separates, so "Subject: Re: x" keeps "Re: x" as its value.
      const auto colon = line.find(": ");
      if (colon != std::string::npos) m.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    m.raw = read_all(folder / "message.eml");
    // Parts are numbered from 1 without gaps; the first missing .info file ends the list.
    for (int k = 1; fs::exists(folder / ("part-" + std::to_string(k) + ".info")); ++k) {
      ReceivedPart part;
      for (const auto& line : lines_of(folder / ("part-" + std::to_string(k) + ".info"))) {
        const auto colon = line.find(": ");
        // A line such as "Filename:" with nothing after the colon is kept as an empty value, so
        // the key is still present.
        if (colon != std::string::npos) part.info[line.substr(0, colon)] = line.substr(colon + 2);
        else if (!line.empty() && line.back() == ':') part.info[line.substr(0, line.size() - 1)] = "";
      }
      part.data = read_all(folder / ("part-" + std::to_string(k) + ".data"));
      m.parts.push_back(part);
    }
    messages.push_back(m);
  }
  return messages;
}

bool LoopbackSmtpServer::wait_for_messages(std::size_t n, std::chrono::milliseconds bound) const {
  return pump_until([&] { return messages().size() >= n; }, bound);
}

}  // namespace testsupport
