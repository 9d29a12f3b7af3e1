/*
 * Lets the user tick which grid columns are visible and stores the result for the grid to read
 * back. Opening fills the full list from the grid's initial columns and ticks those currently
 * shown; later ticks are mirrored into the shown list, which ChgSpalten treats as the choice. Rows
 * carry no column number, so the text made by entry_of is the key linking both lists, initial_ and
 * the grid's columns. Nothing reaches the INI file until the choice is applied, except the window
 * position, which is saved on destruction.
 */
#include "core/framework/column_chooser.h"

#include "core/framework/app.h"
#include "core/framework/inifiles.h"
#include "core/winbridge/handles.h"
#include "core/winbridge/system.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

constexpr int kShown = 101, kAll = 102, kTickAll = 103, kTickNone = 104, kShownCount = 105, kAllCount = 106;
constexpr int kApply = 112, kClose = 113;

// Every comparison of titles goes through this form, so outer blanks don't matter: "  Fecha" and
// "Fecha " both give "Fecha ". The result is never empty, so an empty item text matches no column.
std::string entry_of(const std::string& title) { return xb::alltrim(title) + " "; }

std::string item_text(HWND list, int i) {
  const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0);
  if (n == LB_ERR) return "";
  // LB_GETTEXT also writes a terminating NUL, so the buffer is one longer than the text and is cut
  // back afterwards. An invalid index such as -1 has already returned "".
  std::string s(std::size_t(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
  s.resize(std::size_t(n));
  return s;
}

// The entry whose text is exactly `text`, -1 for none: titles that only begin alike
// ("Fecha" and "Fecha Pago") are different columns.
int find_exact(HWND list, const std::string& text) {
  const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // The comparison respects case, unlike LB_FINDSTRINGEXACT.
    if (item_text(list, i) == text) return i;
  }
  return -1;
}

}  // namespace

bool SpaltenDlg::Init(HWND oParent, const std::string& cTemplate, HINSTANCE hModule, const std::string& cSection,
                      HWND hWParent_, ChooserGrid* oGrid, int nListId) {
  // Set before the base Init creates the dialog, because OnINITDIALOG reads the grid and the
  // section.
  cSektion = cSection;
  hWParent = hWParent_;
  oVListe = oGrid;
  l_ID = nListId;
  return QZ_WDIALOG::Init(oParent, cTemplate, hModule);
}

void SpaltenDlg::update_count() {
  SetDlgItemInt(hwnd, kShownCount, UINT(SendDlgItemMessageA(hwnd, kShown, LB_GETCOUNT, 0, 0)), FALSE);
}

