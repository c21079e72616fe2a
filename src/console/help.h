#pragma once

#include <string_view>

#include "console/platform.h"

namespace kelmar {

// The one-line pointer to the help switch, below an error message; the caller ends the run.
void ShowHelpHint(Platform& os);

// The command-line format and the switches, naming the listing file.
void WriteHelpScreen(Platform& os, std::string_view listingName);

// The help screen, ending the run with 7.
[[noreturn]] void ShowHelpScreen(Platform& os, std::string_view listingName);

}  // namespace kelmar
