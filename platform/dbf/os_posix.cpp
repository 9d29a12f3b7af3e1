#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/statfs.h>
#include <sys/syscall.h>
#endif
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dbf/coding.h"
#include "platform/dbf/os.h"

namespace dbf::os {

namespace {

// Byte that stands for the open itself: shared opens hold it shared, an exclusive open holds it
// exclusively, so that an exclusive open refuses others as the Windows share modes do. It lies
// outside every range of the lock scheme.
constexpr off_t kOpenByte = 0x7FFFFFFF;

WriteObserver g_write_observer = nullptr;
WriteObserver g_flush_observer = nullptr;
WriteObserver g_folder_sync_observer = nullptr;
LockObserver g_lock_observer = nullptr;
CallCounts g_calls;

void wrote() {
  if (g_write_observer) g_write_observer();
}

bool set_lock(int fd, short type, std::uint64_t offset, std::uint64_t length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for open-file-description locks
  while (++g_calls.locks, fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// open(2) without the update of the access time where the system allows it. The engine reads its
// files thousands of times a second and nothing looks at when they were last read; each read
// would otherwise look at the access time (and now and then write it). Only the file's owner may
// ask for it: anyone else opens the file as before.
int open_without_access_time(const char* name, int flags, mode_t mode = 0) {
  int fd = ::open(name, flags | O_NOATIME, mode);
  if (fd < 0 && errno == EPERM) fd = ::open(name, flags, mode);
  return fd;
}

#ifdef __linux__
// Whether a file system is one of this computer's own, by the magic number statfs gives: one
// whose files' times are kept to the nanosecond and whose mapped pages are the pages read and
// written (a network file system's client may keep either apart).
bool local_file_system(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x9123683EUL:  // Btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // F2FS
      return true;
    default:
      return false;
  }
}

// A read of a mapped page faults (SIGBUS) when another program has cut the file shorter than the
// page's start. The read of a mapped number marks itself here, and the handler returns it to its
// start to read with read_at instead; any other fault goes to the handler there was before.
thread_local sigjmp_buf* t_mapped_read = nullptr;
struct sigaction g_bus_before;

void on_bus_error(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* back = t_mapped_read) {
    t_mapped_read = nullptr;
    siglongjmp(*back, 1);
  }
  if (g_bus_before.sa_flags & SA_SIGINFO) {
    g_bus_before.sa_sigaction(signal, info, context);
  } else if (g_bus_before.sa_handler != SIG_DFL && g_bus_before.sa_handler != SIG_IGN) {
    g_bus_before.sa_handler(signal);
  } else {
    // As if there had been no handler: a fault ends the program (ignoring it would fault again).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGBUS, &fallback, nullptr);
    raise(SIGBUS);
  }
}

bool catch_bus_errors() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    // NODEFER: the jump back out of the handler leaves the signal unblocked without the cost of
    // saving the signal mask at every read.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ++g_calls.other;
    return sigaction(SIGBUS, &action, &g_bus_before) == 0;
  }();
  return installed;
}

// The number at p, in a mapped page; false when the read faulted.
[[gnu::noinline]] bool read_mapped(const std::uint32_t* p, std::uint32_t& value) {
  sigjmp_buf back;
  if (sigsetjmp(back, 0) != 0) return false;
  t_mapped_read = &back;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Acquire: what is read after the number (pages, records) is read after it.
  std::uint32_t v = __atomic_load_n(p, __ATOMIC_ACQUIRE);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_mapped_read = nullptr;
  value = std::endian::native == std::endian::little ? v : __builtin_bswap32(v);
  return true;
}

#endif

constexpr std::size_t kMappedHead = 4096;

}  // namespace

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      head_(std::exchange(other.head_, nullptr)),
      head_tried_(std::exchange(other.head_tried_, false)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    head_ = std::exchange(other.head_, nullptr);
    head_tried_ = std::exchange(other.head_tried_, false);
  }
  return *this;
}

