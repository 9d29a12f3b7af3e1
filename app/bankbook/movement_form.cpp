/*
 * Runs the bank-book movement window, from filling its controls to handing the finished movement
 * to `MovementPosting`. Concept and account together decide which header fields are open and which
 * rates are shown, and `concept_flags` and `account_currency` look both up afresh on each call
 * instead of keeping them. `document` gathers the controls and the work table into one
 * `MovementDocument`, which the two save methods pass to `posting_`. The mode limits what can be
 * done: a new movement can be posted or kept pending, a pending one only saved again, a historic
 * one only viewed.
 */
#include "app/bankbook/movement_form.h"

#include <algorithm>

#include "app/masters/entry_fields.h"
#include "app/masters/overrun_approval.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "core/ui/subclass.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace bankbook {

namespace {

// Blank lines when the form opens and after a save.
constexpr int kOpeningRows = 500;
constexpr int kRowsAfterSave = 1000;
// The bank book always takes the first rate column.
constexpr int kRateColumn = 1;
constexpr char kAmountPicture[] = "999,999,999.99";
// Stored amounts get one integer digit more than typed ones, ten against nine.
constexpr char kStoredAmountPicture[] = "9,999,999,999.99";
constexpr char kRatePicture[] = "99,999.99";
constexpr char kStoredRatePicture[] = "9,999.99";

std::string pad15(std::string_view s) { return xb::padr(s, 15); }
std::string text_of(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }
double number_of(const dbf::Table& t, const char* field) { return t.get(field).number_or(0); }
using masters::shown_amount;
using masters::typed_amount;

// The stored movement of each mode: header and lines tables, the title and the load's error.
struct Family {
  const char* header;
  const char* lines;
  const char* lines_order;
  const char* title;
  const char* missing;
};
// Any mode but View gets the pending tables. `load` is the one caller and runs for stored
// movements only, so New does not arrive here.
Family family_of(MovementMode mode) {
  if (mode == MovementMode::View)
    return {"ENC_LIB", "DET_LIB", "DET_LIB", "Movimiento Bancario Histórico",
            "Error cargando Cargando Cheque Histórico"};
  return {"PENC_LI", "PDET_LI", "PDET_LI", "Movimiento Bancario Pendiente ", "Error cargando cheque Pendiente"};
}

}  // namespace

LIB_BAN::LIB_BAN(HWND parent, std::string company, MovementFormOptions options)
    : EntryForm(parent, std::move(company)), options_(std::move(options)) {}

LIB_BAN::~LIB_BAN() = default;

