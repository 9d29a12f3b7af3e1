// Entry of BANCOS.EXE.
#include "app/shell/main/module_windows.h"
#include "app/shell/startup.h"
#include "platform/win32/windows.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Libraries loaded from here on never come from the current folder.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  bancos::wire_module_windows();
  return shell::MAIN();
}
