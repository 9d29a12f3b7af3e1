/*
 * Printer choice runs through three lists that are completed with defaults and then handed to the
 * bridge's print dialog, which may change them. A printer wanted by name is looked up first, in
 * the same list of printers that fills the combo boxes, and its parts are entered in the mode and
 * names lists.
 */
#include "core/framework/printers.h"

#include "core/framework/app.h"
#include "core/winbridge/handles.h"
#include "core/winbridge/printer.h"

#include <commdlg.h>
#include <vector>

namespace fw {

namespace {

using wb::num;

// The list grown to n elements, each NIL element set from `defaults`.
void with_defaults(xb::Value& list, const std::vector<xb::Value>& defaults) {
  // Whatever is not an array is replaced by a new one. A list longer than the defaults keeps its
  // extra elements.
  if (!list.is_array()) list = xb::Value::new_array(defaults.size());
  xb::Array& a = *list.array();
  if (a.size() < defaults.size()) a.resize(defaults.size());
  for (std::size_t i = 0; i < defaults.size(); ++i) {
    if (a[i].is_nil()) a[i] = defaults[i];
  }
}

// "name;port;driver" of the first printer whose name holds `part`; "" when none.
std::string printer_with(const std::string& part) {
  // This combo box is never shown; it only holds the entries that ALLPRINTERS writes, and is
  // destroyed before returning.
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 10, 100, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (!combo) return "";
  ALLPRINTERS(combo);
  std::string found;
  const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n && found.empty(); ++i) {
    char line[512] = {};
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
    const std::string entry = line;
    // Only the part before the first semicolon is compared, so a match in the port or driver does
    // not count. The case must agree.
    if (entry.substr(0, entry.find(';')).find(part) != std::string::npos) found = entry;
  }
  DestroyWindow(combo);
  return found;
}

}  // namespace

std::string GETDEFAULTPRINTERNAME() { return wb::GDPNAME(); }

bool ALLPRINTERS(HWND hCombo) { return wb::REFRESHPRINTERCOMBOBOX(num(hCombo)); }

HDC GETPRINTERDC(xb::Value& aDlg, xb::Value& aMode, xb::Value& aNames) {
  // The caller's owner is tested before the defaults go in, since afterwards element 2 would hold
  // the frame.
  const bool owner_given = aDlg.is_array() && aDlg.array()->size() >= 2 && aDlg.array()->at(1).is_number() &&
                           IsWindow(reinterpret_cast<HWND>(std::uintptr_t(aDlg.array()->at(1).number())));
  const std::string wanted = aNames.is_array() && aNames.array()->size() >= 2 && aNames.array()->at(1).is_text()
                                 ? aNames.array()->at(1).text()
                                 : "";
  const xb::Value frame(std::uint32_t(num(oApp ? oApp->hwnd : nullptr)));
  with_defaults(aDlg, {xb::Value(), frame, xb::Value(), xb::Value(), 0, int(PD_RETURNDC), 1, 1, 1, 1, 1,
                       std::uint32_t(num(GetModuleHandleA(nullptr))), 0});
  // with_defaults fills NIL elements only, so an element that is no valid window has to be
  // overwritten here.
  if (!owner_given) (*aDlg.array())[1] = frame;
  with_defaults(aMode, {"NODEVICENAME", 778, 0, 4096, 4096, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  if (!wanted.empty()) {
    const std::string entry = printer_with(wanted);
    if (entry.empty()) {
      aNames = xb::Value::new_array({"NODEVICENAME", "", ""});
    } else {
      // For "Laser;LPT1:;winspool" a is 5 and b is 11. The names list wants another order: driver
      // "winspool", device "Laser", port "LPT1:".
      const auto a = entry.find(';'), b = entry.find(';', a + 1);
      const std::string name = entry.substr(0, a);
      aNames = xb::Value::new_array({entry.substr(b + 1), name, entry.substr(a + 1, b - a - 1)});
      (*aMode.array())[0] = name;
    }
  }
  with_defaults(aNames, {"NODEVICENAME", "", ""});
  xb::Value error = 0;
  return reinterpret_cast<HDC>(std::uintptr_t(wb::PRNDLG(aDlg, aMode, aNames, error)));
}

}  // namespace fw
