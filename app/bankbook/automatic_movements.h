#pragma once
// Automatic bank-book movements, without their windows: a movement posted straight to the
// history from a template (E_LIB_AU with its lines in D_LIB_AU). The template fixes bank,
// account, concept and the ledger accounts with their debit and credit shares in per cent; the
// user types the amount and, where the template lets him, date, rate, description and document.
// PROCESAR checks the form in its order and then writes, in one transaction, journal entry "07",
// the header, the counterpart lines with their cash-flow rows and month totals, the account
// balance and the running balances, with one number of the account's historic series: all of it
// or nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bankbook/movement_posting.h"
#include "app/masters/movement_templates.h"
#include "platform/xbase/value.h"

namespace masters {
class CHK_PRES;
}

namespace bankbook {

inline const char* const kAutomaticPostingFailed =
    "No se pudo procesar el movimiento.  Por favor vuelva a intentar...";
inline const char* const kAutomaticQuestion = "Desea procesar el Movimiento?";

// What the form holds when "Aceptar" posts.
struct AutomaticDocument {
  std::string codigo;  // the template
  xb::Date fecha;
  std::string banco, cuenta, concepto;
  double monto = 0;    // "Monto:", commas removed
  double cambio = 0;   // "Tipo Cambio:" as typed (below zero: the reciprocal of its absolute value)
  std::string descrip, documento;
};

// One counterpart line of the movement, in the account's currency.
struct AutomaticLine {
  std::string cuenta;  // ledger account
  double debito = 0, credito = 0;
  std::string comentario;  // the template line's comment
};

// The template's lines with an account, as amounts of `monto`: each line its share rounded to
// the cent, the last line of each side taking what the side still lacks. The side that carries
// the movement (the debits of a withdrawal, the credits of a deposit) adds up to the amount plus
// the other side's total, so that the lines stored add up to the amount exactly; a concept of
// another type (none) rounds each side on its own.
std::vector<AutomaticLine> automatic_lines(double monto, const std::vector<masters::TemplateLine>& lines,
                                           std::optional<int> concept_type);

// Points inside the posting's transaction at which tests interrupt it.
enum class AutomaticStep { TransactionStarted, JournalOpened, MovementWritten };

class AutomaticPosting {
 public:
  // Opens the tables of the session's company (XU_COMP) and keeps them for its life. The form
  // supplies the question, the focus and the overrun approval.
  explicit AutomaticPosting(MovementForm form = {});
  ~AutomaticPosting();
  AutomaticPosting(const AutomaticPosting&) = delete;
  AutomaticPosting& operator=(const AutomaticPosting&) = delete;

  // The header checks: the module's active period, bank, account, document, rate, date and
  // its range, a document used already. Each refusal speaks.
  bool VALIDAR(const AutomaticDocument& doc);
  // The template's lines against the amount (to the cent), each handed to `budget` when given;
  // a blocked ledger account speaks. False also without a concept.
  bool CHECK_SUMAS(const AutomaticDocument& doc, masters::CHK_PRES* budget = nullptr);
  // Posts the movement; its number, or nothing after the message that stopped it.
  std::optional<std::string> PROCESAR(const AutomaticDocument& doc);
  // The number the account's historic series (SERLIB_IMP) gives next; "" without a series.
  std::string GET_DEF_SERIAL(const std::string& banco, const std::string& cuenta);

  // Tests: called at each step inside the transaction (a throw there fails the posting).
  void set_step_hook(std::function<void(AutomaticStep)> hook) { step_hook_ = std::move(hook); }

 private:
  struct Tables;
  std::string write_posting(const AutomaticDocument& doc, const masters::TemplateHeader& header,
                            const std::vector<masters::TemplateLine>& lines, bool detalle);
  void refuse(const std::string& text, const std::string& title = "Error",
              std::optional<MovementField> focus = std::nullopt);
  bool seek_account(const std::string& banco, const std::string& cuenta);
  void step(AutomaticStep s) {
    if (step_hook_) step_hook_(s);
  }

  MovementForm form_;
  std::unique_ptr<Tables> t_;
  std::function<void(AutomaticStep)> step_hook_;
};

}  // namespace bankbook
