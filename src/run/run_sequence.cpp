#include "run/run_sequence.h"

#include "args/listing_name.h"
#include "calendar/calendar.h"
#include "console/help.h"
#include "listing/listing_open.h"
#include "listing/news_update.h"
#include "listing/nodelist_update.h"
#include "listing/presence.h"
#include "listing/reports.h"
#include "run/banner.h"
#include "run/dispatch.h"

namespace kelmar {

namespace {

// The two long options every Linux command answers, taken only as the one and only
// argument, so that no DOS-style command line changes meaning. Their text is all they do,
// so like any Linux command they end with 1 when it could not all be written (a full disk,
// a closed stream). A DOS-style run keeps its own rule: its code tells the listing's fate.
bool IsLongOption(std::span<const std::string> args, const char* option) {
  return args.size() == 1 && args[0] == option;
}

}  // namespace

void RunKelmar(RunState& run, std::span<const std::string> args) {
  if (IsLongOption(args, "--version")) {
    WriteVersion(run.os);
    run.os.EndRunCheckingOutput(0);
  }
  ReadDayOfYear(run);
  run.os.ClearScreen();
  WriteBanner(run.os);
  ResolveListingName(run);
  if (IsLongOption(args, "--help")) {
    WriteHelpScreen(run.os, run.listingName);
    run.os.EndRunCheckingOutput(0);
  }
  ClassifyArguments(run, args);
  ComputeTargetDay(run);
  OpenListing(run);
  if (run.flags.newsMode == 'y') UpdateNewsEntry(run);
  CheckWeeklyFiles(run);
  UpdateNodelistEntries(run);
}

int RunToEnd(Platform& os, std::span<const std::string> args) {
  RunState run(os);
  try {
    RunKelmar(run, args);
  } catch (const RunEnded& ended) {
    return ended.code;
  } catch (...) {
    // Memory ran out (or some other failure no stage expects): the run cannot go on, and
    // the listing's held changes, if any, are dropped unwritten. The disk-error line says
    // it did not finish, if there is still memory to say it.
  }
  try {
    ReportDiskError(run);
  } catch (const RunEnded& ended) {
    return ended.code;
  } catch (...) {
  }
  return 1;
}

}  // namespace kelmar
