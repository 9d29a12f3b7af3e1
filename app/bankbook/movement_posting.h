#pragma once
// The posting side of the bank-book movement form, without its window: the checks of a movement
// document (VALIDAR, CHECK_SUMAS, REDONDEO) and its savings: the posting of a deposit or a
// withdrawal (PROCESS_ASIENTO: journal entry "07", lines, cash-flow rows, month totals, account
// balance, running balances and the series), the same posting when the reconciliation opened the
// form (PROCESS_HIST), the pending save of a new or an edited movement (PROCESS_PEND), and the
// posting of marked pending movements (PASAR_HISTORICO, each whole in its own transaction).
// Each saving is written whole or not at all; the numbers it took go back with a roll-back. The
// form hands over what it shows and supplies questions, focus and the overrun approval.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/tables.h"
#include "platform/xbase/value.h"

namespace masters {
class CHK_PRES;
}

namespace bankbook {

// One counterpart line of the grid.
struct MovementDocLine {
  std::string cuenta_con;     // ledger account; a line without one is not posted
  double debito = 0, credito = 0;
  std::string partida, eje, flujo, c_costo;
  std::string comentario;
  int index_n = 0;            // ties the line to its analysis splits
  std::uint32_t recno = 0;    // the stored pending line it was loaded from; 0: a new line
  bool deleted = false;       // deleted in the grid
};

// The form's modes (SourceMov); View cannot save, Pending only saves pending.
enum class MovementMode { New = 0, View = 1, Pending = 2 };

// The movement as the form holds it.
struct MovementDocument {
  MovementMode mode = MovementMode::New;
  std::uint32_t n_rec = 0;    // record of the pending header (mode 2)
  bool conciliar = false;     // opened from the reconciliation (CONCILIAR 3)
  xb::Date fecha;
  std::string banco, cuenta, concepto, documento, hecho_por;
  double monto = 0;
  std::string descrip;        // memo; its first line is the default line comment
  double cambio = 0;          // "T.C.:" and "TC.2:" as typed (below zero: the reciprocal)
  double cambio2 = 0;
  std::vector<MovementDocLine> lines;
};

// The fields a refusal puts the focus on.
enum class MovementField { Date, Bank, Account, Concept, Typist, Document, Rate, Rate2, Grid };

// What the form supplies.
struct MovementForm {
  // An OK/Cancel question; true for OK. Without one every question is answered Cancel.
  std::function<bool(const data::Message&)> ask;
  std::function<void(MovementField)> focus;
  // The overrun approval, asked only when a line goes over its budget; true lets it through.
  // The approver's code, or nothing when not approved.
  std::function<std::optional<std::string>(const masters::CHK_PRES&)> approve_overrun;
  // The lines are being checked (true) and are done (false): the form's wait window.
  std::function<void(bool)> checking_lines;
};

// Points inside a posting's transaction at which tests interrupt it.
enum class PostingStep { JournalOpened, MovementWritten };

inline const char* const kPostingFailed =
    "No se pudo procesar el Movimiento.  Por favor vuelva a intentar...";
inline const char* const kMovementExists = "El Movimiento ya se encuentra definido";
inline const char* const kMovementSumsDiffer = "La suma de débitos no coincide con los créditos.";

// The refusal of a saving whose account names no usable series in `field` (SERLIB_IMP,
// SERIAL_CON, ...).
std::string missing_series_text(const std::string& field);

// What the posting of marked pending movements did.
struct PendingRun {
  std::vector<std::string> posted;  // the new movement numbers, in the order posted
  bool complete = false;            // every marked movement was posted
};

// The module's active month and year (F_CHEQUE, standing on the company) against a movement's
// date: outside them OBLIGA_MES = 1 refuses (and focuses the date), otherwise the form is asked
// whether to go on. True when the posting may go on.
bool active_period_allows(WDBTable& settings, xb::Date date, const MovementForm& form);

inline const char* const kDateOutOfRange = "La fecha digitada sobre pasa el rango definido por el concepto";

// Whether the date lies within today - R_INICIO ... today + R_FINAL of the concept on which
// `concept_row` (CONCEPT5) stands.
bool date_in_concept_range(WDBTable& concept_row, xb::Date date);

// The refusal of a document that a movement of the account carries already (ENC_LIB23), for a
// concept that checks its documents (CHECK_DOC and LEE_DOC 1); "" when the document may be used.
// The movements table keeps its order and position.
std::string document_refusal(WDBTable& concept_row, const TableRef& movements, const std::string& banco,
                             const std::string& cuenta, const std::string& documento);

class MovementPosting {
 public:
  // Opens the tables of the session's company (XU_COMP) and keeps them for its life.
  explicit MovementPosting(MovementForm form = {});
  ~MovementPosting();
  MovementPosting(const MovementPosting&) = delete;
  MovementPosting& operator=(const MovementPosting&) = delete;

  // The header checks, in the form's order; each refusal speaks and focuses its field.
  bool VALIDAR(const MovementDocument& doc);
  // The lines against the amount: debits - credits for a withdrawal, credits - debits for a
  // deposit, to the cent. Each line is handed to `budget` when given.
  bool CHECK_SUMAS(const MovementDocument& doc, masters::CHK_PRES* budget = nullptr);
  // Debits - credits of the journal entry the posting will write at `rate`, unrounded.
  double REDONDEO(const MovementDocument& doc, double rate);

  // Posts the movement: PROCESS_HIST when the document comes from the reconciliation, else the
  // menu form's posting. Its number, or nothing after the message that stopped it.
  std::optional<std::string> PROCESS_ASIENTO(MovementDocument& doc);
  std::optional<std::string> PROCESS_HIST(MovementDocument& doc);
  // Saves a new pending movement or changes one (mode 2); its pending number, or nothing.
  std::optional<std::string> PROCESS_PEND(MovementDocument& doc);
  // Posts the pending movements at these PENC_LI records, in order, each in its own
  // transaction; the first failure stops the run and leaves that movement and the rest pending.
  PendingRun PASAR_HISTORICO(const std::vector<std::uint32_t>& pending_records);

  // Tests: called at each step inside a posting's transaction (a throw there fails it).
  void set_step_hook(std::function<void(PostingStep)> hook) { step_hook_ = std::move(hook); }

 private:
  struct Tables;
  struct Plan;
  std::optional<std::string> post(MovementDocument& doc, bool reconciliation);
  std::string write_posting(const MovementDocument& doc, const Plan& plan);
  void refuse(const std::string& text, const std::string& title,
              std::optional<MovementField> focus);
  bool seek_account(const std::string& banco, const std::string& cuenta);
  void step(PostingStep s) {
    if (step_hook_) step_hook_(s);
  }

  MovementForm form_;
  std::unique_ptr<Tables> t_;
  std::function<void(PostingStep)> step_hook_;
};

}  // namespace bankbook
