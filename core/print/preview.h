// DISPMETA, the preview of a run to "META": its pages, one metafile each, zoomed and scrolled,
// with an index of marks, page ticks, and printing of the current or the ticked pages. It
// outlives the run and erases the page files when it closes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/print/printer.h"
#include "core/ui/buttons/flat_button.h"
#include "core/ui/controls.h"
#include "core/ui/list_controls.h"
#include "core/ui/wdiag.h"

namespace prn {

class DISPMETA : public ui::WDIAG {
 public:
  // Zooming out stops here: the page never shrinks to nothing and the scroll arithmetic
  // always has a page to divide by.
  static constexpr double kMinZoom = 0.1;

  explicit DISPMETA(PreviewPages pages);
  ~DISPMETA() override;

  // Opens "PREVIEW800" (portrait) or "PREVIEW_LAND" over the frame and draws the first page.
  bool NEW();

  void GO_PAGE(int n, bool lFromIndex = false);
  void ZOOM(double delta);
  void SCROLL_V(int delta);  // negative moves the page up
  void SCROLL_H(int delta);
  void EXPAND();
  void TICK(bool lOn);
  void DISCARD_TICKS();
  // The ticked pages as a comma list ("2,5").
  std::string ticked_pages() const;
  void PRINT_CURRENT();
  void PRINT_PAGES();

  int page() const { return page_; }
  int pages() const { return int(acMeta_File.size()); }
  double zoom() const { return zoom_; }
  int x_offset() const { return offset_x_; }
  int y_offset() const { return offset_y_; }
  HWND drawing_area() const { return oDraw ? oDraw->hWnd : nullptr; }
  // The flat button of the given control id; none for another id.
  ui::FLATBTN* button(int id);

  std::vector<std::string> acMeta_File;
  std::vector<int> acPrintPage;
  std::vector<std::array<xb::Value, 3>> acMarks;
  int nPWidth = 0, nPHeight = 0;
  int Orient = 1;

 protected:
  void BindControls() override;
  void ONNCDESTROY() override;
  LRESULT DlgProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT DrawProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  LRESULT KeyProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  void SHOW_META(HDC dc);
  void redraw();
  void update_title();
  void set_bars();
  void clamp_offsets();
  void layout();
  SIZE area_size() const;
  SIZE page_size() const;
  void erase_files();

  int page_ = 1;
  double zoom_ = 0.95;
  int offset_x_ = 0, offset_y_ = 0;
  bool In_Show_Meta = false;
  HENHMETAFILE current_ = nullptr;
  std::optional<ui::FLATBTN> buttons_[10];
  std::optional<ui::WPushButton> oDraw;
  std::optional<ui::CListBox> oMark;
  std::optional<ui::WCheckBox> oCheck;
  std::shared_ptr<DISPMETA*> alive_ = std::make_shared<DISPMETA*>(this);
};

// Makes print runs to "META" open their preview (the previews live until they close); the
// opener it replaces.
PreviewOpener install_preview();
// The previews open now.
std::vector<DISPMETA*> open_previews();

}  // namespace prn
