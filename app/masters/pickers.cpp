/*
 * Offers pick lists that hand one chosen code back to the window that opened them, and keeps the
 * levels of the chart of accounts. A Picker is a MasterList whose PickerReporter follows its life:
 * opened() once the grid is set up, choose() on a selection, closed() at destruction. The parent
 * learns the result through picked() and then through posted messages; each open_ function only
 * describes the table, columns and report of its list. The account functions work on CUENTAS
 * alone, deriving levels from the parent links.
 */
#include "app/masters/pickers.h"

#include <map>
#include <set>
#include <utility>

#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/ui/controls.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

// The parent is kept by reference and is still used in closed(), so it must outlive the picker.
PickerReporter::PickerReporter(PickerParent& parent, PickerReport report)
    : parent_(parent), report_(std::move(report)) {}

void PickerReporter::opened() {
  // With a starting value, the property no longer holds an earlier choice if the user closes the
  // list without choosing.
  if (report_.at_opening) parent_.picked(report_.property, report_.at_opening);
  if (report_.disable_parent) EnableWindow(parent_.picker_window(), FALSE);
}

// Only the first choice counts; a later call returns false and reports nothing. The property is
// set before the messages are posted, so the parent finds the code in place when it handles them.
bool PickerReporter::choose(const std::string& code) {
  if (chosen_) return false;
  chosen_ = true;
  parent_.picked(report_.property, code);
  post(report_.on_choice);
  return true;
}

// The closing messages go out after a choice as well as without one, behind those of the choice
// itself; the parent is enabled last.
void PickerReporter::closed() {
  if (!chosen_) {
    if (report_.nil_without_choice) parent_.picked(report_.property, std::nullopt);
    post(report_.without_choice);
  }
  post(report_.on_close);
  if (report_.disable_parent) EnableWindow(parent_.picker_window(), TRUE);
}

void PickerReporter::post(const std::vector<PickerPost>& posts) const {
  const HWND to = parent_.picker_window();
  for (const PickerPost& p : posts) PostMessageA(to, p.message, p.w, p.l);
}

// The report is moved into reporter_, so code_field_ must be copied from it first. Members are
// initialised in the order of their declaration, which has to keep code_field_ ahead of reporter_.
Picker::Picker(PickerParent& parent, std::string company, ListLayout layout, PickerReport report)
    : MasterList(std::move(company), std::move(layout)), code_field_(report.code_field),
      reporter_(parent, std::move(report)) {}

// Nothing means that there is no current row; a row with a blank code still answers "" and can be
// chosen.
std::optional<std::string> Picker::current_code() {
  if (!has_current()) return std::nullopt;
  return xb::rtrim(rows().get(code_field_).text_or(""));
}

void Picker::SELECT() {
  if (chosen()) return;
  const std::optional<std::string> code = current_code();
  if (!code) return;
  // Must come before TERMINAR, since closed() would otherwise report that nothing was chosen.
  reporter_.choose(*code);
  TERMINAR();
}

void Picker::BindControls() {
  MasterList::BindControls();
  select_ = std::make_unique<ui::WPushButton>(this, kSelectButton);
  Add(select_.get(), [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    SELECT();
    return 1;
  });
  // A double click takes the same path as the button.
  grid().Double_Block = [this](std::uint32_t, int) { SELECT(); };
}

void Picker::CONFIGBROW() {
  MasterList::CONFIGBROW();
  reporter_.opened();
}

void Picker::ONNCDESTROY() {
  // Reported before the base class finishes the destruction.
  reporter_.closed();
  MasterList::ONNCDESTROY();
}

namespace {

Picker* open_picker(const char* dialog, PickerParent& parent, const std::string& company, ListLayout layout,
                    PickerReport report) {
  layout.dialog = dialog;
  return open_window<Picker>(dialog, parent, company, std::move(layout), std::move(report));
}

}  // namespace

