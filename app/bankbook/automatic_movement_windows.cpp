/*
 * Shows a grid of buttons, one per automatic movement template of the company, and the entry form
 * that a pressed button opens. The launcher numbers the templates in T_LIB_B while it fills its
 * buttons, and a press looks the template code up there by number. The form reads its template
 * when its tables open, so ABRIRBASES has to run before BindControls, which fills and locks fields
 * from header_ and lines_. Enter walks the focus from field to field, and on the accept button
 * PROCESAR packs the screen into an AutomaticDocument for AutomaticPosting. The posting calls back
 * into the form for the question, the focus and the budget approval.
 */
#include "app/bankbook/automatic_movement_windows.h"

#include "app/masters/entry_fields.h"
#include "app/masters/overrun_approval.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace bankbook {

namespace {

constexpr char kRatePicture[] = "999,999.99";
// Used only for the rate looked up by the document's date in account_typed; the other rates are
// shown with kRatePicture.
constexpr char kDateRatePicture[] = "99,999.99";
constexpr char kAmountPicture[] = "999,999,999.99";
// The heights of the form's Times New Roman fields.
constexpr int kTitleFont = 16;
constexpr int kAmountFont = 30;

// Bank, account and movement number each take 15 characters in the keys sought here, so a shorter
// code must be filled up or the next part of the key would start in the wrong column.
std::string pad15(std::string_view s) { return xb::padr(s, 15); }

// The key of T_LIB_B1: company + the button number right-aligned in 2.
std::string button_key(const std::string& company, int n) {
  // Button 7 gives " 7" and button 12 gives "12", so both have the same key width; two digits are
  // enough because kButtons is 80.
  return data::company_key(company) + xb::str(double(n), 2, 0);
}

// The printer both windows start with; set_voucher replaces it.
void print_voucher(HWND owner, const std::string& company, const std::vector<std::uint32_t>& records) {
  PRINT_MOV(owner, company, records);
}

}  // namespace

// --- the launcher

DET_LIB::DET_LIB(std::string company) : NEGOCIO(std::move(company)), voucher_(print_voucher) {
  nMenuContext = kContext;
}

DET_LIB::~DET_LIB() = default;

void DET_LIB::ABRIRBASES() {
  E_LIB_AU = Use("E_LIB_AU", "E_LIB_AU");
  T_LIB_B = Use("T_LIB_B.DBF", "T_LIB_B1", false);
}

// Walks the company's templates in index order and gives the nth one to button n, writing the same
// number to T_LIB_B so that code_of can find the template again from the button alone.
void DET_LIB::BindControls() {
  dbf::Table& templates = E_LIB_AU->table();
  int n = 0;
  data::walk_key_prefix(templates, data::company_key(NEGOCIO), [&] {
    if (n == kButtons) return false;  // the templates past the last button get none
    ++n;
    const std::string code = xb::rtrim(templates.get("CODIGO").text_or(""));
    const std::string descrip = xb::rtrim(templates.get("DESCRIP").text_or(""));
    {
      // The inner braces end the new record's guard as soon as its four fields are put, before the
      // button is labelled and the walk goes on.
      const data::NewRecord added(T_LIB_B);
      T_LIB_B->FieldPut("NEGOCIO", xb::Value(NEGOCIO));
      T_LIB_B->FieldPut("CODIGO", xb::Value(code));
      T_LIB_B->FieldPut("DESCRIP", xb::Value(descrip));
      T_LIB_B->FieldPut("N_BOTON", xb::Value(n));
    }
    // Control ids run on from kFirstButton: template 1 labels control 201 and template 80 labels
    // control 280.
    SetDlgItemTextA(hwnd, kFirstButton + n - 1, xb::alltrim(code + " " + descrip).c_str());
    return true;
  });
  // Buttons without a template are blanked and disabled. With 3 templates n ends at 3 and the loop
  // covers buttons 4 to 80; with none it covers the whole grid.
  for (int i = n + 1; i <= kButtons; ++i) {
    SetDlgItemTextA(hwnd, kFirstButton + i - 1, "");
    EnableWindow(GetDlgItem(hwnd, kFirstButton + i - 1), FALSE);
  }
  ShowWindow(GetDlgItem(hwnd, kLeave), SW_HIDE);
  EnableWindow(GetDlgItem(hwnd, kLeave), FALSE);
}

