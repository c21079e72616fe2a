#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "dos/text_file.h"
#include "state/run_state.h"

namespace kelmar {

// Opens the listing file for update in place: DirectoryName, "\" and ListingName when a
// directory was given, else ListingName in the current directory. A failed open is not
// reported here; it only leaves run.listing empty.
void OpenListing(RunState& run);

// The next word of the open listing that begins with one of the prefixes. A failed read
// ends the text early, so nothing read after it can be trusted: saying an entry is missing
// or current would be untrue, and the run ends with the disk-error line instead.
std::optional<Word> ReadListingWord(RunState& run, std::span<const std::string_view> prefixes);

// The directory part of a name or pattern: DirectoryName and "\" when a directory was
// given, nothing (the current directory) otherwise.
std::string DirectoryPart(const RunState& run);

}  // namespace kelmar
