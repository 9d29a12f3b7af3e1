#pragma once
// The changes the report-structure designer makes to the tables, without its window: new item
// codes, an ID renamed or retired in every formula of the report, an item or a hung account
// moved up or down (its code swapped with its neighbour's), an item deleted with its
// descendants, a report recoded, and the two coverage checks ("Faltan", "Sobran"). A change that
// rewrites several rows runs in one transaction, so that no half-swapped code is ever left.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cashflow/structure.h"

namespace cashflow {

inline constexpr char kReportExists[] = "Este Código de Reporte ya se encuentra definido";
inline constexpr char kCannotMoveUp[] = "No se puede subir más.";
inline constexpr char kCannotMoveDown[] = "No se puede bajar más.";

// GET_CODIGO: the smallest code from 1 up used by no item (DET_FLUJ) and no hung account
// (DET_FLC2) of the report.
int GET_CODIGO(std::string_view company, std::string_view report);

// Every formula of the report with its references to `old_id` rewritten to `new_id` (an empty
// ID on either side is written "????"); formulas of other reports keep their text.
void rename_id_in_formulas(std::string_view company, std::string_view report, std::string_view old_id,
                           std::string_view new_id);

enum class Direction { Up, Down };
// "Up"/"Down" on the item or hung account of that code: its code is swapped with the previous
// or next sibling's of the same table (A to -1, B to A, -1 to B, each changing the code, the
// children's parent codes, the report's FLUJO_BAL and GRUPO_DIST and every item's DISTRIBUYE),
// all in one transaction. "" when moved (the code the item took in `moved_to`), else the
// refusal's message.
std::string move_code(std::string_view company, std::string_view report, int code, bool account, Direction d,
                      int* moved_to = nullptr);

// An item deleted with every descendant item and the accounts hung under them; the IDs of the
// deleted groups are retired in the report's formulas. In one transaction.
bool delete_item(std::string_view company, std::string_view report, int code);

// The item copied into every other report of the company, at the top level with a code of
// that report, every other field carried along; in one transaction. The reports copied to.
std::vector<std::string> copy_item_to_reports(std::string_view company, std::string_view report, int code);

// The entry of an account hung under a group, alone.
void delete_hung_account(std::string_view company, std::string_view report, int code);

// Recodes a report: its header, items and both leaf tables' entries take the new code, in one
// transaction. "" when done, else the message (an existing code, a missing report).
std::string recode_report(std::string_view company, std::string_view from, std::string_view to);

// "<-": the ledger account hung under the group of that code (P_EXPANDE 1, P_TITULO 0); the
// entry's new code.
int hang_account(std::string_view company, std::string_view report, int group, std::string_view account);
// "Space": a spacer ("Espaciador", TIPO 4) under the item of that code (0 the top level); its code.
int add_spacer(std::string_view company, std::string_view report, int parent);
// The item editor's save: with `is_new` the item is appended under `item.pointer` with a new code,
// else the row of `item.codigo` is rewritten. When a group's ID changed, every formula of the
// report follows it. All in one transaction; the item's code, 0 when it could not be written.
int save_item(std::string_view company, std::string_view report, FlowItem item, bool is_new);
// The print flags of a hung account.
void save_account_flags(std::string_view company, std::string_view report, int code, bool p_expande, bool p_titulo);
// "Guardar Forma": the expanded state of items and hung accounts by code (EXPANDIDO 1/0).
void save_expanded(std::string_view company, std::string_view report, const std::map<int, bool>& items,
                   const std::map<int, bool>& accounts);

// A report header added (refused with kReportExists when the code is taken or blank) or
// rewritten; "" when done, else the message.
std::string save_report(std::string_view company, const ReportHeader& header, bool is_new);
// The choice "Fórmula P.Y.G. p/B.General" (FLUJO_BAL) or "Grupo de Distribución" (GRUPO_DIST).
enum class ReportChoice { FlujoBal, GrupoDist };
void save_report_choice(std::string_view company, std::string_view report, ReportChoice which, int code);
// A report deleted with its items, both leaf tables' entries and its header, in one transaction.
bool delete_report(std::string_view company, std::string_view report);

// One row of the coverage result (CHK_C): account, description and group.
struct CoverageRow {
  std::string account, description, group;
};
// "Faltan": the accounts with monthly totals (MES_LIB4) that neither they nor any parent are
// hung in the report, once each, by account.
std::vector<CoverageRow> missing_accounts(std::string_view company, std::string_view report);
// "Sobran": the leaf accounts reached more than once through the accounts hung in the report,
// each occurrence with the description of the group it hangs under, by account.
std::vector<CoverageRow> repeated_accounts(std::string_view company, std::string_view report);
// The result window's text: one line per row, account, description and group, CR LF each.
std::string coverage_text(const std::vector<CoverageRow>& rows);

}  // namespace cashflow
