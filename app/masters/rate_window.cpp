/*
 * Shows a company's currencies and their pairs as a tree, scopes a grid to the rate rows of the
 * clicked pair, and runs the dialogs that edit both. The nodes carry the state: each holds a code,
 * and a pair's node also holds its DET_MON record number. A click stores the pair in chosen_ and
 * show_pair turns it into the grid's scope, while the rate commands read the tree's selection
 * instead. Writing is left to SAVE_RATE, SAVE_PAIR and DELETE_PAIR. The pair window reports back
 * by message, on which the tree is rebuilt from the tables.
 */
#include "app/masters/rate_window.h"

#include <array>

#include "app/masters/currencies.h"
#include "app/masters/master_tree.h"
#include "app/masters/rates.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/ui/button_binding.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace masters {

namespace {

constexpr char kDialog[] = "T_CAMBIO";
constexpr char kRateDialog[] = "EDIT_T_CAMBIO";
constexpr char kPairDialog[] = "T_CAMB_2";
constexpr char kNoPair[] = "---";
constexpr char kRatePicture[] = "999,999.99999";
constexpr char kProjectedPicture[] = "99.9999";
// In the order of the dialog's rate controls: index i is shown in control kRate1 + i, so CAMBIO is
// 502 and CAMBIO5 is 506.
constexpr const char* kRateFields[] = {"CAMBIO", "CAMBIO2", "CAMBIO3", "CAMBIO4", "CAMBIO5"};

// Called from the constructor's initializer list, before the window object is built: `self` may be
// captured by the entries here but not used yet.
ListLayout rate_list(T_CAMBIO* self) {
  ListLayout l;
  l.dialog = kDialog;
  l.table = "T_CAMBIO";
  l.order = "T_CAMBIO";
  l.title = "Defininción de Tipos de Cambio";
  // The grid keeps order T_CAMBIO, the pair's scope: no column sorts it by another.
  l.columns = {{"Fecha", "FECHA", "", ""},
               {"Cambio  ", "CAMBIO", kRatePicture, ""},
               {"Cambio 2", "CAMBIO2", kRatePicture, ""},
               {"Cambio 3", "CAMBIO3", kRatePicture, ""},
               {"Cambio 4", "CAMBIO4", kRatePicture, ""},
               {"Cambio 5", "CAMBIO5", kRatePicture, ""},
               {"Usr", "USUARIO", "", ""},
               {"Info Usr", "INFO_USER", "", ""}};
  l.close_button = IDOK;  // "Salir"
  l.menu_context = T_CAMBIO::kContext;
  l.entries = {{"ADD_T_CAMBIO", [self] { self->ADD_T_CAMBIO(); }},
               {"MOD_T_CAMBIO", [self] { self->MOD_T_CAMBIO(); }},
               {"DEL_T_CAMBIO", [self] { self->DEL_T_CAMBIO(); }}};
  return l;
}

std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }

// A number typed as the picture shows it ("540.25", "1,200.5").
double typed_number(const std::string& typed) { return xb::val(xb::strtran(typed, ",", "")).number(); }

}  // namespace

T_CAMBIO::T_CAMBIO(std::string company) : MasterList(std::move(company), rate_list(this)) {}

T_CAMBIO::~T_CAMBIO() = default;

void T_CAMBIO::BindControls() {
  MasterList::BindControls();
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  tree_->S_CARGO = true;
  tree_->P_CARGO = "XXXXXXXXXXXXXXX";
  tree_->M_CARGO = 6;
  tree_->MULTIPLE = false;
  tree_->F_Cursor = false;
  define_master_menu(*tree_);
  // A click on a currency changes nothing: the grid stays on the pair clicked last.
  tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) {
    if (second_level(node)) choose_pair(code_of(parent_of(node)), code_of(node));
  };
  tree_->ADD_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& n) { add_on(n); };
  tree_->MOD_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& n) { modify(n); };
  tree_->DEL_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& n) { remove(n); };
  add_ = std::make_unique<ui::WPushButton>(this, kAdd);
  Add(add_.get(), [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    ADD_T_CAMBIO();
    return 1;
  });
}

// chosen_ is still blank here, so show_pair opens the grid empty until a pair is clicked.
void T_CAMBIO::CONFIGBROW() {
  MasterList::CONFIGBROW();
  load_tree();
  show_pair();
}

// Sent however the pair window closes, so the tree is rebuilt after a cancel too; that drops the
// blank node add_on put in.
std::optional<LRESULT> T_CAMBIO::HandleMessage(UINT msg, WPARAM, LPARAM) {
  if (msg != kMsgPairClosed) return std::nullopt;
  load_tree();
  return 0;
}

