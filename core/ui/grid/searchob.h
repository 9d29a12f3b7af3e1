// SEARCHOB: the grid's "Buscar..." window, opened by typing in a list (ADD2BROWSE). Enter seeks
// the text in the grid's active order and closes; "F2: Buscar Patrón" scans from the current
// record for a column value holding the text (or, for dates and numbers, lying between the two
// texts) and keeps the scan in the grid's history; "F3: Siguiente" repeats the chosen one from
// the next record. The window that opened it is disabled while it is open.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/ui/controls.h"
#include "core/ui/list_controls.h"
#include "core/ui/wdiag.h"

namespace dbf {
class Table;
}

namespace ui {

class ADD2BROWSE;
class KX_BROWSE;

// The list of a grid hears it when the search window closed; the window hears the characters
// typed in the list while it is open (wParam the character).
inline constexpr UINT kMsgSearchClosed = 8026;

inline constexpr char kNoQuickSearch[] =
    "No se puede realizar la búsqueda rápida\rpues esta ventana no permite ordenamientos sobre columnas";
inline constexpr char kNoSearchColumn[] = "Debe posicionarse sobre una columna diferente";

// A scan kept in the grid's history: its text and upper bound, shown as text + "->" + bound.
struct SearchEntry {
  std::string text, bound;
  std::string label() const { return text + "->" + bound; }
};

class SEARCHOB : public WDIAG {
 public:
  struct Args {
    ADD2BROWSE* mixin = nullptr;  // the grid's orders, scope and history
    KX_BROWSE* oB = nullptr;
    dbf::Table* table = nullptr;
    HWND owner = nullptr;         // disabled while the window is open
    char InitChar = 0;            // typed into the search text first; 0 none
    HWND oldFocus = nullptr;      // gets the focus back at the end
  };
  SEARCHOB() = default;
  ~SEARCHOB() override;

  // Opens the window on the grid's current column; false (after a box) when that column shows
  // no field.
  bool NEW(const Args& args);

  void DO_SEARCH();
  void DO_LOCATE();
  void DO_CONTINUE();
  // The scope's first or last record, shown as a scan shows what it found.
  void DO_TOP();
  void DO_BOTTOM();
  void ENABLEPARENT();

  void BindControls() override;
  void ONNCDESTROY() override;

 protected:
  LRESULT DlgProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  void LOAD_LAST_SEARCHES();
  void scan(const SearchEntry& what, bool from_next);
  void show_reached();
  std::string text_of(int id) const;
  // F2 and F3 in any of the window's controls press "F2: Buscar Patrón" and "F3: Siguiente".
  LRESULT WndSimAccel(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);

  Args args_;
  std::string field_;
  std::string picture_;  // the column's: amounts are read as typed under it
  HWND oBhWnd_ = nullptr;
  bool enabled_parent_ = false;
  std::optional<WEdit> text_, bound_;
  std::optional<WPushButton> search_, locate_, next_, cancel_;
  std::optional<WRadioButton> down_, up_;
  std::optional<CCOMBOBOX> LastSearch;
  std::shared_ptr<SEARCHOB*> alive_ = std::make_shared<SEARCHOB*>(this);
};

}  // namespace ui
