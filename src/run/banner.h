#pragma once

#include "console/platform.h"

namespace kelmar {

// The program's name, version and build, then who wrote it and for whom.
void WriteBanner(Platform& os);

}  // namespace kelmar
