#pragma once

// The GNU-style options that may come before the DOS arguments.

#include <span>
#include <string>

#include "args/options.h"

namespace kelmar {

// Every leading argument that begins with "--" is a long option of the option table, up
// to "--", which ends them and is dropped. An argument that does not begin with "--" ends
// them too, so no DOS command line, which has none, changes meaning.
LongOptions ReadLongOptions(std::span<const std::string> args);

}  // namespace kelmar
