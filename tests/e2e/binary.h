#pragma once

// Runs the built kelmar binary as a user would: in a folder of its own, with a frozen
// local clock (libfaketime), a chosen environment, and standard output either a pipe or a
// pseudo-terminal.

#include <map>
#include <string>
#include <vector>

namespace kelmar::testing {

struct Invocation {
  std::vector<std::string> args;
  std::string directory;                     // where it runs
  std::string date = "2024-05-14 12:00:00";  // the local time it sees (TZ=UTC)
  std::map<std::string, std::string> env;    // added to, or replacing, the defaults
  std::vector<std::string> strace;           // strace options to run it under, if any
  bool terminal = false;                     // standard output a pseudo-terminal
};

struct Result {
  int code = -1;  // the exit code; -1 when it did not exit normally
  std::string output;
};

Result RunKelmar(const Invocation& invocation);

}  // namespace kelmar::testing
