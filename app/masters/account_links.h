#pragma once
// Account links ("liga contable": a ledger account, its side and its split over cost centres):
// the link of a module created with its code from the company's link series (F_INV.SER_LIGAS),
// the header (LIGAS) and a share row (DET_LIGA) for every cost centre of the company written in
// one transaction; and "Edición de Liga Contable" (E_LIGA), where the supplier form creates its
// inventory-cost links.

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/windows.h"

namespace masters {

// One cost centre of an analysis code with the share typed for it.
struct LinkShare {
  std::string analysis;  // C_ANALIZA
  std::string centre;    // CODIGO
  std::string descrip;
  double percent = 0;
};

struct NewLink {
  std::string descrip;
  std::string cuenta;   // the ledger account
  std::string picture;  // FORMATO_CC
  bool debit = true;    // TIPO 1, else 0
  std::string module;   // MODULO ("01" the inventory costs)
  std::vector<LinkShare> shares;
};

// Every cost centre of every analysis code of the company, each with a share of 0, in the
// order of the analysis codes and then of CENTROS.
std::vector<LinkShare> company_centres(const std::string& company);
// The company's analysis codes: code and description.
std::vector<std::pair<std::string, std::string>> analysis_codes(const std::string& company);

// "&Aceptar": takes the next number of the link series; when the company has a link with it,
// "Este Código de Liga ya existe..." and nothing is saved (the number stays used). Else the
// link and a share row for each of `shares` (0 included), and the link's rows of centres that
// CENTROS no longer has are deleted: all in one transaction. The new code, nothing when refused
// or undone.
std::optional<std::string> SAVE_LIGA(const std::string& company, const NewLink& link);

// The message the editor sends its parent with the new code, wParam 1.
inline constexpr UINT kLinkCreated = 1054;

// "Edición de Liga Contable" over `parent` (disabled while it is open) for a new link of the
// module; the code of the link it saved, nothing when cancelled. The parent receives
// kLinkCreated on a save.
std::optional<std::string> E_LIGA(HWND parent, const std::string& company, const std::string& module);

}  // namespace masters
