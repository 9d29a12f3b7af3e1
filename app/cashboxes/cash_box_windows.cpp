/*
 * Runs the list windows of the cash boxes and their actions: opening, reopening, closing, the
 * preliminary report and the count. The same code serves the different kinds, and the kind picks
 * templates, password fields and checks. Opening, reopening and closing start from the selected
 * row, refuse early what they can, and ask for a cashier in a modal dialog where one is needed;
 * the box_state functions then do the writing and check again under their locks. XH_CAJAS, the
 * login's binding, decides which box counts as the user's own. A completed opening, reopening or
 * direct closing ends the window.
 */
#include "app/cashboxes/cash_box_windows.h"

#include <utility>

#include "app/cashboxes/box_count_windows.h"
#include "app/cashboxes/closing_reports.h"
#include "app/cashboxes/sales_posting.h"
#include "app/shell/module_toolbar.h"
#include "app/shell/principal.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/grid/wbrowse.h"
#include "core/ui/msgbox.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

constexpr const char* kWrongPassword = "Clave de Paso Errada";

struct KindNames {
  const char* window;  // the window's template
  const char* open_dialog;
  const char* pass_dialog;
};
// Indexed by int(BoxKind), so the rows follow the enum's order. The window names are repeated in
// the open_ functions at the end and have to agree with them.
constexpr KindNames kNames[] = {
    // The sales point's own closing authorisation uses the front desk's dialog: the same
    // controls, the cashier's password in 503.
    {"V_CAJAS", "ABRE_VCAJA", "PASS_HCAJA"},
    {"DLG_HCAJAS2", "ABRE_HCAJA", "PASS_HCAJA"},
    {"DLG_RCAJAS2", "ABRE_RCAJA", "PASS_RCAJA"},
    {"DLG_MCAJAS3", "ABRE_CAS_CAJA", "PASS_MCAJA"},
    {"MCAJAS2", "ABRE_RMESA", "PASS_MCAJA"},
};
const KindNames& names_of(BoxKind kind) { return kNames[int(kind)]; }

masters::ListLayout layout_of(BoxKind kind) {
  masters::ListLayout l;
  l.dialog = names_of(kind).window;
  l.table = tables_of(kind).header;
  l.order = tables_of(kind).header;
  l.close_button = IDOK;
  return l;
}

std::vector<masters::ComboEntry> cashier_entries(const std::vector<Cashier>& list) {
  std::vector<masters::ComboEntry> entries;
  for (const Cashier& c : list) entries.push_back({c.name, c.code});
  return entries;
}

// Fills a combo box, its entry preselected when it is the only one and `preselect`.
void fill(HWND combo, const std::vector<masters::ComboEntry>& entries, bool preselect) {
  masters::fill_combo(combo, entries);
  if (preselect && entries.size() == 1) SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// A password edit's text, then emptied: a refused password is typed again.
std::string take_password(HWND dialog, int id) {
  std::string typed = wb::window_text(GetDlgItem(dialog, id));
  SetDlgItemTextA(dialog, id, "");
  return typed;
}

// An amount field keeps only digits, the decimal point and thousands separators.
void keep_amount_characters(HWND edit) {
  const std::string text = wb::window_text(edit);
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.' || c == ',') kept.push_back(c);
  // Setting the text can raise EN_CHANGE again, which leads back here; this comparison ends the
  // round. Typing "12a.5" sets "12.5", and the second call finds nothing to remove.
  if (kept == text) return;
  SetWindowTextA(edit, kept.c_str());
  SendMessageA(edit, EM_SETSEL, WPARAM(kept.size()), LPARAM(kept.size()));
}

// An amount typed with thousands separators ("1,250.00" is 1250).
double amount_of(HWND dialog, int id) {
  // Each comma is dropped, so it never acts as a decimal sign: "12,50" gives 1250 and "12.50"
  // gives 12.5. A field without a number counts as 0.
  const std::string text = xb::strtran(wb::window_text(GetDlgItem(dialog, id)), ",");
  return xb::round(xb::val(xb::alltrim(text)).number_or(0), 2);
}

}  // namespace

