#include "platform/dbf/fpt_file.h"

#include <algorithm>
#include <vector>

#include "platform/dbf/coding.h"
#include "platform/dbf/failure.h"

namespace dbf {

using namespace coding;

namespace {

constexpr std::uint32_t kHeaderSize = 512;
// The kinds of block that hold a memo (the first four bytes of its header): a picture, a text.
constexpr std::uint32_t kPictureBlock = 0;
constexpr std::uint32_t kTextBlock = 1;

bool holds_memo(const std::uint8_t* block_header) {
  const std::uint32_t kind = get_be32(block_header);
  return kind == kPictureBlock || kind == kTextBlock;
}

// Serialises allocations between processes: the first byte of the file, one byte, as the other
// FoxPro-family engines lock it. Windows locks forbid other handles to read what they cover, so
// the engine never reads that byte.
class AllocationLock {
 public:
  AllocationLock(os::File& f, const std::string& path) : f_(f) {
    for (int i = 0; !f_.lock(0, 1); ++i) {
      if (i > 3000) fail(xb::EG_LOCK, "MEMOWRITE", path, "Memo file stays locked");
      os::sleep_ms(2);
    }
  }
  ~AllocationLock() { f_.unlock(0, 1); }

 private:
  os::File& f_;
};

}  // namespace

void FptFile::open(const std::string& path, bool writable, bool exclusive) {
  path_ = path;
  if (int err = file_.open(path, writable, exclusive))
    fail(xb::EG_OPEN, "DBUSEAREA", path, "Cannot open memo file (" + os::error_text(err) + ")", err);
  // The block size only: the next free block may be under another allocator's lock.
  std::uint8_t head[2];
  if (file_.read_at(6, head, 2) != 2) {
    file_.close();
    corrupt(path, "memo header too short");
  }
  block_size_ = get_be16(head);
  if (block_size_ == 0 || block_size_ > 16384) {
    file_.close();
    corrupt(path, "invalid memo block size");
  }
}

void FptFile::create(const std::string& path, std::uint32_t block_size) {
  std::vector<std::uint8_t> head(kHeaderSize, 0);
  std::uint32_t first = (kHeaderSize + block_size - 1) / block_size;
  put_be32(head.data(), first);
  put_be16(head.data() + 6, unsigned(block_size));
  os::File out;
  if (int err = out.create(path))
    fail(xb::EG_CREATE, "DBCREATE", path, "Cannot create memo file (" + os::error_text(err) + ")", err);
  if (!out.write_at(0, head.data(), head.size())) fail(xb::EG_WRITE, "DBCREATE", path, "Write error");
}

void FptFile::close() { file_.close(); }

std::uint32_t FptFile::blocks_for(std::size_t length) const {
  return std::uint32_t((length + 8 + block_size_ - 1) / block_size_);
}

std::string FptFile::read(std::uint32_t block) const {
  if (block == 0) return {};
  std::uint64_t at = std::uint64_t(block) * block_size_;
  std::uint64_t size = file_.size();
  std::uint8_t head[8];
  if (at < kHeaderSize || at + 8 > size || file_.read_at(at, head, 8) != 8)
    corrupt(path_, "memo block " + std::to_string(block) + " out of range");
  // A block of another kind is no memo: another engine freed it (and may hand it out again),
  // and reads it as an empty memo, as it is read here.
  if (!holds_memo(head)) return {};
  std::uint32_t length = get_be32(head + 4);
  if (length > size - at - 8) corrupt(path_, "memo block " + std::to_string(block) + " too long");
  std::string text(length, '\0');
  if (length && file_.read_at(at + 8, text.data(), length) != length)
    corrupt(path_, "memo block " + std::to_string(block) + " truncated");
  return text;
}

std::uint32_t FptFile::write(std::uint32_t old_block, const std::string& text) {
  if (text.empty()) return 0;
  std::vector<std::uint8_t> data(8 + text.size());
  put_be32(data.data(), kTextBlock);
  put_be32(data.data() + 4, std::uint32_t(text.size()));
  std::copy(text.begin(), text.end(), data.begin() + 8);
  if (old_block) {
    std::uint64_t at = std::uint64_t(old_block) * block_size_;
    std::uint8_t head[8];
    // In place only over a memo: a freed block belongs to the engine that freed it.
    if (at >= kHeaderSize && file_.read_at(at, head, 8) == 8 && holds_memo(head)) {
      std::uint32_t old_length = get_be32(head + 4);
      if (at + 8 + std::uint64_t(old_length) <= file_.size() &&
          blocks_for(text.size()) <= blocks_for(old_length)) {
        if (!file_.write_at(at, data.data(), data.size()))
          fail(xb::EG_WRITE, "MEMOWRITE", path_, "Write error");
        return old_block;
      }
    }
  }
  AllocationLock lock(file_, path_);
  // The new memo goes at the end of the file, after the header. The next free block of the
  // header is written for the other engines but not followed: where it points elsewhere it is
  // damage (followed, it once grew the file by gigabytes).
  std::uint64_t first = (kHeaderSize + block_size_ - 1) / block_size_;
  std::uint64_t next = std::max(first, (file_.size() + block_size_ - 1) / block_size_);
  std::uint64_t used = blocks_for(text.size());
  if (next + used > 0xFFFFFFFFULL)
    fail(xb::EG_LIMIT, "MEMOWRITE", path_, "Memo file too large");
  data.resize(std::size_t(used * block_size_), 0);
  if (!file_.write_at(next * block_size_, data.data(), data.size()))
    fail(xb::EG_WRITE, "MEMOWRITE", path_, "Write error");
  std::uint8_t head[4];
  put_be32(head, std::uint32_t(next + used));
  if (!file_.write_at(0, head, 4)) fail(xb::EG_WRITE, "MEMOWRITE", path_, "Write error");
  return std::uint32_t(next);
}

void FptFile::reset() {
  std::uint8_t head[4];
  std::uint32_t first = (kHeaderSize + block_size_ - 1) / block_size_;
  put_be32(head, first);
  if (!file_.write_at(0, head, 4) || !file_.truncate(kHeaderSize))
    fail(xb::EG_WRITE, "DBZAP", path_, "Write error");
}

}  // namespace dbf
