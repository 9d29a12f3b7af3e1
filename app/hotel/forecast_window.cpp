/*
 * Runs the forecast form: it turns the controls into a request, has the work tables refilled and
 * shows them in a coloured grid. Settings, classes and tables are loaded first, because the
 * controls, the columns and the first computation all read them. CALCULAR is the common path: the
 * compute button, a new class, the detail switch and a changed allotment mode end there, and once
 * the form passes its checks the grid restarts from the top. Printing and the agency and in-house
 * windows start from the rows already computed.
 */
#include "app/hotel/forecast_window.h"

#include "app/hotel/forecast_detail_windows.h"
#include "app/hotel/show_bloq.h"
#include "app/masters/edit_dialog.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/print/setup.h"
#include "core/ui/button_binding.h"
#include "core/ui/interface_helpers.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace hotel {

namespace {

// A window and what it holds disabled while a computation or a print runs.
class DisabledWhile {
 public:
  explicit DisabledWhile(std::initializer_list<HWND> windows) : windows_(windows) {
    for (HWND w : windows_) EnableWindow(w, FALSE);
  }
  // Runs on every way out of the scope, early returns included. It enables the windows whatever
  // their state was before.
  ~DisabledWhile() {
    for (HWND w : windows_) EnableWindow(w, TRUE);
  }
  DisabledWhile(const DisabledWhile&) = delete;
  DisabledWhile& operator=(const DisabledWhile&) = delete;

 private:
  std::vector<HWND> windows_;
};

constexpr int kShortRange = 8;
constexpr int kLongRange = 15;

}  // namespace

PRO_HAB::PRO_HAB(std::string company, std::string ini_file)
    : company_(std::move(company)), ini_file_(std::move(ini_file)) {}
PRO_HAB::~PRO_HAB() = default;

// Has to run before the other steps: BindControls reads settings_ and classes_, and the grid is
// built over rows_.
void PRO_HAB::ABRIRBASES() {
  settings_ = read_forecast_settings(company_);
  classes_ = room_classes(company_);
  rows_ = Use("PRO_HAB.DBF", "PRO_HAB", false);
  agencies_ = Use("PRO_H2.DBF", "PRO_H2", false);
  averages_ = Use("PROME.DBF", "PROME", false);
}

void PRO_HAB::BindControls() {
  ui::bind_button(*this, compute_, kCompute, [this] { CALCULAR(); });
  ui::bind_button(*this, print_, kPrint, [this] { IMPRIMIR(); });
  ui::bind_button(*this, close_, kClose, [this] { TERMINAR(); });
  ui::bind_button(*this, agencies_button_, kAgencies, [this] {
    // The agencies are looked up by class, and current_day leaves the class blank when none is
    // chosen, so both are required here.
    if (const std::optional<DetailDay> d = current_day(); d && chosen_class())
      opened(open_PRO_HAB2(hwnd, "PRO_HAB2", *d));
  });
  ui::bind_button(*this, in_house_button_, kInHouse, [this] {
    if (const std::optional<DetailDay> d = current_day()) opened(open_PRO_HAB3(hwnd, "PRO_HAB3", *d));
  });
  ui::bind_button(*this, blocked_button_, kBlockedRooms, [this] {
    const std::optional<DetailDay> d = current_day();
    // Without a chosen row the window still opens, with an empty date.
    opened(open_SHOW_BLOQ(hwnd, "SHOW_BLOQ", company_, d ? d->date : xb::Date{}, true));
  });
  ui::bind_button(*this, availability_button_, kAvailability, [this] { opened(open_REP_FREE(hwnd, "REP_FREE", company_)); });
  for (int id : {kFrom, kTo}) SPECIAL_PROC(GetDlgItem(hwnd, id));
  const ForecastIni saved = read_forecast_ini(ini());
  CheckDlgButton(hwnd, kDetailed, saved.detailed ? BST_CHECKED : BST_UNCHECKED);
  masters::set_item_text(hwnd, kFrom, xb::dtoc(settings_.current_day));
  set_range(saved.range == kShortRange ? kShortRange : kLongRange);
  fill_classes();
  AllotmentMode m = AllotmentMode::None;
  // Allotment mode applies only when control_availability is 1; control_kind then picks the plain
  // allotment (0) or the cut-off one (other values).
  if (settings_.control_availability == 1)
    m = settings_.control_kind == 0 ? AllotmentMode::Allotment : AllotmentMode::CutOff;
  mode_ = m;
  // The mode's numeric value doubles as the id of its radio button, here and in HandleMessage, so
  // the enumerators and the three control ids have to stay equal.
  CheckRadioButton(hwnd, kNoAllotment, kAllotmentCutOff, int(m));
}

