// The POSIX host's own calls on the listing: what it opens, the length it tells and the
// signals it holds.

#include "host/posix_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <exception>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/temp_dir.h"

// The moment between the host's walk to a name and its reopen of what it found, where
// /proc is missing: the reopen is the host's one openat that opens more than a path handle,
// and this program's own openat, which the host's calls reach in place of the C library's,
// calls reopening(name) first when a test has set it. Nothing of it is in the shipped
// program.
namespace kelmar::testing {
std::function<void(const char* name)> reopening;
}  // namespace kelmar::testing

namespace {

int OpenAt(int directory, const char* name, int flags, mode_t mode) {
  if ((flags & O_PATH) == 0 && kelmar::testing::reopening) kelmar::testing::reopening(name);
  return static_cast<int>(::syscall(SYS_openat, directory, name, flags | O_LARGEFILE, mode));
}

}  // namespace

// As the system's headers declare them, so that where they give the calls other names
// (64-bit offsets on a 32-bit system, _FORTIFY_SOURCE's checked open) these take them too.
extern "C" int openat(int directory, const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);
    va_end(rest);
  }
  return OpenAt(directory, name, flags, mode);
}
extern "C" int __openat_2(int directory, const char* name, int flags) {
  return OpenAt(directory, name, flags, 0);
}

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

// The file opened, or null when the host gave none.
std::unique_ptr<HostFile> Open(PosixHost& host, const fs::path& path) {
  HostResult<std::unique_ptr<HostFile>> opened = host.OpenReadWrite(path.string());
  return opened.ok() ? std::move(opened.value()) : nullptr;
}

// Whether a writer could open the FIFO now without waiting, which it can only while
// somebody holds it open for reading.
bool FifoHasAReader(const fs::path& fifo) {
  int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// Opening a device or a FIFO has effects of its own, so anything but a regular file is
// refused before it is opened, whatever name leads to it.
TEST(PosixHost, OpensNothingButARegularFile) {
  TempDir dir;
  PosixHost host;
  dir.Write("files.bbs", "NODEDIFF.A12\r\n");
  fs::create_symlink(dir / "files.bbs", dir / "link.bbs");
  ASSERT_EQ(::mkfifo((dir / "fifo.bbs").c_str(), 0644), 0);
  fs::create_symlink(dir / "fifo.bbs", dir / "fifolink.bbs");
  fs::create_symlink("/dev/null", dir / "device.bbs");
  fs::create_directory(dir / "dir.bbs");
  for (const char* refused : {"fifo.bbs", "fifolink.bbs", "device.bbs", "dir.bbs", "none.bbs"}) {
    std::unique_ptr<HostFile> file = Open(host, dir / refused);
    EXPECT_EQ(file, nullptr) << refused;
    EXPECT_FALSE(FifoHasAReader(dir / "fifo.bbs")) << refused;
  }
  std::unique_ptr<HostFile> file = Open(host, dir / "link.bbs");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Write(10, "31", 2).ok());
  EXPECT_TRUE(file->Close().ok());
  EXPECT_EQ(dir.Read("files.bbs"), "NODEDIFF.A31\r\n");
}

// The exit code of body, run in a child process that sees an empty /proc (a tmpfs mounted
// over it in a mount namespace of its own); 77 where no such namespace can be made.
int ExitCodeWithoutProc(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      ::_exit(77);
    }
    if (::access("/proc/self/fd", F_OK) == 0) ::_exit(78);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Without /proc the name is opened the plain way, and still only a regular file.
TEST(PosixHost, OpensTheListingWhereProcIsMissing) {
  TempDir dir;
  dir.Write("files.bbs", "NODEDIFF.A12\r\n");
  ASSERT_EQ(::mkfifo((dir / "fifo.bbs").c_str(), 0644), 0);
  int code = ExitCodeWithoutProc([&] {
    PosixHost host;
    if (Open(host, dir / "fifo.bbs")) return 2;
    std::unique_ptr<HostFile> file = Open(host, dir / "files.bbs");
    if (!file || !file->Write(10, "31", 2).ok() || !file->Close().ok()) return 3;
    return 0;
  });
  if (code == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dir.Read("files.bbs"), "NODEDIFF.A31\r\n");
}

