/*
 * Makes printer device contexts, runs the common print dialog and lists printers through the
 * Windows spooler. Settings travel as a DEVMODEA block: printer_dc gets one from the driver or the
 * caller, changes a few fields, lets the driver merge them and creates the context from the
 * result. PRNDLG builds such a block and a DEVNAMES block from arrays, hands both to the dialog
 * and copies the answer back into the same arrays. Blocks shared with the dialog are movable
 * global memory, so they are locked for access and freed by the code here after the dialog
 * returns.
 */
#include "core/winbridge/printer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/winbridge/window_internal.h"

#include <commdlg.h>
#include <winspool.h>

namespace wb {

using namespace detail;

namespace {

// The blocks are exchanged with drivers and the dialog as raw memory, so a changed packing or
// header setting must stop the build. The 66 bytes on 32-bit show that PRINTDLGA is packed there,
// as it is no multiple of 4.
static_assert(sizeof(DEVMODEA) == 156);
static_assert(sizeof(PRINTDLGA) == (sizeof(void*) == 4 ? 66 : 120));

// A movable, zero-filled global block and its lock, freed unless handed on.
class GlobalBlock {
 public:
  explicit GlobalBlock(std::size_t size) : block_(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size)) {}
  ~GlobalBlock() {
    if (block_) GlobalFree(block_);
  }
  HGLOBAL get() const { return block_; }
  // Gives up ownership: get() is null afterwards and the destructor frees nothing, so the taker
  // must call GlobalFree.
  HGLOBAL release() {
    HGLOBAL b = block_;
    block_ = nullptr;
    return b;
  }

 private:
  HGLOBAL block_;
};

void show_driver_error(const std::string& driver) {
  const std::string text = driver + " Druckertreiber kann\nnicht geladen werden!";
  MessageBoxA(nullptr, text.c_str(), "Fehler", MB_ICONHAND);
}

// The 16-bit settings of DEVMODEA that the settings list carries after its field mask, in order.
constexpr DevModeField kDevModeSettings[] = {
    DevModeField::Orientation, DevModeField::PaperSize, DevModeField::PaperLength, DevModeField::PaperWidth,
    DevModeField::Scale, DevModeField::Copies, DevModeField::DefaultSource, DevModeField::Quality,
    DevModeField::Color, DevModeField::Duplex, DevModeField::YResolution, DevModeField::TTOption};

// Answers a reference, so the same mapping serves for filling the block before the dialog and for
// reading it afterwards. A field without its own case falls through to dmTTOption, so an addition
// to kDevModeSettings needs a case here too.
short& devmode_setting(DEVMODEA& dm, DevModeField f) {
  switch (f) {
    case DevModeField::Orientation: return dm.dmOrientation;
    case DevModeField::PaperSize: return dm.dmPaperSize;
    case DevModeField::PaperLength: return dm.dmPaperLength;
    case DevModeField::PaperWidth: return dm.dmPaperWidth;
    case DevModeField::Scale: return dm.dmScale;
    case DevModeField::Copies: return dm.dmCopies;
    case DevModeField::DefaultSource: return dm.dmDefaultSource;
    case DevModeField::Quality: return dm.dmPrintQuality;
    case DevModeField::Color: return dm.dmColor;
    case DevModeField::Duplex: return dm.dmDuplex;
    case DevModeField::YResolution: return dm.dmYResolution;
    default: return dm.dmTTOption;
  }
}

// A named element's text, "" when it has none.
template <class Field>
std::string text_or_empty(const xb::Value& a, Field f) {
  const std::string* text = text_element(a, f);
  return text ? *text : std::string();
}

// The offsets count characters from the start of the block, which must stay locked during the
// call; the text is copied up to its zero byte.
std::string devnames_text(const DEVNAMES* names, WORD offset) {
  return std::string(reinterpret_cast<const char*>(names) + offset);
}

}  // namespace

