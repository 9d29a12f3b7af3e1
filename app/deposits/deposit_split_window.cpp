/*
 * Edits how one deposit is divided over reservation room lines, in a grid over a work table that
 * is loaded from the caller's rows and read back when the window closes. The work table is the
 * single source: the totals, the duplicate check and the final result each rescan it through
 * rows(), so a change must be written there before show_totals() runs. Picking a room line takes
 * two steps: the picker leaves a record number through picked(), then a message makes
 * HandleMessage add the row. The owner window stays disabled from CONFIGBROW until ONNCDESTROY
 * gives it the rows and enables it again.
 */
#include "app/deposits/deposit_split_window.h"

#include <algorithm>
#include <cctype>

#include "app/deposits/deposit_window.h"
#include "app/deposits/room_line_pickers.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/entry_fields.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/messages.h"
#include "core/ui/grid/wbrowse.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace deposits {

namespace {

using data::field_number;
using data::field_text;

constexpr char kAmountPicture[] = "999,999,999.99";
constexpr char kCellPicture[] = "9999,999,999.99";

// Trimmed because character fields come back padded to their width; without it the tests for an
// empty COD_RES would fail on blanks.
std::string text_of(dbf::Table& t, const char* field) { return xb::alltrim(t.get(field).text_or("")); }

}  // namespace

DEP_HOT3::DEP_HOT3(DEP_HOT* owner, std::string company, std::vector<SplitRow> split, double monto, double rate,
                   std::string moneda)
    : owner_(owner), company_(std::move(company)), split_(std::move(split)), monto_(monto), rate_(rate),
      moneda_(std::move(moneda)) {
  // Only a weak reference, so closing can tell whether the owner still exists before touching it.
  if (owner_) owner_alive_ = owner_->self();
}

DEP_HOT3::~DEP_HOT3() = default;

void DEP_HOT3::ABRIRBASES() {
  work_ = Use("TMP_HLI3.DBF", "", false);
  dbf::Table& w = work_->table();
  for (const SplitRow& r : split_) {
    w.append_blank();
    w.put("COD_RES", xb::Value(r.cod_res));
    w.put("COD_HAB", xb::Value(r.cod_hab));
    w.put("CODIGO", xb::Value(r.codigo));
    w.put("NOMBRE_C", xb::Value(r.nombre_c));
    w.put("MONTO", xb::Value(r.monto));
    // Stored as a number field; a double holds any 32-bit record number exactly, so the cast back
    // in rows() loses nothing.
    w.put("NUM_REC", xb::Value(double(r.num_rec)));
  }
  w.commit();
  w.unlock_all();
  // The grid needs an empty row, since Enter opens the picker only where COD_RES is blank.
  keep_a_blank_row();
  w.go_top();
}

void DEP_HOT3::BindControls() { masters::bind_grid(*this, grid_, kGrid, work_, kSplitDialog); }

void DEP_HOT3::MONTARCOLUMNAS() {
  dbf::Table& t = work();
  fields_.clear();
  fields_.add(grid_, t, "Reserva", "COD_RES", std::string(15, 'X'));
  fields_.add(grid_, t, "Huesped", "NOMBRE_C", std::string(40, 'X'));
  fields_.add(grid_, t, "Monto", "MONTO", kCellPicture, ui::kAlignRight);
  grid_.CONFIGURE();
  grid_._Set_Col_Change(false);
}

void DEP_HOT3::CONFIGBROW() {
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  BROWMARKS(grid_, work(), args);
  // The handler set before is moved into the capture before the assignment replaces it, and it
  // still gets the keys grid_key does not take.
  grid_.key_Block = [this, before = std::move(grid_.key_Block)](UINT msg, WPARAM k, LPARAM l) {
    return grid_key(msg, k, l) || (before && before(msg, k, l));
  };
  grid_.Double_Block = [this](std::uint32_t, int) { grid_enter(); };
  // The reservation currency's symbol beside both amounts.
  std::string symbol;
  {
    data::ScopedTable hotel(USE(nullptr, "F_HOTEL", "F_HOTEL"));
    data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
    const std::string key = data::company_key(company_);
    // MONEDAS is keyed by company plus a two-character currency code, hence the padding. If either
    // lookup fails, the symbol stays empty.
    if (hotel->Seek(xb::Value(key)) &&
        currencies->Seek(xb::Value(key + xb::padr(field_text(hotel, "MONEDA_RES"), 2))))
      symbol = xb::alltrim(field_text(currencies, "SIMBOLO"));
  }
  masters::set_item_text(hwnd, kSymbol, symbol);
  masters::set_item_text(hwnd, kSymbol2, symbol);
  show_totals();
  if (owner_) EnableWindow(owner_->hwnd, FALSE);
  SetFocus(grid_.hWnd());
}

