#pragma once

// Runs one stage of a run against the fake host and tells how it ended.

#include <functional>
#include <optional>
#include <string>

#include "console/platform.h"
#include "state/run_state.h"
#include "support/fake_host.h"

namespace kelmar::testing {

struct StageResult {
  std::optional<int> code;  // nullopt when the stage returned
  std::string output;
};

inline StageResult RunStage(FakeHost& host, const std::function<void()>& stage) {
  host.output.clear();
  StageResult result;
  try {
    stage();
  } catch (const RunEnded& ended) {
    result.code = ended.code;
  }
  result.output = host.output;
  return result;
}

// A run state over a fake host, for driving single stages.
struct Stage {
  FakeHost host;
  Platform os{host};
  RunState run{os};
  StageResult Run(const std::function<void()>& stage) { return RunStage(host, stage); }
};

}  // namespace kelmar::testing
