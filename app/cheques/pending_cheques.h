#pragma once
// "Cheques Pendientes " (CHEQUES2): the pending cheques of the account chosen in the bank tree.
// A row opens in the entry form to be changed (mode 2), is deleted with its lines and analysis
// splits, and the marked rows are issued by "Imprimir". A pending cheque with a payables payment
// prepared for it can be neither changed nor deleted; its issue applies the payment.

#include <functional>
#include <string>

#include "app/cheques/stored_cheque_list.h"

namespace cheques {

class CHEQUES1;

inline constexpr char kPendingDialog[] = "CHEQUES2";
inline constexpr int kPendingMenu = 2446;
// "Modificar Documento ": also needed by a double click and Enter on a row.
inline constexpr int kChangePendingRight = 2389;
inline constexpr char kNoEditPrepared[] = "Este cheque no se puede editar;tiene abonos asociados";
inline constexpr char kNoDeletePrepared[] = "Este cheque no se puede borrar;tiene abonos asociados";

class CHEQUES2 : public StoredChequeList {
 public:
  // `allowed`: whether the user may run a menu item (none: the frame's rights).
  explicit CHEQUES2(std::string company, std::function<bool(int)> allowed = {});
  ~CHEQUES2() override;

  // "Modificar Documento ": the current row in the entry form, this list waiting meanwhile.
  void EDITAR_CHEQ() override;
  // "Borrar Documento ": the current row deleted after the question.
  void BORRAR() override;
  // The entry form opened on a row, while it is open.
  CHEQUES1* entry() const;

 protected:
  void ABRIRBASES() override;
  int open_right() const override { return kChangePendingRight; }

 private:
  // Whether the current row has a prepared payment, after `refusal` when it has.
  bool prepared(const char* refusal);
  TableRef prepared_;  // ENC_PPMV
  CHEQUES1* entry_ = nullptr;
  HWND entry_window_ = nullptr;
};

// "Cheques > Cheques Pendientes".
CHEQUES2* open_CHEQUES2(HWND parent, const std::string& company);

}  // namespace cheques
