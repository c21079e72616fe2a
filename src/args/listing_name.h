#pragma once

#include <string>
#include <string_view>

#include "host/host.h"
#include "outcome/result.h"

namespace kelmar {

// A plain DOS file name: at most 8 characters before the first point, 3 after the last
// and 12 in all, each a letter, a digit, a point or one of # @ ! $ _ - ( ) & % ~ ' { }.
bool IsValidListingName(std::string_view name);

// The listing's name from KELMAR, upper-cased, or FILES.BBS when it is not set; a value
// that is no plain DOS file name is refused.
Result<std::string> ResolveListingName(Host& host);

}  // namespace kelmar
