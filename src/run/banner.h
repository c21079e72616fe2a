#pragma once

#include "console/platform.h"

namespace kelmar {

// The program's name, version and build, then who wrote it and for whom.
void WriteBanner(Platform& os);

// The banner's first line alone.
void WriteVersion(Platform& os);

}  // namespace kelmar
