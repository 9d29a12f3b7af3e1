#pragma once
// "Creación de Movimientos Libro Banco Automáticos" (C_LIB_AU): the editor of one automatic
// bank-book movement template, opened by its list (DEF_LIB) to add one or to change the current
// one. The header's fields and combos above, the template's lines in a grid over a private work
// table (T_LIB_AU) edited in their cells: Enter on an empty account opens the company's account
// picker, a typed account is looked up in the chart, Ins inserts a line at the cursor and Del
// deletes one (its stored row goes on save). "Aceptar" and Enter walk the fields, then save
// through SAVE_LIB_AU; the list is disabled while the editor is open and shown again after.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/account_line_grid.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/movement_templates.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace masters {

class C_LIB_AU : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  enum Control : int {
    kCode = 501, kDescription = 502, kMinDoc = 503, kMinCom = 504,
    kConcept = 601, kBank = 602, kAccount = 603,
    kPerFecha = 1002, kPerTCam = 1003, kPerDocum = 1004, kPerComent = 1005,
    kGrid = 700,
  };
  static constexpr int kBlankLines = 201;

  // `code` "" adds a template, else changes the company's template of that code. `list` (may
  // be null) is disabled while the editor is open, and refreshed and enabled when it closes.
  C_LIB_AU(DEF_LIB* list, std::string company, std::string code);
  ~C_LIB_AU() override;

  ui::WBLISTBOX& grid() { return grid_; }
  dbf::Table& work() { return work_->table(); }
  // The lines' grid: its cells, keys and account picker.
  AccountLineGrid& line_grid() { return *line_grid_; }
  // The in-cell editor (tests type into it through on_open).
  ui::Editcell& editcell() { return line_grid_->editcell(); }
  // The field of a grid column (a position from 1), "" past the columns; and the reverse.
  std::string field_at(int position) const { return line_grid_->field_at(position); }
  int position_of(const std::string& field) const { return line_grid_->position_of(field); }
  bool is_new() const { return code_.empty(); }

  // "Aceptar" and Enter: the focus moved on along the fields, the grid's cell handled, or the
  // template saved.
  void B_ENTER();
  // The save; false after its message, the editor kept open.
  bool SAVE();
  TemplateHeader header() const;
  // Every line of the work table, deleted ones included.
  std::vector<TemplateLine> lines();

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  HWND item(int id) const { return GetDlgItem(hwnd, id); }
  void fill_header();
  void bank_chosen();
  std::string chosen(int combo) const;
  // The currency of the chosen bank account: code and description ("" none).
  std::pair<std::string, std::string> account_currency() const;
  AccountLineOptions line_options();

  DEF_LIB* list_;
  std::weak_ptr<ui::WDIAG*> list_alive_;  // null once the list's object is gone
  std::string company_, code_;
  TableRef work_;
  ui::WBLISTBOX grid_;
  std::unique_ptr<AccountLineGrid> line_grid_;
  std::optional<ui::WPushButton> accept_, leave_;
  std::vector<ComboEntry> concepts_, banks_, accounts_;
  bool lee_com_ = false;
};

// The editor opened over its list; null when it did not open.
C_LIB_AU* open_C_LIB_AU(DEF_LIB* list, const std::string& company, const std::string& code);

}  // namespace masters
