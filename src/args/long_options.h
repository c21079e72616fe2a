#pragma once

// The GNU-style options that may come before the DOS arguments.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelmar {

struct LongOptions {
  bool dryRun = false;                   // --dry-run: the whole run, with nothing written
  bool help = false;                     // --help
  bool version = false;                  // --version
  std::optional<std::string> logFile;    // --log=FILE: one line per run appended to FILE
  std::optional<std::string> unknown;    // the first that is none of them
  std::span<const std::string> dosArgs;  // what follows them, for the DOS command line
};

// Every leading argument that begins with "--" is a long option, up to "--", which ends
// them and is dropped. An argument that does not begin with "--" ends them too, so no DOS
// command line, which has none, changes meaning.
LongOptions ReadLongOptions(std::span<const std::string> args);

// The lines --help shows after the help screen: one for each long option.
inline constexpr std::string_view kLongOptionHelp[] = {
    "  kelmar --dry-run  -  all but the writes; ends as the run would",
    "  kelmar --log=FILE -  one line per run appended to FILE",
    "  kelmar --help     -  this help",
    "  kelmar --version  -  the version line",
};

}  // namespace kelmar
