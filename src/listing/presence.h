#pragma once

#include "state/run_state.h"

namespace kelmar {

// Makes sure the listing file is open and the week's files are in the file area before
// the listing is read, so the listing never names files that are not there.
void CheckWeeklyFiles(RunState& run);

// The one report for whatever is missing before the listing is read: the listing file
// itself (exit code 3), a weekly file or the news file (exit code 4).
[[noreturn]] void ReportNotFound(RunState& run);

}  // namespace kelmar
