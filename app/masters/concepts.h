#pragma once
// The bank-book concepts "Definición de Conceptos" (CONCEPT5) with their dialog "Edición
// Concepto Libro de Banco", and the company's bank settings "Definición de Datos Globales "
// (F_CHEQUE).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"
#include "core/ui/controls.h"

namespace masters {

class CONCEPT5 : public MasterList {
 public:
  enum Control : int {
    kCode = 500, kDescription = 501, kAbbreviation = 502, kFrom = 503, kTo = 504,
    kCredit = 201, kDebit = 202, kGroup = 601,
    kShow = 1001, kPrint = 1002, kReadDocument = 1003, kCheckDocument = 1004, kReadRate = 1005, kReadDate = 1006,
  };
  static constexpr int kContext = 2853;

  explicit CONCEPT5(std::string company);
  void ADD_CONCEPT5();
  void MOD_CONCEPT5();
  void DEL_CONCEPT5();

  struct Form {
    std::string concepto, descrip, abrevia;
    std::optional<int> tipo;  // 0 "Credito", 1 "Debito"; none when neither is checked
    bool show = false, imp_mov = false, lee_doc = false, check_doc = false, lee_cambio = false, lee_fecha = false;
    std::string r_inicio, r_final;
    std::optional<std::string> group;  // COD_GR_COB of the selected group
  };
  // "Aceptar": `recno` 0 adds, else changes that row (a changed code rewritten in the deposit
  // concepts). False after its message, nothing written.
  bool SAVE(const Form& form, std::uint32_t recno);

 private:
  bool edit(std::uint32_t recno);
};

class DEF_MOV : public ui::WDIAG {
 public:
  enum Control : int {
    kIssue = 601, kVoid = 602, kDeposit = 603, kTransfer = 604, kRate = 605,
    kIssueCode = 501, kVoidCode = 502, kDepositCode = 503, kTransferCode = 504, kMonth = 505,
    kIssuedLegend = 1001, kPayeeLegend = 1002, kActiveMonth = 1003,
  };
  explicit DEF_MOV(std::string company);
  // "Aceptar": the company's row written (appended when it has none).
  void SAVE();
  // Enter in a concept edit: the combo beside it on the typed code.
  void code_entered(int edit);

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  HWND item(int id) const { return GetDlgItem(hwnd, id); }
  std::string company_;
  TableRef concepts_, settings_;
  std::vector<ComboEntry> entries_;
  std::vector<ComboEntry> rates_;
};

CONCEPT5* open_CONCEPT5(HWND parent, const std::string& company);
DEF_MOV* open_DEF_MOV(HWND parent, const std::string& company);

}  // namespace masters
