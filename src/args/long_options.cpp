#include "args/long_options.h"

namespace kelmar {

LongOptions ReadLongOptions(std::span<const std::string> args) {
  LongOptions options;
  std::size_t taken = 0;
  for (; taken < args.size() && args[taken].starts_with("--"); ++taken) {
    const std::string& arg = args[taken];
    if (arg == "--") {
      ++taken;
      break;
    }
    if (arg == "--dry-run") {
      options.dryRun = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg.starts_with("--log=") && arg.size() > 6) {
      options.logFile = arg.substr(6);
    } else if (!options.unknown) {
      options.unknown = arg;
    }
  }
  options.dosArgs = args.subspan(taken);
  return options;
}

}  // namespace kelmar
