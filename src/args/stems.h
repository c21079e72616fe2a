#pragma once

#include <optional>
#include <string_view>

#include "args/argument_error.h"
#include "args/options.h"

namespace kelmar {

// The one stem replaces NODEDIFF, upper-cased; single-file mode. A stem longer than 8
// characters is refused, shown as it was handed over.
std::optional<ArgumentError> TakeOneStem(std::string_view stem, Options& options);

// The first stem replaces NODEDIFF and the second NODELIST, each refused when longer than
// 8 characters.
std::optional<ArgumentError> TakeTwoStems(std::string_view first, std::string_view second,
                                          Options& options);

}  // namespace kelmar
