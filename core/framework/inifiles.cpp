#include "core/framework/inifiles.h"

#include "platform/win32/windows.h"

namespace fw {

namespace {
std::string user_ini;
std::string central_ini;
}  // namespace

void DLGSETINIFILENAME(const std::string& cFile) { user_ini = cFile; }
void DLGSETCENTINIFILENAME(const std::string& cFile) { central_ini = cFile; }
std::string DLGGETINIFILENAME() { return user_ini; }
std::string DLGGETCENTINIFILENAME() { return central_ini; }

std::string program_folder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  return p.substr(0, p.find_last_of('\\') + 1);
}

}  // namespace fw