void T_CAMBIO::load_tree() {
  tree_->GetRoot()->Kill();
  data::ScopedTable pairs(USE(nullptr, "DET_MON", "DET_MON"));
  dbf::Table& p = pairs->table();
  for (const ComboEntry& currency : company_currencies(company())) {
    const ui::TreeNode node = tree_->GetRoot()->AddLastChild(master_item(currency.text, currency.code, 0));
    // The prefix is company plus first currency, both padded to field width, so the walk meets
    // just this currency's pairs. The record number kept in the node is what modify later hands to
    // the pair window.
    data::walk_key_prefix(p, padded_key(p, {{"NEGOCIO", company()}, {"MONEDA_1", currency.code}}), [&] {
      node->AddLastChild(master_item(text(p, "DESCRIP"), text(p, "MONEDA_2"), p.recno()));
      return true;
    });
  }
  tree_->EXPAND(2);
  tree_->REFRESH();
}

std::vector<std::string> T_CAMBIO::items() const {
  std::vector<std::string> out;
  for (const ui::TreeNode& currency : tree_->GetRoot()->Children()) {
    out.push_back(currency->TreeItem().GetText());
    for (const ui::TreeNode& pair : currency->Children()) out.push_back("  " + pair->TreeItem().GetText());
  }
  return out;
}

void T_CAMBIO::choose_pair(const std::string& first, const std::string& second) {
  chosen_ = {first, second};
  show_pair();
}

// Both ends of the scope are the same full-width key of company, first and second currency. It is
// also called after a save or a deletion, to set the grid on the rows as they are now.
void T_CAMBIO::show_pair() {
  // No pair chosen: a key no rate row has, so that the grid is empty.
  std::string key = data::company_key(company()) + kNoPair;
  if (!chosen_.first.empty())
    key = padded_key(rows(), {{"NEGOCIO", company()}, {"MONEDA1", chosen_.first}, {"MONEDA2", chosen_.second}});
  SET_SCOPE(xb::Value(key), xb::Value(key), true);
}

// Reads the tree's selection, not chosen_. A currency, no selection or several selected items all
// end in the message.
std::optional<T_CAMBIO::Pair> T_CAMBIO::selected_pair() {
  const std::vector<ui::TreeNode> selected = tree_->GETLINKS();
  if (selected.size() != 1 || !second_level(selected.front())) {
    error_box(kNoPairSelected);
    return std::nullopt;
  }
  return Pair{code_of(parent_of(selected.front())), code_of(selected.front())};
}

// `recno` 0 adds a row: today's date is proposed and the rates stay blank. Otherwise the row's
// values are copied to text before the dialog runs. The picture shows 1200.5 as "1,200.50000", and
// typed_number drops the comma to get 1200.5 back.
bool T_CAMBIO::edit(const Pair& pair, std::uint32_t recno) {
  std::optional<std::array<std::string, 5>> shown_rates;
  xb::Date shown_date = xb::today();
  if (recno) {
    dbf::Table& t = rows();
    t.go_to(recno);
    shown_date = t.get("FECHA").date_or(shown_date);
    shown_rates.emplace();
    for (std::size_t i = 0; i < 5; ++i) (*shown_rates)[i] = xb::alltrim(xb::transform(t.get(kRateFields[i]), kRatePicture));
  }
  const bool saved = run_edit_dialog(kRateDialog, {
      [&](HWND h) {
        set_item_text(h, kDate, xb::dtoc(shown_date));
        if (!shown_rates) return;
        for (int i = 0; i < 5; ++i) set_item_text(h, kRate1 + i, (*shown_rates)[std::size_t(i)]);
      },
      [&](HWND h) {
        std::array<double, 5> rates{};
        // A rate left blank reads as 0; SAVE_RATE refuses that for the first rate and stores it
        // for the other four.
        for (int i = 0; i < 5; ++i) rates[std::size_t(i)] = typed_number(item_text(h, kRate1 + i));
        return SAVE_RATE(company(), pair.first, pair.second, xb::ctod(item_text(h, kDate)), rates, recno);
      }});
  if (saved) show_pair();
  return saved;
}

void T_CAMBIO::ADD_T_CAMBIO() {
  if (const std::optional<Pair> pair = selected_pair()) edit(*pair, 0);
}

void T_CAMBIO::MOD_T_CAMBIO() {
  const std::optional<Pair> pair = selected_pair();
  if (!pair || !has_current()) return;
  dbf::Table& t = rows();
  // The grid follows the last click while the pair comes from the selection, so the two can
  // differ. A row of another pair is left alone, since SAVE_RATE would write the selected pair's
  // codes into it.
  if (text(t, "MONEDA1") != pair->first || text(t, "MONEDA2") != pair->second) return;
  edit(*pair, t.recno());
}

