// WDIAG, the base of every application window. On top of WDIALOG it fixes the window life
// cycle, owns the tables the window opens (closed at WM_NCDESTROY, and on every way out of a
// failed opening), switches the frame's menu when the window becomes active, and gives
// controls their own colours and fonts and edits their numeric or date input filters.
//
// The life cycle, as Open runs it:
//   1. ABRIRBASES      the window opens its tables with Use (kept by the window)
//   2. INIT            the window is built from its template (the opening is logged)
//   3. BindControls    control objects bound by id, their callbacks given to Add
//   4. CREATE          shown, with the menu following activation
//   5. MONTARCOLUMNAS  grid windows lay out their columns
//      CONFIGBROW      and set sorting, marks and scopes
//   6. commands        from control callbacks and menu items
//   7. TERMINAR        ends the window; at WM_NCDESTROY ONNCDESTROY runs CERRARBASES
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/framework/gdi.h"
#include "core/ui/menus.h"
#include "core/ui/wdialog.h"

namespace ui {

class WDIAG;
class NumericField;
class DateField;

// Library messages of the window base.
enum WindowMessage : UINT {
  kMsgDigit = 1034,          // a digit typed in a numeric field (wParam the character)
  kMsgDeleteDigit = 1035,    // Backspace or Delete without a selection
  kMsgSelectionGone = 1036,  // after a selection was deleted
  kMsgDatePicked = 1324,
  kMsgMenuState = 2825,      // wParam 1 or 2 activated, 0 deactivated
  kMsgDateKey = 11023,
};

// Asks the main object to rebuild the menu for the active window (the shell installs it).
using MenuSet = std::function<void(WDIAG&)>;
MenuSet set_menu_set(MenuSet menu_set);

// How Open places and shows the window.
struct OpenOptions {
  DialogPosition position = DialogPosition::TopLeft;
  bool colors = false;  // the window answers the control-colour messages (ADD_COLOR)
};

class WDIAG : public WDIALOG {
 public:
  WDIAG();
  ~WDIAG() override;

  // Runs the life cycle up to the commands; false when the window could not be built (its
  // tables are closed again). An error on the way closes the tables and the window, then
  // reaches the caller.
  bool Open(const std::string& cDialog, const OpenOptions& options = {});

  // --- the steps, in order; derived windows override those they need
  virtual void ABRIRBASES() {}
  bool INIT(const std::string& cDialog, DialogPosition nPos = DialogPosition::TopLeft);
  virtual void BindControls() {}
  void CREATE(const std::string& cDialog, bool lColors = false);
  virtual void MONTARCOLUMNAS() {}
  virtual void CONFIGBROW() {}
  virtual void TERMINAR(int = 0) { ENDDIALOG(); }
  // Closes every table the window opened with Use.
  virtual void CERRARBASES();
  // At WM_NCDESTROY: closes the tables; windows that notify their opener extend it.
  virtual void ONNCDESTROY() { CERRARBASES(); }

  // Opens a table for the window's life (USE); the window closes it.
  TableRef Use(std::string_view file, std::string_view order = "", bool shared = true);
  std::size_t open_tables() const;

  // --- menus, colours, fonts, input filters
  virtual void SHOW_MENU();
  virtual void HIDE_MENU() {}
  bool ISACTIVE() const { return active_; }
  // The menu context the window passes when it becomes active (as a rule the id of the menu
  // item that opened it); 0 none.
  int nMenuContext = 0;
  // The operations the window offers to the frame's menu by name; an empty action when the
  // window has no such method.
  void REGISTER_METHOD(const std::string& cName, MenuAction bAction);
  MenuAction METHOD(const std::string& cName) const;
  // Null once the object is gone: what the frame's menu keeps of the window.
  std::weak_ptr<WDIAG*> self() const { return alive_; }
  void ENABLE_MENUS(bool lColors);
  // NIL colours keep the system's.
  void ADD_COLOR(HWND hCtl, std::optional<COLORREF> nText, std::optional<COLORREF> nBack);
  void DEL_COLOR(HWND hCtl);
  // "Times Roman" means "Times New Roman"; a font is shared by controls of the same face,
  // size and weight.
  void CHANGE_FONT(int nId, const std::string& cFace, int nSize, bool lBold = false);
  // Sets control -100 of oDlg to the name of company cCompany (table NEGOCIOS).
  static void SHOW_COMPANY(WDIALOG& oDlg, const std::string& cCompany);
  // Records how control nId follows the window's size (see ONSIZE); mode 10 places window
  // hOther over the control instead.
  void FIX_OBJ(int nId, int nMode, HWND hOther = nullptr);
  // Places every anchored control for the window's current client size:
  //   1 all four gaps kept (the control grows)     2 left and bottom gaps kept
  //   3 right and bottom gaps kept                 4 right and top gaps kept
  //   5 left and top kept, as wide as the gaps allow plus a vertical scroll bar
  //   6 left and bottom kept, as wide as the gaps allow
  //  10 hOther at (0, 0) of the control, with the control's client size
  void ONSIZE();

