#include "run/run_sequence.h"

#include <memory>

#include "args/dispatch.h"
#include "args/help_screen.h"
#include "args/listing_name.h"
#include "args/long_options.h"
#include "calendar/calendar.h"
#include "listing/listing_open.h"
#include "listing/news_update.h"
#include "listing/nodelist_update.h"
#include "listing/presence.h"
#include "run/banner.h"
#include "run/reports.h"
#include "run/run_log.h"

namespace kelmar {

namespace {

Ending FromStop(const ListingStop& stop) {
  return std::visit([](const auto& reason) -> Ending { return reason; }, stop);
}

// How long a run waits for another program's lock on the listing before it gives up.
constexpr int kLockWaitMilliseconds = 10000;

// Nothing when the listing is open and locked for the run, with the lock other programs
// that edit it honour; else how the run ends: the listing missing when it could not be
// opened, the disk error, with nothing written, when another program's lock stays held.
std::optional<Ending> HoldListing(const FileArea::Opened& opened, const Options& options) {
  if (!opened.file) return ListingMissing{{"", opened.refusal}};
  if (opened.file->Lock(kLockWaitMilliseconds)) return std::nullopt;
  return DiskError{{options.listingName + " is locked by another program; nothing written", {}}};
}

// Why a commit failed, in the words of the line on standard error.
std::string CommitFailure(CommitResult result, const std::string& listingName) {
  switch (result) {
    case CommitResult::kChanged:
      return listingName + " changed during the run; nothing written";
    case CommitResult::kReplaced:
      return listingName + " was replaced during the run; nothing written";
    case CommitResult::kChangedWhileWritten:
      return listingName + " was cut short, grown or replaced while it was written";
    case CommitResult::kCommitted:
    case CommitResult::kFailed:
      break;
  }
  return "";
}

// Commits the rewrites staged in the listing and then shows them: nothing reaches the
// console between the scan and the close, so a paused terminal (Ctrl-S) cannot hold the
// run in the middle while another program edits the file. The ending is whenCommitted, or
// the disk error when not every byte reached the file. A dry run commits nothing: the
// listing is closed as the run ends, with no write and no sync, and an update it would
// have made says so.
Ending CommitRewrites(Console& console, TextFile& listing, const Options& options,
                      const std::vector<Rewrite>& rewrites, Ending whenCommitted) {
  CommitResult result = options.dryRun ? CommitResult::kCommitted : listing.CloseFile();
  for (const Rewrite& rewrite : rewrites) ReportRewrite(console, rewrite);
  if (result != CommitResult::kCommitted) {
    return DiskError{{CommitFailure(result, options.listingName), listing.Fault()}};
  }
  if (options.dryRun && std::holds_alternative<Updated>(whenCommitted)) {
    return WouldUpdate{rewrites};
  }
  return whenCommitted;
}

// opened holds no file when the listing could not be opened for update.
Ending UpdateNews(Console& console, FileArea& area, const Options& options,
                  const FileArea::Opened& opened) {
  ReportUsing(console, options.listingName);
  if (std::optional<Ending> stop = HoldListing(opened, options)) return *stop;
  TextFile& listing = *opened.file;
  RewritesOrStop update = UpdateNewsEntry(listing, area, options);
  if (const ListingStop* stop = std::get_if<ListingStop>(&update)) return FromStop(*stop);
  const std::vector<Rewrite>& rewrites = std::get<std::vector<Rewrite>>(update);
  // A listing without a news entry is closed as any other before the run says so.
  Ending none = EntryMissing{{NewsPattern(*options.newsBase)}};
  return CommitRewrites(console, listing, options, rewrites,
                        rewrites.empty() ? none : Updated{rewrites});
}

Ending UpdateNodelist(Console& console, FileArea& area, const Options& options,
                      const FileArea::Opened& opened, const Today& today, const DaySuffix& suffix) {
  if (std::optional<Ending> stop = HoldListing(opened, options)) return *stop;
  TextFile& listing = *opened.file;
  EntryKind diff = DiffEntryKind(options, suffix);
  EntryKind list = ListEntryKind(options, suffix);
  const EntryKind* listLookedFor = options.singleFile ? nullptr : &list;
  if (std::optional<ListingStop> stop = CheckWeeklyFiles(area, options, diff, listLookedFor)) {
    return FromStop(*stop);
  }
  ReportUsing(console, options.listingName);
  ReportJulianDate(console, today.dayOfYear);
  RewritesOrStop update = UpdateNodelistEntries(listing, diff, listLookedFor);
  if (const ListingStop* stop = std::get_if<ListingStop>(&update)) return FromStop(*stop);
  const std::vector<Rewrite>& rewrites = std::get<std::vector<Rewrite>>(update);
  return CommitRewrites(console, listing, options, rewrites, Updated{rewrites});
}

}  // namespace

RunEnd RunKelmar(Machine machine, Console& console, const LongOptions& longOptions) {
  RunEnd end{TextShown{}, Options{}};
  if (longOptions.unknown) {
    return {ArgumentError{ArgumentError::Kind::kUnknownLongOption, *longOptions.unknown, {}, {}},
            end.options};
  }
  if (longOptions.version) {
    WriteVersion(console);
    return end;
  }
  // One reading of the clock serves the whole run. It comes first, before the screen is
  // cleared, as it always has: a machine whose clock cannot be read gets the clock error
  // and nothing else, --help included, so a broken clock never passes unnoticed.
  std::optional<Today> today = ReadDayOfYear(machine.host.ReadLocalClock());
  if (!today) return {ClockUnreadable{}, end.options};
  // The arguments are classified before anything is shown, so that what they ask can
  // shape the screen; a refusal of them is still shown after the banner, and after a
  // refusal of the listing's name and --help, which come first.
  FileArea area(machine.host, machine.paths);
  OrRefusal<Options> classified = ClassifyArguments(area, longOptions.dosArgs);
  console.ClearScreen();
  WriteBanner(console);
  OrRefusal<std::string> name = ResolveListingName(machine.host);
  if (const ArgumentError* refused = std::get_if<ArgumentError>(&name)) {
    return {*refused, end.options};
  }
  end.options.listingName = std::get<std::string>(name);
  if (longOptions.help) {
    WriteLongHelp(console, end.options.listingName);
    return end;
  }
  if (const ArgumentError* refused = std::get_if<ArgumentError>(&classified)) {
    return {*refused, end.options};
  }
  std::get<Options>(classified).listingName = end.options.listingName;
  end.options = std::get<Options>(classified);
  end.options.dryRun = longOptions.dryRun;
  const Options& options = end.options;
  DaySuffix suffix = MakeDaySuffix(ComputeTargetDay(*today, OffsetRing(options.offset)).number);
  // Closed as the run ends: whatever was staged and not committed by then is dropped.
  FileArea::Opened listing = OpenListing(area, options);
  end.ending = options.newsBase ? UpdateNews(console, area, options, listing)
                                : UpdateNodelist(console, area, options, listing, *today, suffix);
  return end;
}

namespace {

// Runs KELMAR and shows how it ended; end holds the ending and the options afterwards.
ExitCode RunAndShow(Machine machine, Console& console, const LongOptions& longOptions,
                    RunEnd& end) {
  try {
    end = RunKelmar(machine, console, longOptions);
  } catch (...) {
    // Memory ran out (or some other failure no stage expects): the run cannot go on, and
    // the listing's staged changes, if any, were dropped unwritten as it closed. The
    // disk-error line says it did not finish, if there is still memory to say it, on a
    // line of its own whatever was cut off.
    end.ending = DiskError{};
    try {
      console.BreakLine();
    } catch (...) {
    }
  }
  try {
    return EndRun(console, machine.host, end.options, end.ending);
  } catch (...) {
    // Not even the ending could be shown: the disk-error line as plain text, on a line of
    // its own, as the host writes it without allocating, and the code all the same.
    try {
      console.BreakLine();
      machine.host.WriteOutput(kDiskErrorLine);
    } catch (...) {
    }
    return ExitCode::kDiskError;
  }
}

// The run's line for the log; a log that cannot be written is said on standard error.
void AppendToLog(Host& host, const std::string& logFile, ExitCode code, const RunEnd& end) {
  std::string area = host.FullPath(
      end.options.directoryAsWritten.empty() ? std::string(".") : end.options.directoryAsWritten);
  std::string line = RunLogLine(host.ReadLocalClock(), host.ProcessId(), area, code, end.ending,
                                end.options, ReasonFor(end.ending, host));
  std::string reason = host.AppendLine(logFile, line);
  if (!reason.empty()) host.WriteError("kelmar: " + logFile + ": cannot append: " + reason + "\n");
}

}  // namespace

int RunToEnd(Machine machine, std::span<const std::string> args) {
  Console console(machine.host, machine.nativeConsole);
  LongOptions longOptions = ReadLongOptions(args);
  RunEnd end{DiskError{}, Options{}};
  ExitCode code = RunAndShow(machine, console, longOptions, end);
  // The log says a dry run was one, however early the run ended.
  end.options.dryRun = longOptions.dryRun;
  if (longOptions.logFile) {
    try {
      AppendToLog(machine.host, *longOptions.logFile, code, end);
    } catch (...) {
      // Memory gone: the run's own code still stands, unlogged.
    }
  }
  return static_cast<int>(code);
}

}  // namespace kelmar
