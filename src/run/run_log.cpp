#include "run/run_log.h"

#include <cstdio>

namespace kelmar {

namespace {

std::string Joined(const std::vector<std::string>& names, const char* between) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : between) + name;
  return joined;
}

std::string Changes(const std::vector<Rewrite>& rewrites) {
  std::string changes;
  for (const Rewrite& rewrite : rewrites) {
    changes += (changes.empty() ? "" : ", ") + rewrite.before + " -> " + rewrite.after;
  }
  return changes;
}

// What the exit code means, in a few words, and what the run knows of it.
class Meaning {
 public:
  Meaning(const Options& options, const std::string& reason)
      : listing_(options.listingName), reason_(reason) {}

  std::string operator()(const ArgumentError& error) const {
    switch (error.kind) {
      case ArgumentError::Kind::kShowHelp:
      case ArgumentError::Kind::kInvalidSwitch:
      case ArgumentError::Kind::kInvalidOffset:
        return "help shown";
      case ArgumentError::Kind::kInvalidListingName:
        return "bad KELMAR: " + error.shown;
      case ArgumentError::Kind::kUnknownLongOption:
        return "unknown option " + error.shown;
      default:
        return "bad argument";
    }
  }
  std::string operator()(const ClockUnreadable&) const { return "clock unreadable"; }
  std::string operator()(const TextShown&) const { return "text shown"; }
  std::string operator()(const DiskError&) const {
    return "disk error" + (reason_.empty() ? "" : ": " + reason_);
  }
  std::string operator()(const ListingMissing&) const {
    return "no listing: " + (reason_.empty() ? listing_ + " not found" : reason_);
  }
  std::string operator()(const FilesMissing& missing) const {
    return "not yet: " + Joined(missing.names, " or ") + " not found";
  }
  std::string operator()(const EntryMissing& missing) const {
    return "no entry: " + Joined(missing.patterns, " or ") + " not in " + listing_;
  }
  std::string operator()(const AlreadyUpdated&) const { return "already updated " + listing_; }
  std::string operator()(const Updated& updated) const {
    return "updated " + listing_ + ": " + Changes(updated.rewrites);
  }
  std::string operator()(const WouldUpdate& would) const {
    return "would update " + listing_ + ": " + Changes(would.rewrites);
  }

 private:
  const std::string& listing_;
  const std::string& reason_;
};

}  // namespace

std::string RunLogLine(const std::optional<LocalTime>& at, long processId, const std::string& area,
                       ExitCode code, const Ending& ending, const Options& options,
                       const std::string& reason) {
  char stamp[32] = "0000-00-00 00:00:00";  // a clock that cannot be read
  if (at) {
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", at->year, at->month,
                  at->day, at->hour, at->minute, at->second);
  }
  std::string line = std::string(stamp) + " kelmar[" + std::to_string(processId) + "] " + area +
                     ": " + std::to_string(static_cast<int>(code)) + " " +
                     std::visit(Meaning(options, reason), ending);
  if (options.dryRun) line += " (dry run)";
  // One run is one line, whatever bytes the entries or the names hold.
  return EscapeNonPrintable(line) + "\n";
}

}  // namespace kelmar
