// QZ_APP, the framework's application object: the frame window with its class and window
// procedure, the list of open dialogs, the shared pens and brushes, the resource module, the
// record-change timer and the exit clean-up. One instance, kept in oApp while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/framework/app_settings.h"
#include "core/framework/gdi.h"
#include "core/framework/resources.h"
#include "core/framework/tip.h"
#include "core/winbridge/sticky.h"
#include "platform/win32/windows.h"

namespace tableserver {
class Connection;
}

namespace fw {

class QZ_StatusBar;
class QZ_WDIALOG;

// Messages of the framework between its windows.
enum FrameworkMessage : UINT {
  kMsgEditModeQuery = 4086,
  kMsgPaintNotice = 4095,
  kMsgRegisterList = 4096,
  kMsgCloseRequest = 4100,
  kMsgFrameCommand = 4101,
  kMsgColumnChooser = 4110,
  kMsgSetZOrder = 4111,
  kMsgNextDialog = 4112,
  kMsgStatusBarMouse = 4114,
  kMsgRepaintFrame = 4115,
  kMsgShowDialog = 4117,
  kMsgRecordChanged = 4120,
  kMsgRegisterMemo = 4121,
  kMsgHelp = 4126,
  kMsgActiveDialog = 4128,
  kMsgAddDialog = 4129,
  kMsgRemoveDialog = 4130,
  kMsgToLists = 4131,
  kMsgReplaceList = 4132,
  kMsgGridScroll = 4135,
  kMsgRecordDeletedShown = 4136,
  kMsgRecordDeleted = 4137,
  kMsgListColours = 4251,
  kMsgCutTextMode = 4259,
};

// The record-change timer of the frame.
inline constexpr UINT kRecordChangeTimer = 12123;

// One open framework dialog.
struct DlgEntry {
  HWND hwnd = nullptr;
  int kind = 0;  // 0 ordinary; 1 answers the edit-mode query and takes close requests
  std::string name;
  bool active = false;
};

// Arguments of QZ_APP::Init.
struct AppOptions {
  std::string class_name;                      // window class of the frame
  std::string caption;                         // first caption of the frame
  std::string resource_module = "BLINTEP32.DLL";  // loaded from the program folder
  int width = 640;
  int height = 480;
  HWND master = nullptr;  // frame of a master program; none = this program is its own master
  bool multi = false;     // true: no test for another instance
};

class QZ_APP {
 public:
  QZ_APP();
  virtual ~QZ_APP();
  QZ_APP(const QZ_APP&) = delete;
  QZ_APP& operator=(const QZ_APP&) = delete;

  // Creates the frame and everything it needs; false when something failed (then no frame
  // stays, or it is closing): another instance, the class, the window or the resource module.
  bool Init(const AppOptions& options);

  // --- members (public, as the framework's classes read them)
  // The resource and language modules, the error log's switch and the exit clean-up, handed
  // down to the framework's utilities while this object is oApp.
  AppSettings settings;
  std::string cClassName, cCaption, cHelpFile, TempDir;
  HICON hStdIcon = nullptr;
  HANDLE hTask = nullptr;
  HWND hwnd = nullptr;
  HWND hMasterWnd = nullptr;
  bool lAppReady = false;
  bool lUseNoEditColor = true;
  QZ_StatusBar* oStatusBar = nullptr;
  QZ_WDIALOG* oToolBar = nullptr;  // the frame's toolbar strip, when a subclass makes one
  bool lShowBubbles = true;
  HWND hActive = nullptr;
  std::string cDBFNTX;  // the runtime's default table driver at Init
  bool lDBFNTXAX = false;
  std::vector<DlgEntry> aDlgWnd;
  HWND hglobal = nullptr, hglobalLast = nullptr;
  HWND hIsInEditModus = nullptr;
  // Status-bar cell 1 to restore after menu help: text, width, style.
  struct OldText {
    std::string text;
    int width = -1;
    int style = 0;
  } aOldText;
  std::unique_ptr<QZ_Tip> oTip;  // the tooltip of the learn mode
  bool lShowTip = false;
  bool lLocalInstallation = false;
  bool lLockApplication = false;
  bool lSavePos = true;
  // Lock files kept open for the session (none = not open).
  HANDLE hNetLock = nullptr, hDefaultLock = nullptr;
  int nHoeBrZe = 20;
  bool lCutTextMode = false;
  // Table-server connection values of Connect.
  std::string adsUser, adsPwd, adsRepPath;
  bool adsLocal = false;
  bool lRepository = false;  // Connect ran
  // Snapping windows (only SetSticky turns them on).
  std::unique_ptr<wb::CStickyDragManager> stickyManager;
  bool lSticky = false;

