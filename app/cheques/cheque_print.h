#pragma once
// The print runs of an issued cheque: the cheque on its account's pre-printed form (every
// element in the box the account's layout stores, scaled by 1.4) and the voucher "Comprobante
// de Cheque". Printing comes after a posting and never undoes it: a cheque that cannot be
// printed stays issued.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/windows.h"

namespace cheques {

// The scale from the designer's pixels to the units of the printed form.
inline constexpr double kFormScale = 1.4;

inline constexpr char kBadPrinter[] = "Impresora Predeterminda mal definida...";

// What xPRINT_CHEQ and P_CHEQ take besides the cheque.
struct ChequePrintOptions {
  bool check_only = false;                // only verify the account's printer
  bool progress = true;                   // the progress window while printing
  std::string ini_file = "KORVANEL.INI";  // this workstation's settings (a bare name lies in the Windows folder)
  HWND owner = nullptr;                   // owner of the progress window
};

// Chooses the account's printer (code PREDET_P of the account, mapped in the settings file's
// section "PREDET_P") and prints the cheque there; code "LC" leaves the choice to the printer
// object. An unmapped code says kBadPrinter and prints nothing. Whether the cheque was sent
// (true also when the account never prints cheques); with check_only, whether the printer is
// valid.
bool xPRINT_CHEQ(const std::string& company, const std::string& bank, const std::string& account,
                 const std::string& cheque, const ChequePrintOptions& options = {});

// Prints one cheque of ENC_CHEQ on the printer named (empty: the printer object's own choice);
// `paper_switch` "0" asks for the account's own paper size.
void P_CHEQ(const std::string& company, const std::string& bank, const std::string& account,
            const std::string& cheque, const std::string& printer, const std::string& paper_switch,
            bool progress = true, HWND owner = nullptr);

// Prints the voucher of each listed ENC_CHEQ record in one run, after the printer dialog; a
// cancelled dialog prints nothing.
class COMP_CHEQ {
 public:
  COMP_CHEQ(HWND oParent, std::string company, std::vector<std::uint32_t> records);
  // Whether the run was printed.
  bool printed() const { return printed_; }

 private:
  HWND oParent;
  std::string Negocio;
  bool printed_ = false;
};

}  // namespace cheques
