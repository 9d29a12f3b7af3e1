/*
 * Translates C type names into numeric parameter codes, builds call descriptors from them and
 * loads the libraries they refer to. GETPROCADDRESS ties these together: it expands the parameter
 * list through GETPARAMTYPE, gets the module from a handle or through LOAD_LIBRARY, and hands
 * everything to the bridge. The 3-D control functions share one module handle, which CTL3DOPEN
 * sets and CTL3DCLOSE clears; while it is 0 their calls do nothing.
 */
#include "core/framework/dllcall.h"

#include <cctype>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/framework/inifiles.h"
#include "core/winbridge/calldll.h"
#include "platform/win32/windows.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

void developers_info(const std::string& text) {
  data::show_message({text, "Developers info", data::MessageIcon::Information});
}

// Keeps the system's critical-error boxes off while it lives.
class QuietErrors {
 public:
  // The error mode holds for the whole process, so the previous one is kept and put back at the
  // end of the scope. Copying is barred because a copy would restore it a second time.
  QuietErrors() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
  ~QuietErrors() { SetErrorMode(previous_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  UINT previous_;
};

wb::Handle ctl3d = 0;

void call_ctl3d(const char* name, bool with_instance) {
  if (!ctl3d) return;
  FARPROC f = GetProcAddress(reinterpret_cast<HMODULE>(std::uintptr_t(ctl3d)), name);
  if (!f) return;
  if (with_instance) {
    // The cast must match the entry's real parameters: in a 32-bit process a WINAPI function
    // clears its own arguments, and a wrong count would upset the stack.
    reinterpret_cast<BOOL(WINAPI*)(HINSTANCE)>(reinterpret_cast<void*>(f))(GetModuleHandleA(nullptr));
  } else {
    reinterpret_cast<BOOL(WINAPI*)()>(reinterpret_cast<void*>(f))();
  }
}

}  // namespace

int GETPARAMTYPE(const std::string& cType) {
  const std::string t = xb::lower(xb::alltrim(cType));
  if (t.empty()) return 0;
  // The first match wins, so longer prefixes and exact names must stand before the shorter
  // prefixes that would catch them. "DWORD" gives 46 through "dw" and would become 80 if "d" came
  // first; "char**" gives 1 only because it is tested before "c".
  if (starts(t, "f") || starts(t, "r")) return 49;
  if (starts(t, "by")) return 10;
  if (starts(t, "i") || starts(t, "ui") || starts(t, "a") || starts(t, "co")) return 40;
  if (starts(t, "w")) return 20;
  if (starts(t, "bo") || starts(t, "log")) return 41;
  if (starts(t, "h")) return 42;
  if (t == "char**" || t == "string*" || t == "lpstr*" || t == "lpcstr*") return 1;
  if (starts(t, "s") || starts(t, "c") || t == "char*") return 43;
  if (t == "lpstr" || t == "lpcstr" || t == "lpvoid" || t == "void*") return 44;
  if (starts(t, "lon") || starts(t, "ul")) return 45;
  if (starts(t, "dw")) return 46;
  if (t == "ptr") return 47;
  if (starts(t, "v") || starts(t, "n")) return 48;
  if (starts(t, "d")) return 80;
  developers_info("The type " + cType + " is not supported");
  return 0;
}

xb::Value GETPROCADDRESS(const xb::Value& xLib, const std::string& cFunction,
                         const std::string& cConvention, const std::string& cResult,
                         const std::string& cParams) {
  std::vector<xb::Value> codes;
  std::size_t from = 0;
  // For "long, char*[2]" the first pass adds 45 and the second cuts off the bracket and adds 43
  // twice, giving 45, 43, 43. A blank list adds nothing, while an empty entry between commas adds
  // a 0.
  while (from <= cParams.size() && !xb::alltrim(cParams).empty()) {
    const std::size_t comma = cParams.find(',', from);
    std::string entry = cParams.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    int count = 1;
    if (const auto bracket = entry.find('['); bracket != std::string::npos) {
      count = std::atoi(entry.c_str() + bracket + 1);
      entry.erase(bracket);
    }
    const int code = GETPARAMTYPE(entry);
    for (int i = 0; i < count; ++i) codes.emplace_back(code);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // Counted after expansion, so a single "long[16]" is already too long.
  if (codes.size() > 15) {
    developers_info("Sorry, only 15 parameters are supported by CallDLL");
    return xb::Value();
  }
  wb::Handle module = 0;
  if (xLib.is_number()) module = wb::to_handle(xLib);
  else if (xLib.is_text()) module = LOAD_LIBRARY(xLib.text());
  const bool callee_clears = !(starts(cConvention, "C") || starts(cConvention, "c"));
  return wb::_GETPROCADDRESS(module, cFunction, callee_clears, GETPARAMTYPE(cResult), codes);
}

wb::Handle LOAD_LIBRARY(const std::string& cFile) {
  QuietErrors quiet;
  const bool bare = cFile.find_first_of("\\/:") == std::string::npos;
  const bool absolute = (cFile.size() > 2 && cFile[1] == ':') || starts(cFile, "\\\\");
  // Only a path such as "sub\a.dll" gets the program folder in front; a bare name, a drive path or
  // a network path is passed on unchanged.
  if (bare || absolute) return wb::LOADLIBRARY(cFile);
  return wb::LOADLIBRARY(data::program_folder() + cFile);
}

bool CTL3DOPEN(bool lOpen) {
  if (!lOpen) return false;
  // A second opening keeps the handle already held but registers and subclasses again.
  if (!ctl3d) {
    ctl3d = LOAD_LIBRARY("ctl3d.dll");
    if (!ctl3d) {
      data::show_message({"CTL3D.DLL not found", "FATAL", data::MessageIcon::Stop});
      return false;
    }
  }
  _CTL3DREGISTER();
  _CTL3DAUTOSUBCLASS();
  return true;
}

void _CTL3DREGISTER() { call_ctl3d("Ctl3dRegister", true); }
void _CTL3DAUTOSUBCLASS() { call_ctl3d("Ctl3dAutoSubclass", true); }
void _CTL3DUNREGISTER() { call_ctl3d("Ctl3dUnregister", true); }

void CTL3DCLOSE() {
  if (!ctl3d) return;
  // Unregistering calls into the library, so it must come before the library is freed. The zeroed
  // handle then turns later calls into no-ops.
  _CTL3DUNREGISTER();
  wb::FREELIBRARY(ctl3d);
  ctl3d = 0;
}

void _CTL3DCOLORCHANGE() { call_ctl3d("Ctl3dColorChange", false); }

}  // namespace fw
