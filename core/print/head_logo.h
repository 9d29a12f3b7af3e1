#pragma once
// The company logo of the report heads: the picture of the program's "BMP\" folder that the
// standard head draws, also drawn by heads of a report's own (a receipt printing two copies on a
// page puts one at the top of each).

#include <string>

#include "core/print/printer.h"

namespace prn {

// The logo file of the heads: the second logo on a display of few colours when the company has
// one, else its logo; "" when it has none.
std::string company_logo_file();

// The picture file stretched into a box of nWidth x nHeight 160ths of the page whose top is the
// current row, at the left edge; nothing in spreadsheet mode or when the file is missing.
void PICTURE_AT_ROW(PrinterFunction& p, const std::string& cFile, double nWidth, double nHeight);
// The logo stretched into a box of nWidth x nHeight 160ths of the page whose top is the current
// row; nothing in spreadsheet mode or without a logo file.
void LOGO_AT_ROW(PrinterFunction& p, double nWidth, double nHeight);

}  // namespace prn
