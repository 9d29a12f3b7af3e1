#pragma once
// Text files copied with substitutions. The target is written as a new file beside it and takes
// the old one's place only once it is complete, so that a failed copy leaves the old target
// (which may be the source itself) as it was.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace data {

// Results of the copies, as their callers test them.
enum class CopyResult { Done = 0, TargetNotCreatable = 1, SourceNotOpenable = 3 };

// Copies source to target replacing each {from, to} in order, reading blocks of at least
// `block` bytes; a text split between two blocks is still replaced.
CopyResult copy_substituting(const std::string& source, const std::string& target,
                             const std::vector<std::pair<std::string, std::string>>& substitutions,
                             std::size_t block);

}  // namespace data

// Copies the file removing every occurrence of the text. 0 done, 1 target not creatable,
// 3 source not openable.
int CLEAN_TXT_FILE(const std::string& source, const std::string& target, const std::string& text);
