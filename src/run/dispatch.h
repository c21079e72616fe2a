#pragma once

#include <span>
#include <string>

#include "args/argument_error.h"
#include "args/options.h"
#include "dos/file_area.h"

namespace kelmar {

// Classifies up to five arguments by their number and position into switches, file-name
// stems and a directory: [/option] [/offset] [filname1] [filname2] [d:\path]. The options
// name the listing as given; a form the command line does not have asks for the help
// screen.
OrRefusal<Options> ClassifyArguments(FileArea& area, std::span<const std::string> args,
                                     std::string listingName);

}  // namespace kelmar
