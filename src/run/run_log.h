#pragma once

// The line --log=FILE appends for each run, in the form the FTN tools log in:
// "2026-12-26 06:00:01 kelmar[4242] /srv/bbs/nodes: 0 updated FILES.BBS: NODEDIFF.Z45 ->
// NODEDIFF.Z52, NODELIST.Z45 -> NODELIST.Z52".

#include <optional>
#include <string>

#include "args/options.h"
#include "host/host.h"
#include "run/ending.h"

namespace kelmar {

// The local time (all noughts when the clock cannot be read), the program and its
// process, the file area, the exit code and what it means, and for an update the entries
// changed; a dry run says so. reason is what standard error was told, which a failure's
// line gives too. Ends with a line end.
std::string RunLogLine(const std::optional<LocalTime>& at, long processId, const std::string& area,
                       ExitCode code, const Ending& ending, const Options& options,
                       const std::string& reason, bool dryRun);

}  // namespace kelmar
