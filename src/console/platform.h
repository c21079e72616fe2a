#pragma once

// The DOS services the rest of KELMAR is written against: the console, the file system,
// the clock, the environment and the end of the run. They keep no state beyond what is
// said here, and write no message of their own; the caller decides what a result means.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "dos/text_file.h"
#include "host/host.h"

namespace kelmar {

enum class PathStatus { kMissing, kDirectory, kOther };

// The outcome of a search for a weekly file.
struct FileMatch {
  Lookup lookup = Lookup::kAbsent;
  std::string name;  // upper case, set on kFound
};

struct SystemDate {
  int year = 0;
  int month = 0;  // 0 when the clock could not be read
  int day = 0;
};

// Thrown by EndRun; the program's entry catches it and returns the code, so a test can run
// a whole stage in-process and see how it ended.
struct RunEnded {
  int code;
};

class Platform {
 public:
  explicit Platform(Host& host);

  void ClearScreen() { console_.ClearScreen(); }
  void SetTextColour(int colour) { console_.SetTextColour(colour); }
  void WriteColoured(std::string_view text) { console_.WriteColoured(text); }
  void WriteStdout(std::string_view text) { console_.WriteStdout(text); }
  // Whether every byte written to the console so far reached standard output.
  bool AllOutputWritten() const { return console_.AllWritten(); }

  // The upper-case name of the ordinary file whose 8.3 name matches the pattern's last
  // component and that was modified last; among equal times the greatest name, so the
  // answer never depends on the order the directory lists its names in. Only names that
  // are valid 8.3 names are seen; directories, devices, FIFOs, sockets and dangling links
  // are passed over. kFailed when the directory could not be read to its end or a matching
  // name could not be looked at: then nobody can say whether the file is there. A pattern
  // without wildcards that names an ordinary file as written is found without reading the
  // directory.
  FileMatch FindNewestMatch(std::string_view pattern);
  // A root ("\", "C:\") has no entry and is reported as missing; so is a path that cannot
  // be looked at, as DOS reports a path it cannot reach.
  PathStatus QueryPathStatus(std::string_view path);
  // An existing regular file whose owner may write it, opened for reading and writing; never
  // created or truncated. nullptr otherwise.
  std::unique_ptr<TextFile> OpenForUpdate(std::string_view name);

  // Both come from one reading of the clock, taken at the first call, so a run that passes
  // midnight cannot pair one day's number with the next day's weekday.
  SystemDate ReadSystemDate();
  std::string ReadWeekdayName();

  // nullopt when the variable is not set; set to the empty string counts as not set.
  std::optional<std::string> LookUpVariable(std::string_view name);

  // Restores the terminal, sends what is held, and ends the run with the code.
  [[noreturn]] void EndRun(int code);
  // The same, for a run whose output is its whole result: the code when every byte written
  // reached standard output, otherwise 1.
  [[noreturn]] void EndRunCheckingOutput(int code);

 private:
  const std::optional<LocalTime>& Clock();

  Host& host_;
  Console console_;
  bool clockRead_ = false;
  std::optional<LocalTime> clock_;
};

}  // namespace kelmar
