/* Functions with known stack use, called through CALLDLL by the tests. */
#include <string.h>

#define EXPORT __declspec(dllexport)

/* The order of the digits shows the order in which the arguments arrived. */
EXPORT int __stdcall digits_std(int first, int second) { return first * 10 + second; }
EXPORT int __cdecl digits_c(int first, int second) { return first * 10 + second; }

EXPORT int __stdcall put_seven(long* slot) {
  int before = (int)*slot;
  *slot = 7;
  return before;
}

EXPORT int __stdcall put_minus_one(long* slot) {
  *slot = -1;
  return -1;
}

EXPORT double __stdcall scale_std(double x, int factor) { return x * factor; }
EXPORT double __cdecl half_c(int word, double x) { return word + x / 2; }

EXPORT int __stdcall is_true(int flag) { return flag == 1 ? 5 : 6; }

static char echoed[64];
EXPORT const char* __cdecl echo_c(const char* text) {
  strcpy(echoed, "<");
  strncat(echoed, text, sizeof echoed - 3);
  strcat(echoed, ">");
  return echoed;
}

/* Reads a 16-bit argument from its 4-byte slot, then the slot after it. */
EXPORT int __stdcall word_then_int(short word, int next) { return word * 1000 + next; }

/* More arguments than the registers of the x64 convention take, integers and doubles mixed:
   each digit shows where its argument arrived. */
EXPORT double __cdecl six_mixed(int a, double b, int c, double d, int e, double f) {
  return a + b * 10 + c * 100 + d * 1000 + e * 10000 + f * 100000;
}

/* Doubles through a variable argument list (on x64 they travel in the integer registers too). */
#include <stdarg.h>
EXPORT double __cdecl sum_doubles(int count, ...) {
  va_list list;
  double sum = 0;
  va_start(list, count);
  for (int i = 0; i < count; ++i) sum += va_arg(list, double);
  va_end(list);
  return sum;
}

/* A pointer-wide value back as it came. */
EXPORT void* __stdcall same_pointer(void* p) { return p; }

/* Six arguments, for calls described with fewer. */
EXPORT int __stdcall six_ints(int a, int b, int c, int d, int e, int f) {
  return a + b + c + d + e + f;
}