int File::open(const std::string& path, bool writable, bool exclusive) {
  close();
  // Exclusive locks need a descriptor open for writing (Windows locks need no write access), so
  // a read-only use asks for it too and falls back when the file itself is read-only; the
  // engine never writes through a read-only use.
  std::string name = resolve(path);
  ++g_calls.other;
  int fd = open_without_access_time(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && !writable && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = exclusive ? -1 : open_without_access_time(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  if (!set_lock(fd, exclusive ? F_WRLCK : F_RDLCK, kOpenByte, 1)) {
    ::close(fd);
    return EACCES;
  }
  fd_ = fd;
  return 0;
}

int File::create(const std::string& path) {
  close();
  int fd = open_without_access_time(resolve(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  if (!set_lock(fd, F_WRLCK, kOpenByte, 1)) {
    ::close(fd);
    return EACCES;
  }
  if (ftruncate(fd, 0) != 0) {
    int e = errno;
    ::close(fd);
    return e;
  }
  fd_ = fd;
  return 0;
}

int File::create_new(const std::string& path) {
  close();
  int fd = open_without_access_time(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  if (!set_lock(fd, F_RDLCK, kOpenByte, 1)) {
    ::close(fd);
    return EACCES;
  }
  fd_ = fd;
  return 0;
}

int File::open_shared(const std::string& path) { return open(path, true, false); }

void File::close() {
  if (head_) {
    ++g_calls.other;
    munmap(const_cast<void*>(head_), kMappedHead);
  }
  head_ = nullptr;
  head_tried_ = false;
  if (fd_ >= 0) {
    ++g_calls.other;
    ::close(fd_);
  }
  fd_ = -1;
}

bool File::is_open() const { return fd_ >= 0; }

std::size_t File::read_at(std::uint64_t offset, void* buffer, std::size_t n) const {
  std::size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < n) {
    ++g_calls.reads;
    ssize_t got = pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool File::read_le32(std::uint64_t offset, std::uint32_t& value) {
#ifdef __linux__
  if (!head_tried_ && fd_ >= 0) {
    head_tried_ = true;
    struct statfs fs;
    ++g_calls.other;
    if (fstatfs(fd_, &fs) == 0 && local_file_system(fs) && catch_bus_errors()) {
      ++g_calls.other;
      void* page = mmap(nullptr, kMappedHead, PROT_READ, MAP_SHARED, fd_, 0);
      if (page != MAP_FAILED) head_ = page;
    }
  }
  if (head_ && offset % 4 == 0 && offset + 4 <= kMappedHead &&
      read_mapped(static_cast<const std::uint32_t*>(head_) + offset / 4, value) && value != 0)
    return true;
#endif
  std::uint8_t bytes[4];
  if (read_at(offset, bytes, 4) != 4) return false;
  value = coding::get_le32(bytes);
  return true;
}

bool File::write_at(std::uint64_t offset, const void* data, std::size_t n) {
  std::size_t done = 0;
  const auto* in = static_cast<const char*>(data);
  while (done < n) {
    ++g_calls.writes;
    ssize_t put = pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  wrote();
  return true;
}

std::uint64_t File::size() const {
  struct stat st;
  ++g_calls.other;
  if (fstat(fd_, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool File::truncate(std::uint64_t size) {
  ++g_calls.writes;
  bool ok = ftruncate(fd_, static_cast<off_t>(size)) == 0;
  wrote();
  return ok;
}

bool File::flush() {
  if (g_flush_observer) g_flush_observer();
  ++g_calls.other;
  return fdatasync(fd_) == 0;
}

bool File::lock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
  if (!set_lock(fd_, exclusive ? F_WRLCK : F_RDLCK, offset, length)) return false;
  if (g_lock_observer) g_lock_observer(offset, length);
  return true;
}

bool File::unlock(std::uint64_t offset, std::uint64_t length) {
  return set_lock(fd_, F_UNLCK, offset, length);
}

std::string resolve(const std::string& path) {
  struct stat st;
  ++g_calls.other;
  if (path.empty() || stat(path.c_str(), &st) == 0) return path;
  // Match every component without regard to case, as Windows does.
  std::string done = path[0] == '/' ? "/" : "";
  std::size_t pos = path[0] == '/' ? 1 : 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    std::string base = done.empty() ? "." : done;
    std::string candidate = done + part;
    if (stat(candidate.c_str(), &st) != 0) {
      if (DIR* dir = opendir(base.c_str())) {
        while (dirent* entry = readdir(dir)) {
          if (strcasecmp(entry->d_name, part.c_str()) == 0) {
            candidate = done + entry->d_name;
            break;
          }
        }
        closedir(dir);
      }
    }
    done = candidate;
    if (slash < path.size()) done += '/';
  }
  return done;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(resolve(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool remove_file(const std::string& path) { return ::unlink(resolve(path).c_str()) == 0; }

bool rename_file(const std::string& source, const std::string& target) {
  std::string to = resolve(target);
  return ::rename(resolve(source).c_str(), to.c_str()) == 0;
}

bool sync_folder(const std::string& folder) {
  int fd = ::open(resolve(folder.empty() ? "." : folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  ::close(fd);
  if (g_folder_sync_observer) g_folder_sync_observer();
  return ok;
}

std::uint64_t tick_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::string error_text(int code) { return std::strerror(code); }

std::string identity(const std::string& path) {
  std::string resolved = resolve(path);
  char buffer[PATH_MAX];
  if (realpath(resolved.c_str(), buffer)) return buffer;
  return resolved;
}

std::vector<std::string> list_files(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  g_calls.other += 3;
  const std::string named = folder.empty() ? "." : folder;
  // The folder as named; its spelling is looked for only when that is not found. Every lock that
  // is granted lists the folder (the commits' journals), so the listing goes without the checks
  // of the directory stream: one open, the reads of its entries, one close.
  int fd = ::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const std::string found = resolve(named);
    if (found != named) fd = ::open(found.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) return names;
  auto take = [&](const char* name) {
    std::size_t n = std::strlen(name);
    if (n >= suffix.size() && strcasecmp(name + n - suffix.size(), suffix.c_str()) == 0)
      names.emplace_back(name);
  };
#ifdef __linux__
  // The entries as the kernel hands them out (struct linux_dirent64).
  alignas(8) char buffer[16384];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      std::uint16_t length;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      take(buffer + at + 19);
      at += length;
    }
  }
  ::close(fd);
#else
  DIR* dir = fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (dirent* entry = readdir(dir)) take(entry->d_name);
  closedir(dir);
#endif
  return names;
}

namespace {

std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + std::int64_t(t.tv_nsec); }

// Whether the file system of a folder stamps its changes to the nanosecond on this computer:
// the local ones that do.
bool keeps_fine_times(const std::string& folder) {
#ifdef __linux__
  struct statfs fs;
  ++g_calls.other;
  return statfs(folder.c_str(), &fs) == 0 && local_file_system(fs);
#else
  (void)folder;
  return false;
#endif
}

}  // namespace

bool folder_stamp(const std::string& folder, FolderStamp& out) {
  // The answer for each file system, asked once.
  static std::vector<std::pair<std::uint64_t, bool>> fine_by_device;
  const std::string named = folder.empty() ? "." : folder;
  struct stat st;
  ++g_calls.other;
  if (stat(named.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const auto device = static_cast<std::uint64_t>(st.st_dev);
  auto known = std::find_if(fine_by_device.begin(), fine_by_device.end(),
                            [&](const auto& d) { return d.first == device; });
  if (known == fine_by_device.end()) {
    fine_by_device.emplace_back(device, keeps_fine_times(named));
    known = fine_by_device.end() - 1;
  }
  if (!known->second) return false;
  out.device = device;
  out.node = static_cast<std::uint64_t>(st.st_ino);
  out.modified_ns = nanoseconds(st.st_mtim);
  out.changed_ns = nanoseconds(st.st_ctim);
  return stamp_settled(out);
}

bool stamp_settled(const FolderStamp& stamp) {
  // The file system stamps a change with the time of the clock's last step (a few
  // milliseconds): a change older than a wide margin shares its times with none made now.
  constexpr std::int64_t kSettledNs = 100000000;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return stamp.node != 0 && nanoseconds(now) - std::max(stamp.modified_ns, stamp.changed_ns) > kSettledNs;
}

std::uint32_t process_id() { return static_cast<std::uint32_t>(getpid()); }

std::uint64_t unique_value() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<std::uint64_t>(ts.tv_sec) << 30) ^ static_cast<std::uint64_t>(ts.tv_nsec) ^
         (static_cast<std::uint64_t>(getpid()) << 44);
}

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

void terminate_now(int code) { _exit(code); }

}  // namespace dbf::os