CashBoxWindow::CashBoxWindow(BoxKind kind, std::string company, std::string ini_file)
    : MasterList(std::move(company), layout_of(kind)), kind_(kind), ini_file_(std::move(ini_file)) {}

std::string CashBoxWindow::current_box() {
  if (!has_current()) return {};
  return data::field_text(rows(), "CODIGO");
}

void CashBoxWindow::refused(const std::string& text, const std::string& title) const {
  data::show_message({text, title, data::MessageIcon::Stop});
}

void CashBoxWindow::shown_again() {
  const std::uint32_t at = has_current() ? rows().recno() : 0;
  refresh(at);
}

// Uses its own opening of the table, so the list stays on its row. The code is padded to this
// window's kind: a login's two-character "01" is sought as "01" and two blanks among the casino
// tables.
std::string CashBoxWindow::description_of(const std::string& box) {
  data::ScopedTable boxes(USE(nullptr, tables_of(kind_).header, tables_of(kind_).header));
  if (!boxes->Seek(xb::Value(data::company_key(company()) + box_code(kind_, box)))) return {};
  return data::trimmed_field_text(boxes->table(), "DESCRIP");
}

void CashBoxWindow::BindControls() {
  MasterList::BindControls();
  const std::pair<int, void (CashBoxWindow::*)()> actions[] = {
      {kOpen, &CashBoxWindow::OPEN_CAJA},          {kClose, &CashBoxWindow::CLOSE_CAJA},
      {kReopen, &CashBoxWindow::REOPEN_CAJA},      {kPreliminary, &CashBoxWindow::PRELIMINAR},
      {kCount, &CashBoxWindow::CONTEO},
  };
  for (const auto& [id, action] : actions) {
    if (id == kCount && kind_ != BoxKind::FrontDesk) continue;
    buttons_.push_back(std::make_unique<ui::WPushButton>(this, id));
    // The method pointer is copied into the handler by an initialiser: action is a structured
    // binding, which C++17 does not let a lambda capture directly, and it ends with the loop while
    // the handler lives on.
    Add(buttons_.back().get(), [this, action = action](ui::WDIALOG&, ui::WControlWindow&, int) {
      (this->*action)();
      return 1;
    });
  }
}

void CashBoxWindow::MONTARCOLUMNAS() {
  dbf::Table& t = rows();
  ui::AGREGARCOL(grid(), t, "Código", "CODIGO", tables_of(kind_).code_width == 4 ? "!!!!" : "!!");
  ui::AGREGARCOL(grid(), t, "Descripción", "DESCRIP", std::string(26, 'X'));
  ui::AGREGARCOL(
      grid(), t, "Estado", "", std::string(7, 'X'),
      [](dbf::Table* row) {
        return xb::Value(row && data::field_text(*row, "ESTADO") == "C" ? "Cerrada" : "Abierta");
      },
      std::nullopt, true);
  grid().CONFIGURE();
}

void CashBoxWindow::CONFIGBROW() {
  MasterList::CONFIGBROW();
  // A casino table binds no login: the table named like the login's open box is shown.
  const std::string open_box = XH_CAJAS.open != 1                  ? std::string("Ninguna...")
                               : kind_ == BoxKind::CasinoTable ? description_of(XH_CAJAS.box_code)
                                                               : xb::rtrim(XH_CAJAS.description);
  SetDlgItemTextA(hwnd, kOpenBox, open_box.c_str());
  if (kind_ == BoxKind::SalesPoint) {
    CheckDlgButton(hwnd, kPostInvoices, BST_CHECKED);
    if (company_setting("F_VENTAS", "NO_PCIERRE", company()).number_or(0) == 1)
      EnableWindow(GetDlgItem(hwnd, kPreliminary), FALSE);
  }
  // On the box of this login.
  const bool table = kind_ == BoxKind::CasinoTable;
  // A casino table's own session_kind of -1 matches no binding, so for that window the kind is
  // left out and the box code alone decides.
  if (XH_CAJAS.open == 1 && (table || XH_CAJAS.kind == tables_of(kind_).session_kind)) {
    dbf::Table& t = rows();
    for (t.go_top(); !t.eof(); t.skip(1)) {
      const std::string code = data::field_text(t, "CODIGO");
      if (has_current() && (table ? xb::rtrim(code) == xb::rtrim(XH_CAJAS.box_code) : bound_to(kind_, code))) {
        refresh(t.recno());
        return;
      }
    }
    refresh();
  }
}

