#pragma once

// Every way a run can end, as a value: the stages return one, and EndRun alone turns it
// into the messages and the exit code.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "args/options.h"
#include "console/console.h"
#include "host/host.h"
#include "host/last_words.h"
#include "listing/rewrite.h"
#include "outcome/stops.h"

namespace kelmar {

// The disk-error line as plain text, for the moments when nothing but a raw write of it is
// left (memory gone, the C++ runtime ending the process), and its words. "occured" is the
// program's own spelling, which logs and scripts have matched for years.
inline constexpr std::string_view kDiskErrorLine =
    "\xfe Abnormal program termination or disk error occured\n\n";
inline constexpr std::string_view kDiskErrorWords =
    kDiskErrorLine.substr(1, kDiskErrorLine.size() - 3);
// The same line where standard output takes UTF-8: the bullet is code page 437's 0xFE,
// U+25A0.
inline constexpr std::string_view kDiskErrorLineUtf8 =
    "\xe2\x96\xa0 Abnormal program termination or disk error occured\n\n";
// Standard error's words when memory has run out.
inline constexpr std::string_view kOutOfMemoryWords = "out of memory";
// Enough for the lines of any stop's ending, its colours included (the help screen's is
// written a line at a time and sent as it goes).
inline constexpr std::size_t kRoomForTheEnding = 512;
inline constexpr std::string_view kOutOfMemoryLine = "kelmar: out of memory\n";
// What a log's name leads through that a run refuses to follow.
inline constexpr std::string_view kUntrustedLinkWords =
    "a symbolic link whose owner is neither root nor the owner of the file it leads to";

// The words a run says when nothing else can be said, in the encoding standard output
// shows; chosen without allocating.
LastWords LastWordsFor(Host& host);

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

// The variant of every stop and the ends given.
template <class Variant, class... Ends>
struct WithEnds;
template <class... Stops, class... Ends>
struct WithEnds<std::variant<Stops...>, Ends...> {
  using type = std::variant<Stops..., Ends...>;
};

// How a run ended: any of the stops, or one of the ends that is none.
using Ending = WithEnds<Stop, TextShown, Updated, WouldUpdate>::type;

// How a run ended, and the options as far as the arguments were known: the endings name
// the listing and the file area.
struct RunEnd {
  Ending ending;
  Options options;
  // Set when the ending's messages were made ready before the commit and have gone out
  // with it: they are not written again, and shownCode is the run's code.
  bool shown = false;
  ExitCode shownCode = ExitCode::kUpdated;
  // The log line of that ending, made ready before the commit too, when there is a log.
  std::optional<std::string> logLine;
  // The run's one reading of the clock, made first, which the log line's time is too;
  // nothing when the clock cannot be read.
  std::optional<LocalTime> clock;
};

// The ending a stop makes of a run.
Ending EndingOf(Stop stop);

// Writes the messages of the ending (unless end.shown: they went out with the commit),
// naming the listing and the file area as the options give them, restores the terminal
// and sends what is held; a reason the ending knows goes to standard error as one line,
// "kelmar: /srv/bbs/nodes/FILES.BBS changed during the run; nothing written". The code
// tells what became of the listing, whether or not the messages could be written; only
// the text of --help and --version is the result itself, so that ends with 1 when it did
// not all go out.
// lastWords, when given, is what the process would say if the runtime ended it: the run
// drops its line on standard output once the disk-error line has been shown.
ExitCode EndRun(Console& console, Host& host, const RunEnd& end, LastWords* lastWords = nullptr);

// Writes the ending's messages to the console and gives its code.
ExitCode WriteEnding(Console& console, const Options& options, const Ending& ending);

// Every byte of text outside printable ASCII as \xNN, so that
// what a file or a directory name holds can neither act on a terminal that shows it nor
// begin a line of its own.
std::string EscapeNonPrintable(std::string_view text);

// What standard error is told of the ending beyond its messages, as it follows "kelmar: "
// ("/srv/bbs/nodes/FILES.BBS: write: No space left on device"); empty when nothing more
// is known. A host call's failure is put in the system's words here, once the run is over.
std::string ReasonFor(const Ending& ending, Host& host);

// What the ending means, in the few words of the log line ("disk error: " and the reason,
// "updated FILES.BBS: NODEDIFF.A24 -> NODEDIFF.A31"); reason is ReasonFor's.
std::string MeaningFor(const Ending& ending, const Options& options, const std::string& reason);

}  // namespace kelmar
