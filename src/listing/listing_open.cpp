#include "listing/listing_open.h"

#include "listing/reports.h"

namespace kelmar {

std::string DirectoryPart(const RunState& run) {
  return run.flags.pathGiven == 'y' ? run.directoryName + "\\" : std::string();
}

void OpenListing(RunState& run) {
  run.listing = run.os.OpenForUpdate(DirectoryPart(run) + run.listingName);
}

std::optional<Word> ReadListingWord(RunState& run, std::span<const std::string_view> prefixes) {
  std::optional<Word> word = run.listing->ReadWordStartingWith(prefixes);
  if (run.listing->ReadFailed()) ReportDiskError(run);
  return word;
}

}  // namespace kelmar
