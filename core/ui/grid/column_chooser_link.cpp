/*
 * Connects a grid to the column chooser window, answering the chooser's questions about columns
 * and opening at most one chooser per grid. A request to the dialog reaches each of its grids
 * through SPALTEN; they work out the same target, and only that grid goes on to Spalten, which
 * makes the link on first use and opens the window. Changes come back through SPALTCHANGE.
 */
#include "core/ui/grid/column_chooser_link.h"

#include <algorithm>

#include "core/framework/app.h"
#include "core/framework/resources.h"
#include "core/ui/grid/kx_browse.h"

namespace ui {
namespace grid {

ChooserLink::~ChooserLink() {
  // The window must go first, since it was given a pointer to this object.
  if (open_ && dlg_ && dlg_->hwnd) DestroyWindow(dlg_->hwnd);
}

bool ChooserLink::open(const std::string& cTemplate) {
  if (open_ && dlg_ && IsWindow(dlg_->hwnd)) {
    SetFocus(dlg_->hwnd);
    return true;
  }
  dlg_ = std::make_unique<fw::SpaltenDlg>();
  const HWND dialog = g_.dialog();
  open_ = dlg_->Init(dialog, cTemplate, HINSTANCE(fw::resource_module()), g_.cBrowserName, dialog, this, g_.id_);
  return open_;
}

std::vector<fw::ChooserGrid::Column> ChooserLink::initial_columns() const {
  std::vector<Column> out;
  for (std::size_t i = 0; i < g_.initial_.size(); ++i) {
    out.push_back({g_.initial_[i].width, title_text(g_.initial_[i].title), int(i) + 1});
  }
  return out;
}

std::vector<fw::ChooserGrid::Column> ChooserLink::shown_columns() const {
  std::vector<Column> out;
  const auto& cols = g_.columns();
  // Leaves out the last column, the filler. Writing i + 1 < size also keeps an empty list from
  // wrapping round, which size - 1 would do.
  for (std::size_t i = 0; i + 1 < cols.size(); ++i) out.push_back({cols[i].width, title_text(cols[i].title), cols[i].initial});
  return out;
}

std::string ChooserLink::browser_name() const { return g_.cBrowserName; }
HWND ChooserLink::list_window() const { return g_.hWnd(); }
void ChooserLink::show_column(int position) { g_.move_cell_cursor(position); }

std::string chooser_template() { return fw::oApp && fw::oApp->aEVars.ctl3d ? "SpaltenDlg" : "SpaltenDlg32"; }

}  // namespace grid

void KX_BROWSE::SPALTEN() {
  if (!owner_ || !ready_) return;
  // Every grid of the dialog hears the request; it is the one whose list had the focus last,
  // else the first visible one.
  const HWND last = fw::oApp ? fw::oApp->GethLastEditWnd() : nullptr;
  DialogPart* target = nullptr;
  for (auto* g : owner_->aBrowseObj) {
    if (last && g->list_window() == last) target = g;
  }
  if (!target) {
    for (auto* g : owner_->aBrowseObj) {
      if (g->list_window() && IsWindowVisible(g->list_window())) {
        target = g;
        break;
      }
    }
  }
  if (target == this) Spalten();
}

void KX_BROWSE::Spalten() {
  // Needs both rights, because the chooser is not opened for a grid that allows only resizing or
  // only moving.
  if (!col_drag.resize_allowed || !col_drag.move_allowed) return;
  if (!chooser_) chooser_ = std::make_unique<grid::ChooserLink>(*this);
  chooser_->open(grid::chooser_template());
}

fw::SpaltenDlg* KX_BROWSE::oDLGSpalten() const { return chooser_ ? chooser_->chooser() : nullptr; }

void KX_BROWSE::SPALTCHANGE() {
  if (nav_) reconfigure();
}

}  // namespace ui