// The posting object reaches the window only through these callbacks. They capture `this`, so it
// must not outlive the form, which owns it.
void LIB_BAN::ABRIRBASES() {
  open_work(kOpeningRows);
  MovementForm form;
  form.ask = [this](const data::Message& m) {
    // Only OK counts as consent; Cancel or closing the box answers false.
    return ui::XMESSAGE_BOX(hwnd, m.text, m.title, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
  };
  form.focus = [this](MovementField f) { focus(f); };
  // An overrun of the budget waits for "Sobregiros por Cuenta" over this form.
  form.approve_overrun = [this](const masters::CHK_PRES& checker) { return masters::approve_overruns(hwnd, checker); };
  form.checking_lines = [this](bool on) { checking_lines(on); };
  posting_ = std::make_unique<MovementPosting>(form);
}

void LIB_BAN::BindControls() {
  bind_grid(kMovementDialog);
  ui::bind_button(*this, pending_, kPending, [this] { PROCESS_PEND(); });
}

masters::LineCurrency LIB_BAN::line_currency() {
  return masters::chosen_currency(item(kCurrency), currencies_, company_, kRateColumn);
}

void LIB_BAN::MONTARCOLUMNAS() {
  masters::CounterpartOptions o;
  o.read_only = options_.mode == MovementMode::View;
  o.allow_subaccounts = options_.can_use_subs;
  o.credit_typed_checks_flows = true;
  o.credit_enter_by_centres_and_items = true;
  o.check_cost_centre = false;
  o.clear_cost_centre_with_account = false;
  // Currency and year are callbacks, not values, because the user can change the account and the
  // date after the columns are built.
  o.currency = [this] { return line_currency(); };
  o.f12 = [this] { PROCESS_ASIENTO(); };
  o.year = [this] { return xb::year(xb::ctod(masters::item_text(hwnd, kDate))); };
  o.totals_changed = [this] { show_totals(); };
  make_lines(o);
}

// Order matters here: the concept list must be filled before `load` selects from it, and a bank
// and account fixed by the reconciliation must be in place before the currency test that can
// disable the grid.
void LIB_BAN::CONFIGBROW() {
  configure_grid();
  const std::string key = company_key();
  {
    // A new movement offers only the concepts shown for typing.
    data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
    dbf::Table& c = concepts->table();
    // A soft seek on the company key alone lands on its first concept, and the loop ends at the
    // first row of another company. Both sides are trimmed because `text_of` strips the padding. A
    // stored movement also lists the hidden concepts, so that its own can be selected.
    c.seek(xb::Value(key), true);
    for (; !c.eof() && text_of(c, "NEGOCIO") == xb::rtrim(key); c.skip())
      if (stored_movement() || number_of(c, "SHOW") == 1)
        concepts_.push_back({text_of(c, "DESCRIP"), text_of(c, "CONCEPTO")});
  }
  masters::fill_combo(item(kConceptCombo), concepts_);
  // Two characters is the width to which `concept_flags` pads the code for its key.
  SendMessageA(item(kConcept), EM_LIMITTEXT, 2, 0);
  // The fonts live in members because WM_SETFONT does not hand ownership to the control; the
  // handles must last as long as the controls use them.
  amount_font_.reset(masters::entry_font(14));
  number_font_.reset(masters::entry_font(15));
  for (int id : {int(kAmount), 814})
    SendMessageA(item(id), WM_SETFONT, reinterpret_cast<WPARAM>(amount_font_.get()), FALSE);
  for (int id : {int(kNumber), 811})
    SendMessageA(item(id), WM_SETFONT, reinterpret_cast<WPARAM>(number_font_.get()), FALSE);
  for (int id : {kDebit, kCredit, kAmount}) masters::set_item_text(hwnd, id, "0.00");
  masters::set_item_text(hwnd, kDate, xb::dtoc(options_.conciliar ? options_.fecha : XDATE()));
  if (options_.conciliar) {
    masters::set_item_text(hwnd, kBank, options_.banco);
    bank_chosen();
    masters::set_item_text(hwnd, kAccount, options_.cuenta);
    account_chosen();
    // Bank and account stay as the reconciliation gave them. The pending button goes too, matching
    // `PROCESS_PEND`, which returns without saving in this case.
    for (int id : {kBank, kBankCombo, kAccount, kAccountCombo}) EnableWindow(item(id), FALSE);
    DestroyWindow(item(kPending));
  }
  if (stored_movement()) {
    if (options_.mode == MovementMode::View) {
      for (int id : {int(kPending), int(kProcess)}) DestroyWindow(item(id));
    } else {
      // A pending movement keeps only the button that saves it again; `PROCESS_ASIENTO` accepts
      // new movements alone.
      DestroyWindow(item(kProcess));
    }
    hold_parent();
    if (!load()) {
      // The close is posted so that the opening can finish first. The early return leaves the
      // timer unset and F12 uncaught.
      PostMessageA(hwnd, masters::kMsgCloseEntry, 0, 0);
      return;
    }
    if (options_.mode == MovementMode::View) {
      for (int id : {kConcept, kConceptCombo, kDate, kDocument, kBank, kBankCombo, kAccount, kAccountCombo, kRate,
                     kRate2, kAmount, kTypist, kTypistCombo, kDescription, kCurrency})
        EnableWindow(item(id), FALSE);
    }
  }
  // These are the header fields only; F12 inside the grid arrives through the `f12` callback given
  // in `MONTARCOLUMNAS`.
  catch_f12({kConcept, kConceptCombo, kDate, kDocument, kBank, kBankCombo, kAccount, kAccountCombo, kRate, kRate2,
             kAmount, kTypist, kTypistCombo, kDescription},
            [this] { PROCESS_ASIENTO(); });
  SetTimer(hwnd, kMovementTimer, kMovementTimerMs, nullptr);
  // `found` is false when bank or account is blank or CUEN_LIB has no such pair, and the grid then
  // starts disabled.
  if (!account_currency().found) {
    grid_.VLShow(0);
    EnableWindow(grid_.hWnd(), FALSE);
  }
  if (options_.conciliar) {
    EnableWindow(item(kDate), TRUE);
    focus_after_opening(kDate);
    return;
  }
  if (options_.mode == MovementMode::View) {
    focus_after_opening(kBank);
    return;
  }
  // The module's active period: only said here.
  data::ScopedTable settings(USE(nullptr, "F_CHEQUE", "F_CHEQUE"));
  dbf::Table& f = settings->table();
  // Month and year are compared separately and neither message stops the opening. With MES 2 and
  // ANHO 2024, a date in March 2024 brings the first message only, and one in March 2025 brings
  // both. No settings row, or an empty date, brings none.
  if (f.seek(xb::Value(key))) {
    const xb::Date date = xb::ctod(masters::item_text(hwnd, kDate));
    if (!date.empty() && xb::month(date) != int(number_of(f, "MES")))
      ui::XMESSAGE_BOX(hwnd, "El movimiento a procesar se encuentra fuera del mes activo del módulo", "Error",
                       MB_ICONSTOP);
    if (!date.empty() && xb::year(date) != int(number_of(f, "ANHO")))
      ui::XMESSAGE_BOX(hwnd, "El movimiento a procesar se encuentra fuera del año activo del módulo", "Error",
                       MB_ICONSTOP);
  }
  focus_after_opening(kConcept);
}

void LIB_BAN::focus_after_opening(int id) {
  // Posted: the activation of the new window would otherwise give the focus to its first field.
  SetFocus(item(id));
  // TRUE in the last argument makes the message read its first as a control handle instead of a
  // next or previous flag.
  PostMessageA(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(id)), TRUE);
}

