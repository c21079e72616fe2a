#pragma once

// Runs the built kelmar binary as a user would: in a folder of its own, with a frozen
// local clock (libfaketime), a chosen environment, and standard output either a pipe or a
// pseudo-terminal.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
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
  std::optional<std::chrono::microseconds> killAfter;  // signal it this long after the start
  int killSignal = SIGKILL;                            // the signal killAfter sends
  std::vector<int> closed;                             // standard descriptors it starts without
  std::optional<std::uint64_t> fileSizeLimit;          // RLIMIT_FSIZE in bytes, as `ulimit -f` sets
  // Called once, with the pid of the program itself (not of strace), as soon as its output
  // first holds waitFor.
  std::string waitFor;
  std::function<void(int pid)> then;
  // Measured by GNU time, whose child starts small: a child forked from this test would
  // carry the test's own peak into its count.
  bool measureMemory = false;
};

struct Result {
  int code = -1;        // the exit code; -1 when it did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  bool killed = false;  // ended by the signal that killAfter sent
  long maxRssKb = 0;    // its peak resident memory, when measured
  std::string output;
};

Result RunKelmar(const Invocation& invocation);

}  // namespace kelmar::testing
