// The printers a print run can go to: the entries of the Windows profile's "devices" list, the
// choice of one by name or by parts of its name, and the device context made for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/windows.h"

namespace prn {

// A printer entry: the printer's name, " on ", the port, a tab and the network queue (empty).
std::string printer_entry(const std::string& name, const std::string& port);

// One entry per printer and port of the profile's "devices" list, in the list's order.
std::vector<std::string> GETPTRLIST();

// The profile's default printer as an entry without queue ("name on port\t"), or
// "( No Default Printer )" when there is none.
inline constexpr const char* kNoDefaultPrinter = "( No Default Printer )";
std::string GETDEFPRINTER();

// What a device context is made from: the device (before the last " on "), the driver (first
// item of the "devices" value with ".DRV"; "winspool,raw" when the printer has none) and port.
struct PrinterInfo {
  std::string device;
  std::string driver;
  std::string port;
};
PrinterInfo GETPINFO(const std::string& entry);

// A network printer's port holds "\\".
bool ISNETP2(const std::string& entry);

// The first entry (its final tab left out) holding every match given; "" when none does.
std::string find_printer(const std::string& match1, const std::string& match2 = "",
                         const std::string& match3 = "");

// A printer device context owned by the object that holds it.
class PrinterDc {
 public:
  PrinterDc() = default;
  explicit PrinterDc(HDC dc) : dc_(dc) {}
  ~PrinterDc() { reset(); }
  PrinterDc(const PrinterDc&) = delete;
  PrinterDc& operator=(const PrinterDc&) = delete;
  PrinterDc(PrinterDc&& o) noexcept : dc_(o.dc_) { o.dc_ = nullptr; }
  PrinterDc& operator=(PrinterDc&& o) noexcept {
    if (this != &o) {
      reset();
      dc_ = o.dc_;
      o.dc_ = nullptr;
    }
    return *this;
  }
  void reset() {
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
  }
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_ = nullptr;
};

// What the user set in a printer driver's own dialog: the driver's settings block for the
// printer of that device.
struct DriverSettings {
  std::string device;
  std::vector<char> devmode;
};

// The device context for a listed printer with the orientation (1 portrait, 2 landscape) and
// copies, over the settings the user set in the driver's dialog when they are that printer's
// (the printer's own otherwise); empty when the entry names no listed printer or no context
// could be made. The context of the run in progress is kept in XCURHPRINTDC.
PrinterDc XSETPRINTER(const std::string& entry, int orientation, int copies = 1,
                      const DriverSettings* settings = nullptr);

// Whether a device context can be made for the printer of the entry (it is deleted again).
bool CHECKVALIDPRINTER(const std::string& entry);

// The spooler's printer-properties dialog for the entry's printer, owned by hOwner, starting
// from `current` when that is the same printer's; what the user confirmed there, nothing when
// the dialog was cancelled or the printer cannot be opened. Nothing named by stored data is
// loaded.
std::optional<DriverSettings> printer_properties(HWND hOwner, const std::string& entry,
                                                 const std::optional<DriverSettings>& current = std::nullopt);

}  // namespace prn