Handle printer_dc(const PrinterSettings& settings) {
  // The settings go through the spooler under the printer's name: no driver library is
  // loaded from a name that came out of the data.
  HANDLE printer = nullptr;
  // OpenPrinterA and DocumentPropertiesA take a non-const name, hence the copy. An empty name is
  // handled like a printer that cannot be opened: message, then 0.
  std::string device = settings.device;
  if (device.empty() || !OpenPrinterA(device.data(), &printer, nullptr)) {
    show_driver_error(settings.driver);
    return 0;
  }
  HDC dc = nullptr;
  // With mode 0 the driver answers the bytes its block needs, its private data after DEVMODEA
  // included. A result of 0 or less skips everything up to ClosePrinter, and the answer is 0.
  const LONG size = DocumentPropertiesA(nullptr, printer, device.data(), nullptr, nullptr, 0);
  if (size > 0) {
    // Never smaller than the settings structure, whatever the driver reports.
    std::vector<char> block(std::max<std::size_t>(std::size_t(size), sizeof(DEVMODEA)), '\0');
    auto* dm = reinterpret_cast<DEVMODEA*>(block.data());
    // Settings to start from are used only when the driver's own block for this printer has
    // that size: anything else is not its block.
    const bool from_base = settings.base.size() == std::size_t(size) && settings.base.size() >= sizeof(DEVMODEA);
    if (from_base) std::copy(settings.base.begin(), settings.base.end(), block.begin());
    // With a base block the driver is not asked for its defaults, as that would overwrite the copy
    // just made.
    if (from_base || DocumentPropertiesA(nullptr, printer, device.data(), dm, nullptr, DM_OUT_BUFFER) >= 0) {
      // Each setting is applied where the driver has that field, independently of the others.
      DWORD changed = 0;
      // dmFields tells which members the driver supports or has filled in; a setting without its
      // bit there is dropped silently.
      if ((dm->dmFields & DM_ORIENTATION) && settings.orientation > 0) {
        dm->dmOrientation = short(settings.orientation);
        changed |= DM_ORIENTATION;
      }
      if ((dm->dmFields & DM_DEFAULTSOURCE) && settings.bin > 0) {
        dm->dmDefaultSource = short(settings.bin);
        changed |= DM_DEFAULTSOURCE;
      }
      if ((dm->dmFields & DM_COPIES) && settings.copies > 0) {
        dm->dmCopies = short(settings.copies);
        changed |= DM_COPIES;
      }
      // For example, with copies 3 and no base the merge names DM_COPIES alone; with a base naming
      // orientation and paper size, it names those two and DM_COPIES.
      if (changed) {
        const DWORD fields = dm->dmFields;
        // The driver merges only the fields the block names: settings started from keep theirs.
        dm->dmFields = from_base ? fields | changed : changed;
        // The same block is input and output. When the merge fails, the field mask is put back and
        // the context is still created from the block, with the changed values in it.
        if (DocumentPropertiesA(nullptr, printer, device.data(), dm, dm, DM_IN_BUFFER | DM_OUT_BUFFER) < 0) {
          dm->dmFields = fields;
        }
      }
      dc = CreateDCA("WINSPOOL", device.c_str(), nullptr, dm);
    }
  }
  // Reached on each path once the printer is open. The context does not depend on this handle; the
  // caller owns it and releases it with DeleteDC.
  ClosePrinter(printer);
  return handle(dc);
}

Handle PSETPRINTER(Handle, const std::string& cDriver, const std::string& cDevice, const xb::Value&,
                   std::int32_t nOrientation, std::int32_t nBin, const xb::Value&, std::int32_t nCopies) {
  // Designated initializers must keep the order in which PrinterSettings declares its members.
  // With base left empty, the printer's own settings are the starting point.
  return printer_dc({.device = cDevice, .driver = cDriver, .orientation = nOrientation, .bin = nBin,
                     .copies = nCopies});
}

