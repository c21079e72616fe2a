#pragma once

// The switches of the command line, rows of the option table (args/option_table.h).

#include <optional>
#include <string_view>

#include "args/option_table.h"
#include "args/options.h"
#include "outcome/result.h"

namespace kelmar {

// Whether the argument is tried as a switch: it begins with '/' and holds no other. No
// switch holds a second '/', so "/srv/bbs/nodes" is a path, tried as the directory
// wherever the form of the command line puts it; "/srv" alone stays a switch, and "/srv/"
// names the directory.
bool IsSwitch(std::string_view arg);

// Whether the argument is a switch written with '-', the other switch character of DOS
// programs: "-Z" is "/Z", "-O1" is "/O1", "-?" is "/?". "-" alone is none. Nor is an
// argument that holds a '/' after its first character, as for '/': "-nodes/x" can only be
// a path, a directory whose name begins with '-', and is tried as one wherever it stands,
// where taking it as the switch "-n" would change the run without a word.
bool IsDashSwitch(std::string_view arg);

// Applies a switch to the options: the letter after the '/' or '-' picks the row, whatever
// follows it is the switch's own. A letter that is no switch is refused, and so is a bad
// value; /H and /? ask for the help screen.
Result<void> ParseSwitch(std::string_view arg, Options& options);

}  // namespace kelmar
