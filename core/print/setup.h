// The printer choice before a run: the modal dialog "Impresoras" (print, preview, spreadsheet)
// and its two variants for printing from the preview.
#pragma once

#include <optional>
#include <string>

#include "core/print/printer.h"

namespace prn {

// What the user chose.
struct PrinterChoice {
  std::string printer;      // the selected entry
  std::string destination;  // "PRINTER" or "META"
  bool spreadsheet = false;
  bool mail = false;
  std::string pages;        // SETUPPPV2: the page list, "" for all pages
};

// List kind 1 lists every printer, 2 the local ones only (the first preselected). Each answers
// nothing when cancelled, and otherwise sets the printer object's selection, destination and
// copies, and XGRAYED from "Cuadros Grises".
std::optional<PrinterChoice> SETUPPRINTER(PrinterFunction& oPrinter, int nListKind = 1,
                                          bool lSpreadsheet = false);
// The same without preview and spreadsheet ("psetgenPrv").
std::optional<PrinterChoice> SETUPPPRV(PrinterFunction& oPrinter, int nListKind = 1);
// With "Todas"/"Seleccionar" and a page list that starts as cPages ("setgenPv2").
std::optional<PrinterChoice> SETUPPPV2(PrinterFunction& oPrinter, int nListKind, const std::string& cPages);

}  // namespace prn
