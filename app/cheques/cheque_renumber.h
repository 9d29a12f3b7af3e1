#pragma once
// The renumbering of an issued cheque ("Recodificar Cheque") and the export of an account's
// cheque lines to a DBF file ("Exportar..."), without their dialogs.
//
// The renumbering moves the cheque and every row that carries its number (lines, flow and
// ledger splits, analysis splits, its bank-book movement and that movement's lines) in one
// transaction: a failure halfway leaves every row on the old number.

#include <functional>
#include <optional>
#include <string>

#include "app/cheques/cheque_void.h"
#include "platform/xbase/value.h"

namespace cheques {

inline const char* const kNumberInUse = "Consecutivo ya se encuentra definido!";
inline const char* const kBlankNumber = "Digite el nuevo número del cheque";
inline const char* const kRenumberFailed =
    "No se pudo recodificar el cheque.  Por favor vuelva a intentar...";
inline const char* const kNoChequeToExport = "No existe un cheque seleccionado para exportar";
inline const char* const kExportNotWritten = "No se pudo escribir el archivo: ";
inline constexpr char kExportFile[] = "CHEQUES.DBF";
inline constexpr char kExportFolder[] = "C:\\EXPORTA\\";

// Tests: called after the header was rewritten, inside the transaction (a throw fails it).
using RenumberHook = std::function<void()>;

// Gives the cheque the typed number (padded to 15); false after the message that refused it
// (blank, used on the account) or the failure, nothing changed then.
bool RECOD_CHEQ(const ChequeKey& key, const std::string& typed, const RenumberHook& hook = {});

// What the export takes: the account of the cheque the list stands on, the folder typed and the
// dates.
struct ExportRequest {
  std::optional<ChequeKey> current;  // none: no cheque current
  std::string folder = kExportFolder;
  xb::Date from, to;
};

// Writes the folder's CHEQUES.DBF with a row per analysis split (debit or credit not 0) of every
// line of the account's cheques dated from..to; the path written, or nothing after the message.
std::optional<std::string> EXPORTA(const ExportRequest& request);

}  // namespace cheques