Picker* open_VIEW_CC(PickerParent& parent, const std::string& company) {
  ListLayout l;
  l.table = "DET_CC";
  l.order = "DET_CC2";
  l.grid = 701;
  l.close_button = IDCANCEL;
  l.columns = {{"C.C.", "CODIGO", "", "DET_CC2"}, {"Descripción", "DESCRIP", "", ""}};
  // The cost-centre picture of the company.
  {
    // A company that is not found leaves the picture empty.
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    if (companies->table().seek(xb::Value(data::company_key(company))))
      l.columns[0].picture = xb::rtrim(companies->table().get("FORMATO3").text_or(""));
  }
  PickerReport r;
  r.property = "S_CUENTA";
  r.code_field = "CODIGO";
  // The closing message is the same with or without a choice; the parent tells them apart by
  // S_CUENTA, which stays "" when nothing was picked.
  r.at_opening = std::string();
  r.on_close = {{kMsgCostCentrePicked}};
  return open_picker("VIEW_CC", parent, company, std::move(l), std::move(r));
}

Picker* open_VIEW_FLUJO(PickerParent& parent, const std::string& company) {
  ListLayout l;
  l.table = l.order = "FLUJOS";
  l.close_button = IDCANCEL;
  l.columns = {{"Cód", "CODIGO", "", "FLUJOS"}, {"Descripción", "DESCRIP", "", "FLUJOS2"}};
  l.first_order = 2;  // by description
  PickerReport r;
  r.property = "S_FLUJO";
  r.code_field = "CODIGO";
  // Closing without a choice sets S_FLUJO to nothing and posts its own message, so the parent
  // hears of both outcomes.
  r.nil_without_choice = true;
  r.on_choice = {{kMsgFlowPicked}};
  r.without_choice = {{kMsgFlowNotPicked}};
  r.disable_parent = true;
  return open_picker("VIEW_FLUJO", parent, company, std::move(l), std::move(r));
}

Picker* open_VIEW_EJES(PickerParent& parent, const std::string& company, const std::string& item, int year,
                       UINT message) {
  ListLayout l;
  l.table = "DET_PAR2";
  l.order = "DET_PAR22";
  l.grid = 701;
  l.close_button = IDCANCEL;
  std::string axis_picture;
  {
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    if (companies->table().seek(xb::Value(data::company_key(company))))
      axis_picture = xb::rtrim(companies->table().get("FORMATO4").text_or(""));
  }
  l.columns = {{"Eje", "EJE", axis_picture, "DET_PAR22"}};
  // The item's own axes: those of no particular account (a blank CUENTA).
  {
    data::ScopedTable axes(USE(nullptr, "DET_PAR2", "DET_PAR22"));
    // The key runs from company to account, so the list is held to one item and year. The year
    // takes four digits: 2024 gives "2024" and 7 gives "0007".
    l.scope = padded_key(axes->table(), {{"NEGOCIO", company},
                                         {"TIPO", "1"},
                                         {"ANO", xb::strzero(xb::Value(double(year)), 4)},
                                         {"PARTIDA", item},
                                         {"CUENTA", ""}});
  }
  PickerReport r;
  r.property = "XEJE";
  r.code_field = "EJE";
  // Only a choice is reported; closing without one leaves XEJE as it was and posts nothing.
  r.on_choice = {{message, 0, 0}};
  r.disable_parent = true;
  return open_picker("VIEW_EJES", parent, company, std::move(l), std::move(r));
}

// --- account levels

