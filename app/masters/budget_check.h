#pragma once
// The budget check of a document's journal lines against the monthly budget of each ledger
// account (CHK_PRES): the lines summed per account, the budget of the document's month found
// (a monthly amount with its factor, or a per-day budget), what is already posted in the month
// added, and the overrun of each account charged to the document. The computation needs no
// window; the approval of an overrun is the caller's.

#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace masters {

// One ledger account of the document.
struct BudgetLine {
  std::string cuenta;
  double debito = 0, credito = 0;  // the document's sums, each line times its rate
  double presup = 0;               // the budget found
  double sobregiro = 0;            // the overrun charged to this document
  bool si_sobre = false;           // over budget
};

class CHK_PRES {
 public:
  CHK_PRES(std::string company, xb::Date date, std::string module);

  // A journal line of the document: debit x rate and credit x rate added to its account.
  void ADD_CUENTA(double debit, double credit, const std::string& account, double rate);
  // The check of the calendar month: each account's budget and overrun filled; whether any
  // account goes over. The posted lines of `excluded` (a journal entry) are left out.
  bool over_budget(double sign = 1, const std::string& excluded = "");
  // The overruns already logged for the account in the month.
  double GET_SOBREGIROS(const std::string& account, int month, int year) const;
  // After the document is saved (inside its transaction): one DET_AS4 row per account over
  // budget, with the approver, the document, its comment and description, and the journal
  // entry (type and number; empty without one) that the document posted.
  void SAVE_SOBREGIRO(const std::string& document, const std::string& comment, const std::string& description,
                      const std::string& journal_type = "", const std::string& journal_entry = "") const;

  // The person who allowed the overruns, set from the approval.
  std::optional<std::string> xAutoriza;

  const std::vector<BudgetLine>& lines() const { return lines_; }
  const std::string& company() const { return company_; }
  const std::string& module() const { return module_; }

 private:
  std::string company_;
  xb::Date date_;
  std::string module_;
  std::vector<BudgetLine> lines_;
};

// The module code stored with a logged overrun: CONTA 08, INVENT 01, CXP 05, CHEQUES 04,
// ENTIDA 07; any other name unchanged.
std::string overrun_module_code(const std::string& module);

}  // namespace masters
