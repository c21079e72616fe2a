#pragma once

#include <span>
#include <string>

#include "args/options.h"
#include "dos/file_area.h"
#include "outcome/result.h"

namespace kelmar {

// Classifies up to five arguments by their number and position into switches, file-name
// stems and a directory: [/option] [/offset] [filname1] [filname2] [d:\path]. It only
// looks (at the directories the arguments name) and shows nothing, so the run can make it
// before the screen: the options, or the argument refused; a form the command line does
// not have asks for the help screen. The options name the default listing.
//
// In the first dashSwitches arguments (those that stood before "--") a '-' begins a switch
// as '/' does, and such a switch is never a stem: where no switch may stand, after a stem
// or after two switches, it is a form the command line does not have. "-" alone there is
// refused. After "--" an argument that begins with '-' is what DOS would make of it, a
// stem or the directory, so "--" is the way to name one.
Result<Options> ClassifyArguments(FileArea& area, std::span<const std::string> args,
                                  std::size_t dashSwitches = 0);

}  // namespace kelmar
