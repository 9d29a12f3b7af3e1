/*
 * Lets the user edit ledger lines of a work table directly in grid cells, checks what is entered
 * and keeps debit and credit totals per currency. attach() routes keys and double clicks to key()
 * and enter(), which either open a picker or run edit_cell(), and after_edit() then checks the
 * stored value. A picker's code arrives in two steps: picked() stores it by property name, and
 * message() later writes it into the line. Cell reads and writes work on the grid's current
 * record, so that row must not change between related steps. A change to a line's amounts or
 * currency has to take the old amounts off totals_ and add the new ones.
 */
#include "app/masters/counterpart_grid.h"

#include <cctype>

#include "app/masters/tree_pickers.h"
#include "core/data/company.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/text_helpers.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kAmountPicture[] = "9999,999,999.99";

void say(const std::string& text, const std::string& title = "Error",
         data::MessageIcon icon = data::MessageIcon::Stop) {
  data::show_message({text, title, icon});
}

// Trimming both ends makes a field of blanks come back as an empty string, which is what the
// callers test to see whether a code is missing.
std::string trimmed(const xb::Value& v) { return xb::alltrim(v.text_or("")); }

// The company row's values the editor reads.
struct CompanyFlags {
  bool partida = false, eje = false, c_costo = false, flujo = false, lee_com = false;
  std::string formato, formato2, formato3, formato4, a_partidas;
};

// A company that is not found gives the defaults: flags off and masks empty, so the optional
// columns are left out. The table is opened again on each call, so a changed company row is seen
// at the next one.
CompanyFlags company_flags(const std::string& company) {
  CompanyFlags f;
  data::ScopedTable negocios(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  dbf::Table& n = negocios->table();
  if (!n.seek(xb::Value(data::company_key(company)))) return f;
  const auto on = [&](const char* field) { return n.get(field).number_or(0) == 1; };
  f.partida = on("PARTIDA");
  f.eje = on("EJE");
  f.c_costo = on("C_COSTO");
  f.flujo = on("FLUJO");
  f.lee_com = on("LEE_COM");
  f.formato = xb::rtrim(n.get("FORMATO").text_or(""));
  f.formato2 = xb::rtrim(n.get("FORMATO2").text_or(""));
  f.formato3 = xb::rtrim(n.get("FORMATO3").text_or(""));
  f.formato4 = xb::rtrim(n.get("FORMATO4").text_or(""));
  // Padded to 4 where the masks are trimmed, because this value is a fixed-width piece of the
  // budget item and axis lookup keys.
  f.a_partidas = xb::padr(n.get("A_PARTIDAS").text_or(""), 4);
  return f;
}

// A row of `file` under the key, seen through `order`.
bool found(const char* file, const char* order, const std::string& key) {
  // The key must already be padded to the widths of the chosen order; the callers build it as
  // company key plus padded codes, for example "12" as "12" and two blanks for a flow.
  data::ScopedTable t(USE(nullptr, file, order));
  return t->table().seek(xb::Value(key));
}

}  // namespace

// The host and the grid are held by reference, so both must outlive this object.
CounterpartGrid::CounterpartGrid(ui::WDIAG& host, ui::WBLISTBOX& grid, TableRef work, std::string company,
                                 CounterpartOptions options)
    : host_(host), grid_(grid), work_(std::move(work)), company_(std::move(company)), options_(std::move(options)) {}

CounterpartGrid::~CounterpartGrid() = default;

dbf::Table& CounterpartGrid::table() { return work_->table(); }

