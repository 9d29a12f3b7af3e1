#pragma once
// Text functions over code page 1252 bytes. Positions are 1-based as in the runtime.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xb {

// Longest text the functions build (REPLICATE, SPACE, PADR ...); longer throws EG_STROVERFLOW.
inline constexpr std::size_t max_text = 16 * 1024 * 1024;

// PADR(): s cut or filled on the right to n characters.
std::string padr(std::string_view s, long long n, char fill = ' ');
// PADL(): s filled on the left to n characters (cut to its first n when longer).
std::string padl(std::string_view s, long long n, char fill = ' ');
// PADC(): s centred in n characters, the odd fill on the right (cut to its first n).
std::string padc(std::string_view s, long long n, char fill = ' ');
// RTRIM()/TRIM(): without trailing blanks.
std::string rtrim(std::string_view s);
// LTRIM(): without leading blanks, tabs and line breaks.
std::string ltrim(std::string_view s);
// ALLTRIM(): without leading and trailing blanks.
std::string alltrim(std::string_view s);
// SUBSTR(): from start to the end, or count characters from start (negative start counts from
// the end; a count below 1 gives "").
std::string substr(std::string_view s, long long start);
std::string substr(std::string_view s, long long start, long long count);
// LEFT(): the first n characters.
std::string left(std::string_view s, long long n);
// RIGHT(): the last n characters.
std::string right(std::string_view s, long long n);
// AT(): position of the first needle in s, 0 when absent (or the needle is empty).
std::size_t at(std::string_view needle, std::string_view s);
// RAT(): position of the last needle in s, 0 when absent.
std::size_t rat(std::string_view needle, std::string_view s);
// STRTRAN(): replaces occurrences of search from the start-th on, count of them (< 0: all).
std::string strtran(std::string_view s, std::string_view search, std::string_view replacement = {},
                    long long start = 1, long long count = -1);
// STUFF(): deletes del characters at start and inserts insert there.
std::string stuff(std::string_view s, long long start, long long del, std::string_view insert);
// UPPER(): upper case including accented letters and ñ.
std::string upper(std::string_view s);
// LOWER(): lower case including accented letters and Ñ.
std::string lower(std::string_view s);
// Upper or lower case of one character.
char to_upper(char c);
char to_lower(char c);
// REPLICATE(): s repeated n times.
std::string replicate(std::string_view s, long long n);
// SPACE(): n blanks.
std::string space(long long n);
// CHR(): the character of a code (modulo 256).
std::string chr(long long code);
// ASC(): code of the first character, 0 for an empty text.
int asc(std::string_view s);
// ISDIGIT(), ISALPHA(), ISUPPER(), ISLOWER(): tests of the first character (accented letters
// count as letters).
bool is_digit(std::string_view s);
bool is_alpha(std::string_view s);
bool is_upper(std::string_view s);
bool is_lower(std::string_view s);

// The lines of a memo text wrapped at width (hard breaks at CR LF or LF; with word_wrap the
// lines break at the last blank that fits, else at the width), tabs expanded to tab_size.
std::vector<std::string> memo_lines(std::string_view s, int width = 79, int tab_size = 4,
                                    bool word_wrap = true);
// MEMOLINE(): line n (1-based) of the wrapped text padded to width; blanks past the end.
std::string memoline(std::string_view s, int width, int n, int tab_size = 4, bool word_wrap = true);
// MLCOUNT(): number of lines of the wrapped text.
int mlcount(std::string_view s, int width = 79, int tab_size = 4, bool word_wrap = true);

}  // namespace xb
