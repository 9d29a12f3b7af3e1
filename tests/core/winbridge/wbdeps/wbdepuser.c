/* Imports wbdep.dll, so loading it makes the loader look for that dependency. */
__declspec(dllimport) int wbdep_answer(void);
__declspec(dllexport) int wbdepuser_answer(void) { return wbdep_answer(); }
