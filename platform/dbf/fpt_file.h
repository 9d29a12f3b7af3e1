#pragma once
// The FPT memo file: a header with the next free block and the block size, then memo blocks
// (type, length, text), all numbers high byte first. Private to the engine: the rest of the
// program uses workarea.h.

#include <cstdint>
#include <string>

#include "platform/dbf/os.h"

namespace dbf {

class FptFile {
 public:
  // Opens and checks the header; throws EG_OPEN or EG_CORRUPTION.
  void open(const std::string& path, bool writable, bool exclusive);
  // Writes a new empty memo file with the given block size; throws EG_CREATE.
  static void create(const std::string& path, std::uint32_t block_size = 64);
  void close();
  bool is_open() const { return file_.is_open(); }
  const std::string& path() const { return path_; }
  std::uint32_t block_size() const { return block_size_; }

  // The text of the memo in block (0: empty); a block that holds no memo (one another engine
  // freed) reads empty; throws EG_CORRUPTION for a block out of range.
  std::string read(std::uint32_t block) const;
  // Stores text, in place when it fits the old memo's blocks, else at the end; the block to
  // keep in the record (0 for an empty text).
  std::uint32_t write(std::uint32_t old_block, const std::string& text);
  bool flush() { return file_.flush(); }
  // Empties the file (zap).
  void reset();

 private:
  std::uint32_t blocks_for(std::size_t length) const;

  os::File file_;
  std::string path_;
  std::uint32_t block_size_ = 64;
};

}  // namespace dbf
