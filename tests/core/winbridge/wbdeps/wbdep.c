/* A library that another test library imports: where the loader finds it is what is tested. */
__declspec(dllexport) int wbdep_answer(void) { return 42; }
