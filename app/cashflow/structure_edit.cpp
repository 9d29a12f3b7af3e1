/*
 * Edits the stored structure of cash-flow reports and checks which accounts it covers. Rows are
 * found by a key of company, report and code, and form a tree through POINTER, which holds the
 * parent's code. Items and hung accounts share one range of codes, so an insert asks GET_CODIGO
 * first and a swap has to follow the code through three tables. Formulas name items by ID instead,
 * so a changed or deleted ID passes through rename_id_in_formulas inside the transaction that
 * changes the row. The coverage checks write nothing: they compare the hung accounts with the
 * chart of accounts and the monthly totals.
 */
#include "app/cashflow/structure_edit.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "app/cashflow/flow_tables.h"
#include "app/cashflow/formula.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashflow {

namespace {

// GET_CODIGO hands out codes from 1 up, so -1 cannot meet a code it assigned.
constexpr int kSwapCode = -1;  // the code an item holds in the middle of a swap
int whole(const dbf::Table& t, std::string_view field) { return int(data::field_number(t, field)); }

// Visits every record of the report in the table's active order, locked for the visit.
void each_record(const TableRef& table, const std::string& prefix, const std::function<void(dbf::Table&)>& visit) {
  // Positions by record number instead of skipping from the current key, which matters because
  // visits such as those of rename_code and recode_report rewrite key fields. A deleted record, or
  // one whose lock is not obtained, is passed over without calling `visit`.
  dbf::Table& t = table->table();
  for (std::uint32_t recno : data::records_under(t, prefix)) {
    t.go_to(recno);
    if (t.deleted()) continue;
    const data::RecordLock lock(table);
    if (lock.ok()) visit(t);
  }
}

// One rename of a swap: the code, the parent codes that name it, the header's choices and the
// items' percentage bases.
void rename_code(std::string_view company, std::string_view report, int from, int to) {
  const std::string prefix = report_key(company, report);
  // Writes the field only where it holds exactly `from`, so one pass over the report can test
  // several fields of a row independently: a row may match by its own code, by its parent's, or by
  // neither.
  const auto replace = [&](dbf::Table& t, const char* field) {
    if (whole(t, field) == from) t.put(field, xb::Value(double(to)));
  };
  data::ScopedTable items(USE(nullptr, "DET_FLUJ", "DET_FLUJ"));
  // An item can be the renamed one (CODIGO), a child of it (POINTER) or take it as its percentage
  // base (DISTRIBUYE). Leaving one of these behind would tie the row to the other partner of the
  // swap.
  each_record(items, prefix, [&](dbf::Table& t) {
    for (const char* field : {"CODIGO", "POINTER", "DISTRIBUYE"}) replace(t, field);
  });
  data::ScopedTable accounts(USE(nullptr, "DET_FLC2", "DET_FLU2"));
  // Hung accounts carry no percentage base here, so two fields are enough. Their POINTER names an
  // item, which is why this table is visited even when the code being moved is an item's.
  each_record(accounts, prefix, [&](dbf::Table& t) {
    for (const char* field : {"CODIGO", "POINTER"}) replace(t, field);
  });
  data::ScopedTable headers(USE(nullptr, "ENC_FLUJ", "ENC_FLUJ"));
  each_record(headers, prefix, [&](dbf::Table& t) {
    for (const char* field : {"FLUJO_BAL", "GRUPO_DIST"}) replace(t, field);
  });
}

// The codes of the item's or account's siblings in the same table, ascending.
std::vector<int> sibling_codes(std::string_view company, std::string_view report, int code, bool account,
                               int& parent) {
  const std::string prefix = report_key(company, report);
  data::ScopedTable table(USE(nullptr, account ? "DET_FLC2" : "DET_FLUJ", account ? "DET_FLU2" : "DET_FLUJ"));
  dbf::Table& t = table->table();
  // `parent` is 0 and the list empty when the code has no row, which move_code then treats as
  // nothing to move.
  parent = 0;
  if (!t.seek(xb::Value(prefix + code_key(code))) || t.eof()) return {};
  parent = whole(t, "POINTER");
  // The row was found by code; its siblings are found by parent, so the active order changes
  // between the seek and the walk. The two tables name their parent orders differently.
  t.set_order(account ? "DET_FLU22" : "DET_FLU2");
  std::vector<int> codes;
  data::walk_key_prefix(t, prefix + code_key(parent), [&] {
    if (!t.deleted()) codes.push_back(whole(t, "CODIGO"));
    return true;
  });
  // Neighbours in this list are what move_code swaps, so the list must run by code. It includes
  // the code asked for.
  std::sort(codes.begin(), codes.end());
  return codes;
}

}  // namespace

