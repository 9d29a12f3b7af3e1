#pragma once
// The void of an issued cheque, without its window: the request's checks (already void, tied to
// a payables payment, the void date against the module's active month, the closed accounting
// period) and the void itself (ANULAR): the void mark and the legend on the cheque, the refund
// to the account's balance and the reversing bank-book movement with its journal entry "04",
// written in one transaction. The void mark is read again under the cheque's lock inside that
// transaction, so that two workstations voiding one cheque refund it once.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/data/messages.h"
#include "core/data/tables.h"
#include "platform/xbase/value.h"

namespace cheques {

// The cheque a void works on.
struct ChequeKey {
  std::string banco, cuenta, cheque;
};

inline const char* const kAlreadyVoid = "Este cheque ya se encuentra anulado!";
inline const char* const kVoidedElsewhere = "El cheque no se puede anular.\r\nYa otro usuario lo anulo";
inline const char* const kVoidFailed =
    "No se pudo procesar la anulación.  Por favor vuelva a intentar...";
inline const char* const kPayablesCheque =
    "El cheque que va a anular esta asociado a algún abono de cuenta por pagar.\r\nSe recomienda "
    "anular el abono en el módulo de cuentas por pagar.\r\nDebe anular el Abono en CxP.";
inline const char* const kPeriodClosed = "El módulo contable ya se encuentra cerrado para este mes...";
inline const char* const kVoidLegend = "[CHEQUE NULO] ";

// Points inside the void's transaction at which tests interrupt it.
// Begun: the transaction is open and the cheque not locked yet (another workstation may void it
// now).
enum class VoidStep { Begun, ChequeMarked, MovementWritten };

// The void date of a request, against the module's active month (MES, ANHO of F_CHEQUE): today
// inside it, else the last day of the active month.
xb::Date proposed_void_date(xb::Date today, int active_month, int active_year);

class ChequeVoid {
 public:
  // An OK/Cancel question; true for OK. Without one every question is answered Cancel.
  using Ask = std::function<bool(const data::Message&)>;
  // Opens the tables of the session's company (XU_COMP) and keeps them for its life.
  explicit ChequeVoid(Ask ask = {});
  ~ChequeVoid();
  ChequeVoid(const ChequeVoid&) = delete;
  ChequeVoid& operator=(const ChequeVoid&) = delete;

  // The checks of a void request on `today`: the void date, or nothing after the message that
  // refused it (or the question answered Cancel).
  std::optional<xb::Date> REQUEST(const ChequeKey& key, xb::Date today);
  // Voids the cheque on `fecha`; false after the message that stopped it (nothing written).
  bool ANULAR(const ChequeKey& key, xb::Date fecha);

  // Tests: called at each step of the void inside its transaction (a throw there fails it).
  void set_step_hook(std::function<void(VoidStep)> hook) { step_hook_ = std::move(hook); }

 private:
  struct Tables;
  bool seek(const ChequeKey& key);
  // The reversing movement and its journal entry (TRANSACCION of the void window).
  void TRANSACCION(const ChequeKey& key, xb::Date fecha);
  void step(VoidStep s) {
    if (step_hook_) step_hook_(s);
  }

  Ask ask_;
  std::unique_ptr<Tables> t_;
  std::function<void(VoidStep)> step_hook_;
};

}  // namespace cheques
