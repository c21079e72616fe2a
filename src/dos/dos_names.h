#pragma once

// DOS file names: the characters a name may hold, the 8.3 form and wildcard matching.

#include <string_view>

namespace kelmar {

// A letter, a digit or one of # @ ! $ _ - ( ) & % ~ ' { }. The point is not included: it
// separates a name from its extension.
bool IsDosNameChar(unsigned char c);

// 1 to 8 name characters, optionally followed by a point and 1 to 3 more. Host names that
// fail this (too long, two points, a leading point) are invisible to the DOS view.
bool IsShortDosName(std::string_view name);

// Whether name matches the 8.3 wildcard pattern (no directory part) the way DOS compares
// them: both split at the point into fields of 8 and 3 padded with blanks, characters past
// a field's width ignored, "*" turning the rest of its field into "?", "?" matching any
// character including the padding blank, and letters compared without regard to case.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace kelmar
