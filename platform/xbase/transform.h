#pragma once
// Picture formatting (TRANSFORM) of numbers, texts, dates and logicals.

#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace xb {

// A picture taken apart: the function codes after "@" and the template after the blank.
struct PictureParts {
  bool blank_zero = false;       // @Z: zero shows as blanks
  bool upper = false;            // @!: letters in upper case
  bool european = false;         // @E: "." and "," exchanged; dates day/month/year
  bool insert_literals = false;  // @R: template literals are inserted, not overwritten
  bool left_justify = false;     // @B: numbers left-justified
  bool parentheses = false;      // @(: negative numbers in parentheses
  bool debit = false;            // @X: " DB" after negative numbers
  bool credit = false;           // @C: " CR" after positive numbers
  bool clear_on_key = false;     // @K: the first typed key replaces the whole value (editing)
  std::string template_text;     // what follows the function codes
};

// Splits a picture into its function codes and template.
PictureParts split_picture(std::string_view picture);

// True for the template characters that stand for a character of the value.
bool is_template_char(char c);

// TRANSFORM(): the value laid out under a picture: optional function codes after "@" ("@Z",
// "@!", "@E", "@R", "@B", "@(", "@X", "@C"), a blank, then a template of "9", "#", "X", "!",
// "A", "N", "L", "Y", ",", "." and literals. A number too wide for its template shows asterisks.
std::string transform(const Value& v, std::string_view picture);

}  // namespace xb
