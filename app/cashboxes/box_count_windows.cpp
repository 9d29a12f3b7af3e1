/*
 * Lets the cashier type the counted cash into one grid while two others show the expected amounts
 * and the differences. ABRIRBASES fills a work table per grid from the same list, so a record
 * number means the same currency in all three, and recompute and lines() depend on that. An
 * accepted key edit updates the difference at once. GRABAR turns the tables back into count lines
 * and hands them to the closing or the interim recording. The functions at the end open the window
 * for a box that has an open session.
 */
#include "app/cashboxes/box_count_windows.h"

#include <cctype>
#include <utility>

#include "app/masters/edit_dialog.h"
#include "app/masters/grid_fields.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/messages.h"
#include "core/ui/grid/wbrowse.h"
#include "core/ui/helpers.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashboxes {

namespace {

// The field each copy shows in its amount column: counted, expected, difference.
constexpr const char* kShownField[] = {"MONTO", "MONTO2", "MONTO"};
// Shared by the three grids.
constexpr const char* kAmountPicture = "999,999,999.99";

}  // namespace

BoxCountWindow::BoxCountWindow(HWND parent, CountSession session, bool closing)
    : parent_(parent), session_(std::move(session)), closing_(closing) {}

BoxCountWindow::~BoxCountWindow() = default;

// The expected amounts are worked out once, here; later edits are compared with these stored
// figures.
void BoxCountWindow::ABRIRBASES() {
  std::vector<CountLine> lines = count_lines(session_.company);
  LLENAR_INICIAL(session_, lines);
  for (int i = 0; i < 3; ++i) {
    work_[i] = Use("TMP_VLTO.DBF", "TMP_1", false);
    dbf::Table& t = work_[i]->table();
    for (const CountLine& line : lines) {
      t.append_blank();
      t.put("MONEDA", xb::Value(line.moneda));
      t.put("SIMBOLO", xb::Value(line.simbolo));
      t.put("DESCRIP", xb::Value(line.descrip));
      // Nothing is counted yet, so an expected 100 starts with a difference of -100.
      t.put("MONTO", xb::Value(i == 2 ? line.difference() : 0.0));
      t.put("MONTO2", xb::Value(i == 1 ? line.expected : 0.0));
    }
    t.go_top();
  }
}

void BoxCountWindow::BindControls() {
  const int ids[] = {kCounted, kExpected, kDifference};
  for (int i = 0; i < 3; ++i) masters::bind_grid(*this, grids_[i], ids[i], work_[i], template_name());
  record_ = std::make_unique<ui::WPushButton>(this, kRecord);
  // The button stays owned by record_; Add only gets a plain pointer to it.
  Add(record_.get(), [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    GRABAR();
    return 1;
  });
}

void BoxCountWindow::MONTARCOLUMNAS() {
  // The same columns in each grid keep the three copies of a currency's row alike.
  for (int i = 0; i < 3; ++i) {
    dbf::Table& t = work_[i]->table();
    ui::AGREGARCOL(grids_[i], t, "M", "SIMBOLO", "!!");
    ui::AGREGARCOL(grids_[i], t, " ", "DESCRIP", std::string(15, 'X'));
    ui::AGREGARCOL(grids_[i], t, "Monto", kShownField[i], kAmountPicture, {}, ui::kAlignRight);
    grids_[i].CONFIGURE();
  }
}

void BoxCountWindow::CONFIGBROW() {
  for (int i = 0; i < 3; ++i) {
    browses_[i].SIMPLEBROWSE(grids_[i], work_[i]->table(), hwnd, true, 1);
    grids_[i].GOTOP();
  }
  counted().set_cell_column(kAmountColumn);
  // The grid's earlier key handler is moved into the new one, which has the first say. The earlier
  // one runs only for keys that counted_key does not take, and it may be empty.
  counted().key_Block = [this, before = std::move(counted().key_Block)](UINT msg, WPARAM k, LPARAM l) {
    return counted_key(msg, k, l) || (before && before(msg, k, l));
  };
  if (!closing_) {
    // An interim count starts with both ends of its period at the present moment, for the cashier
    // to change.
    const std::string today = xb::dtoc(XDATE(true));
    const std::string now = XTIME(true);
    for (int id : {kStartDate, kEndDate}) masters::set_item_text(hwnd, id, today);
    for (int id : {kStartTime, kEndTime}) masters::set_item_text(hwnd, id, now);
    SetFocus(GetDlgItem(hwnd, kStartDate));
  } else {
    SetFocus(counted().hWnd());
  }
  // The parent takes no input while the count is open; ONNCDESTROY enables it again.
  if (parent_ && IsWindow(parent_)) EnableWindow(parent_, FALSE);
}

std::optional<LRESULT> BoxCountWindow::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  // Enter in the period's fields moves on to the next one and from the last to the grid.
  if (msg == WM_COMMAND && LOWORD(w) == IDOK && !closing_) {
    // Stepping with focused + 1 needs the four period controls to have consecutive ids, from
    // kStartDate to kEndTime.
    const int focused = GetDlgCtrlID(GetFocus());
    if (focused >= kStartDate && focused <= kEndTime) {
      SetFocus(focused == kEndTime ? counted().hWnd() : GetDlgItem(hwnd, focused + 1));
      return 0;
    }
  }
  return WDIAG::HandleMessage(msg, w, l);
}