// The column order matters to the cursor moves: the description sits between the account and the
// debit, so move_right(2) from the account lands on the debit. fields_ is emptied first so that a
// second call does not list the columns twice.
void CounterpartGrid::MONTARCOLUMNAS() {
  const CompanyFlags f = company_flags(company_);
  dbf::Table& t = table();
  fields_.clear();
  const auto column = [&](const char* title, const char* field, const std::string& picture,
                          std::optional<int> align = std::nullopt) { fields_.add(grid_, t, title, field, picture, align); };
  column("Cuenta", "CUENTA_CON", f.formato);
  column("Descripción", "DESCRIP", std::string(33, 'X'));
  column("Débito   ", "DEBITO", kAmountPicture, ui::kAlignRight);
  column("Crédito", "CREDITO", kAmountPicture, ui::kAlignRight);
  if (f.partida) column("Part", "PARTIDA", f.formato2);
  if (f.eje && options_.axes) column("Eje", "EJE", f.formato4);
  if (f.c_costo) column("C.C.", "C_COSTO", f.formato3);
  if (f.flujo) column("Fljo", "FLUJO", "XXXX");
  column("Comentario", "COMENTARIO", std::string(45, 'X'));
  grid_.CONFIGURE();
  grid_._Set_Col_Change(false);
  grid_._Set_Col_Resize(true);
  grid_.set_nub_width(30);
}

// Meant to run once per grid, since a second call would wrap the handlers installed by the first.
// They capture this object, so the grid must not fire them after it is destroyed.
void CounterpartGrid::attach() {
  // Before whatever the grid did with its keys (a browse's type-to-search).
  grid_.key_Block = [this, before = std::move(grid_.key_Block)](UINT msg, WPARAM k, LPARAM l) {
    // The earlier handler sees just the keys that key() does not take, which in read-only mode is
    // all of them.
    return key(msg, k, l) || (before && before(msg, k, l));
  };
  grid_.Double_Block = [this](std::uint32_t, int) { enter(); };
  grid_.Sel_Block = [this, before = std::move(grid_.Sel_Block)](std::uint32_t rec) {
    if (before) before(rec);
    show_row();
  };
}

// Opens lookup tables for the row, so it leaves at once when nobody listens or no row is current.
// A code that is not found yields an empty description.
void CounterpartGrid::show_row() {
  if (!options_.row_shown || grid_.current_record() == 0) return;
  table().go_to(grid_.current_record());
  const std::string centre = cell("C_COSTO"), item = cell("PARTIDA");
  const std::string company = data::company_key(company_);
  auto description = [](const char* file, const char* order, const std::string& key) {
    data::ScopedTable t(USE(nullptr, file, order));
    return t->table().seek(xb::Value(key)) ? xb::rtrim(t->table().get("DESCRIP").text_or("")) : std::string();
  };
  options_.row_shown(
      centre.empty() ? "" : description("DET_CC", "DET_CC2", company + xb::padr(centre, 25)),
      item.empty() ? ""
                   : description("PARTIDAS", "PARTIDA2", company + company_flags(company_).a_partidas + xb::padr(item, 15)));
}

std::string CounterpartGrid::field_at(int position) const { return fields_.field_at(position); }

int CounterpartGrid::position_of(const std::string& field) const { return fields_.position_of(field); }

// Also moves the work table to the grid's current record, so a direct table() read straight
// afterwards is on the same line.
std::string CounterpartGrid::cell(const std::string& field) {
  table().go_to(grid_.current_record());
  return trimmed(table().get(field));
}

void CounterpartGrid::put(const std::string& field, const xb::Value& v) {
  put_field(table(), grid_.current_record(), field, v);
}

CounterpartGrid::Amounts CounterpartGrid::line_amounts() {
  table().go_to(grid_.current_record());
  return {table().get("DEBITO").number_or(0), table().get("CREDITO").number_or(0)};
}

// Does not announce the change: the callers follow it with add() or call totals_changed
// themselves, so the listener sees the finished figures and not the halfway state.
void CounterpartGrid::take_off(const std::string& currency, const Amounts& a) {
  if (!options_.totals) return;
  Amounts& t = totals_[currency];
  t.debito -= a.debito;
  t.credito -= a.credito;
}

void CounterpartGrid::add(const std::string& currency, const Amounts& a) {
  if (!options_.totals) return;
  Amounts& t = totals_[currency];
  t.debito += a.debito;
  t.credito += a.credito;
  if (options_.totals_changed) options_.totals_changed();
}

// Uses find() so that asking for a currency without lines answers 0 and does not create an entry.
double CounterpartGrid::debit(const std::string& currency) const {
  const auto it = totals_.find(currency);
  return it == totals_.end() ? 0 : it->second.debito;
}

