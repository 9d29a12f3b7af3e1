/*
 * Wraps the grid in the older list box interface, with columns described by wbCols and settings
 * read from the array given to INIT. INIT comes first and binds the dialog, the control and the
 * work area; CONFIGURE then builds the grid in place of the template's control. oKX_Browse points
 * to this same object once the grid exists and so serves as the "built" flag.
 */
#include "core/ui/grid/wblistbox.h"

#include <cstdlib>

#include "core/data/tables.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/dbf/workarea.h"

namespace ui {

namespace {

constexpr int kDefaultFieldChars = 10;
constexpr int kNarrowestNub = 5;

}  // namespace

WBLISTBOX::WBLISTBOX() : WControlWindow(nullptr, 0) {}

WBLISTBOX& WBLISTBOX::INIT(WDIALOG& oDlg, int nId, const xb::Value& aData) {
  oParent = &oDlg;
  WWindowBase::nId = nID = nId;
  xData = aData;
  wbArea = data::workspace().area_of(data_text(ListBoxData::TableAlias));
  // Until CONFIGURE the control is the template's list box.
  if (oDlg.hwnd) WWindowBase::hWnd = GetDlgItem(oDlg.hwnd, nId);
  return *this;
}

// The first successful call creates the grid; later calls only replace its columns. A failed Init
// leaves oKX_Browse unset, so the call can be repeated.
bool WBLISTBOX::CONFIGURE() {
  dbf::Table* table = wbArea != 0 ? data::workspace().table(wbArea) : nullptr;
  auto columns = configure_columns(wbCols, table, [this](int n) { return char_width(n); });
  if (oKX_Browse) {
    _Set_aDBFelder(std::move(columns));
    return true;
  }
  if (!oParent || !oParent->hwnd) return false;
  KX_BROWSE::Options options;
  options.name = dialog_name();
  if (!Init(*oParent, nID, table, std::move(columns), options)) return false;
  oKX_Browse = this;
  // From here on the wrapper's handle is the grid's window, no longer the template's list box.
  WWindowBase::hWnd = KX_BROWSE::hWnd();
  return true;
}

void WBLISTBOX::GOTOP() {
  scroll(grid::ScrollMode::Absolute, 1);
  HOME();
}

void WBLISTBOX::GOBOTTOM() { scroll(grid::ScrollMode::Absolute, grid::kBottomPosition); }

void WBLISTBOX::SKIP(int n) {
  // Moves line by line, up for a negative n; SKIP(-3) is three single steps up and SKIP(0) does
  // nothing.
  for (int i = 0; i < std::abs(n); ++i) scroll(n > 0 ? grid::ScrollMode::LineDown : grid::ScrollMode::LineUp);
}

void WBLISTBOX::LEFT() {
  set_cell_column(Col_Pos - 1);
  REFRESHALL();
}

void WBLISTBOX::RIGHT() {
  set_cell_column(Col_Pos + 1);
  REFRESHALL();
}

// Widths below the minimum are raised to it: 3 becomes 5, while 12 stays 12.
void WBLISTBOX::CHECK_NUBWIDTH(int n) { set_nub_width(std::max(kNarrowestNub, n)); }

WBLISTBOX::CellData WBLISTBOX::getCellData() const {
  if (Col_Pos < 1 || Col_Pos >= int(columns().size())) return {};
  // columns() follows the screen and wbCols the original order; initial links them, counted from
  // 1, so an initial of 3 means wbCols[2].
  const int initial = columns()[std::size_t(Col_Pos - 1)].initial;
  if (initial < 1 || initial > COLCOUNT()) return {};
  const WBCOLUMN& col = wbCols[std::size_t(initial - 1)];
  dbf::Table* table = wbArea != 0 ? data::workspace().table(wbArea) : nullptr;
  return {col.wbBlock ? col.wbBlock(table) : xb::Value(), col.wbPicture.value_or("")};
}

std::string WBLISTBOX::GETCOLCARGO(int n) const {
  return n >= 1 && n <= COLCOUNT() ? wbCols[std::size_t(n - 1)].wbCargo : "";
}

void WBLISTBOX::SETCOLCARGO(int n, const std::string& value) {
  if (n >= 1 && n <= COLCOUNT()) wbCols[std::size_t(n - 1)].wbCargo = value;
}

void WBLISTBOX::setHeadBlock(int n, std::function<void()> block) {
  if (n < 1 || n > COLCOUNT()) return;
  // Kept in wbCols even before the grid exists. This copy must precede the call below, which moves
  // the block away.
  wbCols[std::size_t(n - 1)].wbHeadBlock = block;
  if (oKX_Browse) set_head_block(GetInitColumn(n), std::move(block));
}

int WBLISTBOX::rowPos() const {
  // The list box counts rows from 0 and gives a negative value for no selection; callers get 1 for
  // the first row and 0 for none.
  const int row = Get_LBCURSEL();
  return row < 0 ? 0 : row + 1;
}

// Before CONFIGURE both ends count as reached, so a loop that walks until one of them stops at
// once.
bool WBLISTBOX::hitTop() { return oKX_Browse ? navigator().before_first() : true; }
bool WBLISTBOX::hitBottom() { return oKX_Browse ? navigator().after_last() : true; }

std::string WBLISTBOX::ALIAS() const { return data_text(ListBoxData::Alias); }
std::string WBLISTBOX::dialog_name() const { return data_text(ListBoxData::DialogName); }

std::string WBLISTBOX::data_text(ListBoxData at) const {
  const std::size_t n = std::size_t(at);
  // Settings are numbered from 1, and a short array or none at all reads as empty texts.
  if (!xData.is_array() || xData.array()->size() < n) return "";
  return xData[n].text_or("");
}

// The framework's field width: n times the average character width of the dialog's font.
int WBLISTBOX::char_width(int n) const {
  // A width of 0 or less means ten characters: with an average width of 6 the result is 60 pixels.
  if (n <= 0) n = kDefaultFieldChars;
  const HWND dialog = oParent ? oParent->hwnd : nullptr;
  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  wb::WindowDC dc(dialog);
  // The font has to be in the DC before the metrics are read, or they would describe the DC's
  // default font. Being declared after dc, in_dc is destroyed before it.
  wb::Selected in_dc(dc.get(), font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc.get(), &tm);
  return n * int(tm.tmAveCharWidth);
}

}  // namespace ui