std::optional<LRESULT> SpaltenDlg::OnINITDIALOG(WPARAM w, LPARAM l) {
  // Both lists sorted by title.
  for (int id : {kShown, kAll}) {
    HWND list = GetDlgItem(hwnd, id);
    SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) | LBS_SORT);
  }
  shown_list_ = std::make_unique<QZ_OD_LIST>();
  all_list_ = std::make_unique<QZ_OD_LIST>();
  shown_list_->Init(this, kShown);
  all_list_->Init(this, kAll);
  HWND shown = GetDlgItem(hwnd, kShown), all = GetDlgItem(hwnd, kAll);

  initial_ = oVListe ? oVListe->initial_columns() : std::vector<ChooserGrid::Column>{};
  for (const auto& c : initial_) {
    // A column given with width 0 is not offered in the full list.
    if (c.width != 0) SendMessageA(all, LB_ADDSTRING, 0, LPARAM(entry_of(c.title).c_str()));
  }
  if (oVListe) {
    for (const auto& c : oVListe->shown_columns()) {
      if (xb::alltrim(c.title).empty() || c.width == 0) continue;
      const std::string entry = entry_of(c.title);
      SendMessageA(shown, LB_ADDSTRING, 0, LPARAM(entry.c_str()));
      const int at = find_exact(all, entry);
      // The test for -1 matters: LB_SETSEL with index -1 would tick every row.
      if (at >= 0) SendMessageA(all, LB_SETSEL, TRUE, at);
      for (auto& o : initial_) {
        // initial_ takes over the width on screen, so a column given as 80 and now 120 wide is
        // held as 120 from here on.
        if (entry_of(o.title) == entry) o.width = c.width;
      }
    }
  }
  SendMessageA(shown, LB_SETCURSEL, 0, 0);
  // With nothing shown, the item text is "" and the search gives -1, so the caret stays where it
  // is.
  const int first = find_exact(all, item_text(shown, 0));
  if (first >= 0) SendMessageA(all, LB_SETCARETINDEX, WPARAM(first), FALSE);
  update_count();
  SetDlgItemInt(hwnd, kAllCount, UINT(SendMessageA(all, LB_GETCOUNT, 0, 0)), FALSE);

  const std::string ini = DLGGETINIFILENAME();
  // Read as the framework does; both lists are sorted whatever it says.
  if (!ini.empty()) wb::GETPVPROFINT("Settings", "__SpaltenDialogSortierung", 1, ini);
  // Without an INI file or stored keys the dialog opens at 0, 0.
  const int x = ini.empty() ? 0 : wb::GETPVPROFINT(cSektion, "x", 0, ini);
  const int y = ini.empty() ? 0 : wb::GETPVPROFINT(cSektion, "y", 0, ini);
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const auto answer = QZ_WDIALOG::OnINITDIALOG(w, l);
  SetWindowTextA(hwnd, (wb::window_text(hwnd) + " - " + cSektion).c_str());
  ShowWindow(hwnd, SW_SHOW);
  return answer;
}

// Brings the shown list in line with the row holding the caret, taken as the one just changed. A
// newly ticked row is added and selected, an unticked one removed, and one already present is
// merely selected.
void SpaltenDlg::tick_changed() {
  HWND shown = GetDlgItem(hwnd, kShown), all = GetDlgItem(hwnd, kAll);
  const int caret = int(SendMessageA(all, LB_GETCARETINDEX, 0, 0));
  if (caret < 0) {
    update_count();
    return;
  }
  const std::string entry = item_text(all, caret);
  // LB_GETSEL returns -1 on error, so only a positive result counts as ticked.
  const bool ticked = SendMessageA(all, LB_GETSEL, WPARAM(caret), 0) > 0;
  const int at = find_exact(shown, entry);
  if (ticked && at < 0) {
    const int added = int(SendMessageA(shown, LB_ADDSTRING, 0, LPARAM(entry.c_str())));
    SendMessageA(shown, LB_SETCURSEL, WPARAM(added), 0);
  } else if (!ticked && at >= 0) {
    SendMessageA(shown, LB_DELETESTRING, WPARAM(at), 0);
    SendMessageA(shown, LB_SETCURSEL, WPARAM(-1), 0);
  } else if (at >= 0) {
    SendMessageA(shown, LB_SETCURSEL, WPARAM(at), 0);
  }
  update_count();
}

// IDOK writes the choice and then calls Ok(); kClose calls Ok() without writing, and kApply writes
// without calling it.
std::optional<LRESULT> SpaltenDlg::OnCOMMAND(WPARAM w, LPARAM l) {
  HWND shown = GetDlgItem(hwnd, kShown), all = GetDlgItem(hwnd, kAll);
  const int id = LOWORD(w), code = HIWORD(w);
  switch (id) {
    case IDOK:
      ChgSpalten();
      Ok();
      return 1;
    case kApply:
      ChgSpalten();
      return 1;
    case kClose:
      Ok();
      return 1;
    case kAll:
      if (code == LBN_SELCHANGE) tick_changed();
      return 0;
    case kShown:
      if (code == LBN_SELCHANGE && oVListe && oVListe->edit_mode()) {
        const std::string entry = item_text(shown, int(SendMessageA(shown, LB_GETCURSEL, 0, 0)));
        const auto columns = oVListe->shown_columns();
        for (std::size_t i = 0; i < columns.size(); ++i) {
          if (entry_of(columns[i].title) == entry) {
            // The index counts from 0 and the grid's positions from 1, so the third column, index
            // 2, is passed as 3.
            oVListe->show_column(int(i) + 1);
            break;
          }
        }
      }
      return 0;
    case kTickAll: {
      // LB_SETSEL sends no LBN_SELCHANGE, so tick_changed would not run; the shown list is
      // therefore rebuilt here directly.
      SendMessageA(shown, LB_RESETCONTENT, 0, 0);
      const int n = int(SendMessageA(all, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) SendMessageA(shown, LB_ADDSTRING, 0, LPARAM(item_text(all, i).c_str()));
      SendMessageA(all, LB_SETSEL, TRUE, -1);
      update_count();
      return 1;
    }
    case kTickNone:
      SendMessageA(shown, LB_RESETCONTENT, 0, 0);
      SendMessageA(all, LB_SETSEL, FALSE, -1);
      // Comes back through this handler into tick_changed, which finds the caret row unticked and
      // absent from the shown list, and so only refreshes the count.
      SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(kAll, LBN_SELCHANGE), LPARAM(all));
      SetDlgItemInt(hwnd, kShownCount, 0, FALSE);
      return 1;
    default:
      return QZ_WDIALOG::OnCOMMAND(w, l);
  }
}

