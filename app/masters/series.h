#pragma once
// "Definición de Seriales" (MANT_SER): the tree of modules and, for the module chosen, the grid
// of its number series (SERIALES), edited in "Edición de Serial".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/masters/master_list.h"
#include "core/ui/tree/tree_view.h"

namespace masters {

class MANT_SER : public MasterList {
 public:
  enum Control : int {
    kTree = 905, kCode = 500, kDescription = 501, kPrefix = 502, kSuffix = 503, kWidth = 504,
    kLeft = 1001, kRight = 1002, kNumber = 506, kLast = 507, kSet = 508,
  };
  static constexpr int kContext = 2841;

  explicit MANT_SER(std::string company);
  ~MANT_SER() override;

  void ADD_MANT_SER();
  void MOD_MANT_SER();
  void DEL_MANT_SER();

  // A click on a module node: the grid shows that module's series, the module is remembered.
  void choose_module(const std::string& module);
  const std::string& module() const { return module_; }
  ui::TREEVIEW& tree() { return *tree_; }

  struct Form {
    std::string codigo, descrip, prefijo, posfijo, indent, numero, numero2, mutuo;
    bool left = false;  // "Izquierda": not zero-filled
    // The last number as the dialog showed it; NUMERO is written only when it was changed, so
    // that a number another station took meanwhile is not handed out again.
    std::optional<std::string> numero_shown;
  };
  // "&Aceptar": `recno` 0 adds, else rewrites that row. True when written.
  bool SAVE(const Form& form, std::uint32_t recno);
  Form form_of(std::uint32_t recno);

 protected:
  void BindControls() override;
  void CONFIGBROW() override;

 private:
  bool edit(std::uint32_t recno);
  void load_tree();
  std::unique_ptr<ui::TREEVIEW> tree_;
  std::string module_;
};

// "&Archivo > Mantenimientos > Definición de Seriales".
MANT_SER* open_MANT_SER(HWND parent, const std::string& company);

}  // namespace masters
