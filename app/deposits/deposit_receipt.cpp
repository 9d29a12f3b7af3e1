/*
 * Prints deposit receipts, two identical copies to a page. print_receipts opens the shared tables
 * once and calls PRINT_ACCION for each record number, which moves those tables to the records it
 * needs and then prints both copies from them. Within a run the order matters: printer dialog,
 * START_DOC, the four titles, the copies, END_PAGE, RESETPRINT. The titles are stored in the
 * printer object first because the head of each copy reads them back from there.
 */
#include "app/deposits/deposit_receipt.h"

#include "core/data/amount_words.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/session.h"
#include "core/print/head_logo.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace deposits {

namespace {

using data::field_text;

// Column and row positions of a copy, in the printer object's units.
constexpr double kTitleColumn = 14;
constexpr double kStampColumn = 29.5;
constexpr double kBandLeft = 30, kBandRight = 80;
constexpr double kValueColumn = 20;
constexpr double kSignatureColumn = 40;
constexpr double kCopyRule = 32;  // the row of the rule after the first copy
// The width handed to MONEX for the amount in words; the receipt prints the first 140 characters
// of the result, in two pieces.
constexpr int kWordsWidth = 300;
// The company logo's box at the top of each copy, in 160ths of the page.
constexpr double kLogoWidth = 20, kLogoHeight = 17;

// Reads from the record the table stands on at that moment, so the Seek or GoTo must come before
// the call.
std::string trimmed(const TableRef& t, std::string_view field) { return xb::alltrim(field_text(t, field)); }

}  // namespace

