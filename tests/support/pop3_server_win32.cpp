/*
 * Launches a Python POP3 server through the host's shell and talks to it only by files in one
 * temporary folder. The constructor lays out the folders and messages first, because the shell
 * command enters that folder and uses relative names; then it waits for the port list and loads
 * it. Later queries read the server's files afresh, and the destructor kills the process by the id
 * the shell left behind.
 */
#include "tests/support/pop3_server.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& text) { return "'" + text + "'"; }

}  // namespace

LoopbackPop3Server::LoopbackPop3Server(const std::string& user, const std::string& password,
                                       const std::vector<std::string>& messages,
                                       bool trust_authority) {
  fs::create_directories(dir_ / "out");
  fs::create_directories(dir_ / "maildrop");
  // Names start at 001.eml and are padded to three digits, so sorting them by name keeps the given
  // order up to 999 messages.
  for (std::size_t i = 0; i < messages.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%03zu.eml", i + 1);
    std::ofstream(dir_ / "maildrop" / name, std::ios::binary) << messages[i];
  }
  const std::string certs = host_path(TestCertificates::of_this_program(trust_authority).folder());
  const std::string script = host_path(fixtures_dir().parent_path() / "support" / "pop3_server.py");
  // The braces put only the server in the background after cd; $! is then the server's own process
  // id.
  const std::string command = "cd " + quote(host_path(dir_.path())) + " && { /usr/bin/python3 " + quote(script) +
                              " --out out --maildrop maildrop --certs " + quote(certs) + " --user " + quote(user) + " --password " +
                              quote(password) + " --lifeline " + std::to_string(lifeline_.port()) +
                              " >server.log 2>&1 </dev/null & echo $! >pid; }";
  if (run_host_program(command) != 0) throw std::runtime_error("the POP3 server could not be started");
  const auto port_file = dir_ / "out" / "ports.txt";
  const bool listening = pump_until([&] { return fs::exists(port_file); }, std::chrono::seconds(20));
  // The file ends with echo's line break, cut off here so that the id fits into the kill command.
  pid_ = read_all(dir_ / "pid");
  while (!pid_.empty() && !std::isdigit((unsigned char)pid_.back())) pid_.pop_back();
  if (!listening) throw std::runtime_error("the POP3 server did not listen: " + read_all(dir_ / "server.log"));
  std::istringstream ports(read_all(port_file));
  // Pairs of kind and port: "plain 4000" sets ports_["plain"] to 4000.
  for (std::string kind; ports >> kind;) ports >> ports_[kind];
  port_ = ports_["plain"];
  tls_port_ = ports_["tls"];
}

int LoopbackPop3Server::port(const std::string& kind) const {
  const auto it = ports_.find(kind);
  return it == ports_.end() ? 0 : it->second;
}

std::string LoopbackPop3Server::received(bool tls) const {
  return read_all(dir_ / "out" / (tls ? "received-tls.txt" : "received-plain.txt"));
}

LoopbackPop3Server::~LoopbackPop3Server() {
  if (!pid_.empty()) run_host_program("kill " + pid_);
}

std::size_t LoopbackPop3Server::left() const {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "maildrop")) n += e.path().extension() == ".eml";
  return n;
}

}  // namespace testsupport