int GET_CODIGO(std::string_view company, std::string_view report) {
  const std::string prefix = report_key(company, report);
  // Codes of both tables go into one set because references such as POINTER hold a bare number
  // that does not say which table it belongs to. Deleted rows are left out, so their codes become
  // free again.
  std::set<int> used;
  for (const char* file : {"DET_FLUJ", "DET_FLC2"}) {
    data::ScopedTable table(USE(nullptr, file, file == std::string_view("DET_FLUJ") ? "DET_FLUJ" : "DET_FLU2"));
    dbf::Table& t = table->table();
    data::walk_key_prefix(t, prefix, [&] {
      if (!t.deleted()) used.insert(whole(t, "CODIGO"));
      return true;
    });
  }
  // Takes the first gap, not the highest code plus one: with 1, 2 and 4 in use the result is 3,
  // and a report without rows starts at 1.
  int code = 1;
  while (used.count(code)) ++code;
  return code;
}

void rename_id_in_formulas(std::string_view company, std::string_view report, std::string_view old_id,
                           std::string_view new_id) {
  data::ScopedTable items(USE(nullptr, "DET_FLUJ", "DET_FLUJ"));
  each_record(items, report_key(company, report), [&](dbf::Table& t) {
    // Rows not marked as formulas keep their FORMULA text untouched, even if it happens to contain
    // the ID.
    if (data::field_number(t, "IS_FORMULA") != 1) return;
    const std::string formula = data::field_text(t, "FORMULA");
    const std::string renamed = rename_formula_reference(formula, old_id, new_id);
    // Writing only on a difference spares rows that do not mention the ID. This function opens no
    // transaction itself; save_item and delete_item call it inside theirs.
    if (renamed != formula) t.put("FORMULA", xb::Value(renamed));
  });
}

std::string move_code(std::string_view company, std::string_view report, int code, bool account, Direction d,
                      int* moved_to) {
  int parent = 0;
  // With siblings 2, 5 and 9, moving 5 up picks 2 as the partner and moving it down picks 9.
  // Moving 2 up or 9 down meets the edge and returns the refusal text before anything is written.
  const std::vector<int> codes = sibling_codes(company, report, code, account, parent);
  const auto at = std::find(codes.begin(), codes.end(), code);
  if (at == codes.end()) return "";
  if (d == Direction::Up && at == codes.begin()) return kCannotMoveUp;
  if (d == Direction::Down && at + 1 == codes.end()) return kCannotMoveDown;
  const int other = d == Direction::Up ? *(at - 1) : *(at + 1);
  data::Transaction transaction;
  if (!transaction.ok()) return "";
  // The order of the three renames matters. To swap 5 with 2: 5 becomes -1, 2 becomes 5, then -1
  // becomes 2. Renaming 5 straight to 2 would leave two rows and their children under the same
  // code, with no way to tell them apart afterwards.
  rename_code(company, report, code, kSwapCode);
  rename_code(company, report, other, code);
  rename_code(company, report, kSwapCode, other);
  // `moved_to` is written only after a successful commit. The empty string is also returned when
  // the code is not found or the transaction does not start or commit, so a caller that needs the
  // new code should look at `moved_to`.
  if (transaction.commit() && moved_to) *moved_to = other;
  return "";
}

