// Starts the loopback SMTP and POP3 servers, writes "smtp PID" and "pop3 PID" (their host
// process ids) to the file named by its argument, and then waits until it is killed.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/windows.h"
#include "tests/support/pop3_server.h"
#include "tests/support/smtp_server.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    // Not trusted: a root left in the store by a killed holder would outlive the run.
    testsupport::LoopbackSmtpServer smtp("u@hotel.test", "Clave-1", false);
    testsupport::LoopbackPop3Server pop3("u", "Clave-1", {});
    const std::string file = argv[1];
    {
      std::ofstream out(file + ".part", std::ios::binary);
      out << "smtp " << smtp.host_pid() << "\npop3 " << pop3.host_pid() << "\n";
    }
    std::filesystem::rename(file + ".part", file);
    for (;;) Sleep(1000);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mail_server_holder: %s\n", e.what());
    return 1;
  }
}
