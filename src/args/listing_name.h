#pragma once

#include <string_view>

#include "state/run_state.h"

namespace kelmar {

// A plain DOS file name: at most 8 characters before the first point, 3 after the last
// and 12 in all, each a letter, a digit, a point or one of # @ ! $ _ - ( ) & % ~ ' { }.
bool IsValidListingName(std::string_view name);

// ListingName from KELMAR, upper-cased, or FILES.BBS when it is not set. A refused value
// ends the run with exit code 1.
void ResolveListingName(RunState& run);

}  // namespace kelmar