bool delete_item(std::string_view company, std::string_view report, int code) {
  const std::string prefix = report_key(company, report);
  // The item and its descendants, by the parent order.
  std::set<int> doomed;
  std::vector<std::string> retired;
  {
    data::ScopedTable items(USE(nullptr, "DET_FLUJ", "DET_FLU2"));
    dbf::Table& t = items->table();
    std::function<void(int, int)> collect = [&](int c, int depth) {
      // The set doubles as the cycle guard: a code already inserted ends the branch, so parent
      // codes that form a loop cannot recurse endlessly. The depth limit bounds long chains as
      // well.
      if (depth > kMaxDepth || !doomed.insert(c).second) return;
      // The children are gathered before descending because the recursive calls walk the same open
      // table and would move the record this walk stands on.
      std::vector<int> children;
      data::walk_key_prefix(t, prefix + code_key(c), [&] {
        // A row that names itself as its parent is not its own child.
        if (!t.deleted() && whole(t, "CODIGO") != c) children.push_back(whole(t, "CODIGO"));
        return true;
      });
      for (int child : children) collect(child, depth + 1);
    };
    collect(code, 0);
  }
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  {
    data::ScopedTable items(USE(nullptr, "DET_FLUJ", "DET_FLUJ"));
    each_record(items, prefix, [&](dbf::Table& t) {
      if (!doomed.count(whole(t, "CODIGO"))) return;
      const std::string id = data::trimmed_field_text(t, "ID");
      // The ID is taken before the row is deleted. Formula rows are left out, just as save_item
      // does not carry a formula row's ID change into other formulas.
      if (data::field_number(t, "IS_FORMULA") != 1 && !id.empty()) retired.push_back(id);
      t.delete_record();
    });
    data::ScopedTable accounts(USE(nullptr, "DET_FLC2", "DET_FLU2"));
    each_record(accounts, prefix, [&](dbf::Table& t) {
      // Tested by parent, not by own code: an account goes when the item it hangs under goes.
      if (doomed.count(whole(t, "POINTER"))) t.delete_record();
    });
  }
  // Runs after the deletions, so formulas that are themselves among the deleted rows are skipped
  // by each_record and only surviving formulas are rewritten.
  for (const std::string& id : retired) rename_id_in_formulas(company, report, id, "");
  return transaction.commit();
}

void delete_hung_account(std::string_view company, std::string_view report, int code) {
  data::ScopedTable accounts(USE(nullptr, "DET_FLC2", "DET_FLU2"));
  dbf::Table& t = accounts->table();
  // Accounts are leaves of the tree, so one row is enough and no parent codes or formulas need to
  // follow.
  if (!t.seek(xb::Value(report_key(company, report) + code_key(code))) || t.eof() || t.deleted()) return;
  const data::RecordLock lock(accounts);
  if (lock.ok()) t.delete_record();
}

std::string recode_report(std::string_view company, std::string_view from, std::string_view to) {
  const std::string old_prefix = report_key(company, from), new_prefix = report_key(company, to);
  {
    data::ScopedTable headers(USE(nullptr, "ENC_FLUJ", "ENC_FLUJ"));
    dbf::Table& h = headers->table();
    // A blank new code gets the same refusal as one already taken. This check precedes the
    // transaction, because moving rows onto an existing code would merge two reports whose item
    // codes overlap.
    if (xb::alltrim(to).empty() || (h.seek(xb::Value(new_prefix)) && !h.eof())) return kReportExists;
    if (!h.seek(xb::Value(old_prefix)) || h.eof()) return "";
  }
  data::Transaction transaction;
  if (!transaction.ok()) return "";
  // Padded to the full field width so that the stored code lines up with the fixed-width keys used
  // for seeking.
  const xb::Value code(xb::padr(to, kReportWidth));
  // CODIGO and POINTER stay as they are, since codes count within a report: the whole tree moves
  // with the one changed field. A table whose file is absent is skipped.
  for (const auto& [file, order] : {std::pair{"ENC_FLUJ", "ENC_FLUJ"}, std::pair{"DET_FLUJ", "DET_FLUJ"},
                                    std::pair{"DET_FLC2", "DET_FLU2"}, std::pair{"DET_FLU2", "DET_FLU2"}}) {
    if (!IS_FILE(nullptr, file)) continue;
    data::ScopedTable table(USE(nullptr, file, order));
    each_record(table, old_prefix, [&](dbf::Table& t) { t.put("REPORTE", code); });
  }
  transaction.commit();
  return "";
}