namespace {

struct Account {
  std::uint32_t recno = 0;
  std::string pointer;
  int nivel = 0;
  std::string n1, n2;
};

// Keyed by the trimmed code, which is the form the trimmed pointers are looked up in. Should a
// code occur twice, the first record stays.
std::map<std::string, Account> company_accounts(dbf::Table& t, const std::string& company) {
  std::map<std::string, Account> accounts;
  data::walk_key_prefix(t, data::company_key(company), [&] {
    Account a;
    a.recno = t.recno();
    a.pointer = xb::rtrim(t.get("POINTER").text_or(""));
    a.nivel = int(t.get("NIVEL").number());
    a.n1 = xb::rtrim(t.get("SEARCH_N1").text_or(""));
    a.n2 = xb::rtrim(t.get("SEARCH_N2").text_or(""));
    accounts.emplace(xb::rtrim(t.get("CUENTA").text_or("")), std::move(a));
    return true;
  });
  return accounts;
}

}  // namespace

bool levels_needed(const std::string& company, bool search_fields) {
  data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS"));
  for (const auto& [code, a] : company_accounts(accounts->table(), company)) {
    // Level 0 stands for a level not yet set, as update_levels writes 1 or more. Level 1 is left
    // out of the next test because its search fields are rightly blank.
    if (a.nivel == 0) return true;
    if (search_fields && (a.nivel == 2 || a.nivel == 3) && a.n1.empty() && a.n2.empty()) return true;
  }
  return false;
}

void update_levels(const std::string& company, bool search_fields,
                   const std::function<void(const std::string& account)>& progress) {
  data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS"));
  dbf::Table& t = accounts->table();
  // The whole chart is read before the first write. Levels come from the pointers and not from
  // stored levels, so the order in which accounts are handled does not matter.
  const std::map<std::string, Account> chart = company_accounts(t, company);
  for (const auto& [code, a] : chart) {
    if (progress) progress(code);
    // The ancestors, nearest first.
    std::vector<std::string> path;
    // Guards against circular links: with A under B and B under A, the climb from A adds B, meets
    // A again and stops. A pointer to an account not in the chart ends the climb too.
    std::set<std::string> met{code};
    for (std::string up = a.pointer; !up.empty();) {
      const auto parent = chart.find(up);
      if (parent == chart.end() || !met.insert(up).second) break;
      path.push_back(up);
      up = parent->second.pointer;
    }
    // With 1101 under 11 and 11 under 1, the path of 1101 is 11, 1: level 3, n1 "1" (the topmost
    // ancestor) and n2 "11" (the one below it). For 11 itself the level is 2, n1 "1" and n2 blank.
    const int nivel = 1 + int(path.size());
    const std::string n1 = path.empty() ? "" : path.back();
    const std::string n2 = path.size() >= 2 ? path[path.size() - 2] : "";
    const bool search_changed = search_fields && (n1 != a.n1 || n2 != a.n2);
    // Rows that are already right are neither locked nor written, so a repeated run costs little
    // more than the reading.
    if (nivel == a.nivel && !search_changed) continue;
    t.go_to(a.recno);
    const data::RecordLock lock(accounts);
    t.put("NIVEL", xb::Value(double(nivel)));
    if (search_fields) {
      t.put("SEARCH_N1", xb::Value(n1));
      t.put("SEARCH_N2", xb::Value(n2));
    }
  }
}

std::string account_refusal(const std::string& company, const std::string& account) {
  data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS"));
  dbf::Table& t = accounts->table();
  if (t.seek(xb::Value(padded_key(t, {{"NEGOCIO", company}, {"CUENTA", account}}))) &&
      t.get("BLOQUEADO").number() == 1)
    return "Esta Cuenta Contable se encuentra bloqueada...";
  // A second opening of the same table, ordered by parent: one row whose POINTER is the account is
  // enough to refuse it. An account not in the chart passes the first test, so an empty answer
  // does not prove that it exists.
  data::ScopedTable children(USE(nullptr, "CUENTAS", "CUENTAS2"));
  dbf::Table& c = children->table();
  if (c.seek(xb::Value(padded_key(c, {{"NEGOCIO", company}, {"POINTER", account}}))))
    return "La cuenta seleccionada tiene sub-cuentas";
  return "";
}

}  // namespace masters
