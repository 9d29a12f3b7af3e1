/*
 * Runs the cheque entry form from opening to save. The tables, the work lines and the posting
 * service are prepared first, then the buttons, grid and header, and a stored cheque is loaded
 * unless the mode is New. A typed code is matched to its combo, and it is the combo's selection
 * that document() reads. ISSUE and PENDING hand that document to the posting service and empty the
 * form once a number comes back. The mode decides which buttons remain, which fields are enabled
 * and which save does anything.
 */
#include "app/cheques/cheque_entry.h"

#include <algorithm>

#include "app/cheques/cheque_print.h"
#include "app/masters/overrun_approval.h"
#include "app/masters/entry_fields.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/ui/app.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "core/ui/subclass.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace cheques {

namespace {

// The same count is used when the work table opens, when a stored cheque is loaded and when the
// form is cleared after a save.
constexpr int kBlankRows = 400;
constexpr char kAmountPicture[] = "999,999,999.99";
constexpr char kRatePicture[] = "99,999.99";
constexpr char kTotalPicture[] = "9,999,999,999.99";

// Bank, account, cheque and supplier each take 15 columns in a key, so "ABC" is followed by 12
// blanks and the next part starts at a fixed place.
std::string pad15(std::string_view s) { return xb::padr(s, 15); }
std::string text_of(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }
double number_of(const dbf::Table& t, const char* field) { return t.get(field).number_or(0); }
using masters::shown_amount;
using masters::typed_amount;

// The stored cheque of each mode: header and lines tables, the title and the load's error.
struct Family {
  const char* header;
  const char* lines;
  const char* lines_order;
  const char* title;
  const char* missing;
};
Family family_of(Mode mode) {
  switch (mode) {
    case Mode::View:
      return {"ENC_CHEQ", "DET_CHEQ", "DET_CHEQ1", "Cheque Histórico", "Error cargando Cargando Cheque Histórico"};
    case Mode::Pending:
      return {"PENC_CHE", "PDET_CHE", "PDET_CHE", "Cheque Pendiente ", "Error cargando cheque Pendiente"};
    // CONFIGBROW never loads in New mode, so here this case serves the recurring template.
    default:
      return {"XENC_CHE", "XDET_CHE", "PDET_CHE", "Cheque Regular", "Error cargando cheque Regular"};
  }
}

}  // namespace

// Only keeps its arguments; nothing is opened yet. n_rec is a record number in the header table of
// the mode, and load() refuses 0.
CHEQUES1::CHEQUES1(HWND parent, std::string company, Mode mode, std::string pend_mov, bool can_use_subs,
                   std::uint32_t n_rec)
    : EntryForm(parent, std::move(company)), mode_(mode), pend_mov_(std::move(pend_mov)),
      can_use_subs_(can_use_subs), n_rec_(n_rec) {}

CHEQUES1::~CHEQUES1() = default;

