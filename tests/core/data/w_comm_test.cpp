// The serial-port object against a Wine COM port mapped to a pseudo-terminal of the host, whose
// far end (tests/support/serial_peer.py) answers every byte and reports the line settings.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>

#include "core/data/w_comm.h"
#include "platform/win32/windows.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

namespace fs = std::filesystem;

const char* const kPort = "COM29";

using testsupport::read_all;

std::string quote(const std::string& text) { return "'" + text + "'"; }

// The host's pseudo-terminal and the COM port of Wine's port table that leads to it, removed
// again with the object.
class SerialPeer {
 public:
  SerialPeer() {
    const std::string script = testsupport::host_path(testsupport::fixtures_dir().parent_path() / "support" / "serial_peer.py");
    const std::string command = "cd " + quote(testsupport::host_path(dir_.path())) + " && { /usr/bin/python3 " +
                                quote(script) + " . 60 >peer.log 2>&1 </dev/null & echo $! >pid; }";
    if (testsupport::run_host_program(command) != 0) return;
    testsupport::pump_until([&] { return fs::exists(dir_.path() / "pty.txt"); });
    pid_ = read_all(dir_.path() / "pid");
    while (!pid_.empty() && !std::isdigit((unsigned char)pid_.back())) pid_.pop_back();
    terminal_ = read_all(dir_.path() / "pty.txt");
    if (terminal_.empty()) return;
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Ports", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    mapped_ = RegSetValueExA(key, kPort, 0, REG_SZ, reinterpret_cast<const BYTE*>(terminal_.c_str()),
                             DWORD(terminal_.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    // Wine makes the device link of a port-table entry when it starts; the wineserver of the
    // test run has started already, so the link is made here as Wine would make it.
    linked_ = mapped_ && testsupport::run_host_program("ln -s " + quote(terminal_) + " \"$WINEPREFIX/dosdevices/" +
                                                       link_name() + "\"") == 0;
  }
  static std::string link_name() {
    std::string name = kPort;
    for (char& c : name) c = char(std::tolower((unsigned char)c));
    return name;
  }
  ~SerialPeer() {
    if (linked_) testsupport::run_host_program("rm -f \"$WINEPREFIX/dosdevices/" + link_name() + "\"");
    if (mapped_) {
      HKEY key;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Ports", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, kPort);
        RegCloseKey(key);
      }
    }
    if (!pid_.empty()) testsupport::run_host_program("kill " + pid_);
  }
  bool ready() const { return linked_; }
  const std::string& terminal() const { return terminal_; }
  std::string received() const { return read_all(dir_.path() / "received.bin"); }
  std::string settings() const { return read_all(dir_.path() / "settings.txt"); }
  std::string log() const { return read_all(dir_.path() / "peer.log"); }

 private:
  testsupport::TempDir dir_;
  std::string pid_, terminal_;
  bool mapped_ = false;
  bool linked_ = false;
};

TEST(WCommTest, SettingsTextFromTheFields) {
  WComm defaults("COM1", false);
  EXPECT_EQ(defaults.settings_text(), "COM1:2400,N,8,1");
  EXPECT_EQ(defaults.InBufLen, 2048);
  EXPECT_EQ(defaults.OutBufLen, 2048);
  EXPECT_FALSE(defaults.lOpen);
  WComm numbered(3, false);
  numbered.Baud = 9600;
  numbered.Parity = "E";
  numbered.DataBits = 7;
  numbered.StopBits = 1.5;
  EXPECT_EQ(numbered.settings_text(), "COM3:9600,E,7,1.5");
  ASSERT_TRUE(numbered.BuildDCB());
  ASSERT_EQ(numbered.DCB.size(), sizeof(DCB));
  DCB block;
  std::memcpy(&block, numbered.DCB.data(), sizeof block);
  EXPECT_EQ(block.BaudRate, 9600u);
  EXPECT_EQ(block.ByteSize, 7);
  EXPECT_EQ(block.Parity, EVENPARITY);
  EXPECT_EQ(block.StopBits, ONE5STOPBITS);
}

TEST(WCommTest, MissingDeviceFailsAtOnceAndEveryCallAfterItToo) {
  const auto start = std::chrono::steady_clock::now();
  WComm missing("COM250");
  EXPECT_LT(missing.Id, 0);
  EXPECT_FALSE(missing.lOpen);
  EXPECT_NE(missing.Err, 0u);
  std::string buffer(8, ' ');
  EXPECT_EQ(missing.Read(buffer), -1);
  EXPECT_EQ(missing.Write("x"), -1);
  EXPECT_EQ(missing.Buffer(), "");
  EXPECT_FALSE(missing.GetError());
  EXPECT_FALSE(missing.SetBreak());
  EXPECT_FALSE(missing.SetDTR());
  EXPECT_FALSE(missing.CTS());
  EXPECT_FALSE(missing.DTR());
  EXPECT_TRUE(missing.Close());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(WCommTest, PortOnAPseudoTerminal) {
  SerialPeer peer;
  ASSERT_TRUE(peer.ready()) << peer.log();
  std::unique_ptr<WComm> port;
  // Wine takes the new entry of its port table a moment after it was written.
  testsupport::pump_until([&] {
    port = std::make_unique<WComm>(kPort, false);
    port->Baud = 9600;
      port->StopBits = 2;
    port->Create();
    return port->lOpen;
  });
  ASSERT_TRUE(port->lOpen) << "error " << port->Err << " on " << peer.terminal();
  EXPECT_EQ(port->Err, 0u);
  // A pseudo-terminal keeps 8 data bits without parity whatever it is told, so the line shows
  // the speed and the stop bits; the block's other settings are checked above.
  EXPECT_TRUE(testsupport::pump_until([&] { return peer.settings() == "9600 8 N 2"; })) << peer.settings();

  EXPECT_EQ(port->Write("hola\r\n"), 6);
  EXPECT_TRUE(testsupport::pump_until([&] { return peer.received() == "hola\r\n"; })) << peer.received();
  std::string answer;
  EXPECT_TRUE(testsupport::pump_until([&] {
    answer += port->Buffer();
    return answer.size() >= 6;
  }));
  EXPECT_EQ(answer, "hola\r\n");
  EXPECT_TRUE(port->GetError());
  EXPECT_EQ(port->InCount, 0);

  // Settings changed on an open port reach the line.
  port->Baud = 19200;
  port->Parity = "N";
  port->DataBits = 8;
  port->StopBits = 1;
  EXPECT_TRUE(port->Configure());
  EXPECT_TRUE(testsupport::pump_until([&] { return peer.settings() == "19200 8 N 1"; })) << peer.settings();

  EXPECT_TRUE(port->FlushInBuf());
  EXPECT_TRUE(port->FlushOutBuf());
  EXPECT_TRUE(port->GetState());
  EXPECT_TRUE(port->Close());
  EXPECT_FALSE(port->lOpen);
  EXPECT_LT(port->Id, 0);
}

}  // namespace
