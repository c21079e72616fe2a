#include <new>
#include <string>

#include "args/help_screen.h"
#include "console/message.h"
#include "run/ending.h"
#include "text/ascii.h"

// Everything a run says as it ends one way is in one place here, one section for each
// ending: Show writes its messages and gives its code, ReasonOf is its line on standard
// error (none unless it has one), MeaningOf its words in the log line. A new ending gets a
// section of its own, and the calls at the end of this file will not compile without it.

namespace kelmar {

namespace {

using Kind = ArgumentError::Kind;

// The last component of a host path, in upper case as DOS shows a file's name.
std::string DosNameOf(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/");
  return ToUpperAscii(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The one-line pointer to the help switch, below an error message; under --quiet the
// message's line alone.
void ShowHelpHint(Console& console) {
  console.WriteControls("\n\n");
  if (console.DropsBlankLines()) return;
  WriteMessage(console, {{kLightGrey, " Type"}, {kWhite, " Kelmar /h"}, {kLightGrey, " for Help"}});
  console.WriteControls("\n\a\n");
}

// The names joined by a red " or", each in yellow.
void WriteAlternatives(Console& console, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) WritePieces(console, {{kLightRed, " or"}});
    WritePieces(console, {{kYellow, " " + names[i]}});
  }
}

// What is missing before the listing is read: the listing itself, a weekly file or the
// news file, and where it was looked for.
ExitCode NotFound(Console& console, const Options& options, const std::vector<std::string>& names,
                  ExitCode code) {
  WriteMessage(console, {});
  WriteAlternatives(console, names);
  if (options.directory.empty()) {
    WritePieces(console, {{kLightRed, " not found in current directory"}});
  } else {
    WritePieces(console, {{kLightRed, " not found in"},
                          {kWhite, " " + options.directory},
                          {kLightRed, " subdirectory"}});
  }
  ShowHelpHint(console);
  return code;
}

ExitCode HelpScreen(Console& console, const Options& options) {
  WriteHelpScreen(console, options.listingName);
  return ExitCode::kHelpShown;
}

ExitCode BadArgument(Console& console) {
  ShowHelpHint(console);
  return ExitCode::kBadArgument;
}

// A line in the disk error's colours and bells.
ExitCode ShowDiskErrorLine(Console& console, std::string_view words) {
  WriteMessage(console, {{kLightRed, std::string(words)}});
  console.WriteControls("\n\a\a\n");
  return ExitCode::kDiskError;
}

// The listing's name and what became of it, in the success line's colours.
ExitCode ShowListingLine(Console& console, const Options& options, int colour,
                         std::string_view words, ExitCode code) {
  WriteMessage(console, {{kYellow, " " + options.listingName}, {colour, std::string(words)}});
  console.WriteControls("\n\n");
  return code;
}

// A reason as standard error says it: "FILES.BBS: write: No space left on device".
std::string Worded(Host& host, const std::optional<Reason>& reason) {
  if (!reason) return "";
  std::string line = reason->path.empty() ? reason->what : reason->path + ": " + reason->what;
  if (reason->status.failed()) line += ": " + host.DescribeError(reason->status.error());
  return EscapeNonPrintable(line);
}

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

// Most endings have nothing to say on standard error.
std::string ReasonOf(Host&, const auto&) { return ""; }

// An argument refused.

ExitCode Show(Console& console, const Options& options, const ArgumentError& error) {
  const std::string& shown = error.shown;
  switch (error.kind) {
    case Kind::kShowHelp:
      return HelpScreen(console, options);
    case Kind::kInvalidSwitch:
      WriteMessage(console, {{kLightRed, " Invalid /option parameter"}});
      console.WriteControls("\n\a\n");
      return HelpScreen(console, options);
    case Kind::kInvalidOffset:
      WriteMessage(console, {{kLightRed, " Ooops!  Only 0-6 are valid offset parameters!"}});
      console.WriteControls("\n\a\n");
      return HelpScreen(console, options);
    case Kind::kNewsBaseTooLong:
    case Kind::kNewsBaseTooShort:
      WriteMessage(console, {{kLightRed, " /Fxxxxx parameter name: "},
                             {kWhite, shown},
                             {kLightRed, error.kind == Kind::kNewsBaseTooLong
                                             ? " exceeds the max of 7 allowable characters!"
                                             : " is less than the 2 required characters!"}});
      return BadArgument(console);
    case Kind::kStemTooLong:
      WriteMessage(console, {{kLightRed, " " + std::string(error.label) + ": "},
                             {kWhite, shown},
                             {kLightRed, " exceeds the max of 8 characters!"}});
      return BadArgument(console);
    case Kind::kInvalidDrivePath:
      WriteMessage(console, {{kYellow, " " + shown + " "},
                             {kLightRed, "is not a valid subdirectory pathname!"}});
      return BadArgument(console);
    case Kind::kMissingPath:
      WriteMessage(console,
                   {{kLightRed, " Path: "}, {kWhite, shown}, {kLightRed, " does not exist."}});
      return BadArgument(console);
    case Kind::kPathTooLong:
      WriteMessage(console,
                   {{kLightRed, " Path: "}, {kWhite, shown}, {kLightRed, " is too long."}});
      return BadArgument(console);
    case Kind::kUnknownLongOption:
    case Kind::kLongOptionNoValue:
      // A Unix tool's complaint, on standard error (written by EndRun): nothing else.
      return ExitCode::kBadArgument;
    case Kind::kLogIsRunFile:
      WriteMessage(console, {{kLightRed, " Log file: "},
                             {kWhite, shown},
                             {kLightRed, " is "},
                             {kWhite, DosNameOf(error.given)},
                             {kLightRed, " itself!"}});
      return BadArgument(console);
    case Kind::kLogUntrustedLink:
      WriteMessage(
          console,
          {{kLightRed, " Log file: "}, {kWhite, shown}, {kLightRed, " is another user's link!"}});
      return BadArgument(console);
    case Kind::kLoneDash:
      WriteMessage(console, {{kLightRed, " Argument: "},
                             {kWhite, shown},
                             {kLightRed, " is not a switch, a filename or a path!"}});
      return BadArgument(console);
    case Kind::kInvalidListingName:
      WriteMessage(console, {{kWhite, " KELMAR"},
                             {kLightRed, " environment variable: "},
                             {kYellow, shown},
                             {kLightRed, " is invalid!"}});
      console.WriteControls("\n\n");
      WriteMessage(console, {{kLightRed,
                              " Only a VALID DOS Filename (with no path specifier) can be used."}});
      console.WriteControls("\n\a\a\n");
      return ExitCode::kDiskError;
  }
  return HelpScreen(console, options);
}

std::string ReasonOf(Host&, const ArgumentError& error) {
  if (error.kind == Kind::kUnknownLongOption) {
    return EscapeNonPrintable(error.shown + ": unknown option (kelmar --help shows them)");
  }
  if (error.kind == Kind::kLongOptionNoValue) {
    return EscapeNonPrintable(error.shown + ": needs a value, after '=' or as the next argument");
  }
  if (error.kind == Kind::kLoneDash) {
    return "-: no switch, stem or directory (a switch is -X or /X; kelmar --help shows them)";
  }
  if (error.kind == Kind::kPathTooLong) {
    return EscapeNonPrintable(error.given + ": longer than the system takes a path; not looked at");
  }
  if (error.kind == Kind::kInvalidListingName) {
    return EscapeNonPrintable("KELMAR=" + error.given + ": not a plain DOS file name");
  }
  if (error.kind == Kind::kLogUntrustedLink) {
    return EscapeNonPrintable(error.shown + ": " + std::string(kUntrustedLinkWords) +
                              "; nothing written");
  }
  if (error.kind == Kind::kLogIsRunFile) {
    return EscapeNonPrintable(error.shown + ": the log is the " + std::string(error.label) + " " +
                              error.given + "; nothing written");
  }
  return "";
}

std::string MeaningOf(const Options&, const std::string&, const ArgumentError& error) {
  switch (error.kind) {
    case Kind::kShowHelp:
    case Kind::kInvalidSwitch:
    case Kind::kInvalidOffset:
      return "help shown";
    case Kind::kInvalidListingName:
      return "bad KELMAR: " + error.given;  // as set, as standard error shows it
    case Kind::kUnknownLongOption:
      return "unknown option " + error.shown;
    case Kind::kLongOptionNoValue:
      return "no value for " + error.shown;
    default:
      return "bad argument";
  }
}

// The clock gave no date.

ExitCode Show(Console& console, const Options&, const ClockUnreadable&) {
  return ShowDiskErrorLine(console, " Error reading dostime");
}
std::string ReasonOf(Host&, const ClockUnreadable&) { return "clock: no date can be read from it"; }
std::string MeaningOf(const Options&, const std::string&, const ClockUnreadable&) {
  return "clock unreadable";
}

// --help or --version: whether all of their text went out is known only once the console
// is finished.

ExitCode Show(Console&, const Options&, const TextShown&) { return ExitCode::kUpdated; }
std::string MeaningOf(const Options&, const std::string&, const TextShown&) { return "text shown"; }

// A disk error: the listing or the file area could not be read or written, another
// program's lock, a change during the run, memory gone.

ExitCode Show(Console& console, const Options&, const DiskError&) {
  return ShowDiskErrorLine(console, kDiskErrorWords);
}
std::string ReasonOf(Host& host, const DiskError& error) { return Worded(host, error.reason); }
std::string MeaningOf(const Options&, const std::string& reason, const DiskError&) {
  return "disk error" + (reason.empty() ? "" : ": " + reason);
}

// Another program at work on the listing: said in words of its own, so that nobody looks
// for a fault of the disk, with the disk error's code, which a timer tries again.

ExitCode Show(Console& console, const Options& options, const ListingInUse& inUse) {
  std::string_view words;
  switch (inUse.why) {
    case ListingInUse::Why::kLocked:
      words = " is locked by another program; try again later";
      break;
    case ListingInUse::Why::kChanged:
      words = " changed during the run; nothing written, try again later";
      break;
    case ListingInUse::Why::kReplaced:
      words = " was replaced during the run; nothing written, try again later";
      break;
    case ListingInUse::Why::kChangedWhileWritten:
      words = " changed while it was written; try again later";
      break;
  }
  return ShowListingLine(console, options, kLightRed, words, ExitCode::kDiskError);
}
std::string ReasonOf(Host& host, const ListingInUse& inUse) { return Worded(host, inUse.reason); }
std::string MeaningOf(const Options&, const std::string& reason, const ListingInUse&) {
  return "in use: " + reason;
}

// No listing to update.

ExitCode Show(Console& console, const Options& options, const ListingMissing&) {
  return NotFound(console, options, {options.listingName}, ExitCode::kListingMissing);
}
std::string ReasonOf(Host& host, const ListingMissing& missing) {
  auto found = [&](const std::string& words) {
    return EscapeNonPrintable(missing.path + ": " + words);
  };
  switch (missing.refusal) {
    case OpenRefusal::kNotFound:
      return "";  // standard output says so already
    case OpenRefusal::kNotRegular:
      return found("not a regular file");
    case OpenRefusal::kReadOnly:
      return found("read-only: its owner may not write it");
    case OpenRefusal::kReadOnlyAttribute:  // in the words attrib -R clears it with
      return found("read-only attribute set");
    case OpenRefusal::kUntrustedLink:
      return found(
          "a symbolic link whose owner is neither root nor the owner of the file it leads to; "
          "not opened");
    case OpenRefusal::kChanged:
      return found("changed while it was opened; not opened");
    case OpenRefusal::kLinkLoop:
      return found(std::string(kLinkLoopWords));
    case OpenRefusal::kInUse:  // the open waits for it, and ends as a lock held throughout
      return found("open in another program that shares it with none");
    case OpenRefusal::kNamesAlike:
      return found("more than one file answers to the name and none exactly (" +
                   Joined(missing.alike, ", ") + "); none taken");
    case OpenRefusal::kFailed:
      break;
  }
  return Worded(host, missing.failure);
}
std::string MeaningOf(const Options& options, const std::string& reason, const ListingMissing&) {
  return "no listing: " + (reason.empty() ? options.listingName + " not found" : reason);
}

// This week's files are not all there yet.

ExitCode Show(Console& console, const Options& options, const FilesMissing& missing) {
  return NotFound(console, options, missing.names, ExitCode::kFilesNotYet);
}
std::string MeaningOf(const Options&, const std::string&, const FilesMissing& missing) {
  return "not yet: " + Joined(missing.names, " or ") + " not found";
}

// The listing has no entry to update.

ExitCode Show(Console& console, const Options& options, const EntryMissing& missing) {
  WriteMessage(console, {});
  WriteAlternatives(console, missing.patterns);
  WritePieces(console, {{kLightRed, " not found in"}, {kWhite, " " + options.listingName}});
  ShowHelpHint(console);
  return ExitCode::kEntryMissing;
}
std::string MeaningOf(const Options& options, const std::string&, const EntryMissing& missing) {
  return "no entry: " + Joined(missing.patterns, " or ") + " not in " + options.listingName;
}

// The entries name this week's files already.

ExitCode Show(Console& console, const Options& options, const AlreadyUpdated&) {
  WriteMessage(console, {{kYellow, " " + options.listingName + " "}, {kWhite, "already updated"}});
  console.WriteControls("\n\n");
  return ExitCode::kAlreadyUpdated;
}
std::string MeaningOf(const Options& options, const std::string&, const AlreadyUpdated&) {
  return "already updated " + options.listingName;
}

// --dry-run: in the message form of the success line, the code it would have given.

ExitCode Show(Console& console, const Options& options, const WouldUpdate&) {
  return ShowListingLine(console, options, kGreen,
                         " would be updated; nothing was written (dry run)", ExitCode::kUpdated);
}
std::string MeaningOf(const Options& options, const std::string&, const WouldUpdate& would) {
  return "would update " + options.listingName + ": " + Changes(would.rewrites);
}

// Every change reached the listing.

ExitCode Show(Console& console, const Options& options, const Updated&) {
  return ShowListingLine(console, options, kGreen, " was successfully updated", ExitCode::kUpdated);
}
std::string MeaningOf(const Options& options, const std::string&, const Updated& updated) {
  return "updated " + options.listingName + ": " + Changes(updated.rewrites);
}

}  // namespace

Ending EndingOf(Stop stop) {
  return std::visit([](auto& stopped) -> Ending { return std::move(stopped); }, stop);
}

std::string ReasonFor(const Ending& ending, Host& host) {
  return std::visit([&](const auto& end) { return ReasonOf(host, end); }, ending);
}

std::string MeaningFor(const Ending& ending, const Options& options, const std::string& reason) {
  return std::visit([&](const auto& end) { return MeaningOf(options, reason, end); }, ending);
}

ExitCode WriteEnding(Console& console, const Options& options, const Ending& ending) {
  return std::visit([&](const auto& end) { return Show(console, options, end); }, ending);
}

std::string EscapeNonPrintable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      shown += ch;
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0x0F];
    }
  }
  return shown;
}

