#pragma once
// One serial (or parallel) communication device as an object, on the system's serial-port
// interface: opened with its input and output buffer sizes, set up from the settings text
// device + ":" + baud + "," + parity + "," + data bits + "," + stop bits ("COM1:2400,N,8,1"),
// then read, written, flushed, and its break and modem lines set or read. Every operation
// answers the system call's result as it came and shows no message; a device that does not
// exist or is taken fails at once (Id stays negative, Err holds the system's error). Reads never
// wait: they take what the input queue holds. A write waits at most `WriteTimeoutMs`.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

class WComm : public xb::Object {
 public:
  std::string Device = "COM1";      // device name; a number n gives "COM" + n
  int InBufLen = 2048;              // input queue size
  int OutBufLen = 2048;             // output queue size
  std::string Parity = "N";         // N, E, O, M or S
  int Baud = 2400;
  int DataBits = 8;
  double StopBits = 1;              // 1, 1.5 or 2
  std::string DCB;                  // the device control block as the system holds it
  unsigned long Err = 0;            // the last system error (0 after a call that worked)
  int Status = 0;                   // line errors of the last GetError (CE_* bits)
  int InCount = 0;                  // bytes waiting in the input queue
  int OutCount = 0;                 // bytes waiting in the output queue
  std::intptr_t Id = -1;            // device handle; negative: not open
  bool lOpen = false;               // device open
  unsigned WriteTimeoutMs = 5000;   // the longest a write may wait for the device

  std::string class_name() const override { return "WCOMM"; }

  // Sets the defaults and, with `create`, opens and configures the device.
  explicit WComm(std::string device = "COM1", bool create = true);
  explicit WComm(int port, bool create = true);
  // Closes the device when open (Axit).
  ~WComm() override;
  WComm(const WComm&) = delete;
  WComm& operator=(const WComm&) = delete;

  // Open, then Configure; the handle (negative when the device could not be opened).
  std::intptr_t Create();
  // Opens the device with the two buffer sizes; the handle, negative on failure.
  std::intptr_t Open();
  // BuildDCB, then SetState.
  bool Configure();
  // The block from the settings text, kept in DCB.
  bool BuildDCB();
  // Reads the device's block into DCB.
  bool GetState();
  // Writes `block` (DCB when empty) to the device.
  bool SetState(std::string_view block = {});
  // Closes the device; the handle is cleared.
  bool Close();
  void Axit() { Close(); }

  // Reads up to the buffer's length of what is waiting into it; the count read, -1 on failure.
  int Read(std::string& buffer);
  // Writes the text; the count written, -1 on failure.
  int Write(std::string_view text);
  // Sends one character ahead of the output queue.
  bool WriteChar(char c);
  // Everything waiting in the input queue.
  std::string Buffer();
  // Writes the text (assigning Buffer).
  int Buffer(std::string_view text) { return Write(text); }
  bool FlushInBuf();
  bool FlushOutBuf();
  // Fills Status, InCount and OutCount; whether the call worked.
  bool GetError();

  bool SetBreak();
  bool ClearBreak();
  bool SetDTR();
  bool ClearDTR();
  bool SetRTS();
  bool ClearRTS();
  // One of the system's extended functions (SETDTR 5, CLRDTR 6, SETRTS 3, CLRRTS 4, SETBREAK 8,
  // CLRBREAK 9, SETXOFF 1, SETXON 2).
  bool Escape(int function);

  // The modem's input lines; false when the device is not open.
  bool CTS();
  bool DSR();
  bool RI();
  bool RLSD();
  // The output lines as the block says after GetState; false when the device is not open.
  bool DTR();
  bool RTS();

  // The settings text BuildDCB uses ("COM1:2400,N,8,1").
  std::string settings_text() const;

 private:
  bool worked(int result);
  bool modem_line(unsigned long bit);
};
