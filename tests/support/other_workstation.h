// Another workstation's one attempt on a shared table, made by the table engine's second
// process (dbf_worker, built beside the test program: a test folder that uses this depends on it).
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// Whether another process locks record `recno` of the table file `dbf` at the first attempt
// (it lets go again at once).
bool locks_elsewhere(const std::string& dbf, std::uint32_t recno);

}  // namespace testsupport
