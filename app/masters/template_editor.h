#pragma once
// "Creación de Movimientos Libro Banco Automáticos" (C_LIB_AU): the editor of one automatic
// bank-book movement template, opened by its list (DEF_LIB) to add one or to change the current
// one. The header's fields and combos above, the template's lines in a grid over a private work
// table (T_LIB_AU) edited in their cells: Enter on an empty account opens the company's account
// picker, a typed account is looked up in the chart, Ins inserts a line at the cursor and Del
// deletes one (its stored row goes on save). "Aceptar" and Enter walk the fields, then save
// through SAVE_LIB_AU; the list is disabled while the editor is open and shown again after.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "app/masters/movement_templates.h"
#include "app/masters/grid_fields.h"
#include "app/masters/pickers.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/cell_edit.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace masters {

class C_LIB_AU : public ui::WDIAG, public ui::ADD2BROWSE, public PickerParent {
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
  // The in-cell editor (tests type into it through on_open).
  ui::Editcell& editcell() { return editcell_; }
  // The field of a grid column (a position from 1), "" past the columns; and the reverse.
  std::string field_at(int position) const { return fields_.field_at(position); }
  int position_of(const std::string& field) const { return fields_.position_of(field); }
  bool is_new() const { return code_.empty(); }

  // "Aceptar" and Enter: the focus moved on along the fields, the grid's cell handled, or the
  // template saved.
  void B_ENTER();
  // The save; false after its message, the editor kept open.
  bool SAVE();
  TemplateHeader header() const;
  // Every line of the work table, deleted ones included.
  std::vector<TemplateLine> lines();

  // The grid: Enter or a double click on the current cell; a key (true when taken).
  void grid_enter();
  bool grid_key(UINT msg, WPARAM key, LPARAM l);

  // PickerParent
  HWND picker_window() const override { return hwnd; }
  void picked(const std::string& property, const std::optional<std::string>& code) override;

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
  std::string cell(const std::string& field);
  void put(const std::string& field, const xb::Value& v);
  void take_account(const std::string& account, const std::string& descrip);
  void after_edit(const std::string& field);
  bool edit_cell(UINT msg, WPARAM key, LPARAM l);
  // A blank line after the current one when it is the last.
  void keep_a_line_after();
  void insert_line();
  void delete_line();
  void picker_answered(UINT msg);

  DEF_LIB* list_;
  std::weak_ptr<ui::WDIAG*> list_alive_;  // null once the list's object is gone
  std::string company_, code_;
  TableRef work_;
  ui::WBLISTBOX grid_;
  ui::Editcell editcell_;
  std::optional<ui::WPushButton> accept_, leave_;
  GridFields fields_;
  std::vector<ComboEntry> concepts_, banks_, accounts_;
  std::map<std::string, std::optional<std::string>> answers_;
  bool picker_open_ = false;
  bool lee_com_ = false;
};

// The editor opened over its list; null when it did not open.
C_LIB_AU* open_C_LIB_AU(DEF_LIB* list, const std::string& company, const std::string& code);

}  // namespace masters
