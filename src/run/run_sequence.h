#pragma once

#include <span>
#include <string>

#include "state/run_state.h"

namespace kelmar {

// One whole run, from reading the clock to the exit code; it always ends through EndRun.
[[noreturn]] void RunKelmar(RunState& run, std::span<const std::string> args);

// Runs KELMAR on the platform and gives the exit code it ended with.
int RunToEnd(Platform& os, std::span<const std::string> args);

}  // namespace kelmar
