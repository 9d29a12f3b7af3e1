// FLATBTN, the library's flat picture button: an owner-drawn push button of a dialog's template
// that shows a picture without a border, a raised frame while the pointer is over it and a
// sunken one while pressed, a tooltip once the pointer has rested on it, and up to seven
// lines of caption over the picture. The click is the button's ordinary click: the dialog's
// command callback for the id runs as for any button.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/framework/gdi.h"
#include "core/ui/controls.h"
#include "core/ui/toolbar.h"
#include "platform/win32/windows.h"

namespace ui {

// The caption drawn over a flat button.
struct Rotulo {
  std::string cText;                              // one centred line, or:
  std::optional<std::vector<std::string>> aLines;  // lines, each centred, top to bottom
  std::string cFace = "MS Sans Serif";
  int nSize = 8;                  // points
  COLORREF nColor = RGB(0, 0, 0);
  std::optional<RECT> aRect;      // none: the client area
  std::optional<int> nStep;       // pixels from line to line; none: text height - 3
  int nSkip = 0;                  // line heights left free above the first line
};

// What a flat button shows and does.
struct FlatSpec {
  bool lToggle = false;   // keeps its selected state between clicks
  bool lPicture = true;   // a picture button; false binds a plain control with frames only
  // Picture names: without a backslash a file of "BMP\" beside the program, else a path;
  // ".BMP" is appended either way.
  std::string cNormal, cSelected, cDisabled;
  std::string cHelp;      // tooltip text; blank shows none
  std::optional<Rotulo> rotulo;
  std::function<void(WDIALOG*)> rClickBlock;  // right button, called with the owning window
  // A large picture shown beside the button instead of the tooltip, a file of "BMP\" by its
  // name as given; blank shows none.
  std::string cBig;
};

// The large translucent picture a flat button shows beside itself, without activating.
class FLAT_BIG {
 public:
  // False in `hWnd` when the window could not be made.
  FLAT_BIG(HBITMAP hPicture, SIZE aSize, int x, int y);
  ~FLAT_BIG();
  FLAT_BIG(const FLAT_BIG&) = delete;
  FLAT_BIG& operator=(const FLAT_BIG&) = delete;
  // Moves the window to (x, y), kept on the nearest monitor; a negative y hides it.
  void MoveTip(int x, int y);

  HWND hWnd = nullptr;
  static constexpr int kAlpha = 150;

 private:
  static LRESULT CALLBACK WndProc(HWND h, UINT m, WPARAM w, LPARAM l);
  HBITMAP acDIB;
  SIZE dSize;
};

class FLATBTN : public WControlWindow {
 public:
  // Binds control nId of oDlg (now, or when the dialog's window arrives).
  FLATBTN(WDIALOG* oDlg, int nId, FlatSpec spec);
  ~FLATBTN() override;

  // Replaces the three pictures (from "BMP\", no comparison) and, when given, the caption.
  void CHANGE_ICONS(const std::string& cNormal, const std::string& cSelected, const std::string& cDisabled,
                    std::optional<Rotulo> aRotulo = std::nullopt);
  void CHANGE_ROTULO(const std::string& xText);
  POINT GET_POS() const { return aPt; }
  void PAINT();
  // Frames: 1 raised (hovered), 2 none (rest), 3 sunken (pressed).
  void PAINT_FLAT(int nMode);
  // The pressed state changed (the owner-draw notification's selected bit).
  void ONDRAWITEM(bool lSelectedBit);

  // Loads the big picture, or with an empty name removes it.
  void SET_BIGPICTURE(const std::string& cFile);
  // Which pictures are loaded: normal, selected, disabled.
  bool has_picture(int n) const;
  bool tip_shown() const { return oTipFlat != nullptr || big_ != nullptr; }
  HWND tip_window() const;

  int Tipo = 2;
  bool lToggle = false;
  bool lSelected = false;
  bool onButton = false;
  bool First = true;
  std::string helptext;
  Rotulo rotulo;
  bool FillColor = false;
  xb::Value Cargo;

  static constexpr UINT_PTR kResetTimer = 1, kTipTimer = 2, kTipLifeTimer = 3;
  static constexpr UINT kResetDelay = 500;   // ms after a press
  static constexpr UINT kTipDelay = 1000;    // ms of rest before the tip
  static constexpr UINT kTipLife = 3000;     // ms the tip stays
  static constexpr UINT kBigDelay = 5;       // ms of rest before the big picture
  static constexpr UINT kBigLife = 6000;     // ms the big picture stays
  static constexpr UINT kMsgCloseTip = 1147;

 protected:
  const char* WndClass() const override { return "Button"; }
  DWORD WndStyle() const override { return WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW; }
  void on_bound() override;

 private:
  LRESULT FlatProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  void bind();
  void load(const FlatSpec& spec);
  void paint(HDC dc);
  void paint_captions(HDC dc, const RECT& client);
  void frame(HDC dc, int nMode);
  void close_tip();
  void leave();
  void start_timer(UINT_PTR id, UINT ms);
  void stop_timer(UINT_PTR id);

  std::shared_ptr<FLATBTN*> alive_;
  fw::GdiObject<HBITMAP> xhBmp, xhBmp2, xhBmp3;
  std::function<void(WDIALOG*)> rClickBlock;
  std::unique_ptr<WTOOLBARTIP> oTipFlat;
  std::unique_ptr<FLAT_BIG> big_;
  fw::GdiObject<HBITMAP> xBig_BMP;
  SIZE xBig_Size{};
  HWND focus_before_tip_ = nullptr;
  bool timers_[4] = {false, false, false, false};
  bool xCapture = false;
  POINT aPt{};
  std::optional<POINT> last_move_;
};

}  // namespace ui
