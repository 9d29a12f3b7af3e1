// SpaltenDlg: the framework's column chooser for a grid, a modeless dialog with two owner-drawn
// lists, the columns shown and all columns that can be shown. Applying writes the visible set and
// the widths to the framework's INI file and tells the grid to rebuild its columns from there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/framework/dialog.h"
#include "core/framework/owner_list.h"

namespace fw {

// The grid message: rebuild the columns from the INI keys.
inline constexpr UINT kMsgColumnsReset = 4253;

// What the chooser reads of its grid and asks of it.
class ChooserGrid {
 public:
  struct Column {
    int width = 0;
    std::string title;
    int initial = 0;  // the column's number as first given, from 1
  };
  virtual ~ChooserGrid() = default;
  virtual std::vector<Column> initial_columns() const = 0;  // as first given, in that order
  virtual std::vector<Column> shown_columns() const = 0;    // in screen order
  virtual std::string browser_name() const = 0;             // the INI section of its columns
  virtual HWND list_window() const = 0;
  virtual bool edit_mode() const = 0;
  // Edit mode: the shown column at `position` (from 1) becomes the current one, the row is shown again.
  virtual void show_column(int position) = 0;
  // The chooser is gone (the grid's reference to it goes).
  virtual void chooser_closed() = 0;
};

class SpaltenDlg : public QZ_WDIALOG {
 public:
  // Creates the dialog from cTemplate of hModule for grid oGrid in hWParent.
  bool Init(HWND oParent, const std::string& cTemplate, HINSTANCE hModule, const std::string& cSection,
            HWND hWParent, ChooserGrid* oGrid, int nListId);
  // Writes the choice to the INI file and tells the grid.
  void ChgSpalten();

  std::optional<LRESULT> OnINITDIALOG(WPARAM wParam, LPARAM lParam) override;
  std::optional<LRESULT> OnCOMMAND(WPARAM wParam, LPARAM lParam) override;
  std::optional<LRESULT> OnDESTROY(WPARAM wParam, LPARAM lParam) override;
  std::optional<LRESULT> OnACTIVATE(WPARAM wParam, LPARAM lParam) override;
  // The chooser keeps its place under its own section, not under "Fenster".
  void SetWnd() override {}
  void GetWnd() override {}

  std::string cSektion;
  HWND hWParent = nullptr;
  ChooserGrid* oVListe = nullptr;
  int l_ID = 0;

 private:
  void update_count();
  void tick_changed();

  std::vector<ChooserGrid::Column> initial_;  // with the widths of the shown columns
  std::unique_ptr<QZ_OD_LIST> shown_list_, all_list_;
};

}  // namespace fw
