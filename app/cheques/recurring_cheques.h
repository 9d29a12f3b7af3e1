#pragma once
// "Cheques Regulares Definidos" (CHEQUES3): the recurring cheque templates of the set chosen in
// "Conjuntos:" (601) and the account chosen in the tree. "Imprimir" issues a copy of each marked
// template with a new number and keeps the template; the sets are added and renamed in
// "Conjunto " (CONJ_REG), and a template moves to another set in "Cambio de Conjunto"
// (MOV_CH_REG).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/cheques/stored_cheque_list.h"
#include "app/masters/edit_dialog.h"

namespace cheques {

class CHEQUES1;

inline constexpr char kRecurringDialog[] = "CHEQUES3";
inline constexpr char kSetDialog[] = "CONJ_REG";
inline constexpr char kMoveDialog[] = "MOV_CH_REG";
inline constexpr int kRecurringMenu = 2767;
// "Modificar Cheque Regular": also needed by a double click and Enter on a row.
inline constexpr int kChangeRecurringRight = 2769;
inline constexpr char kChooseSet[] = "Seleccione un Conjunto válido";
inline constexpr char kSetExists[] = "Código de Conjunto ya existe";
inline constexpr char kMoveWithoutSet[] = "Debe seleccionar un conjunto válido";

class CHEQUES3 : public StoredChequeList {
 public:
  enum SetControl : int { kSets = 601, kSetCode = 501, kSetDescription = 502 };
  explicit CHEQUES3(std::string company, std::function<bool(int)> allowed = {});
  ~CHEQUES3() override;

  void choose(const ui::TreeNode& node) override;
  // "Modificar Cheque Regular": the template shown in the entry form (mode 3).
  void EDITAR_CHEQ() override;
  // "Borrar Cheque Regular".
  void BORRAR() override;
  // "Agregar Conjunto", "Modificar Conjunto", "Borrar Conjunto", "Mover entre Conjuntos".
  void ADD_CONJUNTO();
  void MOD_CONJUNTO();
  void DEL_CONJUNTO();
  void MOV_CONJUNTO();
  // The chosen set's code, "" when none.
  std::string current_set();
  CHEQUES1* entry() const;

 protected:
  void ABRIRBASES() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;
  std::optional<std::string> account_scope() override;
  int open_right() const override { return kChangeRecurringRight; }

 private:
  // The set list again from CONJ_REG, in code order, `select` chosen (the first when "").
  void load_sets(const std::string& select);
  // "Conjunto ": a new set (recno 0) or the description of the set of `recno`.
  void edit_set(std::uint32_t recno);
  TableRef sets_;
  std::vector<masters::ComboEntry> oConjuntos;
  CHEQUES1* entry_ = nullptr;
  HWND entry_window_ = nullptr;
};

// "Cambio de Conjunto": the template of XENC_CHE record `recno` moved to the set chosen in the
// list; whether it moved.
bool MOV_CH_REG(const std::string& company, std::uint32_t recno);

// "Cheques > Cheques Regulares".
CHEQUES3* open_CHEQUES3(HWND parent, const std::string& company);

}  // namespace cheques
