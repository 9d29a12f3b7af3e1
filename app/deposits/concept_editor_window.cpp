/*
 * Runs the dialog of one deposit concept between the stored data and the controls. Opening creates
 * the ConceptEditor, copies the concept's lines into the work table, fills the combos and then
 * shows the loaded values. Saving goes the other way: form gathers controls and lines into a
 * ConceptForm, and the editor stores it or refuses. Each combo has a vector of entries that serves
 * to fill it, to select by code and to read the code back, so the two must change together.
 * NUM_REC carries a line's stored record through the work table and back.
 */
#include "app/deposits/concept_editor_window.h"

#include <algorithm>

#include "app/masters/currencies.h"
#include "app/masters/entry_fields.h"
#include "app/masters/grid_fields.h"
#include "core/data/company.h"
#include "core/ui/app.h"
#include "core/ui/kept_windows.h"
#include "core/ui/wait.h"
#include "platform/xbase/text.h"

namespace deposits {

namespace {

constexpr char kPercentPicture[] = "999.99";
// The deposits' own module, of their series, links and journal type.
constexpr char kDepositModule[] = "09";

// The conversion to int drops decimals: a typed 12.7 gives 12.
int typed_number(HWND dialog, int id) { return int(masters::typed_amount(masters::item_text(dialog, id))); }

}  // namespace

E_C_HLIB::E_C_HLIB(HWND, std::string company, std::uint32_t row, int tipo)
    : N_REC(row), xTipo(tipo), company_(std::move(company)) {}

E_C_HLIB::~E_C_HLIB() = default;

// The order counts: the line grid is built over the work table, and the lines come from the
// editor, so both must exist before the copy starts.
void E_C_HLIB::ABRIRBASES() {
  editor_ = std::make_unique<ConceptEditor>(N_REC, xTipo);
  work_ = Use("TMP_HLI1.DBF", "", false);
  lines_grid_ = std::make_unique<masters::AccountLineGrid>(
      *this, grid_, work_, company_,
      account_line_options({"CUENTA", "DEB_PORC", "CRED_PORC", "% Debito ", "% Credito", kPercentPicture}));
  dbf::Table& w = work_->table();
  for (const ConceptLine& l : editor_->load().lines) {
    w.append_blank();
    w.put("CUENTA", xb::Value(l.cuenta));
    w.put("DESCRIP", xb::Value(l.descrip));
    w.put("DEB_PORC", xb::Value(l.deb_porc));
    w.put("CRED_PORC", xb::Value(l.cred_porc));
    w.put("NUM_REC", xb::Value(double(l.num_rec)));
  }
  // The lines are written out before their locks are released, and the pointer goes back to the
  // top for the grid.
  w.commit();
  w.unlock_all();
  w.go_top();
}

void E_C_HLIB::BindControls() { masters::bind_grid(*this, grid_, kGrid, work_, kConceptDialog); }

void E_C_HLIB::MONTARCOLUMNAS() { lines_grid_->MONTARCOLUMNAS(); }

void E_C_HLIB::CONFIGBROW() {
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  BROWMARKS(grid_, work(), args);
  lines_grid_->attach();
  SendMessageA(item(kCode), EM_LIMITTEXT, 2, 0);
  // Filled before show, which selects entries by their code and needs the lists to be there.
  fill_combos();
  show(editor_->load());
  SetFocus(item(kCode));
}

void E_C_HLIB::fill_combos() {
  const std::string key = data::company_key(company_);
  banks_ = masters::combo_entries("ENTIDA", "ENTIDA", key, "NOMBRE", "CODIGO");
  masters::fill_combo(item(kBank), banks_);
  // The module is padded to nine places in this key, so "09" is followed by seven blanks; the key
  // of the links below takes it as the bare two characters.
  series_ = masters::combo_entries("SERIALES", "SERIAL3", key + xb::padr(kDepositModule, 9), "DESCRIP", "CODIGO");
  masters::fill_combo(item(kSeries), series_);
  // One list serves both concept combos, as links_ serves both link combos, so their codes are
  // read back from the same entries.
  concepts_ = masters::combo_entries("CONCEPT5", "CONCEPT5", key, "DESCRIP", "CONCEPTO");
  masters::fill_combo(item(kBankConcept), concepts_);
  masters::fill_combo(item(kVoidConcept), concepts_);
  links_ = masters::combo_entries("LIGAS", "LIGA3", key + kDepositModule, "DESCRIP", "CODIGO");
  masters::fill_combo(item(kLink), links_);
  masters::fill_combo(item(kLink2), links_);
  currencies_ = masters::company_currencies(company_);
  masters::fill_combo(item(kCurrency), currencies_);
  // Two fixed types stand ahead of the company's own, which are appended after them.
  journal_types_ = {{"Entida", "07"}, {"Hotelería", kDepositModule}};
  for (masters::ComboEntry& e : masters::combo_entries("CLAS_CON", "CLAS_CON", key, "DESCRIP", "TIPO"))
    journal_types_.push_back(std::move(e));
  masters::fill_combo(item(kJournalType), journal_types_);
  reservation_types_ = masters::combo_entries("E_T_RES", "E_T_RES", key, "DESCRIP", "CODIGO");
  masters::fill_combo(item(kReservationType), reservation_types_);
}

// Refills the accounts for the bank now selected, both when a concept is shown and when the user
// changes the bank. The bank code is padded to 15 places in the key: "01" is followed by 13
// blanks. Vector and combo are replaced together, so an index never points into the former bank's
// list.
void E_C_HLIB::bank_chosen() {
  const std::string bank = masters::combo_code(item(kBank), banks_);
  accounts_ = masters::combo_entries("CUEN_LIB", "CUEN_LIB", data::company_key(company_) + xb::padr(bank, 15),
                                     "DESCRIP", "CUENTA");
  masters::fill_combo(item(kAccount), accounts_);
}

void E_C_HLIB::show(const ConceptForm& f) {
  masters::set_item_text(hwnd, kCode, f.concepto);
  masters::set_item_text(hwnd, kDescription, f.descrip);
  masters::set_item_text(hwnd, kStart, std::to_string(f.r_inicio));
  masters::set_item_text(hwnd, kEnd, std::to_string(f.r_final));
  const std::pair<int, int> checks[] = {{kDoubleCurrency, f.doble_cont}, {kPrintReceipt, f.imp_comp},
                                        {kVisible, f.visible},         {kWholeAmount, f.aplica_res},
                                        {kChangeReservationType, f.camb_res}, {kNotAboveReservation, f.no_mayores}};
  for (const auto& [id, on] : checks) masters::set_item_checked(hwnd, id, on == 1);
  CheckRadioButton(hwnd, kSideCredit, kSideDebit, f.tipo == 1 ? kSideCredit : kSideDebit);
  // The three radio buttons have consecutive ids, so the type is an offset from 203: type 1 checks
  // 204. The clamp keeps a stored value outside 0 to 2 within the group, so 5 checks 205.
  CheckRadioButton(hwnd, kBankBook, kJournalLines, kBankBook + std::clamp(f.tipo_mov, 0, 2));
  masters::select_combo_code(item(kBank), banks_, f.banco);
  // Called directly, because Windows sends CBN_SELCHANGE for a choice by the user and not for one
  // made by code. The account can be selected only after its list is filled.
  bank_chosen();
  masters::select_combo_code(item(kAccount), accounts_, f.cuenta);
  masters::select_combo_code(item(kSeries), series_, f.serial);
  masters::select_combo_code(item(kBankConcept), concepts_, f.concep_lib);
  masters::select_combo_code(item(kVoidConcept), concepts_, f.anulacion);
  masters::select_combo_code(item(kLink), links_, f.liga_otro);
  masters::select_combo_code(item(kLink2), links_, f.liga_otro2);
  masters::select_combo_code(item(kCurrency), currencies_, f.mon_otro);
  masters::select_combo_code(item(kJournalType), journal_types_, f.modulo);
  masters::select_combo_code(item(kReservationType), reservation_types_, f.tip_res);
}

// The reverse of show: the same codes and the same 0 or 1 for each check box and side. With no
// journal button checked the movement type is 0, the bank book.
ConceptForm E_C_HLIB::form() {
  ConceptForm f;
  f.concepto = masters::item_text(hwnd, kCode);
  f.descrip = masters::item_text(hwnd, kDescription);
  f.tipo = IsDlgButtonChecked(hwnd, kSideDebit) == BST_CHECKED ? 0 : 1;
  f.tipo_mov = IsDlgButtonChecked(hwnd, kJournalLines) == BST_CHECKED    ? 2
               : IsDlgButtonChecked(hwnd, kJournalLinks) == BST_CHECKED ? 1
                                                                         : 0;
  f.banco = masters::combo_code(item(kBank), banks_);
  f.cuenta = masters::combo_code(item(kAccount), accounts_);
  f.concep_lib = masters::combo_code(item(kBankConcept), concepts_);
  f.anulacion = masters::combo_code(item(kVoidConcept), concepts_);
  f.liga_otro = masters::combo_code(item(kLink), links_);
  f.liga_otro2 = masters::combo_code(item(kLink2), links_);
  f.mon_otro = masters::combo_code(item(kCurrency), currencies_);
  f.doble_cont = masters::item_checked(hwnd, kDoubleCurrency) ? 1 : 0;
  f.imp_comp = masters::item_checked(hwnd, kPrintReceipt) ? 1 : 0;
  f.visible = masters::item_checked(hwnd, kVisible) ? 1 : 0;
  f.aplica_res = masters::item_checked(hwnd, kWholeAmount) ? 1 : 0;
  f.camb_res = masters::item_checked(hwnd, kChangeReservationType) ? 1 : 0;
  f.no_mayores = masters::item_checked(hwnd, kNotAboveReservation) ? 1 : 0;
  f.tip_res = masters::combo_code(item(kReservationType), reservation_types_);
  f.r_inicio = typed_number(hwnd, kStart);
  f.r_final = typed_number(hwnd, kEnd);
  f.serial = masters::combo_code(item(kSeries), series_);
  f.modulo = masters::combo_code(item(kJournalType), journal_types_);
  // Every work line, the deleted ones too: their stored rows go.
  dbf::Table& w = work();
  for (std::uint32_t r = 1; r <= w.record_count(); ++r) {
    w.go_to(r);
    ConceptLine l;
    l.cuenta = xb::alltrim(w.get("CUENTA").text_or(""));
    l.descrip = xb::rtrim(w.get("DESCRIP").text_or(""));
    l.deb_porc = w.get("DEB_PORC").number_or(0);
    l.cred_porc = w.get("CRED_PORC").number_or(0);
    // A line without a stored record gives 0 here, which tells it apart from those loaded from the
    // concept.
    l.num_rec = std::uint32_t(w.get("NUM_REC").number_or(0));
    l.deleted = w.deleted();
    f.lines.push_back(std::move(l));
  }
  return f;
}

bool E_C_HLIB::SAVE() {
  std::unique_ptr<ui::WAIT> wait;
  // Handed to the editor to show and remove the wait window during the save. It works on the local
  // pointer above, so the window also goes when SAVE returns without having been told to remove
  // it. If the window cannot be created, the save goes on without one.
  const auto waiting = [&wait](bool on) {
    if (!on) {
      wait.reset();
      return;
    }
    // The wait window is a child of the frame: a run without one shows none.
    if (!ui::frame() || !IsWindow(ui::frame()->hwnd)) return;
    wait = std::make_unique<ui::WAIT>();
    if (wait->NEW())
      wait->PUT_TEXT("Un momento por favor...");
    else
      wait.reset();
  };
  if (!editor_->SAVE(form(), waiting)) return false;
  ENDDIALOG();
  return true;
}

// The outcome of the save is not passed on: closing the window is left to SAVE, which calls
// ENDDIALOG only on success.
int E_C_HLIB::OK(int) {
  SAVE();
  return 1;
}

std::optional<LRESULT> E_C_HLIB::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  // The line grid does not exist until ABRIRBASES has run, and messages can arrive earlier. Its
  // picker answers are tried first.
  if (lines_grid_ && lines_grid_->message(msg)) return 0;
  if (msg == WM_COMMAND && LOWORD(w) == kBank && HIWORD(w) == CBN_SELCHANGE) {
    bank_chosen();
    return 0;
  }
  return std::nullopt;
}

void E_C_HLIB::ONNCDESTROY() {
  // The editor's tables go with the window.
  editor_.reset();
  // The base handler comes last, so nothing of this object is used after it.
  WDIAG::ONNCDESTROY();
}

E_C_HLIB* open_E_C_HLIB(HWND owner, const std::string& company, std::uint32_t row, int xTipo) {
  return ui::open_kept_window<E_C_HLIB>(kConceptDialog, {}, owner, company, row, xTipo);
}

}  // namespace deposits
