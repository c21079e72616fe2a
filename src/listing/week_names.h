#pragma once

// What the listing stages take of the command line, built once above them: where the file
// area is, the listing's name and the names of the week's files.

#include <optional>
#include <string>

namespace kelmar {

struct WeekNames {
  // The file area as written and "\" when one was given, nothing for the current
  // directory: what the listing's name and the weekly files' patterns follow.
  std::string directoryPart;
  std::string listingName;  // "FILES.BBS"
  // The weekly files' base names: stem, point and archive letter ("NODEDIFF.A"), or stem
  // and point under /N ("NODEDIFF.").
  std::string diffBase;
  std::string listBase;
  bool unarchived = false;  // /N: three digits after the point
  bool singleFile = false;  // one stem given: only the NODEDIFF kind is looked for
  // /F: the news file's base name; without it the run updates the nodelist.
  std::optional<std::string> newsBase;
};

}  // namespace kelmar
