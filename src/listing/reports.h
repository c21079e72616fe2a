#pragma once

// The report lines of a listing update, shared by the nodelist and the news rewrite.

#include <initializer_list>
#include <string_view>

#include "console/message.h"
#include "state/run_state.h"

namespace kelmar {

// " Using: " and the listing file's name alone, never its directory.
void ReportUsing(RunState& run);

// An entry that already names the newest file: exit code 6, nothing written.
[[noreturn]] void ReportAlreadyUpdated(RunState& run);

// The patterns looked for (already in their colours), " not found in" and the listing's
// name, the help hint: exit code 5, nothing written.
[[noreturn]] void ReportEntryMissing(RunState& run, std::initializer_list<Piece> patterns);

// "OLD now NEW" for one rewritten word, shown as it was read and as it was written.
void ReportRewrite(RunState& run, std::string_view oldWord, std::string_view newWord);

// The success line: exit code 0.
[[noreturn]] void ReportUpdated(RunState& run);

// The disk-error line: exit code 1.
[[noreturn]] void ReportDiskError(RunState& run);

// Closes the listing: success when every byte reached the file, the disk error otherwise.
[[noreturn]] void CloseAndReport(RunState& run);

}  // namespace kelmar
