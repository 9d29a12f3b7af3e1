// The tie between a test program and the host servers it starts (tests/support/lifeline.py):
// a loopback port this program listens on and never accepts. A server connects to it when it
// starts and leaves as soon as that connection breaks, which happens however this program ends
// (its own end, a crash, a kill by the test runner), so that no server outlives its test.
#pragma once

#include <cstdint>

namespace testsupport {

class Lifeline {
 public:
  // Throws std::runtime_error when no port could be had.
  Lifeline();
  ~Lifeline();
  Lifeline(const Lifeline&) = delete;
  Lifeline& operator=(const Lifeline&) = delete;

  // The port to give the server (its --lifeline argument).
  int port() const { return port_; }

 private:
  std::uintptr_t socket_;
  int port_ = 0;
};

}  // namespace testsupport
