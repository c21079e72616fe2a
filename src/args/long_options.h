#pragma once

// The GNU-style options, read as getopt_long reads them, and the DOS arguments around them.

#include <span>
#include <string>

#include "args/options.h"

namespace kelmar {

// Every argument before "--" that begins with "--" is a long option of the option table,
// wherever it stands; "--" ends them and is dropped, and what follows it is left as it
// is. One that takes a value has it after its '=' or as the next argument, whatever that
// holds ("--log FILE"). The other arguments keep their order for the DOS command line,
// which has no argument beginning with "--" of its own.
LongOptions ReadLongOptions(std::span<const std::string> args);

}  // namespace kelmar
