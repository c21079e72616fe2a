#pragma once

namespace kelmar {

// What a run tells the batch file, cron job or hook that started it.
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

}  // namespace kelmar
