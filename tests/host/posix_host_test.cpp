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
#include <fstream>

#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

namespace fs = std::filesystem;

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
    std::unique_ptr<HostFile> file = host.OpenReadWrite((dir / refused).string()).file;
    EXPECT_EQ(file, nullptr) << refused;
    EXPECT_FALSE(FifoHasAReader(dir / "fifo.bbs")) << refused;
  }
  std::unique_ptr<HostFile> file = host.OpenReadWrite((dir / "link.bbs").string()).file;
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
    if (host.OpenReadWrite((dir / "fifo.bbs").string()).file) ::_exit(2);
    std::unique_ptr<HostFile> file = host.OpenReadWrite((dir / "files.bbs").string()).file;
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

// A stretch is mapped as far as the file goes; a file cut short under the mapping gives
// zeros past its new end and says so, instead of ending the process with SIGBUS.
TEST(PosixHost, AMappingSurvivesTheFileCutShortUnderIt) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "a 32-bit system reads the listing";
  TempDir dir;
  PosixHost host;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::string bytes(3 * page, 'x');
  bytes.replace(page + 5, 12, "NODEDIFF.A12");
  dir.Write("files.bbs", bytes);
  std::unique_ptr<HostFile> file = host.OpenReadWrite((dir / "files.bbs").string()).file;
  ASSERT_NE(file, nullptr);
  std::unique_ptr<HostMapping> past = file->Map(bytes.size(), 100);
  ASSERT_NE(past, nullptr);
  EXPECT_EQ(past->size(), 0u);
  std::unique_ptr<HostMapping> mapping = file->Map(page + 5, 10 * page);
  ASSERT_NE(mapping, nullptr);
  ASSERT_EQ(mapping->size(), bytes.size() - page - 5);
  EXPECT_EQ(std::string(mapping->data(), 12), "NODEDIFF.A12");
  EXPECT_FALSE(mapping->CutShort());
  fs::resize_file(dir / "files.bbs", 10);
  volatile const char* far = mapping->data() + page;  // in the third page, now gone
  EXPECT_EQ(*far, '\0');
  EXPECT_TRUE(mapping->CutShort());
  mapping.reset();
  EXPECT_TRUE(file->Close().ok());
}

// A file with holes is read rather than mapped: on a full tmpfs a hole touched through a
// mapping raises SIGBUS where a read gives zeros.
TEST(PosixHost, AFileWithHolesIsNotMapped) {
  TempDir dir;
  PosixHost host;
  {
    std::ofstream sparse(dir / "files.bbs", std::ios::binary);
    sparse << "NODEDIFF.A12";
    sparse.seekp(1 << 20);
    sparse << "NODELIST.A12";
  }
  std::unique_ptr<HostFile> file = host.OpenReadWrite((dir / "files.bbs").string()).file;
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Map(0, 4096), nullptr);
  EXPECT_TRUE(file->Close().ok());
}

TEST(PosixHost, SizeIsTheLengthNowNotWhenOpened) {
  TempDir dir;
  PosixHost host;
  dir.Write("files.bbs", std::string(1000, 'x'));
  std::unique_ptr<HostFile> file = host.OpenReadWrite((dir / "files.bbs").string()).file;
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 1000u);
  fs::resize_file(dir / "files.bbs", 10);
  EXPECT_EQ(file->Size(), 10u);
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
    std::unique_ptr<HostFile> file = host.OpenReadWrite((dir / "files.bbs").string()).file;
    ASSERT_NE(file, nullptr);
    file->HoldSignalsUntilClose();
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
// the words it was given on standard output and 1, never with an abort.
TEST(PosixProcess, TerminateEndsWithTheLastWordsAndOne) {
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);  // where the death test can read it
        PrepareProcess("the last words\n");
        std::terminate();
      },
      ::testing::ExitedWithCode(1), "the last words");
}

}  // namespace
}  // namespace kelmar::testing
