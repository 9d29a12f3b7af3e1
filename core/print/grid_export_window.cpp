/*
 * Runs the grid's export from a modeless window that holds its parent disabled. A button's handler
 * calls EXP_DBF, which checks name and folder, detaches the browse, lets write_grid_rows walk the
 * grid's own table into the workbook, and then puts record and browse back. GoOn and InCycle are
 * the link with STOP_EXPORT, whose press arrives while the walk lets messages through. For mail,
 * DO_SEND wraps the same run and passes the saved file on to mail_workbook.
 */
#include "core/print/grid_export_window.h"

#include <algorithm>
#include <list>
#include <memory>

#include "core/data/session.h"
#include "core/data/waits.h"
#include "core/print/mail_workbook.h"
#include "core/print/printer.h"
#include "core/print/xls_generator.h"
#include "core/ui/grid/columns.h"
#include "core/ui/grid/navigator.h"
#include "core/ui/interface_helpers.h"
#include "core/ui/msgbox.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace prn {
namespace {

constexpr int kCounterId = 501, kStateId = 502, kFileId = 503, kFolderId = 504, kMailId = 201;

// Text beyond 511 characters is cut, since the last byte is kept for the closing zero.
std::string window_text(HWND h) {
  char text[512] = {};
  GetWindowTextA(h, text, sizeof text);
  return text;
}

std::string item_text(HWND dlg, int id) { return window_text(GetDlgItem(dlg, id)); }

// The export windows the menu opened; a closed one is dropped when the next one opens.
std::list<std::unique_ptr<DBF_OB>>& open_windows() {
  static std::list<std::unique_ptr<DBF_OB>> windows;
  return windows;
}

// Line breaks of a title of several lines become blanks before the trim, so one at either end goes
// away with the outer blanks.
std::string heading_of(const ui::grid::ColumnDesc& c) {
  std::string title = ui::grid::title_text(c.title);
  for (char& ch : title)
    if (ch == '\r' || ch == '\n') ch = ' ';
  return xb::alltrim(title);
}

}  // namespace

std::uint32_t write_grid_rows(XLS_GENERATOR& xls, ui::grid::Navigator& nav,
                              const std::vector<const ui::grid::ColumnDesc*>& columns,
                              const GridRowsOptions& options) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ui::grid::ColumnDesc& c = *columns[i];
    const std::string heading = heading_of(c);
    xls.XLSWRITE(1, int(i) + 1, xb::Value(heading), true);
    // The width is in characters: a picture of 12 with a heading of 5 gives 12, and a column
    // without a picture gets the length of its heading.
    std::size_t width = std::max(c.picture.size(), heading.size());
    xls.XLSCOLSIZE(int(i) + 1, double(width));
  }
  dbf::Table* table = nav.table();
  // row is the last row written. It starts at 1 for the headings and goes up before a record is
  // written, so a grid with nothing to show answers 1.
  std::uint32_t row = 1;
  if (!table || nav.goto_current() == 0 || !nav.shown()) return row;
  int since = 0;
  auto go_on = [&] { return !options.go_on || options.go_on(); };
  while (go_on()) {
    ++row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const ui::grid::ColumnDesc& c = *columns[i];
      const std::string text = xb::alltrim(ui::grid::cell_text(c, table).text);
      // A blank cell is left unwritten, but its record still takes up the row.
      if (text.empty()) continue;
      // Text that does not read as a number stays text even in a right-aligned column, so nothing
      // the grid shows is lost.
      std::optional<double> number = ui::grid::is_right_aligned(c.type) ? cell_number(text) : std::nullopt;
      xls.XLSWRITE(int(row), int(i) + 1, number ? xb::Value(*number) : xb::Value(text));
    }
    // After the first 256 records row is 257, and every_few is told 258, the row to come.
    if (++since >= kExportPumpEvery) {
      since = 0;
      if (options.every_few) options.every_few(row + 1);
    }
    if (!nav.next_shown()) break;
  }
  return row;
}

DBF_OB::~DBF_OB() { XENABLEPARENT(); }

ui::GridExport DBF_OB::exporter() {
  return [](ui::ADD2BROWSE& mixin, ui::KX_BROWSE& grid, int item) {
    if (item != ui::kMenuExport) return;
    auto& windows = open_windows();
    // Closed windows are destroyed here, when another export is asked for, and not from inside
    // their own message handling. A window whose NEW fails is not kept: it goes at the end of this
    // call.
    windows.remove_if([](const std::unique_ptr<DBF_OB>& w) { return !w->hwnd || !IsWindow(w->hwnd); });
    auto window = std::make_unique<DBF_OB>(mixin, grid);
    if (window->NEW()) windows.push_back(std::move(window));
  };
}

bool DBF_OB::NEW() {
  parent_ = oB.dialog();
  if (!Open("DBF_OB", {.position = ui::DialogPosition::Centre})) return false;
  SetDlgItemTextA(hwnd, kStateId, "Idle");
  SetDlgItemTextA(hwnd, kFolderId, export_folder().c_str());
  SetDlgItemTextA(hwnd, kFileId, export_file_name().c_str());
  // The parent is disabled after the window has opened, so a failed open does not leave the user
  // with a grid that takes no input.
  if (parent_) EnableWindow(parent_, FALSE);
  return true;
}

