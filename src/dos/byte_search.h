#pragma once

// Fast search for where a word may begin with a given prefix.

#include <cstddef>

namespace kelmar {

// The first position p in [begin, end - gap) where p[0] == first and p[gap] == last, or
// nullptr. A hundred and twenty-eight positions are tested at a time, so a listing of any
// size is passed over at memory speed; the caller checks each candidate in full.
const char* FindPairedBytes(const char* begin, const char* end, char first, char last,
                            std::size_t gap);

}  // namespace kelmar