  // aVars: settings.
  struct Vars {
    bool frame_maximized = false;  // INI "FRAME"/"Maximized" = "J"
    int help_context = 0;
    GdiObject<HPEN> grey_pen;
    GdiObject<HBRUSH> highlight_brush;
    GdiObject<HBRUSH> light_grey_brush;
    GdiObject<HPEN> shadow_pen;
    GdiObject<HPEN> light_pen;
    HWND last_focus = nullptr;  // window that last lost the focus to the frame
    HACCEL accelerators = nullptr;
    bool learn_mode = false;
  } aVars;

  // One entry of the menu-help table: a text, or a string id of a module (the program's
  // when none).
  struct MenuHelp {
    UINT id = 0;
    std::string text;
    UINT string_id = 0;
    HMODULE module = nullptr;
  };
  struct Divider {
    int x = 0, top = 0, bottom = 0;
  };
  // aEVars: extended settings.
  struct EVars {
    bool focus_return[2] = {false, false};
    bool app_active = true;
    std::uint32_t panel_size = 0;  // low word width, high word height; 0 = no panel
    int frame_style = 6;           // 2 panel raised, 4 full width, 16 no panel painting
    std::vector<HWND> drop_clients;
    std::string instance_stamp;    // record-change protocol; "" = off
    bool busy = false;             // a dialog is being created
    std::vector<MenuHelp> menu_help;
    // The last (stamp, counter) of a record-change notice acted on.
    std::pair<std::string, std::string> last_change;
    bool ctl3d = false;
    bool skip_panel_exclusion = false;
    std::vector<Divider> dividers;
    int wheel_probe_offset = 25;
  } aEVars;

  // --- methods
  void _NetworkRefresh(bool lOn);
  // Switches the 3-D control styling and opens or closes its library (CheckCTL3D).
  void _CTL3D(bool l);
  void CheckCTL3D();
  void SetSticky();
  // The frame and every listed dialog that is not a child window: what a drag snaps to.
  std::vector<HWND> snap_candidates() const;
  void SetDocker(bool l);
  // Connects to the table server at cPath as cUser; whether it answered.
  bool Connect(const std::string& cPath, const std::string& cUser, const std::string& cPassword,
               bool lLocal = false);
  // Drops the connection and connects again with the stored values: remote or local when
  // not local and the path is a network path, else local only.
  bool Reconnect();
  void _Set_LearnMode(bool l) { aVars.learn_mode = l; }
  void _Set_nHelpKontextId(int n) { aVars.help_context = n; }
  void _Set_cHelpFile(const std::string& cFile);
  void _Set_CutTextMode(bool l);
  bool Get_LearnMode() const { return aVars.learn_mode; }
  HWND GethLastEditWnd() const { return aVars.last_focus; }
  HWND GethLastFocusWnd() const;
  bool IsAnyDlgInEditModus();

  virtual bool _RegisterClass();
  void AddDlgHandle(const DlgEntry& entry);
  void DeleteDlgHandle(HWND h);
  // The frame's procedure; nOld is the chain entry below it.
  virtual LRESULT WndProc(std::int32_t nOld, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);