void DEP_HOT3::show_totals() {
  // The deposit is divided by the rate: 1,000.00 at rate 50 gives 20.00, and rows of 12.50 and
  // 5.00 leave 2.50 unsplit. A rate of 0 gives a total of 0 instead of a division by zero.
  const double total = rate_ != 0 ? xb::round(monto_ / rate_, 2) : 0;
  double split = 0;
  for (const SplitRow& r : rows()) split += r.monto;
  masters::set_item_text(hwnd, kAmount, xb::transform(xb::Value(total), kAmountPicture));
  masters::set_item_text(hwnd, kUnsplit, xb::transform(xb::Value(xb::round(total - split, 2)), kAmountPicture));
}

// Walks the records by number, skipping deleted ones and the blank row, then puts the table back
// where it was so callers keep their position.
std::vector<SplitRow> DEP_HOT3::rows() {
  std::vector<SplitRow> out;
  dbf::Table& w = work();
  const std::uint32_t at = w.recno();
  for (std::uint32_t r = 1; r <= w.record_count(); ++r) {
    w.go_to(r);
    if (w.deleted() || text_of(w, "COD_RES").empty()) continue;
    out.push_back({text_of(w, "COD_RES"), text_of(w, "COD_HAB"), text_of(w, "CODIGO"), text_of(w, "NOMBRE_C"),
                   w.get("MONTO").number_or(0), std::uint32_t(w.get("NUM_REC").number_or(0))});
  }
  // A position past the last record, such as 4 in a table of 3, is end of file and is not
  // restored.
  if (at != 0 && at <= w.record_count()) w.go_to(at);
  return out;
}

void DEP_HOT3::keep_a_blank_row() { masters::keep_blank_line(work(), "COD_RES"); }

// True only when the editor accepted a value; the totals are then recomputed and the grid moves to
// the next row. A cancelled edit leaves all as it was.
bool DEP_HOT3::edit_cell(UINT msg, WPARAM k, LPARAM l) {
  work().go_to(grid_.current_record());
  if (!editcell_.Editar(work(), grid_, msg, k, l)) return false;
  grid_.REFRESHALL();
  show_totals();
  masters::GridFields::next_row(grid_);
  return true;
}

void DEP_HOT3::grid_enter() {
  const std::uint32_t rec = grid_.current_record();
  if (rec == 0) return;
  const std::string field = fields_.field_at(grid_.Col_Pos);
  work().go_to(rec);
  // Only an empty row opens the picker. Enter on a filled reservation cell does nothing, so
  // changing a reservation means deleting its row and picking again.
  if (field == "COD_RES" && text_of(work(), "COD_RES").empty()) {
    // One picker at a time: a second would overwrite picker_ and picker_hwnd_ and leave the first
    // untracked.
    if (room_picker()) return;
    picker_ = open_DEP_HOT4(*this, company_);
    picker_hwnd_ = picker_ ? picker_->hwnd : nullptr;
    return;
  }
  if (field == "MONTO" && !text_of(work(), "COD_RES").empty()) edit_cell(WM_KEYDOWN, VK_RETURN, 0);
}

bool DEP_HOT3::grid_key(UINT msg, WPARAM k, LPARAM l) {
  if (msg != WM_KEYDOWN || grid_.current_record() == 0) return false;
  if (k == VK_RETURN) {
    grid_enter();
    return true;
  }
  if (k == VK_INSERT) {
    masters::insert_blank_line(work(), grid_.current_record());
    grid_.REFRESHALL();
    return true;
  }
  if (k == VK_DELETE) {
    masters::delete_work_line(work(), grid_.current_record());
    // Deleting may have removed the last empty row, so one is ensured again before the grid is
    // redrawn.
    keep_a_blank_row();
    grid_.REFRESHALL();
    show_totals();
    return true;
  }
  // A digit typed on the amount of a filled row starts the edit, and the same keystroke goes on to
  // the editor. Elsewhere the key is left to the earlier handler.
  const std::optional<char> typed = ui::search_char(k, l, (GetKeyState(VK_NUMLOCK) & 1) != 0);
  if (!typed || !std::isdigit(static_cast<unsigned char>(*typed))) return false;
  work().go_to(grid_.current_record());
  if (fields_.field_at(grid_.Col_Pos) != "MONTO" || text_of(work(), "COD_RES").empty()) return false;
  edit_cell(msg, k, l);
  return true;
}

