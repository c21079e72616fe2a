#include "listing/listing_open.h"

namespace kelmar {

std::string DirectoryPart(const RunState& run) {
  return run.flags.pathGiven == 'y' ? run.directoryName + "\\" : std::string();
}

void OpenListing(RunState& run) {
  run.listing = run.os.OpenForUpdate(DirectoryPart(run) + run.listingName);
}

}  // namespace kelmar