// The controls must exist before they are added with their handlers. The handlers capture nothing:
// the dialog they receive is this DBF_OB, which makes the casts valid.
void DBF_OB::BindControls() {
  export_.emplace(this, IDOK);
  send_.emplace(this, kMailId);
  cancel_.emplace(this, IDCANCEL);
  Add(&*export_, [](ui::WDIALOG& d, ui::WControlWindow&, int) {
    static_cast<DBF_OB&>(d).EXP_DBF(false);
    return 0;
  });
  Add(&*send_, [](ui::WDIALOG& d, ui::WControlWindow&, int) {
    static_cast<DBF_OB&>(d).DO_SEND();
    return 0;
  });
  Add(&*cancel_, [](ui::WDIALOG& d, ui::WControlWindow&, int) {
    static_cast<DBF_OB&>(d).STOP_EXPORT();
    return 0;
  });
}

// Reached both when the window is destroyed and from the destructor. Clearing parent_ makes the
// second call do nothing, and IsWindow covers a parent that went first.
void DBF_OB::XENABLEPARENT() {
  if (parent_ && IsWindow(parent_)) EnableWindow(parent_, TRUE);
  parent_ = nullptr;
}

void DBF_OB::ONNCDESTROY() {
  XENABLEPARENT();
  WDIAG::ONNCDESTROY();
}

void DBF_OB::Terminar() { ENDDIALOG(); }

// During a run this just lowers GoOn, because EXP_DBF is still on the stack and using the window;
// EXP_DBF closes it once the walk has ended. With no run in progress the window closes here.
void DBF_OB::STOP_EXPORT() {
  GoOn = false;
  if (!InCycle) Terminar();
}

void DBF_OB::set_state(const std::string& text) { SetDlgItemTextA(hwnd, kStateId, text.c_str()); }

void DBF_OB::set_counter(std::uint32_t row) {
  SetDlgItemTextA(hwnd, kCounterId, xb::transform(xb::Value(double(row)), "999,999,999").c_str());
}

void DBF_OB::enable_buttons(bool on) {
  // IDCANCEL is left out of the list, so a running export can still be stopped.
  for (int id : {IDOK, kMailId, kFolderId, kFileId}) EnableWindow(GetDlgItem(hwnd, id), on);
}

std::string DBF_OB::EXP_DBF(bool for_mail) {
  std::string name = xb::alltrim(item_text(hwnd, kFileId));
  std::string folder = xb::alltrim(item_text(hwnd, kFolderId));
  // Blanks inside the name go too: "MI LISTA" becomes "MILISTA".
  std::erase(name, ' ');
  if (name.empty()) {
    ui::MESSAGE_BOX("Debe definir el nombre del archivo Destino", "Error", MB_ICONSTOP);
    return "";
  }
  if (folder.empty()) {
    ui::MESSAGE_BOX("Debe definir la Carpeta Destino", "Error", MB_ICONSTOP);
    return "";
  }
  if (folder.back() != '\\') folder += '\\';
  EXP_Dir = folder;
  ui::grid::Navigator& nav = oB.navigator();
  dbf::Table* table = nav.table();
  if (!table) return "";

  const std::string title = window_text(oB.dialog());
  std::vector<const ui::grid::ColumnDesc*> columns;
  // A column is exported when its initial is not above the number of declared columns: with 5
  // declared, one whose initial is 7 is left out.
  for (const ui::grid::ColumnDesc& c : oB.columns())
    if (c.initial <= int(oB.declared_columns().size())) columns.push_back(&c);

  std::optional<XLS_GENERATOR> xls;
  std::uint32_t row = 1;
  {
    ::WaitCursorScope wait;
    set_state("Escribiendo Datos...");
    // The walk moves the grid's own table, so the record is noted here and gone back to before the
    // browse is enabled again with the callbacks it gave up.
    const std::uint32_t record = table->recno();
    ui::ADD2BROWSE::Callbacks callbacks = oMixin.DISABLE_BROWSE();
    set_state("Detectando Tipos de Datos...");
    set_state("Escribiendo Datos...");
    xls.emplace(nullptr, folder, name, "GRID_" + title);
    // Both flags are set before messages are let through: STOP_EXPORT reads InCycle to tell a run
    // from an idle window, and a GoOn left false would end the walk at once.
    GoOn = true;
    InCycle = true;
    enable_buttons(false);
    row = write_grid_rows(*xls, nav, columns,
                          {.go_on = [this] { return GoOn; },
                           .every_few =
                               [this](std::uint32_t next) {
                                 set_counter(next);
                                 // A press on "Cancelar" is handled in here; go_on then ends the
                                 // walk before the next record.
                                 MULTITASK(1, true);
                               }});
    set_counter(row + 1);
    InCycle = false;
    table->go_to(record);
    oMixin.ENABLE_BROWSE(callbacks);
    // Messages ran during the walk, so the window may be gone by now.
    if (hwnd) enable_buttons(true);
  }
  if (!GoOn) {  // "Cancelar": nothing is written
    oB.REFRESHALL();
    Terminar();
    return "";
  }
  XlsCloseOptions close;
  close.title = "GRID_" + title;
  close.logo = XLOGOFILE;
  close.file_name = "GRID_" + xb::alltrim(title) + ".XLS";
  close.open = !for_mail;
  close.columns = int(columns.size());
  EXP_Name = xls->XLSCLOSE(close);
  oB.REFRESHALL();
  // After a failed save the window stays open with its buttons enabled, so the user can change
  // name or folder and try again.
  if (EXP_Name.empty()) {
    set_state("Idle");
    return "";
  }
  set_state("Datos transferidos!");
  // For mail the window is left open here, and DO_SEND closes it after the mail.
  if (!for_mail) Terminar();
  return EXP_Name;
}

void DBF_OB::DO_SEND() {
  const std::string file = EXP_DBF(true);
  if (!file.empty()) {
    mail_workbook({.folder = EXP_Dir, .file = file, .info = "Grid"});
  }
  // A stopped run may already have closed the window. An export that wrote nothing for another
  // reason ends with it closed here as well.
  if (hwnd) Terminar();
}

}  // namespace prn
