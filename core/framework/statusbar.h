// QZ_StatusBar: a child window along the bottom of a frame, divided into cells that show a
// text, an owner-drawn picture (the progress bar) or the state of a toggle key. A keyboard hook
// shared by every bar of the thread tells the bars when a key goes down, so the key cells
// follow the keyboard whichever window of the program has the focus.
//
// Cell width: pixels; -1 the width of the text (a key cell's with a blank on each side); -3 a
// square cell, -4 twice that; -2 a cell the layout skips when it looks for the cell after
// another; below 1 not drawn.
// Flags: 1 centred, 2 right-aligned, 4 no sunken frame, 8 this cell and those after it sit at
// the right edge, 16 grey text, 32 (SetText only) no immediate repaint.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/framework/gdi.h"
#include "platform/win32/windows.h"

namespace fw {

// Draws an owner-drawn cell: (cell number, device context, flags 1 and 16, left, top, width, height).
using CellPainter = std::function<void(int, HDC, int, int, int, int, int)>;
using CellContent = std::variant<std::string, CellPainter>;

// A toggle key shown in a cell: its text while on, and while off (none: the on text in grey).
struct KeySpec {
  int vkey = 0;
  std::string on;
  std::optional<std::string> off;
};

// One cell as SetStatusBar takes it.
struct CellDef {
  std::variant<std::string, CellPainter, KeySpec> content;
  std::optional<int> width;  // none counts as -1
  int flags = 0;
};

// A cell's content, width and flags as SetText gives them back.
struct CellValue {
  CellContent content;
  int width = 0;
  int flags = 0;
  std::string text() const {
    const auto* s = std::get_if<std::string>(&content);
    return s ? *s : std::string();
  }
};

// Native keyboard hook of the bars: registers hWnd to be sent nMsg (wParam the virtual key)
// when a key goes down on the thread; the hook handle, 0 on failure.
HHOOK SBKEYBHOOK(HINSTANCE hInst, DWORD nThreadId, HWND hWnd, UINT nMsg);
// Removes hWnd's registration; the hook goes with the last one. Whether a hook was removed.
bool SBUNHOOKKEYB(HWND hWnd);
// The program's accelerator table of that name, 0 when there is none.
HACCEL LOAD_ACCEL(HINSTANCE hInst, const std::string& cName);

class QZ_StatusBar {
 public:
  // The hook's notice to a bar.
  static constexpr UINT kKeyNotice = 2024;

  QZ_StatusBar() = default;
  virtual ~QZ_StatusBar();
  QZ_StatusBar(const QZ_StatusBar&) = delete;
  QZ_StatusBar& operator=(const QZ_StatusBar&) = delete;

  // A bar on the frame hParent (the application object's frame when none) with the cells
  // given, else Ready/INS/NUM/CAPS (the resource module's texts when it is loaded). Without a
  // class or a window the object stays without one.
  void Init(HWND hParent = nullptr, std::optional<std::vector<CellDef>> aCells = std::nullopt,
            UINT nUserMsg = 4114);

  int SetStatusBar(const std::vector<CellDef>& aCells);
  // Changes cell nCell (from 1): none leaves that part. The previous values, or {"", 0, 0}
  // out of range.
  CellValue SetText(int nCell, std::optional<CellContent> xContent = std::nullopt,
                    std::optional<int> nWidth = std::nullopt, std::optional<int> nFlags = std::nullopt);
  CellValue _Text(const std::string& x) { return SetText(1, x, -1, 0); }
  void Show(bool lShow);
  bool IsHidden() const { return nSW_Show != SWP_SHOWWINDOW; }
  int GetHeight() const { return nFontHight + nTopBorder + 2 * nBorder; }
  int GetDrawHeight() const { return nFontHight + 2 * nBorder - 2; }
  // {left, top, right, bottom} of cell nCell on the screen.
  RECT GetCellExtend(int nCell) const;

  int ShowKeyState(int nKey, std::optional<int> nCell, std::optional<std::string> xOn,
                   std::optional<int> nWidth, std::optional<int> nOnFlags,
                   std::optional<std::string> xOff, std::optional<int> nOffFlags);
  int SetKeyState(std::optional<int> nKey = std::nullopt);
  int DelKeyState(std::optional<int> nKey = std::nullopt);

  double Progress_Init(int nSteps, const std::string& cBefore, const std::string& cAfter,
                       bool lPercent = true);
  bool Progress(std::optional<int> nStep = std::nullopt);
  void Progress_End();

  void Size();
  // A size grip in the corner left of nRight and above nBottom: three pairs of diagonal lines
  // (shadow and light, 4 pixels apart) over a cleared 12-pixel square; its size, 12. The bar's
  // own paint does not use it.
  int DrawGrip(HDC hDC, int nRight, int nBottom) const;
  int GetTextEx(const std::string& cText) const;

  // --- members
  int iPos = 0, iSBPos = 1, iLen = 0;
  bool lProz = true;
  std::string cText1, cText2, cText;
  int iLastProz = -1;
  std::optional<CellValue> aOldText;
  HWND hWndParent = nullptr;
  HWND hWnd = nullptr;
  HINSTANCE hInst = nullptr;
  struct Cell {
    int width = 0;
    CellContent content;
    int left = 0;  // x of the text, set by the paint
    int flags = 0;
  };
  std::vector<Cell> aText;
  int nDrawSize = 0;
  int nTCount = 0;
  SIZE aClRect{};
  int nFontHight = 0;
  bool lIsMax = false;
  struct KeyCell {
    int cell = 0;
    CellContent on, off;
    int width = -1;
    int on_flags = 8, off_flags = 24;
    int vkey = 0;
  };
  std::vector<KeyCell> aShowKey;
  bool lKeyBH_OK = false;
  UINT nUser_WM = 4114;
  UINT nSW_Show = SWP_SHOWWINDOW;
  COLORREF BTNFACE = 0, MENUTEXT = 0, GRAYTEXT = 0;
  HPEN SHADOW_Pen = nullptr, LIGHT_Pen = nullptr;
  int nTopBorder = 0, nBorder = 0;

 protected:
  virtual void InitFont();
  GdiObject<HFONT> hFont;

 private:
  void InitSys();
  void InitSysColor();
  void OnPaint(HDC dc);
  void DrawSText(HDC dc, int index);
  void CBMessage(UINT message, int x, int y);
  LRESULT SBarProc(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  LRESULT WndProc(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  void Progress_Gfx(HDC dc, int left, int top, int width, int height);
  void set_key_cell(const KeyCell& k);

  GdiObject<HPEN> own_shadow_, own_light_;
  // Cleared when the bar's window goes, so that the frame's chain no longer reaches this object.
  std::shared_ptr<QZ_StatusBar*> alive_;
  int last_bottom_ = -1, last_width_ = -1, last_screen_x_ = -1;
  bool counted_ = false;
};

}  // namespace fw