// Only remembers the record number; the row is added when kMsgRoomLineChosen arrives.
void DEP_HOT3::picked(const std::string& property, const std::optional<std::string>& code) {
  if (property == kRoomLineProperty && code) chosen_line_ = std::uint32_t(std::stoul(*code));
}

void DEP_HOT3::room_line_picked() {
  data::ScopedTable items(USE(nullptr, "DET_RES2", "DET_RES2"));
  data::ScopedTable reservations(USE(nullptr, "ENC_RES", "ENC_RES"));
  items->GoTo(chosen_line_);
  if (items->Eof()) return;
  const std::string cod_res = xb::alltrim(field_text(items, "COD_RES"));
  const std::string cod_hab = xb::alltrim(field_text(items, "COD_HAB"));
  const std::string codigo = xb::alltrim(field_text(items, "CODIGO"));
  for (const SplitRow& r : rows()) {
    // Reservation, room and code together identify a line, so two rooms of one reservation can
    // both be in the split.
    if (r.cod_res == cod_res && r.cod_hab == cod_hab && r.codigo == codigo) {
      data::show_message({kGuestIncluded, "Error", data::MessageIcon::Stop});
      return;
    }
  }
  // The key takes COD_RES untrimmed, as the field holds it. The amount proposed is the whole
  // reservation's TOTAL, or 0 when it is not found, and can be changed in its cell.
  const double total = reservations->Seek(xb::Value(data::company_key(company_) + field_text(items, "COD_RES")))
                           ? field_number(reservations, "TOTAL")
                           : 0;
  // Into the row Enter was pressed on, which is empty.
  dbf::Table& w = work();
  const std::uint32_t rec = grid_.current_record();
  masters::put_field(w, rec, "COD_RES", xb::Value(cod_res));
  masters::put_field(w, rec, "COD_HAB", xb::Value(cod_hab));
  masters::put_field(w, rec, "CODIGO", xb::Value(codigo));
  masters::put_field(w, rec, "NOMBRE_C", xb::Value(xb::alltrim(field_text(items, "NOMBRE_C"))));
  masters::put_field(w, rec, "MONTO", xb::Value(total));
  masters::put_field(w, rec, "NUM_REC", xb::Value(double(chosen_line_)));
  // Remembered so that closing can tell rows picked here from those the owner passed in.
  picked_rows_.push_back(chosen_line_);
  w.go_to(rec);
  keep_a_blank_row();
  grid_.REFRESHALL();
  show_totals();
  SetFocus(grid_.hWnd());
}

std::optional<LRESULT> DEP_HOT3::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg == kMsgRoomLineChosen) {
    if (w == 1 && chosen_line_ != 0) room_line_picked();
    // Cleared whatever the answer, so a later message cannot add an old choice again.
    chosen_line_ = 0;
    return 0;
  }
  return std::nullopt;
}

void DEP_HOT3::ONNCDESTROY() {
  // A picker left open would answer a window that is gone.
  if (room_picker()) DestroyWindow(picker_hwnd_);
  if (owner_ && !owner_alive_.expired() && *owner_alive_.lock()) {
    // The rows the picker added that are still there: exactly one is shown in the deposit
    // window as its picker's choice.
    std::vector<SplitRow> kept = rows();
    std::vector<std::uint32_t> picked;
    // Checking against the remaining rows drops picks deleted since: with 12 and 15 picked and 12
    // deleted, only 15 is reported.
    for (const SplitRow& r : kept)
      if (std::find(picked_rows_.begin(), picked_rows_.end(), r.num_rec) != picked_rows_.end())
        picked.push_back(r.num_rec);
    const std::optional<std::uint32_t> one =
        picked.size() == 1 ? std::optional<std::uint32_t>(picked[0]) : std::nullopt;
    // The rows are moved out here, so the single pick has to be worked out before this call.
    owner_->take_split(std::move(kept), one);
    EnableWindow(owner_->hwnd, TRUE);
    BringWindowToTop(owner_->hwnd);
  }
  WDIAG::ONNCDESTROY();
}

DEP_HOT3* open_DEP_HOT3(DEP_HOT* owner, const std::string& company, const std::vector<SplitRow>& split,
                        double monto, double rate, const std::string& moneda) {
  return ui::open_kept_window<DEP_HOT3>(kSplitDialog, {}, owner, company, split, monto, rate, moneda);
}

}  // namespace deposits
