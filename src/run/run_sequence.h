#pragma once

#include <span>
#include <string>

#include "args/long_options.h"
#include "host/host.h"
#include "host/native_console.h"
#include "host/path_syntax.h"
#include "run/ending.h"

namespace kelmar {

// The system a run is made on, as the program's entry picks it.
struct Machine {
  Host& host;
  NativeConsole* nativeConsole = nullptr;  // the console's own calls, where there are any
  PathSyntax paths;
};

// How a run ended, and the options as far as the arguments were known: the endings name
// the listing and the file area.
struct RunEnd {
  Ending ending;
  Options options;
};

// One whole run, from reading the clock to the commit of the listing, with the long
// options already read; the ending is not yet shown.
RunEnd RunKelmar(Machine machine, Console& console, const LongOptions& longOptions);

// Runs KELMAR and gives the exit code it ended with; under --log=FILE appends the run's
// line to FILE, a failure to do so said on standard error and changing nothing else. Any failure no
// stage expects (memory running out) ends it as a disk error, the listing's staged changes dropped
// unwritten.
int RunToEnd(Machine machine, std::span<const std::string> args);

}  // namespace kelmar
