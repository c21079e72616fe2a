#pragma once

#include "state/run_state.h"

namespace kelmar {

// The rotations of the weekday ring that /O0 to /O6 install: row n starts n days after
// Friday.
const WeekdayRing& OffsetRing(int n);

// Applies the argument in ArgBuffer when it is a switch; sets notOption when it does not
// begin with '/'. Ends the run with the help screen (7) or an /F length error (2).
void ParseSwitch(RunState& run);

}  // namespace kelmar
