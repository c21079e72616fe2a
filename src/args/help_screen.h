#pragma once

#include <string_view>

#include "console/console.h"

namespace kelmar {

// The command-line format and the switches, naming the listing file.
void WriteHelpScreen(Console& console, std::string_view listingName);

// What --help shows: the help screen, then the long options.
void WriteLongHelp(Console& console, std::string_view listingName);

}  // namespace kelmar