// Fills the form from the header row at `n_rec` and copies its lines to the work table. Returns
// false, after telling the user, when that row cannot be reached.
bool LIB_BAN::load() {
  const Family fam = family_of(options_.mode);
  data::ScopedTable headers(USE(nullptr, fam.header, ""));
  dbf::Table& h = headers->table();
  if (options_.n_rec != 0) h.go_to(options_.n_rec);
  // A record number of 0 means none was given. Ending at eof or on another record means the row is
  // not there, so nothing is shown from it.
  if (options_.n_rec == 0 || h.eof() || h.recno() != options_.n_rec) {
    ui::XMESSAGE_BOX(hwnd, fam.missing, "Error", MB_ICONSTOP);
    return false;
  }
  SetWindowTextA(hwnd, fam.title);
  const std::string number = text_of(h, "MOVIMIENTO");
  masters::set_item_text(hwnd, kNumber, number);
  masters::set_item_text(hwnd, kAmount, shown_amount(number_of(h, "MONTO"), kStoredAmountPicture));
  masters::set_item_text(hwnd, kDescription, xb::rtrim(h.get("DESCRIP").text_or("")));
  // Bank goes before account because the account is looked up under the pair. Both calls must
  // precede the stored rates below, since `account_chosen` fills the rate fields itself when the
  // movement is editable.
  masters::set_item_text(hwnd, kBank, text_of(h, "BANCO"));
  bank_chosen();
  masters::set_item_text(hwnd, kAccount, text_of(h, "CUENTA"));
  account_chosen();
  // For a pending movement `concept_chosen` blanks the document, recalculates the rates and may
  // put today's date in. The stored date, document and rates are therefore written after it; moved
  // above, they would be lost.
  masters::set_item_text(hwnd, kConcept, text_of(h, "CONCEPTO"));
  concept_chosen();
  masters::set_item_text(hwnd, kDate, xb::dtoc(h.get("FECHA").date()));
  masters::set_item_text(hwnd, kTypist, text_of(h, "HECHO_POR"));
  masters::select_combo_code(item(kTypistCombo), typists_, text_of(h, "HECHO_POR"));
  masters::set_item_text(hwnd, kDocument, text_of(h, "DOCUMENTO"));
  masters::set_item_text(hwnd, kRate, shown_amount(number_of(h, "CAMBIO"), kStoredRatePicture));
  masters::set_item_text(hwnd, kRate2, shown_amount(number_of(h, "CAMBIO2"), kStoredRatePicture));
  masters::StoredLines stored;
  stored.table = fam.lines;
  stored.order = fam.lines_order;
  stored.key = company_key() + pad15(text_of(h, "BANCO")) + pad15(text_of(h, "CUENTA")) + pad15(number);
  // Must build the key exactly as `stored.key` does, padding included. The bank account is CUENTA
  // here; CUENTA_CON is the ledger account of the line.
  stored.key_of = [this](const dbf::Table& l) {
    return company_key() + pad15(text_of(l, "C_BANCO")) + pad15(text_of(l, "CUENTA")) +
           pad15(text_of(l, "MOVIMIENTO"));
  };
  stored.fields = {"MOVIMIENTO", "CUENTA_CON", "DEBITO",  "CREDITO", "COMENTARIO",
                   "INDEX_N",    "PARTIDA",    "EJE",     "FLUJO",   "C_COSTO"};
  stored.currency = line_currency().code;
  masters::load_stored_lines(work_->table(), company_, stored, kOpeningRows);
  // The work table was filled behind the grid's back, so the count, the display and the totals are
  // each brought up to date.
  lines_->recount();
  grid_.REFRESHALL();
  show_totals();
  return true;
}

