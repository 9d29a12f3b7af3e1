/*
 * Keeps two process-wide file names as plain text; each setter replaces its name, and the getters
 * return copies without touching any file.
 */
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

}  // namespace fw
