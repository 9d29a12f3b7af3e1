#pragma once
// "BLOQUEAD.!" in the program folder: the user administration's lock of the system, a text of
// "0"/"1" flags. Character 1 forces supervisors out too; characters 2 to 16 lock module groups,
// and a file whose characters 2 onwards are all "0" locks every module.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The lock file's first 50 characters; none when the file does not exist.
std::optional<std::string> read_lock_file();

// Whether the lock file's text locks the module `module_code` ("CHK").
bool locks_module(std::string_view flags, std::string_view module_code);

// The module groups of characters 2 to 16, in the order the administration's boxes show them.
inline constexpr std::size_t kLockGroups = 15;
using LockGroups = std::array<bool, kLockGroups>;

// The lock file's 16 characters: "1" when supervisors are forced out too, then one per group.
std::string lock_file_text(bool everybody, const LockGroups& groups);

// (Re)writes the lock file with `text`, whole or not at all: the previous file stays when the
// new one cannot be written. Whether it was written.
bool write_lock_file(const std::string& text);
// Removes the lock file; whether none is left.
bool remove_lock_file();

}  // namespace shell
