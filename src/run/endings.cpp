#include <string>

#include "args/help_screen.h"
#include "console/message.h"
#include "run/ending.h"

namespace kelmar {

namespace {

using Kind = ArgumentError::Kind;

// The one-line pointer to the help switch, below an error message.
void ShowHelpHint(Console& console) {
  console.WriteControls("\n\n");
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

class EndingWriter {
 public:
  EndingWriter(Console& console, const Options& options) : console_(console), options_(options) {}

  ExitCode operator()(const ArgumentError& error) { return Refuse(error); }

  ExitCode operator()(const ClockUnreadable&) {
    WriteMessage(console_, {{kLightRed, " Error reading dostime"}});
    console_.WriteControls("\n\a\a\n");
    return ExitCode::kDiskError;
  }

  // Whether all of it went out is known only once the console is finished.
  ExitCode operator()(const TextShown&) { return ExitCode::kUpdated; }

  ExitCode operator()(const DiskError&) {
    WriteMessage(console_, {{kLightRed, kDiskErrorWords}});
    console_.WriteControls("\n\a\a\n");
    return ExitCode::kDiskError;
  }

  ExitCode operator()(const ListingMissing&) {
    return NotFound({options_.listingName}, ExitCode::kListingMissing);
  }

  ExitCode operator()(const FilesMissing& missing) {
    return NotFound(missing.names, ExitCode::kFilesNotYet);
  }

  ExitCode operator()(const EntryMissing& missing) {
    WriteMessage(console_, {});
    WriteAlternatives(console_, missing.patterns);
    WritePieces(console_, {{kLightRed, " not found in"}, {kWhite, " " + options_.listingName}});
    ShowHelpHint(console_);
    return ExitCode::kEntryMissing;
  }

  ExitCode operator()(const AlreadyUpdated&) {
    WriteMessage(console_,
                 {{kYellow, " " + options_.listingName + " "}, {kWhite, "already updated"}});
    console_.WriteControls("\n\n");
    return ExitCode::kAlreadyUpdated;
  }

  // In the message form of the success line, the code it would have given.
  ExitCode operator()(const WouldUpdate&) {
    WriteMessage(console_, {{kYellow, " " + options_.listingName},
                            {kGreen, " would be updated; nothing was written (dry run)"}});
    console_.WriteControls("\n\n");
    return ExitCode::kUpdated;
  }

  ExitCode operator()(const Updated&) {
    WriteMessage(console_,
                 {{kYellow, " " + options_.listingName}, {kGreen, " was successfully updated"}});
    console_.WriteControls("\n\n");
    return ExitCode::kUpdated;
  }

 private:
  // What is missing before the listing is read: the listing itself, a weekly file or the
  // news file, and where it was looked for.
  ExitCode NotFound(const std::vector<std::string>& names, ExitCode code) {
    WriteMessage(console_, {});
    WriteAlternatives(console_, names);
    if (options_.directory.empty()) {
      WritePieces(console_, {{kLightRed, " not found in current directory"}});
    } else {
      WritePieces(console_, {{kLightRed, " not found in"},
                             {kWhite, " " + options_.directory},
                             {kLightRed, " subdirectory"}});
    }
    ShowHelpHint(console_);
    return code;
  }

  ExitCode HelpScreen() {
    WriteHelpScreen(console_, options_.listingName);
    return ExitCode::kHelpShown;
  }

  ExitCode BadArgument() {
    ShowHelpHint(console_);
    return ExitCode::kBadArgument;
  }

  ExitCode Refuse(const ArgumentError& error) {
    const std::string& shown = error.shown;
    switch (error.kind) {
      case Kind::kShowHelp:
        return HelpScreen();
      case Kind::kInvalidSwitch:
        WriteMessage(console_, {{kLightRed, " Invalid /option parameter"}});
        console_.WriteControls("\n\a\n");
        return HelpScreen();
      case Kind::kInvalidOffset:
        WriteMessage(console_, {{kLightRed, " Ooops!  Only 0-6 are valid offset parameters!"}});
        console_.WriteControls("\n\a\n");
        return HelpScreen();
      case Kind::kNewsBaseTooLong:
      case Kind::kNewsBaseTooShort:
        WriteMessage(console_, {{kLightRed, " /Fxxxxx parameter name: "},
                                {kWhite, shown},
                                {kLightRed, error.kind == Kind::kNewsBaseTooLong
                                                ? " exceeds the max of 7 allowable characters!"
                                                : " is less than the 2 required characters!"}});
        return BadArgument();
      case Kind::kStemTooLong:
        WriteMessage(console_, {{kLightRed, " " + std::string(error.label) + ": "},
                                {kWhite, shown},
                                {kLightRed, " exceeds the max of 8 characters!"}});
        return BadArgument();
      case Kind::kInvalidDrivePath:
        WriteMessage(console_, {{kYellow, " " + shown + " "},
                                {kLightRed, "is not a valid subdirectory pathname!"}});
        return BadArgument();
      case Kind::kMissingPath:
        WriteMessage(console_,
                     {{kLightRed, " Path: "}, {kWhite, shown}, {kLightRed, " does not exist."}});
        return BadArgument();
      case Kind::kUnknownLongOption:
        // A Unix tool's complaint, on standard error (written by EndRun): nothing else.
        return ExitCode::kBadArgument;
      case Kind::kInvalidListingName:
        WriteMessage(console_, {{kWhite, " KELMAR"},
                                {kLightRed, " environment variable: "},
                                {kYellow, shown},
                                {kLightRed, " is invalid!"}});
        console_.WriteControls("\n\n");
        WriteMessage(
            console_,
            {{kLightRed, " Only a VALID DOS Filename (with no path specifier) can be used."}});
        console_.WriteControls("\n\a\a\n");
        return ExitCode::kDiskError;
    }
    return HelpScreen();
  }

  Console& console_;
  const Options& options_;
};

// A reason as standard error says it: "FILES.BBS: write: No space left on device".
std::string Worded(Host& host, const std::optional<Reason>& reason) {
  if (!reason) return "";
  std::string line = reason->path.empty() ? reason->what : reason->path + ": " + reason->what;
  if (reason->status.failed()) line += ": " + host.DescribeError(reason->status.error());
  return EscapeNonPrintable(line);
}

}  // namespace

std::string ReasonFor(const Ending& ending, Host& host) {
  if (const DiskError* error = std::get_if<DiskError>(&ending)) {
    return Worded(host, error->reason);
  }
  if (const ListingMissing* missing = std::get_if<ListingMissing>(&ending)) {
    return Worded(host, missing->reason);
  }
  if (std::holds_alternative<ClockUnreadable>(ending)) return "clock: no date can be read from it";
  if (const ArgumentError* error = std::get_if<ArgumentError>(&ending)) {
    if (error->kind == Kind::kUnknownLongOption) {
      return EscapeNonPrintable(error->shown + ": unknown option (kelmar --help shows them)");
    }
    if (error->kind == Kind::kInvalidListingName) {
      return EscapeNonPrintable("KELMAR=" + error->given + ": not a plain DOS file name");
    }
  }
  return "";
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

ExitCode WriteEnding(Console& console, const Options& options, const Ending& ending) {
  return std::visit(EndingWriter(console, options), ending);
}

ExitCode EndRun(Console& console, Host& host, const RunEnd& end) {
  const Ending& ending = end.ending;
  ExitCode code = end.shown ? end.shownCode : WriteEnding(console, end.options, ending);
  console.Finish();
  if (end.shown) return code;
  std::string reason = ReasonFor(ending, host);
  if (!reason.empty()) (void)host.WriteError("kelmar: " + reason + "\n");
  // Like any Linux command, --help and --version end with 1 when their text, which is all
  // they do, could not all be written (a full disk, a closed stream).
  if (std::holds_alternative<TextShown>(ending) && !console.AllWritten()) {
    return ExitCode::kDiskError;
  }
  return code;
}

}  // namespace kelmar