// With no concept chosen, or one missing from CONCEPT5, all the switches stay false, which callers
// treat as a concept that lets neither rate, document nor date be typed.
LIB_BAN::ConceptFlags LIB_BAN::concept_flags() {
  ConceptFlags c;
  const std::string code = masters::combo_code(item(kConceptCombo), concepts_);
  if (code.empty()) return c;
  data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
  dbf::Table& t = concepts->table();
  if (!t.seek(xb::Value(company_key() + xb::padr(code, 2)))) return c;
  c.found = true;
  c.lee_cambio = number_of(t, "LEE_CAMBIO") == 1;
  c.lee_doc = number_of(t, "LEE_DOC") == 1;
  c.lee_fecha = number_of(t, "LEE_FECHA") == 1;
  return c;
}

LIB_BAN::AccountCurrency LIB_BAN::account_currency() {
  AccountCurrency a;
  const std::string bank = masters::combo_code(item(kBankCombo), banks_);
  const std::string account = masters::combo_code(item(kAccountCombo), accounts_);
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  // The company's currencies are filled in even when the account lookup below fails; `found`
  // speaks for the bank account alone.
  if (companies->table().seek(xb::Value(company_key()))) {
    a.accounting = text_of(companies->table(), "MONEDA_CON");
    a.second = text_of(companies->table(), "MONEDA_D");
    a.double_currency = number_of(companies->table(), "DOBLE_MON") == 1;
  }
  if (bank.empty() || account.empty()) return a;
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  if (!accounts->table().seek(xb::Value(company_key() + pad15(bank) + pad15(account)))) return a;
  a.found = true;
  a.moneda = text_of(accounts->table(), "MONEDA");
  return a;
}

void LIB_BAN::concept_chosen() {
  const std::string code = xb::alltrim(masters::item_text(hwnd, kConcept));
  masters::select_combo_code(item(kConceptCombo), concepts_, code);
  // A historic movement stops here with its combo selected, so the stored rates, document and date
  // are not touched.
  if (options_.mode == MovementMode::View) return;
  const ConceptFlags c = concept_flags();
  fill_rates(false);
  masters::set_item_text(hwnd, kDocument, "");
  EnableWindow(item(kDocument), c.lee_doc);
  // Under the reconciliation the date is left alone. Otherwise a concept that reads no date puts
  // today's back and locks the field.
  if (!options_.conciliar) {
    if (!c.lee_fecha) masters::set_item_text(hwnd, kDate, xb::dtoc(XDATE()));
    EnableWindow(item(kDate), c.lee_fecha);
  }
}

void LIB_BAN::account_chosen() {
  const bool editable = options_.mode != MovementMode::View;
  // When `show_account` returns false, neither rates nor totals are refreshed.
  if (!show_account(editable)) return;
  if (editable) fill_rates(true);
  show_totals();
}