void PRO_HAB::fill_classes() {
  const HWND combo = GetDlgItem(hwnd, kClass);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(classes_[i].description.c_str()));
    // Each entry carries its index in classes_, so chosen_class finds the right class even if the
    // list box orders the entries differently.
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
  }
  // Selecting from code sends no CBN_SELCHANGE, so this starts no computation.
  if (!classes_.empty()) SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

std::optional<RoomClass> PRO_HAB::chosen_class() const {
  const HWND combo = GetDlgItem(hwnd, kClass);
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return std::nullopt;
  const LRESULT i = SendMessageA(combo, CB_GETITEMDATA, WPARAM(at), 0);
  if (i < 0 || std::size_t(i) >= classes_.size()) return std::nullopt;
  return classes_[std::size_t(i)];
}

std::optional<DetailDay> PRO_HAB::current_day() {
  // The grid moves the table over the rows it paints: its current row says which one is chosen.
  const std::uint32_t record = grid_.current_record();
  if (!rows_ || record == 0) return std::nullopt;
  dbf::Table& t = rows_->table();
  t.go_to(record);
  const xb::Date date = t.get("FECHA").date_or({});
  if (date.empty()) return std::nullopt;
  const std::optional<RoomClass> c = chosen_class();
  // On a day row TIPO_ROM is blank, which the detail windows take as every type.
  return DetailDay{company_, date, data::field_text(t, "TIPO_ROM"), c ? c->code : "",
                   mode_ == AllotmentMode::CutOff, settings_.current_day};
}

// Only a weak reference is kept, so detail_window gives null once the window's own handle is gone.
// A window that did not open clears the earlier reference too.
void PRO_HAB::opened(ui::WDIAG* window) { detail_ = window ? window->self() : std::weak_ptr<ui::WDIAG*>(); }

ui::WDIAG* PRO_HAB::detail_window() const {
  const std::shared_ptr<ui::WDIAG*> alive = detail_.lock();
  return alive ? *alive : nullptr;
}

bool PRO_HAB::detailed() const { return IsDlgButtonChecked(hwnd, kDetailed) == BST_CHECKED; }

void PRO_HAB::set_range(int days) {
  CheckRadioButton(hwnd, kRange8, kRange15, days == kShortRange ? kRange8 : kRange15);
  // The end counts from the hotel's current day, not from the typed start date. Both ends are
  // computed, so a range of 8 from the 1st runs to the 9th, nine dates.
  masters::set_item_text(hwnd, kTo, xb::dtoc(xb::add_days(settings_.current_day, days)));
}

void PRO_HAB::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  o.nub_width = 1;
  const std::optional<RoomClass> c = chosen_class();
  grid_.Init(*this, kGrid, &rows(), forecast_columns(settings_.layout, c && c->combined, mode_), o);
}

// The column list depends on the class and the mode, so it is rebuilt when either changes. The
// detail switch affects only rows and colours.
void PRO_HAB::rebuild_columns() {
  const std::optional<RoomClass> c = chosen_class();
  grid_._Set_aDBFelder(forecast_columns(settings_.layout, c && c->combined, mode_));
}

int PRO_HAB::colour_of(int column) const {
  ColourCell cell;
  cell.column = column;
  // Reads the row the table stands on, which is the one the grid is painting.
  cell.day_row = rows_ && !rows_->table().eof() && xb::alltrim(data::field_text(rows_->table(), "TIPO_ROM")).empty();
  cell.detailed = detailed();
  cell.layout = settings_.layout;
  cell.no_colours = settings_.no_colours;
  cell.mode = mode_;
  return forecast_colour(cell);
}

void PRO_HAB::CONFIGBROW() {
  browse_.SIMPLEBROWSE(grid_, rows(), hwnd, false, 1);
  std::vector<ui::ADD2BROWSE::ColourPair> pairs;
  // The order is kept, because forecast_colour answers with positions in this list, counted from
  // 1.
  for (const ColourPairRgb& p : forecast_colour_pairs()) pairs.push_back({p.text, p.background});
  browse_.COLOR_BLOCK([this](const ui::KX_BROWSE&, int column) { return colour_of(column); }, pairs);
  CALCULAR();
  // After the window's activation, which gives the focus back to its first control.
  PostMessageA(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(grid_.hWnd()), TRUE);
}

bool PRO_HAB::read_dates(xb::Date& from, xb::Date& to) {
  const std::string from_text = masters::item_text(hwnd, kFrom), to_text = masters::item_text(hwnd, kTo);
  from = xb::ctod(xb::alltrim(from_text));
  to = xb::ctod(xb::alltrim(to_text));
  // Shows the message, puts the focus on the field at fault and returns false, so each check can
  // leave in one statement.
  const auto refuse = [&](int id, const std::string& text, const std::string& title) {
    ui::XMESSAGE_BOX(hwnd, text, title);
    ::SetFocus(GetDlgItem(hwnd, id));
    return false;
  };
  if (from.empty()) return refuse(kFrom, from_text, kBadFrom);
  if (to.empty()) return refuse(kTo, to_text, kBadTo);
  // Equal dates pass and give a forecast of one day.
  if (to.day < from.day) return refuse(kTo, kToBeforeFrom, "Error");
  return true;
}