// The exit code of opening a name again and again while another thread swaps files.bbs
// between a regular file and a FIFO as fast as it can: 0 when whatever the host gave was the
// regular file, a swap that fell between the look at the name (or the walk) and the open being
// refused as a change. opened is files.bbs itself or a link to it. (Once twenty opens have
// met a swap there, or after many tries, the run of tries ends.)
int OpenWhileSwapped(const fs::path& dir, const char* opened) {
  const fs::path name = dir / "files.bbs";
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const fs::path next = dir / "next";
    for (bool fifo = false; !stop; fifo = !fifo) {
      std::error_code ignored;  // a swap that fails is one swap fewer
      fs::create_hard_link(dir / (fifo ? "fifo" : "regular"), next, ignored);
      fs::rename(next, name, ignored);
    }
  });
  PosixHost host;
  int moved = 0, wrong = 0;
  for (int tries = 0; tries < 100000 && moved + wrong < 20; ++tries) {
    HostResult<std::unique_ptr<HostFile>> file = host.OpenReadWrite((dir / opened).string());
    if (file.ok()) {
      HostResult<HostEntry> entry = file.value()->Status();
      if (!entry.ok() || entry->type != EntryType::kRegular) ++wrong;
      (void)file.value()->Close();
    } else if (file.status().kind() == HostStatus::Kind::kMoved) {
      ++moved;
    }
  }
  stop = true;
  swapper.join();
  return wrong == 0 ? 0 : 4;
}

void MakeSwapFiles(TempDir& dir) {
  dir.Write("regular", "NODEDIFF.A12\r\n");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_symlink("files.bbs", dir / "link.bbs");
}

// A name with no link in it is looked at and then opened by name: what the open gives must
// be the regular file the look found. A name that leads through a link is walked to and its
// handle reopened.
TEST(PosixHost, ANameSwappedAfterTheLookIsRefused) {
  TempDir dir;
  MakeSwapFiles(dir);
  for (const char* opened : {"files.bbs", "link.bbs"}) {
    EXPECT_EQ(OpenWhileSwapped(dir.path(), opened), 0) << opened;
  }
}

