#include "run/run_sequence.h"

#include "args/listing_name.h"
#include "calendar/calendar.h"
#include "listing/listing_open.h"
#include "listing/news_update.h"
#include "listing/nodelist_update.h"
#include "listing/presence.h"
#include "run/banner.h"
#include "run/dispatch.h"

namespace kelmar {

void RunKelmar(RunState& run, std::span<const std::string> args) {
  ReadDayOfYear(run);
  run.os.ClearScreen();
  WriteBanner(run.os);
  ResolveListingName(run);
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
  }
}

}  // namespace kelmar