  // Hooks; an answer other than none is the message's result.
  virtual std::optional<LRESULT> HandleMessage(UINT, WPARAM, LPARAM) { return std::nullopt; }
  virtual std::optional<LRESULT> OnSetfocus() { return std::nullopt; }
  virtual void OnEraseBkgnd() {}
  virtual std::optional<LRESULT> OnCommand(WPARAM, LPARAM) { return std::nullopt; }
  virtual void OnPaint(HDC, WPARAM, LPARAM) {}
  virtual void OnEndSession() {}
  virtual std::optional<LRESULT> OnQueryEndSession() { return std::nullopt; }
  virtual void OnShiftDlg() {}
  virtual void OnMove() {}
  virtual void OnSize() {}
  virtual bool OnClose();
  virtual void OnDestroy();
  void OnMouseMove();
  void OnCreate();
  // The system colours changed (lRecreate; at Init the pens and brushes are made first): new
  // pens and brushes, the toolbar's buttons drawn again, every listed dialog told, the 3-D
  // styling library told.
  void OnSysColorChange(bool lRecreate);
  void OnTimeChange();
  void Show(int nShow);

  void SetWnd(int nShow = 0, const std::string& cExtra = "");
  void GetWnd(const std::string& cExtra = "");

  HPEN GetGreyPen() const { return aVars.grey_pen.get(); }
  HBRUSH GetHighLightBrush() const { return aVars.highlight_brush.get(); }
  HBRUSH GetLightGrayBrush() const { return aVars.light_grey_brush.get(); }
  HPEN GetShadowPen() const { return aVars.shadow_pen.get(); }
  HPEN GetLightPen() const { return aVars.light_pen.get(); }

  void SetActiveDlg(HWND h);
  HWND GetActiveDlg() const;

  // The framework's message loop; the quit message's wParam.
  virtual int Exec();
  // Dispatches every pending message now, dialog navigation first for hglobal; with lWheel
  // the mouse wheel is served as Exec serves it. When any message was handled and work area
  // nArea (0: the current one) still holds the same alias, it is selected again with the order
  // and the record it had.
  void LocalExec(int nArea = 0, bool lWheel = false);
  std::string GetDllVersion() const { return "1.0.0.40"; }
  bool RegDropClient(HWND h);
  bool UnRegDropClient(HWND h);
  void Remove_Files();

  void RBUTTONDOWN(WPARAM wParam, LPARAM lParam);
  void MENUSELECT(WPARAM wParam, LPARAM lParam);
  void ERASEBKGND(HDC hDC);
  void PAINT(WPARAM wParam, LPARAM lParam);
  // 1 = destroy the frame, 0 = keep it.
  int CloseApp(WPARAM wParam, int nCode);
  void DESTROY(WPARAM wParam, LPARAM lParam);
  void SHIFTDLG();
  void ISINEDITMODUS(WPARAM wParam, LPARAM lParam);
  // The record-change timer: reads the central INI's notice and tells the dialogs.
  void TIMER();

  bool quit_requested() const { return quit_; }
  // The exit procedure's part: frees the resource module and closes the lock files.
  void release_at_exit();

 private:
  // The frame window of the peer program of the master/slave mode, when `sender` is one.
  bool is_peer(HWND sender) const;
  void on_copydata(HWND sender, const COPYDATASTRUCT& data);
  void send_to_peer(UINT message, const std::string& text) const;
  void delete_pens();
  void end_wheel_scroll(const MSG& msg);
  void close_lock_files();

  ResourceModule module_;
  bool quit_ = false;
  int close_code_ = 0;
  bool registered_ = false;
  HWND scrolled_grid_ = nullptr;  // the grid the wheel scrolled last, until its end-scroll
  std::shared_ptr<tableserver::Connection> connection_;
};

// The application object while one lives (set at the end of a successful Init).
extern QZ_APP* oApp;

}  // namespace fw