// True means that the key is used up and goes no further, even when it changed nothing.
bool BoxCountWindow::counted_key(UINT msg, WPARAM k, LPARAM l) {
  if (msg != WM_KEYDOWN) return false;
  // The virtual key codes of digits and letters equal their characters, so the ranges can be
  // written this way.
  const bool edit_key = k == VK_RETURN || (k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z') ||
                        (k >= VK_NUMPAD0 && k <= VK_NUMPAD9);
  if (!edit_key) return false;
  const std::uint32_t record = counted().current_record();
  // No current row, or the cursor outside the amount column: there is nothing to edit.
  if (record == 0 || counted().Col_Pos != kAmountColumn) {
    redraw();
    return true;
  }
  work_[0]->table().go_to(record);
  if (editcell_.Editar(work_[0]->table(), counted(), msg, k, l)) {
    // The difference comes before DOWN, which moves the grid to another row. When the edit is not
    // accepted, neither happens.
    recompute(record);
    counted().DOWN();
  }
  redraw();
  return true;
}

// Puts the three tables on the same currency. Counted 95 against expected 100 stores -5, rounded
// like CountLine::difference.
void BoxCountWindow::recompute(std::uint32_t record) {
  dbf::Table& c = work_[0]->table();
  dbf::Table& e = work_[1]->table();
  dbf::Table& d = work_[2]->table();
  c.go_to(record);
  e.go_to(record);
  d.go_to(record);
  const double difference = xb::round(c.get("MONTO").number_or(0) - e.get("MONTO2").number_or(0), 2);
  d.put("MONTO", xb::Value(difference));
}

void BoxCountWindow::redraw() {
  for (ui::WBLISTBOX& g : grids_) g.REFRESHALL();
}

// Reads by record number, whatever row the grids stand on, and leaves both tables on their last
// record. The difference is not read back, since CountLine derives it again.
std::vector<CountLine> BoxCountWindow::lines() {
  std::vector<CountLine> out;
  dbf::Table& c = work_[0]->table();
  dbf::Table& e = work_[1]->table();
  for (std::uint32_t r = 1; r <= c.record_count(); ++r) {
    c.go_to(r);
    e.go_to(r);
    CountLine line;
    line.moneda = data::field_text(c, "MONEDA");
    line.simbolo = data::trimmed_field_text(c, "SIMBOLO");
    line.descrip = data::trimmed_field_text(c, "DESCRIP");
    line.counted = c.get("MONTO").number_or(0);
    line.expected = e.get("MONTO2").number_or(0);
    out.push_back(line);
  }
  return out;
}

bool BoxCountWindow::GRABAR() {
  // The grids take no input while their amounts are being read and stored.
  for (ui::WBLISTBOX& g : grids_) EnableWindow(g.hWnd(), FALSE);
  bool done = false;
  if (closing_) {
    done = record_closing_count(session_, lines());
  } else {
    const xb::Date start = xb::ctod(masters::item_text(hwnd, kStartDate));
    // Eight characters, as the times are compared as texts. "08:00" becomes "08:00" and three
    // spaces, which sorts before "08:00:00".
    const std::string start_time = xb::padr(xb::alltrim(masters::item_text(hwnd, kStartTime)), 8);
    // Asked here to show the reason; record_interim_count makes the same check but only answers
    // false.
    if (const char* refusal = interim_count_refusal(session_, start, start_time)) {
      data::show_message({refusal, "Error", data::MessageIcon::Stop});
    } else {
      done = record_interim_count(session_, lines(), start, start_time,
                                  xb::ctod(masters::item_text(hwnd, kEndDate)),
                                  xb::padr(xb::alltrim(masters::item_text(hwnd, kEndTime)), 8));
    }
  }
  for (ui::WBLISTBOX& g : grids_) EnableWindow(g.hWnd(), TRUE);
  // After a refusal or a failure the window stays open with the typed amounts.
  if (done) TERMINAR();
  return done;
}

void BoxCountWindow::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  // The parent may already be gone by now, hence the check.
  if (parent_ && IsWindow(parent_)) {
    EnableWindow(parent_, TRUE);
    BringWindowToTop(parent_);
  }
}

HCAJAS4* open_HCAJAS4(HWND parent, const std::string& company, const std::string& box) {
  const std::optional<CountSession> session = count_session(company, box);
  if (!session) return nullptr;
  // Declining the count still closes the box, with the expected amounts stored as counted. A null
  // result therefore does not mean that nothing happened.
  if (ui::XMESSAGE_BOX(parent, kAskCount, "Advertencia", MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
    std::vector<CountLine> lines = count_lines(company);
    LLENAR_INICIAL(*session, lines);
    if (record_closing_count(*session, lines, false))
      data::show_message({kCountDone, "", data::MessageIcon::Information});
    return nullptr;
  }
  return ui::open_kept_window<HCAJAS4>("HCAJAS4", {}, parent, *session);
}

// No question is asked here, because an interim count leaves the box open and can simply be
// abandoned.
HCAJAS5* open_HCAJAS5(HWND parent, const std::string& company, const std::string& box) {
  const std::optional<CountSession> session = count_session(company, box);
  if (!session) return nullptr;
  return ui::open_kept_window<HCAJAS5>("HCAJAS5", {}, parent, *session);
}

}  // namespace cashboxes