std::string CashBoxWindow::opening_template(bool reopening) const {
  if (kind_ == BoxKind::Casino && reopening) return "REABRE_CAS_CAJA";
  return names_of(kind_).open_dialog;
}

int CashBoxWindow::cashier_password_id() const {
  return kind_ == BoxKind::SalesPoint || kind_ == BoxKind::FrontDesk ? kPassword2 : kPassword1;
}

// Gives 0 when the kind has no box password, and ask_opening then reads no second field. Otherwise
// it is the edit the cashier's password does not use: at the front desk the cashier's goes in
// kPassword2 and the box's in kPassword1; reservations have them the other way round.
int CashBoxWindow::box_password_id() const {
  if (!tables_of(kind_).box_password) return 0;
  return cashier_password_id() == kPassword2 ? kPassword1 : kPassword2;
}

void CashBoxWindow::show_amount_labels(HWND dialog) const {
  const char* currencies[] = {"MONEDA_1", "MONEDA_2"};
  std::string symbols[2];
  data::ScopedTable monedas(USE(nullptr, "MONEDAS", "MONEDAS"));
  for (int i = 0; i < 2; ++i) {
    const std::string code = company_setting("F_CASINO", currencies[i], company()).text_or("");
    if (monedas->Seek(xb::Value(data::company_key(company()) + code)))
      symbols[i] = data::trimmed_field_text(monedas->table(), "SIMBOLO");
  }
  // The order here is the order of the amount fields: fund in currency 1, fund in 2, initial
  // amount in 1, initial amount in 2. ask_opening reads kFirstAmount to kFirstAmount + 3 in the
  // same order, so changing one means changing both.
  const std::string labels[] = {"Fondo Caja " + symbols[0], "Fondo Caja " + symbols[1],
                                "Monto Inicial " + symbols[0], "Monto Inicial " + symbols[1]};
  for (int i = 0; i < 4; ++i) SetDlgItemTextA(dialog, kFirstAmountLabel + i, labels[i].c_str());
}

