#pragma once

// A file area of this week's for a test of the binary, in a folder of its own: the listing
// FILES.BBS with last week's entries, this week's two files, and runs of the binary in it.
// The clock of a run stands at Tuesday 14 May 2024 (Invocation's date), whose target
// Friday is day 131: last week's entries end in 24, this week's in 31.

#include <string>
#include <utility>
#include <vector>

#include "e2e/binary.h"
#include "support/temp_dir.h"

namespace kelmar::testing {

inline const std::string kEntries = "NODEDIFF.A24 d\r\nNODELIST.A24 l\r\n";
inline const std::string kUpdated = "NODEDIFF.A31 d\r\nNODELIST.A31 l\r\n";
inline const std::vector<std::string> kThisWeeksFiles = {"NODEDIFF.A31", "NODELIST.A31"};

class TempArea : public TempDir {
 public:
  // The listing (none when empty) and the files, each holding its own name.
  explicit TempArea(const std::string& listing = kEntries,
                    const std::vector<std::string>& files = kThisWeeksFiles) {
    Fill("", listing, files);
  }

  // The same in a folder below the area's, "bbs/nodes/".
  void Fill(const std::string& folder, const std::string& listing = kEntries,
            const std::vector<std::string>& files = kThisWeeksFiles) const {
    if (!listing.empty()) Write(folder + "FILES.BBS", listing);
    for (const std::string& file : files) Write(folder + file, file);
  }

  // The binary run with these arguments in the area, or where the invocation says.
  Result Run(std::vector<std::string> args = {}, Invocation invocation = {}) const {
    invocation.args = std::move(args);
    if (invocation.directory.empty()) invocation.directory = path().string();
    return RunBinary(invocation);
  }
};

}  // namespace kelmar::testing
