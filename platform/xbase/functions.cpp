// The runtime's standard functions as the expression compiler calls them.

#include <algorithm>
#include <cmath>

#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace xb {

namespace {

using ArgList = std::span<const Value>;

// The arguments are copied into a vector, so the error keeps its own values after the call's list
// is gone. As this never returns, the helpers below can go straight on to read the argument they
// have just checked.
[[noreturn]] void bad_argument(const char* fn, ArgList args) {
  throw_argument_error(1099, fn, std::vector<Value>(args.begin(), args.end()));
}

// An argument left out and one passed as NIL count the same, so STR(n, NIL, 2) gets a default
// width just as STR(n) does.
bool given(ArgList a, std::size_t i) { return i < a.size() && !a[i].is_nil(); }

const std::string& text_arg(ArgList a, std::size_t i, const char* fn) {
  if (i >= a.size() || !a[i].is_text()) bad_argument(fn, a);
  return a[i].text();
}

double number_arg(ArgList a, std::size_t i, const char* fn) {
  if (i >= a.size() || !a[i].is_number()) bad_argument(fn, a);
  return a[i].number();
}

// A count or position argument, clamped so hostile values cannot overflow.
long long count_arg(ArgList a, std::size_t i, const char* fn) {
  const double n = number_arg(a, i, fn);
  // Converting NaN to an integer is undefined and clamp would not stop it, so it becomes 0 first.
  // Infinities do clamp, and fractions drop towards zero: 2.9 gives 2 and -2.9 gives -2.
  if (std::isnan(n)) return 0;
  return static_cast<long long>(std::clamp(std::trunc(n), -1e15, 1e15));
}

long long count_or(ArgList a, std::size_t i, const char* fn, long long fallback) {
  return given(a, i) ? count_arg(a, i, fn) : fallback;
}

Date date_arg(ArgList a, std::size_t i, const char* fn) {
  if (i >= a.size() || !a[i].is_date()) bad_argument(fn, a);
  return a[i].date();
}

char fill_arg(ArgList a, std::size_t i, const char* fn) {
  if (!given(a, i)) return ' ';
  const std::string& f = text_arg(a, i, fn);
  return f.empty() ? ' ' : f[0];
}

// PADx accept dates as shown in the session format.
std::string pad_source(ArgList a, const char* fn) {
  if (!a.empty() && a[0].is_date()) return dtoc(a[0].date());
  return text_arg(a, 0, fn);
}

// count_arg() allows up to 1e15, which an int cannot hold. The bound here still lies above STR's
// limit of 1024, so a width of 5000000 arrives as 100000 and is refused by str() instead of
// wrapping to some small width.
int small_int(long long n) { return int(std::clamp(n, -100000LL, 100000LL)); }

// Width 0 means no width hint, and decimals 0 keeps the session's decimals out: STR(LEN("abc")) is
// a 3 right-aligned in ten columns.
Value whole(double n) { return Number{n, 0, 0}; }

// Whole numbers whose STR width is fixed (DAY, MONTH: 3; YEAR: 5).
Value sized(double n, int width) { return Number{n, std::int16_t(width), 0}; }

// Each entry gives a name, the least and greatest number of arguments, the result type and the
// body. Bodies that read a[0] without a size check, such as EMPTY and LEN, rely on that least
// number being met before they run.
FunctionTable build_standard() {
  FunctionTable t;
  const auto T = Type::Text, N = Type::Number, L = Type::Logical, D = Type::Date;

  t.add("ABS", 1, 1, N, [](ArgList a) {
    // The argument's width and decimals are kept and only the value changes. The Number after the
    // comma is never reached; it is there to give both arms one type.
    Number n = a[0].is_number() ? a[0].number_info() : (bad_argument("ABS", a), Number{});
    n.value = std::fabs(n.value);
    return Value(n);
  });
  t.add("ALLTRIM", 1, 1, T, [](ArgList a) { return Value(alltrim(text_arg(a, 0, "ALLTRIM"))); });
  t.add("ASC", 1, 1, N, [](ArgList a) { return whole(asc(text_arg(a, 0, "ASC"))); });
  t.add("AT", 2, 2, N, [](ArgList a) {
    return whole(double(at(text_arg(a, 0, "AT"), text_arg(a, 1, "AT"))));
  });
  t.add("CDOW", 1, 1, T, [](ArgList a) { return Value(cdow(date_arg(a, 0, "CDOW"))); });
  t.add("CHR", 1, 1, T, [](ArgList a) { return Value(chr(count_arg(a, 0, "CHR"))); });
  t.add("CMONTH", 1, 1, T, [](ArgList a) { return Value(cmonth(date_arg(a, 0, "CMONTH"))); });
  t.add("CTOD", 1, 1, D, [](ArgList a) { return Value(ctod(text_arg(a, 0, "CTOD"))); });
  t.add("DATE", 0, 0, D, [](ArgList) { return Value(today()); });
  t.add("DAY", 1, 1, N, [](ArgList a) { return sized(day(date_arg(a, 0, "DAY")), 3); });
  t.add("DOW", 1, 1, N, [](ArgList a) { return sized(dow(date_arg(a, 0, "DOW")), 3); });
  t.add("DTOC", 1, 1, T, [](ArgList a) { return Value(dtoc(date_arg(a, 0, "DTOC"))); });
  t.add("DTOS", 1, 1, T, [](ArgList a) { return Value(dtos(date_arg(a, 0, "DTOS"))); });
  t.add("EMPTY", 1, 1, L, [](ArgList a) { return Value(is_empty(a[0])); });
  t.add("INT", 1, 1, N, [](ArgList a) { return whole(int_part(number_arg(a, 0, "INT"))); });
  t.add("ISALPHA", 1, 1, L, [](ArgList a) { return Value(is_alpha(text_arg(a, 0, "ISALPHA"))); });
  t.add("ISDIGIT", 1, 1, L, [](ArgList a) { return Value(is_digit(text_arg(a, 0, "ISDIGIT"))); });
  t.add("ISLOWER", 1, 1, L, [](ArgList a) { return Value(is_lower(text_arg(a, 0, "ISLOWER"))); });
  t.add("ISUPPER", 1, 1, L, [](ArgList a) { return Value(is_upper(text_arg(a, 0, "ISUPPER"))); });
  t.add("LEFT", 2, 2, T, [](ArgList a) {
    return Value(left(text_arg(a, 0, "LEFT"), count_arg(a, 1, "LEFT")));
  });
  t.add("LEN", 1, 1, N, [](ArgList a) { return whole(double(len(a[0]))); });
  t.add("LOWER", 1, 1, T, [](ArgList a) { return Value(lower(text_arg(a, 0, "LOWER"))); });
  t.add("LTRIM", 1, 1, T, [](ArgList a) { return Value(ltrim(text_arg(a, 0, "LTRIM"))); });
  // There is no fixed result type, since two dates give a date and two numbers a number. A tie
  // returns the first argument, with its own width and decimals.
  t.add("MAX", 2, 2, std::nullopt, [](ArgList a) {
    if (a[0].type() != a[1].type() || !(a[0].is_number() || a[0].is_date()))
      bad_argument("MAX", a);
    return compare(a[0], a[1], 1093, "MAX") >= 0 ? a[0] : a[1];
  });
  t.add("MIN", 2, 2, std::nullopt, [](ArgList a) {
    if (a[0].type() != a[1].type() || !(a[0].is_number() || a[0].is_date()))
      bad_argument("MIN", a);
    return compare(a[0], a[1], 1092, "MIN") <= 0 ? a[0] : a[1];
  });
  t.add("MEMOLINE", 1, 5, T, [](ArgList a) {
    return Value(memoline(text_arg(a, 0, "MEMOLINE"), small_int(count_or(a, 1, "MEMOLINE", 79)),
                          small_int(count_or(a, 2, "MEMOLINE", 1)),
                          small_int(count_or(a, 3, "MEMOLINE", 4)),
                          given(a, 4) ? a[4].logical() : true));
  });
  // The fallbacks 79, 4 and true are those of MEMOLINE. They must stay equal, or lines counted
  // here would break at other places than the lines MEMOLINE fetches.
  t.add("MLCOUNT", 1, 4, N, [](ArgList a) {
    return whole(mlcount(text_arg(a, 0, "MLCOUNT"), small_int(count_or(a, 1, "MLCOUNT", 79)),
                         small_int(count_or(a, 2, "MLCOUNT", 4)),
                         given(a, 3) ? a[3].logical() : true));
  });
  // The result takes the sign of the divisor: for -7 and 3, fmod gives -1 and mod() adds 3, giving
  // 2. A divisor of 0 throws EG_ZERODIV.
  t.add("MOD", 2, 2, N, [](ArgList a) {
    return Value(mod(number_arg(a, 0, "MOD"), number_arg(a, 1, "MOD")));
  });
  t.add("MONTH", 1, 1, N, [](ArgList a) { return sized(month(date_arg(a, 0, "MONTH")), 3); });
  t.add("PADC", 2, 3, T, [](ArgList a) {
    return Value(padc(pad_source(a, "PADC"), count_arg(a, 1, "PADC"), fill_arg(a, 2, "PADC")));
  });
  t.add("PADL", 2, 3, T, [](ArgList a) {
    return Value(padl(pad_source(a, "PADL"), count_arg(a, 1, "PADL"), fill_arg(a, 2, "PADL")));
  });
  t.add("PADR", 2, 3, T, [](ArgList a) {
    return Value(padr(pad_source(a, "PADR"), count_arg(a, 1, "PADR"), fill_arg(a, 2, "PADR")));
  });
  t.add("RAT", 2, 2, N, [](ArgList a) {
    return whole(double(rat(text_arg(a, 0, "RAT"), text_arg(a, 1, "RAT"))));
  });
  t.add("REPLICATE", 2, 2, T, [](ArgList a) {
    return Value(replicate(text_arg(a, 0, "REPLICATE"), count_arg(a, 1, "REPLICATE")));
  });
  t.add("RIGHT", 2, 2, T, [](ArgList a) {
    return Value(right(text_arg(a, 0, "RIGHT"), count_arg(a, 1, "RIGHT")));
  });
  t.add("ROUND", 2, 2, N, [](ArgList a) {
    // d may be negative, which rounds to tens or hundreds, but the decimals hint is held at 0 or
    // more: ROUND(1234, -2) is 1200 with a hint of 0.
    const int d = small_int(count_arg(a, 1, "ROUND"));
    return Value(Number{round(number_arg(a, 0, "ROUND"), d), 0,
                        std::int16_t(std::clamp(d, 0, 15))});
  });
  t.add("RTRIM", 1, 1, T, [](ArgList a) { return Value(rtrim(text_arg(a, 0, "RTRIM"))); });
  t.add("SECONDS", 0, 0, N, [](ArgList) { return Value(Number{seconds(), 0, 2}); });
  t.add("SPACE", 1, 1, T, [](ArgList a) { return Value(space(count_arg(a, 0, "SPACE"))); });
  // The qualifier is needed: the std::string argument would also bring std::stod into the lookup,
  // and that one returns a double.
  t.add("STOD", 1, 1, D, [](ArgList a) { return Value(xb::stod(text_arg(a, 0, "STOD"))); });
  t.add("STR", 1, 3, T, [](ArgList a) {
    if (!a[0].is_number()) bad_argument("STR", a);
    // -1 makes str() pick the default. With a width but no decimals the number is rounded to a
    // whole: STR(3.7, 4) gives three blanks and a 4.
    return Value(str(a[0], small_int(count_or(a, 1, "STR", -1)),
                     small_int(count_or(a, 2, "STR", -1))));
  });
  t.add("STRTRAN", 2, 5, T, [](ArgList a) {
    return Value(strtran(text_arg(a, 0, "STRTRAN"), text_arg(a, 1, "STRTRAN"),
                         given(a, 2) ? std::string_view(text_arg(a, 2, "STRTRAN"))
                                     : std::string_view(),
                         count_or(a, 3, "STRTRAN", 1), count_or(a, 4, "STRTRAN", -1)));
  });
  t.add("STRZERO", 1, 3, T, [](ArgList a) {
    if (!a[0].is_number()) bad_argument("STRZERO", a);
    // The sign moves ahead of the zeros: STRZERO(-5, 4) goes from two blanks and -5 to -005.
    return Value(strzero(a[0], small_int(count_or(a, 1, "STRZERO", -1)),
                         small_int(count_or(a, 2, "STRZERO", -1))));
  });
  t.add("STUFF", 4, 4, T, [](ArgList a) {
    return Value(stuff(text_arg(a, 0, "STUFF"), count_arg(a, 1, "STUFF"),
                       count_arg(a, 2, "STUFF"), text_arg(a, 3, "STUFF")));
  });
  t.add("SUBSTR", 2, 3, T, [](ArgList a) {
    const std::string_view text = text_arg(a, 0, "SUBSTR");
    const long long start = count_arg(a, 1, "SUBSTR");
    return Value(given(a, 2) ? substr(text, start, count_arg(a, 2, "SUBSTR")) : substr(text, start));
  });
  t.add("TIME", 0, 0, T, [](ArgList) { return Value(time_of_day()); });
  t.add("TRANSFORM", 2, 2, T, [](ArgList a) {
    return Value(transform(a[0], text_arg(a, 1, "TRANSFORM")));
  });
  t.add("TRIM", 1, 1, T, [](ArgList a) { return Value(rtrim(text_arg(a, 0, "TRIM"))); });
  t.add("UPPER", 1, 1, T, [](ArgList a) { return Value(upper(text_arg(a, 0, "UPPER"))); });
  // val() sets its own hints from the digits read, so they are not replaced here: VAL("12.50") has
  // width 6 and 2 decimals.
  t.add("VAL", 1, 1, N, [](ArgList a) { return val(text_arg(a, 0, "VAL")); });
  t.add("VALTYPE", 1, 1, T, [](ArgList a) { return Value(std::string(1, a[0].valtype())); });
  t.add("YEAR", 1, 1, N, [](ArgList a) { return sized(year(date_arg(a, 0, "YEAR")), 5); });
  return t;
}

}  // namespace

const FunctionTable& FunctionTable::standard() {
  // Built on the first call and shared from then on; C++ runs this initialization once even when
  // threads race for it.
  static const FunctionTable table = build_standard();
  return table;
}

}  // namespace xb