// The range test comes before the seek, so a number outside 1 to 80 never reaches the table. A
// number with no row and a row with a blank code both give "" as well, which press treats as a
// button with nothing to open.
std::string DET_LIB::code_of(int n) {
  if (n < 1 || n > kButtons || !T_LIB_B->Seek(xb::Value(button_key(NEGOCIO, n)))) return "";
  return xb::rtrim(T_LIB_B->FieldGet("CODIGO").text_or(""));
}

LIB_AUTO* DET_LIB::press(int n) {
  const std::string code = code_of(n);
  if (code.empty()) return nullptr;
  // The launcher passes its own window handle, which the form uses to disable it while open and to
  // enable it again at the end.
  LIB_AUTO* form = ui::open_kept_window<LIB_AUTO>(kAutomaticDialog, {}, hwnd, NEGOCIO, code);
  // The form starts with the default printer, so the launcher's current one has to be handed over
  // after each opening.
  if (form) form->set_voucher(voucher_);
  return form;
}

std::optional<LRESULT> DET_LIB::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w);
  if (id == kLeave) return 0;  // the launcher closes from its frame only
  if (HIWORD(w) != BN_CLICKED || id < kFirstButton || id >= kFirstButton + kButtons) return std::nullopt;
  // Turns the control id back into a button number counted from 1: control 205 is button 5.
  press(id - kFirstButton + 1);
  return 0;
}

// The parent handle is accepted but not used; the window is opened from the company alone.
DET_LIB* open_DET_LIB(HWND, const std::string& company) {
  return ui::open_kept_window<DET_LIB>(kLauncherDialog, {}, company);
}

// --- the form

LIB_AUTO::LIB_AUTO(HWND launcher, std::string company, std::string code)
    : NEGOCIO(std::move(company)), _Cod(std::move(code)), launcher_(launcher), voucher_(print_voucher) {}

LIB_AUTO::~LIB_AUTO() = default;