double CounterpartGrid::credit(const std::string& currency) const {
  const auto it = totals_.find(currency);
  return it == totals_.end() ? 0 : it->second.credito;
}

void CounterpartGrid::clear_totals() {
  totals_.clear();
  if (options_.totals_changed) options_.totals_changed();
}

// Goes through the records by number, from 1, skipping deleted ones. It leaves the work table away
// from the grid's row, so later code must position it again, as cell() does.
void CounterpartGrid::recount() {
  totals_.clear();
  dbf::Table& t = table();
  for (std::uint32_t r = 1; r <= t.record_count(); ++r) {
    t.go_to(r);
    if (t.deleted()) continue;
    add(trimmed(t.get("MONEDA")), {t.get("DEBITO").number_or(0), t.get("CREDITO").number_or(0)});
  }
  // Needed even though add() notifies too: with no lines, or with totals switched off, this is the
  // only call that reaches the listener.
  if (options_.totals_changed) options_.totals_changed();
}

void CounterpartGrid::refresh() {
  grid_.RefreshPage(-1, grid_.current_record());
}

void CounterpartGrid::move_right(int columns) { fields_.move_right(grid_, columns); }

void CounterpartGrid::next_row() { GridFields::next_row(grid_); }

void CounterpartGrid::clear_line() {
  const std::string currency = cell("MONEDA");
  // Must come before the amounts are set to zero, because line_amounts() reads them from the
  // record. The line keeps its currency, flow and budget item.
  take_off(currency, line_amounts());
  put("CUENTA_CON", xb::Value(std::string()));
  put("DESCRIP", xb::Value(std::string()));
  put("DEBITO", xb::Value(0.0));
  put("CREDITO", xb::Value(0.0));
  if (options_.clear_cost_centre_with_account) put("C_COSTO", xb::Value(std::string()));
  if (options_.totals_changed) options_.totals_changed();
}

// Writes the account and what follows from it, and moves the line's amounts to the currency it
// ends up with. With a debit of 100 on a line going from currency A to B, A's debit total drops by
// 100 and B's rises by 100. An unknown account leaves the line untouched.
void CounterpartGrid::take_account(const std::string& account, bool set_flow) {
  data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS"));
  dbf::Table& a = accounts->table();
  if (!a.seek(xb::Value(data::company_key(company_) + xb::padr(account, 15)))) return;
  const Amounts amounts = line_amounts();
  const std::string before = cell("MONEDA");
  take_off(before, amounts);
  put("CUENTA_CON", xb::Value(account));
  put("DESCRIP", a.get(XIDIOMA == 1 ? "DESCRIP" : "DESCRIP2"));
  // check_account() asks for the account's own flow; an account chosen in the picker leaves the
  // line's flow as it was.
  if (set_flow) put("FLUJO", a.get("FLUJO"));
  if (options_.currency) {
    const LineCurrency c = options_.currency();
    put("MONEDA", xb::Value(c.code));
    put("D_MONEDA", xb::Value(c.descrip));
    put("T_CAMBIO", xb::Value(c.rate));
  }
  // The currency is read again from the line because the block above may just have replaced it.
  add(cell("MONEDA"), amounts);
}

// Tests in order for an unknown, a blocked and a parent account, and clears the line at the first
// failure. Only an accepted account reaches take_account(), which fills in description, flow and
// currency.
bool CounterpartGrid::check_account(bool typed) {
  const std::string account = cell("CUENTA_CON");
  data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS"));
  dbf::Table& a = accounts->table();
  const std::string company = data::company_key(company_);
  if (!a.seek(xb::Value(company + xb::padr(account, 15)))) {
    say("Este Código no se encuentra.", "Informe", data::MessageIcon::Information);
    clear_line();
    return false;
  }
  if (a.get("BLOQUEADO").number_or(0) == 1) {
    say("Esta Cuenta Contable se encuentra bloqueada...");
    clear_line();
    return false;
  }
  // Applies to typed accounts only; enter() passes false when it rechecks an account already in
  // the cell.
  if (typed && !options_.allow_subaccounts && found("CUENTAS", "CUENTAS2", company + xb::padr(account, 15))) {
    say("Esta cuenta tiene subcuentas.\rDebe utilizar alguna de las subcuentas.");
    clear_line();
    // Clears the cost centre here whatever clear_cost_centre_with_account says, since clear_line()
    // does so only when that option is on.
    put("C_COSTO", xb::Value(std::string()));
    return false;
  }
  take_account(account, true);
  return true;
}

