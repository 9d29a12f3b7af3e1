#pragma once
// The engine's only contact with the operating system: files with byte-range locks, file names,
// the clock. One side for Win32, one for POSIX.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dbf::os {

// An open file. Locks are per handle: two handles of one process conflict like two processes,
// and closing a handle drops only its own locks.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file; exclusive refuses every other open of it while this one lasts.
  // Returns 0 on success, else the system's error code.
  int open(const std::string& path, bool writable, bool exclusive);
  // Creates (or empties) a file for reading and writing, exclusively.
  int create(const std::string& path);
  // Creates a file that must not exist yet, which other programs may open with open_shared, read
  // and lock while this handle lasts, and which may be renamed and removed while open (the
  // commit journals).
  int create_new(const std::string& path);
  // Opens an existing file for reading, writing and locking beside other such handles, letting
  // others remove or rename it meanwhile.
  int open_shared(const std::string& path);
  void close();
  bool is_open() const;

  // Reads up to n bytes at offset; the count read (short at the end of the file).
  std::size_t read_at(std::uint64_t offset, void* buffer, std::size_t n) const;
  // The little-endian 32-bit number at offset, as read_at would read it; false when it is not all
  // in the file. On a local POSIX file system the file's first page stays mapped for it (made at
  // the first such read), which every write to the file reaches at once, this program's or
  // another's: a number there is read without a call to the system. Elsewhere, and for a zero
  // (which may be the file's end), it is read with read_at.
  bool read_le32(std::uint64_t offset, std::uint32_t& value);
  // Writes n bytes at offset; false when not all were written.
  bool write_at(std::uint64_t offset, const void* data, std::size_t n);
  std::uint64_t size() const;
  bool truncate(std::uint64_t size);
  // Pushes written data to the disk.
  bool flush();
  // Tries once to lock the range; never waits.
  bool lock(std::uint64_t offset, std::uint64_t length, bool exclusive = true);
  bool unlock(std::uint64_t offset, std::uint64_t length);

 private:
#ifdef _WIN32
  // Opens or creates a file that others may open, lock, rename and remove beside this handle.
  int open_journal(const std::string& path, unsigned long disposition);
  void* handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
#else
  int fd_ = -1;
  // The first page mapped for read_le32; head_tried_ once a mapping was made or refused.
  const void* head_ = nullptr;
  bool head_tried_ = false;
#endif
};

// The path of the existing file that matches path without regard to case (POSIX); the path
// unchanged when none does or on Windows, where names never depend on case.
std::string resolve(const std::string& path);
bool exists(const std::string& path);
// A name that is the same for every spelling of one file's path (absolute, one case on Windows).
std::string identity(const std::string& path);
bool remove_file(const std::string& path);
// Replaces target by source.
bool rename_file(const std::string& source, const std::string& target);
// Pushes the folder's entries (files created, renamed, removed) to the disk; nothing to do where
// the file system keeps them with the files' own data (Windows).
bool sync_folder(const std::string& folder);
// Milliseconds from a fixed point; only differences mean something.
std::uint64_t tick_ms();
void sleep_ms(int ms);
// The system's text for an error code.
std::string error_text(int code);

// Names (without folder) of the files in folder whose names end in suffix, any case.
std::vector<std::string> list_files(const std::string& folder, const std::string& suffix);
// When a folder's entries last changed, as its file system keeps it: two equal stamps of one
// folder mean that no file was created, renamed or removed in it between them.
struct FolderStamp {
  std::uint64_t device = 0, node = 0;
  std::int64_t modified_ns = 0, changed_ns = 0;
  bool operator==(const FolderStamp&) const = default;
};
// The folder's stamp (one call to the system); false when the stamp cannot tell: on a file
// system that does not keep its times to the nanosecond on this computer (a network or FAT
// folder), on Windows, whose folder times can come from a cache of the network client, and
// while the last change is so recent that a change made from now on could bear the same times
// (the clock the file system reads moves in steps): then out holds the stamp all the same.
bool folder_stamp(const std::string& folder, FolderStamp& out);
// Whether a stamp that was too recent to tell is old enough by now (no call to the system).
bool stamp_settled(const FolderStamp& stamp);
// The process's id and a value that differs between processes and runs (journal names).
std::uint32_t process_id();
std::uint64_t unique_value();

// Called after every write and truncation that reached a file. The tests of crash recovery end
// the process from it after the k-th write; nothing else sets it. Each setter returns the
// observer it replaced.
using WriteObserver = void (*)();
WriteObserver set_write_observer(WriteObserver observer);
// Called after every push of a file to the disk (the benchmark counts them).
WriteObserver set_flush_observer(WriteObserver observer);
// Called after every push of a folder's entries to the disk (POSIX; the tests of the journal's
// naming watch them, the benchmark counts them).
WriteObserver set_folder_sync_observer(WriteObserver observer);
// Called after every byte-range lock that was granted, with its range. The tests of the
// hot-journal rule stop a program there, the lock held, as the scheduler might; nothing else
// sets it.
using LockObserver = void (*)(std::uint64_t offset, std::uint64_t length);
LockObserver set_lock_observer(LockObserver observer);

// An observer that is set while the scope lives; the one before comes back after.
template <WriteObserver (*Set)(WriteObserver)>
class ObserverScope {
 public:
  explicit ObserverScope(WriteObserver observer) : previous_(Set(observer)) {}
  ~ObserverScope() { Set(previous_); }
  ObserverScope(const ObserverScope&) = delete;
  ObserverScope& operator=(const ObserverScope&) = delete;

 private:
  WriteObserver previous_;
};
using WriteObserverScope = ObserverScope<set_write_observer>;
using FlushObserverScope = ObserverScope<set_flush_observer>;
using FolderSyncObserverScope = ObserverScope<set_folder_sync_observer>;
// The calls the seam has made to the system so far, by kind: the benchmark reads them before and
// after a phase. A listing of a folder counts its opening, one read of its entries and its
// closing; a positioned read or write on Windows counts the move of the file pointer too.
struct CallCounts {
  std::uint64_t reads = 0;   // of file data
  std::uint64_t writes = 0;  // of file data, truncations
  std::uint64_t locks = 0;   // byte-range locks and unlocks, granted or not
  std::uint64_t other = 0;   // opens, closes, sizes, flushes, names, listings
  std::uint64_t total() const { return reads + writes + locks + other; }
};
const CallCounts& call_counts();

// Ends the process at once, as a crash would: no destructor, no flush of the program's buffers.
[[noreturn]] void terminate_now(int code);

}  // namespace dbf::os
