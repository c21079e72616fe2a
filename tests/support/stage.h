#pragma once

// Shows how one stage of a run ended, as the run would show it.

#include <optional>
#include <string>

#include "run/ending.h"
#include "support/fake_host.h"

namespace kelmar::testing {

struct StageResult {
  std::optional<int> code;  // nullopt when the stage went on
  std::string output;
};

// The messages and the exit code of the ending, with the options naming the listing and
// the file area; nothing at all when the stage refused nothing.
inline StageResult ShowEnding(const std::optional<Ending>& ending, const Options& options = {}) {
  if (!ending) return {};
  FakeHost host;
  Console console(host, nullptr);
  int code = static_cast<int>(EndRun(console, host, RunEnd{*ending, options}));
  return {code, host.output};
}

inline StageResult ShowRefusal(const std::optional<ArgumentError>& refused,
                               const Options& options = {}) {
  if (!refused) return {};
  return ShowEnding(Ending{*refused}, options);
}

}  // namespace kelmar::testing
