#pragma once

#include "listing/entry_kind.h"
#include "state/run_state.h"

namespace kelmar {

// The report lines, the scan, the in-place rewrite of the entry digits and the close.
// Never returns: exit code 0, 1, 5 or 6.
[[noreturn]] void UpdateNodelistEntries(RunState& run);

}  // namespace kelmar
