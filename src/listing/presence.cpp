#include "listing/presence.h"

#include "listing/listing_open.h"

namespace kelmar {

FileMatch FindWeeklyFile(FileArea& area, const WeekNames& names, const std::string& pattern) {
  return area.FindNewestMatch(names.directoryPart + pattern);
}

Result<void> CheckWeeklyFiles(FileArea& area, const WeekNames& names, const EntryKind& diff,
                              const EntryKind* list) {
  // The check looks for the very names the listing is about to be given: any file of the
  // right stem would let last week's files pass, and the listing would then name this
  // week's, which are not there.
  for (const EntryKind* kind : {&diff, list}) {
    if (!kind) continue;
    FileMatch match = FindWeeklyFile(area, names, ThisWeeksName(*kind));
    if (match.lookup == Lookup::kFailed) return DiskError{std::move(match.fault)};
    if (match.lookup == Lookup::kAbsent) {
      std::vector<std::string> missing = {ThisWeeksName(diff)};
      if (list) missing.push_back(ThisWeeksName(*list));
      return FilesMissing{std::move(missing)};
    }
  }
  return {};
}

}  // namespace kelmar
