/*
 * Carries out the engine's file access, byte-range locks, folder listing, clock and process calls
 * through the Win32 API. A File owns one handle, with INVALID_HANDLE_VALUE meaning closed; its
 * openers drop the handle they had, then return 0 or the GetLastError code. Reads and writes first
 * move the handle's file pointer and then loop until the transfer is complete or stops, while
 * locks carry their own offset and leave the pointer alone. The counters and observers are global
 * to the program, so they cover the work of all File objects together.
 */
#include "platform/win32/windows.h"

#include <cstring>
#include <utility>

#include "platform/dbf/coding.h"
#include "platform/dbf/os.h"

namespace dbf::os {

namespace {

WriteObserver g_write_observer = nullptr;
WriteObserver g_flush_observer = nullptr;
// Nothing calls it: sync_folder has nothing to push on Windows.
WriteObserver g_folder_sync_observer = nullptr;
LockObserver g_lock_observer = nullptr;
CallCounts g_calls;

// Reached from write_at once a whole transfer is done, not per WriteFile call, and from truncate
// whatever its result.
void wrote() {
  if (g_write_observer) g_write_observer();
}

HANDLE as_handle(void* h) { return static_cast<HANDLE>(h); }

// Positioned reads and writes move the file pointer first: an OVERLAPPED offset costs a
// round trip to the server under Wine, the pointer does not. Handles are not shared between
// threads, so the pointer is ours.
bool seek_to(HANDLE h, std::uint64_t offset) {
  LARGE_INTEGER li;
  li.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(h, li, nullptr, FILE_BEGIN) != 0;
}

// Splits a 64-bit offset into the two halves the lock calls take: 0x100000005 gives Offset 5 and
// OffsetHigh 1. The rest stays zero, so no event is attached.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

}  // namespace

File::~File() { close(); }

// The source must give up the handle, or both destructors would close it.
File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the handle and then keep the dead value.
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = INVALID_HANDLE_VALUE;
  }
  return *this;
}

int File::open(const std::string& path, bool writable, bool exclusive) {
  close();
  DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
  // Share mode 0 makes the open fail while anyone else has the file open, and refuses later opens
  // until this handle closes. The shared mode leaves out delete sharing, so the file cannot be
  // deleted or renamed meanwhile.
  DWORD share = exclusive ? 0 : (FILE_SHARE_READ | FILE_SHARE_WRITE);
  HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  handle_ = h;
  return 0;
}

int File::create(const std::string& path) {
  close();
  // CREATE_ALWAYS empties an existing file, but with share mode 0 the call fails first if another
  // handle is open on it.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  handle_ = h;
  return 0;
}

int File::create_new(const std::string& path) { return open_journal(path, CREATE_NEW); }

int File::open_shared(const std::string& path) { return open_journal(path, OPEN_EXISTING); }

// Shared body of create_new, which fails when the name is taken, and open_shared, which fails when
// it is absent. Delete sharing lets the file be renamed or removed while handles on it, and the
// locks taken through them, are still held.
int File::open_journal(const std::string& path, unsigned long disposition) {
  close();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  handle_ = h;
  return 0;
}

void File::close() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(as_handle(handle_));
  handle_ = INVALID_HANDLE_VALUE;
}

bool File::is_open() const { return handle_ != INVALID_HANDLE_VALUE; }


// Returns the bytes actually read. End of file and a read error both end the loop, so a caller
// sees either as a short count. The seek counts as a read too: a plain 4-byte read adds 2.
std::size_t File::read_at(std::uint64_t offset, void* buffer, std::size_t n) const {
  std::size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  ++g_calls.reads;
  if (!seek_to(as_handle(handle_), offset)) return 0;
  while (done < n) {
    DWORD got = 0;
    ++g_calls.reads;
    if (!ReadFile(as_handle(handle_), out + done, static_cast<DWORD>(n - done), &got, nullptr) ||
        got == 0)
      break;
    done += got;
  }
  return done;
}

// On a short read value is left as it was.
bool File::read_le32(std::uint64_t offset, std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (read_at(offset, bytes, 4) != 4) return false;
  value = coding::get_le32(bytes);
  return true;
}

// False may leave the first part of the data in the file, and the observer is then not told.
bool File::write_at(std::uint64_t offset, const void* data, std::size_t n) {
  std::size_t done = 0;
  const auto* in = static_cast<const char*>(data);
  ++g_calls.writes;
  if (!seek_to(as_handle(handle_), offset)) return false;
  while (done < n) {
    DWORD put = 0;
    ++g_calls.writes;
    if (!WriteFile(as_handle(handle_), in + done, static_cast<DWORD>(n - done), &put, nullptr) ||
        put == 0)
      return false;
    done += put;
  }
  wrote();
  return true;
}

// A failed query also gives 0, the same as an empty file.
std::uint64_t File::size() const {
  LARGE_INTEGER li;
  ++g_calls.other;
  if (!GetFileSizeEx(as_handle(handle_), &li)) return 0;
  return static_cast<std::uint64_t>(li.QuadPart);
}

