// Entry of BANCOS.EXE.
#include "app/shell/startup.h"
#include "platform/win32/windows.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Libraries loaded from here on never come from the current folder.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  return shell::MAIN();
}
