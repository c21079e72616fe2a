#pragma once

// The program-wide state the stages of a run leave for each other. Every stage reads and
// updates it and reports through RunFlags; none returns a result to its caller.

#include <array>
#include <memory>
#include <string>

#include "console/platform.h"
#include "dos/text_file.h"

namespace kelmar {

// The yes/no switches of a run, each the character 'y' or 'n'.
struct RunFlags {
  char unarchived = 'n';
  char yearWrapped = 'n';
  char diffFound = 'n';
  char listFound = 'n';
  char newsFound = 'n';
  char pathGiven = 'n';
  char notOption = 'n';
  char newsMode = 'n';
  char singleFile = 'n';
  char listingFound = 'y';
};

using WeekdayRing = std::array<std::string, 7>;

// The target day's number in the two forms written into entries.
struct DaySuffix {
  std::string threeDigits;  // unarchived entries: "005", "363"
  char tens = '0';          // archived entries: the last two decimal digits
  char units = '0';
};

struct RunState {
  explicit RunState(Platform& platform) : os(platform) {}

  Platform& os;
  RunFlags flags;

  std::string listingName = "FILES.BBS";
  std::string argBuffer;
  std::string directoryName;

  std::string diffBase = "NODEDIFF.A";
  std::string listBase = "NODELIST.A";
  std::string unarchivedDiffBase = "NODEDIFF.";
  std::string unarchivedListBase = "NODELIST.";
  std::string newsBase = "FNEWS";

  WeekdayRing weekdayRing = {"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"};
  int today = 0;
  int previousYearLength = 365;
  DaySuffix daySuffix;

  std::unique_ptr<TextFile> listing;  // nullptr when the open failed
};

}  // namespace kelmar