// Returns an Opening only when the checks in accept have passed; a cancelled dialog or too many
// wrong passwords gives nullopt. The steps hold references to the locals here, which works because
// the dialog is modal and ends before this method returns. Nothing is written to the tables.
std::optional<Opening> CashBoxWindow::ask_opening(const std::string& box, bool reopening) {
  const std::vector<masters::ComboEntry> entries = cashier_entries(cashiers(company(), false));
  const bool casino_opening = kind_ == BoxKind::Casino && !reopening;
  // A casino table's opening takes its shift; its reopening preselects nobody.
  const bool table_opening = kind_ == BoxKind::CasinoTable && !reopening;
  const bool preselect = preselects() && !(kind_ == BoxKind::CasinoTable && reopening);
  std::vector<masters::ComboEntry> shifts;
  if (casino_opening || table_opening)
    shifts = masters::combo_entries("JOR_CIE", "JOR_CIE", data::company_key(company()), "DESCRIP", "CODIGO");
  int wrong = 0;
  std::optional<Opening> result;
  masters::EditDialogSteps steps;
  steps.fill = [&](HWND h) {
    if (reopening) SetWindowTextA(h, "Reabrir Caja");
    fill(GetDlgItem(h, kCashiers), entries, preselect);
    for (int id : {kPassword1, kPassword2}) SendDlgItemMessageA(h, id, EM_LIMITTEXT, 10, 0);
    if (casino_opening || table_opening) fill(GetDlgItem(h, kShifts), shifts, true);
    if (casino_opening) show_amount_labels(h);
  };
  steps.accept = [&](HWND h) {
    // A table's shift is asked for before anything else.
    const std::optional<std::string> shift =
        table_opening ? masters::chosen_code(GetDlgItem(h, kShifts), shifts) : std::nullopt;
    if (table_opening && !shift) {
      refused(kNoShift, "ERROR");
      return false;
    }
    const std::optional<std::string> code = masters::chosen_code(GetDlgItem(h, kCashiers), entries);
    if (!code) {
      refused(kNoCashierChosen, "ERROR");
      return false;
    }
    // Both passwords are taken before either is checked, so both fields are empty after a refusal
    // and the message does not tell which one was wrong.
    const std::string cashier_typed = take_password(h, cashier_password_id());
    const std::string box_typed = box_password_id() ? take_password(h, box_password_id()) : std::string();
    if (!cashier_password_ok(company(), *code, cashier_typed) || !box_password_ok(kind_, company(), box, box_typed)) {
      refused(kWrongPassword, "ERROR");
      // The count runs across the tries in one dialog and starts at 0 in the next. Leaving through
      // EndDialog keeps result empty, so the opening is dropped.
      if (++wrong >= kMaxAttempts) EndDialog(h, 0);
      return false;
    }
    if (kind_ == BoxKind::SalesPoint && !station_allowed(kind_, company(), box, ini_file_)) {
      refused(station_refusal(kind_));
      return false;
    }
    Opening o;
    o.kind = kind_;
    o.company = company();
    o.box = box;
    o.cashier.code = *code;
    for (const auto& e : entries)
      if (e.code == *code) o.cashier.name = e.text;
    if (shift) o.shift = *shift;
    if (casino_opening) {
      if (!masters::chosen_code(GetDlgItem(h, kShifts), shifts)) {
        refused(kNoShift, "ERROR");
        return false;
      }
      o.fondo_m1 = amount_of(h, kFirstAmount);
      o.fondo_m2 = amount_of(h, kFirstAmount + 1);
      o.inicio_m1 = amount_of(h, kFirstAmount + 2);
      o.inicio_m2 = amount_of(h, kFirstAmount + 3);
    }
    result = o;
    return true;
  };
  steps.command = [](HWND h, int id, int code) {
    if (code == EN_CHANGE && id >= kFirstAmount && id < kFirstAmount + 4) keep_amount_characters(GetDlgItem(h, id));
  };
  if (!masters::run_edit_dialog(opening_template(reopening), steps)) return std::nullopt;
  return result;
}

// Lists only cashiers with CIERRE 1 and asks for the cashier's password alone, not the box's. It
// tells whether the closing may go on; the cashier chosen is not passed back.
bool CashBoxWindow::ask_authorisation() {
  const std::vector<masters::ComboEntry> entries = cashier_entries(cashiers(company(), true));
  const int password_id = kind_ == BoxKind::SalesPoint || kind_ == BoxKind::FrontDesk ? kPassword2 : kPassword1;
  int wrong = 0;
  masters::EditDialogSteps steps;
  steps.fill = [&](HWND h) {
    fill(GetDlgItem(h, kCashiers), entries, true);
    SendDlgItemMessageA(h, password_id, EM_LIMITTEXT, 10, 0);
  };
  steps.accept = [&](HWND h) {
    const std::optional<std::string> code = masters::chosen_code(GetDlgItem(h, kCashiers), entries);
    if (!code) {
      refused(kNoCashierChosen, "ERROR");
      return false;
    }
    if (!cashier_password_ok(company(), *code, take_password(h, password_id))) {
      refused(kWrongPassword, "ERROR");
      if (++wrong >= kMaxAttempts) EndDialog(h, 0);
      return false;
    }
    return true;
  };
  return masters::run_edit_dialog(names_of(kind_).pass_dialog, steps);
}

