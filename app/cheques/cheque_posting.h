#pragma once
// The posting side of the cheque entry form, without its window: the checks of a cheque document
// (VALIDAR, CHECK_SUMAS, REDONDEO) and its three savings: the issue (PROCESS_ASIENTO: lines,
// journal entry "04", bank-book movement, running balances, month totals, account balance and
// both series), the pending cheque (PROCESS_PEND) and the recurring template (PROCESS_REGULAR).
// Each saving runs in one transaction: it is written whole or not at all, and the numbers it
// took go back to their series with a roll-back. The form hands over what it shows and supplies
// the few things that need a window (questions, focus, the overrun approval) through ChequeForm.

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

namespace cheques {

// One counterpart line of the grid.
struct ChequeLine {
  std::string cuenta_con;     // ledger account; a line without one is not posted
  double debito = 0, credito = 0;
  std::string partida, eje, flujo, c_costo;
  std::string comentario;
  std::string movimiento;     // the line's own movement reference
  int index_n = 0;            // ties the line to its analysis splits
  std::uint32_t recno = 0;    // the stored line it was loaded from (modes 2, 3); 0: a new line
  bool deleted = false;       // deleted in the grid
  // What lines of other programs carry (a stored cheque keeps them when issued): the line's own
  // description (blank: the comment), the invoice account and the payment code.
  std::string descrip{}, cuenta_fac{}, c_pago{};
};

// The form's modes (SOURCEMOV).
enum class Mode { New = 0, View = 1, Pending = 2, Recurring = 3 };

// The cheque as the form holds it.
struct ChequeDocument {
  Mode mode = Mode::New;
  std::uint32_t n_rec = 0;    // record of the stored header (modes 2, 3)
  xb::Date fecha;
  std::string banco, cuenta, proveedor, hecho_por;
  std::string nom_provee;     // the payee field (used when the supplier allows typed names)
  double monto = 0;
  std::string descrip;        // memo; its first line is the default line comment
  double cambio = 1;          // "TC:" and "TC2:" as typed (below zero: the reciprocal)
  double cambio2 = 0;
  std::vector<ChequeLine> lines;
  // Written by other programs on stored cheques and kept when they are issued.
  xb::Date f_cambio;
  std::string planilla;
};

// The fields a refusal puts the focus on.
enum class Field { Date, Bank, Account, Supplier, Typist, Rate, Rate2, Grid };

// What the form supplies.
struct ChequeForm {
  // An OK/Cancel question; true for OK. Without one every question is answered Cancel.
  std::function<bool(const data::Message&)> ask;
  // Moves the focus after a refusal.
  std::function<void(Field)> focus;
  // The overrun approval (CHK_PRESUPUESTO's window), asked only when a line goes over its
  // budget: the approver's code, or nothing when not approved. Without one an overrun
  // refuses the cheque.
  std::function<std::optional<std::string>(const masters::CHK_PRES&)> approve_overrun;
  // The lines are being checked (true) and are done (false): the form's wait window.
  std::function<void(bool)> checking_lines;
};

// Points inside the issue's transaction at which tests interrupt it.
enum class IssueStep { ChequeWritten, JournalClosed, StoredDeleted };

// How the issue of a stored cheque (a pending cheque, a recurring template) ended.
enum class StoredResult {
  Issued,   // posted whole
  Refused,  // a check refused it after its message; nothing written
  Gone,     // another workstation issued or deleted it meanwhile; nothing written
  Failed,   // the transaction failed and was rolled back after its message
};
struct StoredIssue {
  StoredResult result = StoredResult::Refused;
  std::string number;  // the cheque number when issued
};

inline const char* const kIssueFailed =
    "No se pudo procesar el Cheque.  Por favor vuelva a intentar...";
inline const char* const kChequeExists = "El cheque ya se encuentra definido";
inline const char* const kSumsDiffer = "La suma de débitos no coincide con los créditos.";

class ChequePosting {
 public:
  // Opens the tables of the session's company (XU_COMP) and keeps them for its life.
  explicit ChequePosting(ChequeForm form = {});
  ~ChequePosting();
  ChequePosting(const ChequePosting&) = delete;
  ChequePosting& operator=(const ChequePosting&) = delete;

