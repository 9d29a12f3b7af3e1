/*
 * Edits a deposit's accounting lines in a grid over a work table. ABRIRBASES copies the caller's
 * vector into the table, the grid changes the table, and OK reads it back into the same vector
 * through read_deposit_lines. ABRIRBASES also builds lines_grid_, so it has to run before
 * MONTARCOLUMNAS and CONFIGBROW, which use it unchecked. The owner window is disabled in
 * CONFIGBROW and enabled again in ONNCDESTROY.
 */
#include "app/deposits/deposit_lines_window.h"

#include "app/masters/entry_fields.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/text.h"

namespace deposits {

namespace {

constexpr char kAmountPicture[] = "9999,999,999.99";

}  // namespace

DEP_HOT2::DEP_HOT2(ui::WDIAG* owner, std::string company, std::vector<DepositLine>& lines)
    : owner_(owner), company_(std::move(company)), target_(lines) {
  if (owner_) owner_alive_ = owner_->self();
}

DEP_HOT2::~DEP_HOT2() = default;

void DEP_HOT2::ABRIRBASES() {
  work_ = Use("TMP_HLI2.DBF", "", false);
  dbf::Table& w = work_->table();
  for (const DepositLine& l : target_) {
    w.append_blank();
    w.put("CUENTA_CON", xb::Value(l.cuenta_con));
    w.put("DESCRIP", xb::Value(l.descrip));
    w.put("DEBITO", xb::Value(l.debito));
    w.put("CREDITO", xb::Value(l.credito));
    w.put("DEB_PORC", xb::Value(l.deb_porc));
    w.put("CRED_PORC", xb::Value(l.cred_porc));
  }
  w.commit();
  w.unlock_all();
  lines_grid_ = std::make_unique<masters::AccountLineGrid>(
      *this, grid_, work_, company_,
      account_line_options({"CUENTA_CON", "DEBITO", "CREDITO", "Debito ", "Credito", kAmountPicture}));
  lines_grid_->keep_a_blank_line();
  w.go_top();
}

void DEP_HOT2::BindControls() {
  masters::bind_grid(*this, grid_, kGrid, work_, kLinesDialog);
}

void DEP_HOT2::MONTARCOLUMNAS() { lines_grid_->MONTARCOLUMNAS(); }

void DEP_HOT2::CONFIGBROW() {
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  BROWMARKS(grid_, work(), args);
  lines_grid_->attach();
  if (owner_) EnableWindow(owner_->hwnd, FALSE);
  SetFocus(grid_.hWnd());
}

std::vector<DepositLine> read_deposit_lines(dbf::Table& w) {
  std::vector<DepositLine> out;
  // Rows are visited by record number from 1, so the result keeps the table's physical order.
  // Deleted rows and rows whose account trims to nothing are left out.
  for (std::uint32_t r = 1; r <= w.record_count(); ++r) {
    w.go_to(r);
    if (w.deleted()) continue;
    DepositLine l;
    l.cuenta_con = xb::alltrim(w.get("CUENTA_CON").text_or(""));
    if (l.cuenta_con.empty()) continue;
    l.descrip = xb::rtrim(w.get("DESCRIP").text_or(""));
    l.debito = w.get("DEBITO").number_or(0);
    l.credito = w.get("CREDITO").number_or(0);
    l.deb_porc = w.get("DEB_PORC").number_or(0);
    l.cred_porc = w.get("CRED_PORC").number_or(0);
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<DepositLine> DEP_HOT2::lines() { return read_deposit_lines(work()); }

int DEP_HOT2::OK(int) {
  // The lines belong to the deposit window: they are handed back only while it lives.
  const bool owner_gone = owner_ && (owner_alive_.expired() || !*owner_alive_.lock());
  // Without an owner owner_gone is false, so the lines are still written to the caller's vector,
  // which must then outlive the editor.
  if (!owner_gone) target_ = lines();
  ENDDIALOG();
  return 1;
}

std::optional<LRESULT> DEP_HOT2::HandleMessage(UINT msg, WPARAM, LPARAM) {
  if (lines_grid_ && lines_grid_->message(msg)) return 0;
  return std::nullopt;
}

void DEP_HOT2::ONNCDESTROY() {
  // Enabling the owner here and not in OK also covers an editor destroyed without OK.
  if (owner_ && !owner_alive_.expired() && *owner_alive_.lock()) {
    EnableWindow(owner_->hwnd, TRUE);
    BringWindowToTop(owner_->hwnd);
  }
  WDIAG::ONNCDESTROY();
}

DEP_HOT2* open_DEP_HOT2(ui::WDIAG* owner, const std::string& company, std::vector<DepositLine>& lines) {
  return ui::open_kept_window<DEP_HOT2>(kLinesDialog, {}, owner, company, lines);
}

}  // namespace deposits
