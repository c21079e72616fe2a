#pragma once

#include "console/console.h"

namespace kelmar {

// The program's name, version and build, then who wrote it and for whom.
void WriteBanner(Console& console);

// The banner's first line alone. "(286)" names the processor the first builds were for;
// scripts that read the version line expect it there.
void WriteVersion(Console& console);

}  // namespace kelmar
