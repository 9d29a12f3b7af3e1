// QZ_WDIALOG, the framework's base of modeless dialogs. DlgProc turns every window message into
// a call of an overridable On... method, after offering it first to HandleMessage and then to
// the dialog's parts (grids, owner-drawn buttons, owner-drawn lists, memo fields) in the
// framework's order. The dialog is in the application object's dialog list from WM_INITDIALOG
// to WM_DESTROY.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/framework/gdi.h"
#include "core/winbridge/sticky.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace dbf {
class Table;
}

namespace fw {

class QZ_APP;
class QZ_WDIALOG;

// A bitmap painted on a dialog in the place of a placeholder control.
struct DialogBitmap {
  std::string name;  // resource name in the template's module
  int id = 0;        // the placeholder control's id
  RECT place{};      // client coordinates, the bitmap's size
  GdiObject<HBITMAP> bitmap;
  std::optional<COLORREF> transparent;
  bool shown = true;
  bool enabled = true;  // the placeholder was visible (tab pages switch it)
};

// Something drawn into a dialog that takes part in its messages: a grid, an owner-drawn
// button, an owner-drawn list or a memo field. Each hook answers 0 when it does not take
// the message.
class DialogPart {
 public:
  virtual ~DialogPart() = default;
  virtual HWND list_window() const { return nullptr; }  // the list box of a grid or a list
  virtual bool multi_column() const { return false; }

  virtual int ONNCLBUTTONDOWN(int, int) { return 0; }
  virtual int ONDRAWITEM(WPARAM, LPARAM) { return 0; }
  virtual int DRAWMULTCOLITEM(WPARAM, LPARAM) { return 0; }
  virtual int ERASEBKGND(WPARAM, LPARAM) { return 0; }
  virtual int MEASUREITEM(WPARAM, LPARAM) { return 0; }
  virtual int SET__CURSOR(WPARAM, LPARAM) { return 0; }
  virtual void ONWININICHANGE() {}
  virtual void SYSCOLORCHANGE(WPARAM, LPARAM) {}
  virtual void ONMOUSEMOVE(int, int) {}
  virtual int VKEYTOITEM(WPARAM, LPARAM) { return 0; }
  virtual int VSCROLL(WPARAM, LPARAM) { return 0; }
  virtual void ONCOMMAND(WPARAM, LPARAM) {}
  virtual void ACTIVATE(WPARAM, LPARAM) {}
  virtual void ONDESTROY(WPARAM, LPARAM) {}
  virtual void SETINDEXORDER(int, int) {}
  virtual void LBUTTONDOWN(WPARAM, LPARAM) {}
  virtual void LBUTTONUP(WPARAM, LPARAM) {}
  virtual void ONLBUTTONDOWN(int, int) {}
  virtual void ONLBUTTONUP(int, int) {}
  virtual void ONNCDESTROY(WPARAM, LPARAM) {}
  virtual void ONTIMER(WPARAM, LPARAM) {}
  virtual void SPALTEN() {}
  virtual void VSCROLL2(WPARAM, LPARAM) {}
  virtual void set_cut_text_mode(bool) {}
};

// One incremental-seek registration: an edit whose block runs once typing pauses, or a list
// that selects the entry matching what was typed.
struct SeekEntry {
  HWND control = nullptr;  // the edit (of a combo box too) or the list
  int id = 0;              // the dialog's control id
  bool list = false;
  UINT_PTR timer = 0;
  double elapsed = 0;      // seconds since the last keystroke, in 65 ms ticks
  double wait = 0;         // seconds of quiet before the block runs / the typed text is dropped
  xb::Block block;         // edits: called with (text, control id, key or mode)
  int key = -1;            // the last key
  std::string text;        // lists: what was typed so far
  WNDPROC old = nullptr;
  QZ_WDIALOG* dialog = nullptr;  // the dialog that registered it
};

class QZ_WDIALOG {
 public:
  QZ_WDIALOG() = default;
  virtual ~QZ_WDIALOG();
  QZ_WDIALOG(const QZ_WDIALOG&) = delete;
  QZ_WDIALOG& operator=(const QZ_WDIALOG&) = delete;

  // Creates the modeless dialog from template cDlgName of hInst (the program when none), owned
  // by hParent (the application object's frame when none). False without a window: a missing
  // template (after a box) or ten failed attempts (logged).
  bool Init(HWND hParent, const std::string& cDlgName, HINSTANCE hInst = nullptr);

  // The dialog procedure; its answer. Derived windows extend it.
  virtual LRESULT DlgProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);

