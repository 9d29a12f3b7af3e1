/*
 * Runs a list window over one table, with the layout given to the constructor deciding the table,
 * columns, sort orders and menu entries. ABRIRBASES has to open table_ before the other window
 * steps and the row operations use it. An edit checks its input with filled and free_code, then
 * save_row writes it and refresh shows the table again. A rewritten row goes through
 * run_under_wait, so its own write and the steps for a changed code belong to one run.
 */
#include "app/masters/master_list.h"

#include <algorithm>
#include <utility>

#include "app/masters/grid_fields.h"
#include "core/data/company.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/ui/app.h"
#include "core/ui/grid/wbrowse.h"
#include "core/ui/msgbox.h"
#include "core/ui/wait.h"
#include "platform/xbase/text.h"

namespace masters {

MasterList::MasterList(std::string company, ListLayout layout)
    : company_(std::move(company)), layout_(std::move(layout)) {}

MasterList::~MasterList() = default;

dbf::Table& MasterList::rows() { return table_->table(); }

bool MasterList::has_current() {
  dbf::Table& t = rows();
  // The company is compared as well because the table can stand on another company's row.
  return !t.eof() && !t.bof() && t.get("NEGOCIO").text_or("") == data::company_key(company_);
}

void MasterList::refresh(std::uint32_t recno) {
  if (!has_orders()) {
    if (recno) {
      rows().go_to(recno);
    } else {
      rows().go_top();
    }
    grid_.REFRESHALL();
    return;
  }
  // From the top of the company's rows: placing the row lower hides the rows above it.
  (void)recno;
  ORDERSHOW();
}

bool MasterList::confirm(const std::string& question) {
  return ui::XMESSAGE_BOX(hwnd, question, "Advertencia", MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

void error_box(const std::string& text) { data::show_message({text, "Error", data::MessageIcon::Stop}); }

bool MasterList::filled(const std::string& code, const std::string& description) {
  if (xb::alltrim(code).empty()) {
    error_box("Falta definir el código");
    return false;
  }
  if (xb::alltrim(description).empty()) {
    error_box("Falta definir la descripción");
    return false;
  }
  return true;
}

bool MasterList::free_code(const std::string& code_field, const std::string& code, std::uint32_t recno,
                           const std::string& taken) {
  // Passing recno keeps a row being modified from clashing with its own code.
  if (!code_taken(rows(), layout_.order, {{"NEGOCIO", company_}, {code_field, code}}, recno)) return true;
  error_box(taken);
  return false;
}

bool MasterList::save_row(std::uint32_t recno, const std::function<void(dbf::Table&)>& write,
                          const std::string& code_field, const std::string& new_code, const Recode& recode) {
  dbf::Table& t = rows();
  if (recno == 0) {
    {
      // The block ends the new record before refresh moves the table; recno is read while the new
      // row is still current.
      const data::NewRecord row(table_);
      t.put("NEGOCIO", xb::Value(company_));
      write(t);
      recno = t.recno();
    }
    refresh(recno);
    return true;
  }
  t.go_to(recno);
  RecodeRun run;
  run.master = [&] {
    // Placed again because the recode callback below may have moved the table before this step
    // runs.
    t.go_to(recno);
    const data::RecordLock lock(table_);
    write(t);
  };
  if (!code_field.empty() && recode) {
    // Read before the master step overwrites the field. Trailing spaces are ignored, so "A1"
    // against a stored "A1   " adds no steps, while a change of case does.
    const std::string old_code = xb::rtrim(t.get(code_field).text_or(""));
    if (old_code != xb::rtrim(new_code)) run.steps = recode(old_code, new_code);
  }
  const bool kept = run_under_wait(std::move(run));
  // Done even when the run was not kept, so the grid shows what the table really holds.
  refresh(recno);
  return kept;
}

void MasterList::delete_current(const std::string& question) {
  if (!has_current() || !confirm(question)) return;
  {
    const data::RecordLock lock(table_);
    rows().delete_record();
  }
  refresh();
}

void MasterList::ABRIRBASES() { table_ = Use(layout_.table, layout_.order); }

void MasterList::BindControls() {
  bind_grid(*this, grid_, layout_.grid, table_, layout_.dialog);
  close_ = std::make_unique<ui::WPushButton>(this, layout_.close_button);
  Add(close_.get(), [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    TERMINAR();
    return 1;
  });
}

void MasterList::MONTARCOLUMNAS() {
  for (const ListColumn& c : layout_.columns) ui::AGREGARCOL(grid_, rows(), c.title, c.field, c.picture);
  grid_.CONFIGURE();
}

void MasterList::CONFIGBROW() {
  if (!layout_.title.empty()) SetWindowTextA(hwnd, layout_.title.c_str());
  BrowMarksArgs args;
  // The number stored with an order is its column's position: orders on columns 1 and 3 give 1 and
  // 3, not 1 and 2.
  for (std::size_t i = 0; i < layout_.columns.size(); ++i)
    if (!layout_.columns[i].order.empty()) args.orders.push_back({int(i) + 1, layout_.columns[i].order});
  args.first_key = xb::Value(layout_.scope.empty() ? data::company_key(company_) : layout_.scope);
  args.default_order = layout_.first_order;
  args.no_marks = true;
  BROWMARKS(grid_, rows(), args);
  nMenuContext = layout_.menu_context;
  for (const auto& e : layout_.entries) REGISTER_METHOD(e.method, e.action);
}


bool run_under_wait(RecodeRun run) {
  // The wait window is a child of the frame: a run without one (unattended) shows none.
  ui::WAIT wait;
  const bool shown = ui::frame() && IsWindow(ui::frame()->hwnd) && wait.NEW();
  if (shown) wait.PUT_TEXT("Un momento por favor...");
  // Moved out before run.progress is replaced; otherwise the new callback would end up calling
  // itself.
  auto progress = std::move(run.progress);
  run.progress = [&](const std::string& line) {
    if (shown) wait.PUT_TEXT(std::nullopt, line);
    if (progress) progress(line);
  };
  const bool kept = RUN_RECODE(run);
  if (shown) wait.STOP();
  return kept;
}

}  // namespace masters
