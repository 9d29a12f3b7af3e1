#pragma once
// The steps of each master's code change and deletion, for RUN_RECODE (recode.h): which tables
// hold the code, by which order they are scanned and which field is rewritten. Each is callable
// without a window.

#include <string>
#include <vector>

#include "app/masters/recode.h"

namespace masters {

// A currency code in the twelve tables of the suite that hold it (both sides of the pairs and
// rate rows included). Bank accounts, bank-book movements and journal lines keep the old code.
std::vector<RecodeStep> currency_recode(const std::string& company, const std::string& old_code,
                                        const std::string& new_code);

// A bank code in its accounts and in every document family of the bank: cheques and pending
// cheques, bank-book movements and pending ones, reconciliations (each with its lines, analysis
// lines and the flow and budget lines), and the deposit concepts. Recurring cheques and
// automatic-movement templates keep the old code.
std::vector<RecodeStep> bank_recode(const std::string& company, const std::string& old_bank,
                                    const std::string& new_bank);
// An account code within its bank, in the same families (the account row is the caller's).
std::vector<RecodeStep> account_recode(const std::string& company, const std::string& bank,
                                       const std::string& old_account, const std::string& new_account);
// A bank deleted: its accounts, the bank row and every document of the bank with all its lines.
std::vector<RecodeStep> bank_delete(const std::string& company, const std::string& bank);
// An account deleted: the account row and every document of the account with all its lines.
std::vector<RecodeStep> account_delete(const std::string& company, const std::string& bank,
                                       const std::string& account);

// A bank-book concept code in the deposit concepts (issue and void concepts); nothing else.
std::vector<RecodeStep> concept_recode(const std::string& company, const std::string& old_code,
                                       const std::string& new_code);
// A typist code in the issued and pending cheques.
std::vector<RecodeStep> typist_recode(const std::string& company, const std::string& old_code,
                                      const std::string& new_code);
// A cash-flow code in the journal details of payables, bank book and cheques.
std::vector<RecodeStep> flow_recode(const std::string& company, const std::string& old_code,
                                    const std::string& new_code);

}  // namespace masters
