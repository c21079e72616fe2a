#pragma once

#include <string>

#include "state/run_state.h"

namespace kelmar {

// The one stem in ArgBuffer replaces NODEDIFF; single-file mode. Exit code 2 when the stem
// is longer than 8 characters.
void TakeOneStem(RunState& run);

// The stem in ArgBuffer replaces NODEDIFF and second replaces NODELIST. Exit code 2 when
// either is longer than 8 characters.
void TakeTwoStems(RunState& run, const std::string& second);

}  // namespace kelmar
