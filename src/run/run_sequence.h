#pragma once

#include <span>
#include <string>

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

// One whole run, from reading the clock to the commit of the listing; the ending is not
// yet shown.
RunEnd RunKelmar(Machine machine, Console& console, std::span<const std::string> allArgs);

// Runs KELMAR and gives the exit code it ended with. Any failure no stage expects (memory
// running out) ends it as a disk error, the listing's staged changes dropped unwritten.
int RunToEnd(Machine machine, std::span<const std::string> args);

}  // namespace kelmar
