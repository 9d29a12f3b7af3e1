/*
 * Formats and checks short texts: accounts, identity numbers, card numbers, captions and capitals.
 * The functions keep no state of their own; P_TRADUCT and TRANS_CUENTA read the session's values,
 * and IS_VAL_CED reads the table row it is given. The two functions in the data namespace that
 * take plain values do the work for IS_VAL_CED and TRANS_CUENTA, which only fetch the settings.
 */
#include "core/data/text_helpers.h"

#include <algorithm>
#include <cctype>

#include "core/data/company.h"
#include "core/data/session.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace data {

std::string account_text(std::string_view account, std::string_view picture, char fill) {
  const std::string laid_out =
      xb::transform(xb::Value(xb::alltrim(account) + xb::space(15)), picture);
  return xb::strtran(laid_out, " ", std::string(1, fill));
}

// The length is tested after trimming, and a minimum of zero still refuses a blank number.
// Separators are not skipped: "12-345" fails on its hyphen.
bool valid_identity(std::string_view number, int min_length) {
  const std::string text = xb::upper(xb::alltrim(number));
  if (text.empty() || int(text.size()) < min_length) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

std::string first_line(std::string_view memo) {
  // Without a line break the search gives npos, and substr then takes the whole memo.
  return std::string(memo.substr(0, memo.find_first_of("\r\n")));
}

}  // namespace data

std::string FILLTO(std::string_view text, int n) { return xb::padr(xb::alltrim(text), n); }

double ROUND5(double n) { return xb::round(n, 2); }

std::string UP_LOW(std::string_view text,
                   const std::vector<std::pair<std::string, std::string>>& substitutions) {
  std::string out(text);
  for (const auto& [from, to] : substitutions) {
    if (!from.empty()) out = xb::strtran(out, from, to);
  }
  constexpr std::string_view kWordStarts = " ,.:;-_()*";
  // Substitutions have already run, so their own capitals are overwritten here too. "JUAN P.LOPEZ"
  // becomes "Juan P.Lopez", while "O'NEIL" becomes "O'neil" because an apostrophe starts no word.
  bool word_start = true;
  for (char& c : out) {
    c = word_start ? xb::to_upper(c) : xb::to_lower(c);
    word_start = kWordStarts.find(c) != std::string_view::npos;
  }
  return out;
}

std::string P_TRADUCT(std::string_view text) {
  std::string out(text);
  for (const auto& [from, to] : XTRADUCT) {
    if (from.empty()) continue;
    out = xb::strtran(out, from, to);
    // The second pass catches captions written in capitals. Later pairs work on the result of
    // earlier ones, so the order of XTRADUCT matters.
    out = xb::strtran(out, xb::upper(from), xb::upper(to));
  }
  return out;
}

bool CREDITCHK(std::string_view number) {
  const std::string digits = xb::alltrim(number);
  if (digits.empty()) return false;
  int sum = 0;
  bool twice = false;  // every second digit from the check digit leftwards counts twice
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it < '0' || *it > '9') return false;
    int d = *it - '0';
    // Subtracting 9 equals adding the two digits of the doubled value. For "59", 9 counts once and
    // 5 doubles to 10, giving 1; the sum is 10 and the number passes.
    if (twice) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

std::string SHOW_CREDITCARD(std::string_view number) {
  constexpr std::size_t kShown = 4;
  std::string text = xb::alltrim(number);
  // The size test keeps the end of the fill from falling before the start. "1234567" becomes
  // "***4567", and four characters or fewer stay readable.
  if (text.size() > kShown) std::fill(text.begin(), text.end() - kShown, '*');
  return text;
}

std::string SHOW_CREDIDCARD(std::string_view number) { return SHOW_CREDITCARD(number); }

bool IS_VAL_CED(std::string_view number, const TableRef& parameters) {
  return data::valid_identity(number, int(parameters->FieldGet("N_CEDULA").number()));
}

std::string TRANS_CUENTA(xb::ObjectRef, std::string_view account) {
  // When no company row is found, the account is laid out with an empty picture and blanks as
  // fill. Only the first character of default_ch is used.
  const auto company = data::read_company(XU_COMP);
  const std::string picture = company ? company->formato : "";
  const std::string fill = company ? company->default_ch : "";
  return data::account_text(account, xb::rtrim(picture), fill.empty() ? ' ' : fill[0]);
}
