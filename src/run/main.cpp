#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "console/platform.h"
#include "host/posix_host.h"
#include "run/run_sequence.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardStreams();
  // A reader that goes away must not kill the run between two writes to the listing, nor
  // a file-size limit: the write then fails, and the run says so with the disk-error line.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    kelmar::PosixHost host;
    kelmar::Platform os(host);
    std::vector<std::string> args(argv + 1, argv + argc);
    return kelmar::RunToEnd(os, args);
  } catch (...) {
    // Memory ran out before the run had a console to say so.
    return 1;
  }
}