// --- additions and saves

namespace {

xb::Value number(double v) { return xb::Value(v); }
// Flags are stored as the numbers 1 and 0, which is why readers in this code compare IS_FORMULA
// with 1.
xb::Value flag_value(bool on) { return xb::Value(on ? 1.0 : 0.0); }

// The key fields of a new row of the report tables.
void put_key(dbf::Table& t, std::string_view company, std::string_view report, int code, int parent) {
  t.put("NEGOCIO", xb::Value(std::string(company)));
  t.put("REPORTE", xb::Value(std::string(report)));
  t.put("CODIGO", number(code));
  t.put("POINTER", number(parent));
}

// Every field of an item the editors write.
void put_item(dbf::Table& t, const FlowItem& i) {
  // CODIGO, POINTER and EXPANDIDO are not written here, so editing an existing item keeps its
  // place in the tree and its expanded state. A new field of FlowItem must be added here to be
  // saved at all.
  t.put("TIPO", number(i.tipo));
  t.put("DESCRIP", xb::Value(i.descrip));
  t.put("IS_FORMULA", flag_value(i.is_formula));
  t.put("T_FORMULA", number(i.t_formula));
  t.put("FORMULA", xb::Value(i.formula));
  t.put("ID", xb::Value(i.id));
  t.put("OPUESTO", flag_value(i.opuesto));
  t.put("OPUESTO2", flag_value(i.opuesto2));
  t.put("OPUESTO3", flag_value(i.opuesto3));
  t.put("NO_ANALIZA", flag_value(i.no_analiza));
  t.put("T_RESALTA", number(i.t_resalta));
  t.put("T_LETRA", number(i.t_letra));
  t.put("DISTRIBUYE", number(i.distribuye));
  t.put("DISTRIB2", number(i.distrib2));
  t.put("P_EXPANDE", flag_value(i.p_expande));
  t.put("P_TITULO", flag_value(i.p_titulo));
  t.put("VIRTUAL", flag_value(i.virtual_line));
  t.put("ESPACIOS", number(i.espacios));
  t.put("T_ESPACIO", number(i.t_espacio));
  // The array counts from 0 and the fields from 1: lineas[0] goes to LINEA1, lineas[2] to LINEA3.
  for (int n = 0; n < 3; ++n) t.put("LINEA" + std::to_string(n + 1), xb::Value(i.lineas[std::size_t(n)]));
}

// The row of the code in a table of the report, as the current record; false when there is none.
bool seek_code(dbf::Table& t, std::string_view company, std::string_view report, int code) {
  return t.seek(xb::Value(report_key(company, report) + code_key(code))) && !t.eof() && !t.deleted();
}

}  // namespace

int hang_account(std::string_view company, std::string_view report, int group, std::string_view account) {
  // The code is settled before the new row exists. Nothing here refuses an account that already
  // hangs in the report; repeated_accounts is what brings such doubles to light.
  const int code = GET_CODIGO(company, report);
  data::ScopedTable accounts(USE(nullptr, "DET_FLC2", "DET_FLU2"));
  const data::NewRecord added(accounts);
  dbf::Table& t = accounts->table();
  put_key(t, company, report, code, group);
  t.put("CUENTA", xb::Value(std::string(account)));
  t.put("P_EXPANDE", number(1));
  t.put("P_TITULO", number(0));
  return code;
}

int add_spacer(std::string_view company, std::string_view report, int parent) {
  // The code is left unset because save_item assigns it for a new item. Going through save_item
  // also gives the spacer its transaction and the result 0 on failure.
  FlowItem spacer;
  spacer.pointer = parent;
  spacer.tipo = 4;
  spacer.descrip = "Espaciador";
  return save_item(company, report, spacer, true);
}

