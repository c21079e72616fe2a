#include "listing/presence.h"

#include "console/help.h"
#include "console/message.h"
#include "listing/listing_open.h"
#include "listing/reports.h"

namespace kelmar {

namespace {

bool Present(RunState& run, const std::string& archived, const std::string& unarchived) {
  const std::string& base = run.flags.unarchived == 'y' ? unarchived : archived;
  return FindWeeklyFile(run, base + "*").has_value();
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
  if (!Present(run, run.diffBase, run.unarchivedDiffBase)) ReportNotFound(run);
  if (run.flags.singleFile == 'n' && !Present(run, run.listBase, run.unarchivedListBase)) {
    ReportNotFound(run);
  }
}

void ReportNotFound(RunState& run) {
  Platform& os = run.os;
  const RunFlags& f = run.flags;
  WriteMessage(os, {});
  if (f.newsMode == 'y' && f.listingFound == 'y') {
    WritePieces(os, {{kYellow, " " + run.newsBase}});
  } else if (f.singleFile == 'y' && f.listingFound == 'y' && f.unarchived == 'n') {
    WritePieces(os, {{kYellow, " " + run.diffBase + "??"}});
  } else if (f.singleFile == 'y' && f.listingFound == 'y') {
    WritePieces(os, {{kYellow, " " + run.unarchivedDiffBase + "*"}});
  } else if (f.listingFound == 'n') {
    WritePieces(os, {{kYellow, " " + run.listingName}});
  } else if (f.unarchived == 'n') {
    WritePieces(os, {{kYellow, " " + run.diffBase + "??"},
                     {kLightRed, " or"},
                     {kYellow, " " + run.listBase + "??"}});
  } else {
    WritePieces(os, {{kYellow, " " + run.unarchivedDiffBase + "*"},
                     {kLightRed, " or"},
                     {kYellow, " " + run.unarchivedListBase + "*"}});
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
