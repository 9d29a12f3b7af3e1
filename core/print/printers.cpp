/*
 * Turns the Windows profile's printer lists into entry strings, and an entry back into the device,
 * driver and port from which a device context is made. GETPTRLIST builds the entries, find_printer
 * picks among them, and GETPINFO takes one apart for XSETPRINTER and printer_properties. GETPINFO
 * parses the format that printer_entry writes, so the two must change together. The profile is
 * read afresh on each call; the state that outlasts a call is XCURHPRINTDC, which XSETPRINTER sets
 * and CHECKVALIDPRINTER puts back.
 */
#include "core/print/printers.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/data/session.h"
#include "core/winbridge/printer.h"

#include <winspool.h>

namespace prn {

namespace {

// GETPINFO skips this separator with a literal 4, its length, so a longer or shorter one needs
// that number changed too.
constexpr const char* kOn = " on ";

// The names of a profile section, or the value of one key.
std::vector<std::string> profile_keys(const char* section) {
  std::vector<char> buffer(8192);
  for (;;) {
    const DWORD n = GetProfileStringA(section, nullptr, "", buffer.data(), DWORD(buffer.size()));
    // A list that does not fit comes back cut, with a count of the size minus 2: with 8192 bytes,
    // 8190 means another try with 16384.
    if (n + 2 < buffer.size()) break;
    buffer.resize(buffer.size() * 2);
  }
  std::vector<std::string> keys;
  // Each name ends in a null and an empty name closes the list, so the step is the length just
  // stored plus one.
  for (const char* p = buffer.data(); *p; p += keys.back().size() + 1) keys.emplace_back(p);
  return keys;
}

std::string profile_value(const char* section, const std::string& key) {
  char value[1024] = {};
  GetProfileStringA(section, key.c_str(), "", value, sizeof value);
  return value;
}

// Empty items are kept because callers go by position: "a,,b" gives three items, and an empty text
// gives one empty item, so item 0 exists even then.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

std::string without_tab(const std::string& entry) {
  const std::size_t tab = entry.find('\t');
  return tab == std::string::npos ? entry : entry.substr(0, tab);
}

}  // namespace

std::string printer_entry(const std::string& name, const std::string& port) {
  return name + kOn + port + "\t";
}

std::vector<std::string> GETPTRLIST() {
  std::vector<std::string> entries;
  for (const std::string& name : profile_keys("devices")) {
    const std::vector<std::string> items = split_commas(profile_value("devices", name));
    // Item 0 is the driver and the ports follow: "winspool,LPT1:,LPT2:" gives two entries for the
    // same name.
    for (std::size_t i = 1; i < items.size(); ++i) {
      if (!items[i].empty()) entries.push_back(printer_entry(name, items[i]));
    }
  }
  return entries;
}

std::string GETDEFPRINTER() {
  const std::vector<std::string> items = split_commas(profile_value("windows", "device"));
  if (items.empty() || items[0].empty()) return kNoDefaultPrinter;
  // The value holds name, driver and port in that order; without a third item the entry gets an
  // empty port.
  return printer_entry(items[0], items.size() > 2 ? items[2] : "");
}

PrinterInfo GETPINFO(const std::string& entry) {
  const std::string text = without_tab(entry);
  // The last separator counts, so a name may contain one itself: "Desk on Floor 2 on LPT1:" gives
  // the device "Desk on Floor 2".
  const std::size_t on = text.rfind(kOn);
  PrinterInfo info;
  info.device = text.substr(0, on);
  if (on != std::string::npos) info.port = text.substr(on + 4);
  const std::string value = profile_value("devices", info.device);
  info.driver = value.empty() ? "winspool,raw" : split_commas(value)[0] + ".DRV";
  return info;
}

bool ISNETP2(const std::string& entry) { return GETPINFO(entry).port.find("\\\\") != std::string::npos; }

std::string find_printer(const std::string& match1, const std::string& match2, const std::string& match3) {
  for (const std::string& entry : GETPTRLIST()) {
    const std::string text = without_tab(entry);
    // The search respects case and covers name and port alike.
    auto holds = [&](const std::string& m) { return m.empty() || text.find(m) != std::string::npos; };
    if (text.find(match1) != std::string::npos && holds(match2) && holds(match3)) return text;
  }
  return "";
}

PrinterDc XSETPRINTER(const std::string& entry, int orientation, int copies, const DriverSettings* settings) {
  const std::string selection = entry.find('\t') == std::string::npos ? entry + "\t" : entry;
  const PrinterInfo info = GETPINFO(selection);
  // Only a printer the profile lists: a stored name of a printer that is gone makes no
  // context, and the spooler is not asked to open it.
  bool listed = false;
  // Compares devices only, so an entry stored with a port that has since changed still counts as
  // listed.
  for (const std::string& e : GETPTRLIST()) listed = listed || GETPINFO(e).device == info.device;
  if (!listed) return {};
  std::string driver = info.driver;
  // Takes off the ending GETPINFO added: "winspool.DRV" becomes "winspool", while "winspool,raw"
  // stays as it is.
  if (driver.size() > 4 && driver.compare(driver.size() - 4, 4, ".DRV") == 0) driver.resize(driver.size() - 4);
  wb::PrinterSettings dc_settings{.device = info.device, .driver = driver, .orientation = orientation, .copies = copies};
  if (settings && settings->device == info.device) dc_settings.base = settings->devmode;
  const wb::Handle dc = wb::printer_dc(dc_settings);
  PrinterDc result(reinterpret_cast<HDC>(std::uintptr_t(dc)));
  // A bare copy of the handle; ownership stays with result, and a failed attempt leaves the
  // earlier handle in place.
  if (result) XCURHPRINTDC = result.get();
  return result;
}

bool CHECKVALIDPRINTER(const std::string& entry) {
  HDC__* const current = XCURHPRINTDC;
  // The temporary context is deleted when this statement ends, so the global must not keep the
  // handle XSETPRINTER put there.
  const bool valid = bool(XSETPRINTER(entry, 1));
  XCURHPRINTDC = current;
  return valid;
}

std::optional<DriverSettings> printer_properties(HWND hOwner, const std::string& entry,
                                                 const std::optional<DriverSettings>& current) {
  std::string device = GETPINFO(entry).device;
  HANDLE printer = nullptr;
  if (device.empty() || !OpenPrinterA(device.data(), &printer, nullptr)) return std::nullopt;
  std::optional<DriverSettings> chosen;
  // Mode 0 only asks for the size of the settings block, which includes the driver's private data
  // and so differs between drivers.
  const LONG size = DocumentPropertiesA(hOwner, printer, device.data(), nullptr, nullptr, 0);
  if (size > 0) {
    std::vector<char> in(std::size_t(size) + sizeof(DEVMODEA)), out(std::size_t(size) + sizeof(DEVMODEA));
    auto* dm_in = reinterpret_cast<DEVMODEA*>(in.data());
    auto* dm_out = reinterpret_cast<DEVMODEA*>(out.data());
    // The dialog opens on what the user set before in this run, when it was this printer's.
    const bool again = current && current->device == device && current->devmode.size() == std::size_t(size);
    if (again) std::copy(current->devmode.begin(), current->devmode.end(), in.begin());
    // Without earlier settings to start from, the driver first fills the input block with its
    // current ones.
    if (again || DocumentPropertiesA(hOwner, printer, device.data(), dm_in, nullptr, DM_OUT_BUFFER) >= 0) {
      const LONG answer = DocumentPropertiesA(hOwner, printer, device.data(), dm_out, dm_in,
                                              DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
      // Cut to the driver's size without the spare room, as the next call reuses the block only
      // when its length equals that size.
      if (answer == IDOK) chosen = DriverSettings{device, std::vector<char>(out.begin(), out.begin() + size)};
    }
  }
  ClosePrinter(printer);
  return chosen;
}

}  // namespace prn
