#pragma once
// The shape every master-data list window shares: a WDIAG built on its template with the grid
// (control 700) over one table, scoped to the company chosen in the toolbar, a button that
// closes it, and the window's add, modify and delete in the frame's "Editar" popup while it is
// active (its menu context and entries, registered on the window). The edit dialogs are small
// modal dialogs (edit_dialog.h); a changed code runs through RUN_RECODE under the wait window
// (run_under_wait).
//
// The windows are modeless: open_window keeps each object until its window is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/masters/recode.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/kept_windows.h"
#include "core/ui/wdiag.h"

namespace masters {

inline constexpr int kGridId = 700;

struct ListColumn {
  std::string title;
  std::string field;
  std::string picture;
  std::string order;  // the tag a click on the title sorts by; "" none
};

// An operation the window offers to the frame's "Editar" popup: the method name the menu's
// context calls, and what it does.
struct EditEntry {
  std::string method;
  ui::MenuAction action;
};

struct ListLayout {
  std::string dialog;                 // the template (MONEDA), also the grid's layout section
  std::string table;                  // the table the grid shows (MONEDAS)
  std::string order;                  // its order, company + code (MONEDAS)
  std::string title;                  // the window's title ("" keeps the template's)
  std::vector<ListColumn> columns;
  int close_button = IDOK;            // the button that closes the window
  int menu_context = 0;               // the "Editar" context (the opening menu item)
  std::vector<EditEntry> entries;     // add, modify and delete
  int grid = kGridId;                 // the grid's control
  std::string scope = {};             // the key the rows begin with ("" the company's key)
  int first_order = 1;                // the sorting shown first, from 1 among the columns' orders
};

class MasterList : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  MasterList(std::string company, ListLayout layout);
  ~MasterList() override;

  const std::string& company() const { return company_; }
  // The grid's table and its current row (none at the end of the file or outside the scope).
  dbf::Table& rows();
  const TableRef& table() const { return table_; }
  bool has_current();
  ui::WBLISTBOX& grid() { return grid_; }
  // The grid shown again from the table, on `recno` when given (the new or changed row).
  void refresh(std::uint32_t recno = 0);
  // The delete question ("Advertencia", OK and Cancel): whether it was answered OK.
  bool confirm(const std::string& question);

  // --- the edit dialog's "Aceptar", in its steps
  // Whether a code and a description were typed ("Falta definir ..." when not).
  static bool filled(const std::string& code, const std::string& description);
  // Whether another row of the company than `recno` has the code in `code_field` (the list's
  // order), after the message `taken` when it has.
  bool free_code(const std::string& code_field, const std::string& code, std::uint32_t recno,
                 const std::string& taken);
  // Writes the fields: `recno` 0 appends a row of the company; else the row is rewritten under
  // its lock, and when its `code_field` changes, `recode` (the steps of the old code to the new)
  // runs in the same transaction under the wait window. Whether it was kept.
  using Recode = std::function<std::vector<RecodeStep>(const std::string& old_code, const std::string& new_code)>;
  bool save_row(std::uint32_t recno, const std::function<void(dbf::Table&)>& write,
                const std::string& code_field = "", const std::string& new_code = "", const Recode& recode = {});
  // The current row deleted, once `question` is answered OK.
  void delete_current(const std::string& question);

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;

 private:
  std::string company_;
  ListLayout layout_;
  TableRef table_;
  ui::WBLISTBOX grid_;
  std::unique_ptr<ui::WPushButton> close_;
};

// An error box ("Error") with the text.
void error_box(const std::string& text);

// Runs a recode under the wait window "Un momento por favor...", each step's line shown.
bool run_under_wait(RecodeRun run);

// Builds and opens a window, kept until its window is destroyed; null when it did not open.
template <class T, class... Args>
T* open_window(const std::string& cDialog, Args&&... args) {
  return ui::open_kept_window<T>(cDialog, {}, std::forward<Args>(args)...);
}

}  // namespace masters