int save_item(std::string_view company, std::string_view report, FlowItem item, bool is_new) {
  data::Transaction transaction;
  if (!transaction.ok()) return 0;
  // Stays empty for a new item, and when either the stored row or the edited item is a formula; in
  // those cases no formula is rewritten.
  std::optional<std::string> old_id;
  {
    data::ScopedTable items(USE(nullptr, "DET_FLUJ", "DET_FLUJ"));
    dbf::Table& t = items->table();
    if (is_new) {
      item.codigo = GET_CODIGO(company, report);
      const data::NewRecord added(items);
      put_key(t, company, report, item.codigo, item.pointer);
      put_item(t, item);
    } else {
      if (!seek_code(t, company, report, item.codigo)) return 0;
      // Has to be read before put_item overwrites the row, or the old ID would be lost and the
      // formulas using it could not be found.
      if (data::field_number(t, "IS_FORMULA") != 1 && !item.is_formula) old_id = data::trimmed_field_text(t, "ID");
      const data::RecordLock lock(items);
      if (!lock.ok()) return 0;
      put_item(t, item);
    }
  }
  // Changing an ID from ING to VTA rewrites the references to ING across the report. It happens
  // before the commit, so the row and its references change together.
  if (old_id && *old_id != item.id) rename_id_in_formulas(company, report, *old_id, item.id);
  return transaction.commit() ? item.codigo : 0;
}

void save_account_flags(std::string_view company, std::string_view report, int code, bool p_expande, bool p_titulo) {
  data::ScopedTable accounts(USE(nullptr, "DET_FLC2", "DET_FLU2"));
  dbf::Table& t = accounts->table();
  if (!seek_code(t, company, report, code)) return;
  const data::RecordLock lock(accounts);
  if (!lock.ok()) return;
  t.put("P_EXPANDE", flag_value(p_expande));
  t.put("P_TITULO", flag_value(p_titulo));
}

void save_expanded(std::string_view company, std::string_view report, const std::map<int, bool>& items,
                   const std::map<int, bool>& accounts) {
  const std::string prefix = report_key(company, report);
  for (const auto& [file, order, states] : {std::tuple{"DET_FLUJ", "DET_FLUJ", &items},
                                            std::tuple{"DET_FLC2", "DET_FLU2", &accounts}}) {
    data::ScopedTable table(USE(nullptr, file, order));
    each_record(table, prefix, [&](dbf::Table& t) {
      const auto found = states->find(whole(t, "CODIGO"));
      // A code missing from the map keeps its stored state, so the caller may pass just the rows
      // it knows about.
      if (found != states->end()) t.put("EXPANDIDO", flag_value(found->second));
    });
  }
}

std::string save_report(std::string_view company, const ReportHeader& header, bool is_new) {
  data::ScopedTable headers(USE(nullptr, "ENC_FLUJ", "ENC_FLUJ"));
  dbf::Table& h = headers->table();
  // The same lookup serves both modes: adding requires that no live header has the code, rewriting
  // requires that one does.
  const bool exists = h.seek(xb::Value(report_key(company, header.reporte))) && !h.eof() && !h.deleted();
  if (is_new && (exists || xb::alltrim(header.reporte).empty())) return kReportExists;
  if (!is_new && !exists) return "";
  // Shared by both branches so that a new and an edited header get the same fields. The report
  // code is not among them, since changing it means moving the detail rows too, which is
  // recode_report's work. FLUJO_BAL and GRUPO_DIST belong to save_report_choice.
  const auto write = [&] {
    h.put("DESCRIP", xb::Value(header.descrip));
    for (int n = 0; n < 4; ++n) h.put("TITULO" + std::to_string(n + 1), xb::Value(header.titulos[std::size_t(n)]));
    h.put("OPUESTO", flag_value(header.opuesto));
    h.put("AJUSTE", number(header.ajuste));
  };
  if (is_new) {
    const data::NewRecord added(headers);
    h.put("NEGOCIO", xb::Value(std::string(company)));
    h.put("REPORTE", xb::Value(header.reporte));
    write();
  } else {
    const data::RecordLock lock(headers);
    if (lock.ok()) write();
  }
  return "";
}

