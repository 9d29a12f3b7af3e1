/*
 * Prints the label, text and column-title parts of a voucher, each placed relative to the
 * printer's current row so that calls in sequence continue down the page.
 */
#include "app/bankbook/voucher_layout.h"

#include "core/print/printer.h"

namespace bankbook {

namespace {
constexpr double kValueColumn = 14, kDescriptionColumn = 17;
constexpr int kDescriptionWidth = 64;
}  // namespace

void voucher_row(prn::PrinterFunction& p, const std::string& label, const std::string& value) {
  p.LETRAPB();
  p.PRINTOUT(p.PRow + 1, 0, xb::Value(label));
  p.LETRAP();
  p.PRINTOUT(p.PRow, kValueColumn, xb::Value(": " + value));
}

// Only the first piece can share the current row; the others each take a new one.
void voucher_memo(prn::PrinterFunction& p, const std::string& text, double column, int width, bool first_on_row) {
  for (const std::string& piece : prn::text_pieces(p, text, width)) {
    p.PRINTOUT(first_on_row ? p.PRow : p.PRow + 1, column, xb::Value(piece));
    first_on_row = false;
  }
}

// The empty value prints just the label and colon, and the text then starts on that same row, to
// the right of the colon.
void voucher_description(prn::PrinterFunction& p, const std::string& text) {
  voucher_row(p, "Descripción", "");
  voucher_memo(p, text, kDescriptionColumn, kDescriptionWidth, true);
}

void voucher_line_titles(prn::PrinterFunction& p, bool detail) {
  p.LETRAP();
  if (detail) {
    p.PRINTOUT(p.PRow + 1, 0, xb::Value(""));
    p.LETRAPB();
    p.PRINTOUT(p.PRow + 1, 0, xb::Value("Cuenta"));
    p.PRINTOUT(p.PRow, kVoucherLineDescriptionColumn, xb::Value("Descripción:"));
    p.PRINTOUT(p.PRow, kVoucherDebitColumn, xb::Value("        Débito"), "", prn::Align::Right);
    p.PRINTOUT(p.PRow, kVoucherCreditColumn, xb::Value("       Crédito"), "", prn::Align::Right);
    p.LETRAP();
  }
  // Without detail the rule goes on the row where printing already stands.
  p.SUBRAYA(p.PRow, 0, kVoucherRuleWidth);
}

}  // namespace bankbook
