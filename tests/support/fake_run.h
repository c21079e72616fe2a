#pragma once

// Runs KELMAR in-process against a fake host.

#include <string>
#include <vector>

#include "console/platform.h"
#include "run/run_sequence.h"
#include "support/expected.h"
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

}  // namespace kelmar::testing