void save_report_choice(std::string_view company, std::string_view report, ReportChoice which, int code) {
  data::ScopedTable headers(USE(nullptr, "ENC_FLUJ", "ENC_FLUJ"));
  dbf::Table& h = headers->table();
  if (!h.seek(xb::Value(report_key(company, report))) || h.eof()) return;
  const data::RecordLock lock(headers);
  // Touches one field and leaves the other choice alone. The value is an item code, so rename_code
  // must keep following both fields.
  if (lock.ok()) h.put(which == ReportChoice::FlujoBal ? "FLUJO_BAL" : "GRUPO_DIST", number(code));
}

bool delete_report(std::string_view company, std::string_view report) {
  const std::string prefix = report_key(company, report);
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  // The detail tables come before the header, and a table whose file is absent is skipped. No
  // formulas need mending, because they go with the report.
  for (const auto& [file, order] : {std::pair{"DET_FLUJ", "DET_FLUJ"}, std::pair{"DET_FLC2", "DET_FLU2"},
                                    std::pair{"DET_FLU2", "DET_FLU2"}, std::pair{"ENC_FLUJ", "ENC_FLUJ"}}) {
    if (!IS_FILE(nullptr, file)) continue;
    data::ScopedTable table(USE(nullptr, file, order));
    each_record(table, prefix, [](dbf::Table& t) { t.delete_record(); });
  }
  return transaction.commit();
}

std::vector<std::string> copy_item_to_reports(std::string_view company, std::string_view report, int code) {
  std::vector<std::string> others;
  {
    data::ScopedTable headers(USE(nullptr, "ENC_FLUJ", "ENC_FLUJ"));
    dbf::Table& h = headers->table();
    data::walk_key_prefix(h, data::company_key(company), [&] {
      // The name is trimmed on both sides of the comparison; otherwise padding could make the
      // source report look like another one and copy the item into itself.
      const std::string other = data::trimmed_field_text(h, "REPORTE");
      if (!h.deleted() && other != xb::alltrim(report)) others.push_back(other);
      return true;
    });
  }
  data::ScopedTable items(USE(nullptr, "DET_FLUJ", "DET_FLUJ"));
  dbf::Table& t = items->table();
  if (others.empty() || !seek_code(t, company, report, code)) return {};
  // The source row's fields, but for its place.
  std::vector<std::pair<std::string, xb::Value>> fields;
  // The values are held in memory because adding a record moves the table off the source row.
  // Reading the fields by number, from 1, carries along fields that FlowItem does not know.
  for (int n = 1; n <= t.field_count(); ++n) {
    const std::string name = t.field_name(n);
    if (name != "NEGOCIO" && name != "REPORTE" && name != "CODIGO" && name != "POINTER")
      fields.emplace_back(name, t.get(n));
  }
  data::Transaction transaction;
  if (!transaction.ok()) return {};
  for (const std::string& other : others) {
    // Asked anew for every report, since a code free in one may be taken in another. The parent is
    // 0 because the source's parent code means nothing in the target.
    const int new_code = GET_CODIGO(company, other);
    const data::NewRecord added(items);
    put_key(t, company, other, new_code, 0);
    for (const auto& [name, value] : fields) t.put(name, value);
  }
  return transaction.commit() ? others : std::vector<std::string>{};
}

// --- coverage