// Each rate field ends in one of three states: filled and locked when the account is already in
// the target currency, looked up and locked when the concept reads no rate, or blank and open for
// typing. For an account in B, with A for accounting and B as second currency, a concept that
// reads rates opens the first field and locks the second.
void LIB_BAN::fill_rates(bool by_date) {
  const ConceptFlags c = concept_flags();
  const AccountCurrency a = account_currency();
  const auto set = [this](int id, const std::string& text, bool enabled) {
    masters::set_item_text(hwnd, id, text);
    EnableWindow(item(id), enabled);
  };
  // Without an account there is no currency to convert from, so both rates are blanked; the first
  // still opens if the concept reads a rate.
  if (!a.found) {
    set(kRate, "", c.lee_cambio);
    set(kRate2, "", false);
    return;
  }
  data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
  const xb::Date date = xb::ctod(masters::item_text(hwnd, kDate));
  const auto fill = [&](int id, const std::string& target) {
    if (xb::rtrim(a.moneda) == xb::rtrim(target)) {
      set(id, shown_amount(CAMBIO_ACT(company_, rates, target, a.moneda, 0, 0, kRateColumn), kStoredRatePicture),
          false);
    } else if (!c.lee_cambio) {
      const double rate = by_date ? XCAMBIO_SPEC(company_, rates, target, a.moneda, date, kRateColumn)
                                  : XCAMBIO_ACT(company_, rates, target, a.moneda, kRateColumn);
      set(id, shown_amount(rate, kRatePicture), false);
    } else {
      set(id, "", true);
    }
  };
  fill(kRate, a.accounting);
  // The second rate has meaning only for a company that keeps two currencies; otherwise it is
  // blank and locked.
  if (a.double_currency) {
    fill(kRate2, a.second);
  } else {
    set(kRate2, "", false);
  }
}

