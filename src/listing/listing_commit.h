#pragma once

// The commit of a listing's staged changes: the one moment the run writes to a file.

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "listing/listing_file.h"

namespace kelmar {

// How long the commit waits for another program's lock on the listing, and how often it
// tries meanwhile.
struct LockWait {
  int totalMilliseconds = 10000;
  int pollMilliseconds = 20;
};

// Asks tryOnce again every poll while it answers kBusy (another program at work on the
// listing), until the wait is over; its last answer. Nothing is allocated, so the commit's
// lock can be waited for where nothing may be.
template <class TryOnce>
HostStatus WaitWhileBusy(Host& host, const LockWait& wait, TryOnce tryOnce) {
  for (int waited = 0;; waited += wait.pollMilliseconds) {
    HostStatus tried = tryOnce();
    if (tried.kind() != HostStatus::Kind::kBusy || waited >= wait.totalMilliseconds) return tried;
    host.Pause(wait.pollMilliseconds);
  }
}

// What became of the changes.
enum class CommitResult {
  kCommitted,  // every change reached the file and was read back from it
  kFailed,     // a host call failed (what and status say which); the file is left as far as it got
  kLocked,     // another program's lock stayed held; nothing was written
  // Another program changed the file during the run: a staged entry's bytes are no longer
  // those read, or the file no longer reaches them. Nothing was written.
  kChanged,
  // The file's name no longer leads to the open file (it was replaced, moved or deleted).
  // Nothing was written.
  kReplaced,
  // The writes went out and were synced, but meanwhile the name came to lead to another
  // file, which does not hold them.
  kReplacedWhileWritten,
  // The writes went out and were synced, yet reading the file anew does not give them: the
  // file system dropped them.
  kNotReadBack,
  // The writes went out and were synced, but read back the file is not what the scan read
  // with them in it: another program that takes no lock cut it short or edited a line
  // written meanwhile.
  kChangedWhileWritten,
  // The writes went out and were synced, but memory ran out before they could be read
  // back: nobody can say they are there.
  kNotReadForMemory,
};

struct CommitOutcome {
  CommitResult result = CommitResult::kCommitted;
  std::string_view what;  // on kFailed, the step that failed: "write", "sync", "lock"...
  HostStatus status;      // and why
  // For each staged change, whether it is known to be in the file: written, synced and
  // read back.
  std::vector<bool> reached;
};

// Commits the listing's changes and closes it.
//
// The listing is locked only now, for the commit alone, with the advisory lock other
// programs that edit it honour, waiting up to wait for one that holds it. The file's
// length is checked (a file shorter than the scan saw it, or one a change no longer fits
// in, gets no write at all). Then, with everything that could interrupt the process held
// until the close and nothing allocated, so that the changes go out together or, at a
// fault, as far as they got: the line around each change is read again and must be the
// one the scan read, and the name asked whether it still leads to this file (any
// difference and nothing is written); the changes go out in the order of their offsets,
// one write each and nothing but their bytes, and after the first failed write no later
// one. Then the sync, and a read-back through a new open of the name: the file the name
// leads to must be the one written, no shorter than the scan saw it, and hold around each
// change the line the scan read with the changes in it. The close ends it and drops the
// lock; only then does the run write to standard output, so another program never waits
// on a stopped terminal.
//
// Another program may edit the file at any time (an editor, a file-echo processor) and the
// lock keeps out only those that take it too. An edit before the writes is caught by the
// second look; one between the second look and the read-back, by the read-back, which
// then says the file changed while it was written. Growth of the file past the entries (an
// upload's line appended) harms nothing and is no failure. What no look can see is an edit
// after the read-back, or one that writes over the very bytes of a change before it is
// written: the other program's bytes there are lost, and the commit is done.
//
// Everything the read-back compares is made before the lock; only its new open, which
// must follow the writes, allocates after them.
CommitOutcome CommitListing(Host& host, ListingFile& listing, const LockWait& wait);

// What a dry run asks of the listing before it says the update would be made: the lock,
// waited for as CommitListing waits, and the second look, with nothing written, and the
// file closed. The outcome is CommitListing's where it stops before the writes; otherwise
// kCommitted, with nothing reached.
CommitOutcome CheckListing(Host& host, ListingFile& listing, const LockWait& wait);

}  // namespace kelmar
