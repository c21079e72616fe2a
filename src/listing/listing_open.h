#pragma once

#include "run/run_state.h"

namespace kelmar {

// Opens the listing file for update in place: DirectoryName, "\" and ListingName when a
// directory was given, else ListingName in the current directory. A failed open is not
// reported here; it only leaves run.listing empty.
void OpenListing(RunState& run);

// The directory part of a name or pattern: DirectoryName and "\" when a directory was
// given, nothing (the current directory) otherwise.
std::string DirectoryPart(const RunState& run);

}  // namespace kelmar
