#pragma once

// Shows how one stage of a run ended, as the run would show it.

#include <optional>
#include <string>

#include "outcome/result.h"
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

// The same for a stage's result: its stop, or nothing when it has a value.
template <class T>
StageResult ShowRefusal(const Result<T>& result, const Options& options = {}) {
  if (result.ok()) return {};
  return ShowEnding(EndingOf(result.stop()), options);
}
inline StageResult ShowRefusal(const ArgumentError& refused, const Options& options = {}) {
  return ShowEnding(Ending{refused}, options);
}

}  // namespace kelmar::testing