// Leaves the caller's ENC_HLIB, MONEDAS and NEGOCIOS on other records than before. False means
// that the printer dialog was not accepted or the document did not start; in both cases nothing of
// the receipt has been printed.
bool IMP_DEP::PRINT_ACCION(const std::string& company, const TableRef& oEncHlib, const TableRef&,
                           const TableRef&, const TableRef& oMonedas, const TableRef& oNegocios,
                           std::uint32_t row) {
  prn::PrinterFunction p(oParent ? GetParent(oParent) : nullptr);
  if (!prn::SETUPPRINTER(p, 1)) return false;
  const std::string key = data::company_key(company);
  data::ScopedTable hotel(USE(nullptr, "F_HOTEL", "F_HOTEL"));
  hotel->Seek(xb::Value(key));
  oNegocios->Seek(xb::Value(key));
  // Must come before the currency search below, which takes MONEDA from this record.
  oEncHlib->GoTo(row);
  // The key is the company followed by a code of two characters, so a code "1" is sought as "1 ".
  // An unknown currency gives an empty symbol and the receipt still prints.
  const std::string simbolo = oMonedas->Seek(xb::Value(key + xb::padr(field_text(oEncHlib, "MONEDA"), 2)))
                                  ? trimmed(oMonedas, "SIMBOLO")
                                  : "";
  if (!p.START_DOC(kReceiptDocument)) return false;
  p._TITLE1("RECIBO DE DINERO");
  p._TITLE2(trimmed(hotel, "FAC_HEAD1"));
  p._TITLE3(trimmed(hotel, "FAC_HEAD2"));
  p._TITLE4(trimmed(hotel, "FAC_HEAD3"));
  const double amount = data::field_number(oEncHlib, "MONTO");
  const std::string words = MONEX(amount, kWordsWidth);
  for (int copy = 0; copy < 2; ++copy) {
    if (copy == 1) {
      // The second copy starts at a fixed row, however long the first one was. The empty text on
      // row 33 moves PRow there, and the head below takes its position from PRow.
      p.SUBRAYA(kCopyRule, 0, p.Chars_per_Line);
      p.PRINTOUT(kCopyRule + 1, 0, xb::Value(""));
    }
    // The head of a copy; the spreadsheet output has its own.
    if (!p.EXCEL()) {
      // Kept because PRow moves with each PRINTOUT while the titles are placed from the top. In
      // the second copy top is 33, so the titles fall on 33, 34.5, 36 and 37.5 and the stamp on
      // 39.
      const double top = p.PRow;
      prn::LOGO_AT_ROW(p, kLogoWidth, kLogoHeight);
      p.LETRABIG();
      p.PRINTOUT(top, kTitleColumn, xb::Value(p.TitleT1));
      p.LETRAN();
      p.PRINTOUT(top + 1.5, kTitleColumn, xb::Value(p.TitleT2));
      p.PRINTOUT(top + 3, kTitleColumn, xb::Value(p.TitleT3));
      p.PRINTOUT(top + 4.5, kTitleColumn, xb::Value(p.TitleT4));
      p.LETRAXP();
      p.PRINTOUT(top + 6, kStampColumn,
                 xb::Value("Fecha/Hora Impresión: " + xb::dtoc(XDATE()) + "  " + XTIME()));
      p.LETRAN();
      p.SUBRAYA(p.PRow + 1, 0, p.Chars_per_Line);
    }
    p.LETRANB();
    p.CUADRO(0, p.PRow + 1, kBandLeft, 3, kBandRight);
    p.PRINTOUT(p.PRow + 1, kBandLeft + 2, xb::Value("RECIBO:"));
    p.PRINTOUT(p.PRow, kBandLeft + 10, xb::Value(trimmed(oEncHlib, "MOVIMIENTO")));
    p.PRINTOUT(p.PRow, 62, xb::Value("FECHA:"));
    p.PRINTOUT(p.PRow, 70, xb::Value(xb::dtoc(oEncHlib->FieldGet("FECHA").date_or(xb::Date()))));
    // Prints nothing visible; it moves PRow two rows down so that the box starts there.
    p.PRINTOUT(p.PRow + 2, 0, xb::Value(""));
    p.CUADRO(0, p.PRow, 0, 1, p.Chars_per_Line);
    p.PRINTOUT(p.PRow + 2, 0, xb::Value("RECIBIMOS DE:"));
    p.PRINTOUT(p.PRow, kValueColumn, xb::Value(trimmed(oEncHlib, "NOMBRE")));
    p.PRINTOUT(p.PRow + 1.5, 0, xb::Value("LA SUMA DE:"));
    // The words in two pieces of 60 and 80 characters, in a font where both fit the line.
    p.LETRAPB();
    // xb::substr counts from 1, so position 61 follows the first 60 characters without a gap.
    // Short amounts leave the second piece empty; no row is then used for it and the lines below
    // move up.
    p.PRINTOUT(p.PRow, kValueColumn, xb::Value(xb::rtrim(xb::left(words, 60))));
    const std::string rest = xb::alltrim(xb::substr(words, 61, 80));
    if (!rest.empty()) p.PRINTOUT(p.PRow + 1, kValueColumn, xb::Value(rest));
    p.LETRANB();
    p.PRINTOUT(p.PRow + 1.5, 0, xb::Value("MONTO:"));
    p.PRINTOUT(p.PRow, kValueColumn, xb::Value(simbolo + xb::transform(xb::Value(amount), kReceiptAmountPicture)));
    p.PRINTOUT(p.PRow + 1.5, 0, xb::Value("POR CONCEPTO DE:"));
    p.PRINTOUT(p.PRow, kValueColumn, xb::Value(trimmed(oEncHlib, "COMENTARIO")));
    p.PRINTOUT(p.PRow + 1.5, 0, xb::Value("INGRESO:"));
    p.PRINTOUT(p.PRow, kValueColumn, xb::Value(xb::dtoc(oEncHlib->FieldGet("ENTRADA").date_or(xb::Date()))));
    p.PRINTOUT(p.PRow, 40, xb::Value("SALIDA:"));
    p.PRINTOUT(p.PRow, 55, xb::Value(xb::dtoc(oEncHlib->FieldGet("SALIDA").date_or(xb::Date()))));
    p.CUADRO(0, p.PRow + 1.5, 0, 1, p.Chars_per_Line);
    p.PRINTOUT(p.PRow + 4, kSignatureColumn, xb::Value(std::string(35, '_')));
    p.PRINTOUT(p.PRow + 1, kSignatureColumn + 9, xb::Value("Firma Autorizada"));
  }
  p.END_PAGE();
  p.RESETPRINT(true);
  return true;
}

// Returns how many receipts printed. A record whose run fails is left out of the count and the
// loop goes on: three records with the second dialog cancelled give 2.
int IMP_DEP::print_receipts(const std::string& company, const std::vector<std::uint32_t>& rows) {
  data::ScopedTable enc(USE(nullptr, "ENC_HLIB", "ENC_HLIB"));
  data::ScopedTable det(USE(nullptr, "DET_HLIB", "DET_HLIB"));
  data::ScopedTable con(USE(nullptr, "CON_HLIB", "CON_HLIB"));
  data::ScopedTable mon(USE(nullptr, "MONEDAS", "MONEDAS"));
  data::ScopedTable neg(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  int printed = 0;
  for (const std::uint32_t r : rows) {
    if (PRINT_ACCION(company, enc, det, con, mon, neg, r)) ++printed;
  }
  return printed;
}

}  // namespace deposits
