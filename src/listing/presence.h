#pragma once

#include <optional>
#include <string>

#include "state/run_state.h"

namespace kelmar {

// Makes sure the listing file is open and the week's files are in the file area before
// the listing is read, so the listing never names files that are not there.
void CheckWeeklyFiles(RunState& run);

// The upper-case name of the newest file in the file area matching the pattern, nullopt
// when there is none. A file area that cannot be read ends the run with the disk error.
std::optional<std::string> FindWeeklyFile(RunState& run, const std::string& pattern);

// The one report for whatever is missing before the listing is read: the listing file
// itself (exit code 3), a weekly file or the news file (exit code 4).
[[noreturn]] void ReportNotFound(RunState& run);

}  // namespace kelmar