bool File::truncate(std::uint64_t size) {
  LARGE_INTEGER li;
  li.QuadPart = static_cast<LONGLONG>(size);
  // One count for moving the pointer, one for setting the end there. The pointer stays at the new
  // end, which read_at and write_at do not mind since they seek first.
  g_calls.writes += 2;
  bool ok = SetFilePointerEx(as_handle(handle_), li, nullptr, FILE_BEGIN) &&
            SetEndOfFile(as_handle(handle_));
  wrote();
  return ok;
}

bool File::flush() {
  // Runs before the flush, so the observer sees the moment when the written data is not yet forced
  // to disk.
  if (g_flush_observer) g_flush_observer();
  ++g_calls.other;
  return FlushFileBuffers(as_handle(handle_)) != 0;
}

bool File::lock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
  OVERLAPPED ov = at(offset);
  ++g_calls.locks;
  // A range held by another handle gives false at once instead of blocking; any waiting is the
  // caller's.
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (!LockFileEx(as_handle(handle_), flags, 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                  static_cast<DWORD>(length >> 32), &ov))
    return false;
  if (g_lock_observer) g_lock_observer(offset, length);
  return true;
}

// Windows releases only a range that matches a locked one exactly: part of a range, or two
// neighbours in one call, cannot be unlocked.
bool File::unlock(std::uint64_t offset, std::uint64_t length) {
  OVERLAPPED ov = at(offset);
  ++g_calls.locks;
  return UnlockFileEx(as_handle(handle_), 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                      static_cast<DWORD>(length >> 32), &ov) != 0;
}

std::string resolve(const std::string& path) { return path; }

std::string identity(const std::string& path) {
  char buffer[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  // On success n leaves out the terminator; when the buffer is too small it is the size needed, so
  // the upper test catches that and the path is used as given.
  std::string full = (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : path;
  for (char& c : full)
    if (c == '/') c = '\\';
  // Upper case and backslashes make spellings of one path compare equal: with C:\W current,
  // "data/a.dbf" becomes "C:\W\DATA\A.DBF".
  if (!full.empty()) CharUpperBuffA(full.data(), static_cast<DWORD>(full.size()));
  return full;
}

// Without a stamp, a caller has no ground for reusing an earlier look at the folder.
bool folder_stamp(const std::string&, FolderStamp&) { return false; }
bool stamp_settled(const FolderStamp&) { return false; }

std::vector<std::string> list_files(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  std::string pattern = folder;
  // An empty folder stays without a separator, so the pattern searches the current directory.
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += "*" + suffix;
  WIN32_FIND_DATAA found;
  g_calls.other += 3;
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    // The pattern also matches names whose short form ends so ("A.JNLX" as "A~1.JNL").
    const std::size_t n = std::strlen(found.cFileName);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && n >= suffix.size() &&
        _stricmp(found.cFileName + n - suffix.size(), suffix.c_str()) == 0)
      names.emplace_back(found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

std::uint32_t process_id() { return GetCurrentProcessId(); }

// Mixes clock, performance counter and process id at different shifts, so that programs asking in
// the same clock step are unlikely to get equal values.
std::uint64_t unique_value() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  std::uint64_t v = (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return v ^ (std::uint64_t(counter.QuadPart) << 17) ^ (std::uint64_t(GetCurrentProcessId()) << 40);
}

// Like the other setters, hands back the previous observer so that a caller can restore it; null
// turns the calls off.
WriteObserver set_write_observer(WriteObserver observer) {
  return std::exchange(g_write_observer, observer);
}
WriteObserver set_flush_observer(WriteObserver observer) {
  return std::exchange(g_flush_observer, observer);
}
WriteObserver set_folder_sync_observer(WriteObserver observer) {
  return std::exchange(g_folder_sync_observer, observer);
}
LockObserver set_lock_observer(LockObserver observer) { return std::exchange(g_lock_observer, observer); }

const CallCounts& call_counts() { return g_calls; }

// Ends the process without running destructors or exit handlers; ExitProcess is reached only if
// the first call returns.
void terminate_now(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));
}

bool exists(const std::string& path) {
  ++g_calls.other;
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool remove_file(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

// An existing target is replaced. Copying is not allowed for, so a move to another volume fails.
bool rename_file(const std::string& source, const std::string& target) {
  return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool sync_folder(const std::string&) { return true; }

std::uint64_t tick_ms() { return GetTickCount64(); }

void sleep_ms(int ms) { Sleep(static_cast<DWORD>(ms)); }

std::string error_text(int code) {
  char buffer[512];
  // Inserts are ignored because no arguments are passed for placeholders in a message. System
  // messages end in a line break, which the loop trims; a code without text gives, say, "error
  // 12345".
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ')) --n;
  return n ? std::string(buffer, n) : "error " + std::to_string(code);
}

}  // namespace dbf::os
