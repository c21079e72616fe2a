#include "listing/presence.h"

#include "console/help.h"
#include "console/message.h"
#include "listing/entry_kind.h"
#include "listing/listing_open.h"
#include "listing/reports.h"

namespace kelmar {

namespace {

// The check looks for the very names the listing is about to be given: any file of the
// right stem would let last week's files pass, and the listing would then name this
// week's, which are not there.
bool Present(RunState& run, const EntryKind& kind) {
  return FindWeeklyFile(run, ThisWeeksName(kind)).has_value();
}

}  // namespace

std::optional<std::string> FindWeeklyFile(RunState& run, const std::string& pattern) {
  FileMatch match = run.os.FindNewestMatch(DirectoryPart(run) + pattern);
  // A file area that cannot be read is not an empty one: saying the files are not there
  // yet would be untrue, so the run ends as a disk error, with nothing written.
  if (match.lookup == Lookup::kFailed) ReportDiskError(run);
  if (match.lookup == Lookup::kAbsent) return std::nullopt;
  return std::move(match.name);
}

void CheckWeeklyFiles(RunState& run) {
  if (!run.listing) {
    run.flags.listingFound = 'n';
    ReportNotFound(run);
  }
  if (!Present(run, DiffEntryKind(run))) ReportNotFound(run);
  if (run.flags.singleFile == 'n' && !Present(run, ListEntryKind(run))) ReportNotFound(run);
}

void ReportNotFound(RunState& run) {
  Platform& os = run.os;
  const RunFlags& f = run.flags;
  WriteMessage(os, {});
  if (f.newsMode == 'y' && f.listingFound == 'y') {
    WritePieces(os, {{kYellow, " " + run.newsBase}});
  } else if (f.listingFound == 'n') {
    WritePieces(os, {{kYellow, " " + run.listingName}});
  } else if (f.singleFile == 'y') {
    WritePieces(os, {{kYellow, " " + ThisWeeksName(DiffEntryKind(run))}});
  } else {
    WritePieces(os, {{kYellow, " " + ThisWeeksName(DiffEntryKind(run))},
                     {kLightRed, " or"},
                     {kYellow, " " + ThisWeeksName(ListEntryKind(run))}});
  }
  if (f.pathGiven == 'y') {
    WritePieces(os, {{kLightRed, " not found in"},
                     {kWhite, " " + run.directoryName},
                     {kLightRed, " subdirectory"}});
  } else {
    WritePieces(os, {{kLightRed, " not found in current directory"}});
  }
  ShowHelpHint(os);
  os.EndRun(f.listingFound == 'n' ? 3 : 4);
}

}  // namespace kelmar
