/*
 * Copies a file in blocks while replacing texts, writing into a temporary file that is moved over
 * the target at the end. Each block joins the bytes carried over from the last one; the part that
 * no later byte can affect is substituted and written, and the rest is carried on. Every early
 * return leaves the temporary file uncommitted, so its destructor deletes it.
 */
#include "core/data/text_files.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/win32/windows.h"
#include "platform/xbase/text.h"

namespace data {
namespace {

// A new file in the target's folder that becomes the target on commit; removed unless committed.
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& target) : target_(target) {
    const std::size_t slash = target.find_last_of("\\/");
    // Staying in the target's own folder keeps the final move on one volume; the move flags do not
    // allow a copy across volumes.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    char name[MAX_PATH];
    // With 0 as the number, Windows picks an unused name and creates the empty file, so there is
    // something to delete from here on. An empty path_ marks failure.
    if (GetTempFileNameA(folder.c_str(), "CPY", 0, name) != 0) path_ = name;
  }
  ~ReplacementFile() {
    if (!path_.empty() && !committed_) DeleteFileA(path_.c_str());
  }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  const std::string& path() const { return path_; }
  // Puts the written file in the target's place; false when the target could not be replaced.
  bool commit() {
    committed_ = MoveFileExA(path_.c_str(), target_.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    return committed_;
  }

 private:
  std::string target_;
  std::string path_;
  bool committed_ = false;
};

}  // namespace

CopyResult copy_substituting(const std::string& source, const std::string& target,
                             const std::vector<std::pair<std::string, std::string>>& substitutions,
                             std::size_t block_size) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return CopyResult::SourceNotOpenable;
  ReplacementFile replacement(target);
  if (replacement.path().empty()) return CopyResult::TargetNotCreatable;
  {
    // The inner scope destroys this stream before the replacement, so the file is closed before it
    // is moved or deleted.
    std::ofstream out(replacement.path(), std::ios::binary | std::ios::trunc);
    if (!out) return CopyResult::TargetNotCreatable;
    // Starting at 1 keeps longest - 1 from wrapping below zero when there is nothing to replace.
    std::size_t longest = 1;
    for (const auto& s : substitutions) longest = std::max(longest, s.first.size());
    auto substitute = [&](std::string text) {
      for (const auto& [from, to] : substitutions) {
        if (!from.empty()) text = xb::strtran(text, from, to);
      }
      return text;
    };
    std::string carry;
    std::vector<char> block(block_size);
    for (;;) {
      in.read(block.data(), std::streamsize(block.size()));
      const std::size_t n = std::size_t(in.gcount());
      carry.append(block.data(), n);
      // A short read means the end or a read error; both leave the loop with the remainder still
      // in carry.
      if (n < block.size()) break;
      // Hold back the tail where a text to replace may begin, and any such text that runs
      // into it.
      std::size_t cut = carry.size() > longest - 1 ? carry.size() - (longest - 1) : 0;
      // With a 5-byte text and 500 bytes in carry, cut starts at 496. A match at 494 would end at
      // 499, so cut moves back to 494. The scan then repeats, since the new cut may split another
      // text.
      for (bool moved = true; moved;) {
        moved = false;
        for (const auto& s : substitutions) {
          const std::size_t from = cut > s.first.size() ? cut - s.first.size() + 1 : 0;
          const std::size_t at = s.first.empty() ? std::string::npos : carry.find(s.first, from);
          if (at != std::string::npos && at < cut && at + s.first.size() > cut) {
            cut = at;
            moved = true;
          }
        }
      }
      out << substitute(carry.substr(0, cut));
      carry.erase(0, cut);
    }
    // A read error also ends the loop, so it is told apart from the end of file before the copy
    // can be committed.
    if (in.bad()) return CopyResult::SourceNotOpenable;
    out << substitute(carry);
    // Closing flushes the buffered bytes, so a full disk may show only now; the stream is tested
    // afterwards for that reason.
    out.close();
    if (!out) return CopyResult::TargetNotCreatable;
  }
  // The source may be the target itself, and an open handle on it could block the replacement.
  in.close();
  return replacement.commit() ? CopyResult::Done : CopyResult::TargetNotCreatable;
}

}  // namespace data

int CLEAN_TXT_FILE(const std::string& source, const std::string& target, const std::string& text) {
  constexpr std::size_t kBlock = 500;
  return int(data::copy_substituting(source, target, {{text, ""}}, kBlock));
}
