/* A program that leaves proof of which copy of it ran: writes its own path into the file named
   by its last argument (through a temporary name, so a reader never sees half of it). */
#include <stdio.h>
#include <string.h>
#include "platform/win32/windows.h"

int main(int argc, char** argv) {
  char self[MAX_PATH];
  char part[MAX_PATH + 8];
  DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
  FILE* out;
  if (argc < 2 || n == 0 || n >= MAX_PATH || strlen(argv[argc - 1]) >= MAX_PATH) return 1;
  snprintf(part, sizeof part, "%s.part", argv[argc - 1]);
  out = fopen(part, "wb");
  if (!out) return 1;
  fwrite(self, 1, n, out);
  fclose(out);
  return MoveFileA(part, argv[argc - 1]) ? 0 : 1;
}
