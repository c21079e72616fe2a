#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string_view>

namespace kelmar {

namespace {

HostEntry EntryOf(const struct stat& info) {
  HostEntry entry;
  if (S_ISREG(info.st_mode)) {
    entry.type = EntryType::kRegular;
  } else if (S_ISDIR(info.st_mode)) {
    entry.type = EntryType::kDirectory;
  } else if (S_ISLNK(info.st_mode)) {
    entry.type = EntryType::kLink;
  }
  entry.owner = static_cast<std::uint32_t>(info.st_uid);
  entry.device = static_cast<std::uint64_t>(info.st_dev);
  entry.inode = static_cast<std::uint64_t>(info.st_ino);
  entry.ownerWritable = (info.st_mode & S_IWUSR) != 0;
  entry.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                   static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return entry;
}

// The failure errno names. A call that failed without setting it (a write that put nothing
// and said nothing) still failed: it is said as an I/O error.
HostStatus Failure(int error) {
  return HostStatus::Failed(static_cast<std::uint32_t>(error != 0 ? error : EIO));
}

// No such entry: nothing by that name, a component that is not a directory, or a link
// that leads nowhere (dangling or looping). Anything else means the name could not be
// looked at (no permission, an I/O error), which is not the same as its absence.
LookupResult Absence(int error) {
  if (error == ENOENT || error == ENOTDIR || error == ELOOP) return {Lookup::kAbsent, {}};
  return {Lookup::kFailed, Failure(error)};
}

// The kernel's signal mask: one bit for each of the 64 signals, signal n at bit n - 1.
using SignalMask = std::uint64_t;

// Changes the mask through the system call itself. glibc's sigprocmask silently leaves out
// the two real-time signals it reserves for itself (32 and 33), whose default action ends
// the process: one of them between the writes would leave a half-updated listing. The
// program starts no threads, so nothing of glibc's needs them meanwhile.
bool SetSignalMask(int how, SignalMask mask, SignalMask* before) {
  return ::syscall(SYS_rt_sigprocmask, how, &mask, before, sizeof(SignalMask)) == 0;
}

// A mapped stretch of a listing, registered so that the bus-error handler can tell a
// page of it from a fault of the program itself. A run maps one window at a time; the
// other slots are spare. Lock-free atomics, as a signal handler may read only those.
struct MappedRange {
  std::atomic<std::uintptr_t> start{0};  // 0: the slot is free
  std::atomic<std::size_t> size{0};
  std::atomic<bool> cutShort{false};
};
MappedRange mappedRanges[4];
std::size_t pageSize = 0;

// A page of a mapped file that is past the file's end (another program cut it short) or
// that the device cannot read raises SIGBUS at the first touch. Such a page is replaced,
// right where it is, by a page of zeros, and the range marked; the load that faulted then
// runs again and reads zeros. This is sound where a long jump out of the scan would not
// be: the signal is synchronous, so it interrupts nothing but that load, no frame is left
// without its destructors, and the one call made here, mmap over the page, is a single
// system call that takes no lock of the C library. The scan reads on through zeros, which
// are neither white space nor the end of text, and the mark makes what it found a disk
// error. A bus error anywhere else is the program's own: the default action is restored,
// and the load faults again and ends the process as it always would.
void OnBusError(int, siginfo_t* info, void*) {
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (MappedRange& range : mappedRanges) {
    std::uintptr_t start = range.start.load();
    if (start == 0 || address < start || address - start >= range.size.load()) continue;
    void* page = static_cast<char*>(info->si_addr) - address % pageSize;
    if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      range.cutShort.store(true);
      return;
    }
    break;
  }
  ::signal(SIGBUS, SIG_DFL);
}

// Installs the bus-error handler, once; false when it cannot be, and nothing is mapped.
bool CatchBusErrors() {
  static const bool caught = [] {
    long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0) return false;
    pageSize = static_cast<std::size_t>(page);
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  return caught;
}

class PosixMapping : public HostMapping {
 public:
  // No range: the mapping of nothing, at the end of the file.
  PosixMapping(void* base, std::size_t length, std::size_t skip, std::size_t size,
               MappedRange* range)
      : HostMapping(static_cast<const char*>(base) + skip, size),
        base_(base),
        length_(length),
        range_(range) {
    if (!range_) return;
    range_->cutShort.store(false);
    range_->size.store(length);
    range_->start.store(reinterpret_cast<std::uintptr_t>(base));
  }
  ~PosixMapping() override {
    if (!range_) return;
    range_->start.store(0);
    ::munmap(base_, length_);
  }
  bool CutShort() const override { return range_ && range_->cutShort.load(); }

