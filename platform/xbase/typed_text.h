#pragma once
// A typed text read back as a value of a field's kind: the inverse of laying a value out under
// its picture. Every place that stores or compares what a user typed (cell edits, searches)
// reads it here, so that one text means one value wherever it is typed.
//
// - Numbers: blanks around the text are dropped; an optional "-" or "+" comes first; the
//   picture's thousands separator ("," or, with "@E", ".") may stand between the digits of the
//   integer part; its decimal separator ("." or, with "@E", ",") once. An empty text is 0.
//   Anything else ("12abc", a second point, a separator among the decimals) is no number.
// - Dates: the session's date format; blanks and separators alone are the empty date.
// - Logicals: "T", "W", "J", "Y" (any case, also between dots: ".T.") are true, "F" and "N"
//   false, an empty text false; any other text is no logical.
// - Texts: as they are.

#include <optional>
#include <string_view>

#include "platform/xbase/value.h"

namespace xb {

// The number of a typed text under `picture`; none when the text is no number.
std::optional<double> number_from_text(std::string_view text, std::string_view picture = "");

// The logical of a typed text; none when it is no logical.
std::optional<bool> logical_from_text(std::string_view text);

// The value of kind `type` (Number, Date, Logical or Text; others are taken as Text) that the
// typed text stands for; none when the text is no value of that kind.
std::optional<Value> value_from_text(std::string_view text, Type type, std::string_view picture = "");

}  // namespace xb