Handle PRNDLG(const xb::Value& aPrintDlg, const xb::Value& aDevMode, const xb::Value& aDevNames,
              xb::Value& nError) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = hwnd(Handle(element(aPrintDlg, PrintDlgField::Owner)));
  pd.hDC = as<HDC>(Handle(element(aPrintDlg, PrintDlgField::Dc)));
  pd.Flags = DWORD(element(aPrintDlg, PrintDlgField::Flags));
  pd.nFromPage = WORD(element(aPrintDlg, PrintDlgField::FromPage));
  pd.nToPage = WORD(element(aPrintDlg, PrintDlgField::ToPage));
  pd.nMinPage = WORD(element(aPrintDlg, PrintDlgField::MinPage));
  pd.nMaxPage = WORD(element(aPrintDlg, PrintDlgField::MaxPage));
  pd.nCopies = WORD(element(aPrintDlg, PrintDlgField::Copies));
  pd.hInstance = as<HINSTANCE>(Handle(element(aPrintDlg, PrintDlgField::Instance)));
  pd.lCustData = LPARAM(element(aPrintDlg, PrintDlgField::CustData));

  // With kNoDeviceName both handles stay null, which makes PrintDlgA start on the default printer.
  // Other texts, the empty one included, go into the blocks.
  if (text_or_empty(aDevNames, DevNamesField::Driver) != kNoDeviceName) {
    // The listed sizes matter for the allocation alone, with negative ones counted as 0: 156 and
    // 1000 give 1156 bytes, 0 and 0 give the 156 of DEVMODEA.
    const std::size_t listed = std::size_t(std::max(0, element(aDevMode, DevModeField::Size))) +
                               std::size_t(std::max(0, element(aDevMode, DevModeField::DriverExtra)));
    GlobalBlock mode(std::max(listed, sizeof(DEVMODEA)));
    // The 8 bytes of DEVNAMES are followed by three slots of 100, at offsets 8, 108 and 208. Each
    // takes up to 99 characters, and the zero-filled block supplies the terminator that strncpy
    // leaves out for longer names.
    GlobalBlock names(308);
    auto* dm = mode.get() ? static_cast<DEVMODEA*>(GlobalLock(mode.get())) : nullptr;
    auto* dn = names.get() ? static_cast<DEVNAMES*>(GlobalLock(names.get())) : nullptr;
    if (dm && dn) {
      std::strncpy(reinterpret_cast<char*>(dm->dmDeviceName), text_or_empty(aDevMode, DevModeField::DeviceName).c_str(),
                   CCHDEVICENAME - 1);
      dm->dmSpecVersion = WORD(element(aDevMode, DevModeField::SpecVersion));
      dm->dmDriverVersion = WORD(element(aDevMode, DevModeField::DriverVersion));
      dm->dmSize = sizeof(DEVMODEA);
      // The array carries no private driver data, so none is announced, even if the block was
      // allocated with room for it.
      dm->dmDriverExtra = 0;
      dm->dmFields = DWORD(element(aDevMode, DevModeField::FieldMask));
      for (const DevModeField f : kDevModeSettings) devmode_setting(*dm, f) = short(element(aDevMode, f));
      // The names the list holds, so that the dialog opens on the printer chosen before.
      char* names_text = reinterpret_cast<char*>(dn);
      dn->wDriverOffset = 8;
      dn->wDeviceOffset = 108;
      dn->wOutputOffset = 208;
      dn->wDefault = 0;
      const DevNamesField names_in_order[] = {DevNamesField::Driver, DevNamesField::Device, DevNamesField::Port};
      for (std::size_t i = 0; i < std::size(names_in_order); ++i) {
        std::strncpy(names_text + 8 + 100 * i, text_or_empty(aDevNames, names_in_order[i]).c_str(), 99);
      }
    }
    if (dm) GlobalUnlock(mode.get());
    if (dn) GlobalUnlock(names.get());
    // Both blocks are handed on or neither: if one allocation or lock failed, the destructors free
    // what exists and the dialog opens with null handles.
    if (dm && dn) {
      pd.hDevMode = mode.release();
      pd.hDevNames = names.release();
    }
  }

  const BOOL ok = PrintDlgA(&pd);
  // On failure the arrays stay as they were. CommDlgExtendedError is 0 when the user merely
  // cancelled, so nError tells the two apart; on success nError is not written.
  if (!ok) {
    nError = xb::Value(std::uint32_t(CommDlgExtendedError()));
  } else {
    put_element(aPrintDlg, PrintDlgField::Owner, handle(pd.hwndOwner));
    put_element(aPrintDlg, PrintDlgField::Dc, handle(pd.hDC));
    put_element(aPrintDlg, PrintDlgField::Flags, std::uint32_t(pd.Flags));
    put_element(aPrintDlg, PrintDlgField::FromPage, int(pd.nFromPage));
    put_element(aPrintDlg, PrintDlgField::ToPage, int(pd.nToPage));
    put_element(aPrintDlg, PrintDlgField::MinPage, int(pd.nMinPage));
    put_element(aPrintDlg, PrintDlgField::MaxPage, int(pd.nMaxPage));
    put_element(aPrintDlg, PrintDlgField::Copies, int(pd.nCopies));
    put_element(aPrintDlg, PrintDlgField::Instance, handle(pd.hInstance));
    put_element(aPrintDlg, PrintDlgField::CustData, std::int32_t(pd.lCustData));
    // The dialog may have replaced the blocks, so they are read through the handles in pd and not
    // through the pointers used to fill them.
    if (auto* dn = pd.hDevNames ? static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames)) : nullptr) {
      put_element(aDevNames, DevNamesField::Driver, devnames_text(dn, dn->wDriverOffset));
      put_element(aDevNames, DevNamesField::Device, devnames_text(dn, dn->wDeviceOffset));
      put_element(aDevNames, DevNamesField::Port, devnames_text(dn, dn->wOutputOffset));
      GlobalUnlock(pd.hDevNames);
    }
    if (auto* dm = pd.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode)) : nullptr) {
      // The name may fill all 32 bytes without a zero byte, so its length is bounded.
      put_element(aDevMode, DevModeField::DeviceName, std::string(reinterpret_cast<const char*>(dm->dmDeviceName),
                                           strnlen(reinterpret_cast<const char*>(dm->dmDeviceName), CCHDEVICENAME)));
      put_element(aDevMode, DevModeField::SpecVersion, int(dm->dmSpecVersion));
      put_element(aDevMode, DevModeField::DriverVersion, int(dm->dmDriverVersion));
      put_element(aDevMode, DevModeField::Size, int(dm->dmSize));
      put_element(aDevMode, DevModeField::DriverExtra, int(dm->dmDriverExtra));
      put_element(aDevMode, DevModeField::FieldMask, std::uint32_t(dm->dmFields));
      for (const DevModeField f : kDevModeSettings) put_element(aDevMode, f, int(devmode_setting(*dm, f)));
      GlobalUnlock(pd.hDevMode);
    }
  }
  // These handles belong to this function after release(), whether the dialog succeeded or not.
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  // The context is the same one stored in the array, so it must be deleted once. It depends on
  // flags such as PD_RETURNDC in element 6.
  return ok ? handle(pd.hDC) : 0;
}