  // The edit becomes a numeric field with the picture ("999,999,999.99"); changes are posted
  // as nNotifyMsg to hNotify.
  void ONLYNUMBER(HWND hEdit, const std::string& cPicture, HWND hNotify = nullptr, UINT nNotifyMsg = 0);
  // -1 always negative, 1 always positive, 0 free; a picture that replaces ONLYNUMBER's.
  void ONLY_SIGN(HWND hEdit, int nSign, const std::string& cPicture = "");
  // The edit becomes a date field stepped with + and -.
  void SPECIAL_PROC(HWND hEdit);

  // Decimal digits typed in the numeric field with the focus; none in the integer part.
  std::optional<int> decimal_count;

  // --- tab pages: one window whose controls come from several templates, a page each, shown
  // one page at a time under a row of owner-painted tabs standing on a frame control.
  // Begins a tabbed window on template cDialog, tabs above control nFrameId; the session's
  // global font replaces cFontFace and nFontSize when set.
  void MAINTABPAGE(const std::string& cDialog, int nFrameId, const std::string& cFontFace, int nFontSize,
                   int nTabWidth = 100);
  // Appends the controls of template cPageDialog as the next page; NIL colour: button face.
  void ADDTABPAGE(const std::string& cPageDialog, const std::string& cCaption,
                  std::optional<COLORREF> aColour = std::nullopt);
  // Creates the window, hidden, from the combined template; false as INIT.
  bool MULTIINIT(DialogPosition nPos = DialogPosition::TopLeft);
  // Shows it as CREATE does.
  void MULTICREATE(bool lColors = false);
  // Hides the active page's controls, shows those of page n (from 1) that were visible in
  // their template, repaints both tabs and tells the _FIRETABEVENT window (new, old).
  void ACTIVATEPAGE(int n);
  int GETACTIVEPAGE() const;
  void SETPAGECOLOR(int n, std::optional<COLORREF> colour);
  // Page changes are sent to hWnd as nMsg (new page, old page); a null hWnd stops them.
  void _FIRETABEVENT(HWND hWnd, UINT nMsg);
  // Erases (with the button face) or draws tab n.
  void PAINTCARPET(int n, bool lErase);
  // Tab n in client coordinates, as tall as it is drawn (the active one is taller).
  RECT tab_rect(int n) const;
  // The frame control (owner-drawn) draws the page's frame; then the owner-drawn buttons.
  std::optional<LRESULT> OnDRAWITEM(WPARAM wParam, LPARAM lParam) override;

 protected:
  LRESULT DlgProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  class OpeningScope;
  LRESULT XWNDPRCDLG(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  std::optional<LRESULT> control_colour(UINT nMsg, HDC dc, HWND control);
  void release_window_objects();

  std::optional<LRESULT> OnSIZE(WPARAM wParam, LPARAM lParam) override;
  std::optional<LRESULT> OnINITDIALOG(WPARAM wParam, LPARAM lParam) override;
  void SubClsTab();
  LRESULT WndProcTab(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  struct TabPages;
  std::unique_ptr<TabPages> tabs_;

  std::vector<data::ScopedTable> tables_;
  // A resize anchor: the control's left and top gaps, its left and top measured from the
  // client area's right and bottom, its size.
  struct Anchor {
    int id, mode;
    int left, top, from_right, from_bottom, width, height;
    HWND other;
  };
  std::vector<Anchor> anchors_;
  struct ColourEntry {
    HWND control;
    std::optional<COLORREF> text, back;
  };
  std::vector<ColourEntry> colours_;
  fw::GdiObject<HBRUSH> colour_brush_;
  struct FontEntry {
    std::string face;
    int size;
    bool bold;
    fw::GdiObject<HFONT> font;
  };
  std::vector<FontEntry> fonts_;
  std::map<HWND, std::unique_ptr<NumericField>> numeric_fields_;
  std::map<HWND, std::unique_ptr<DateField>> date_fields_;
  bool active_ = false;
  bool menus_enabled_ = false;
  std::map<std::string, MenuAction> methods_;
  std::shared_ptr<WDIAG*> alive_;
};

}  // namespace ui