  // The common checks of issue and save; a rate of 0 is set to 1 in the document.
  bool VALIDAR(ChequeDocument& doc);
  // The lines against the amount (accounts, budget items, flows, cost centres), each line handed
  // to `budget` when given. The amount must equal debits - credits to the cent.
  bool CHECK_SUMAS(const ChequeDocument& doc, masters::CHK_PRES* budget = nullptr);
  // The difference debits - credits of the journal entry the issue will post at `rate` (the
  // effective rate), rounded to cents; 0 when it exceeds 1 either way.
  double REDONDEO(const ChequeDocument& doc, double rate);

  // Issues a new cheque; its number, or nothing after the message that stopped it.
  std::optional<std::string> PROCESS_ASIENTO(ChequeDocument& doc);
  // Saves a new pending cheque or changes one (mode 2); its pending number, or nothing.
  std::optional<std::string> PROCESS_PEND(ChequeDocument& doc);
  // Saves a new recurring template or changes one (mode 3); its number, or nothing.
  std::optional<std::string> PROCESS_REGULAR(ChequeDocument& doc);

  // Issues the pending cheque of PENC_CHE record `n_rec`, dated today, with the checks and in the
  // one transaction of PROCESS_ASIENTO. Inside it the pending header is read again under its lock
  // (gone or changed: nothing written), its analysis splits become the cheque's, a payables
  // payment prepared for it is applied (CREAR_ABONO, the cheque's CXP set to 1) and the pending
  // cheque goes with its lines and splits.
  StoredIssue ISSUE_PENDING(std::uint32_t n_rec);
  // Issues a copy of the recurring template of XENC_CHE record `n_rec`, dated today, the same way;
  // the template is kept for the next issue.
  StoredIssue ISSUE_REGULAR(std::uint32_t n_rec);
  // Deletes the pending cheque (recurring template) of record `n_rec` with its lines and analysis
  // splits, in one transaction; false when it is gone already or the transaction failed.
  bool DELETE_PENDING(std::uint32_t n_rec);
  bool DELETE_REGULAR(std::uint32_t n_rec);

  // Tests: called at each step of the issue inside its transaction (a throw there fails it).
  void set_step_hook(std::function<void(IssueStep)> hook) { step_hook_ = std::move(hook); }

 private:
  struct Tables;
  struct PendingFamily;
  struct Payables;
  struct Stored;
  PendingFamily pending_family() const;
  PendingFamily regular_family() const;
  // The issue of PROCESS_ASIENTO; with `stored`, of that stored cheque.
  StoredIssue issue(ChequeDocument& doc, const Stored* stored);
  StoredIssue issue_stored(const PendingFamily& family, std::uint32_t n_rec, bool pending);
  // The stored cheque of `n_rec` as a document dated today; false when it is gone.
  bool load_stored(const PendingFamily& family, std::uint32_t n_rec, ChequeDocument& doc,
                   std::string& payee);
  // Deletes the lines and splits of stored cheque `number` and then its header, on which
  // the family's header table stands (locked by the caller).
  void delete_stored(const PendingFamily& family, const std::string& banco,
                     const std::string& cuenta, const std::string& number);
  bool delete_family(const PendingFamily& family, std::uint32_t n_rec);
  std::optional<std::string> save_pending(ChequeDocument& doc, const PendingFamily& family);
  void refuse(const std::string& text, const std::string& title, std::optional<Field> focus);
  bool seek_account(const std::string& banco, const std::string& cuenta);
  // NOM_PROVEE: the typed payee when the supplier allows typed names, else its name.
  std::string payee_of(const ChequeDocument& doc);
  void step(IssueStep s) {
    if (step_hook_) step_hook_(s);
  }

  ChequeForm form_;
  std::unique_ptr<Tables> t_;
  std::unique_ptr<Payables> payables_;  // opened by the first pending issue
  std::function<void(IssueStep)> step_hook_;
};

}  // namespace cheques
