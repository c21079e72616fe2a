#include "run/run_log.h"

#include <cstdio>

namespace kelmar {

std::string RunLogLine(const std::optional<LocalTime>& at, long processId, const std::string& area,
                       ExitCode code, const Ending& ending, const Options& options,
                       const std::string& reason, bool dryRun) {
  char stamp[32] = "0000-00-00 00:00:00";  // a clock that cannot be read
  if (at) {
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", at->year, at->month,
                  at->day, at->hour, at->minute, at->second);
  }
  std::string line = std::string(stamp) + " kelmar[" + std::to_string(processId) + "] " + area +
                     ": " + std::to_string(static_cast<int>(code)) + " " +
                     MeaningFor(ending, options, reason);
  if (dryRun) line += " (dry run)";
  // One run is one line, whatever bytes the entries or the names hold.
  return EscapeNonPrintable(line) + "\n";
}

}  // namespace kelmar
