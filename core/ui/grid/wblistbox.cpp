#include "core/ui/grid/wblistbox.h"

#include "core/data/tables.h"
#include "core/ui/wdialog.h"
#include "platform/dbf/workarea.h"

namespace ui {

namespace {

constexpr int kDefaultFieldChars = 10;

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
  WWindowBase::hWnd = KX_BROWSE::hWnd();
  return true;
}

std::string WBLISTBOX::ALIAS() const { return data_text(ListBoxData::Alias); }
std::string WBLISTBOX::dialog_name() const { return data_text(ListBoxData::DialogName); }

std::string WBLISTBOX::data_text(ListBoxData at) const {
  const std::size_t n = std::size_t(at);
  if (!xData.is_array() || xData.array()->size() < n) return "";
  return xData[n].text_or("");
}

// The framework's field width: n times the average character width of the dialog's font.
int WBLISTBOX::char_width(int n) const {
  if (n <= 0) n = kDefaultFieldChars;
  const HWND dialog = oParent ? oParent->hwnd : nullptr;
  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  HDC dc = GetDC(dialog);
  const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return n * int(tm.tmAveCharWidth);
}

}  // namespace ui
