// The one way into <windows.h> for every file of the tree, from the table engine's Win32 side up
// to the program and its tests. The build defines WIN32_LEAN_AND_MEAN, NOMINMAX and STRICT; they
// are set here too for the programs and resource scripts built without those definitions.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef STRICT
#define STRICT
#endif
#include <windows.h>

// The bridge's EM_GETSEL(hEdit) function (core/winbridge/window.h) takes this name; the
// message itself is 176 (0xB0).
#undef EM_GETSEL

// Printer-escape numbers of 16-bit Windows that share names with the bridge's print-job and
// text functions (core/winbridge/drawing.h); nothing here uses the escapes.
#undef STARTDOC
#undef ENDDOC
#undef ABORTDOC
#undef EXTTEXTOUT