// Works on the grid's current row, whatever the tree has selected.
void T_CAMBIO::DEL_T_CAMBIO() {
  delete_current("Desea borrar el tipo de Cambio?");
  show_pair();
}

void T_CAMBIO::add_on(const ui::TreeNode& node) {
  if (!first_level(node)) return;
  // A blank child stands for the pair being added. It is never filled in: load_tree replaces it
  // when the pair window closes, or at once when that window can't be opened.
  node->AddLastChild(master_item("", "", 0));
  if (!node->IsOpened()) node->ToggleOpened();
  tree_->REFRESH();
  open_pair_window(T_CAMB_2::kAddPair, 0, code_of(node));
}

void T_CAMBIO::modify(const ui::TreeNode& node) {
  if (second_level(node)) open_pair_window(T_CAMB_2::kEditPair, recno_of(node), code_of(parent_of(node)));
}

void T_CAMBIO::remove(const ui::TreeNode& node) {
  if (!second_level(node) || !confirm("Desea borrar la referencia?")) return;
  // The codes are copied before the node is killed, and the node goes only after the tables have
  // changed, so a failed deletion leaves the tree as it was.
  const Pair pair{code_of(parent_of(node)), code_of(node)};
  if (!DELETE_PAIR(company(), pair.first, pair.second)) return;
  node->Kill();
  tree_->REFRESH();
  show_pair();
}

// Disabled first, so that nothing here can be edited while the pair window is open.
// T_CAMB_2::ONNCDESTROY enables this window again; when no window was created that never runs, so
// the failure branch does it. The handle is kept rather than the object, and pair_window() tests
// it with IsWindow.
void T_CAMBIO::open_pair_window(int mode, std::uint32_t recno, const std::string& first) {
  EnableWindow(hwnd, FALSE);
  const T_CAMB_2* window = open_window<T_CAMB_2>(kPairDialog, mode, recno, hwnd, company(), first);
  pair_window_ = window ? window->hwnd : nullptr;
  if (!window) {
    EnableWindow(hwnd, TRUE);
    load_tree();
  }
}

T_CAMB_2::T_CAMB_2(int mode, std::uint32_t recno, HWND owner, std::string company, std::string first)
    : mode_(mode), recno_(recno), owner_(owner), company_(std::move(company)), first_(std::move(first)) {}

// The first currency is shown as text and can't be chosen here; the second is picked from the same
// company list. An edited pair is read by record number, and past the end of the table the blank
// form's values stay. PROYECTA 1.5 shows as "1.5000".
void T_CAMB_2::CONFIGBROW() {
  currencies_ = company_currencies(company_);
  for (const ComboEntry& c : currencies_)
    if (c.code == xb::rtrim(first_)) set_item_text(hwnd, kFrom, c.text);
  fill_combo(GetDlgItem(hwnd, kTo), currencies_);
  std::string projected = "0.00";
  if (mode_ == kEditPair) {
    data::ScopedTable pairs(USE(nullptr, "DET_MON", "DET_MON"));
    dbf::Table& t = pairs->table();
    t.go_to(recno_);
    if (!t.eof()) {
      select_combo_code(GetDlgItem(hwnd, kTo), currencies_, text(t, "MONEDA_2"));
      projected = xb::alltrim(xb::transform(t.get("PROYECTA"), kProjectedPicture));
    }
  }
  set_item_text(hwnd, kProjected, projected);
}

// SAVE_PAIR does the checks and shows the refusal; the window closes only on its success. Record
// number 0 tells it to add.
bool T_CAMB_2::SAVE() {
  const std::string second = combo_code(GetDlgItem(hwnd, kTo), currencies_);
  if (!SAVE_PAIR(company_, first_, second, typed_number(item_text(hwnd, kProjected)),
                 mode_ == kEditPair ? recno_ : 0))
    return false;
  TERMINAR();
  return true;
}

void T_CAMB_2::BindControls() {
  ui::bind_button(*this, accept_, IDOK, &T_CAMB_2::SAVE);
  ui::bind_button(*this, cancel_, IDCANCEL, [this] { TERMINAR(); });
}

// Runs for accept, cancel and other closings alike, which is why the owner is released here and
// not in SAVE. The owner may be gone already, hence IsWindow. SendMessage returns once the owner
// has rebuilt its tree, so it comes to the top up to date.
void T_CAMB_2::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  if (IsWindow(owner_)) {
    EnableWindow(owner_, TRUE);
    SendMessageA(owner_, kMsgPairClosed, 0, 0);
    BringWindowToTop(owner_);
  }
}

T_CAMBIO* open_T_CAMBIO(HWND, const std::string& company) { return open_window<T_CAMBIO>(kDialog, company); }

}  // namespace masters
