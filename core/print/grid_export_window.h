// DBF_OB, the grid's export to a workbook ("Exportar a Excel" of a list's right-click menu): the
// window "Exportar a DBF" writes the grid's headings and the text of every cell it shows, from
// the current record to the end of its scope, into "GRID_<window title>.XLS", and opens it.
//
// The export walks the grid's order, scope and filter. It lets messages through every few
// hundred records with its other buttons disabled, so that "Cancelar" stops it; a stopped export
// writes no file. The parent window stays disabled until the export window is gone.
// "Exportar && enviar email" writes the workbook without opening it and mails it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/print/xls_generator.h"

#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/columns.h"
#include "core/ui/grid/grid_export.h"
#include "core/ui/grid/navigator.h"
#include "core/ui/wdiag.h"

namespace prn {

// Records between two looks at the message queue while exporting.
inline constexpr int kExportPumpEvery = 256;

// What the export's writing asks of its caller: whether to go on (before every record), and what
// to do every kExportPumpEvery records (show the count, let messages through), with the number of
// the row to be written next.
struct GridRowsOptions {
  std::function<bool()> go_on;
  std::function<void(std::uint32_t next_row)> every_few;
};

// The writing of the grid export, without its window: the columns' headings on row 1 (boxed; a
// column as wide as its text picture or its heading, whichever is longer), then one row for every
// record the grid shows from its current one to the end, in the grid's order: each cell's text
// trimmed, as a number when its column is right-aligned and the text is one. Answers the number
// of the last row written.
std::uint32_t write_grid_rows(XLS_GENERATOR& xls, ui::grid::Navigator& nav,
                              const std::vector<const ui::grid::ColumnDesc*>& columns,
                              const GridRowsOptions& options = {});

class DBF_OB : public ui::WDIAG {
 public:
  DBF_OB(ui::ADD2BROWSE& mixin, ui::KX_BROWSE& grid) : oMixin(mixin), oB(grid) {}
  ~DBF_OB() override;

  // Opens the window over the grid's window, which it disables; false when it could not open.
  bool NEW();
  // Runs the export; the name of the file written (with ".XLS"), "" when nothing was written
  // (a blank name or folder, a file that could not be saved, "Cancelar").
  std::string EXP_DBF(bool for_mail);
  // "Exportar && enviar email": the export for mail, then the mail ending; closes the window.
  void DO_SEND();
  // "Cancelar": stops a running export; the window closes once it stopped, or at once.
  void STOP_EXPORT();
  void XENABLEPARENT();
  void Terminar();

  // The opened export windows live until they are closed (the menu's export opens them).
  static ui::GridExport exporter();

  ui::ADD2BROWSE& oMixin;
  ui::KX_BROWSE& oB;
  bool GoOn = true;
  bool InCycle = false;
  std::string EXP_Name;
  std::string EXP_Dir;  // the folder of the last export, with a trailing backslash

 protected:
  void BindControls() override;
  void ONNCDESTROY() override;

 private:
  void set_state(const std::string& text);
  void set_counter(std::uint32_t row);
  void enable_buttons(bool on);
  std::optional<ui::WPushButton> export_, send_, cancel_;
  HWND parent_ = nullptr;
};

}  // namespace prn
