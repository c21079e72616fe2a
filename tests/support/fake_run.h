#pragma once

// Runs KELMAR in-process against a fake host.

#include <string>
#include <vector>

#include "run/run_sequence.h"
#include "support/expected.h"
#include "support/fake_host.h"

namespace kelmar::testing {

struct Outcome {
  int code;
  std::string output;
};

// A run on a POSIX-like system unless told otherwise: a native console (which a terminal
// then is) and a path syntax with drives and hidden entries play Windows.
inline Outcome RunFake(FakeHost& host, const std::vector<std::string>& args = {},
                       PathSyntax paths = kPosixPaths, NativeConsole* nativeConsole = nullptr) {
  host.output.clear();
  int code = RunToEnd({host, nativeConsole, paths}, args);
  return {code, host.output};
}

}  // namespace kelmar::testing
