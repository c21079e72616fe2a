#pragma once

// Runs KELMAR in-process against a fake host.

#include <string>
#include <vector>

#include "console/platform.h"
#include "run/run_sequence.h"
#include "support/fake_host.h"

namespace kelmar::testing {

struct Outcome {
  int code;
  std::string output;
};

inline Outcome RunFake(FakeHost& host, const std::vector<std::string>& args = {}) {
  host.output.clear();
  Platform os(host);
  int code = RunToEnd(os, args);
  return {code, host.output};
}

// The bullet as the console writes it in a plain, non-UTF-8 locale.
inline const std::string kB = "\xfe";

}  // namespace kelmar::testing
