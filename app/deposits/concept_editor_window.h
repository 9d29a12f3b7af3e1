#pragma once
// "Concepto de Depósito" (E_C_HLIB): the editor of one deposit concept and its default lines,
// over ConceptEditor. The combos are filled from the company's banks and their accounts, the
// deposit series, the bank concepts, the deposit links, the currencies, the journal types and
// the reservation types; a changed concept is loaded into the controls and its lines into the
// grid (a private work table, TMP_HLI1), one blank line after them. OK saves and closes; a
// refused save keeps the editor open.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/deposits/account_lines.h"
#include "app/deposits/deposit_concepts.h"
#include "app/masters/edit_dialog.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace deposits {

inline constexpr char kConceptDialog[] = "E_C_HLIB";

class E_C_HLIB : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  enum Control : int {
    kCode = 501, kDescription = 502, kStart = 504, kEnd = 505,
    kDoubleCurrency = 1001, kPrintReceipt = 1002, kVisible = 1003, kWholeAmount = 1004,
    kChangeReservationType = 1005, kNotAboveReservation = 1006,
    kSideCredit = 201, kSideDebit = 202, kBankBook = 203, kJournalLinks = 204, kJournalLines = 205,
    kBank = 601, kAccount = 602, kSeries = 603, kBankConcept = 604, kVoidConcept = 605,
    kLink = 606, kLink2 = 607, kCurrency = 608, kJournalType = 609, kReservationType = 610,
    kGrid = 700
  };

  // `row`: the CON_HLIB record changed (`xTipo` 1), or 0 with `xTipo` 0 for a new concept. The
  // editor is a window of the frame whoever opens it: the owner is not held.
  E_C_HLIB(HWND owner, std::string company, std::uint32_t row, int xTipo);
  ~E_C_HLIB() override;

  // OK: the concept as the controls hold it saved; whether it was (the editor closed).
  bool SAVE();
  // The concept as the controls and the grid hold it (deleted lines included).
  ConceptForm form();
  ui::WBLISTBOX& grid() { return grid_; }
  dbf::Table& work() { return work_->table(); }
  masters::AccountLineGrid& lines_grid() { return *lines_grid_; }

  std::uint32_t N_REC = 0;
  int xTipo = 0;

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;
  int OK(int = 0) override;

 private:
  HWND item(int id) const { return GetDlgItem(hwnd, id); }
  void fill_combos();
  void show(const ConceptForm& f);
  void bank_chosen();

  std::string company_;
  std::unique_ptr<ConceptEditor> editor_;
  TableRef work_;
  ui::WBLISTBOX grid_;
  std::unique_ptr<masters::AccountLineGrid> lines_grid_;
  std::vector<masters::ComboEntry> banks_, accounts_, series_, concepts_, links_, currencies_, journal_types_,
      reservation_types_;
};

E_C_HLIB* open_E_C_HLIB(HWND owner, const std::string& company, std::uint32_t row, int xTipo);

}  // namespace deposits
