// WBLISTBOX: the grid as application windows declare it. INIT binds it to a list box of the
// window's template and to a table by its alias; the window adds it to the dialog like any
// control (the dialog's command callback then sees the grid's selection changes) and adds its
// columns; CONFIGURE turns the columns into the engine's descriptors and, the first time, puts
// the engine in the template list box's place.
#pragma once

#include <cstddef>
#include <string>

#include "core/ui/controls.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/grid/wbrowse.h"
#include "platform/xbase/value.h"

namespace ui {

class WDIALOG;

// Positions of the creation array (from 1) that the grid reads.
enum class ListBoxData : std::size_t {
  Alias = 5,       // what ALIAS gives
  DialogName = 9,  // the INI section of the column layout
  TableAlias = 10, // the alias of the browsed table
};

class WBLISTBOX : public KX_BROWSE, public WBROWSE, public WControlWindow {
 public:
  WBLISTBOX();

  // Keeps the dialog, the control id and the creation array; the area of the table whose
  // alias is at position 10 (in the session's work areas) becomes wbArea (0 when none).
  WBLISTBOX& INIT(WDIALOG& oDlg, int nId, const xb::Value& aData);
  // The columns as descriptors. The first call creates the engine on the dialog over the
  // template list box (false, after a box, without that control); later calls give the engine
  // the new descriptors.
  bool CONFIGURE();

  std::string ALIAS() const;
  std::string dialog_name() const;

  // The list, as the engine knows it (the control's handle follows it after CONFIGURE).
  using KX_BROWSE::hWnd;

  int nID = 0;
  xb::Value xData;
  int wbArea = 0;
  KX_BROWSE* oKX_Browse = nullptr;  // the engine, once created: the object itself

 protected:
  const char* WndClass() const override { return "LISTBOX"; }
  DWORD WndStyle() const override { return WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY; }

 private:
  std::string data_text(ListBoxData at) const;
  int char_width(int n) const;
};

}  // namespace ui
