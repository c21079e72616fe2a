#pragma once

// A switch that no row of the option table is, for the tests of an unknown switch: taken
// from the table, so that a switch added later never turns such a test into a test of it.

#include <string>

#include "args/option_table.h"

namespace kelmar::testing {

// The first letter A to Z that is no switch's, after the lead ('/' or '-'): "/B".
inline std::string UnusedSwitch(char lead = '/') {
  char letter = 'A';
  while (letter < 'Z' && FindSwitch(letter)) ++letter;
  return std::string(1, lead) + letter;
}

}  // namespace kelmar::testing
