#pragma once
// "BLOQUEAD.!" in the program folder: the user administration's lock of the system, a text of
// "0"/"1" flags. Character 1 forces supervisors out too; characters 2 to 16 lock module groups,
// and a file whose characters 2 onwards are all "0" locks every module.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The lock file's first 50 characters; none when the file does not exist.
std::optional<std::string> read_lock_file();

// Whether the lock file's text locks the module `module_code` ("CHK").
bool locks_module(std::string_view flags, std::string_view module_code);

}  // namespace shell