bool PRO_HAB::CALCULAR() {
  const std::optional<RoomClass> c = chosen_class();
  if (!c) {
    ui::XMESSAGE_BOX(hwnd, kNoClass, "Error");
    ::SetFocus(GetDlgItem(hwnd, kClass));
    return false;
  }
  ForecastRequest r;
  if (!read_dates(r.from, r.to)) return false;
  r.company = company_;
  r.room_class = c->code;
  r.detailed = detailed();
  r.mode = mode_;
  {
    // The inner block ends the hourglass and enables the grid again before it is refreshed below.
    const WaitCursorScope hourglass;
    const DisabledWhile off{grid_.hWnd()};
    compute_forecast(r, settings_, {rows(), agencies(), averages_->table()});
  }
  // The grid from the top again: the table it shows was emptied and filled anew.
  rows().go_top();
  grid_.show_current_first();
  return true;
}

void PRO_HAB::set_mode(AllotmentMode m, bool recompute) {
  // Clicking the mode already chosen does nothing, so it costs no new computation.
  if (m == mode_) return;
  mode_ = m;
  rebuild_columns();
  if (recompute) CALCULAR();
}

void PRO_HAB::BUSCAR_OP(int n) {
  static constexpr int kDays[] = {1, 7, 30};
  const std::uint32_t record = grid_.current_record();
  if (n < 1 || n > 6 || record == 0) return;
  // The sign comes from the half n falls in: 2 gives 7 days forward, 5 gives kDays[1] negated, 7
  // days back.
  const int days = n <= 3 ? kDays[n - 1] : -kDays[n - 4];
  dbf::Table& t = rows();
  t.go_to(record);
  const xb::Date target = xb::add_days(t.get("FECHA").date_or({}), days);
  const std::uint32_t was = t.recno();
  // The key stops at the date, so the soft seek lands on the first row of that day, or of the next
  // day present.
  t.seek(xb::Value(data::company_key(company_) + xb::dtos(target)), true);
  if (t.eof()) {
    // Past the end, a move forward settles on the last row, while a move back returns to the row
    // it left.
    if (days < 0) return void(t.go_to(was));
    t.go_bottom();
  }
  grid_.show_current();
}

void PRO_HAB::IMPRIMIR() {
  const std::optional<RoomClass> c = chosen_class();
  if (!c) {
    ui::XMESSAGE_BOX(hwnd, kNoClassToPrint, "Error");
    return;
  }
  ForecastPrint o;
  o.company = company_;
  o.room_class = *c;
  // Nothing is recomputed here: dates typed since the last computation do not change the rows that
  // are printed.
  o.settings = settings_;
  o.detailed = detailed();
  o.mode = mode_;
  o.executed = IsDlgButtonChecked(hwnd, kExecuted) == BST_CHECKED;
  const DisabledWhile off{hwnd, grid_.hWnd()};
  prn::PrinterFunction printer(hwnd);
  if (!prn::SETUPPRINTER(printer, 1, true)) return;
  print_forecast(printer, o, rows(), agencies());
}

std::optional<LRESULT> PRO_HAB::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w);
  const int code = HIWORD(w);
  if (id == kClass && code == CBN_SELCHANGE) {
    rebuild_columns();
    CALCULAR();
    return 0;
  }
  if (code != BN_CLICKED) return std::nullopt;
  switch (id) {
    case kDetailed:
      write_forecast_detailed(detailed(), ini());
      // The colours depend on the switch, and CALCULAR can stop at a bad date, so the grid is
      // redrawn first.
      grid_.redraw_all();
      CALCULAR();
      return 0;
    case kRange8:
    case kRange15:
      write_forecast_range(id == kRange8 ? kShortRange : kLongRange, ini());
      // Changes the end date only; the rows stay as they are until the next computation.
      set_range(id == kRange8 ? kShortRange : kLongRange);
      return 0;
    case kNoAllotment:
    case kAllotment:
    case kAllotmentCutOff:
      set_mode(AllotmentMode(id), true);
      return 0;
    default:
      return std::nullopt;
  }
}

PRO_HAB* open_PRO_HAB(HWND, const std::string& dialog, const std::string& company, const std::string& ini_file) {
  return ui::open_kept_window<PRO_HAB>(dialog, {}, company, ini_file);
}

}  // namespace hotel
