#pragma once

#include "state/run_state.h"

namespace kelmar {

// Whether ArgBuffer names an existing directory: upper-cases ArgBuffer in place, and keeps
// a directory in DirectoryName with pathGiven 'y'. A drive-form name ("C:...") that does
// not exist ends the run with exit code 2.
void TestPath(RunState& run);

}  // namespace kelmar
