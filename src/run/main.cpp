#include <string>
#include <vector>

#include "console/platform.h"
#include "run/run_sequence.h"

// The one place that knows which system it runs on: it picks that system's host and does
// what that system needs before the run.
#ifdef _WIN32
#include "host/win32_host.h"

namespace {

using SystemHost = kelmar::Win32Host;

// Windows hands out no handle in the place of a closed standard one, and a reader that
// goes away is a failed write, not a signal: there is nothing to prepare.
void PrepareSystem() {}

}  // namespace
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/posix_host.h"

namespace {

using SystemHost = kelmar::PosixHost;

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

void PrepareSystem() {
  HoldClosedStandardStreams();
  // A reader that goes away must not kill the run between two writes to the listing, nor
  // a file-size limit: the write then fails, and the run says so with the disk-error line.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace
#endif

int main(int argc, char** argv) {
  PrepareSystem();
  try {
    SystemHost host;
    kelmar::Platform os(host);
    std::vector<std::string> args(argv + 1, argv + argc);
    return kelmar::RunToEnd(os, args);
  } catch (...) {
    // Memory ran out before the run had a console to say so.
    return 1;
  }
}
