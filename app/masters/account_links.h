#pragma once
// Account links ("liga contable": a ledger account, its side and its split over cost centres):
// the link of a module created with its code from the company's link series (F_INV.SER_LIGAS),
// the header (LIGAS) and a share row (DET_LIGA) for every cost centre of the company written in
// one transaction; and "Edición de Liga Contable" (E_LIGA), where the supplier form creates its
// inventory-cost links.

#include <optional>
#include <string>
#include <vector>

#include "app/masters/grid_fields.h"
#include "app/masters/pickers.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/cell_edit.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"
#include "platform/win32/windows.h"

namespace masters {

// One cost centre of an analysis code with the share typed for it.
struct LinkShare {
  std::string analysis;  // C_ANALIZA
  std::string centre;    // CODIGO
  std::string descrip;
  double percent = 0;
};

struct NewLink {
  std::string descrip;
  std::string cuenta;   // the ledger account
  std::string picture;  // FORMATO_CC
  bool debit = true;    // TIPO 1, else 0
  std::string module;   // MODULO ("01" the inventory costs)
  std::vector<LinkShare> shares;
};

// Every cost centre of every analysis code of the company, each with a share of 0, in the
// order of the analysis codes and then of CENTROS.
std::vector<LinkShare> company_centres(const std::string& company);
// The company's analysis codes: code and description.
std::vector<std::pair<std::string, std::string>> analysis_codes(const std::string& company);

// "&Aceptar": takes the next number of the link series; when the company has a link with it,
// "Este Código de Liga ya existe..." and nothing is saved (the number stays used). Else the
// link and a share row for each of `shares` (0 included), and the link's rows of centres that
// CENTROS no longer has are deleted: all in one transaction. The new code, nothing when refused
// or undone.
std::optional<std::string> SAVE_LIGA(const std::string& company, const NewLink& link);

// The message the editor sends its parent with the new code, wParam 1.
inline constexpr UINT kLinkCreated = 1054;

// The window that opens the editor: disabled while it is open, it hears the saved link's code
// (cLiga) and then kLinkCreated.
class LinkParent {
 public:
  virtual ~LinkParent() = default;
  virtual HWND link_window() const = 0;
  virtual void link_created(const std::string& cLiga) = 0;
};

// "Edición de Liga Contable": a new link of the module for its parent. The code shown is the
// series' next; the shares of every cost centre are kept in a work table (TMP_LIGA), the grid
// showing those of the chosen analysis code, a share typed in its cell. Enter walks the
// description and the account on to the side; on an empty account it opens the company's
// account picker, the editor disabled until the picker closes. "&Aceptar" saves through
// SAVE_LIGA; on a save the parent hears the code and the editor closes.
class E_LIGA : public ui::WDIAG, public ui::ADD2BROWSE, public PickerParent {
 public:
  enum Control : int {
    kCode = 501, kDescription = 502, kAccount = 503, kPicture = 504, kDebit = 201, kCredit = 202,
    kAnalysis = 601, kGrid = 701,
  };
  E_LIGA(LinkParent& parent, std::string company, std::string module);
  ~E_LIGA() override;

  ui::WBLISTBOX& grid() { return grid_; }
  dbf::Table& work() { return work_->table(); }
  ui::Editcell& editcell() { return editcell_; }
  // The field of a grid column (from 1); "" past the columns; and the reverse.
  std::string field_at(int position) const { return fields_.field_at(position); }
  int position_of(const std::string& field) const { return fields_.position_of(field); }

  // "&Aceptar" and Enter: the focus moved on, the account picker opened, or the link saved.
  void B_ENTER();
  // The save: the new code, nothing when refused (the editor stays open).
  std::optional<std::string> SAVE();
  // The grid shows the centres of the chosen analysis code.
  void show_analysis();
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
  std::vector<LinkShare> shares();

  LinkParent& parent_;
  HWND parent_window_;
  std::string company_, module_;
  std::vector<std::pair<std::string, std::string>> codes_;
  TableRef work_;
  ui::WBLISTBOX grid_;
  ui::Editcell editcell_;
  std::optional<ui::WPushButton> accept_, cancel_;
  GridFields fields_;
  std::optional<std::string> account_picked_;
  bool picker_open_ = false;
};

// The editor opened for `parent`; null when it did not open.
E_LIGA* open_E_LIGA(LinkParent& parent, const std::string& company, const std::string& module);

}  // namespace masters
