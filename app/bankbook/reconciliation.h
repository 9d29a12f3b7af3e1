#pragma once
// Bank reconciliations of the session company without their windows: the account's stored
// reconciliations (ENC_CONC with its items DET_CONC and its outstanding movements D_CONC2), the
// checks of a typed reconciliation, and its savings: a new one, the opening one, an edit and a
// deletion. Each saving runs in one transaction and is written whole or not at all; refusals
// speak through data::show_message and change nothing.
//
// D_CONC2 carries neither bank nor account, and reconciliation and movement numbers repeat
// across accounts: a D_CONC2 row (or a DET_CONC3 hit) is taken as one of an account's only when
// its movement is a movement of that bank and account.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/data/hook_scope.h"
#include "platform/xbase/value.h"

namespace bankbook {

inline constexpr char kStatementPicture[] = "999,999,999.99";
inline constexpr char kLimitTime[] = "24:60:60";
inline constexpr char kSaveQuestion[] = "Desea Almacenar los datos ??";
inline constexpr char kBalancesDiffer[] = "Los saldos no concuerdan\r\nDesea Continuar?";
inline constexpr char kDone[] = "Fin de Proceso";
inline constexpr char kNotLatest[] = "Solo se puede editar la ultima conciliacion";

// The fields a refusal puts the focus on.
enum class ReconciliationField { Date, Time, Bank, Account, StatementDate, StatementBalance, Grid };

// The reconciliation's fields as typed.
struct ReconciliationFields {
  std::string fecha, hora, banco, cuenta, fecha_ban, saldo_ban;
};

// One stored ENC_CONC row.
struct StoredReconciliation {
  std::uint32_t recno = 0;
  std::string banco, cuenta, codigo, hora;  // trimmed
  xb::Date fecha, fecha_ban;
  double saldo_ban = 0;
};

// The account's latest reconciliation (newest reconciliation date and time first).
std::optional<StoredReconciliation> latest_reconciliation(const std::string& banco, const std::string& cuenta);
// The reconciliation at this ENC_CONC record.
StoredReconciliation stored_reconciliation(std::uint32_t recno);
// The one just before it in statement-date order; nothing for the account's first.
std::optional<StoredReconciliation> previous_reconciliation(std::uint32_t recno);
// Whether it is the account's latest by statement date (nothing follows it in that order).
bool is_latest_reconciliation(std::uint32_t recno);
// The last reconciled balance a new reconciliation starts from: the latest one's SALDO_BAN, 0
// when the account has none.
double last_reconciled_balance(const std::string& banco, const std::string& cuenta);

// The marked movements' totals: deposits ("Débitos:") and withdrawals ("Créditos:").
struct MarkTotals {
  double debitos = 0, creditos = 0;
  double total() const { return debitos - creditos; }
  // A movement marked (true) or unmarked; `deposit` by its concept's type.
  void change(double amount, bool deposit, bool marked);
};
// "Diferencia por Conciliar:": statement - last reconciled + withdrawals - deposits.
double reconciliation_difference(double statement, double last, const MarkTotals& totals);
// The balance rule: both written with 4 decimals in 20 characters are the same.
bool balances_agree(double expected, double statement);

// The first field check that fails, with its field; nothing when all pass. `need_marks`: the
// edit's check that some row is marked (`marked` rows).
struct Refusal {
  std::string text;
  ReconciliationField field = ReconciliationField::Date;
};
std::optional<Refusal> field_refusal(const ReconciliationFields& f, bool need_marks = false, std::size_t marked = 0);
// The first date check against the account's other reconciliations that fails (the one
// numbered `self` is left out); nothing when all pass.
std::optional<std::string> date_refusal(const ReconciliationFields& f, const std::string& self = "");

// Saves a new reconciliation of the movements at these ENC_LIB records; the ENC_CONC record.
// Each movement is read again under its lock: one reconciled meanwhile (by another
// workstation), or not of this bank and account, refuses the whole save.
std::optional<std::uint32_t> save_reconciliation(const ReconciliationFields& f,
                                                 const std::vector<std::uint32_t>& marked);
// Saves the opening reconciliation of an account (no items); the ENC_CONC record.
std::optional<std::uint32_t> save_opening_reconciliation(const ReconciliationFields& f);
// Rewrites the reconciliation at this ENC_CONC record with these marked movements: items no
// longer marked go back to unreconciled, new ones are added, the header is rewritten and its
// outstanding rows are rebuilt. Whether saved.
bool save_reconciliation_edit(std::uint32_t recno, const ReconciliationFields& f,
                              const std::vector<std::uint32_t>& marked);
// Deletes the reconciliation at this ENC_CONC record, its items and its outstanding rows; its
// movements go back to unreconciled. Whether deleted.
bool delete_reconciliation(std::uint32_t recno);
// "No mostrar en Conciliación": the movement at this ENC_LIB record set reconciled without a
// reconciliation.
void hide_from_reconciliation(std::uint32_t record);

// The items of a reconciliation: the ENC_LIB records of its DET_CONC movements in concept order.
std::vector<std::uint32_t> reconciled_movements(std::uint32_t recno);
// Its outstanding movements: the ENC_LIB records of its D_CONC2 rows of its own account.
std::vector<std::uint32_t> outstanding_movements(std::uint32_t recno);
// The account's unreconciled movements (ENC_LIB records, movement order).
std::vector<std::uint32_t> unreconciled_movements(const std::string& banco, const std::string& cuenta);

// Points inside a saving's transaction at which tests interrupt it.
enum class ReconciliationStep { ItemsWritten, HeaderWritten };
using ReconciliationStepHook = std::function<void(ReconciliationStep)>;
ReconciliationStepHook set_reconciliation_step_hook(ReconciliationStepHook hook);
using ScopedReconciliationStepHook = data::HookScope<ReconciliationStepHook, set_reconciliation_step_hook>;

}  // namespace bankbook