// An empty result means either that no row is selected, which stays silent, or that the station
// was refused, which has been shown already. The callers just return on it.
std::string CashBoxWindow::operable_box() {
  const std::string box = current_box();
  if (box.empty()) return {};
  if (!station_allowed(kind_, company(), box, ini_file_)) {
    refused(station_refusal(kind_));
    return {};
  }
  return box;
}

void CashBoxWindow::OPEN_CAJA() {
  const std::string box = operable_box();
  if (box.empty()) return;
  // Spares the user the dialog when the box is already open. It holds no lock, so open_box reads
  // ESTADO again before it writes.
  if (box_state(kind_, company(), box) == "A") {
    refused(kAlreadyOpen, "ERROR");
    return;
  }
  const std::optional<Opening> opening = ask_opening(box, false);
  if (!opening) return;
  const bool opened = open_box(*opening);
  shown_again();
  if (!opened) return;
  if (kind_ != BoxKind::CasinoTable) bind_login(*opening, description_of(box), false);
  TERMINAR();
}

// Writes nothing to the box tables: the session stays as it is and only the login is bound to it.
// For a casino table even the binding is left out, so what remains is the password check.
void CashBoxWindow::REOPEN_CAJA() {
  const std::string box = operable_box();
  if (box.empty()) return;
  if (box_state(kind_, company(), box) != "A") {
    refused(kNotOpenForReopen, "ERROR");
    return;
  }
  const std::optional<Opening> opening = ask_opening(box, true);
  if (!opening) return;
  if (kind_ != BoxKind::CasinoTable) bind_login(*opening, description_of(box), true);
  TERMINAR();
}

// Goes through its stages in order: who may close, whether the box is open, whether it has an open
// session, the user's confirmation, then the closing itself. A refusal at one stage leaves the
// tables and the login's binding as they were.
void CashBoxWindow::CLOSE_CAJA() {
  const std::string box = current_box();
  if (box.empty()) return;
  if (kind_ == BoxKind::SalesPoint) {
    if (XH_CAJAS.open != 1) {
      refused(kNoBoxOpen);
      return;
    }
    // This login's box: the one it opened, or the station's default box (bound without a kind).
    const bool own = xb::rtrim(XH_CAJAS.box_code) == xb::rtrim(box) &&
                     (XH_CAJAS.kind == tables_of(kind_).session_kind || XH_CAJAS.kind == 0);
    if (own) {
      if (xb::alltrim(XH_CAJAS.cashier_id).empty()) {
        refused(kNoCashier);
        return;
      }
    } else if (!ask_authorisation()) {
      // Another station's box: only a cashier allowed to close closes it from here.
      return;
    }
  } else if (!ask_authorisation()) {
    return;
  }
  if (box_state(kind_, company(), box) != "A") {
    refused(kNotOpen);
    return;
  }
  // Kept from before the closing because the report further down needs it: once close_box has
  // filled the end date, open_session no longer finds this row.
  const std::uint32_t session = open_session(kind_, company(), box);
  if (!session) {
    refused(kind_ == BoxKind::SalesPoint ? kNoSessionRowReopen : kNoSessionRow);
    return;
  }
  if (!confirm(kConfirmClose)) return;
  // A front-desk box closed through its count and closing is closed there; a reservation box
  // of that kind is not closed here.
  if ((kind_ == BoxKind::FrontDesk || kind_ == BoxKind::Reservations) &&
      data::optional_field_number(rows(), "TIP_CIERRE") != 0) {
    if (kind_ == BoxKind::FrontDesk) {
      // Cancelling the count question closes the box at once, so the list is refreshed after the
      // call. This window is the count's parent and stays open; TERMINAR is not run on this path.
      open_HCAJAS4(hwnd, company(), box);
      shown_again();
    }
    return;
  }
  // The checks above held no lock, so the open session may be gone by now; close_box then writes
  // nothing and the list is refreshed to show the present state.
  if (!close_box(kind_, company(), box)) {
    refused(kNoSessionRow);
    shown_again();
    return;
  }
  // The sales point's pending invoices go to the ledger and to inventory at its closing.
  if (kind_ == BoxKind::SalesPoint && IsDlgButtonChecked(hwnd, kPostInvoices) == BST_CHECKED &&
      company_setting("F_VENTAS", "NO_LINEA", company()).number_or(0) == 1)
    PROCESA_FACT(company(), box);
  // The other kinds' closing report of the session just completed.
  if (kind_ != BoxKind::SalesPoint) open_closing_report(hwnd, kind_, company(), box, session);
  // Comes after the posting and the report, both of which run with the closing already committed.
  data::show_message({kClosed, "Atención", data::MessageIcon::Information});
  shown_again();
  TERMINAR();
}

