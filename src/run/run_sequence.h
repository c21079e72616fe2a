#pragma once

#include <optional>
#include <span>
#include <string>

#include "args/long_options.h"
#include "dos/file_area.h"
#include "host/host.h"
#include "host/native_console.h"
#include "host/path_syntax.h"
#include "listing/listing_commit.h"
#include "run/ending.h"

namespace kelmar {

// The system a run is made on, as the program's entry picks it.
struct Machine {
  Host& host;
  NativeConsole* nativeConsole = nullptr;  // the console's own calls, where there are any
  PathSyntax paths;
  LockWait lockWait = {};  // how long the commit waits for another program's lock
  // What the process says should the C++ runtime end it (PrepareProcess): its line on
  // standard output is dropped once the run's ending has been shown, so that a failure
  // after it never shows the disk-error line a second time. None in a test.
  LastWords* lastWords = nullptr;
};

// One whole run, from reading the clock to the commit of the listing, with the long
// options already read; the ending is not yet shown unless end.shown says so. end holds
// what is known so far even when the run is cut off by an exception. area is the run's
// file area, which outlives it so that the log is kept out of every file it gave the run.
void RunKelmar(Machine machine, Console& console, FileArea& area, const LongOptions& longOptions,
               RunEnd& end);

// Runs KELMAR and gives the exit code it ended with; under --log=FILE appends the run's
// line to FILE, a failure to do so said on standard error and changing nothing else. Any
// failure no stage expects (memory running out) ends it as a disk error, the listing's
// staged changes dropped unwritten, unless the commit had already succeeded.
int RunToEnd(Machine machine, std::span<const std::string> args);

}  // namespace kelmar
