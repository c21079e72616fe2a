#pragma once

#include <optional>
#include <string>

#include "dos/file_area.h"
#include "listing/entry_kind.h"
#include "listing/week_names.h"
#include "outcome/result.h"

namespace kelmar {

// The newest file matching the pattern in the run's file area.
FileMatch FindWeeklyFile(FileArea& area, const WeekNames& names, const std::string& pattern);

// Makes sure this week's files are in the file area before the listing is read, so the
// listing never names files that are not there: the NODEDIFF kind's file, then in
// two-file mode the NODELIST kind's. A file area that cannot be read is not an empty one:
// saying the files are not there yet would be untrue, so that is a disk error.
Result<void> CheckWeeklyFiles(FileArea& area, const WeekNames& names, const EntryKind& diff,
                              const EntryKind* list);

}  // namespace kelmar