// Runs after the editor has stored the value, so the old amounts and currency have to be handed
// in; the record no longer holds them.
void CounterpartGrid::after_edit(const std::string& field, bool typed, const Amounts& before,
                                 const std::string& currency_before) {
  const CompanyFlags f = company_flags(company_);
  const std::string company = data::company_key(company_);
  if (field == "CUENTA_CON") {
    if (cell("CUENTA_CON").empty()) {
      clear_line();
      return;
    }
    // A typed account is laid out in the company's account mask before it is looked up.
    if (typed) put("CUENTA_CON", xb::Value(xb::rtrim(TRANS_CUENTA(nullptr, cell("CUENTA_CON")))));
    // The cursor advances past the description to the debit only when the account is accepted;
    // otherwise it stays for another try.
    if (check_account(typed)) move_right(2);
    refresh();
    return;
  }
  if (field == "DEBITO" || field == "CREDITO") {
    const bool debit = field == "DEBITO";
    const double value = table().get(field).number_or(0);
    const double other = table().get(debit ? "CREDITO" : "DEBITO").number_or(0);
    if (value != 0 && cell("CUENTA_CON").empty()) {
      say("Escoja primero una cuenta");
      put(field, xb::Value(0.0));
    } else if (value != 0 && other != 0) {
      say("Error");
      put(field, xb::Value(0.0));
    }
    // Comes after the refusals above, so the totals take the corrected line. With a debit of 50 in
    // place, a typed credit of 30 is reset to 0; then 50 is taken off and 50 added, leaving the
    // totals unchanged.
    take_off(currency_before, before);
    add(cell("MONEDA"), line_amounts());
    refresh();
    if (debit) {
      move_right(1);
    } else if (typed) {
      // The cursor goes right only if the company uses a column that the form wants filled in
      // next; otherwise the line counts as done and the next row is taken.
      const bool right = options_.credit_typed_checks_flows ? (f.partida || f.flujo) : f.partida;
      right ? move_right(1) : next_row();
    } else {
      const bool right = options_.credit_enter_by_centres_and_items ? (f.c_costo || f.partida)
                                                                    : ((f.eje && options_.axes) || f.lee_com || f.c_costo);
      right ? move_right(1) : next_row();
    }
    return;
  }
  // An empty value skips the lookups below, so a code can be removed from a line without a
  // message.
  const std::string value = cell(field);
  if (field == "FLUJO" && !value.empty() && !found("FLUJOS", "FLUJOS", company + xb::padr(value, 4))) {
    say("Código de Flujo de Caja inexistente");
    put(field, xb::Value(std::string()));
  } else if (field == "PARTIDA" && !value.empty() &&
             !found("PARTIDAS", "PARTIDA2", company + f.a_partidas + xb::padr(value, 15))) {
    say("Código de Partida Presupuestaria inexistente");
    if (options_.clear_unknown_item) put(field, xb::Value(std::string()));
  } else if (field == "EJE" && !value.empty() &&
             !found("DET_PAR2", "DET_PAR22",
                    company + "1" + f.a_partidas + xb::padr(cell("PARTIDA"), 15) + std::string(15, ' ') +
                        xb::padr(value, 4))) {
    say("Código de Eje no válido");
    put(field, xb::Value(std::string()));
  } else if (field == "C_COSTO" && !value.empty() && options_.check_cost_centre &&
             !found("DET_CC", "DET_CC2", company + xb::padr(value, 25))) {
    say("Código de Centro de Costo inexistente");
    put(field, xb::Value(std::string()));
  }
  // Reached after a refused code too, so the cursor moves on either way.
  refresh();
  if (field == "COMENTARIO")
    next_row();
  else
    move_right(1);
}

