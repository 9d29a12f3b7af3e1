/*
 * Drives a serial port through the Win32 communication calls. Create opens the device, builds a
 * control block from the settings and applies it; reading, writing and line control then use the
 * handle kept as a number in Id. lOpen guards the calls that need the port, and Err keeps the
 * system's error code or 0 after success. DCB holds the raw bytes of the last block built or
 * fetched, which SetState, DTR and RTS use.
 */
#include "core/data/w_comm.h"

#include <cstring>
#include <utility>

#include "platform/win32/windows.h"

namespace {

HANDLE handle_of(std::intptr_t id) { return id < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(id); }

// Anything other than 1.5 or 2 counts as one stop bit.
std::string stop_bits_text(double stop_bits) {
  if (stop_bits == 1.5) return "1.5";
  return stop_bits == 2 ? "2" : "1";
}

}  // namespace

WComm::WComm(std::string device, bool create) : Device(std::move(device)) {
  if (create) Create();
}

WComm::WComm(int port, bool create) : WComm("COM" + std::to_string(port), create) {}

WComm::~WComm() { Axit(); }

// Must take the result straight from the system call, since another call in between could replace
// the last error.
bool WComm::worked(int result) {
  Err = result ? 0 : GetLastError();
  return result != 0;
}

// A failed Configure leaves the port open and Id valid, so callers learn of it from Err, not from
// the returned value.
std::intptr_t WComm::Create() {
  if (Open() < 0) return Id;
  Configure();
  return Id;
}

std::intptr_t WComm::Open() {
  // The device is opened without sharing, so a second open of the same port would fail while the
  // old handle lives.
  if (lOpen) Close();
  // The device namespace reaches COM10 and above, which the plain name does not.
  const std::string path = "\\\\.\\" + Device;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Err = GetLastError();
    Id = -1;
    lOpen = false;
    return Id;
  }
  SetupComm(h, DWORD(InBufLen), DWORD(OutBufLen));
  // Reads take what is waiting and return at once; writes wait a bounded time.
  COMMTIMEOUTS timeouts{};
  // MAXDWORD here, with both read totals left at zero, is the combination that makes ReadFile
  // return at once.
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs;
  SetCommTimeouts(h, &timeouts);
  Err = 0;
  Id = reinterpret_cast<std::intptr_t>(h);
  lOpen = true;
  return Id;
}

bool WComm::Configure() { return BuildDCB() && SetState(); }

// For COM1 at 9600 with parity "N", 8 data bits and 1 stop bit this gives "COM1:9600,N,8,1".
std::string WComm::settings_text() const {
  return Device + ":" + std::to_string(Baud) + "," + Parity + "," + std::to_string(DataBits) + "," +
         stop_bits_text(StopBits);
}

bool WComm::BuildDCB() {
  ::DCB block{};
  block.DCBlength = sizeof block;
  // BuildCommDCBA changes only what the text names, so an open port's present state is loaded
  // first to keep its other settings.
  if (lOpen) GetCommState(handle_of(Id), &block);
  const std::string text = settings_text();
  if (!worked(BuildCommDCBA(text.c_str(), &block))) return false;
  DCB.assign(reinterpret_cast<const char*>(&block), sizeof block);
  return true;
}

bool WComm::GetState() {
  if (!lOpen) return worked(0);
  ::DCB block{};
  block.DCBlength = sizeof block;
  if (!worked(GetCommState(handle_of(Id), &block))) return false;
  DCB.assign(reinterpret_cast<const char*>(&block), sizeof block);
  return true;
}

bool WComm::SetState(std::string_view block) {
  // An empty argument means the stored block. The size is checked before the bytes are copied into
  // a structure, so a block never filled in is refused.
  if (block.empty()) block = DCB;
  if (block.size() != sizeof(::DCB)) {
    Err = ERROR_INVALID_PARAMETER;
    return false;
  }
  ::DCB dcb;
  std::memcpy(&dcb, block.data(), sizeof dcb);
  if (!lOpen) return worked(0);
  return worked(SetCommState(handle_of(Id), &dcb));
}

bool WComm::Close() {
  if (!lOpen) return true;
  const bool closed = worked(CloseHandle(handle_of(Id)));
  // Forgotten even when CloseHandle fails, so the same handle is never closed twice.
  Id = -1;
  lOpen = false;
  return closed;
}

