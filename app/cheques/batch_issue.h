#pragma once
// The issue of the marked rows of the pending and the recurring list, one cheque at a time in
// the order of marking. Each cheque passes the checks of the entry form and runs in its own
// transaction (ChequePosting::ISSUE_PENDING / ISSUE_REGULAR): a refused one is skipped and named
// at the end, one another workstation issued or deleted meanwhile is skipped too, and a failed
// one (rolled back whole) stops the batch, saying which were issued before it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/cheques/cheque_posting.h"

namespace cheques {

// A marked row: its record and the number the list shows for it.
struct MarkedCheque {
  std::uint32_t recno = 0;
  std::string number;
};

enum class BatchFamily { Pending, Recurring };

struct BatchReport {
  std::vector<std::string> issued;   // the new cheque numbers (trimmed), in order
  std::vector<std::string> refused;  // the rows' own numbers
  std::vector<std::string> gone;
  std::string failed;                // the row that stopped the batch ("" none)
};

inline constexpr char kNothingMarked[] = "No existen cheques seleccionados ";

// Issues the rows; `print` is called with each new number once it is posted.
BatchReport issue_marked(ChequePosting& posting, BatchFamily family,
                         const std::vector<MarkedCheque>& rows,
                         const std::function<void(const std::string&)>& print);

// The closing message of a batch with refusals or a failure (none for a clean batch): its text,
// empty when there is nothing to say.
std::string batch_summary(const BatchReport& report);

}  // namespace cheques
