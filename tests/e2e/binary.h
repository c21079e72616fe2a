#pragma once

// Runs the built kelmar binary as a user would: in a folder of its own, with a frozen
// local clock (libfaketime), a chosen environment, and standard output either a pipe or a
// pseudo-terminal.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelmar::testing {

struct Invocation {
  std::vector<std::string> args;
  std::string directory;  // where it runs
  // The local time it sees (TZ=UTC); empty for the real clock and nothing preloaded, as
  // libfaketime opens files before kelmar starts and would take a closed stream's number.
  std::string date = "2024-05-14 12:00:00";
  std::map<std::string, std::string> env;  // added to, or replacing, the defaults
  std::vector<std::string> strace;         // strace options to run it under, if any
  bool terminal = false;                   // standard output a pseudo-terminal
  // Standard output opened on this file ("/dev/full") instead, or closed when "-"; the
  // output then holds what went to standard error.
  std::string stdoutTo;
  std::string fiu;  // a libfiu failure point to enable, such as "posix/io/oc/close,failinfo=5"
  std::optional<std::chrono::microseconds> killAfter;  // SIGKILL it this long after the start
};

struct Result {
  int code = -1;        // the exit code; -1 when it did not exit normally
  bool killed = false;  // ended by the SIGKILL that killAfter asked for
  std::string output;
};

Result RunKelmar(const Invocation& invocation);

}  // namespace kelmar::testing
