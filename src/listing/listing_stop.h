#pragma once

// Why the listing stages stop a run before the listing is committed. Each is a value the
// run turns into its messages and exit code.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dos/file_area.h"
#include "host/reason.h"

namespace kelmar {

// A read of the listing or of the file area failed (nothing read after it can be trusted),
// or the listing could not be committed.
struct DiskError {
  std::optional<Reason> reason;  // what standard error is told; nothing when no more is known
};
// The listing cannot be opened for update: what its open found instead, which the run
// puts in words once it is over.
struct ListingMissing {
  OpenRefusal refusal = OpenRefusal::kNotFound;
  std::string path;                // the host path refused
  std::optional<Reason> failure;   // on kFailed: the step and the system's error
  std::vector<std::string> alike;  // on kNamesAlike: the names that answer to it
};
// The files the listing is to name are not in the file area: this week's weekly files, or
// under /F any news file.
struct FilesMissing {
  std::vector<std::string> names;  // as looked for: "NODEDIFF.A31", "FNEWS*.*"
};
// The listing holds no entry to rewrite.
struct EntryMissing {
  std::vector<std::string> patterns;  // the entries looked for: "NODEDIFF.A??"
};
// The listing already names this week's file.
struct AlreadyUpdated {};

using ListingStop =
    std::variant<DiskError, ListingMissing, FilesMissing, EntryMissing, AlreadyUpdated>;

// One entry rewritten in place: the word as it was read and as it now stands, for the
// report line.
struct Rewrite {
  std::string before;
  std::string after;
  std::size_t change = 0;  // the listing's staged change that holds it
};

// The rewrites staged in the listing, or why there are none to commit.
using RewritesOrStop = std::variant<std::vector<Rewrite>, ListingStop>;

}  // namespace kelmar
