/*
 * Opens a listening loopback socket and holds it until destruction. Clients can connect without an
 * accept, because the system completes connections in the listen queue.
 */
#include "tests/support/lifeline.h"

#include "platform/win32/windows.h"
#include <winsock2.h>

#include <stdexcept>
#include <string>

namespace testsupport {

Lifeline::Lifeline() : socket_(std::uintptr_t(INVALID_SOCKET)) {
  // Runs once per process, on the first Lifeline; a failed start is remembered and makes later
  // ones throw too.
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!ready) throw std::runtime_error("Winsock did not start");
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error("no socket for the lifeline");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname reads back below.
  address.sin_port = 0;
  int length = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, SOMAXCONN) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Read before closesocket, which may replace the error.
    const int error = WSAGetLastError();
    closesocket(s);
    throw std::runtime_error("the lifeline does not listen: " + std::to_string(error));
  }
  socket_ = std::uintptr_t(s);
  port_ = ntohs(address.sin_port);
}

Lifeline::~Lifeline() { closesocket(SOCKET(socket_)); }

}  // namespace testsupport
