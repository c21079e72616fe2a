#pragma once

#include <span>
#include <string>

#include "args/argument_error.h"
#include "args/options.h"
#include "dos/file_area.h"

namespace kelmar {

// Classifies up to five arguments by their number and position into switches, file-name
// stems and a directory: [/option] [/offset] [filname1] [filname2] [d:\path]. It only
// looks (at the directories the arguments name) and shows nothing, so the run can make it
// before the screen: the options, or the argument refused; a form the command line does
// not have asks for the help screen. The options name the default listing.
OrRefusal<Options> ClassifyArguments(FileArea& area, std::span<const std::string> args);

}  // namespace kelmar