 private:
  void* base_;
  std::size_t length_;
  MappedRange* range_;
};

class PosixFile : public HostFile {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
    struct stat info {};
    if (::fstat(fd_, &info) == 0) {
      device_ = info.st_dev;
      inode_ = info.st_ino;
    }
  }
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
    ReleaseSignals();
  }

  ReadResult Read(std::uint64_t offset, char* data, std::size_t size) override {
    for (;;) {
      ssize_t got = ::pread(fd_, data, size, static_cast<off_t>(offset));
      if (got >= 0) return {static_cast<std::size_t>(got), {}};
      if (errno != EINTR) return {0, Failure(errno)};
    }
  }

  // A file with holes is read instead: a page of a hole touched through a mapping needs a
  // page of the file system's own (tmpfs gives one), which a full one cannot give, and the
  // touch raises SIGBUS where a read would simply give zeros.
  //
  // Only on 64-bit systems. A 32-bit one reads: its recovery from SIGBUS could only be tried
  // under an emulator, qemu-arm, which reports the faulting address a page off, and an
  // untried recovery is no safeguard.
  std::unique_ptr<HostMapping> Map(std::uint64_t offset, std::size_t most) override {
    if constexpr (sizeof(void*) < 8) return nullptr;
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_blocks) * 512 <
            static_cast<std::uint64_t>(info.st_size) ||
        !CatchBusErrors()) {
      return nullptr;
    }
    auto end = static_cast<std::uint64_t>(info.st_size);
    static char nothing = 0;
    if (offset >= end || most == 0) {
      return std::make_unique<PosixMapping>(&nothing, 0, 0, 0, nullptr);
    }
    MappedRange* free = nullptr;
    for (MappedRange& range : mappedRanges) {
      if (range.start.load() == 0) free = &range;
    }
    if (!free) return nullptr;
    std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(most, end - offset));
    std::size_t skip = static_cast<std::size_t>(offset % pageSize);
    std::size_t length = skip + size;
    void* base =
        ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(offset - skip));
    if (base == MAP_FAILED) return nullptr;
    return std::make_unique<PosixMapping>(base, length, skip, size, free);
  }

  HostStatus Write(std::uint64_t offset, const char* data, std::size_t size) override {
    while (size > 0) {
      errno = 0;
      ssize_t put = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return Failure(errno);
      data += put;
      size -= static_cast<std::size_t>(put);
      offset += static_cast<std::uint64_t>(put);
    }
    return {};
  }

  // fdatasync: the listing's bytes change in place and its length never does, so the data
  // and what is needed to reach it are all that must be on the disk, and the modification
  // time may follow later. Measured here (ext4, 3 writes of 12 bytes in place, thousands of
  // paired rounds) it is the cheaper of the two by a few microseconds of about 0.2 ms.
  HostStatus Sync() override { return ::fdatasync(fd_) == 0 ? HostStatus() : Failure(errno); }

  HostStatus Close() override {
    int fd = fd_;
    fd_ = -1;
    // After close() fails the descriptor is gone all the same; it must not be retried.
    HostStatus closed = ::close(fd) == 0 ? HostStatus() : Failure(errno);
    ReleaseSignals();
    return closed;
  }

  HostEntry Status() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return HostEntry{};
    return EntryOf(info);
  }

  std::optional<std::uint64_t> Size() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || info.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
  }

  // An open-file-description lock: it belongs to this open file, not to the process, and
  // conflicts with the whole-file fcntl locks (and other such locks) of other programs.
  bool Lock(int waitMilliseconds) override {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (int waited = 0;; waited += kLockPollMilliseconds) {
      if (::fcntl(fd_, F_OFD_SETLK, &whole) == 0) return true;
      // A file system without locks (some network ones) gives nothing to wait for.
      if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return true;
      if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
      if (waited >= waitMilliseconds) return false;
      struct timespec pause {
        0, kLockPollMilliseconds * 1000000L
      };
      ::nanosleep(&pause, nullptr);
    }
  }

  bool StillAtPath() override {
    struct stat info {};
    return ::stat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
  }

  void HoldSignalsUntilClose() override {
    if (holding_) return;
    // Every signal but the faults of the program itself (a bad address, a failed
    // assertion), which must still end it at once and which the kernel would not let wait.
    SignalMask held = ~SignalMask{0};
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
      held &= ~(SignalMask{1} << (fault - 1));
    }
    holding_ = SetSignalMask(SIG_BLOCK, held, &before_);
  }

 private:
  // A signal that came meanwhile takes effect here, after the close.
  void ReleaseSignals() {
    if (!holding_) return;
    holding_ = false;
    SetSignalMask(SIG_SETMASK, before_, nullptr);
  }

  static constexpr int kLockPollMilliseconds = 20;

  int fd_;
  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool holding_ = false;
  SignalMask before_ = 0;
};

// Every byte to the stream, as many writes as that takes; false when one fails.
bool WriteFully(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t put = ::write(fd, data, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    left -= static_cast<std::size_t>(put);
  }
  return true;
}

