/*
 * Colours a three-month calendar by room class and lists the rooms blocked on the selected day
 * from a work table. Opening loads the classes and the work table first, since the class list and
 * the grid are built on them, and then connects the calendar's colouring and the window procedure.
 * From then on a click or an arrow runs the calendar's hit test, and REFRESH_DAY lays the days out
 * again and refills the grid. A change of class only recolours the days, because the list of rooms
 * does not depend on it.
 */
#include "app/hotel/show_bloq.h"

#include "core/data/date_time.h"
#include "core/data/session.h"
#include "core/ui/button_binding.h"
#include "core/ui/handles.h"
#include "core/ui/kept_windows.h"
#include "core/ui/subclass.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace hotel {

namespace {

// One base for each shown month, indexed together with oDateI.
constexpr int kMonthBases[3] = {10000, 20000, 30000};

}  // namespace

SHOW_BLOQ::SHOW_BLOQ(HWND opener, std::string company, xb::Date date, bool disable_opener)
    : DetailWindow(disable_opener ? opener : nullptr), company_(std::move(company)),
      alive_(std::make_shared<SHOW_BLOQ*>(this)) {
  const xb::Date day = date.empty() ? XDATE() : date;
  oDateI = {day, day, day};
  oDate = day;
}

// alive_ is shared with the subclass, so clearing the pointer tells whoever still holds it that
// the window is gone.
SHOW_BLOQ::~SHOW_BLOQ() { *alive_ = nullptr; }

void SHOW_BLOQ::ABRIRBASES() {
  classes_ = room_classes(company_);
  rows_ = Use("TMP_R_AM.DBF", "", false);
}

void SHOW_BLOQ::BindControls() {
  DetailWindow::BindControls();
  if (GetDlgItem(hwnd, IDOK)) ui::bind_button(*this, close_, IDOK, [this] { TERMINAR(); });
  const std::pair<int, const char*> arrows[] = {{1001, "PREVY_S"}, {1004, "NEXTY_S"}, {1002, "PREVM_S"}, {1003, "NEXTM_S"}};
  const std::function<void()> moves[] = {[this] { PREV_YEAR(); }, [this] { NEXT_YEAR(); }, [this] { PREV_MONTH(); },
                                         [this] { NEXT_MONTH(); }};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!GetDlgItem(hwnd, arrows[i].first)) continue;
    ui::FlatSpec spec;
    spec.cNormal = arrows[i].second;
    auto button = std::make_unique<ui::FLATBTN>(this, arrows[i].first, spec);
    // Without its picture the button shows its template text, so that it can be read.
    if (!button->has_picture(1)) button->CHANGE_ROTULO(ui::window_text(button->hWnd));
    // The handler keeps its own copy of the move, as the array ends with this function.
    // SendMessageA returns only after the refresh message has been handled.
    Add(button.get(), [this, move = moves[i]](ui::WDIALOG&, ui::WControlWindow&, int) {
      move();
      SendMessageA(hwnd, kMsgRefresh, 0, 0);
      return 0;
    });
    arrows_.push_back(std::move(button));
  }
  const HWND combo = GetDlgItem(hwnd, kClass);
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    const std::string name = xb::alltrim(classes_[i].description);
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The item carries its index in classes_, so the choice stays right even if the list sorts its
    // entries.
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
  }
  if (!classes_.empty()) SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

std::string SHOW_BLOQ::chosen_class() const {
  const HWND combo = GetDlgItem(hwnd, kClass);
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return "";
  const std::size_t i = std::size_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(at), 0));
  // A failed read gives CB_ERR, which as std::size_t is larger than any index and so ends as an
  // empty code.
  return i < classes_.size() ? classes_[i].code : "";
}

void SHOW_BLOQ::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  using ui::grid::field_column;
  grid_.Init(*this, kGrid, &rows(),
             {field_column("XCODIGO", 'C', 60, "Room"), field_column("DESCRIP", 'C', 160, "Descripción"),
              field_column("F_INICIAL", 'D', 70, "Inicio"), field_column("F_FINAL", 'D', 70, "Final"),
              field_column("MOTIVO", 'C', 200, "Motivo")},
             o);
}

void SHOW_BLOQ::CONFIGBROW() {
  browse_.SIMPLEBROWSE(grid_, rows(), hwnd);
  // The cell number is also the id of the day's control; the colour is kept for cell_colour.
  ColorBlock = [this](xb::Date d, int cell, const std::string&) {
    const COLORREF background = blocked_day_colour(company_, chosen_class(), d);
    colours_[cell] = background;
    ADD_COLOR(GetDlgItem(hwnd, cell), kDayText, background);
  };
  BASIC_STUFF(hwnd, 0);
  SET_LEGENDS(oDateI[0]);
  for (std::size_t k = 0; k < 3; ++k) D_CONFIGURE(oDateI[k], kMonthBases[k]);
  SET_CURRENT_DATE();
  subclass(hwnd, alive_, {WM_LBUTTONUP, int(kMsgRefresh)}, &SHOW_BLOQ::Proc);
  REFRESH_DAY();
}

void SHOW_BLOQ::colour_days() {
  // Emptied first, so that a cell left without a day after a move, say from a month of 31 days to
  // one of 30, does not keep its old colour.
  colours_.clear();
  for (std::size_t k = 0; k < 3; ++k) D_CONFIGURE(oDateI[k], kMonthBases[k]);
  SET_CURRENT_DATE();
  InvalidateRect(hwnd, nullptr, TRUE);
}

void SHOW_BLOQ::REFRESH_DAY() {
  colour_days();
  fill_blocked_rooms(company_, oDate, rows());
  rows().go_top();
  grid_.show_current_first();
}

std::optional<COLORREF> SHOW_BLOQ::cell_colour(int cell) const {
  const auto it = colours_.find(cell);
  if (it == colours_.end()) return std::nullopt;
  return it->second;
}

LRESULT SHOW_BLOQ::Proc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_LBUTTONUP) {
    // The casts to short keep the sign: a low word of 65535 is x = -1, a point left of the client
    // area.
    PROC_CLICK(false, 0, POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
    REFRESH_DAY();
  } else if (nMsg == kMsgRefresh) {
    PROC_CLICK();
    REFRESH_DAY();
    return 0;
  }
  return ui::pass_on(nIndex, h, nMsg, wParam, lParam);
}

std::optional<LRESULT> SHOW_BLOQ::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(w) == kClass && HIWORD(w) == CBN_SELCHANGE) {
    colour_days();
    return 0;
  }
  return std::nullopt;
}

SHOW_BLOQ* open_SHOW_BLOQ(HWND opener, const std::string& dialog, const std::string& company, xb::Date date,
                          bool disable_opener) {
  ui::OpenOptions o;
  o.colors = true;
  return ui::open_kept_window<SHOW_BLOQ>(dialog, o, opener, company, date, disable_opener);
}

}  // namespace hotel
