#pragma once
// The counterpart reclassification without its window: a posted cheque or bank-book movement
// keeps its bank side and gets new counterpart lines. LOAD reads the document and its lines as
// they are; PROCESAR checks the new lines and, in one transaction, posts one journal entry "04"
// on the application date holding the old lines reversed and the new ones, replaces the detail
// rows of the cheque and of its movement, moves the old lines out of and the new ones into the
// application month's ledger-account totals, and logs the change (E_CA_LIB, D_CA_LIB). A refusal
// or a failure writes nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "platform/xbase/value.h"

namespace cheques {

// What is reclassified: an issued cheque (a record of ENC_CHEQ) or a posted bank-book movement
// (a record of ENC_LIB).
enum class ReclassSource { Movement = 0, Cheque = 1 };

// One counterpart line, as it is or as it is wanted.
struct ReclassLine {
  std::string cuenta_con{};   // ledger account; a new line without one is left out
  double debito = 0, credito = 0;
  std::string partida{}, flujo{}, c_costo{};
  std::string comentario{};
  std::string descrip{};      // the account's description (shown; logged)
  std::string movimiento{};   // the line's own movement reference (cheque lines)
  int index_n = 0;
  // As the grid's work table gives them: no axis is taken, a deleted line is left out.
  std::string eje{};
  std::uint32_t recno = 0;
  bool deleted = false;
};

// The document as the window shows it.
struct ReclassDocument {
  ReclassSource source = ReclassSource::Cheque;
  std::uint32_t record = 0;
  xb::Date fecha;           // the document's date
  std::string numero;       // cheque number, or movement number
  std::string banco, cuenta;
  double monto = 0;
  std::string bank_name;    // the cheque's own bank name, or the bank's
  std::string account_descrip;
  std::string moneda;       // the bank account's currency
  std::string descrip;      // memo; its first line is the default comment of a new line
  bool void_cheque = false;
  bool deposit = false;     // a movement of a deposit concept: credits - debits give the amount
  std::vector<ReclassLine> lines;
};

// Points inside the transaction at which tests interrupt it.
enum class ReclassStep { JournalWritten, MovementRewritten, ChequeRewritten, Logged };

inline const char* const kReclassDateWrong = "La fecha de aplicación es incorrecta.";
inline const char* const kReclassSumsDiffer = "La suma de débitos no coincide con los créditos.";
inline const char* const kReclassVoid =
    "No se puede reclasificar las contrapartidas de un cheque nulo";
inline const char* const kReclassNoMovement =
    "No se encuentra el movimiento del cheque en el libro de bancos";
inline const char* const kReclassClosed =
    "El módulo contable ya se encuentra cerrado para este mes...";
inline const char* const kReclassFailed =
    "No se pudo procesar la Reclasificación.  Por favor vuelva a intentar...";

class ReclassificationPosting {
 public:
  // Opens the tables of the session's company (XU_COMP) and keeps them for its life.
  ReclassificationPosting();
  ~ReclassificationPosting();
  ReclassificationPosting(const ReclassificationPosting&) = delete;
  ReclassificationPosting& operator=(const ReclassificationPosting&) = delete;

  // The document at the record with its lines as they are; nothing when there is no such row.
  std::optional<ReclassDocument> LOAD(ReclassSource source, std::uint32_t record);
  // The new lines' checks (blocked accounts, budget items, flows, cost centres; no axis), each
  // refusal said; then the amount: debits - credits for a cheque or a withdrawal, credits -
  // debits for a deposit, to the cent ("Advertencia" when not).
  bool CHECK_SUMAS(const ReclassDocument& doc, const std::vector<ReclassLine>& lines);
  // Applies the new lines on the application date; false after the message that stopped it.
  bool PROCESAR(ReclassSource source, std::uint32_t record, const std::vector<ReclassLine>& lines,
                xb::Date application);

  // Tests: called at each step inside the transaction (a throw there fails it).
  void set_step_hook(std::function<void(ReclassStep)> hook) { step_hook_ = std::move(hook); }

 private:
  struct Tables;
  void step(ReclassStep s) {
    if (step_hook_) step_hook_(s);
  }
  // Rewrites everything inside the open transaction.
  void apply(const ReclassDocument& doc, const std::string& movement, double rate,
             const std::vector<ReclassLine>& lines, xb::Date application);
  std::string account_description(const std::string& cuenta_con);

  std::unique_ptr<Tables> t_;
  std::function<void(ReclassStep)> step_hook_;
};

}  // namespace cheques
