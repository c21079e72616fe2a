// The POSIX host's own calls on the listing: what it opens, the length it tells and the
// signals it holds.

#include "host/posix_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>

#include "support/temp_dir.h"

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

// Without /proc the name is opened the plain way, and still only a regular file.
TEST(PosixHost, OpensTheListingWhereProcIsMissing) {
  TempDir dir;
  dir.Write("files.bbs", "NODEDIFF.A12\r\n");
  ASSERT_EQ(::mkfifo((dir / "fifo.bbs").c_str(), 0644), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      ::_exit(77);
    }
    if (::access("/proc/self/fd", F_OK) == 0) ::_exit(78);
    PosixHost host;
    if (Open(host, dir / "fifo.bbs")) ::_exit(2);
    std::unique_ptr<HostFile> file = Open(host, dir / "files.bbs");
    if (!file || !file->Write(10, "31", 2).ok() || !file->Close().ok()) ::_exit(3);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("files.bbs"), "NODEDIFF.A31\r\n");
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
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);  // where the death test can read it
        PrepareProcess(LastWords{"the last words\n", "kelmar: out of memory\n"});
        std::terminate();
      },
      ::testing::ExitedWithCode(1), "the last words\n(.|\n)*kelmar: out of memory");
}

}  // namespace
}  // namespace kelmar::testing
