// Printer device contexts with the user's settings, the print dialog, the default printer and
// the list of printers for a combo box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace wb {

// What a printer device context is made with. A setting of 0 or less keeps the printer's own,
// and each applies only where the printer's settings have that field.
struct PrinterSettings {
  std::string device{};          // the printer's name
  std::string driver{};          // named in the message when the printer cannot be opened
  std::int32_t orientation = 0;  // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
  std::int32_t bin = 0;          // paper source (DMBIN_*)
  std::int32_t copies = 0;
  // The settings to start from instead of the printer's own: a DEVMODEA block as the printer's
  // driver gave it for this printer (what the user set in its dialog); empty: the printer's own.
  std::vector<char> base{};
};
// A device context for the printer with the settings applied; 0 when it cannot be made. The
// settings are read and merged through the spooler.
Handle printer_dc(const PrinterSettings& settings);

// printer_dc with the settings listed; hwnd, cPort and xUnused are not used.
Handle PSETPRINTER(Handle hwnd, const std::string& cDriver, const std::string& cDevice,
                   const xb::Value& cPort, std::int32_t nOrientation, std::int32_t nBin,
                   const xb::Value& xUnused, std::int32_t nCopies);
// The print dialog. aPrintDlg (13): 2 owner, 5 device context, 6 flags, 7-10 from, to, min and
// max page, 11 copies, 12 instance, 13 custom data. aDevMode (18): device name, spec version
// and driver version, size, driver-extra size, field mask, orientation, paper size, length and
// width, scale, copies, default source, quality, colour, duplex, y resolution, TrueType option.
// aDevNames (3): driver, device, port; "NODEVICENAME" as element 1 starts on the default
// printer. Answers the chosen device context, 0 when cancelled (nError: the dialog's error).
enum class PrintDlgField : std::size_t {
  Owner = 2, Dc = 5, Flags, FromPage, ToPage, MinPage, MaxPage, Copies, Instance, CustData
};
enum class DevModeField : std::size_t {
  DeviceName = 1, SpecVersion, DriverVersion, Size, DriverExtra, FieldMask,
  Orientation, PaperSize, PaperLength, PaperWidth, Scale, Copies, DefaultSource, Quality, Color,
  Duplex, YResolution, TTOption
};
enum class DevNamesField : std::size_t { Driver = 1, Device, Port };
// Element 1 of the device names that asks for the default printer.
constexpr const char* kNoDeviceName = "NODEVICENAME";
Handle PRNDLG(const xb::Value& aPrintDlg, const xb::Value& aDevMode, const xb::Value& aDevNames,
              xb::Value& nError);
// The default printer's name, "" when there is none.
std::string GDPNAME();
// Refills the combo box with "name;port;driver" lines, selects the first and notifies the
// parent (kPrintersListed, the box's id, 1); .T. when a printer was found.
constexpr std::uint32_t kPrintersListed = 35272;
bool REFRESHPRINTERCOMBOBOX(Handle hCombo);

}  // namespace wb
