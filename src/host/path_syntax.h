#pragma once

#include <cerrno>
#include <cstdint>

namespace kelmar {

// What a path of the system the program runs on may hold, picked once at its start.
struct PathSyntax {
  // A path may begin with a drive ("C:"), naming a root of the system's own. Without
  // drives such a path names nothing.
  bool drives = false;
  // Entries may be hidden (HostEntry::hidden); a hidden file is no weekly file.
  bool hiddenEntries = false;
  // The system finds names without regard to case, so a path upper-cased, as DOS showed
  // it, still names what was typed. Where case tells names apart, a path is shown as it
  // was typed: in upper case it would name another.
  bool namesIgnoreCase = false;
  // A file may be written unless its one read-only attribute is set, as on DOS
  // (HostEntry::ownerWritable is that attribute, inverted). Without it the owner's write
  // bit stands for the attribute, and a refusal names the bit, which is what such a system
  // lets its user change.
  bool readOnlyAttribute = false;
  // The error a look at a path longer than the system takes fails with (ENAMETOOLONG;
  // ERROR_FILENAME_EXCED_RANGE on Windows): such a path may well name something, and is
  // never said to name nothing.
  std::uint32_t tooLongError = ENAMETOOLONG;
};

inline constexpr PathSyntax kPosixPaths{};
inline constexpr PathSyntax kWindowsPaths{.drives = true,
                                          .hiddenEntries = true,
                                          .namesIgnoreCase = true,
                                          .readOnlyAttribute = true,
                                          .tooLongError = 206};

}  // namespace kelmar