void LIB_BAN::code_entered(int edit) {
  // Read before the switch, so it describes the concept as it was on entry. The concept case
  // changes it and has to read it again.
  const ConceptFlags c = concept_flags();
  switch (edit) {
    case kBank:
      bank_chosen();
      // The old account belonged to the previous bank, so it is blanked even when the new bank
      // code turns out unknown. The focus moves on only for a known bank.
      masters::set_item_text(hwnd, kAccount, "");
      if (!masters::combo_code(item(kBankCombo), banks_).empty()) SetFocus(item(kAccount));
      break;
    case kAccount: {
      account_chosen();
      if (masters::combo_code(item(kAccountCombo), accounts_).empty()) break;
      const AccountCurrency a = account_currency();
      const bool accounting = xb::rtrim(a.moneda) == xb::rtrim(a.accounting);
      // The focus goes to the first rate that can be typed. For an account in A, with A for
      // accounting and B as second currency, the first rate is locked and the focus goes to
      // `kRate2`; with a single currency it goes straight to the amount.
      if (!c.lee_cambio) {
        SetFocus(item(kConcept));
      } else if (!accounting) {
        SetFocus(item(kRate));
      } else if (a.double_currency && xb::rtrim(a.moneda) != xb::rtrim(a.second)) {
        SetFocus(item(kRate2));
      } else {
        SetFocus(item(kAmount));
      }
      break;
    }
    case kConcept: {
      concept_chosen();
      const ConceptFlags now = concept_flags();
      // Date comes first, then document, then bank, skipping the fields that `concept_chosen` has
      // just locked. An unknown concept keeps the focus where it is.
      if (now.found) SetFocus(item(now.lee_fecha ? kDate : now.lee_doc ? kDocument : kBank));
      break;
    }
    case kDate:
      SetFocus(item(c.lee_doc ? kDocument : kBank));
      break;
    case kDocument:
      SetFocus(item(kBank));
      break;
    case kRate: {
      const AccountCurrency a = account_currency();
      const bool second = a.double_currency && xb::rtrim(a.moneda) != xb::rtrim(a.second);
      SetFocus(item(second ? kRate2 : kAmount));
      break;
    }
    case kRate2:
      SetFocus(item(kAmount));
      break;
    case kAmount:
      // The text is rewritten through the picture, so 1234.5 is shown as 1,234.50.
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

// Bank, account, concept and typist come from the combo selections, not from the text in their
// code fields. The result is a copy, so it still holds the movement after the form has been
// cleared.
MovementDocument LIB_BAN::document() {
  MovementDocument d;
  d.mode = options_.mode;
  d.n_rec = options_.n_rec;
  d.conciliar = options_.conciliar;
  d.fecha = xb::ctod(masters::item_text(hwnd, kDate));
  d.banco = xb::alltrim(masters::combo_code(item(kBankCombo), banks_));
  d.cuenta = xb::alltrim(masters::combo_code(item(kAccountCombo), accounts_));
  d.concepto = xb::alltrim(masters::combo_code(item(kConceptCombo), concepts_));
  d.hecho_por = xb::alltrim(masters::combo_code(item(kTypistCombo), typists_));
  d.documento = xb::alltrim(masters::item_text(hwnd, kDocument));
  d.monto = typed_amount(masters::item_text(hwnd, kAmount));
  d.descrip = masters::item_text(hwnd, kDescription);
  d.cambio = typed_amount(masters::item_text(hwnd, kRate));
  d.cambio2 = typed_amount(masters::item_text(hwnd, kRate2));
  d.lines = masters::work_lines_as<MovementDocLine>(work_->table());
  return d;
}

void LIB_BAN::focus(MovementField f) {
  const int id = [f] {
    switch (f) {
      case MovementField::Date: return int(kDate);
      case MovementField::Bank: return int(kBank);
      case MovementField::Account: return int(kAccount);
      case MovementField::Concept: return int(kConcept);
      case MovementField::Typist: return int(kTypist);
      case MovementField::Document: return int(kDocument);
      case MovementField::Rate: return int(kRate);
      case MovementField::Rate2: return int(kRate2);
      // Any field not named above is taken to mean the counterpart lines.
      default: return int(kGrid);
    }
  }();
  // A refusal while the wait window stands: the focus comes back here when the wait closes.
  focus_after_wait(id == kGrid ? grid_.hWnd() : item(id));
}

// Returns no number, and leaves the form as it was typed, when the posting is turned down.
std::optional<std::string> LIB_BAN::PROCESS_ASIENTO() {
  if (options_.mode != MovementMode::New) return std::nullopt;
  MovementDocument d = document();
  const std::optional<std::string> number = posting_->PROCESS_ASIENTO(d);
  if (!number) return std::nullopt;
  // The form is emptied before the voucher question, so what was just posted no longer stands in
  // it whichever answer is given. The voucher works from `d`.
  clear_after_save();
  offer_voucher(d, *number);
  if (options_.conciliar) {
    // The parent is told first and the close comes last; both are posted, so this method still
    // returns its number to the caller.
    if (parent_) PostMessageA(parent_, kMsgReconciliationPosted, 0, 0);
    PostMessageA(hwnd, masters::kMsgCloseEntry, 0, 0);
    return number;
  }
  set_focus(item(kConcept));
  return number;
}

void LIB_BAN::offer_voucher(const MovementDocument& d, const std::string& number) {
  if (ui::XMESSAGE_BOX(hwnd, kPrintQuestion, "Advertencia", MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
  if (!voucher_) return;
  data::ScopedTable posted(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  // Posting gives back a number, while the printer wants ENC_LIB records, so the new header is
  // looked up by its full key. If it is not found, nothing is printed.
  if (posted->table().seek(xb::Value(company_key() + pad15(d.banco) + pad15(d.cuenta) + pad15(number))))
    voucher_(hwnd, company_, {posted->table().recno()});
}

std::optional<std::string> LIB_BAN::PROCESS_PEND() {
  if (options_.mode != MovementMode::New && options_.mode != MovementMode::Pending) return std::nullopt;
  if (options_.conciliar) return std::nullopt;
  MovementDocument d = document();
  const std::optional<std::string> number = posting_->PROCESS_PEND(d);
  if (!number) return std::nullopt;
  clear_after_save();
  // A pending movement was opened for this one change, so its window closes. A new one stays open
  // and empty for the next.
  if (options_.mode == MovementMode::Pending) PostMessageA(hwnd, masters::kMsgCloseEntry, 0, 0);
  return number;
}

// Bank, account and date are kept, so that several movements of one account can be entered in a
// row.
void LIB_BAN::LIMPIAR() {
  for (int id : {kConcept, kDocument, kTypist, kDescription}) masters::set_item_text(hwnd, id, "");
  masters::set_item_text(hwnd, kAmount, "0.00");
  for (int id : {kConceptCombo, kTypistCombo}) SendMessageA(item(id), CB_SETCURSEL, WPARAM(-1), 0);
}

void LIB_BAN::clear_after_save() {
  clear_lines(kRowsAfterSave);
  // Must come before `account_chosen` below: with the concept gone, `fill_rates` sees no switches,
  // so for a known account it looks the rates up by the form's date and locks them until a concept
  // is chosen.
  LIMPIAR();
  show_totals();
  // The account's balance after the save.
  account_chosen();
}

void LIB_BAN::LEAVE() { leave(kMovementLeaveQuestion); }

void LIB_BAN::UPDATE_TIMER() {
  if (stored_movement()) return;
  const std::string next = next_of_account_series("SERLIB_IMP");
  // This is a preview for the screen; the number that counts is the one posting returns. An empty
  // answer leaves the last one standing.
  if (!next.empty()) masters::set_item_text(hwnd, kNumber, next);
}

// An engaged result means the message was dealt with here; `nullopt` passes it on.
std::optional<LRESULT> LIB_BAN::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (common_message(msg)) return 0;
  if (msg == WM_TIMER && w == kMovementTimer) {
    // The tick only posts `kMsgNextMovement`, so the number is refreshed along the same path
    // whether the timer or another sender asks for it.
    if (!stored_movement()) PostMessageA(hwnd, kMsgNextMovement, 0, 0);
    return 0;
  }
  if (msg == kMsgNextMovement) {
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
    if (id == kConceptCombo) {
      // The code is copied to the edit first because `concept_chosen` reads the edit, not the
      // list.
      masters::set_item_text(hwnd, kConcept, masters::combo_code(item(kConceptCombo), concepts_));
      concept_chosen();
      return 0;
    }
  }
  // Setting an edit's text also raises EN_CHANGE, so this runs for rates written by `fill_rates`
  // as well as for typed ones.
  if (code == EN_CHANGE && (id == kRate || id == kRate2)) {
    masters::keep_rate_sign(hwnd, id, company_, account_currency().moneda);
    return 0;
  }
  if (id == IDOK && code == BN_CLICKED) {
    // Enter in a field moves on; on the button itself it posts.
    const HWND f = GetFocus();
    for (int edit : {kConcept, kDate, kDocument, kBank, kAccount, kRate, kRate2, kAmount, kTypist})
      if (f == item(edit)) {
        code_entered(edit);
        return 0;
      }
    if (f == item(kDescription)) {
      SetFocus(grid_.hWnd());
      return 0;
    }
    // While a cell is being edited the focus is in a child of the grid, so both are tested.
    if (f && (f == grid_.hWnd() || IsChild(grid_.hWnd(), f))) {
      lines_->enter();
      return 0;
    }
    // Reached with the focus anywhere else, a combo included. For a movement that is not new,
    // `PROCESS_ASIENTO` returns at once.
    PROCESS_ASIENTO();
    return 0;
  }
  if (id == IDCANCEL) {
    LEAVE();
    return 0;
  }
  return std::nullopt;
}

void LIB_BAN::ONNCDESTROY() {
  KillTimer(hwnd, kMovementTimer);
  // `lines_` can still be null if the window goes before its columns were made. Killing a timer
  // that was not started, as after a failed load, does no harm.
  if (lines_) lines_->close_account_picker();
  // Undoes `hold_parent`; without it the parent would stay disabled after a stored movement is
  // closed.
  release_parent();
  WDIAG::ONNCDESTROY();
}

LIB_BAN* open_LIB_BAN(HWND parent, const std::string& company) {
  // No options are passed, so the form takes the defaults: mode New and no reconciliation.
  return ui::open_kept_window<LIB_BAN>(kMovementDialog, {}, parent, company);
}

}  // namespace bankbook