  // --- settings
  void _Set_lNoCancel(bool l) { lNoCancel = l; }
  void _Set_nKontextID(int n);
  // A number: no table, that context. An array of {button id, context id}: the table, and the
  // first entry's context. Anything else: no table, context 0.
  void _Set_aKontextID(const xb::Value& x);
  std::vector<std::pair<int, int>> Get_aKontextID() const { return aWDIALOG.help_contexts; }
  void _Set_cDlgName(const std::string& name) { cDlgName = cIniEntry = name; }
  void _Set_lSeek(bool l) { aWDIALOG.seek = l; }
  bool Get_lSeek() const { return aWDIALOG.seek; }
  const std::string& Get_cDlgName() const { return cDlgName; }
  // Hides the controls listed and shows again those hidden before and not listed now; a listed
  // control that does not exist is logged.
  void _Set_aHiddenCtrls(const std::vector<int>& a);
  std::vector<int> Get_aHiddenCtrls() const { return aHiddenCtrls; }
  HICON _hIcon(HICON h);

  // --- incremental seek; each answers 1 when registered, 0 after a box
  // bSeek runs with (text, id, last key) once typing in edit or combo box nId has paused for
  // nWait seconds (the seek wait time by default).
  int SeekControl(int nId, const xb::Block& bSeek, std::optional<double> nWait = std::nullopt);
  // Typing in list or combo box nId selects the first entry beginning with what was typed;
  // the typed text is dropped after nWait seconds of quiet (3 × the seek wait time).
  int ListSeek(int nId, std::optional<double> nWait = std::nullopt);
  // SeekControl for an edit; a combo box's chosen entry runs the block too.
  int AutoSeekControl(int nId, const xb::Block& bSeek, std::optional<double> nWait = std::nullopt);
  // Runs the block of each control now, with mode 0 (CallSeek) or -1 (ValidateSeek).
  void CallSeek(const std::vector<int>& aIds);
  void ValidateSeek(const std::vector<int>& aIds);
  // For seek blocks: fills combo box nId with up to nCount entries of the table's active order
  // from the first key at or after cKey (a soft seek), each bItem's text for the record (the
  // key without a block). When the first key begins with cKey its entry is chosen and the part
  // the edit shows beyond cText, what was typed, is marked; else the edit keeps cText. The
  // number of entries.
  int CustomSeek_Proc(int nId, dbf::Table& table, const std::string& cKey, const std::string& cText,
                      int nCount, const xb::Block& bItem = nullptr);
  void _hCursor(HCURSOR h);

