#include "listing/listing_commit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>

namespace kelmar {

namespace {

// Takes the lock, trying again every poll until the wait is over.
HostStatus Lock(Host& host, HostFile& file, const LockWait& wait) {
  for (int waited = 0;; waited += wait.pollMilliseconds) {
    HostStatus tried = file.TryLock();
    if (tried.kind() != HostStatus::Kind::kBusy || waited >= wait.totalMilliseconds) return tried;
    host.Pause(wait.pollMilliseconds);
  }
}

// Whether the file holds expected at offset: ok and same set, or the read's failure.
HostStatus Holds(HostFile& file, std::uint64_t offset, const std::string& expected, bool& same) {
  std::array<char, 64> now{};
  same = true;
  for (std::size_t done = 0; done < expected.size();) {
    std::size_t size = std::min(now.size(), expected.size() - done);
    HostResult<std::size_t> read = file.Read(offset + done, now.data(), size);
    if (!read.ok()) return read.status();
    if (read.value() == 0 || std::memcmp(now.data(), expected.data() + done, read.value()) != 0) {
      same = false;
      return {};
    }
    done += read.value();
  }
  return {};
}

CommitOutcome Failed(CommitOutcome outcome, std::string_view what, HostStatus status) {
  outcome.result = CommitResult::kFailed;
  outcome.what = what;
  outcome.status = status;
  return outcome;
}

// Reads the changes back through a new open of the name, which must lead to the file
// written: a file system that took the writes without keeping them is found out here.
CommitOutcome ReadBack(Host& host, ListingFile& listing, std::span<const std::size_t> order,
                       CommitOutcome outcome) {
  HostResult<std::unique_ptr<HostFile>> again = host.OpenReadWrite(listing.path());
  if (!again.ok()) {
    if (again.status().failed()) return Failed(std::move(outcome), "read back", again.status());
    outcome.result = CommitResult::kReplacedWhileWritten;
    return outcome;
  }
  HostFile& reopened = *again.value();
  HostResult<HostEntry> now = reopened.Status();
  HostResult<HostEntry> ours = listing.file().Status();
  if (!now.ok() || !ours.ok()) {
    (void)reopened.Close();
    return Failed(std::move(outcome), "read back", now.ok() ? ours.status() : now.status());
  }
  if (now->device != ours->device || now->inode != ours->inode) {
    (void)reopened.Close();
    outcome.result = CommitResult::kReplacedWhileWritten;
    return outcome;
  }
  bool allThere = true;
  for (std::size_t index : order) {
    bool same = false;
    HostStatus read =
        Holds(reopened, listing.changes()[index].offset, listing.changes()[index].bytes, same);
    if (!read.ok()) {
      (void)reopened.Close();
      return Failed(std::move(outcome), "read back", read);
    }
    outcome.reached[index] = same;
    allThere = allThere && same;
  }
  // Even a handle that was only read reports a failing disk at its close.
  HostStatus closed = reopened.Close();
  if (!allThere) {
    outcome.result = CommitResult::kNotReadBack;
    return outcome;
  }
  if (!closed.ok()) return Failed(std::move(outcome), "read back", closed);
  return outcome;
}

// Under the lock, just before the writes: the file's length, the hold on interruptions,
// the bytes the changes replace and the name, each asked again. False, with the outcome
// saying why, when the writes must not go out.
bool StillAsScanned(HostFile& file, const std::vector<StagedChange>& changes,
                    CommitOutcome& outcome) {
  auto stop = [&](CommitResult result) {
    outcome.result = result;
    return false;
  };
  auto fail = [&](std::string_view what, HostStatus status) {
    outcome = Failed(std::move(outcome), what, status);
    return false;
  };
  HostResult<std::uint64_t> size = file.Size();
  if (!size.ok()) return fail("length", size.status());
  for (const StagedChange& change : changes) {
    if (change.offset + change.bytes.size() > size.value()) return stop(CommitResult::kChanged);
  }
  if (HostStatus held = file.HoldInterruptionsUntilClose(); !held.ok()) {
    return fail("hold interruptions", held);
  }
  for (const StagedChange& change : changes) {
    bool same = false;
    // A read that fails here is a failure of the disk, not a change by another program.
    if (HostStatus read = Holds(file, change.offset, change.was, same); !read.ok()) {
      return fail("read", read);
    }
    if (!same) return stop(CommitResult::kChanged);
  }
  HostStatus named = file.StillAtPath();
  if (named.kind() == HostStatus::Kind::kMoved) return stop(CommitResult::kReplaced);
  if (!named.ok()) return fail("look up", named);
  return true;
}

// The changes in the order of their offsets, one write each and none after the first that
// fails; written says which went out.
void WriteInOrder(HostFile& file, const std::vector<StagedChange>& changes,
                  std::span<const std::size_t> order, CommitOutcome& outcome,
                  std::vector<bool>& written) {
  for (std::size_t index : order) {
    const StagedChange& change = changes[index];
    HostStatus put = file.Write(change.offset, change.bytes.data(), change.bytes.size());
    if (!put.ok()) {
      // The earlier writes stand; a sync still makes them durable, and their lines say so.
      outcome = Failed(std::move(outcome), "write", put);
      return;
    }
    written[index] = true;
  }
}

}  // namespace

CommitOutcome CommitListing(Host& host, ListingFile& listing, const LockWait& wait) {
  const std::vector<StagedChange>& changes = listing.changes();
  CommitOutcome outcome;
  outcome.reached.assign(changes.size(), false);
  HostFile& file = listing.file();
  if (changes.empty()) {
    HostStatus closed = listing.Close();
    return closed.ok() ? outcome : Failed(std::move(outcome), "close", closed);
  }
  std::vector<std::size_t> order(changes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return changes[a].offset < changes[b].offset; });
  std::vector<bool> written(changes.size(), false);
  // Everything the steps below need is allocated by now; from the hold to the sync nothing
  // is, and nothing the process could catch stops it between two writes.
  HostStatus locked = Lock(host, file, wait);
  if (locked.kind() == HostStatus::Kind::kBusy) {
    outcome.result = CommitResult::kLocked;
    return outcome;
  }
  if (!locked.ok()) return Failed(std::move(outcome), "lock", locked);
  if (!StillAsScanned(file, changes, outcome)) return outcome;
  WriteInOrder(file, changes, order, outcome, written);
  HostStatus synced = file.Sync();
  if (!synced.ok()) {
    if (outcome.result == CommitResult::kCommitted) {
      outcome = Failed(std::move(outcome), "sync", synced);
    }
    (void)listing.Close();
    return outcome;
  }
  if (outcome.result == CommitResult::kCommitted) {
    // The new open allocates. Memory running out there leaves the writes made and synced
    // but not seen again: a failure of the commit, whose lines then claim nothing.
    try {
      outcome = ReadBack(host, listing, order, std::move(outcome));
    } catch (const std::bad_alloc&) {
      outcome.reached.assign(changes.size(), false);
      outcome.result = CommitResult::kNotReadForMemory;
    }
  } else {
    outcome.reached = written;
  }
  HostStatus closed = listing.Close();
  if (!closed.ok() && outcome.result == CommitResult::kCommitted) {
    return Failed(std::move(outcome), "close", closed);
  }
  return outcome;
}

}  // namespace kelmar