void CHEQUES1::ABRIRBASES() {
  // The wait window while the form opens, when there is a frame to show it over.
  wait_cursor_.emplace();
  wait_ = std::make_unique<ui::WAIT>();
  // The frame is tested before its handle is read, and a wait window that fails to open is dropped
  // like a missing frame.
  if (ui::frame() && IsWindow(ui::frame()->hwnd) && wait_->NEW()) {
    wait_->PUT_TEXT("Cargando Datos...");
  } else {
    // From here a null wait_ means that no wait window is shown, which CONFIGBROW tests before
    // writing to it.
    wait_.reset();
  }
  open_work(kBlankRows);
  // The posting service reaches the form through these callbacks. They capture this, so they are
  // valid only while the form lives.
  ChequeForm form;
  form.ask = [this](const data::Message& m) {
    // Only OK counts as a yes; Cancel or a closed box is a no.
    return ui::XMESSAGE_BOX(hwnd, m.text, m.title, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
  };
  form.focus = [this](Field f) { focus(f); };
  // An overrun of the budget waits for "Sobregiros por Cuenta" over this form.
  form.approve_overrun = [this](const masters::CHK_PRES& checker) { return masters::approve_overruns(hwnd, checker); };
  form.checking_lines = [this](bool on) { checking_lines(on); };
  // Built once the callbacks are filled in. ISSUE and PENDING use posting_ without a null test, so
  // this must have run before either of them.
  posting_ = std::make_unique<ChequePosting>(form);
}

void CHEQUES1::BindControls() {
  bind_grid(kEntryDialog);
  const auto button = [this](std::unique_ptr<ui::WPushButton>& b, int id, std::function<void()> act) {
    b = std::make_unique<ui::WPushButton>(this, id);
    // The action is captured by copy because the parameter is gone when this helper returns, long
    // before the button is pressed.
    Add(b.get(), [act](ui::WDIALOG&, ui::WControlWindow&, int) {
      act();
      return 1;
    });
  };
  // Both buttons are wired in every mode. CONFIGBROW then destroys those the mode lacks, and ISSUE
  // and PENDING test the mode again because F12 can still reach ISSUE without its button.
  button(pending_, kPending, [this] { PENDING(); });
  button(issue_, kIssue, [this] { ISSUE(); });
}

masters::LineCurrency CHEQUES1::line_currency() {
  // The cheque form's lines take the rate column of its settings.
  data::ScopedTable settings(USE(nullptr, "F_CHEQUE", "F_CHEQUE"));
  // The column is at least 1: a company without settings gets 1, a stored 0 is raised to 1, and a
  // stored 3 stays 3.
  const int column = settings->table().seek(xb::Value(company_key()))
                         ? std::max(1, int(number_of(settings->table(), "T_CAMBIO")))
                         : 1;
  return masters::chosen_currency(item(kCurrency), currencies_, company_, column);
}

// Describes the lines grid to the shared entry form. Currency and year are passed as callbacks,
// not values, because the header they come from can change after the grid is built.
void CHEQUES1::MONTARCOLUMNAS() {
  masters::CounterpartOptions o;
  o.read_only = mode_ == Mode::View;
  o.allow_subaccounts = can_use_subs_;
  o.currency = [this] { return line_currency(); };
  o.f12 = [this] { ISSUE(); };
  o.year = [this] { return xb::year(xb::ctod(masters::item_text(hwnd, kDate))); };
  o.totals_changed = [this] { show_totals(); };
  o.row_shown = [this](const std::string& cost_centre, const std::string& item) {
    masters::set_item_text(hwnd, kCostCentre, cost_centre);
    masters::set_item_text(hwnd, kItem, item);
  };
  make_lines(o);
}

// Fills the lists and the header, loads the stored cheque if there is one, and then settles what
// is enabled. The enabling comes after load() because load() runs account_chosen and
// supplier_chosen, which set the read-only state of the rates and the payee.
void CHEQUES1::CONFIGBROW() {
  if (wait_) wait_->PUT_TEXT("Cargando Tipos...");
  configure_grid();
  const std::string key = company_key();
  {
    data::ScopedTable suppliers(USE(nullptr, "PROVEE", "PROVEE"));
    dbf::Table& p = suppliers->table();
    // The seek settles on the first supplier at or after the company's key; the loop stops at the
    // first record of another company, so a company without suppliers gets an empty list.
    p.seek(xb::Value(key), true);
    for (; !p.eof() && text_of(p, "NEGOCIO") == xb::rtrim(key); p.skip())
      if (number_of(p, "INACTIVO") == 0) suppliers_.push_back({text_of(p, "NOMBRE"), text_of(p, "CODIGO")});
  }
  masters::fill_combo(item(kSupplierCombo), suppliers_);
  // The limit equals the 15 columns that pad15 gives the supplier in a key.
  SendMessageA(item(kSupplier), EM_LIMITTEXT, 15, 0);
  const auto font = masters::entry_font;
  // WM_SETFONT does not hand over ownership, so the fonts are kept in members for as long as the
  // controls draw with them.
  big_font_.reset(font(14));
  number_font_.reset(font(15));
  rate_font_.reset(font(12));
  rate_label_font_.reset(font(10));
  const std::pair<int, HFONT> fonts[] = {{kAmount, big_font_.get()}, {814, big_font_.get()},
                                         {kDate, big_font_.get()},   {810, big_font_.get()},
                                         {kNumber, number_font_.get()}, {811, number_font_.get()},
                                         {kRate, rate_font_.get()},  {kRate2, rate_font_.get()},
                                         {816, rate_label_font_.get()}, {817, rate_label_font_.get()}};
  for (const auto& [id, f] : fonts) SendMessageA(item(id), WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
  masters::set_item_text(hwnd, kDebit, "0.00");
  masters::set_item_text(hwnd, kCredit, "0.00");
  masters::set_item_text(hwnd, kAmount, "0.00");
  if (mode_ == Mode::New) {
    masters::set_item_text(hwnd, kDate, xb::dtoc(XDATE()));
  } else {
    if (mode_ == Mode::View) {
      // A viewed cheque cannot be saved, so both save buttons go, together with control 820.
      for (int id : {int(kPending), int(kIssue), 820}) DestroyWindow(item(id));
    } else {
      // A pending cheque keeps only the kPending button; a recurring template keeps neither.
      DestroyWindow(item(kIssue));
      if (mode_ == Mode::Recurring) DestroyWindow(item(kPending));
    }
    // The parent is held only when pend_mov was given. The history opens its read-only view with
    // an empty one and so stays usable beside it.
    if (!pend_mov_.empty()) hold_parent();
    if (!load()) {
      end_wait();
      // The close is posted, not done at once, so that CONFIGBROW can return before its window
      // goes. Returning here also means the number timer is never started for a failed load.
      PostMessageA(hwnd, kMsgClose, 0, 0);
      return;
    }
    if (mode_ == Mode::View) {
      for (int id : {kDate, kBank, kBankCombo, kAccount, kAccountCombo, kRate, kRate2, kSupplier, kSupplierCombo,
                     kPayee, kAmount, kTypist, kTypistCombo, kDescription, kCurrency})
        EnableWindow(item(id), FALSE);
    }
  }
  catch_f12({kDate, kBank, kAccount, kRate, kRate2, kSupplier, kPayee, kAmount, kTypist, kDescription, kBankCombo,
             kAccountCombo, kSupplierCombo, kTypistCombo},
            [this] { ISSUE(); });
  SetFocus(item(kBank));
  // Fires every 20 seconds until ONNCDESTROY kills it. It runs in every mode, but UPDATE_TIMER
  // acts only on a new cheque.
  SetTimer(hwnd, kNumberTimer, kNumberTimerMs, nullptr);
  // The active period: only a warning here.
  data::ScopedTable settings(USE(nullptr, "F_CHEQUE", "F_CHEQUE"));
  dbf::Table& f = settings->table();
  const bool has_settings = f.seek(xb::Value(key));
  // Month and year are compared separately, so a date that misses both gives two warnings in a
  // row. An empty date gives none, and the form goes on in either case.
  if (mode_ != Mode::View && has_settings) {
    const xb::Date date = xb::ctod(masters::item_text(hwnd, kDate));
    if (!date.empty() && xb::month(date) != int(number_of(f, "MES")))
      ui::XMESSAGE_BOX(hwnd, "El cheque a procesar se encuentra fuera del mes activo del módulo", "Advertencia",
                       MB_ICONWARNING);
    if (!date.empty() && xb::year(date) != int(number_of(f, "ANHO")))
      ui::XMESSAGE_BOX(hwnd, "El cheque a procesar se encuentra fuera del año activo del módulo", "Advertencia",
                       MB_ICONWARNING);
  }
  // The date may be typed only when the bank concept named in the settings has LEE_FECHA 1.
  // Missing settings or a missing concept leave it locked.
  bool reads_date = false;
  if (has_settings) {
    data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
    if (concepts->table().seek(xb::Value(key + xb::padr(text_of(f, "LIB_BANCO"), 2))))
      reads_date = number_of(concepts->table(), "LEE_FECHA") == 1;
  }
  if (mode_ != Mode::View) EnableWindow(item(kDate), reads_date);
  // The focus was put on the bank above; it moves back to the date only when that field is enabled
  // and can take it.
  if (reads_date && mode_ != Mode::View) SetFocus(item(kDate));
  if (mode_ == Mode::Pending || mode_ == Mode::Recurring) {
    // Enabling lets the rates take the focus but does not lift the read-only style that fill_rates
    // may have set during load().
    EnableWindow(item(kRate), TRUE);
    EnableWindow(item(kRate2), TRUE);
  }
  if (mode_ == Mode::New) {
    const bool detail = false;
    grid_.VLShow(detail ? 5 : 0);
    EnableWindow(grid_.hWnd(), detail);
  }
  lines_->show_row();
  end_wait();
}

// Both ways out of CONFIGBROW, the failed load and the normal end, pass through here, so neither
// the wait window nor the wait cursor outlasts the opening.
void CHEQUES1::end_wait() {
  focus_before_wait_ = nullptr;
  close_wait(wait_);
  wait_cursor_.reset();
}

// Puts a stored cheque into the controls. The order matters: the bank comes before its account,
// and the methods that react to a chosen code run before the stored values they would overwrite
// are set.
bool CHEQUES1::load() {
  const Family fam = family_of(mode_);
  data::ScopedTable headers(USE(nullptr, fam.header, ""));
  dbf::Table& h = headers->table();
  h.go_to(n_rec_);
  // Three ways to have no record: none was given, the number lies past the end of the table, or
  // the table did not settle on the number asked for.
  if (n_rec_ == 0 || h.eof() || h.recno() != n_rec_) {
    ui::XMESSAGE_BOX(hwnd, fam.missing, "Error", MB_ICONSTOP);
    return false;
  }
  SetWindowTextA(hwnd, fam.title);
  const std::string number = text_of(h, "CHEQUE");
  masters::set_item_text(hwnd, kNumber, number);
  masters::set_item_text(hwnd, kAmount, shown_amount(number_of(h, "MONTO"), kTotalPicture));
  masters::set_item_text(hwnd, kDate, xb::dtoc(h.get("FECHA").date()));
  masters::set_item_text(hwnd, kDescription, xb::rtrim(h.get("DESCRIP").text_or("")));
  masters::set_item_text(hwnd, kBank, text_of(h, "BANCO"));
  bank_chosen();
  masters::set_item_text(hwnd, kAccount, text_of(h, "CUENTA"));
  account_chosen();
  masters::set_item_text(hwnd, kSupplier, text_of(h, "PROVEEDOR"));
  supplier_chosen();
  // Set after supplier_chosen, which may put the supplier's present name in this field; the name
  // stored on the cheque has to win.
  masters::set_item_text(hwnd, kPayee, text_of(h, "NOM_PROVEE"));
  masters::set_item_text(hwnd, kTypist, text_of(h, "HECHO_POR"));
  masters::select_combo_code(item(kTypistCombo), typists_, text_of(h, "HECHO_POR"));
  // Outside View, account_chosen has just filled in rates for the account; the cheque's own rates
  // replace them here.
  masters::set_item_text(hwnd, kRate, shown_amount(number_of(h, "CAMBIO"), kRatePicture));
  masters::set_item_text(hwnd, kRate2, shown_amount(number_of(h, "CAMBIO2"), kRatePicture));
  // The lines before the blank rows.
  masters::StoredLines stored;
  stored.table = fam.lines;
  stored.order = fam.lines_order;
  // The key is the company followed by three 15-column parts, so bank "01", account "123" and
  // cheque "45" take 45 columns after the company.
  stored.key = company_key() + pad15(text_of(h, "BANCO")) + pad15(text_of(h, "CUENTA")) + pad15(number);
  // Rebuilds the key from a line. It must keep the same parts, order and widths as stored.key, or
  // no line would match its cheque.
  stored.key_of = [this](const dbf::Table& l) {
    return company_key() + pad15(text_of(l, "BANCO")) + pad15(text_of(l, "CUENTA")) + pad15(text_of(l, "CHEQUE"));
  };
  stored.fields = {"MOVIMIENTO", "CUENTA_CON", "DEBITO", "CREDITO", "COMENTARIO", "INDEX_N", "PARTIDA", "EJE", "FLUJO"};
  // A recurring template's lines are loaded without their cost centre.
  if (mode_ != Mode::Recurring) stored.fields.push_back("C_COSTO");
  stored.currency = line_currency().code;
  masters::load_stored_lines(work_->table(), company_, stored, kBlankRows);
  // The rows were written to the work table directly, so the lines are counted again before the
  // grid is redrawn.
  lines_->recount();
  grid_.REFRESHALL();
  return true;
}

// Stops when the account cannot be shown, leaving rates and totals as they were. A viewed cheque
// skips fill_rates so that its stored rates are not replaced.
void CHEQUES1::account_chosen() {
  if (!show_account(mode_ != Mode::View)) return;
  if (mode_ != Mode::View) fill_rates();
  show_totals();
}

void CHEQUES1::fill_rates() {
  const std::string key = company_key();
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  data::ScopedTable settings(USE(nullptr, "F_CHEQUE", "F_CHEQUE"));
  data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
  dbf::Table& n = companies->table();
  dbf::Table& f = settings->table();
  // Without the company's record there is no target currency, so both rates keep what they show.
  if (!n.seek(xb::Value(key))) return;
  const bool has_settings = f.seek(xb::Value(key));
  const int column = has_settings ? std::max(1, int(number_of(f, "T_CAMBIO"))) : 1;
  // Rates are typed by hand only if the settings exist, their bank concept exists and LEE_CAMBIO
  // is 1; the tests run in that order because each needs the one before it.
  const bool reads_rates = has_settings && concepts->table().seek(xb::Value(key + xb::padr(text_of(f, "LIB_BANCO"), 2))) &&
                           number_of(concepts->table(), "LEE_CAMBIO") == 1;
  const std::string currency = masters::combo_code(item(kCurrency), currencies_);
  const xb::Date date = xb::ctod(masters::item_text(hwnd, kDate));
  // Fills one rate for a target currency. If the account is already in that currency, or rates are
  // not typed, the rate is looked up and locked; otherwise the field is emptied and opened for
  // typing. With account currency "02", main currency "01" and second currency "02", kRate may be
  // typed while kRate2 is always locked.
  const auto fill = [&](int id, const std::string& target) {
    if (xb::rtrim(currency) == xb::rtrim(target)) {
      masters::set_item_text(hwnd, id, shown_amount(CAMBIO_ACT(company_, rates, target, currency, 0, 0, column), "9,999.99"));
      SendMessageA(item(id), EM_SETREADONLY, TRUE, 0);
    } else if (!reads_rates) {
      masters::set_item_text(hwnd, id, shown_amount(XCAMBIO_SPEC(company_, rates, target, currency, date, column), kRatePicture));
      SendMessageA(item(id), EM_SETREADONLY, TRUE, 0);
    } else {
      masters::set_item_text(hwnd, id, "");
      SendMessageA(item(id), EM_SETREADONLY, FALSE, 0);
    }
  };
  fill(kRate, text_of(n, "MONEDA_CON"));
  // The second rate is touched only when the company keeps two currencies.
  if (number_of(n, "DOBLE_MON") == 1) fill(kRate2, text_of(n, "MONEDA_D"));
}

// A supplier with LEE_NOM 1 has its payee typed by hand, so the field is opened and its text kept.
// Any other known supplier puts its own name there and locks it; a blank or unknown code locks the
// field without changing its text.
void CHEQUES1::supplier_chosen() {
  const std::string supplier = xb::alltrim(masters::item_text(hwnd, kSupplier));
  masters::select_combo_code(item(kSupplierCombo), suppliers_, supplier);
  data::ScopedTable suppliers(USE(nullptr, "PROVEE", "PROVEE"));
  dbf::Table& p = suppliers->table();
  const bool found = !supplier.empty() && p.seek(xb::Value(company_key() + pad15(supplier)));
  const bool typed = found && number_of(p, "LEE_NOM") == 1;
  if (found && !typed) masters::set_item_text(hwnd, kPayee, text_of(p, "NOMBRE"));
  SendMessageA(item(kPayee), EM_SETREADONLY, typed ? FALSE : TRUE, 0);
}

// Handles Enter in a header field. Where a code is expected, the focus moves on only if the combo
// holds a selection, so an unknown code keeps the user in the field.
void CHEQUES1::code_entered(int edit) {
  switch (edit) {
    case kDate:
      SetFocus(item(kBank));
      break;
    case kBank:
      bank_chosen();
      // The old account belonged to the bank chosen before, so it is cleared.
      masters::set_item_text(hwnd, kAccount, "");
      if (!masters::combo_code(item(kBankCombo), banks_).empty()) SetFocus(item(kAccount));
      break;
    case kAccount:
      account_chosen();
      // The read-only style left by fill_rates decides the next stop: the rate if it can be typed,
      // the supplier if not.
      if (!masters::combo_code(item(kAccountCombo), accounts_).empty())
        SetFocus(item(GetWindowLongPtrA(item(kRate), GWL_STYLE) & ES_READONLY ? kSupplier : kRate));
      break;
    case kRate: {
      // On to "TC2:" while the company keeps a second currency that is not the account's own.
      data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
      dbf::Table& n = companies->table();
      const bool second = n.seek(xb::Value(company_key())) && number_of(n, "DOBLE_MON") == 1 &&
                          xb::rtrim(text_of(n, "MONEDA_D")) !=
                              xb::rtrim(masters::combo_code(item(kCurrency), currencies_));
      SetFocus(item(second ? kRate2 : kSupplier));
      break;
    }
    case kRate2:
      SetFocus(item(kSupplier));
      break;
    case kSupplier:
      supplier_chosen();
      if (!masters::combo_code(item(kSupplierCombo), suppliers_).empty())
        SetFocus(item(GetWindowLongPtrA(item(kPayee), GWL_STYLE) & ES_READONLY ? kAmount : kPayee));
      break;
    case kPayee:
      SetFocus(item(kAmount));
      break;
    case kAmount:
      // The typed text is read as a number and written back through the picture, so 1500 comes
      // back as 1,500.00.
      masters::set_item_text(hwnd, kAmount, shown_amount(typed_amount(masters::item_text(hwnd, kAmount)), kAmountPicture));
      SetFocus(item(kTypist));
      break;
    case kTypist:
      masters::select_combo_code(item(kTypistCombo), typists_, xb::alltrim(masters::item_text(hwnd, kTypist)));
      if (!masters::combo_code(item(kTypistCombo), typists_).empty()) SetFocus(item(kDescription));
      break;
    default:
      break;
  }
}

// Takes the codes from the combo selections and the payee, description, amount and rates from the
// edits. n_rec is passed on unchanged and is 0 for a new cheque.
ChequeDocument CHEQUES1::document() {
  ChequeDocument d;
  d.mode = mode_;
  d.n_rec = n_rec_;
  d.fecha = xb::ctod(masters::item_text(hwnd, kDate));
  d.banco = xb::alltrim(masters::combo_code(item(kBankCombo), banks_));
  d.cuenta = xb::alltrim(masters::combo_code(item(kAccountCombo), accounts_));
  d.proveedor = xb::alltrim(masters::combo_code(item(kSupplierCombo), suppliers_));
  d.hecho_por = xb::alltrim(masters::combo_code(item(kTypistCombo), typists_));
  d.nom_provee = masters::item_text(hwnd, kPayee);
  d.monto = typed_amount(masters::item_text(hwnd, kAmount));
  d.descrip = masters::item_text(hwnd, kDescription);
  d.cambio = typed_amount(masters::item_text(hwnd, kRate));
  d.cambio2 = typed_amount(masters::item_text(hwnd, kRate2));
  d.lines = masters::work_lines_as<ChequeLine>(work_->table());
  return d;
}

void CHEQUES1::focus(Field f) {
  const int id = [f] {
    switch (f) {
      case Field::Date: return int(kDate);
      case Field::Bank: return int(kBank);
      case Field::Account: return int(kAccount);
      case Field::Supplier: return int(kSupplier);
      case Field::Typist: return int(kTypist);
      case Field::Rate: return int(kRate);
      case Field::Rate2: return int(kRate2);
      // Any other Field value sends the focus to the lines.
      default: return int(kGrid);
    }
  }();
  // A refusal while a wait window stands: the focus comes back here when the wait closes.
  focus_after_wait(item(id));
}

// Posts first, prints second and clears last. A refusal returns before printing and leaves the
// form filled for correction.
std::optional<std::string> CHEQUES1::ISSUE() {
  if (mode_ != Mode::New) return std::nullopt;
  ChequeDocument d = document();
  const std::optional<std::string> number = posting_->PROCESS_ASIENTO(d);
  // A rate of 0 was set to 1 by the check.
  masters::set_item_text(hwnd, kRate, shown_amount(d.cambio, kRatePicture));
  // A second rate of 0 is not written back, so an empty field stays empty.
  if (d.cambio2 != 0) masters::set_item_text(hwnd, kRate2, shown_amount(d.cambio2, kRatePicture));
  if (!number) return std::nullopt;
  // Printing follows the posting and never undoes it.
  ChequePrintOptions print;
  print.owner = hwnd;
  xPRINT_CHEQ(company_, d.banco, d.cuenta, *number, print);
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  // The voucher is printed only for accounts with PRINT_COMP 1. The issued cheque is looked up by
  // its new number because COMP_CHEQ takes record numbers.
  if (accounts->table().seek(xb::Value(company_key() + pad15(d.banco) + pad15(d.cuenta))) &&
      number_of(accounts->table(), "PRINT_COMP") == 1) {
    data::ScopedTable issued(USE(nullptr, "ENC_CHEQ", "ENC_CHE3"));
    if (issued->table().seek(xb::Value(company_key() + pad15(d.banco) + pad15(d.cuenta) + pad15(*number))))
      COMP_CHEQ(hwnd, company_, {issued->table().recno()});
  }
  clear_after_save();
  return number;
}

std::optional<std::string> CHEQUES1::PENDING() {
  if (mode_ != Mode::New && mode_ != Mode::Pending) return std::nullopt;
  ChequeDocument d = document();
  const std::optional<std::string> number = posting_->PROCESS_PEND(d);
  if (!number) return std::nullopt;
  clear_after_save();
  // A new form stays open for the next cheque; one opened on a pending cheque is done with its
  // record and closes.
  if (mode_ == Mode::Pending) PostMessageA(hwnd, kMsgClose, 0, 0);
  return number;
}

// Date, bank, account and rates are kept, so that several cheques can be drawn on one account in a
// row.
void CHEQUES1::clear_after_save() {
  clear_lines(kBlankRows);
  for (int id : {kSupplier, kTypist, kDescription, kPayee}) masters::set_item_text(hwnd, id, "");
  masters::set_item_text(hwnd, kAmount, "0.00");
  // Clearing the edits is not enough: document() reads these combos, and the previous supplier and
  // typist would pass into the next cheque.
  for (int id : {kSupplierCombo, kTypistCombo}) SendMessageA(item(id), CB_SETCURSEL, WPARAM(-1), 0);
  show_totals();
  set_focus(item(IsWindowEnabled(item(kDate)) ? kDate : kAccount));
}

void CHEQUES1::LEAVE() { leave(kLeaveQuestion); }

// The number shown is a forecast. document() does not carry it, and the number that counts is the
// one the posting returns. An empty answer leaves the last one on screen.
void CHEQUES1::UPDATE_TIMER() {
  if (mode_ != Mode::New) return;
  const std::string next = next_of_account_series("SERIAL_IMP");
  if (!next.empty()) masters::set_item_text(hwnd, kNumber, next);
}

std::optional<LRESULT> CHEQUES1::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (common_message(msg)) return 0;
  if (msg == WM_TIMER && w == kNumberTimer) {
    // The timer only posts the message, so a tick and any other sender of kMsgNextNumber take the
    // same path.
    PostMessageA(hwnd, kMsgNextNumber, 0, 0);
    return 0;
  }
  if (msg == kMsgNextNumber) {
    UPDATE_TIMER();
    return 0;
  }
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w);
  const int code = HIWORD(w);
  if (code == CBN_SELCHANGE) {
    if (shared_combo_chosen(id)) {
      if (id == kAccountCombo) account_chosen();
      return 0;
    }
    if (id == kSupplierCombo) {
      // The chosen code is copied to the edit first because supplier_chosen works from the edit,
      // as it does for a typed code.
      masters::set_item_text(hwnd, kSupplier, masters::combo_code(item(kSupplierCombo), suppliers_));
      supplier_chosen();
      return 0;
    }
  }
  if (code == EN_CHANGE && id == kRate) {
    masters::keep_rate_sign(hwnd, kRate, company_, masters::combo_code(item(kCurrency), currencies_));
    return 0;
  }
  // Enter in a dialog arrives as a click on IDOK, so the focus tells what was meant: a header
  // field, the description, the grid, or the button itself.
  if (id == IDOK && code == BN_CLICKED) {
    const HWND f = GetFocus();
    for (int edit : {kDate, kBank, kAccount, kRate, kRate2, kSupplier, kPayee, kAmount, kTypist})
      if (f == item(edit)) {
        code_entered(edit);
        return 0;
      }
    if (f == item(kDescription)) {
      SetFocus(grid_.hWnd());
      return 0;
    }
    // The focus may be in a control inside the grid, such as a cell's editor, so children count as
    // the grid.
    if (f && (f == grid_.hWnd() || IsChild(grid_.hWnd(), f))) {
      lines_->enter();
      return 0;
    }
    if (f == item(IDOK)) PostMessageA(hwnd, kMsgClose, 0, 0);  // "Salir"
    return 0;
  }
  if (id == IDCANCEL) {
    LEAVE();
    return 0;
  }
  return std::nullopt;
}

void CHEQUES1::ONNCDESTROY() {
  KillTimer(hwnd, kNumberTimer);
  release_parent();
  WDIAG::ONNCDESTROY();
}

CHEQUES1* open_CHEQUES1(HWND parent, const std::string& company) {
  return ui::open_kept_window<CHEQUES1>(kEntryDialog, {}, parent, company);
}

}  // namespace cheques
