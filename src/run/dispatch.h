#pragma once

#include <span>
#include <string>

#include "state/run_state.h"

namespace kelmar {

// Classifies up to five arguments by their number and position into switches, file-name
// stems and a directory: [/option] [/offset] [filname1] [filname2] [d:\path]. Ends the run
// with the help screen (7) or a bad-argument message (2).
void ClassifyArguments(RunState& run, std::span<const std::string> args);

}  // namespace kelmar
