// QZ_Tip: the framework's tooltip, a borderless popup with one line of text next to the mouse
// pointer. It is moved and retexted, never recreated; hiding parks it at a negative y.
#pragma once

#include <string>

#include "core/framework/gdi.h"
#include "platform/win32/windows.h"

namespace fw {

// The register-once latch of the tip class "TIPFENSTER": false for the first caller only, who
// then registers the class.
bool GET_LREGISTER();

class QZ_Tip {
 public:
  QZ_Tip() = default;
  ~QZ_Tip();
  QZ_Tip(const QZ_Tip&) = delete;
  QZ_Tip& operator=(const QZ_Tip&) = delete;

  // False when the window cannot be created. nLook: 1 box, 2 rounded box.
  bool Init(const std::string& cText = "", int x = 0, int y = 0, int nLook = 1);
  // Shows cText at (x, y); a negative y hides the tip.
  void MoveTip(const std::string& cText, int x, int y);
  void _Text(const std::string& text) { MoveTip(text, x, y); }
  void _Look(int n) { nLook = n; }
  void InitFont();

  std::string cText;
  int x = 0, y = 0;
  int Tcx = 0, Tcy = 0;
  int cx = 0, cy = 0;
  HWND hWnd = nullptr;
  RECT aScreen{};
  int nLook = 1;

 private:
  void OnPaint(HDC dc);
  void restore_backup();

  GdiObject<HFONT> hFont;
  HDC hDCBackup = nullptr;
  GdiObject<HBITMAP> hBMPBackup;
  HGDIOBJ hOldBMP = nullptr;
  int backup_cx_ = 0, backup_cy_ = 0, backup_x_ = 0, backup_y_ = 0;
};

}  // namespace fw
