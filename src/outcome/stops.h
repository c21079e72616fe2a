#pragma once

// Every way a run stops short of its end, as a value: the stages give one instead of going
// on, and the run alone turns it into messages, a line on standard error, the log's words
// and the exit code (src/run/endings.cpp).

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dos/file_area.h"
#include "host/reason.h"

namespace kelmar {

// What a run tells the batch file, cron job or hook that started it: each stop below ends
// with one of these, and a run that goes to its end with 0 or 6.
enum class ExitCode : int {
  kUpdated = 0,         // the listing was updated
  kDiskError = 1,       // a disk error, a bad KELMAR, an unreadable clock, or the text of
                        // --help or --version that could not all be written
  kBadArgument = 2,     // a stem too long, a directory missing, a bad /F name
  kListingMissing = 3,  // the listing cannot be opened for update
  kFilesNotYet = 4,     // this week's files are not in the file area yet
  kEntryMissing = 5,    // the listing holds no entry for the weekly file
  kAlreadyUpdated = 6,  // the listing already names this week's files
  kHelpShown = 7,       // the help screen was shown
  // No code: one past the highest, so that a code added above it is one the checks of
  // README, kelmar(1) and the systemd unit (tests/run/exit_code_test.cpp) ask about.
  kEnd,
};

// An argument, or the environment, that the run cannot go on with.
struct ArgumentError {
  enum class Kind {
    kShowHelp,            // /H, /?, or a form the command line does not have
    kInvalidSwitch,       // a switch letter that is none
    kInvalidOffset,       // /O without a digit 0 to 6
    kNewsBaseTooLong,     // /F with a name of more than 7 characters
    kNewsBaseTooShort,    // /F with a name of fewer than 2
    kStemTooLong,         // a stem of more than 8 characters
    kInvalidDrivePath,    // a drive path ("C:...") that names no directory
    kMissingPath,         // a directory that must exist and does not
    kPathTooLong,         // one longer than the system takes, so it cannot be looked at
    kInvalidListingName,  // KELMAR names no plain DOS file name
    kUnknownLongOption,   // a "--" argument that is no long option
    kLongOptionNoValue,   // a long option without the value it takes ("--log" last)
    kLoneDash,            // "-" alone, which is no switch, stem or directory
    kLogIsRunFile,        // --log names the listing or a weekly file the run found
    kLogUntrustedLink,    // --log leads through a link neither root's nor the file owner's
  };
  Kind kind = Kind::kShowHelp;
  std::string shown;  // the argument or value as the message shows it
  // Which stem: "Filename", "Filename1" or "Filename2"; for a log that is a file of the
  // run, which file: "listing" or "weekly file".
  std::string_view label;
  // The value as it was given, where it differs from shown (a path refused as no
  // directory, as typed); for a log that is a file of the run, that file's path.
  std::string given;
};

// The clock gave no usable date.
struct ClockUnreadable {};

// A read of the listing or of the file area failed (nothing read after it can be trusted),
// or the listing could not be committed.
struct DiskError {
  std::optional<Reason> reason;  // what standard error is told; nothing when no more is known
};
// The listing cannot be opened for update: what its open found instead, which the run
// puts in words once it is over.
struct ListingMissing {
  OpenRefusal refusal = OpenRefusal::kNotFound;
  std::string path;                // the host path refused
  std::optional<Reason> failure;   // on kFailed: the step and the system's error
  std::vector<std::string> alike;  // on kNamesAlike: the names that answer to it
};
// The files the listing is to name are not in the file area: this week's weekly files, or
// under /F any news file.
struct FilesMissing {
  std::vector<std::string> names;  // as looked for: "NODEDIFF.A31", "FNEWS*.*"
};
// The listing holds no entry to rewrite.
struct EntryMissing {
  std::vector<std::string> patterns;  // the entries looked for: "NODEDIFF.A??"
};
// The listing already names this week's file.
struct AlreadyUpdated {};

// Another program at work on the listing: its lock held for all of the wait, or the
// listing changed or replaced between the scan and the writes (nothing was written), or
// changed, without taking the lock, while the writes went out. A later run will do: no
// disk is at fault.
struct ListingInUse {
  enum class Why { kLocked, kChanged, kReplaced, kChangedWhileWritten };
  Why why = Why::kLocked;
  Reason reason;  // what standard error is told
};

using Stop = std::variant<ArgumentError, ClockUnreadable, DiskError, ListingInUse, ListingMissing,
                          FilesMissing, EntryMissing, AlreadyUpdated>;

}  // namespace kelmar
