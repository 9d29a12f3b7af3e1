#pragma once
// The layout the vouchers of cheques and of bank-book movements share: the labelled rows of the
// heading, a memo printed under itself, the column titles of the counterpart lines and the rule
// that closes the heading.

#include <string>

namespace prn {
class PrinterFunction;
}

namespace bankbook {

inline constexpr double kVoucherDebitColumn = 66, kVoucherCreditColumn = 81, kVoucherRuleWidth = 96;
inline constexpr double kVoucherLineDescriptionColumn = 16;

// A row of the heading: the label bold at column 0, ": " + the value at column 14.
void voucher_row(prn::PrinterFunction& p, const std::string& label, const std::string& value);
// A text of several lines at `column`, broken to `width`: the first piece on the current row
// when `first_on_row`, every other one on a row of its own.
void voucher_memo(prn::PrinterFunction& p, const std::string& text, double column, int width, bool first_on_row);
// The row "Descripción" with the description under itself at column 17.
void voucher_description(prn::PrinterFunction& p, const std::string& text);
// The end of the heading: the column titles of the counterpart lines when the account keeps
// accounting detail, then the rule.
void voucher_line_titles(prn::PrinterFunction& p, bool detail);

}  // namespace bankbook
