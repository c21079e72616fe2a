#include "host/posix_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string_view>
#include <vector>

namespace kelmar {

namespace {

// Few entry points into the C library: a file's status always through fstatat, and an
// open always with a mode given, through open for a name from the working directory (the
// call libfiu, which the tests fail calls through, wraps) and through openat for a name in
// a directory held open. The loader binds every name the program calls as each run
// starts, whether the run calls it or not, and stat, fstat and the checked opens that
// _FORTIFY_SOURCE picks where no mode is given were four names more (46 names more cost a
// run of the durable floor 2.4 % in a measurement of their own).
int StatusAt(int directory, const char* path, struct stat& info, int flags = 0) {
  return ::fstatat(directory, path, &info, flags);
}
int StatusOf(int fd, struct stat& info) { return ::fstatat(fd, "", &info, AT_EMPTY_PATH); }
int OpenAt(int directory, const char* path, int flags, mode_t mode = 0) {
  return directory == AT_FDCWD ? ::open(path, flags, mode) : ::openat(directory, path, flags, mode);
}

HostEntry EntryOf(const struct stat& info) {
  HostEntry entry;
  if (S_ISREG(info.st_mode)) {
    entry.type = EntryType::kRegular;
  } else if (S_ISDIR(info.st_mode)) {
    entry.type = EntryType::kDirectory;
  }
  entry.device = static_cast<std::uint64_t>(info.st_dev);
  entry.inode = static_cast<std::uint64_t>(info.st_ino);
  entry.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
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
HostStatus Absence(int error) {
  if (error == ENOENT || error == ENOTDIR || error == ELOOP) {
    return HostStatus::Answer(HostStatus::Kind::kAbsent);
  }
  return Failure(error);
}

// The same for a look at a name whose links are followed: links that never reach a file
// are no missing file, and the caller may want to say so.
HostStatus LookFailure(int error) {
  if (error == ELOOP) return HostStatus::Answer(HostStatus::Kind::kLinkLoop);
  return Absence(error);
}

// A descriptor that is closed once, when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// The kernel's signal mask: one bit for each of the 64 signals, signal n at bit n - 1.
using SignalMask = std::uint64_t;

// Changes the mask through the system call itself. glibc's sigprocmask silently leaves out
// the two real-time signals it reserves for itself (32 and 33), whose default action ends
// the process: one of them between the writes would leave a half-updated listing. The
// program starts no threads, so nothing of glibc's needs them meanwhile.
bool SetSignalMask(int how, SignalMask mask, SignalMask* before) {
  return ::syscall(SYS_rt_sigprocmask, how, &mask, before, sizeof(SignalMask)) == 0;
}

// What call gives, made again for as long as a signal cuts it short (-1 with EINTR), as a
// call cut short did nothing that a second one would repeat.
template <class Call>
auto UntilNotInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Every byte through put, as many calls as that takes: put(data, size) writes some of them
// and says how many, or -1 with errno set. A call a signal cut short is made again; one
// that writes nothing is a failure, never a loop.
template <class Put>
HostStatus PutEveryByte(const char* data, std::size_t size, Put put) {
  while (size > 0) {
    ssize_t wrote = UntilNotInterrupted([&] {
      errno = 0;
      return put(data, size);
    });
    if (wrote <= 0) return Failure(errno);
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return {};
}

// Every byte to the descriptor, as many writes as that takes.
HostStatus WriteFully(int fd, std::string_view bytes) {
  return PutEveryByte(bytes.data(), bytes.size(),
                      [fd](const char* data, std::size_t size) { return ::write(fd, data, size); });
}

class PosixFile : public HostFile {
 public:
  // opened: the descriptor's status, taken as it was opened, which names the file that
  // StillAtPath expects to find at the path.
  PosixFile(int fd, std::string path, const struct stat& opened)
      : fd_(fd), path_(std::move(path)), opened_(EntryOf(opened)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
    ReleaseSignals();
  }

  HostResult<std::size_t> Read(std::uint64_t offset, char* data, std::size_t size) override {
    ssize_t got =
        UntilNotInterrupted([&] { return ::pread(fd_, data, size, static_cast<off_t>(offset)); });
    if (got < 0) return Failure(errno);
    return static_cast<std::size_t>(got);
  }

  HostStatus Write(std::uint64_t offset, const char* data, std::size_t size) override {
    return PutEveryByte(data, size, [&](const char* rest, std::size_t left) {
      ssize_t wrote = ::pwrite(fd_, rest, left, static_cast<off_t>(offset));
      if (wrote > 0) offset += static_cast<std::uint64_t>(wrote);
      return wrote;
    });
  }

  // fdatasync: the listing's bytes change in place and its length never does, so the data
  // and what is needed to reach it are all that must be on the disk, and the modification
  // time may follow later. Measured here (ext4, 3 writes of 12 bytes in place, thousands of
  // paired rounds) it is the cheaper of the two by a few microseconds of about 0.2 ms.
  // A sync a signal cut short has not failed: it is made again, as a write is.
  HostStatus Sync() override {
    return UntilNotInterrupted([this] { return ::fdatasync(fd_); }) == 0 ? HostStatus()
                                                                         : Failure(errno);
  }

  HostStatus Close() override {
    int fd = fd_;
    fd_ = -1;
    // After close() fails the descriptor is gone all the same; it must not be retried.
    HostStatus closed = ::close(fd) == 0 ? HostStatus() : Failure(errno);
    ReleaseSignals();
    return closed;
  }

  HostResult<HostEntry> Status() override {
    struct stat info {};
    if (StatusOf(fd_, info) != 0) return Failure(errno);
    return EntryOf(info);
  }

  HostResult<HostEntry> StatusAsOpened() override { return opened_; }

  HostResult<std::uint64_t> Size() override {
    struct stat info {};
    if (StatusOf(fd_, info) != 0) return Failure(errno);
    if (info.st_size < 0) return Failure(EOVERFLOW);
    return static_cast<std::uint64_t>(info.st_size);
  }

  // An open-file-description lock: it belongs to this open file, not to the process, and
  // conflicts with the whole-file fcntl locks (and other such locks) of other programs.
  HostStatus TryLock() override {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (UntilNotInterrupted([&] { return ::fcntl(fd_, F_OFD_SETLK, &whole); }) == 0) return {};
    // A file system without locks (some network ones) gives nothing to wait for.
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return {};
    if (errno == EAGAIN || errno == EACCES) return HostStatus::Answer(HostStatus::Kind::kBusy);
    return Failure(errno);
  }

  HostStatus StillAtPath() override {
    struct stat info {};
    if (StatusAt(AT_FDCWD, path_.c_str(), info) != 0) {
      HostStatus looked = Absence(errno);
      return looked.absent() ? HostStatus::Answer(HostStatus::Kind::kMoved) : looked;
    }
    if (EntryOf(info).id() != opened_.id()) {
      return HostStatus::Answer(HostStatus::Kind::kMoved);
    }
    return {};
  }

  HostStatus HoldInterruptionsUntilClose() override {
    if (holding_) return {};
    // Every signal but the faults of the program itself (a bad address, a failed
    // assertion), which must still end it at once and which the kernel would not let wait.
    SignalMask held = ~SignalMask{0};
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
      held &= ~(SignalMask{1} << (fault - 1));
    }
    if (!SetSignalMask(SIG_BLOCK, held, &before_)) return Failure(errno);
    holding_ = true;
    return {};
  }

 private:
  // A signal that came meanwhile takes effect here, after the close.
  void ReleaseSignals() {
    if (!holding_) return;
    holding_ = false;
    SetSignalMask(SIG_SETMASK, before_, nullptr);
  }

  int fd_;
  std::string path_;
  HostEntry opened_;  // the fstat of the open, or the walk's look that it was checked against
  bool holding_ = false;
  SignalMask before_ = 0;
};

// A chain no longer than the kernel's own limit of links followed in one lookup.
constexpr int kMostLinks = 40;

// Where a walk through the links of a name ended: a handle that opens nothing on the
// object itself, the directory it was found in and its name there.
struct WalkEnd {
  Descriptor object;
  Descriptor directory;
  std::string name;
  struct stat info {};
};

// The next component of a '/'-separated path, removed from its front.
std::string TakeComponent(std::string& rest) {
  std::size_t start = rest.find_first_not_of('/');
  if (start == std::string::npos) {
    rest.clear();
    return "";
  }
  std::size_t end = rest.find('/', start);
  std::string component = rest.substr(start, end == std::string::npos ? end : end - start);
  rest.erase(0, end == std::string::npos ? rest.size() : end);
  return component;
}

// Walks to what the path names, one component at a time, every component opened with
// O_PATH | O_NOFOLLOW relative to the handle of the directory before it. A symbolic link
// met on the way is read through its own handle (readlinkat with an empty name), and its
// owner from that same handle, so what is checked is what is followed: a name swapped
// between two steps only leads the walk to an object it then checks, never past a check.
// The directory part of the path as given is the operator's and is followed as usual; the
// rule applies to the name itself and to everything its links lead through.
HostStatus WalkLinks(const std::string& path, WalkEnd& end, std::vector<std::uint32_t>& owners) {
  std::size_t cut = path.rfind('/');
  std::string directory = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  std::string rest = cut == std::string::npos ? path : path.substr(cut + 1);
  Descriptor at(OpenAt(AT_FDCWD, directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at.get() < 0) return Absence(errno);
  int links = 0;
  for (;;) {
    std::string component = TakeComponent(rest);
    if (component.empty()) {
      // The path ends in a directory ("sub/" or "."): that directory is the object.
      component = ".";
    }
    Descriptor next(OpenAt(at.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return Absence(errno);
    struct stat info {};
    if (StatusOf(next.get(), info) != 0) return Failure(errno);
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMostLinks) return LookFailure(ELOOP);
      owners.push_back(static_cast<std::uint32_t>(info.st_uid));
      std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
      ssize_t length = ::readlinkat(next.get(), "", target.data(), target.size() - 1);
      if (length < 0) return Failure(errno);
      std::string leadsTo(target.data(), static_cast<std::size_t>(length));
      if (leadsTo.empty()) return Absence(ENOENT);
      if (leadsTo.front() == '/') {
        at = Descriptor(OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (at.get() < 0) return Failure(errno);
      }
      if (rest.find_first_not_of('/') != std::string::npos) leadsTo.append("/").append(rest);
      rest = std::move(leadsTo);
      continue;
    }
    if (rest.find_first_not_of('/') == std::string::npos) {
      end.object = std::move(next);
      end.directory = std::move(at);
      end.name = std::move(component);
      end.info = info;
      return {};
    }
    at = std::move(next);
  }
}

// Walks to the regular file the path names under the owner rule for links: every link on
// the way is owned by root or by the file's owner (kUntrustedLink otherwise), the rule
// Linux applies to links in sticky world-writable directories. Anything but a regular
// file is kNotRegular, found without opening it.
HostStatus WalkToTrustedFile(const std::string& path, WalkEnd& end) {
  std::vector<std::uint32_t> linkOwners;
  if (HostStatus walked = WalkLinks(path, end, linkOwners); !walked.ok()) return walked;
  if (!S_ISREG(end.info.st_mode)) return HostStatus::Answer(HostStatus::Kind::kNotRegular);
  for (std::uint32_t owner : linkOwners) {
    if (owner != 0 && owner != end.info.st_uid) {
      return HostStatus::Answer(HostStatus::Kind::kUntrustedLink);
    }
  }
  return {};
}

// Opens the very object a walk ended at, with flags: its handle is reopened through /proc,
// so that nothing swapped in since can be what gets opened. Where /proc is missing the name
// is opened again from the walk's directory handle without following a link, and must be
// the file the walk found (kMoved otherwise).
HostResult<Descriptor> ReopenWalked(const WalkEnd& end, int flags) {
  std::string reopen = "/proc/self/fd/" + std::to_string(end.object.get());
  Descriptor fd(OpenAt(AT_FDCWD, reopen.c_str(), flags));
  if (fd.get() < 0 && errno == ENOENT) {
    fd = Descriptor(OpenAt(end.directory.get(), end.name.c_str(), flags | O_NOFOLLOW));
    // The name is a link now, where the walk found the file: it changed meanwhile.
    if (fd.get() < 0 && errno == ELOOP) return HostStatus::Answer(HostStatus::Kind::kMoved);
  }
  if (fd.get() < 0) return Failure(errno);
  struct stat opened {};
  if (StatusOf(fd.get(), opened) != 0) return Failure(errno);
  if (opened.st_dev != end.info.st_dev || opened.st_ino != end.info.st_ino) {
    return HostStatus::Answer(HostStatus::Kind::kMoved);
  }
  return fd;
}

}  // namespace

// Every standard stream that was closed (kelmar >&-) gets a read-only descriptor in its
// place: writes to it still fail, as they must, and no file the run opens, the listing
// above all, can take its number and receive the messages.
namespace {

void HoldClosedStandardStreams() {
  // One poll that waits for nothing tells all three: a closed descriptor answers POLLNVAL.
  struct pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (::poll(streams, 3, 0) < 0) {
    for (struct pollfd& stream : streams) {
      if (::fcntl(stream.fd, F_GETFD) == -1 && errno == EBADF) stream.revents = POLLNVAL;
    }
  }
  for (const struct pollfd& stream : streams) {
    int fd = stream.fd;
    if ((stream.revents & POLLNVAL) == 0) continue;
    int held = OpenAt(AT_FDCWD, "/dev/null", O_RDONLY);
    if (held < 0) held = OpenAt(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

const LastWords* lastWords = nullptr;

[[noreturn]] void EndWithLastWords() noexcept {
  if (lastWords) {
    (void)WriteFully(STDOUT_FILENO, lastWords->output);
    (void)WriteFully(STDERR_FILENO, lastWords->error);
  }
  ::_exit(1);
}

}  // namespace

void PrepareProcess(const LastWords& words) {
  lastWords = &words;
  std::set_terminate(EndWithLastWords);
  HoldClosedStandardStreams();
  // The write then fails, and the run says so with the disk-error line.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

HostStatus PosixHost::WriteOutput(std::string_view bytes) {
  return WriteFully(STDOUT_FILENO, bytes);
}

HostStatus PosixHost::WriteError(std::string_view bytes) {
  return WriteFully(STDERR_FILENO, bytes);
}

bool PosixHost::OutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

// The variables name the terminal's character set the way setlocale would pick them, but
// reading them costs nothing, where setlocale loads the locale's tables from disk (a tenth
// of a millisecond and a dozen system calls) for a run that needs no other locale work.
// Nothing is allocated: the answer chooses the last words, before memory may be short.
bool PosixHost::OutputTakesUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name && *name) break;
  }
  if (!name) return false;
  std::size_t point = std::string_view(name).find('.');
  if (point == std::string_view::npos) return false;
  const char* codeset = name + point;
  const char* wanted = "utf8";
  for (const char* c = codeset + 1; *c && *c != '@'; ++c) {
    if (*c == '-') continue;
    char lower = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
    if (*wanted == '\0' || lower != *wanted) return false;
    ++wanted;
  }
  return *wanted == '\0';
}

HostResult<std::string> PosixHost::GetVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return HostStatus::Answer(HostStatus::Kind::kAbsent);
  return std::string(value);
}

HostResult<LocalTime> PosixHost::ReadLocalClock() {
  std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return Failure(errno);
  struct tm local {};
  if (!::localtime_r(&now, &local)) return Failure(errno != 0 ? errno : EOVERFLOW);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                   local.tm_hour,        local.tm_min,     local.tm_sec};
}

void PosixHost::Pause(int milliseconds) {
  struct timespec pause {
    milliseconds / 1000, (milliseconds % 1000) * 1000000L
  };
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

namespace {

// Opens the file to append to as the listing is opened, for appending only, so that a log
// the runner may write but not read (mode 0220, the runner in its group) takes the line as
// the shell's >> gives it: the name is walked to through handles that open nothing, under
// the listing's owner rule for links, so that no FIFO (which would wait for a reader),
// device or terminal is ever opened and no other user's link leads a root run's line into
// someone else's file. A name that is not there is made, as a regular file and never
// through a link left dangling. end is where the walk ended, for a look at the last byte.
HostResult<Descriptor> OpenLogFile(const std::string& path, WalkEnd& end) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  HostStatus walked = WalkToTrustedFile(path, end);
  if (walked.absent()) {
    // Mode 0644 less the umask, as any log file a program makes.
    Descriptor made(OpenAt(AT_FDCWD, path.c_str(), kFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0644));
    if (made.get() >= 0) return made;
    if (errno != EEXIST) return Failure(errno);
    walked = WalkToTrustedFile(path, end);  // made meanwhile, or a link left dangling
    if (walked.absent()) return Failure(ENOENT);
  }
  if (!walked.ok()) return walked;
  return ReopenWalked(end, kFlags);
}

// Whether the file's last byte ends a line. The log is opened for appending only, so the
// byte is read through an open of its own, which a log the runner cannot read refuses:
// then the line is added as it is.
bool EndsInLineEnd(const WalkEnd& end, off_t size) {
  if (size <= 0 || end.object.get() < 0) return true;
  HostResult<Descriptor> reader = ReopenWalked(end, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (!reader.ok()) return true;
  char last = '\n';
  int fd = reader->get();
  return UntilNotInterrupted([&] { return ::pread(fd, &last, 1, size - 1); }) != 1 || last == '\n';
}

}  // namespace

HostStatus PosixHost::AppendLine(const std::string& path, std::string_view line,
                                 std::span<const FileId> excluded) {
  WalkEnd end;
  HostResult<Descriptor> opened = OpenLogFile(path, end);
  if (!opened.ok()) return opened.status();
  int fd = opened->get();
  struct stat info {};
  if (StatusOf(fd, info) != 0) return Failure(errno);
  if (!S_ISREG(info.st_mode)) return HostStatus::Answer(HostStatus::Kind::kNotRegular);
  if (std::ranges::find(excluded, EntryOf(info).id()) != excluded.end()) {
    return HostStatus::Answer(HostStatus::Kind::kExcluded);
  }
  // A line an earlier run left unfinished (a full disk, a size limit) is ended first, so
  // this one starts at a line's beginning.
  if (!EndsInLineEnd(end, info.st_size)) (void)WriteFully(fd, "\n");
  // One write for the whole line, so that lines of runs at once never mix; one a signal
  // cut short wrote nothing, and is made again.
  ssize_t put = UntilNotInterrupted([&] {
    errno = 0;
    return ::write(fd, line.data(), line.size());
  });
  HostStatus written;
  if (put < 0) {
    written = Failure(errno);
  } else if (static_cast<std::size_t>(put) != line.size()) {
    // Whatever stopped the line (the file-size limit, a full disk) is the reason; the line
    // end, if it still goes in, ends what did.
    written = Failure(errno != 0 ? errno : ENOSPC);
    if (put > 0 && line.back() == '\n') (void)WriteFully(fd, "\n");
  }
  int fdToClose = opened->Release();
  if (::close(fdToClose) != 0 && written.ok()) written = Failure(errno);
  return written;
}

HostResult<std::string> PosixHost::FullPath(const std::string& path) {
  char* full = ::realpath(path.c_str(), nullptr);
  if (!full) return Failure(errno);
  std::string result(full);
  std::free(full);
  return result;
}

long PosixHost::ProcessId() { return static_cast<long>(::getpid()); }

HostStatus PosixHost::ListDirectory(const std::string& path, const NameVisitor& visit) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return Absence(errno);
  HostStatus result;
  std::string name;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (!entry) {
      // readdir says "the end" and "an error" both with NULL; only errno tells them apart.
      if (errno != 0) result = Failure(errno);
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    name.assign(entry->d_name);
    if (!visit(name)) break;
  }
  ::closedir(dir);
  return result;
}

HostResult<HostEntry> PosixHost::Stat(const std::string& path) {
  struct stat info {};
  if (StatusAt(AT_FDCWD, path.c_str(), info) != 0) return LookFailure(errno);
  return EntryOf(info);
}

std::string PosixHost::DescribeError(std::uint32_t error) {
  return std::strerror(static_cast<int>(error));
}

namespace {

// Opens, in three calls, a regular file whose name holds no link where the owner rule looks:
// the name is looked at without following a link, opened only if that look found a regular
// file, and the open follows no link in the last component either. The directory part is
// the operator's and is followed as usual, as the walk follows it, so no link lies where the
// rule applies. What the open gave is checked by fstat: a name swapped for anything else
// between the look and the open is refused as a change (kMoved), as after a walk. An ok
// status with no descriptor means a link was met (or the look could not tell): the walk
// decides then. info gets the opened file's status.
HostStatus OpenWithoutLinks(const std::string& path, int flags, Descriptor& fd, struct stat& info) {
  std::size_t cut = path.rfind('/');
  std::string_view last = std::string_view(path).substr(cut == std::string::npos ? 0 : cut + 1);
  if (last.empty() || last == "." || last == "..") return {};  // a directory's own name
  if (StatusAt(AT_FDCWD, path.c_str(), info, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (S_ISLNK(info.st_mode)) return {};
  if (!S_ISREG(info.st_mode)) return HostStatus::Answer(HostStatus::Kind::kNotRegular);
  Descriptor opened(OpenAt(AT_FDCWD, path.c_str(), flags | O_NOFOLLOW));
  if (opened.get() < 0) {
    // Replaced meanwhile by a link, or gone: the walk says what is there now.
    if (errno == ELOOP || errno == ENOENT || errno == ENOTDIR) return {};
    return Failure(errno);
  }
  if (StatusOf(opened.get(), info) != 0) return Failure(errno);
  if (!S_ISREG(info.st_mode)) return HostStatus::Answer(HostStatus::Kind::kMoved);
  fd = std::move(opened);
  return {};
}

}  // namespace

HostResult<std::unique_ptr<HostFile>> PosixHost::OpenReadWrite(const std::string& path) {
  // Opening a device or a FIFO is an act of its own (a modem line hangs up, a tape
  // rewinds, a writer waiting on a FIFO goes ahead), so only what was found to be a regular
  // file is opened. A name that leads through a link is walked to through handles that open
  // nothing, and the file opened through that very handle.
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  Descriptor fd;
  struct stat opened {};
  if (HostStatus direct = OpenWithoutLinks(path, kFlags, fd, opened); !direct.ok()) {
    return direct;
  }
  if (fd.get() < 0) {
    WalkEnd end;
    if (HostStatus walked = WalkToTrustedFile(path, end); !walked.ok()) return walked;
    HostResult<Descriptor> reopened = ReopenWalked(end, kFlags);
    if (!reopened.ok()) return reopened.status();
    fd = std::move(reopened.value());
    opened = end.info;  // ReopenWalked found it to be this very file
  }
  return std::unique_ptr<HostFile>(std::make_unique<PosixFile>(fd.Release(), path, opened));
}

HostStatus PosixHost::CheckLinks(const std::string& path) {
  WalkEnd end;
  HostStatus walked = WalkToTrustedFile(path, end);
  return walked.kind() == HostStatus::Kind::kUntrustedLink ? walked : HostStatus();
}

}  // namespace kelmar
