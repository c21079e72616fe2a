#pragma once

// The switches of the command line, in one table from which both their parsing and the
// help screen come. A new switch is a row here, a line of the expected help screen in the
// tests and an entry in kelmar(1).

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "args/argument_error.h"
#include "args/options.h"

namespace kelmar {

// A line of the help screen: "  Kelmar /On      -  use n days (0-6) offset from Friday".
struct SwitchHelp {
  std::string_view usage;    // "/On"; empty for no line
  std::string_view meaning;  // "use n days (0-6) offset from Friday"
};

struct Switch {
  char key;  // the letter after the '/', upper case; a lower-case one means the same
  // What the switch sets; arg is the whole argument, "/Fsnews". A refusal ends the run.
  std::optional<ArgumentError> (*apply)(std::string_view arg, Options& options);
  std::array<SwitchHelp, 2> help;  // in the order the help screen shows them
  bool helpNamesListing;           // its help lines end " in " and the listing's name
};

// Every switch, in the order of the help screen.
std::span<const Switch> SwitchTable();

// Whether the argument is tried as a switch: it begins with '/' and holds no other. No
// switch holds a second '/', so "/srv/bbs/nodes" is a path, tried as the directory (or
// taken as a stem) wherever the form of the command line puts it; "/srv" alone stays a
// switch, and "/srv/" names the directory.
bool IsSwitch(std::string_view arg);

// Applies a switch to the options: the letter after the '/' picks the row, whatever
// follows it is the switch's own. A letter that is no switch is refused, and so is a bad
// value; /H and /? ask for the help screen.
std::optional<ArgumentError> ParseSwitch(std::string_view arg, Options& options);

}  // namespace kelmar
