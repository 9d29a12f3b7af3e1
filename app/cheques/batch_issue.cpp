/*
 * Issues marked cheques one by one through ChequePosting and sorts the outcomes into a
 * BatchReport, which batch_summary turns into the closing message. Refused and vanished cheques do
 * not hold up the rest; a failure ends the loop and leaves the lists as filled so far.
 */
#include "app/cheques/batch_issue.h"

#include "platform/xbase/text.h"

namespace cheques {

namespace {

std::string joined(const std::vector<std::string>& numbers) {
  std::string out;
  for (const std::string& n : numbers) out += (out.empty() ? "" : ", ") + xb::alltrim(n);
  return out;
}

}  // namespace

BatchReport issue_marked(ChequePosting& posting, BatchFamily family,
                         const std::vector<MarkedCheque>& rows,
                         const std::function<void(const std::string&)>& print) {
  BatchReport report;
  for (const MarkedCheque& row : rows) {
    const StoredIssue done = family == BatchFamily::Pending ? posting.ISSUE_PENDING(row.recno)
                                                            : posting.ISSUE_REGULAR(row.recno);
    switch (done.result) {
      case StoredResult::Issued:
        // The new number is recorded before printing, and printing is optional: an empty `print`
        // is skipped.
        report.issued.push_back(xb::alltrim(done.number));
        if (print) print(done.number);
        break;
      case StoredResult::Refused:
        report.refused.push_back(row.number);
        break;
      case StoredResult::Gone:
        report.gone.push_back(row.number);
        break;
      case StoredResult::Failed:
        // Returns at once, so the rows after this one are not attempted and appear in no list.
        report.failed = row.number;
        return report;
    }
  }
  return report;
}

std::string batch_summary(const BatchReport& report) {
  std::string text;
  const auto line = [&](const std::string& s) { text += (text.empty() ? "" : "\r") + s; };
  // Issued numbers are mentioned only after a failure. Refusals 7 and 9 alone give "Cheques no
  // emitidos: 7, 9".
  if (!report.failed.empty()) {
    line("La emisión se detuvo en el cheque " + xb::alltrim(report.failed) + ".");
    line(report.issued.empty() ? "No se emitió ningún cheque."
                               : "Cheques emitidos: " + joined(report.issued));
  }
  if (!report.refused.empty()) line("Cheques no emitidos: " + joined(report.refused));
  if (!report.gone.empty()) line("Cheques ya emitidos o borrados en otra estación: " + joined(report.gone));
  return text;
}

}  // namespace cheques
