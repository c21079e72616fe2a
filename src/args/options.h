#pragma once

// What the command line and the environment ask of a run.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmar {

inline constexpr std::string_view kDefaultListingName = "FILES.BBS";
inline constexpr std::string_view kDefaultNewsBase = "FNEWS";

struct Options {
  // The letter after the point of an archived weekly file (/A /D /L /J /P /Z), which stems
  // given on the command line carry too.
  char archiveLetter = 'A';
  bool unarchived = false;  // /N: NODEDIFF.nnn, three digits after the point
  int offset = 0;           // /On: the week starts n days after Friday
  // /F: the news file's base name, upper case; without it the run updates the nodelist.
  std::optional<std::string> newsBase;
  std::string diffStem = "NODEDIFF";  // upper case, as given on the command line
  std::string listStem = "NODELIST";
  bool singleFile = false;  // one stem given: only the NODEDIFF kind is looked for
  // The file area as the messages show it (upper case where the system ignores the case
  // of names, as typed elsewhere); empty for the current directory.
  std::string directory;
  // The file area as it was written, which its lookups try first: a path whose case is
  // right is found without reading the directories above it, which may not be readable.
  std::string directoryAsWritten;
  std::string listingName = std::string(kDefaultListingName);
};

// What the long options ask, which may stand anywhere before "--", and the DOS arguments
// around them.
struct LongOptions {
  bool dryRun = false;                 // --dry-run: the whole run, with nothing written
  bool quiet = false;                  // --quiet: the rewrites and the outcome, nothing more
  bool help = false;                   // --help
  bool version = false;                // --version
  std::optional<std::string> logFile;  // --log=FILE or --log FILE: a line per run appended
  // The first long option refused, as it was written: one that is none of them, or, when
  // valueMissing, one without the value it needs ("--log" last, "--log=").
  std::optional<std::string> refused;
  bool valueMissing = false;
  // The other arguments in their order, for the DOS command line; the first dashSwitches
  // of them stood before "--", where '-' begins a switch as '/' does.
  std::vector<std::string> dosArgs;
  std::size_t dashSwitches = 0;
};

// A weekly file's base name: the stem, the point and, for an archived file, the letter
// ("NODEDIFF.A", "NODEDIFF.").
inline std::string WeeklyBase(std::string_view stem, const Options& options) {
  std::string base(stem);
  base += '.';
  if (!options.unarchived) base += options.archiveLetter;
  return base;
}

}  // namespace kelmar
