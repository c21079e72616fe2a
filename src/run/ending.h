#pragma once

// Every way a run can end, as a value: the stages return one, and EndRun alone turns it
// into the messages and the exit code.

#include <string_view>
#include <variant>
#include <vector>

#include "args/argument_error.h"
#include "args/options.h"
#include "console/console.h"
#include "listing/listing_stop.h"
#include "run/exit_code.h"

namespace kelmar {

// The disk-error line as plain text, for the moments when nothing but a raw write of it is
// left (memory gone, the C++ runtime ending the process), and its words. "occured" is the
// program's own spelling, which logs and scripts have matched for years.
inline constexpr std::string_view kDiskErrorLine =
    "\xfe Abnormal program termination or disk error occured\n\n";
inline constexpr std::string_view kDiskErrorWords =
    kDiskErrorLine.substr(1, kDiskErrorLine.size() - 3);

// The clock gave no usable date.
struct ClockUnreadable {};
// --help or --version: their text, already written, is the whole result.
struct TextShown {};
// Every change reached the listing.
struct Updated {
  std::vector<Rewrite> rewrites;
};
// --dry-run: the listing would have been updated; nothing was written.
struct WouldUpdate {
  std::vector<Rewrite> rewrites;
};

using Ending = std::variant<ArgumentError, ClockUnreadable, TextShown, DiskError, ListingMissing,
                            FilesMissing, EntryMissing, AlreadyUpdated, Updated, WouldUpdate>;

// Writes the messages that end the run, naming the listing and the file area as the
// options give them, restores the terminal and sends what is held; a reason the ending
// knows goes to standard error as one line, "kelmar: FILES.BBS changed during the run;
// nothing written". The code tells what became of the listing, whether or not the messages
// could be written; only the text of --help and --version is the result itself, so that
// ends with 1 when it did not all go out.
ExitCode EndRun(Console& console, Host& host, const Options& options, const Ending& ending);

// What standard error is told of the ending beyond its messages, as it follows "kelmar: "
// ("/srv/bbs/nodes/FILES.BBS: write: No space left on device"); empty when nothing more
// is known. A host call's failure is put in the system's words here, once the run is over.
std::string ReasonFor(const Ending& ending, Host& host);

}  // namespace kelmar
