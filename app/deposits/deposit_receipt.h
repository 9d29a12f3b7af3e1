#pragma once
// The money receipt of a reservation deposit (IMP_DEP, the receipt side of the deposit window and
// of the deposit browse): "Recibo de Dinero Hotel", printed twice on one page, each copy with its
// head (logo, the hotel's titles, the printing stamp), the deposit's number and date, the guest,
// the amount in words and in figures, the comment, the stay and the signature line.

#include <cstdint>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "platform/win32/windows.h"

namespace deposits {

inline constexpr char kReceiptDocument[] = "Recibo de Dinero Hotel";
inline constexpr char kReceiptAmountPicture[] = "***,***,999.99";

class IMP_DEP {
 public:
  explicit IMP_DEP(HWND parent = nullptr) : oParent(parent) {}

  // Prints the receipt of the ENC_HLIB record `row` after the printer dialog; the tables are
  // the caller's, open (ENC_HLIB, DET_HLIB, CON_HLIB, MONEDAS, NEGOCIOS). Whether it printed.
  bool PRINT_ACCION(const std::string& company, const TableRef& oEncHlib, const TableRef& oDetHlib,
                    const TableRef& oConHlib, const TableRef& oMonedas, const TableRef& oNegocios,
                    std::uint32_t row);
  // The receipts of the records, one print run each, in the order given (the browse's marks).
  int print_receipts(const std::string& company, const std::vector<std::uint32_t>& rows);

 private:
  HWND oParent;
};

}  // namespace deposits