void CashBoxWindow::PRELIMINAR() {
  // The login must have a box open, but the report is of the selected box, which may be another
  // one.
  if (kind_ == BoxKind::SalesPoint && XH_CAJAS.open != 1) {
    refused(kNoBoxOpen);
    return;
  }
  const std::string box = current_box();
  if (box.empty()) return;
  // The sales point's report of the selected box's open session.
  if (kind_ == BoxKind::SalesPoint) {
    open_closing_report(hwnd, kind_, company(), box, open_session(kind_, company(), box));
    return;
  }
  if (box_state(kind_, company(), box) == "C") {
    refused(kClosedBox);
    return;
  }
  // The open session's report (the casino's prints nothing here).
  if (kind_ != BoxKind::Casino) open_closing_report(hwnd, kind_, company(), box, open_session(kind_, company(), box));
}

// Works on the login's own box from XH_CAJAS, not on the selected row. The session is looked up
// too, because another station may have closed the box while this login was still bound to it.
void CashBoxWindow::CONTEO() {
  if (XH_CAJAS.open != 1) {
    refused(kOpenFirst);
    return;
  }
  if (!open_session(kind_, company(), XH_CAJAS.box_code)) {
    refused(kSessionNotRunning);
    return;
  }
  if (kind_ == BoxKind::FrontDesk) open_HCAJAS5(hwnd, company(), XH_CAJAS.box_code);
}

V_CAJAS* open_V_CAJAS(const std::string& company, const std::string& ini_file) {
  return masters::open_window<V_CAJAS>("V_CAJAS", company, ini_file);
}
HCAJAS2* open_HCAJAS2(const std::string& company, const std::string& ini_file) {
  return masters::open_window<HCAJAS2>("DLG_HCAJAS2", company, ini_file);
}
RCAJAS2* open_RCAJAS2(const std::string& company, const std::string& ini_file) {
  return masters::open_window<RCAJAS2>("DLG_RCAJAS2", company, ini_file);
}
MCAJAS3* open_MCAJAS3(const std::string& company, const std::string& ini_file) {
  return masters::open_window<MCAJAS3>("DLG_MCAJAS3", company, ini_file);
}
// Takes no INI name from the caller; station_allowed returns before it reads the file for casino
// tables, so the fixed name does not affect that check.
MCAJAS2* open_MCAJAS2(const std::string& company) {
  return masters::open_window<MCAJAS2>("MCAJAS2", company, std::string("KORVANEL.INI"));
}

// Pairs the shell's identifiers with functions that open the four windows whose boxes can bind a
// login; the casino tables are not among them. Company and INI file come from the arguments of
// each call, so neither is fixed when the list is built.
std::vector<std::pair<std::string, shell::Opener>> cash_box_openers() {
  return {
      {shell::kSalesPointBoxes, [](const shell::OpenArgs& a) { open_V_CAJAS(a.company, a.frame.ini_file); }},
      {shell::kFrontDeskBoxes, [](const shell::OpenArgs& a) { open_HCAJAS2(a.company, a.frame.ini_file); }},
      {shell::kReservationBoxes, [](const shell::OpenArgs& a) { open_RCAJAS2(a.company, a.frame.ini_file); }},
      {shell::kCasinoBoxes, [](const shell::OpenArgs& a) { open_MCAJAS3(a.company, a.frame.ini_file); }},
  };
}

}  // namespace cashboxes
