#include <string>
#include <vector>

#include "run/run_sequence.h"

// The one place that knows which system it runs on: it picks that system's host, console
// and path syntax, and does what that system needs before the run.
#ifdef _WIN32
#include "host/win32_host.h"
#else
#include "host/posix_host.h"
#endif

namespace {

// Outlives main, for a terminate handler that runs as the process ends. Set by assignment
// rather than as a function's static: no guard to read first, so its zeroed page is
// faulted in once, by the write, not once to read and again to write.
kelmar::LastWords lastWords;

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  kelmar::Win32Host host;
#else
  kelmar::PosixHost host;
#endif
  // The last words are chosen before anything is allocated, so that a run whose very
  // first allocation fails still says so.
  lastWords = kelmar::LastWordsFor(host);
  kelmar::PrepareProcess(lastWords);
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
#ifdef _WIN32
    kelmar::Win32NativeConsole console;
    return kelmar::RunToEnd({host, &console, kelmar::kWindowsPaths, {}, &lastWords}, args);
#else
    return kelmar::RunToEnd({host, nullptr, kelmar::kPosixPaths, {}, &lastWords}, args);
#endif
  } catch (...) {
    // Memory ran out before the run had a console to say so.
    (void)host.WriteOutput(lastWords.output);
    (void)host.WriteError(lastWords.error);
    return 1;
  }
}