// Opens the tables, reads the template and builds the posting object, all of which the later
// methods take for granted.
void LIB_AUTO::ABRIRBASES() {
  NEGOCIOS = Use("NEGOCIOS", "NEGOCIOS");
  T_CAMBIO = Use("T_CAMBIO", "T_CAMB2");
  CONCEPT5 = Use("CONCEPT5", "CONCEPT5");
  CUEN_LIB = Use("CUEN_LIB", "CUEN_LIB");
  // Leaves the cursor on the company's record: VALIDA_CAMBIOS and account_typed read MONEDA_CON
  // from it without seeking again.
  NEGOCIOS->Seek(xb::Value(data::company_key(NEGOCIO)));
  // A template that isn't found leaves a default header instead of stopping the form; the posting
  // looks the template up again and refuses when it is missing.
  header_ = masters::template_header(NEGOCIO, _Cod).value_or(masters::TemplateHeader{});
  lines_ = masters::template_lines(NEGOCIO, _Cod);
  MovementForm form;
  // Only OK counts as a yes; cancelling or closing the box stops the posting. The three callbacks
  // capture this, which holds because the form owns posting_.
  form.ask = [this](const data::Message& m) {
    return ui::XMESSAGE_BOX(hwnd, m.text, m.title, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
  };
  form.focus = [this](MovementField f) { focus(f); };
  form.approve_overrun = [this](const masters::CHK_PRES& checker) { return masters::approve_overruns(hwnd, checker); };
  posting_ = std::make_unique<AutomaticPosting>(form);
}

// Order matters here: the lists are loaded before a code is selected in them, and the template's
// values are on screen before VALIDA_CAMBIOS locks the fixed fields.
void LIB_AUTO::BindControls() {
  const std::string key = data::company_key(NEGOCIO);
  concepts_ = masters::combo_entries("CONCEPT5", "CONCEPT5", key, "DESCRIP", "CONCEPTO");
  banks_ = masters::combo_entries("ENTIDA", "ENTIDA", key, "NOMBRE", "CODIGO");
  masters::fill_combo(item(kConceptCombo), concepts_);
  masters::fill_combo(item(kBankCombo), banks_);
  ONLYNUMBER(item(kAmount), kAmountPicture);
  ONLYNUMBER(item(kRate), kRatePicture);
  SPECIAL_PROC(item(kDate));
  masters::set_item_text(hwnd, kDate, xb::dtoc(XDATE()));
  masters::set_item_text(hwnd, kBank, header_.banco);
  // Reads the bank code just put in the field, loads that bank's accounts and blanks the account
  // field, so the template's account can only be set after this call.
  bank_chosen();
  masters::set_item_text(hwnd, kAccount, header_.cuenta);
  masters::select_combo_code(item(kAccountCombo), accounts_, header_.cuenta);
  masters::select_combo_code(item(kConceptCombo), concepts_, header_.concepto);
  masters::set_item_text(hwnd, kKind, header_.descrip);
  // Concept and kind come from the template alone, so the user never edits them.
  for (int id : {kConceptCombo, kKind}) EnableWindow(item(id), FALSE);
  // A control doesn't own the font it gets by WM_SETFONT, so the handles stay in members for as
  // long as the form lives.
  title_font_.reset(masters::entry_font(kTitleFont));
  amount_font_.reset(masters::entry_font(kAmountFont));
  for (int id : {kConceptCombo, kKind}) SendMessageA(item(id), WM_SETFONT, WPARAM(title_font_.get()), FALSE);
  SendMessageA(item(kAmount), WM_SETFONT, WPARAM(amount_font_.get()), FALSE);
  VALIDA_CAMBIOS();
  // Keeps the user from pressing another button while this form is open; ONNCDESTROY undoes it.
  if (launcher_) EnableWindow(launcher_, FALSE);
  // Posted: the activation of the new window would otherwise give the focus to its first field.
  const HWND first = item(IsWindowEnabled(item(kDate)) ? kDate : kAmount);
  SetFocus(first);
  PostMessageA(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
}

void LIB_AUTO::VALIDA_CAMBIOS() {
  const std::string accounting = xb::rtrim(NEGOCIOS->FieldGet("MONEDA_CON").text_or(""));
  // The first template line alone supplies the currency, the comment and the document. A template
  // without lines gives an empty currency and leaves both texts blank.
  const std::string currency = lines_.empty() ? "" : lines_.front().moneda;
  masters::set_item_text(hwnd, kRate,
                         masters::shown_amount(CAMBIO_ACT(NEGOCIO, T_CAMBIO, accounting, currency), kRatePicture));
  masters::set_item_text(hwnd, kDescription, lines_.empty() ? "" : lines_.front().comentario);
  masters::set_item_text(hwnd, kDocument, lines_.empty() ? "" : lines_.front().documento);
  // Pairs each control with the template flag that fixes it: a true flag disables the field, a
  // false one leaves it open to the user.
  const std::pair<int, bool> fixed[] = {{kDate, header_.per_fecha},
                                        {kRate, header_.per_t_cam},
                                        {kDescription, header_.per_coment},
                                        {kDocument, header_.per_docum}};
  for (const auto& [id, is_fixed] : fixed) EnableWindow(item(id), !is_fixed);
}

// Takes the bank from the edit field, not from the combo, so callers must write the code there
// first. The account is cleared because it belonged to the previous bank's list.
void LIB_AUTO::bank_chosen() {
  const std::string bank = xb::alltrim(masters::item_text(hwnd, kBank));
  masters::select_combo_code(item(kBankCombo), banks_, bank);
  accounts_ = masters::combo_entries("CUEN_LIB", "CUEN_LIB", data::company_key(NEGOCIO) + pad15(bank), "DESCRIP",
                                     "CUENTA");
  masters::fill_combo(item(kAccountCombo), accounts_);
  masters::set_item_text(hwnd, kAccount, "");
}

void LIB_AUTO::account_chosen() {
  masters::set_item_text(hwnd, kAccount, masters::combo_code(item(kAccountCombo), accounts_));
  // A rate of exactly 1 needs no typing, so the field is locked.
  if (masters::typed_amount(masters::item_text(hwnd, kRate)) == 1) EnableWindow(item(kRate), FALSE);
}

// Decides the rate from the account's currency. An account in the accounting currency gets the
// current rate, locked; otherwise a concept with LEE_CAMBIO at 1 leaves the rate blank for typing,
// and any other concept gets the rate for the date on the form, locked.
void LIB_AUTO::account_typed() {
  const std::string bank = masters::combo_code(item(kBankCombo), banks_);
  const std::string account = xb::alltrim(masters::item_text(hwnd, kAccount));
  masters::select_combo_code(item(kAccountCombo), accounts_, account);
  // An unknown account leaves the rate field as it was.
  if (!CUEN_LIB->Seek(xb::Value(data::company_key(NEGOCIO) + pad15(bank) + pad15(account)))) return;
  const std::string moneda = xb::rtrim(CUEN_LIB->FieldGet("MONEDA").text_or(""));
  const std::string accounting = xb::rtrim(NEGOCIOS->FieldGet("MONEDA_CON").text_or(""));
  if (moneda == accounting) {
    masters::set_item_text(hwnd, kRate,
                           masters::shown_amount(CAMBIO_ACT(NEGOCIO, T_CAMBIO, accounting, moneda), kRatePicture));
    EnableWindow(item(kRate), FALSE);
    return;
  }
  const std::string concept_code = masters::combo_code(item(kConceptCombo), concepts_);
  // The concept code takes 2 characters in the key, not 15. A concept that isn't found counts as
  // one that doesn't ask for the rate.
  const bool typed = CONCEPT5->Seek(xb::Value(data::company_key(NEGOCIO) + xb::padr(concept_code, 2))) &&
                     CONCEPT5->FieldGet("LEE_CAMBIO").number_or(0) == 1;
  if (typed) {
    masters::set_item_text(hwnd, kRate, "");
    EnableWindow(item(kRate), TRUE);
    return;
  }
  const xb::Date date = xb::ctod(masters::item_text(hwnd, kDate));
  masters::set_item_text(hwnd, kRate,
                         masters::shown_amount(XCAMBIO_SPEC(NEGOCIO, T_CAMBIO, accounting, moneda, date),
                                               kDateRatePicture));
  EnableWindow(item(kRate), FALSE);
}

void LIB_AUTO::enter(int field) {
  // Must come before the switch: account_typed and the amount step may disable the rate again, and
  // enabling it afterwards would undo that.
  for (int id : {kAmount, kRate}) EnableWindow(item(id), TRUE);
  // The document, typed when the template leaves it blank; else the form is ready to post.
  const auto document_or_accept = [this] {
    if (xb::alltrim(masters::item_text(hwnd, kDocument)).empty()) {
      EnableWindow(item(kDocument), TRUE);
      SetFocus(item(kDocument));
    } else {
      SetFocus(item(kAccept));
    }
  };
  switch (field) {
    case kBank:
      bank_chosen();
      SetFocus(item(kAccount));
      break;
    case kAccount:
      account_typed();
      SetFocus(item(kDate));
      break;
    case kDate:
      SetFocus(item(kAmount));
      break;
    case kAmount:
      // A rate fixed by the template is skipped: the field is locked again and the focus goes from
      // the amount straight to the description.
      if (!header_.per_t_cam) {
        SetFocus(item(kRate));
      } else {
        EnableWindow(item(kRate), FALSE);
        SetFocus(item(kDescription));
      }
      break;
    case kRate:
    case kDescription:
      // The template's PER_DOCUM decides both steps.
      if (!header_.per_docum) {
        SetFocus(item(field == kRate ? kDescription : kDocument));
      } else {
        document_or_accept();
      }
      break;
    case kDocument:
      SetFocus(item(kAccept));
      break;
    default:
      break;
  }
}

// Bank, account and concept are read from the combo selections, not from the edit fields, so a
// typed code counts once bank_chosen or account_typed has selected it in its list.
AutomaticDocument LIB_AUTO::document() {
  AutomaticDocument d;
  d.codigo = _Cod;
  d.fecha = xb::ctod(masters::item_text(hwnd, kDate));
  d.banco = xb::alltrim(masters::combo_code(item(kBankCombo), banks_));
  d.cuenta = xb::alltrim(masters::combo_code(item(kAccountCombo), accounts_));
  d.concepto = xb::alltrim(masters::combo_code(item(kConceptCombo), concepts_));
  d.monto = masters::typed_amount(masters::item_text(hwnd, kAmount));
  d.cambio = masters::typed_amount(masters::item_text(hwnd, kRate));
  d.descrip = masters::item_text(hwnd, kDescription);
  d.documento = xb::alltrim(masters::item_text(hwnd, kDocument));
  return d;
}

// A field without a case of its own sends the focus to the amount.
void LIB_AUTO::focus(MovementField f) {
  const int id = [f] {
    switch (f) {
      case MovementField::Date: return kDate;
      case MovementField::Bank: return kBank;
      case MovementField::Account: return kAccount;
      case MovementField::Rate: return kRate;
      case MovementField::Document: return kDocument;
      default: return kAmount;
    }
  }();
  SetFocus(item(id));
}

std::optional<std::string> LIB_AUTO::PROCESAR() {
  const AutomaticDocument d = document();
  const std::optional<std::string> number = posting_->PROCESAR(d);
  // A refused posting leaves the form open with its contents, so the user can correct them and try
  // again.
  if (!number) return std::nullopt;
  // The voucher of the new movement at once, then the form closes.
  if (voucher_) {
    // Finds the new movement by company, bank, account and number, because the voucher printer
    // takes record numbers. If the record isn't found nothing is printed, yet the number is still
    // returned.
    data::ScopedTable posted(USE(nullptr, "ENC_LIB", "ENC_LIB"));
    if (posted->table().seek(
            xb::Value(data::company_key(NEGOCIO) + pad15(d.banco) + pad15(d.cuenta) + pad15(*number))))
      voucher_(hwnd, NEGOCIO, {posted->table().recno()});
  }
  // Posted, not called directly, so PROCESAR returns to its caller before TERMINAR runs.
  PostMessageA(hwnd, kMsgCloseForm, 0, 0);
  return number;
}

std::optional<LRESULT> LIB_AUTO::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg == kMsgCloseForm) {
    TERMINAR();
    return 0;
  }
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w);
  const int code = HIWORD(w);
  if (code == CBN_SELCHANGE && id == kBankCombo) {
    // The chosen code goes into the edit field first because bank_chosen reads it from there.
    masters::set_item_text(hwnd, kBank, masters::combo_code(item(kBankCombo), banks_));
    bank_chosen();
    return 0;
  }
  if (code == CBN_SELCHANGE && id == kAccountCombo) {
    account_chosen();
    return 0;
  }
  if (id == kAccept && code == BN_CLICKED) {
    // Enter in a field moves on; on the button itself it posts.
    const HWND f = GetFocus();
    // In a dialog Enter arrives as the IDOK command with the focus still in the field, while a
    // mouse click moves the focus to the button first. No field then matches and the loop falls
    // through to the posting.
    for (int field : {kBank, kAccount, kDate, kAmount, kRate, kDescription, kDocument})
      if (f == item(field)) {
        enter(field);
        return 0;
      }
    PROCESAR();
    return 0;
  }
  if (id == kCancel) {
    PostMessageA(hwnd, kMsgCloseForm, 0, 0);
    return 0;
  }
  return std::nullopt;
}

void LIB_AUTO::ONNCDESTROY() {
  // The launcher may have been destroyed before the form, so its handle is tested before it is
  // enabled.
  if (launcher_ && IsWindow(launcher_)) EnableWindow(launcher_, TRUE);
  WDIAG::ONNCDESTROY();
}

}  // namespace bankbook
