#pragma once

#include <optional>
#include <string_view>

#include "args/options.h"
#include "outcome/result.h"

namespace kelmar {

// The one stem replaces NODEDIFF, upper-cased; single-file mode. A stem longer than 8
// characters is refused, shown as it was handed over.
Result<void> TakeOneStem(std::string_view stem, Options& options);

// The first stem replaces NODEDIFF and the second NODELIST, each refused when longer than
// 8 characters.
Result<void> TakeTwoStems(std::string_view first, std::string_view second, Options& options);

}  // namespace kelmar
