#pragma once

// One entry rewritten in place, as the report line and the log tell it.

#include <cstddef>
#include <string>

namespace kelmar {

// One entry rewritten in place: the word as it was read and as it now stands, for the
// report line.
struct Rewrite {
  std::string before;
  std::string after;
  std::size_t change = 0;  // the listing's staged change that holds it
};

}  // namespace kelmar