namespace {

// The accounts hung in the report with the description of the group each hangs under.
std::vector<std::pair<std::string, std::string>> hung_accounts(std::string_view company, std::string_view report) {
  const std::string prefix = report_key(company, report);
  // Filled before the accounts are walked, so each POINTER can be turned into a description at
  // once. A parent code without an item gives an empty description.
  std::map<int, std::string> groups;
  {
    data::ScopedTable items(USE(nullptr, "DET_FLUJ", "DET_FLUJ"));
    dbf::Table& t = items->table();
    data::walk_key_prefix(t, prefix, [&] {
      if (!t.deleted()) groups[whole(t, "CODIGO")] = data::trimmed_field_text(t, "DESCRIP");
      return true;
    });
  }
  std::vector<std::pair<std::string, std::string>> out;
  data::ScopedTable accounts(USE(nullptr, "DET_FLC2", "DET_FLU2"));
  dbf::Table& a = accounts->table();
  data::walk_key_prefix(a, prefix, [&] {
    if (!a.deleted()) out.emplace_back(data::trimmed_field_text(a, "CUENTA"), groups[whole(a, "POINTER")]);
    return true;
  });
  return out;
}

}  // namespace

std::vector<CoverageRow> missing_accounts(std::string_view company, std::string_view report) {
  std::set<std::string> hung;
  for (const auto& [account, group] : hung_accounts(company, report)) hung.insert(account);
  ChartOfAccounts chart(company);
  std::set<std::string> seen;
  std::vector<CoverageRow> out;
  data::ScopedTable totals(USE(nullptr, "MES_LIB4", "MES_LIB4"));
  dbf::Table& t = totals->table();
  data::walk_key_prefix(t, data::company_key(company), [&] {
    if (t.deleted()) return true;
    const std::string account = data::trimmed_field_text(t, "CUENTA_CON");
    // An account can have several rows in the totals; the first one decides and the others are
    // skipped.
    if (!seen.insert(account).second) return true;
    std::string at = account;
    std::set<std::string> visited;
    // Climbs from the account through its parents and stops at the first one that is hung, since a
    // hung parent covers what lies below it. If 1105 is hung, 110505 with parent 1105 is covered.
    // The visited set and the depth limit end the climb if the chart's parents form a loop.
    for (int depth = 0; !at.empty() && depth < kMaxDepth && visited.insert(at).second; ++depth) {
      if (hung.count(at)) return true;
      at = chart.parent(at);
    }
    // No hung ancestor was met. The group stays empty because the account hangs under none.
    out.push_back({account, chart.description(account), ""});
    return true;
  });
  std::sort(out.begin(), out.end(), [](const CoverageRow& a, const CoverageRow& b) { return a.account < b.account; });
  return out;
}

std::vector<CoverageRow> repeated_accounts(std::string_view company, std::string_view report) {
  ChartOfAccounts chart(company);
  std::vector<CoverageRow> all;
  std::function<void(const std::string&, const std::string&, int)> leaves = [&](const std::string& account,
                                                                               const std::string& group, int depth) {
    // At the depth limit the account counts as a leaf, which ends the descent even if the chart
    // loops.
    const std::vector<std::string> children = depth < kMaxDepth ? chart.children(account) : std::vector<std::string>{};
    if (children.empty()) {
      all.push_back({account, chart.description(account), group});
      return;
    }
    for (const auto& child : children)
      if (child != account) leaves(child, group, depth + 1);
  };
  for (const auto& [account, group] : hung_accounts(company, report)) leaves(account, group, 0);
  // Sorting puts equal accounts side by side, and the stable sort keeps them in the order in which
  // they were reached.
  std::stable_sort(all.begin(), all.end(), [](const CoverageRow& a, const CoverageRow& b) { return a.account < b.account; });
  std::vector<CoverageRow> out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Looking at both neighbours keeps the first and last of a run too. If A with children A1 and
    // A2 hangs in one group and A1 also hangs in another, A1 is listed twice, once per group, and
    // A2 not at all.
    const bool twice = (i > 0 && all[i - 1].account == all[i].account) ||
                       (i + 1 < all.size() && all[i + 1].account == all[i].account);
    if (twice) out.push_back(all[i]);
  }
  return out;
}

std::string coverage_text(const std::vector<CoverageRow>& rows) {
  std::string text;
  for (const auto& r : rows) text += r.account + " " + r.description + " " + r.group + "\r\n";
  return text;
}

}  // namespace cashflow