bool CounterpartGrid::edit_cell(UINT msg, WPARAM k, LPARAM l) {
  const std::string field = field_at(grid_.Col_Pos);
  // Amounts and currency must be captured before the editor runs, as after_edit() needs them to
  // undo the line's old share of the totals.
  const Amounts before = line_amounts();
  const std::string currency = cell("MONEDA");
  // Enter and Space as key-down messages count as opening the cell; anything else counts as
  // typing, which brings the parent-account check and a different move after a credit.
  const bool typed = msg == WM_CHAR || (k != VK_RETURN && k != VK_SPACE);
  table().go_to(grid_.current_record());
  // When the editor reports false, no check runs and the totals stay as they were.
  if (!editcell_.Editar(table(), grid_, msg, k, l)) return false;
  after_edit(field, typed, before, currency);
  return true;
}

// An empty code generally opens its picker, while a filled cell goes to the editor. The exceptions
// are a filled account, which is checked again in place, the description, which does nothing, and
// a flow fixed by its account, which is refused.
void CounterpartGrid::enter() {
  if (options_.read_only || grid_.current_record() == 0) return;
  const std::string field = field_at(grid_.Col_Pos);
  const std::string value = cell(field);
  const CompanyFlags f = company_flags(company_);
  const int year = options_.year ? options_.year() : 0;
  if (field == "PARTIDA" && value.empty() && options_.item_picker) {
    open_VIEW_PARTIDAS(*this, company_, year, kMsgItemPicked);
    return;
  }
  if (field == "EJE" && value.empty()) {
    const std::string item = cell("PARTIDA");
    // This is the key after_edit() uses for an axis, without the axis code at its end, so it asks
    // whether the item has any axis at all. If it has none, the cursor simply moves on.
    if (found("DET_PAR2", "DET_PAR22",
              data::company_key(company_) + "1" + f.a_partidas + xb::padr(item, 15) + std::string(15, ' ')))
      open_VIEW_EJES(*this, company_, item, year, kMsgAxisPicked);
    else
      move_right(1);
    return;
  }
  if (field == "CUENTA_CON" && value.empty()) {
    // Allows one account picker at a time; the flag stays set until message() hears from the
    // picker or close_account_picker() runs.
    if (account_picker_open_) return;
    account_picker_open_ = true;
    // The grid takes no input while the picker is open, so the current row cannot be changed by
    // the user before the answer is written to it. message() enables it again.
    EnableWindow(grid_.hWnd(), FALSE);
    account_picker_ = open_account_picker(*this, company_);
    return;
  }
  if (field == "FLUJO") {
    if (value.empty()) {
      open_VIEW_FLUJO(*this, company_);
      return;
    }
    data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS"));
    dbf::Table& a = accounts->table();
    if (a.seek(xb::Value(data::company_key(company_) + xb::padr(cell("CUENTA_CON"), 15))) &&
        a.get("FLUJO_FIJO").number_or(0) == 1) {
      say("No se permite cambiar el Código de Flujo de Caja");
      return;
    }
  }
  if (field == "C_COSTO" && value.empty()) {
    open_VIEW_CC(*this, company_);
    return;
  }
  if (field == "CUENTA_CON") {
    if (check_account(false)) move_right(2);
    refresh();
    return;
  }
  if (field == "DESCRIP") return;
  edit_cell(WM_KEYDOWN, VK_RETURN, 0);
}

