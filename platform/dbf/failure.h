#pragma once
// How the engine reports a failure: an xb::Error of subsystem "DBFCDX" naming the file.
// Private to the engine.

#include <string>

#include "platform/xbase/error.h"

namespace dbf {

// Throws the engine's error; description says what is wrong, file which file.
[[noreturn]] void fail(int gen_code, std::string operation, std::string file,
                       std::string description, int os_code = 0);

// Throws EG_CORRUPTION for a damaged file.
[[noreturn]] void corrupt(std::string file, std::string description);

}  // namespace dbf
