#pragma once
// "Mantenimiento de Negocios": work on every table of the data folder at once, by the suite's
// convention that a table whose rows belong to a company has a field NEGOCIO and the company
// itself is the NEGOCIOS row with that CODIGO. Duplicates a company under a new code, deletes
// one or every other, changes a code, appends the tables of another data folder.
//
// Every table taking part is opened exclusively before any is changed, so that a table another
// station holds stops the run before it changes anything; an error in any table stops the run
// before NEGOCIOS is touched, and the window lists the failed tables instead of its success
// text. Deleted rows are only marked (packing takes them away).

#include <optional>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace shell {

// The tables of BASES\ the maintenance walks, in directory order, by name without extension:
// every "*.DBF" but the scratch and structure files (and, for the import, the station files),
// NEGOCIOS apart.
std::vector<std::string> maintained_tables(bool importing);

class DUP_NEG : public ui::WDIAG {
 public:
  enum Control : int {
    kNew = 501, kProgress = 502, kName = 503, kCompanies = 601,
    kDuplicate = 201, kDelete = 202, kRecode = 203, kDeleteOthers = 204, kImport = 205,
  };

  explicit DUP_NEG(std::string company) : Negocio(std::move(company)) {}

  void BindControls() override;
  // Fills the list of companies (their names, the code as the item's data).
  void LOAD_NEGOCIOS();
  void GENERAR();
  void BORRAR();
  void RECODIFICAR();
  void BORRAR2();
  void IMPORTAR();

  std::string Negocio;

 private:
  enum class Operation { Duplicate, Delete, Recode, DeleteOthers, Import };
  // The company chosen in the list ("" none), and the new code typed.
  std::string chosen_company() const;
  std::string chosen_name() const;
  // The chosen company, or "" after the message that one must be chosen.
  std::string chosen_or_say();
  std::string new_code() const;
  // A new code that is no company yet; false after its message.
  bool valid_new_code();
  bool ask(const std::string& question);
  // Runs the operation over every table, NEGOCIOS last; false when a table failed.
  bool run(Operation operation, const std::string& source, const std::string& target);
  void show_progress(const std::string& text);

  std::vector<std::string> codes_;
  std::vector<std::optional<ui::WPushButton>> buttons_ = std::vector<std::optional<ui::WPushButton>>(5);
};

// The window as tests and tools open it for the company (no menu item opens it).
DUP_NEG* open_DUP_NEG(const std::string& company);

}  // namespace shell
