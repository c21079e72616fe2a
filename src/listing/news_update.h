#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "dos/text_file.h"
#include "state/run_state.h"

namespace kelmar {

// The length of a news word's name part (the place of its first point) when the word can
// take the found news file's name in place: its point lies within its first nine
// characters and the found name's own name part is just as long.
std::optional<std::size_t> NewsNameLength(const Word& word, const std::string& found);

// Under /F: finds the news file and copies its name part into the first news entry of the
// listing, in place, keeping the entry's extension. Never returns: exit code 0, 1, 3, 4,
// 5 or 6.
[[noreturn]] void UpdateNewsEntry(RunState& run);

}  // namespace kelmar
