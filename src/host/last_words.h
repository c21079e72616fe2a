#pragma once

#include <string_view>

namespace kelmar {

// What a process says when memory has run out even for an exception: chosen when the run
// starts, before anything can run short, and written with no allocation.
struct LastWords {
  std::string_view output;  // standard output's line, in the encoding it is shown in
  std::string_view error;   // standard error's line
};

}  // namespace kelmar