  // --- overridable message methods; an answer is the dialog procedure's result
  virtual std::optional<LRESULT> HandleMessage(UINT, WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnACTIVATE(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnCHARTOITEM(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnREFRESH_DLG(WPARAM, LPARAM, UINT) { return std::nullopt; }
  virtual std::optional<LRESULT> OnQUERYDRAGICON(WPARAM, LPARAM);
  virtual std::optional<LRESULT> OnCLOSE(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnCOMMAND(WPARAM wParam, LPARAM lParam);
  virtual std::optional<LRESULT> OnCTLCOLOR(WPARAM, LPARAM, UINT) { return 0; }
  virtual std::optional<LRESULT> OnDESTROY(WPARAM wParam, LPARAM lParam);
  virtual std::optional<LRESULT> OnDRAWITEM(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnDROPFILES(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnENABLE(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnERASEBKGND(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnHSCROLL(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnINITDIALOG(WPARAM wParam, LPARAM lParam);
  virtual std::optional<LRESULT> OnINITMENU(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnKILLFOCUS(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnLBUTTONDBLCLK(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnLBUTTONDOWN(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnLBUTTONUP(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnMEASUREITEM(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnMOUSEMOVE(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnMOVE(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnNCDESTROY(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnNCHITTEST(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnNEXTDLGCTL(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnPAINT(HDC hDC);
  virtual std::optional<LRESULT> OnSETFOCUS(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnSETFONT(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnSHOWWINDOW(WPARAM, LPARAM) { return std::nullopt; }
  // Sizable dialogs follow a new size: group frames along the whole width widen with it, the
  // controls of the lower part move down with the height (lists and scroll bars size
  // themselves).
  virtual std::optional<LRESULT> OnSIZE(WPARAM wParam, LPARAM lParam);
  virtual std::optional<LRESULT> OnSYSCOLORCHANGE(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnWinIniChange() { return std::nullopt; }
  virtual std::optional<LRESULT> OnSYSCOMMAND(WPARAM wParam, LPARAM lParam);
  virtual std::optional<LRESULT> OnTIMER(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnVKEYTOITEM(WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnVSCROLL(WPARAM, LPARAM) { return std::nullopt; }
  // Dialogs that take part in the edit-mode protocol answer true (SetActiveDlg on activation).
  virtual bool Gather() const { return false; }

  virtual void SetWnd();
  virtual void GetWnd();
  void Show(int n = SW_SHOW);
  // Destroys the window once; 1.
  int Ok();
  // Posts the command of id 2 (Esc); 0.
  int Cancel();
  void CheckIDS();
  void AddDlgHandle();
  void ADDVLOBJECT(HWND h, int id);

  // Bitmaps in the places of placeholder controls, once per dialog (ignored when there are
  // bitmaps already). Light grey in a bitmap becomes the button face; a bitmap that cannot be
  // loaded is left out. nTransparent: the colour drawn as transparent.
  void AddBitmap(const std::vector<std::pair<std::string, int>>& aList,
                 std::optional<COLORREF> nTransparent = std::nullopt);
  void AddBitmap(const std::string& cName, int nId, std::optional<COLORREF> nTransparent = std::nullopt) {
    AddBitmap({{cName, nId}}, nTransparent);
  }
  // Shows or hides the bitmaps whose placeholder id lies in nFrom..nTo (nFrom alone without nTo).
  void ShowBitmap(int nFrom, std::optional<int> nTo, bool lShow);
  // The same with the enabled flag, for tab pages.
  void ShowTabBitmap(int nFrom, std::optional<int> nTo, bool lShow);
  // By position (from 1) or by resource name; none when not found.
  HBITMAP GetBitmapHandle(int nPosition) const;
  HBITMAP GetBitmapHandle(const std::string& cName) const;
  // Tells the list objects of the colour change and reloads the bitmaps in the new colours.
  void SYSCOLORCHANGE();
  std::int32_t INITDIALOG(WPARAM wParam, LPARAM lParam);
  LRESULT PAINT(HWND h, WPARAM wParam, LPARAM lParam);

  // --- members
  struct Settings {
    bool seek = true;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HINSTANCE instance = nullptr;  // holds the template
    SIZE client{};
    int help_context = 0;
    std::vector<std::pair<int, int>> help_contexts;  // {button id, context id}
    int stored_size = -1;      // low word width, high word height
    int stored_position = -1;  // low word x, high word y
  } aWDIALOG;
  std::vector<DialogBitmap> aBitmap;
  std::vector<std::unique_ptr<SeekEntry>> aSeekBlocks;
  std::vector<int> auto_seek_combos_;  // combo boxes whose chosen entry runs their seek
  std::vector<int> aHiddenCtrls;
  bool lNoCancel = false;  // Esc, ids 2 and 3 and the close box do not close the dialog
  QZ_APP* oParent = nullptr;
  HWND hWndParent = nullptr;
  std::string cDlgName;
  std::string cIniEntry;
  HWND hwnd = nullptr;
  struct ListObject {
    HWND hwnd;
    int id;
  };
  std::vector<ListObject> aVLObjects;
  std::vector<HWND> aMemObjects;
  bool lIsTabDlg = false;
  std::vector<DialogPart*> aBrowseObj;
  std::vector<DialogPart*> aButtons;
  std::vector<DialogPart*> aListen;
  std::vector<DialogPart*> aMemo;
  bool lDestroyed = false;
  // Snapping to the frame and the other dialogs, when the application object has lSticky.
  std::unique_ptr<wb::CStickyDragManager> stickyManager;

 protected:
  // The callback the bridge's dialog creation calls: the first message it hands over binds
  // this object to the new window, and every message reaches DlgProc of the object bound to
  // the window, none once the binding has gone.
  xb::Value dialog_callback();

 private:
  static LRESULT CALLBACK Seek_Proc(HWND h, UINT m, WPARAM w, LPARAM l);
  static LRESULT CALLBACK Seek_ListProc(HWND h, UINT m, WPARAM w, LPARAM l);
  // The steps of DlgProc, by message group; each answers as DlgProc does.
  struct Message;
  void on_sticky(const Message& m);                                  // moving and sizing
  LRESULT on_owner_draw(const Message& m);                           // drawing and measuring items
  std::optional<LRESULT> on_paint(const Message& m);                 // painting, colours, settings
  std::optional<LRESULT> on_mouse(const Message& m);                 // cursor, moves and clicks
  std::optional<LRESULT> on_list_scroll(const Message& m);           // list keys, vertical scrolling
  std::optional<LRESULT> on_command(const Message& m);
  std::optional<LRESULT> on_activate(const Message& m);
  std::optional<LRESULT> on_destroy(const Message& m);               // WM_DESTROY and WM_NCDESTROY
  std::optional<LRESULT> on_framework_message(const Message& m);     // the framework's own messages
  std::optional<LRESULT> on_plain(const Message& m);                 // handed to an On... method as they are
  SeekEntry* seek_entry(int nId) const;
  void run_seek(SeekEntry& e, int mode);
  void set_bitmap_flag(int nFrom, std::optional<int> nTo, bool DialogBitmap::*flag, bool value);
};

// The time a seek waits after the last keystroke, clamped to 0.1 to 2 seconds.
void SETSEEKWAITTIME(double nSeconds);
double seek_wait_time();

}  // namespace fw
