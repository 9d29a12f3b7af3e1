#pragma once
// Small text and number helpers of the windows: padding, money rounding, word capitals, card
// numbers, identity numbers and account numbers under the company's picture.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data/tables.h"
#include "platform/xbase/value.h"

namespace data {

// The account laid out under a picture: the trimmed account and 15 blanks under the picture
// (TRANSFORM), every blank of the result then replaced by the fill character.
std::string account_text(std::string_view account, std::string_view picture, char fill);

// Whether an identity number passes: not blank, at least min_length characters (trimmed), only
// letters A-Z and digits (compared upper case).
bool valid_identity(std::string_view number, int min_length);

// The first line of a memo: the text up to its first carriage return or line feed.
std::string first_line(std::string_view memo);

}  // namespace data

// The trimmed text padded with blanks or cut to n characters.
std::string FILLTO(std::string_view text, int n);

// n rounded to 2 decimals as the runtime's ROUND does: decimal halves away from zero, also
// those a double holds just below the half (2.675 gives 2.68).
double ROUND5(double n);

// Applies each {from, to} in order, then writes every word with a capital first letter and the
// rest in lower case; a word begins the text and follows a blank or one of , . : ; - _ ( ) *.
std::string UP_LOW(std::string_view text,
                   const std::vector<std::pair<std::string, std::string>>& substitutions = {});

// The session's caption substitutions (XTRADUCT) applied to a text: for each pair in order,
// every occurrence of the first string becomes the second, then every occurrence of the first
// upper-cased becomes the second upper-cased. A pair with an empty first string changes nothing.
std::string P_TRADUCT(std::string_view text);

// The Luhn check of a card number (the trimmed text): true when its check digit is right. A
// text that is empty or holds anything but digits is no card number.
bool CREDITCHK(std::string_view number);

// A card number for the screen and paper: the trimmed number with every character but the last
// four replaced by "*", whatever its length.
std::string SHOW_CREDITCARD(std::string_view number);
std::string SHOW_CREDIDCARD(std::string_view number);

// An identity number checked against the parameter table's minimum length N_CEDULA (the
// table's current row).
bool IS_VAL_CED(std::string_view number, const TableRef& parameters);

// An account number for display under the session company's picture NEGOCIOS.FORMATO, blanks
// shown as NEGOCIOS.DEFAULT_CH (left blank when that is blank).
std::string TRANS_CUENTA(xb::ObjectRef owner, std::string_view account);
