#pragma once
// The void of a reservation deposit, without its windows: the browse's checks of a void request
// (already void, a guest in house, the open box and the station's right), the void window's
// checks of the void date (accounting period, the module's active month and year, not before
// the deposit) and of the deposit's room lines, and the void itself: the reversing bank-book
// movement through the bank book's movement writer (every later running balance stays right) or
// the reversing journal entry, the void mark and the removal of the deposit's applications, all
// in one transaction. The mark is read again under the deposit's lock inside that transaction,
// so that two workstations voiding one deposit reverse it once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/data/tables.h"
#include "platform/xbase/value.h"

namespace deposits {

inline const char* const kNoDepositToVoid = "Falta seleccionar el movimiento que desea anular";
inline const char* const kDepositAlreadyVoid = "No se puede anular un movimiento ya anulado";
inline const char* const kGuestInHouse =
    "No se puede anular un movimiento, pues se encuentra asociado a un huesped in-house\r\nCod. de "
    "Habitación:";
inline const char* const kVoidBeforeDeposit =
    "La Fecha de Anulación debe ser superior a la Fecha de Creación del Movimiento";
inline const char* const kDepositVoidFailed =
    "No se pudo procesar la anulación.  Por favor vuelva a intentar...";

// Points inside the void's transaction at which tests interrupt it.
enum class DepositVoidStep { Reversed, Marked };

class DepositVoid {
 public:
  // Opens the tables of the session's company (XU_COMP) and keeps them for its life;
  // `ini_file` holds the station rights (KORVANEL.INI).
  explicit DepositVoid(std::string ini_file = "KORVANEL.INI");
  ~DepositVoid();
  DepositVoid(const DepositVoid&) = delete;
  DepositVoid& operator=(const DepositVoid&) = delete;

  // The browse's checks before the void window opens, for the ENC_HLIB record (0: none
  // chosen); false after the message that refused it.
  bool REQUEST(std::uint32_t record);
  // Voids the deposit on `fecha` with the cashier `hecho_por`; false after the message that
  // stopped it (nothing written).
  bool ANULAR(std::uint32_t record, xb::Date fecha, const std::string& hecho_por);

  // Tests: called at each step of the void inside its transaction (a throw there fails it).
  void set_step_hook(std::function<void(DepositVoidStep)> hook) { step_hook_ = std::move(hook); }

 private:
  struct Tables;
  bool checks(xb::Date fecha);
  void reverse_bank_book(xb::Date fecha, const std::string& hecho_por);
  void reverse_journal(xb::Date fecha);
  void step(DepositVoidStep s) {
    if (step_hook_) step_hook_(s);
  }

  std::string ini_file_;
  std::unique_ptr<Tables> t_;
  std::function<void(DepositVoidStep)> step_hook_;
};

}  // namespace deposits