LastWords LastWordsFor(Host& host) {
  return {host.OutputTakesUtf8() ? kDiskErrorLineUtf8 : kDiskErrorLine, kOutOfMemoryLine};
}

ExitCode EndRun(Console& console, Host& host, const RunEnd& end, LastWords* lastWords) {
  const Ending& ending = end.ending;
  ExitCode code = end.shown ? end.shownCode : WriteEnding(console, end.options, ending);
  console.Finish();
  // The disk-error line is out: should the runtime end the process from here on (memory
  // gone even for an exception), its last words must not show the line a second time.
  if (lastWords && std::holds_alternative<DiskError>(ending)) lastWords->output = {};
  if (end.shown) return code;
  // The messages have gone out by now: memory running out while the reason's line is made
  // must not send them a second time from the run's last words. It is said as the last
  // words say it, without allocating.
  try {
    std::string reason = ReasonFor(ending, host);
    if (!reason.empty()) (void)host.WriteError("kelmar: " + reason + "\n");
  } catch (const std::bad_alloc&) {
    (void)host.WriteError(kOutOfMemoryLine);
  }
  // Like any Linux command, --help and --version end with 1 when their text, which is all
  // they do, could not all be written (a full disk, a closed stream).
  if (std::holds_alternative<TextShown>(ending) && !console.AllWritten()) {
    return ExitCode::kDiskError;
  }
  return code;
}

}  // namespace kelmar