// A standard stream that was closed (kelmar >&-) gets a read-only descriptor in its place:
// writes to it still fail, as they must, and no file the run opens, the listing above all,
// can take its number and receive the messages.
void HoldClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int held = ::open("/dev/null", O_RDONLY);
    if (held < 0) held = ::open("/", O_RDONLY | O_DIRECTORY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

std::string_view lastWords;

[[noreturn]] void EndWithLastWords() noexcept {
  WriteFully(STDOUT_FILENO, lastWords);
  ::_exit(1);
}

}  // namespace

void PrepareProcess(std::string_view words) {
  lastWords = words;
  std::set_terminate(EndWithLastWords);
  HoldClosedStandardStreams();
  // The write then fails, and the run says so with the disk-error line.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

bool PosixHost::WriteOutput(std::string_view bytes) { return WriteFully(STDOUT_FILENO, bytes); }

bool PosixHost::WriteError(std::string_view bytes) { return WriteFully(STDERR_FILENO, bytes); }

bool PosixHost::OutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

// The variables name the terminal's character set the way setlocale would pick them, but
// reading them costs nothing, where setlocale loads the locale's tables from disk (a tenth
// of a millisecond and a dozen system calls) for a run that needs no other locale work.
bool PosixHost::OutputTakesUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name && *name) break;
  }
  if (!name) return false;
  const char* codeset = std::strchr(name, '.');
  if (!codeset) return false;
  std::string set;
  for (const char* c = codeset + 1; *c && *c != '@'; ++c) {
    if (*c != '-') set += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  return set == "utf8";
}

std::optional<std::string> PosixHost::GetVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<LocalTime> PosixHost::ReadLocalClock() {
  std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return std::nullopt;
  struct tm local {};
  if (!::localtime_r(&now, &local)) return std::nullopt;
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                   local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string PosixHost::AppendLine(const std::string& path, std::string_view line) {
  // Mode 0644 less the umask, as any log file a program makes.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return DescribeError(static_cast<std::uint32_t>(errno));
  std::string reason;
  ssize_t put = ::write(fd, line.data(), line.size());
  if (put < 0) {
    reason = DescribeError(static_cast<std::uint32_t>(errno));
  } else if (static_cast<std::size_t>(put) != line.size()) {
    reason = "only part of the line was written";
  }
  if (::close(fd) != 0 && reason.empty()) reason = DescribeError(static_cast<std::uint32_t>(errno));
  return reason;
}

std::string PosixHost::FullPath(const std::string& path) {
  char* full = ::realpath(path.c_str(), nullptr);
  if (!full) return path;
  std::string result(full);
  std::free(full);
  return result;
}

long PosixHost::ProcessId() { return static_cast<long>(::getpid()); }

LookupResult PosixHost::ListDirectory(const std::string& path, const NameVisitor& visit) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return Absence(errno);
  LookupResult result{Lookup::kFound, {}};
  std::string name;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (!entry) {
      // readdir says "the end" and "an error" both with NULL; only errno tells them apart.
      if (errno != 0) result = {Lookup::kFailed, Failure(errno)};
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    name.assign(entry->d_name);
    if (!visit(name)) break;
  }
  ::closedir(dir);
  return result;
}

LookupResult PosixHost::Stat(const std::string& path, HostEntry& entry) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Absence(errno);
  entry = EntryOf(info);
  return {Lookup::kFound, {}};
}

LookupResult PosixHost::StatLink(const std::string& path, HostEntry& entry) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return Absence(errno);
  entry = EntryOf(info);
  return {Lookup::kFound, {}};
}

std::string PosixHost::DescribeError(std::uint32_t error) {
  return std::strerror(static_cast<int>(error));
}

OpenResult PosixHost::OpenReadWrite(const std::string& path) {
  // Opening a device or a FIFO is an act of its own (a modem line hangs up, a tape
  // rewinds, a writer waiting on a FIFO goes ahead), so the name is first looked at
  // through a handle that opens nothing, and only a regular file is opened. That very
  // handle is then reopened through /proc, so that a name swapped in between cannot be
  // what gets opened. Where /proc is missing the name is opened again; O_NONBLOCK and
  // O_NOCTTY then keep a FIFO or terminal swapped in from blocking the run or becoming its
  // terminal, and the caller refuses anything that is not regular.
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int handle = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (handle < 0) return {nullptr, Failure(errno)};
  struct stat info {};
  if (::fstat(handle, &info) != 0) {
    OpenResult failed{nullptr, Failure(errno)};
    ::close(handle);
    return failed;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(handle);
    return {nullptr, {}};
  }
  char reopen[32];
  std::snprintf(reopen, sizeof reopen, "/proc/self/fd/%d", handle);
  int fd = ::open(reopen, kFlags);
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), kFlags);
  HostStatus opened = fd < 0 ? Failure(errno) : HostStatus();
  ::close(handle);
  if (fd < 0) return {nullptr, opened};
  return {std::make_unique<PosixFile>(fd, path), {}};
}

}  // namespace kelmar