// Returning false hands the key to the handler the grid had before. F12 is tested ahead of the
// current-row check, so it also works when no row is current.
bool CounterpartGrid::key(UINT msg, WPARAM k, LPARAM l) {
  if (options_.read_only) return false;
  if (msg == WM_KEYDOWN && k == VK_F12 && options_.f12) {
    options_.f12();
    return true;
  }
  if (grid_.current_record() == 0) return false;
  if (msg == WM_KEYDOWN && k == VK_RETURN) {
    enter();
    return true;
  }
  if (msg == WM_KEYDOWN && k == VK_DELETE) {
    const std::string currency = cell("MONEDA");
    // The amounts are taken off while the record is still current and undeleted; afterwards the
    // line no longer counts, and recount() skips it too.
    take_off(currency, line_amounts());
    if (options_.totals_changed) options_.totals_changed();
    dbf::Table& t = table();
    const std::uint32_t rec = grid_.current_record();
    t.go_to(rec);
    // The lock is held until the deletion is committed, so another user of the table cannot change
    // the record in between.
    t.rlock(rec);
    t.delete_record();
    t.commit();
    t.unlock(rec);
    grid_.REFRESHALL();
    return true;
  }
  if (msg == WM_KEYDOWN && k == VK_INSERT && options_.insert_key) {
    dbf::Table& t = table();
    // A blank line has no amounts, so the totals need no update here.
    t.append_blank();
    t.commit();
    t.unlock_all();
    grid_.REFRESHALL();
    return true;
  }
  if (msg != WM_KEYDOWN) return false;
  const std::optional<char> typed = ui::search_char(k, l, (GetKeyState(VK_NUMLOCK) & 1) != 0);
  // Only letters and digits start the editor; a key such as a minus sign goes back to the earlier
  // handler. The cast is needed because isalnum is undefined for negative char values.
  if (!typed || !std::isalnum(static_cast<unsigned char>(*typed))) return false;
  const std::string field = field_at(grid_.Col_Pos);
  if (field.empty() || field == "DESCRIP") return false;
  // Stops the amount before the editor opens, and returns true so that the key is not used by the
  // earlier handler as well.
  if ((field == "DEBITO" || field == "CREDITO") && cell("CUENTA_CON").empty()) {
    say("Escoja primero una cuenta");
    return true;
  }
  // The key counts as taken even when the editor reports false.
  edit_cell(msg, k, l);
  return true;
}

HWND CounterpartGrid::picker_window() const { return host_.hwnd; }

void CounterpartGrid::close_account_picker() {
  // IsWindow guards against a handle whose window has already gone, for example when the user
  // closed the picker.
  if (account_picker_open_ && account_picker_ && IsWindow(account_picker_)) DestroyWindow(account_picker_);
  account_picker_ = nullptr;
  account_picker_open_ = false;
}

// The code waits here until the picker's message arrives. A later answer under the same property
// replaces it: account and cost centre both use S_CUENTA, so each message must be handled before
// the next picker answers.
void CounterpartGrid::picked(const std::string& property, const std::optional<std::string>& code) {
  answers_[property] = code;
}

bool CounterpartGrid::message(UINT msg) {
  // A property never answered and one answered without a code both read as an empty string.
  const auto answer = [&](const char* property) {
    const auto it = answers_.find(property);
    return it == answers_.end() || !it->second ? std::string() : xb::alltrim(*it->second);
  };
  switch (msg) {
    case kMsgAccountPicked: {
      account_picker_open_ = false;
      EnableWindow(grid_.hWnd(), TRUE);
      const std::string account = answer("S_CUENTA");
      // Without a code the line is left alone, but the grid has already been enabled again.
      if (account.empty()) return true;
      take_account(account, false);
      refresh();
      move_right(2);
      return true;
    }
    case kMsgAccountPickerClosed:
    case kMsgFlowNotPicked:
      account_picker_open_ = false;
      EnableWindow(grid_.hWnd(), TRUE);
      return true;
    case kMsgFlowPicked:
      // An empty answer is written too and so clears the flow, as it does for the axis below; an
      // empty cost centre or budget item leaves the line's value in place.
      put("FLUJO", xb::Value(answer("S_FLUJO")));
      refresh();
      move_right(1);
      return true;
    case kMsgCostCentrePicked: {
      const std::string code = answer("S_CUENTA");
      if (!code.empty()) {
        put("C_COSTO", xb::Value(code));
        refresh();
      }
      return true;
    }
    case kMsgItemPicked: {
      const std::string code = answer("XPARTIDA");
      if (!code.empty()) put("PARTIDA", xb::Value(code));
      refresh();
      move_right(1);
      return true;
    }
    case kMsgAxisPicked:
      put("EJE", xb::Value(answer("XEJE")));
      refresh();
      move_right(1);
      return true;
    default:
      // Tells the host that the message is not one of the pickers', so it can handle it itself.
      return false;
  }
}

}  // namespace masters