std::string GDPNAME() {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  // This flag shows no dialog and requires both handles to be null, which the zeroed structure
  // ensures. Without a default printer the call fails and the answer is "".
  pd.Flags = PD_RETURNDEFAULT;
  if (!PrintDlgA(&pd)) return {};
  std::string name;
  // The device-names block holds the whole name; the settings keep only its first 31 bytes.
  if (auto* dn = pd.hDevNames ? static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames)) : nullptr) {
    name = devnames_text(dn, dn->wDeviceOffset);
    GlobalUnlock(pd.hDevNames);
  }
  if (name.empty() && pd.hDevMode) {
    if (auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode))) {
      name.assign(reinterpret_cast<const char*>(dm->dmDeviceName),
                  strnlen(reinterpret_cast<const char*>(dm->dmDeviceName), CCHDEVICENAME));
      GlobalUnlock(pd.hDevMode);
    }
  }
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  return name;
}

bool REFRESHPRINTERCOMBOBOX(Handle hCombo) {
  HWND combo = hwnd(hCombo);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  // The first call just measures. If the list grows before the second call, that one fails and the
  // box stays empty.
  EnumPrintersA(flags, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> block(needed + 4, 0);
  const bool found = needed > 0 &&
                     EnumPrintersA(flags, nullptr, 2, block.data(), needed, &needed, &count) && count > 0;
  if (found) {
    // The string pointers in these records point into block, so it must outlive the loop.
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(block.data());
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    for (DWORD i = 0; i < count; ++i) {
      const std::string line = text(printers[i].pPrinterName) + ";" + text(printers[i].pPortName) + ";" +
                               text(printers[i].pDriverName);
      // Index -1 appends without sorting, even in a sorted box. A missing text leaves its place
      // empty, as in "name;;driver", so the parts keep their positions.
      SendMessageA(combo, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(line.c_str()));
    }
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  // The parent is told even when no printer was found, and since the message is sent, not posted,
  // its handler runs before this function returns.
  SendMessageA(GetParent(combo), kPrintersListed, WPARAM(GetDlgCtrlID(combo)), 1);
  return found;
}

}  // namespace wb