// Without /proc the plain open comes after the walk too, and what it opens must be the file
// the walk found.
TEST(PosixHost, WhereProcIsMissingANameSwappedAfterTheWalkIsRefused) {
  TempDir dir;
  MakeSwapFiles(dir);
  for (const char* opened : {"files.bbs", "link.bbs"}) {
    int code = ExitCodeWithoutProc([&] { return OpenWhileSwapped(dir.path(), opened); });
    if (code == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(code, 0) << opened;
  }
}

// A name that leads through a link is walked to, and without /proc the file the walk found
// is opened again by its name in its directory, which another program may have given to
// another file meanwhile: swapped, between the walk and the reopen, for another regular
// file or for a link to one, it is refused as moved, never opened as the file the walk
// found, and nothing is written to either file.
TEST(PosixHost, WhereProcIsMissingAFileSwappedBetweenTheWalkAndTheReopenIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> swap;
  };
  const Case cases[] = {
      {"another regular file",
       [](const fs::path& dir) { fs::rename(dir / "other", dir / "files.bbs"); }},
      {"a link to another regular file",
       [](const fs::path& dir) {
         fs::create_symlink("other", dir / "link");
         fs::rename(dir / "link", dir / "files.bbs");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("files.bbs", "NODEDIFF.A12\r\n");
    dir.Write("other", "NODELIST.A12\r\n");
    fs::create_symlink("files.bbs", dir / "link.bbs");
    int code = ExitCodeWithoutProc([&] {
      int swaps = 0;
      reopening = [&](const char* name) {
        if (std::string_view(name) != "files.bbs" || swaps++ > 0) return;
        c.swap(dir.path());
      };
      PosixHost host;
      HostResult<std::unique_ptr<HostFile>> file = host.OpenReadWrite((dir / "link.bbs").string());
      reopening = nullptr;
      if (swaps != 1) return 2;
      if (file.ok()) {
        (void)file.value()->Write(0, "X", 1);
        (void)file.value()->Close();
        return 3;
      }
      return file.status().kind() == HostStatus::Kind::kMoved ? 0 : 4;
    });
    if (code == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(code, 0) << "2: no reopen met, 3: opened, 4: refused otherwise than as moved";
    EXPECT_EQ(dir.Read("files.bbs"), "NODELIST.A12\r\n");  // the other file, as it was
  }
}

// The log's name made to lead to the listing after the run looked at it: the append checks
// the file it opened, and writes nothing into one it was told to keep out of.
TEST(PosixHost, AppendsNothingToAFileItIsToldToKeepOutOf) {
  TempDir dir;
  dir.Write("FILES.BBS", "NODEDIFF.A24 d\r\n");
  fs::create_symlink("FILES.BBS", dir / "RUN.LOG");
  PosixHost host;
  HostResult<HostEntry> listing = host.Stat((dir / "FILES.BBS").string());
  ASSERT_TRUE(listing.ok());
  const FileId other{listing->device, listing->inode + 1};
  const FileId kept[] = {other, listing->id()};
  EXPECT_EQ(host.AppendLine((dir / "RUN.LOG").string(), "line\n", kept).kind(),
            HostStatus::Kind::kExcluded);
  EXPECT_EQ(dir.Read("FILES.BBS"), "NODEDIFF.A24 d\r\n");
  EXPECT_TRUE(host.AppendLine((dir / "RUN.LOG").string(), "line\n", {&other, 1}).ok());
  EXPECT_EQ(dir.Read("FILES.BBS"), "NODEDIFF.A24 d\r\nline\n");
}

TEST(PosixHost, SizeIsTheLengthNowNotWhenOpened) {
  TempDir dir;
  PosixHost host;
  dir.Write("files.bbs", std::string(1000, 'x'));
  std::unique_ptr<HostFile> file = Open(host, dir / "files.bbs");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size().value(), 1000u);
  fs::resize_file(dir / "files.bbs", 10);
  EXPECT_EQ(file->Size().value(), 10u);
  EXPECT_TRUE(file->Close().ok());
}

// The lock is exclusive: any lock another program holds on any part of the file, a
// reader's shared one too, leaves it busy, and once that lock is let go it is taken. A
// classic fcntl lock belongs to a process, so a child takes it; an open-file-description
// lock belongs to its open file, so another open in this process is another program.
TEST(PosixHost, TheLockIsBusyWhileAnotherProgramHoldsAnyLock) {
  struct Case {
    const char* name;
    short type;
    int command;
    off_t length;  // of the locked range from offset 1; 0: to the end
  };
  const Case cases[] = {{"OpenFileDescriptionReadLock", F_RDLCK, F_OFD_SETLK, 0},
                        {"OpenFileDescriptionWriteLock", F_WRLCK, F_OFD_SETLK, 0},
                        {"ReadLockOnOneByte", F_RDLCK, F_OFD_SETLK, 1},
                        {"ProcessReadLock", F_RDLCK, F_SETLK, 0},
                        {"ProcessWriteLock", F_WRLCK, F_SETLK, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PosixHost host;
    dir.Write("files.bbs", "NODEDIFF.A24 d\r\n");
    struct flock range {};
    range.l_type = c.type;
    range.l_whence = SEEK_SET;
    range.l_start = 1;
    range.l_len = c.length;
    int held[2] = {-1, -1};  // the child says "locked" on one and waits for the end of the other
    int release[2] = {-1, -1};
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t child = -1;
    int other = -1;
    if (c.command == F_SETLK) {
      child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(release[1]);  // or the read below would wait for this copy too
        int fd = ::open((dir / "files.bbs").c_str(), c.type == F_RDLCK ? O_RDONLY : O_RDWR);
        char done = ::fcntl(fd, F_SETLK, &range) == 0 ? 'y' : 'n';
        (void)!::write(held[1], &done, 1);
        (void)!::read(release[0], &done, 1);
        ::_exit(0);
      }
      char done = 'n';
      ASSERT_EQ(::read(held[0], &done, 1), 1);
      ASSERT_EQ(done, 'y');
    } else {
      other = ::open((dir / "files.bbs").c_str(), c.type == F_RDLCK ? O_RDONLY : O_RDWR);
      ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &range), 0);
    }
    std::unique_ptr<HostFile> file = Open(host, dir / "files.bbs");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->TryLock().kind(), HostStatus::Kind::kBusy);
    if (child > 0) {
      ::close(release[1]);
      release[1] = -1;
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
    } else {
      ::close(other);
    }
    EXPECT_TRUE(file->TryLock().ok());
    EXPECT_TRUE(file->Close().ok());
    for (int fd : {held[0], held[1], release[0], release[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
}

volatile sig_atomic_t caught = 0;

// A catchable signal that comes while signals are held takes effect only after the close.
TEST(PosixHost, HeldSignalsTakeEffectAfterTheClose) {
  TempDir dir;
  PosixHost host;
  dir.Write("files.bbs", "x");
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGALRM, SIGXFSZ}) {
    struct sigaction action {
    }, before{};
    action.sa_handler = [](int) { caught = caught + 1; };
    ASSERT_EQ(::sigaction(signal, &action, &before), 0);
    caught = 0;
    std::unique_ptr<HostFile> file = Open(host, dir / "files.bbs");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->HoldInterruptionsUntilClose().ok());
    ::raise(signal);
    EXPECT_TRUE(file->Write(0, "y", 1).ok());
    EXPECT_EQ(caught, 0) << signal;
    EXPECT_TRUE(file->Close().ok());
    EXPECT_EQ(caught, 1) << signal;
    ::sigaction(signal, &before, nullptr);
    sigset_t now;
    ::sigprocmask(SIG_SETMASK, nullptr, &now);
    EXPECT_FALSE(::sigismember(&now, signal)) << signal;
  }
}

// The C++ runtime ending the process (an exception it cannot even allocate) ends it with
// the words it was given on standard output and standard error and 1, never with an abort.
TEST(PosixProcess, TerminateEndsWithTheLastWordsAndOne) {
  // Read as the process ends, so it outlives the call, as main's does.
  const LastWords words{"the last words\n", "kelmar: out of memory\n"};
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);  // where the death test can read it
        PrepareProcess(words);
        std::terminate();
      },
      ::testing::ExitedWithCode(1), "the last words\n(.|\n)*kelmar: out of memory");
}

}  // namespace
}  // namespace kelmar::testing
