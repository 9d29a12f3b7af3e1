#pragma once
// "Impresoras Pre-Definidas en Red": the company's printer codes (table PREDET_P, shared by every
// workstation) and, in this workstation's settings file, section "PREDET_P", which Windows
// printer stands behind each code: the printer itself or patterns that find it, and for
// restaurant order tickets up to three printers with time ranges. Keys begin with the company
// code and the printer code.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/wdiag.h"

namespace shell {

// The Windows printers by their exact names, each once, in the profile's order.
std::vector<std::string> installed_printers();
// Whether the spooler opens the printer of that name.
bool printer_opens(const std::string& name);

// The patterns that find a printer by its name: the first must be there, the others when given.
using PrinterPatterns = std::array<std::string, 3>;

// The printer a combo selects, by its place in `printers`: the one named `stored`, or with the
// pattern search every printer holding the patterns in turn, so that the last of them stays
// (an empty first pattern finds none); none when nothing is selected.
std::optional<std::size_t> chosen_printer(const std::vector<std::string>& printers, const std::string& stored,
                                          bool by_pattern, const PrinterPatterns& patterns);

// The settings-file key of a company's printer code: company and code, trimmed.
std::string printer_key(const std::string& company, const std::string& code);

inline constexpr char kPrinterSection[] = "PREDET_P";
inline constexpr char kWriteFailed[] =
    "Error en Escritura de Datos\rPuede ser que la carpeta WINDOWS no tiene Escritura habilitada";

// Controls of the edit dialog (template "E_PREDET_P"); schedule n (1 to 3) adds n - 1 to the ids of
// schedule 1 (times and patterns go in steps of two and three).
enum PrinterEditControl : int {
  kEditCode = 500, kEditDescription = 501, kEditTicket = 502,
  kEditPrinter = 601, kEditNt = 1001, kEditByPattern = 1002, kEditPattern1 = 503,
  kEditScheduleOn1 = 1003, kEditFrom1 = 506, kEditTo1 = 507, kEditSchedulePrinter1 = 603,
  kEditScheduleByPattern1 = 1006, kEditSchedulePattern11 = 512,
};

class PREDET_P : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  static constexpr int kGrid = 700, kOk = 1;

  // `ini_file`: the workstation's settings file (a bare name lies in the Windows folder).
  PREDET_P(std::string company, std::string ini_file = "KORVANEL.INI")
      : Negocio(std::move(company)), ini_file_(std::move(ini_file)) {}

  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;

  // The "Editar" entries: a new code, the selected one changed, the selected one deleted.
  void ADD_PRINTER();
  void MOD_PRINTER();
  void DEL_PRINTER();
  // Runs the edit dialog for a new code (`adding`) or the selected one; whether it was saved.
  bool EDIT_PREDET_P(bool adding);

  const std::string& ini_file() const { return ini_file_; }
  ui::KX_BROWSE& grid() { return oBrowse0; }

  ui::KX_BROWSE oBrowse0;
  std::string Negocio;
  TableRef PREDET_P_, EDIT_PRI;

 private:
  std::string ini_file_;
  std::optional<ui::WPushButton> ok_;
};

// The window as the menu opens it for the company (a child of the frame); null when not built.
PREDET_P* open_PREDET_P(const std::string& company, const std::string& ini_file = "KORVANEL.INI");

}  // namespace shell
