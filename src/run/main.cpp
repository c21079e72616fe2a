#include <csignal>
#include <string>
#include <vector>

#include "console/platform.h"
#include "host/posix_host.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  // A reader that goes away must not kill the run between two writes to the listing.
  std::signal(SIGPIPE, SIG_IGN);
  kelmar::PosixHost host;
  kelmar::Platform os(host);
  std::vector<std::string> args(argv + 1, argv + argc);
  return kelmar::RunToEnd(os, args);
}
