#pragma once

// Runs the built kelmar binary as a user would: in a folder of its own, with a frozen
// local clock (libfaketime natively, the tests' own preloaded library under qemu), a chosen
// environment, and standard output either a pipe or a pseudo-terminal.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// For a test of what reaches a terminal byte for byte: under Wine a terminal becomes a
// Windows console, which Wine's console host draws with escape sequences of its own (the
// Win32 host's tests read the console's cells instead).
#define KELMAR_NOT_UNDER_WINE(why)                                              \
  if (::kelmar::testing::TestedSystem() == ::kelmar::testing::System::kWindows) \
  GTEST_SKIP() << (why)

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
  // Short or lost writes to the listing from the tests' own preloaded library: "rest",
  // "bytes", "zero", "enospc" or "drop" (tests/support/preload/test_preload.cpp says what
  // each does).
  std::string shortWrites;
  // The open of the listing for update failing with this error ("EACCES", "EROFS"), from
  // the same preloaded library.
  std::string failedOpen;
  std::optional<std::chrono::microseconds> killAfter;  // signal it this long after the start
  int killSignal = SIGKILL;                            // the signal killAfter sends
  std::vector<int> closed;                             // standard descriptors it starts without
  std::optional<std::uint64_t> fileSizeLimit;          // RLIMIT_FSIZE in bytes, as `ulimit -f` sets
  std::optional<unsigned> umask;                       // the file mode mask it starts with
  // The user it runs as, uid and gid, that group its only one; as started when unset. Only
  // root can give it.
  std::optional<std::pair<unsigned, unsigned>> user;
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
  std::string output;   // standard output (and standard error when stdoutTo is set)
  std::string errors;   // standard error, apart, when stdoutTo is not set
};

Result RunBinary(const Invocation& invocation);

// The binary under test is this build's own, unless KELMAR_E2E_BINARY names another: a
// launcher that starts another system's binary under its emulator (a cross build makes
// one), with KELMAR_E2E_PLATFORM saying which: "windows" (Wine) or "qemu" (qemu-user).
enum class System { kNative, kWindows, kQemu };
System TestedSystem();

// A path as the messages show it: upper-cased under Windows, whose names ignore case, as
// DOS showed it; as typed where case tells names apart.
std::string Shown(std::string typed);

}  // namespace kelmar::testing

// For a test that needs what only the native binary offers (strace and libfiu reach only
// native system calls): skips it, saying why, when the binary runs under an emulator.
#define KELMAR_NATIVE_ONLY(why) \
  if (::kelmar::testing::TestedSystem() != ::kelmar::testing::System::kNative) GTEST_SKIP() << (why)
