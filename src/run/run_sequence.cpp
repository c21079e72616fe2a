#include "run/run_sequence.h"

#include <memory>
#include <new>

#include "args/dispatch.h"
#include "args/help_screen.h"
#include "args/listing_name.h"
#include "args/long_options.h"
#include "calendar/calendar.h"
#include "listing/listing_commit.h"
#include "listing/listing_open.h"
#include "listing/news_update.h"
#include "listing/nodelist_update.h"
#include "listing/presence.h"
#include "run/banner.h"
#include "run/reports.h"
#include "run/run_log.h"

namespace kelmar {

namespace {

// A reading out of range is none: the log line then carries the noughts of a clock that
// cannot be read, not an hour 25.
std::optional<LocalTime> ReadClock(Host& host) {
  HostResult<LocalTime> now = host.ReadLocalClock();
  if (!now.ok() || !IsClockReadingInRange(now.value())) return std::nullopt;
  return now.value();
}

// The file area the log line names as it was written: the directory the run worked in, or
// for a directory argument refused, that argument, so that the line says which area's run
// went wrong rather than where it was started.
std::string AreaAsWritten(const RunEnd& end) {
  if (const auto* refused = std::get_if<ArgumentError>(&end.ending)) {
    if (refused->kind == ArgumentError::Kind::kMissingPath ||
        refused->kind == ArgumentError::Kind::kPathTooLong ||
        refused->kind == ArgumentError::Kind::kInvalidDrivePath) {
      return refused->given;
    }
  }
  return end.options.directoryAsWritten.empty() ? std::string(".") : end.options.directoryAsWritten;
}

// The run's line for the log, as it ends with code.
std::string LogLineFor(Host& host, ExitCode code, const RunEnd& end, bool dryRun) {
  std::string written = AreaAsWritten(end);
  HostResult<std::string> area = host.FullPath(written);
  return RunLogLine(end.clock, host.ProcessId(), area.ok() ? area.value() : written, code,
                    end.ending, end.options, ReasonFor(end.ending, host), dryRun);
}

// How a commit that did not succeed ends the run, naming the listing. What was found
// rather than a call that failed is said as a sentence about the listing:
// "/srv/bbs/nodes/FILES.BBS changed during the run; nothing written". Another program at
// work on the listing before anything was written is no disk error.
Ending CommitFailure(const CommitOutcome& outcome, const std::string& path) {
  auto found = [&](std::string_view words) { return Reason{"", path + std::string(words), {}}; };
  using Why = ListingInUse::Why;
  switch (outcome.result) {
    case CommitResult::kLocked:
      return HeldByAnother(path);
    case CommitResult::kChanged:
      return ListingInUse{Why::kChanged, found(" changed during the run; nothing written")};
    case CommitResult::kReplaced:
      return ListingInUse{Why::kReplaced, found(" was replaced during the run; nothing written")};
    case CommitResult::kChangedWhileWritten:
      return ListingInUse{Why::kChangedWhileWritten,
                          found(" changed while it was written; it may not hold the update")};
    case CommitResult::kReplacedWhileWritten:
      return DiskError{
          found(" was replaced while it was written; the file now at its name does not hold it")};
    case CommitResult::kNotReadBack:
      return DiskError{
          found(" was written and synced, but the bytes are not there when read back")};
    case CommitResult::kNotReadForMemory:
      return DiskError{
          found(" was written and synced, but memory ran out before it could be read back")};
    case CommitResult::kFailed:
    case CommitResult::kCommitted:
      break;
  }
  return DiskError{Reason{path, std::string(outcome.what), outcome.status}};
}

// What the listing stages take of the options: the area, the listing and the week's names.
WeekNames WeekNamesOf(const Options& options) {
  WeekNames names;
  if (!options.directoryAsWritten.empty()) names.directoryPart = options.directoryAsWritten + "\\";
  names.listingName = options.listingName;
  names.diffBase = WeeklyBase(options.diffStem, options);
  names.listBase = WeeklyBase(options.listStem, options);
  names.unarchived = options.unarchived;
  names.singleFile = options.singleFile;
  names.newsBase = options.newsBase;
  return names;
}

// What a run has to hand while it goes on.
struct Run {
  Machine machine;
  Console& console;
  const LongOptions& longOptions;
  RunEnd& end;
  WeekNames names;
};

// The log is never a file the run works on: appended to, the listing or a weekly file
// would get the run's line in its bytes. So each file the area has given the run is
// checked against the log as soon as it is known, before anything is written. The log's
// name is looked at through every link, so that any other name of the same file (a link, a
// hard link, another case where the file system ignores it) is refused too; the append
// checks the file it opens once more, whatever the name leads to by then.
Result<void> RefuseLogInto(Run& run, const FileArea& area) {
  if (!run.longOptions.logFile) return {};
  const std::string& logFile = *run.longOptions.logFile;
  HostResult<HostEntry> log = run.machine.host.Stat(logFile);
  // A log that is not there yet is made as a new file; one that cannot be looked at is
  // said when the append fails.
  if (!log.ok()) return {};
  for (const GivenFile& file : area.FilesGiven()) {
    if (file.id != log->id()) continue;
    return ArgumentError{ArgumentError::Kind::kLogIsRunFile, logFile,
                         file.opened ? "listing" : "weekly file", file.path};
  }
  return {};
}

// A log whose name leads through another user's link is refused before the run does
// anything, as the listing is: run by root in a directory others can write to, the run's
// line would otherwise go into whatever file of someone else's that user chose. The append
// asks the same of the name once more, whatever it leads to by then.
Result<void> RefuseUntrustedLog(Host& host, const LongOptions& longOptions) {
  if (!longOptions.logFile) return {};
  const std::string& logFile = *longOptions.logFile;
  if (host.CheckLinks(logFile).kind() != HostStatus::Kind::kUntrustedLink) return {};
  return ArgumentError{ArgumentError::Kind::kLogUntrustedLink, logFile, {}, {}};
}

// Commits the rewrites staged in the listing, then shows them. Everything the run shows
// and logs once the commit succeeds is made ready before it (the report lines and the
// ending's messages, held back in the console; the log line), so that nothing can fail
// between a listing safely updated and the code that says so, and nothing reaches the
// console while the listing is locked, so a paused terminal (Ctrl-S) or a full pipe never
// holds the lock. When the commit does not succeed what was made ready is dropped: only
// the rewrites that reached the file are reported, and the ending says why (another program at work
// on the listing, or the disk error).
//
// A dry run asks what the commit asks before its writes: it takes the lock and waits for
// it as long, looks at the listing again under it, and closes it, with no write and no
// sync; it ends as the real run would up to there, and an update it would have made says
// so.
Ending CommitRewrites(Run& run, ListingFile& listing, const std::vector<Rewrite>& rewrites,
                      Ending whenCommitted) {
  Console& console = run.console;
  const Options& options = run.end.options;
  if (run.longOptions.dryRun) {
    CommitOutcome checked = CheckListing(run.machine.host, listing, run.machine.lockWait);
    if (checked.result != CommitResult::kCommitted) return CommitFailure(checked, listing.path());
    for (const Rewrite& rewrite : rewrites) ReportRewrite(console, rewrite);
    if (std::holds_alternative<Updated>(whenCommitted)) return WouldUpdate{rewrites};
    return whenCommitted;
  }
  console.Hold();
  for (const Rewrite& rewrite : rewrites) ReportRewrite(console, rewrite);
  ExitCode code = WriteEnding(console, options, whenCommitted);
  console.ReadyToRelease();
  std::optional<std::string> logLine;
  if (run.longOptions.logFile) {
    RunEnd prepared = run.end;
    prepared.ending = whenCommitted;
    logLine = LogLineFor(run.machine.host, code, prepared, run.longOptions.dryRun);
  }
  CommitOutcome outcome = CommitListing(run.machine.host, listing, run.machine.lockWait);
  if (outcome.result == CommitResult::kCommitted) {
    run.end.shown = true;
    run.end.shownCode = code;
    run.end.logLine = std::move(logLine);
    console.Release();
    return whenCommitted;
  }
  console.DropHeld();
  for (const Rewrite& rewrite : rewrites) {
    if (outcome.reached[rewrite.change]) ReportRewrite(console, rewrite);
  }
  return CommitFailure(outcome, listing.path());
}

Result<Ending> UpdateNews(Run& run, FileArea& area, ListingFile& listing) {
  const Options& options = run.end.options;
  run.console.SendGathered();  // nothing goes out from the scan to the close
  Result<std::vector<Rewrite>> update = UpdateNewsEntry(listing, area, run.names);
  // The news file found is looked at before anything else is made of the search.
  KELMAR_TRY(RefuseLogInto(run, area));
  KELMAR_TRY_ASSIGN(rewrites, std::move(update));
  // A listing without a news entry is closed as any other before the run says so.
  Ending none = EntryMissing{{NewsPattern(*options.newsBase)}};
  return CommitRewrites(run, listing, rewrites, rewrites.empty() ? none : Updated{rewrites});
}

Result<Ending> UpdateNodelist(Run& run, FileArea& area, ListingFile& listing, const Today& today,
                              const DaySuffix& suffix) {
  const Options& options = run.end.options;
  EntryKind diff = DiffEntryKind(run.names, suffix);
  EntryKind list = ListEntryKind(run.names, suffix);
  const EntryKind* listLookedFor = options.singleFile ? nullptr : &list;
  Result<void> present = CheckWeeklyFiles(area, run.names, diff, listLookedFor);
  // A weekly file that is the log is refused even when the other one is not there yet.
  KELMAR_TRY(RefuseLogInto(run, area));
  KELMAR_TRY(std::move(present));
  if (!run.longOptions.quiet) {
    ReportUsing(run.console, options.listingName);
    ReportDayOfYear(run.console, today.dayOfYear);
  }
  // What was shown so far goes out now: nothing does from the scan to the close, so that
  // a paused terminal or a full pipe never holds the listing open or locked.
  run.console.SendGathered();
  KELMAR_TRY_ASSIGN(rewrites, UpdateNodelistEntries(listing, diff, listLookedFor));
  return CommitRewrites(run, listing, rewrites, Updated{rewrites});
}

// The stages from the listing's name on, with the arguments classified; end.options holds
// what is known of them as they go, for the ending's messages.
Result<Ending> RunStages(Machine machine, Console& console, FileArea& area,
                         const LongOptions& longOptions, RunEnd& end, const Today& today,
                         Result<Options> classified) {
  KELMAR_TRY_ASSIGN(name, ResolveListingName(machine.host));
  end.options.listingName = name;
  if (longOptions.help) {
    WriteHelpScreen(console, end.options.listingName);
    return Ending{TextShown{}};
  }
  KELMAR_TRY(classified);
  classified.value().listingName = end.options.listingName;
  end.options = std::move(classified.value());
  const Options& options = end.options;
  KELMAR_TRY(RefuseUntrustedLog(machine.host, longOptions));
  DaySuffix suffix = MakeDaySuffix(ComputeTargetDay(today, OffsetRing(options.offset)).number);
  Run run{machine, console, longOptions, end, WeekNamesOf(options)};
  // Under /F the listing's name is shown before anything is known of it.
  if (options.newsBase && !longOptions.quiet) ReportUsing(console, options.listingName);
  // The one place the listing is opened, and refused. It is closed as the run ends:
  // whatever was staged and not committed by then is dropped.
  // What was shown so far goes out first: the open may wait for another program that holds
  // the listing, and the screen then says what is waiting.
  console.SendGathered();
  KELMAR_TRY_ASSIGN(listing, OpenListing(machine.host, area, run.names, machine.lockWait));
  KELMAR_TRY(RefuseLogInto(run, area));
  return options.newsBase ? UpdateNews(run, area, *listing)
                          : UpdateNodelist(run, area, *listing, today, suffix);
}

}  // namespace

void RunKelmar(Machine machine, Console& console, FileArea& area, const LongOptions& longOptions,
               RunEnd& end) {
  // One reading of the clock serves the whole run and its log line. It comes first, as it
  // always has.
  end.clock = ReadClock(machine.host);
  end.ending = TextShown{};
  if (longOptions.refused) {
    end.ending = ArgumentError{longOptions.valueMissing ? ArgumentError::Kind::kLongOptionNoValue
                                                        : ArgumentError::Kind::kUnknownLongOption,
                               *longOptions.refused,
                               {},
                               {}};
    return;
  }
  if (longOptions.version) {
    WriteVersion(console);
    return;
  }
  // A machine whose clock cannot be read gets the clock error and nothing else, --help
  // included, before the screen is cleared, so a broken clock never passes unnoticed.
  std::optional<Today> today = TodayFromClock(end.clock);
  if (!today) {
    end.ending = ClockUnreadable{};
    return;
  }
  // The arguments are classified before anything is shown, so that what they ask can
  // shape the screen; a refusal of them is still shown after the banner, and after a
  // refusal of the listing's name and --help, which come first.
  Result<Options> classified =
      ClassifyArguments(area, longOptions.dosArgs, longOptions.dashSwitches);
  // --quiet leaves the screen as it was and the banner out: what a log keeps is the run's.
  if (!longOptions.quiet) {
    console.ClearScreen();
    WriteBanner(console);
  }
  Result<Ending> ended =
      RunStages(machine, console, area, longOptions, end, *today, std::move(classified));
  end.ending = ended.ok() ? std::move(ended.value()) : EndingOf(std::move(ended.stop()));
}

namespace {

// Runs KELMAR and shows how it ended; end holds the ending and the options afterwards.
ExitCode RunAndShow(Machine machine, Console& console, FileArea& area,
                    const LongOptions& longOptions, RunEnd& end) {
  // Memory ran out (or some other failure no stage expects). After a commit that
  // succeeded nothing can fail, so the run cannot go on only before it: the listing's
  // staged changes, if any, were dropped unwritten as it closed. The disk-error line says
  // it did not finish, if there is still memory to say it, on a line of its own whatever
  // was cut off.
  auto stopped = [&](std::string_view why) {
    if (end.shown) return;
    // What was held for a commit that never succeeded is not to be shown.
    console.DropHeld();
    end.ending = DiskError{};  // the line alone, should there be no memory for the reason
    try {
      end.ending = DiskError{Reason{"", std::string(why), {}}};
      console.BreakLine();
    } catch (...) {
    }
  };
  try {
    RunKelmar(machine, console, area, longOptions, end);
  } catch (const std::bad_alloc&) {
    stopped(kOutOfMemoryWords);
  } catch (...) {
    stopped("an unexpected failure stopped the run");
  }
  try {
    // Room for the ending's lines first: memory running out half-way through them would
    // leave half a line that the last words then follow with the whole one again.
    console.MakeRoom(kRoomForTheEnding);
    return EndRun(console, machine.host, end, machine.lastWords);
  } catch (...) {
    // Not even the ending could be shown: the last words, as the host writes them without
    // allocating, and the code all the same.
    if (end.shown) return end.shownCode;
    try {
      console.BreakLine();
      console.SendGathered();
      (void)machine.host.WriteOutput(LastWordsFor(machine.host).output);
      (void)machine.host.WriteError(LastWordsFor(machine.host).error);
    } catch (...) {
    }
    return ExitCode::kDiskError;
  }
}

// The words for an append the host refused without a failure of the system.
std::string_view AppendRefusalWords(HostStatus status) {
  switch (status.kind()) {
    case HostStatus::Kind::kExcluded:
      return "it is a file the run works on";
    case HostStatus::Kind::kUntrustedLink:
      return kUntrustedLinkWords;
    case HostStatus::Kind::kMoved:
      return "it changed while it was opened";
    case HostStatus::Kind::kLinkLoop:
      return kLinkLoopWords;
    default:
      return "not a regular file";
  }
}

// The run's line for the log; a log that cannot be written is said on standard error. It
// goes into none of the files the area gave the run, nor into the listing of a run that
// ended before it was opened. The line of a commit that succeeded was made ready before it
// and is appended as it is, with no copy. Memory that runs out on the way is said in
// words made ready when the run started (outOfMemory), so that a lost line is never lost
// in silence: what is done here allocates nothing else that can throw.
void AppendToLog(Host& host, FileArea& area, const LongOptions& longOptions, ExitCode code,
                 const RunEnd& end, std::string_view outOfMemory) {
  try {
    const std::string& logFile = *longOptions.logFile;
    std::optional<std::string> made;
    if (!end.logLine) made = LogLineFor(host, code, end, longOptions.dryRun);
    const std::string& line = end.logLine ? *end.logLine : *made;
    // The files as they stand at their names now: one replaced during the run has been
    // let go, and the number that told it apart may already be a new file's, the log's
    // own among them.
    std::vector<FileId> excluded;
    bool listingOpened = false;
    for (const GivenFile& file : area.FilesGiven()) {
      HostResult<HostEntry> now = host.Stat(file.path);
      if (now.ok()) excluded.push_back(now->id());
      listingOpened = listingOpened || file.opened;
    }
    if (!listingOpened) {
      std::optional<GivenFile> listing =
          area.LookUpFile(WeekNamesOf(end.options).directoryPart + end.options.listingName);
      if (listing) excluded.push_back(listing->id);
    }
    HostStatus appended = host.AppendLine(logFile, line, excluded);
    if (appended.ok()) return;
    std::string words = appended.failed() ? host.DescribeError(appended.error())
                                          : std::string(AppendRefusalWords(appended));
    (void)host.WriteError("kelmar: " + EscapeNonPrintable(logFile) + ": cannot append: " + words +
                          "\n");
  } catch (...) {
    // Nothing here throws but an allocation.
    (void)host.WriteError(outOfMemory);
  }
}

}  // namespace

int RunToEnd(Machine machine, std::span<const std::string> args) {
  Console console(machine.host, machine.nativeConsole);
  LongOptions longOptions = ReadLongOptions(args);
  if (longOptions.quiet) console.DropBlankLines();
  std::string cannotLog;
  if (longOptions.logFile) {
    cannotLog = "kelmar: " + EscapeNonPrintable(*longOptions.logFile) +
                ": cannot append: " + std::string(kOutOfMemoryWords) + "\n";
  }
  RunEnd end;
  end.ending = DiskError{};
  FileArea area(machine.host, machine.paths);
  ExitCode code = RunAndShow(machine, console, area, longOptions, end);
  // A log refused for being one of the run's files, or for another user's link on the way
  // to it, gets nothing.
  const auto* refused = std::get_if<ArgumentError>(&end.ending);
  bool logRefused = refused && (refused->kind == ArgumentError::Kind::kLogIsRunFile ||
                                refused->kind == ArgumentError::Kind::kLogUntrustedLink);
  if (longOptions.logFile && !logRefused) {
    AppendToLog(machine.host, area, longOptions, code, end, cannotLog);
  }
  return static_cast<int>(code);
}

}  // namespace kelmar
