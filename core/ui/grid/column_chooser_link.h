// The grid's side of the framework's column chooser: what the chooser reads of the grid, and
// the chooser window the grid opens (message 4110) and keeps while it is open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/framework/column_chooser.h"

namespace ui {
class KX_BROWSE;
}

namespace ui::grid {

class ChooserLink : public fw::ChooserGrid {
 public:
  explicit ChooserLink(KX_BROWSE& grid) : g_(grid) {}
  ~ChooserLink() override;
  ChooserLink(const ChooserLink&) = delete;
  ChooserLink& operator=(const ChooserLink&) = delete;

  // Opens the chooser from `cTemplate` of the framework's resource module, or gives the open
  // one the focus; false when it could not be made.
  bool open(const std::string& cTemplate);
  // The open chooser, null when none.
  fw::SpaltenDlg* chooser() const { return open_ ? dlg_.get() : nullptr; }

  std::vector<Column> initial_columns() const override;
  std::vector<Column> shown_columns() const override;
  std::string browser_name() const override;
  HWND list_window() const override;
  bool edit_mode() const override { return false; }
  void show_column(int position) override;
  void chooser_closed() override { open_ = false; }

 private:
  KX_BROWSE& g_;
  // Kept after its window is gone (it is closed from inside its own handlers), replaced by the
  // next one.
  std::unique_ptr<fw::SpaltenDlg> dlg_;
  bool open_ = false;
};

// The chooser's template by the application object's setting.
std::string chooser_template();

}  // namespace ui::grid
