#pragma once

#include <string_view>

#include "console/console.h"

namespace kelmar {

// The command-line format, the switches naming the listing file, then the long options:
// what /H, /? and --help show alike, and a refused switch after its line.
void WriteHelpScreen(Console& console, std::string_view listingName);

}  // namespace kelmar