// The buffer's size is the most that is read, and it is not shortened: with 100 bytes offered and
// 12 waiting, the answer is 12 and the rest stays as it was. -1 means failure, 0 that nothing was
// waiting.
int WComm::Read(std::string& buffer) {
  if (buffer.empty()) return 0;
  DWORD got = 0;
  if (!lOpen || !worked(ReadFile(handle_of(Id), buffer.data(), DWORD(buffer.size()), &got, nullptr))) {
    if (!lOpen) Err = ERROR_INVALID_HANDLE;
    return -1;
  }
  return int(got);
}

// The answer can be less than the text's length when the write timeout runs out, so callers
// compare the two.
int WComm::Write(std::string_view text) {
  DWORD put = 0;
  if (!lOpen) {
    Err = ERROR_INVALID_HANDLE;
    return -1;
  }
  if (!worked(WriteFile(handle_of(Id), text.data(), DWORD(text.size()), &put, nullptr))) return -1;
  return int(put);
}

// The character goes ahead of whatever is still waiting in the output buffer.
bool WComm::WriteChar(char c) { return lOpen ? worked(TransmitCommChar(handle_of(Id), c)) : worked(0); }

std::string WComm::Buffer() {
  // GetError refreshes InCount, so exactly the bytes already received are asked for; the text is
  // then cut to what Read delivered.
  if (!GetError() || InCount <= 0) return "";
  std::string buffer(std::size_t(InCount), '\0');
  const int got = Read(buffer);
  buffer.resize(got > 0 ? std::size_t(got) : 0);
  return buffer;
}

bool WComm::FlushInBuf() { return lOpen ? worked(PurgeComm(handle_of(Id), PURGE_RXCLEAR | PURGE_RXABORT)) : worked(0); }

bool WComm::FlushOutBuf() {
  return lOpen ? worked(PurgeComm(handle_of(Id), PURGE_TXCLEAR | PURGE_TXABORT)) : worked(0);
}

// True means the query worked, not that the line has an error. The call also resets the port's
// error flags, so Status holds those raised since the previous one.
bool WComm::GetError() {
  DWORD errors = 0;
  COMSTAT stat{};
  if (!lOpen || !worked(ClearCommError(handle_of(Id), &errors, &stat))) {
    if (!lOpen) Err = ERROR_INVALID_HANDLE;
    return false;
  }
  Status = int(errors);
  InCount = int(stat.cbInQue);
  OutCount = int(stat.cbOutQue);
  return true;
}

bool WComm::SetBreak() { return lOpen ? worked(SetCommBreak(handle_of(Id))) : worked(0); }
bool WComm::ClearBreak() { return lOpen ? worked(ClearCommBreak(handle_of(Id))) : worked(0); }
bool WComm::SetDTR() { return Escape(SETDTR); }
bool WComm::ClearDTR() { return Escape(CLRDTR); }
bool WComm::SetRTS() { return Escape(SETRTS); }
bool WComm::ClearRTS() { return Escape(CLRRTS); }

bool WComm::Escape(int function) {
  return lOpen ? worked(EscapeCommFunction(handle_of(Id), DWORD(function))) : worked(0);
}

// False stands for a line that is off, a closed port and a failed query alike.
bool WComm::modem_line(unsigned long bit) {
  DWORD lines = 0;
  if (!lOpen || !worked(GetCommModemStatus(handle_of(Id), &lines))) return false;
  return (lines & bit) != 0;
}

bool WComm::CTS() { return modem_line(MS_CTS_ON); }
bool WComm::DSR() { return modem_line(MS_DSR_ON); }
bool WComm::RI() { return modem_line(MS_RING_ON); }
bool WComm::RLSD() { return modem_line(MS_RLSD_ON); }

// Answers from the stored control block rather than the wire, so it does not follow SetDTR or
// ClearDTR. False until a block has been stored.
bool WComm::DTR() {
  if (!lOpen || DCB.size() != sizeof(::DCB)) return false;
  ::DCB dcb;
  std::memcpy(&dcb, DCB.data(), sizeof dcb);
  return dcb.fDtrControl != DTR_CONTROL_DISABLE;
}

// Reads the stored block as DTR does; handshake and toggle modes count as on, since only the
// disabled mode gives false.
bool WComm::RTS() {
  if (!lOpen || DCB.size() != sizeof(::DCB)) return false;
  ::DCB dcb;
  std::memcpy(&dcb, DCB.data(), sizeof dcb);
  return dcb.fRtsControl != RTS_CONTROL_DISABLE;
}