// Builds a mask with one digit per initial column and one SpalteX key per visible column. With the
// second of three columns unticked the mask is "101", and SpalteX1 and SpalteX2 describe columns 1
// and 3.
void SpaltenDlg::ChgSpalten() {
  if (!oVListe) return;
  HWND shown = GetDlgItem(hwnd, kShown);
  const std::string ini = DLGGETINIFILENAME();
  const std::string grid_section = oVListe->browser_name();
  const auto shown_columns = oVListe->shown_columns();
  std::string visible;
  int key = 0;
  auto columns = initial_;
  // The mask is positional, so the columns must run by initial number before the digits are
  // appended.
  std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.initial < b.initial; });
  for (const auto& c : columns) {
    const std::string entry = entry_of(c.title);
    if (c.width == 0 || find_exact(shown, entry) < 0) {
      visible += "0";
      continue;
    }
    int width = c.width;
    // Widths are asked of the grid again, since they may have changed after the dialog opened; a
    // column not on screen keeps the width in initial_.
    for (const auto& s : shown_columns) {
      if (entry_of(s.title) == entry) width = s.width;
    }
    // The initial number goes in the low word and the width in the high word: column 3 at width
    // 120 gives 120 * 65536 + 3 = 7864323.
    const std::uint32_t packed = std::uint32_t(MAKELONG(c.initial, width));
    if (!ini.empty()) {
      wb::WRITEPVPROFSTRING(grid_section, "SpalteX" + std::to_string(++key), std::to_string(packed), ini);
    }
    visible += "1";
  }
  if (!ini.empty()) wb::WRITEPVPROFSTRING(cSektion, "Spalten", visible, ini);
  // Sent last, because the grid rebuilds from the keys written above.
  SendMessageA(oVListe->list_window(), kMsgColumnsReset, 0, 0);
}

std::optional<LRESULT> SpaltenDlg::OnDESTROY(WPARAM w, LPARAM l) {
  const std::string ini = DLGGETINIFILENAME();
  // The window still exists during WM_DESTROY, so its position can be read here however the dialog
  // was closed.
  RECT r{};
  GetWindowRect(hwnd, &r);
  if (!ini.empty()) {
    wb::WRITEPVPROFSTRING(cSektion, "x", std::to_string(r.left), ini);
    wb::WRITEPVPROFSTRING(cSektion, "y", std::to_string(r.top), ini);
  }
  if (oVListe) oVListe->chooser_closed();
  return QZ_WDIALOG::OnDESTROY(w, l);
}

std::optional<LRESULT> SpaltenDlg::OnACTIVATE(WPARAM w, LPARAM l) {
  // Nonzero covers activation by click or otherwise; 0 is deactivation. Posting lets the current
  // activation finish first.
  if (int(LOWORD(w)) > 0) PostMessageA(hWParent, kMsgSetZOrder, WPARAM(hwnd), 0);
  return QZ_WDIALOG::OnACTIVATE(w, l);
}

}  // namespace fw
